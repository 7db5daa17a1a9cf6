#pragma once
// The modal "Preferences" sheet: the application page (storage folder, background colour and
// picture) and the theme, vector and wind-vector pages, which their own part of the program
// supplies through a page factory. Pages write into the application's records only on OK.

#include "Quenlor6/preferences/PreferencesAppPage.h"
#include "Quenlor6/preferences/PreferencesSheetPages.h"

#include <functional>
#include <memory>

#include <wx/image.h>
#include <wx/panel.h>
#include <wx/propdlg.h>

class AppServices;
class AppSettings;
class wxCheckBox;
class wxButton;
class wxStaticText;
class wxTextCtrl;

// Builds the page of one entry (not the application page); null leaves the page out. A page
// applies its values in its TransferDataFromWindow.
using PreferencesPageFactory =
    std::function<wxWindow*(wxWindow* book, const PreferencesPageInfo& page, AppSettings& settings)>;
void SetPreferencesPageFactory(PreferencesPageFactory factory);

// Picture hooks over the application's background picture; invalidate repaints the main window.
CApplicationPreferencesRules::PictureHooks MakeBackgroundPictureHooks(wxImage& picture,
                                                                      std::function<void()> invalidate);

// "Application" (dialog 233).
class CApplicationPreferencesPage : public wxPanel {
public:
    CApplicationPreferencesPage(wxWindow* parent, AppSettings& settings,
                                CApplicationPreferencesRules::PictureHooks hooks, int graphicsMajor,
                                int graphicsMinor);

    bool TransferDataToWindow() override;
    // OK: the page's values become the application's.
    bool TransferDataFromWindow() override;

    CApplicationPreferencesRules& Rules() { return rules; }
    void OnStorageFolder();
    void OnSwatchClicked();
    void OnUseImage(bool checked);
    void OnPicture();

private:
    void ShowValues();

    CApplicationPreferencesRules rules;
    wxTextCtrl* folderEdit = nullptr;     // 1025
    wxStaticText* graphicsText = nullptr; // 1215
    wxPanel* swatch = nullptr;            // 1268
    wxCheckBox* useImage = nullptr;       // 1271
    wxTextCtrl* imageEdit = nullptr;      // 1269
    wxButton* pictureButton = nullptr;    // 1270
    int major, minor;
};

class CPreferencesSheet : public wxPropertySheetDialog {
public:
    CPreferencesSheet(wxWindow* parent, const wxString& caption, AppSettings& settings,
                      CApplicationPreferencesRules::PictureHooks hooks, int initialPage = 0,
                      const AppServices* services = nullptr, int graphicsMajor = 0, int graphicsMinor = 0);

    CApplicationPreferencesPage* GetApplicationPage() const { return applicationPage; }

private:
    CApplicationPreferencesPage* applicationPage = nullptr;
    const AppServices* services;
};

// Commands 32885, 32906 and 32897 show the sheet this way; true on OK.
bool ShowPreferencesSheet(wxWindow* parent, AppSettings& settings,
                          CApplicationPreferencesRules::PictureHooks hooks, const AppServices* services,
                          int graphicsMajor, int graphicsMinor);
