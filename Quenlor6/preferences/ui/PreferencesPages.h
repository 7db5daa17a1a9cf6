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
class wxStaticBoxSizer;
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

// The grid and wind-vector theme pages: their "Initial Display" starts from a named legend or from
// a colour ramp with its units, decimals and number of classes.
template <class PageState> class LegendPreferencesPage : public LazyPreferencesPage {
public:
    // Radios 1029 (true) and 1030 (false).
    void SetUsePredefined(bool use);

    const PageState& State() const { return state; }
    wxRadioButton* PredefinedRadio() const { return usePredefined; }
    wxRadioButton* RampRadio() const { return useRamp; }

protected:
    using LazyPreferencesPage::LazyPreferencesPage;
    // The radios' and the legend list's state.
    virtual void Enable() = 0;
    // The box with its two radios and the named legends below the first; the page adds the rest.
    wxStaticBoxSizer* CreateInitialDisplay();
    // Fills the legend controls from the state and binds the radios.
    void ShowInitialDisplay();

    PageState state;
    wxRadioButton* usePredefined = nullptr; // 1029
    wxRadioButton* useRamp = nullptr;       // 1030
    wxChoice* legends = nullptr;            // 1130
    CColorRampCombo* ramps = nullptr;       // 1111
    wxChoice* units = nullptr;              // 1091
    wxChoice* decimals = nullptr;           // 1101
    wxTextCtrl* classes = nullptr;          // 1025
    wxSpinButton* classSpin = nullptr;      // 1116
    wxChoice* widths = nullptr;             // 1085
};

extern template class LegendPreferencesPage<ThemePageState>;
extern template class LegendPreferencesPage<WindVectorPageState>;

// "Generic Grid" and each layer type's page (dialog 181), bound to one CThemePreference.
class CThemePreferencesPage : public LegendPreferencesPage<ThemePageState> {
public:
    CThemePreferencesPage(wxWindow* parent, const AppSettings& settings, CThemePreference& record);

    // OK and Apply write the controls into the record.
    bool TransferDataFromWindow() override;
    // Clicks on the no-data (1115) and contour (1114) swatches.
    void PickNoDataColour();
    void PickContourColour();

    wxChoice* LegendCtrl() const { return legends; }
    CColorRampCombo* RampCtrl() const { return ramps; }
    wxChoice* UnitsCtrl() const { return units; }
    wxChoice* DecimalsCtrl() const { return decimals; }
    wxSpinButton* ClassesSpin() const { return classSpin; }
    wxChoice* StyleCtrl() const { return styles; }
    wxChoice* WidthCtrl() const { return widths; }

protected:
    void CreateControls() override;

private:
    void Enable() override;
    void ReadControls();

    CThemePreferencesRules rules;
    CColorStatic* noData = nullptr;        // 1115
    CColorStatic* contourColour = nullptr; // 1114
    wxChoice* styles = nullptr;            // 1084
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
class CWindVectorThemePreferencesPage : public LegendPreferencesPage<WindVectorPageState> {
public:
    CWindVectorThemePreferencesPage(wxWindow* parent, const AppSettings& settings,
                                    CWindVectorPreferences& record);

    bool TransferDataFromWindow() override;
    wxRadioButton* AutoRadio() const { return autoRadio; }
    wxTextCtrl* SkipEdit() const { return skip; }

protected:
    void CreateControls() override;

private:
    void Enable() override;

    CWindVectorPreferencesRules rules;
    wxRadioButton* manualRadio = nullptr; // 1031
    wxRadioButton* autoRadio = nullptr;   // 1227
    wxTextCtrl* skip = nullptr;           // 1221
    wxSpinButton* skipSpin = nullptr;     // 1222
    wxTextCtrl* target = nullptr;         // 1225
    wxSpinButton* targetSpin = nullptr;   // 1226
    wxCheckBox* label = nullptr;          // 1040
    wxChoice* fonts = nullptr;            // 1218
};

// The page of one sheet entry (not the application page); null for kinds without a page here.
wxWindow* MakePreferencesPage(wxWindow* book, const PreferencesPageInfo& page, AppSettings& settings);
// Makes MakePreferencesPage the sheet's page factory.
void InstallPreferencesPages();
