#pragma once
// Dialog 320 "Edit Wxs Values": sets one weather variable of many records at once, to a constant
// or to an expression of its old value, where all of a list of conditions hold.

#include "Quenlor6/weather/AtmEditRules.h"
#include "Quenlor6/weather/BulkEditRules.h"
#include "Quenlor6/weather/ui/LayoutGrid.h"

#include <wx/dialog.h>
#include <wx/grid.h>

class wxChoice;
class wxRadioButton;
class wxTextCtrl;

inline constexpr int IDD_WXS_BULK_EDIT = 320;

// The conditions grid: one row per condition with its text and the Test and Delete buttons.
class ConditionCUG : public FontHeightGrid {
public:
    explicit ConditionCUG(wxWindow* parent);
};

class CWxsBulkEditDlg : public wxDialog {
public:
    // layout is the stored "ConditionCUG_Layout" (may be null); same shape as the atmosphere table's.
    CWxsBulkEditDlg(wxWindow* parent, GridColumnsLayout* layout);

    // The stream to change, the selected record indices and the editor's refill.
    void SetRecords(std::vector<int> selection, WxStream& stream, std::function<void()> refillEditor);

    BulkEditRules rules;
    wxChoice* targetCombo;
    wxRadioButton* constantRadio;
    wxRadioButton* expressionRadio;
    wxTextCtrl* constantEdit;
    wxChoice* operatorCombo;
    wxTextCtrl* expressionEdit;
    wxChoice* variableCombo;
    wxChoice* comparisonCombo;
    wxTextCtrl* conditionValueEdit;
    ConditionCUG* grid;
    wxTextCtrl* statementEdit;

    // The assignment controls into the rules, and the statement shown.
    void ReadControls();
    void OnAddCondition();
    void OnConditionButton(int row, int column);
    void FillConditions();
    void StoreLayout();

private:
    GridColumnsLayout* layout;
};
