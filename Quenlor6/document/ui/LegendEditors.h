#pragma once
// "Create/Modify Legend" (dialog 134), the wind-vector legend editor (dialog 239) and "Enter
// Legend Name" (dialog 227). Their rules live in LegendCreatorRules and WVLegendEditorRules; these
// classes bind the controls. The grids show the rules' rows below their column labels (grid row r
// is rules row r + 1).

#include "Quenlor6/document/LegendCreatorRules.h"
#include "Quenlor6/document/WVLegendEditorRules.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class CColorRampCombo;
class wxChoice;
class wxGrid;
class wxRadioButton;
class wxSpinButton;
class wxStaticText;
class wxTextCtrl;
class wxCheckBox;
class wxButton;

// What the editors read of the application: its ramps and named legends (either may be null).
struct LegendEditorLists {
    const RampList* Ramps = nullptr;
    PredefinedLegendList* GridLegends = nullptr;
    PredefinedWVLegendList* WindLegends = nullptr;
    std::function<void(int topic)> ShowHelp;
};

class CGetLegendNameDialog : public wxDialog {
public:
    // Names are checked against the grid legends (also for wind-vector legends).
    CGetLegendNameDialog(wxWindow* parent, const PredefinedLegendList* gridLegends);

    // OK's check; true when the dialog may close (Name set).
    bool ApplyOk();
    std::string Name;
    wxTextCtrl* NameEdit() const { return edit; }

private:
    const PredefinedLegendList* legends;
    wxTextCtrl* edit = nullptr; // 1025
};

// Rows of the grid holding a selected cell, ascending (grid rows).
std::vector<int> SelectedGridRows(const wxGrid& grid);
// Grid rows whose cell in the column is selected.
std::vector<int> SelectedGridRowsInColumn(const wxGrid& grid, int column);

class CLegendCreatorDialog : public wxDialog {
public:
    CLegendCreatorDialog(wxWindow* parent, CTheme* theme, CThemeLegendData* legend, CQuenlor2WorkArea* area,
                         LegendEditorLists lists);

    LegendCreatorRules& Rules() { return rules; }
    wxGrid* Grid() const { return grid; }
    wxChoice* UnitsCtrl() const { return units; }
    wxChoice* DecimalsCtrl() const { return decimals; }
    wxTextCtrl* ClassesEdit() const { return classes; }
    wxRadioButton* UniqueRadio() const { return uniqueRadio; }
    CColorRampCombo* RampCtrl() const { return ramps; }
    wxChoice* PredefinedCtrl() const { return predefinedList; }

    // The buttons' and lists' handlers (tests call them directly).
    void OnApplyClasses();
    void OnUniqueValues();
    void OnUnitsOrDecimals();
    void OnApplyRamp();
    void OnApplyPredefined();
    void OnInsert();
    void OnAppend();
    void OnDelete();
    void OnSort();
    void OnCompact();
    void OnSaveAs();
    void OnOk();
    // 32789 and 32791 over the selected colour cells.
    void OnAutoRamp();
    void OnDefineRamp();
    void EndModal(int code) override;

private:
    void ReadRows();
    void ShowRows();
    void ShowControls();
    void ReadControls();
    // Between the first and last selected colour cells, or the colours the ramp dialog is given.
    void RampColours(bool define);

    LegendCreatorRules rules;
    LegendEditorLists lists;
    wxStaticText* name = nullptr;             // 1018
    wxChoice* units = nullptr;                // 1091
    wxChoice* decimals = nullptr;             // 1101
    wxRadioButton* continuousRadio = nullptr; // 1012
    wxRadioButton* uniqueRadio = nullptr;     // 1013
    wxTextCtrl* classes = nullptr;            // 1016
    wxSpinButton* classSpin = nullptr;        // 1017
    CColorRampCombo* ramps = nullptr;         // 1111
    wxChoice* predefinedList = nullptr;       // 1123
    wxStaticText* low = nullptr;              // 1131
    wxStaticText* high = nullptr;             // 1132
    wxGrid* grid = nullptr;                   // 1015
    bool ended = false;
};

class CWVLegendCreatorDialog : public wxDialog {
public:
    CWVLegendCreatorDialog(wxWindow* parent, CWindVectorTheme& theme, CWVLegendData& legend,
                           LegendEditorLists lists);

    WVLegendEditorRules& Rules() { return rules; }
    wxGrid* Grid() const { return grid; }
    wxChoice* UnitsCtrl() const { return units; }
    wxTextCtrl* ClassesEdit() const { return classes; }
    wxRadioButton* AutoRadio() const { return autoRadio; }
    wxTextCtrl* SkipEdit() const { return skip; }

    void OnApplyClasses();
    void OnApplyRamp();
    void OnApplyPredefined();
    void OnUnits();
    void OnDecimals();
    void OnInsert();
    void OnAppend();
    void OnDelete();
    void OnSort();
    void OnSaveAs();
    void OnOk();
    void OnColourRamp(bool define);
    void OnLengthRamp(bool define);

private:
    void ReadRows();
    void ShowRows();
    void ShowControls();
    void ReadControls();

    WVLegendEditorRules rules;
    LegendEditorLists lists;
    wxChoice* units = nullptr;            // 1265
    wxChoice* decimals = nullptr;         // 1101
    wxChoice* fonts = nullptr;            // 1218
    wxCheckBox* label = nullptr;          // 1040
    wxTextCtrl* lineWidth = nullptr;      // 1223
    wxRadioButton* manualRadio = nullptr; // 1029
    wxRadioButton* autoRadio = nullptr;   // 1227
    wxTextCtrl* skip = nullptr;           // 1221
    wxTextCtrl* target = nullptr;         // 1225
    wxSpinButton* skipSpin = nullptr;     // 1222
    wxSpinButton* targetSpin = nullptr;   // 1226
    wxTextCtrl* classes = nullptr;        // 1016
    CColorRampCombo* ramps = nullptr;     // 1111
    wxChoice* predefinedList = nullptr;   // 1123
    wxStaticText* low = nullptr;          // 1131
    wxStaticText* high = nullptr;         // 1132
    wxGrid* grid = nullptr;
};
