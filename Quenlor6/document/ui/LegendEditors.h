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
class wxSizer;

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

// What both legend creators share: the rules' rows in a grid, the class count, the colour ramps
// and named legends, and the buttons over the rows. The dialogs lay out their own controls.
template <class RulesType> class CLegendGridDialog : public wxDialog {
public:
    RulesType& Rules() { return rules; }
    wxGrid* Grid() const { return grid; }
    wxChoice* UnitsCtrl() const { return units; }
    wxTextCtrl* ClassesEdit() const { return classes; }

    // The buttons' and lists' handlers (tests call them directly).
    void OnApplyRamp();
    void OnInsert();
    void OnAppend();
    void OnSort();
    void OnSaveAs();

protected:
    template <class... RulesArgs>
    CLegendGridDialog(wxWindow* parent, const wxString& title, LegendEditorLists editorLists,
                      RulesArgs&&... rulesArgs);

    using GridRow = typename decltype(RulesType::Rows)::value_type;
    // The grid's rows into the rules and back (rules row 0 is the header): the value and colour
    // columns here, the third column by each dialog.
    void ReadRows();
    void ShowRows();
    virtual void ReadThirdCell(int, GridRow&) {}
    virtual void ShowThirdCell(int gridRow, const GridRow& row) = 0;
    virtual void ShowControls() = 0;
    virtual void ReadControls() = 0;
    // After Save As has added the legend to the list.
    virtual void ShowSaved() { ShowControls(); }
    // The named legend at a place of the list; null when none is selected there.
    auto PredefinedAt(int selection) const {
        return selection >= 0 && selection < static_cast<int>(rules.PredefinedChoices.size())
                   ? rules.PredefinedChoices[static_cast<size_t>(selection)]
                   : nullptr;
    }

    // The class count and its spin, the ramps, the named legends, the data range and the grid.
    void CreateClassControls(int gridId, const wxSize& gridSize, const std::vector<const char*>& labels);
    // Their rows below the dialog's own, then the class buttons (Compact where asked) and the
    // dialog's buttons.
    void AddClassRows(wxSizer* sizer, bool compact);

    RulesType rules;
    LegendEditorLists lists;
    wxChoice* units = nullptr;          // 1091 or 1265
    wxChoice* decimals = nullptr;       // 1101
    wxTextCtrl* classes = nullptr;      // 1016
    wxSpinButton* classSpin = nullptr;  // 1017
    CColorRampCombo* ramps = nullptr;   // 1111
    wxChoice* predefinedList = nullptr; // 1123
    wxStaticText* low = nullptr;        // 1131
    wxStaticText* high = nullptr;       // 1132
    wxGrid* grid = nullptr;
};

extern template class CLegendGridDialog<LegendCreatorRules>;
extern template class CLegendGridDialog<WVLegendEditorRules>;

class CLegendCreatorDialog : public CLegendGridDialog<LegendCreatorRules> {
public:
    CLegendCreatorDialog(wxWindow* parent, CTheme* theme, CThemeLegendData* legend, CQuenlor2WorkArea* area,
                         LegendEditorLists lists);

    wxChoice* DecimalsCtrl() const { return decimals; }
    wxRadioButton* UniqueRadio() const { return uniqueRadio; }
    CColorRampCombo* RampCtrl() const { return ramps; }
    wxChoice* PredefinedCtrl() const { return predefinedList; }

    void OnApplyClasses();
    void OnUniqueValues();
    void OnUnitsOrDecimals();
    void OnApplyPredefined();
    void OnDelete();
    void OnCompact();
    void OnOk();
    // 32789 and 32791 over the selected colour cells.
    void OnAutoRamp();
    void OnDefineRamp();
    void EndModal(int code) override;

private:
    void ShowThirdCell(int gridRow, const LegendGridRow& row) override;
    void ShowControls() override;
    void ReadControls() override;
    // Between the first and last selected colour cells, or the colours the ramp dialog is given.
    void RampColours(bool define);

    wxStaticText* name = nullptr;             // 1018
    wxRadioButton* continuousRadio = nullptr; // 1012
    wxRadioButton* uniqueRadio = nullptr;     // 1013
    bool ended = false;
};

class CWVLegendCreatorDialog : public CLegendGridDialog<WVLegendEditorRules> {
public:
    CWVLegendCreatorDialog(wxWindow* parent, CWindVectorTheme& theme, CWVLegendData& legend,
                           LegendEditorLists lists);

    wxRadioButton* AutoRadio() const { return autoRadio; }
    wxTextCtrl* SkipEdit() const { return skip; }

    void OnApplyClasses();
    void OnApplyPredefined();
    void OnUnits();
    void OnDecimals();
    void OnDelete();
    void OnOk();
    void OnColourRamp(bool define);
    void OnLengthRamp(bool define);

private:
    void ReadThirdCell(int gridRow, WVGridRow& row) override;
    void ShowThirdCell(int gridRow, const WVGridRow& row) override;
    void ShowControls() override;
    void ReadControls() override;
    void ShowSaved() override;

    wxChoice* fonts = nullptr;            // 1218
    wxCheckBox* label = nullptr;          // 1040
    wxTextCtrl* lineWidth = nullptr;      // 1223
    wxRadioButton* manualRadio = nullptr; // 1029
    wxRadioButton* autoRadio = nullptr;   // 1227
    wxTextCtrl* skip = nullptr;           // 1221
    wxTextCtrl* target = nullptr;         // 1225
    wxSpinButton* skipSpin = nullptr;     // 1222
    wxSpinButton* targetSpin = nullptr;   // 1226
};
