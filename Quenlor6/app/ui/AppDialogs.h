#pragma once
// The application's small modal dialogs: the about box, the grid-file picker and the project
// properties. Their rules live in Quenlor6/app (FileSelectRules, ProjectPropertyRules); these
// classes only lay out and fill the controls.

#include "Quenlor6/landtools/ConvertLcpRules.h"
#include <string>

#include <wx/dialog.h>

class CQNL4Doc;
class CQuenlor2WorkArea;
class wxListBox;
class wxTextCtrl;

inline constexpr const char* AboutVersionText = "Quenlor 6 Version 6.2";
inline constexpr const char* AboutBuildDate = "Aug 30 2024";

// "About Quenlor" (dialog 100), opened by command 57664.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);

    wxString VersionText = AboutVersionText;
    wxString BuildDate = AboutBuildDate;
    bool TransferDataToWindow() override;

private:
    wxTextCtrl* versionEdit = nullptr; // 1357
    wxTextCtrl* dateEdit = nullptr;    // 1358
};
void ShowAboutBox(wxWindow* parent);

// Lists the ASCII grids and GeoTIFFs of Folder (dialog 305); on OK FileName is the chosen entry,
// or stays as it was when nothing is selected. A double click does nothing by itself.
class CFileSelectDialog : public wxDialog {
public:
    explicit CFileSelectDialog(wxWindow* parent);

    std::string Folder;
    std::string FileName;
    std::string Title = "Select a File";

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxListBox* GetList() const { return list; }

private:
    wxListBox* list = nullptr; // 1414
};

// "Project Properties" (dialog 150) of the landscape, or of Area when it is set.
class CProjectPropertyDialog : public wxDialog {
public:
    explicit CProjectPropertyDialog(wxWindow* parent);

    CQNL4Doc* Document = nullptr;
    CQuenlor2WorkArea* Area = nullptr;

    bool TransferDataToWindow() override;
    // The edit of a control id (1025, 1081..1089), for tests.
    wxTextCtrl* GetEdit(int id) const;
};
void ShowProjectProperties(wxWindow* parent, CQNL4Doc& document, CQuenlor2WorkArea* area);

// "Convert LCP to GeoTIFF" (dialog 276) over ConvertLcpRules.
class CConvertLCPtoGeoTiffDlg : public wxDialog {
public:
    explicit CConvertLCPtoGeoTiffDlg(wxWindow* parent);
    ConvertLcpRules& Rules() { return rules; }
    void OnBrowseSource();
    void OnBrowseProjection();
    void OnBrowseDestination();
    void OnOK();

private:
    void Refresh_();
    ConvertLcpRules rules;
};
// Shows the converter modally (command 32952).
void ShowConvertLcpToGeoTiff(wxWindow* parent);

// Lets the document's property commands open CProjectPropertyDialog over the application's top
// window (done once at start-up).
void InstallAppDialogHooks();
