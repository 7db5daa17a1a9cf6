#pragma once
// The theme and vector pages of the preferences sheet and the factory that makes them. A page
// builds its controls the first time it is shown; a page never shown leaves its record as it was.

#include "Quenlor6/preferences/PreferencesPageRules.h"
#include "Quenlor6/preferences/PreferencesSheetPages.h"

#include <wx/panel.h>

class AppSettings;
class CColorRampCombo;
class CColorStatic;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSpinButton;
class wxTextCtrl;

// Shared by the two pages: controls made on first show.
class LazyPreferencesPage : public wxPanel {
public:
    explicit LazyPreferencesPage(wxWindow* parent, wxWindowID id);
    // Builds and fills the controls unless done already.
    void EnsureCreated();
    bool IsCreated() const { return created; }
    bool IsModified() const { return modified; }

protected:
    virtual void CreateControls() = 0;
    void MarkModified() { modified = true; }

private:
    bool created = false;
    bool modified = false;
};

// "Generic Grid" and each layer type's page (dialog 181), bound to one CThemePreference.
class CThemePreferencesPage : public LazyPreferencesPage {
public:
    CThemePreferencesPage(wxWindow* parent, const AppSettings& settings, CThemePreference& record);

    // OK and Apply write the controls into the record.
    bool TransferDataFromWindow() override;
    // Radios 1029 (true) and 1030 (false).
    void SetUsePredefined(bool use);
    // Clicks on the no-data (1115) and contour (1114) swatches.
    void PickNoDataColour();
    void PickContourColour();

    const ThemePageState& State() const { return state; }
    wxChoice* LegendCtrl() const { return legends; }
    CColorRampCombo* RampCtrl() const { return ramps; }
    wxChoice* UnitsCtrl() const { return units; }
    wxChoice* DecimalsCtrl() const { return decimals; }
    wxSpinButton* ClassesSpin() const { return classSpin; }
    wxChoice* StyleCtrl() const { return styles; }
    wxChoice* WidthCtrl() const { return widths; }
    wxRadioButton* PredefinedRadio() const { return usePredefined; }
    wxRadioButton* RampRadio() const { return useRamp; }

protected:
    void CreateControls() override;

private:
    void Enable();
    void ReadControls();

    CThemePreferencesRules rules;
    ThemePageState state;
    wxRadioButton* usePredefined = nullptr; // 1029
    wxRadioButton* useRamp = nullptr;       // 1030
    wxChoice* legends = nullptr;            // 1130
    CColorRampCombo* ramps = nullptr;       // 1111
    CColorStatic* noData = nullptr;         // 1115
    wxChoice* units = nullptr;              // 1091
    wxChoice* decimals = nullptr;           // 1101
    wxTextCtrl* classes = nullptr;          // 1025
    wxSpinButton* classSpin = nullptr;      // 1116
    CColorStatic* contourColour = nullptr;  // 1114
    wxChoice* styles = nullptr;             // 1084
    wxChoice* widths = nullptr;             // 1085
};

// "Vector Themes" (dialog 182).
class CVectorPreferencesPage : public LazyPreferencesPage {
public:
    CVectorPreferencesPage(wxWindow* parent, CVectorPreferences& prefs);

    bool TransferDataFromWindow() override;
    // 0 points (1118), 1 lines (1121), 2 polygons (1122).
    void PickColour(int which);
    wxChoice* List(int id) const;

protected:
    void CreateControls() override;

private:
    CVectorPreferences& prefs;
    CColorStatic* swatches[3] = {};
    wxChoice* lists[6] = {}; // 1117, 1119, 1084, 1085, 1086, 1087
};

// "Wind Vectors", "Spread Vectors" and "Max Spot Vectors" (dialog 277), bound to one
// CWindVectorPreferences.
class CWindVectorThemePreferencesPage : public LazyPreferencesPage {
public:
    CWindVectorThemePreferencesPage(wxWindow* parent, const AppSettings& settings,
                                    CWindVectorPreferences& record);

    bool TransferDataFromWindow() override;
    void SetUsePredefined(bool use);
    const WindVectorPageState& State() const { return state; }
    wxRadioButton* AutoRadio() const { return autoRadio; }
    wxTextCtrl* SkipEdit() const { return skip; }

protected:
    void CreateControls() override;

private:
    void Enable();

    CWindVectorPreferencesRules rules;
    WindVectorPageState state;
    wxRadioButton* usePredefined = nullptr; // 1029
    wxRadioButton* useRamp = nullptr;       // 1030
    wxChoice* legends = nullptr;            // 1130
    CColorRampCombo* ramps = nullptr;       // 1111
    wxChoice* units = nullptr;              // 1091
    wxTextCtrl* classes = nullptr;          // 1025
    wxSpinButton* classSpin = nullptr;      // 1116
    wxChoice* widths = nullptr;             // 1085
    wxRadioButton* manualRadio = nullptr;   // 1031
    wxRadioButton* autoRadio = nullptr;     // 1227
    wxTextCtrl* skip = nullptr;             // 1221
    wxSpinButton* skipSpin = nullptr;       // 1222
    wxTextCtrl* target = nullptr;           // 1225
    wxSpinButton* targetSpin = nullptr;     // 1226
    wxCheckBox* label = nullptr;            // 1040
    wxChoice* fonts = nullptr;              // 1218
    wxChoice* decimals = nullptr;           // 1101
};

// The page of one sheet entry (not the application page); null for kinds without a page here.
wxWindow* MakePreferencesPage(wxWindow* book, const PreferencesPageInfo& page, AppSettings& settings);
// Makes MakePreferencesPage the sheet's page factory.
void InstallPreferencesPages();
