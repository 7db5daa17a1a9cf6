/*
 * Collects an assignment and a list of conditions and hands them to BulkEditRules, which words the
 * statement and applies it. A change in the assignment controls runs ReadControls, which copies
 * them into the rules and shows the new statement. Conditions live in rules.conditions, and the
 * grid is refilled from there after an addition or deletion. SetRecords supplies the stream, the
 * selection and the refill function, so call it before anything is applied. The grid's column
 * layout is restored at the start and stored on closing.
 */
#include "Quenlor6/weather/ui/WxsBulkEditDlg.h"
#include "platform/wx/GridButtonCells.h"

#include "Quenlor6/common/WeatherEditorTables.h"
#include "platform/core/Ui.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>

namespace {

// The handlers are bound by these numbers, so they must stay distinct within the dialog.
constexpr int ID_TARGET = 1443, ID_CONSTANT_RADIO = 1030, ID_CONSTANT = 1395, ID_EXPRESSION_RADIO = 1394,
              ID_OPERATOR = 1397, ID_EXPRESSION = 1398, ID_VARIABLE = 1444, ID_COMPARISON = 1445,
              ID_CONDITION_VALUE = 1396, ID_ADD = 1446, ID_BULK_GRID = 1447, ID_STATEMENT = 1449,
              ID_APPLY_SELECTION = 1442, ID_APPLY_ALL = 1441;

// A cell drawn as a push button with its label.
class PushButtonRenderer : public wxGridCellRenderer {
public:
    // Paints a picture of a button, not a real control; clicks are caught by the dialog's handler
    // on the grid. Deflate works on a copy, since the cell rectangle is const.
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool) override {
        wxRendererNative::Get().DrawPushButton(&grid, dc, wxRect(rect).Deflate(1), 0);
        dc.SetFont(attr.GetFont());
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        dc.DrawLabel(grid.GetCellValue(row, col), rect, wxALIGN_CENTER);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC& dc, int, int) override {
        // The longer of the two labels, so a column sized by it fits "Test" as well.
        return dc.GetTextExtent("Delete");
    }
    // The renderer has no state, so a new one is as good as a copy.
    wxGridCellRenderer* Clone() const override { return new PushButtonRenderer; }
};

// A sorted list whose items carry their table index.
template <size_t N>
wxChoice* IndexedChoice(wxWindow* parent, int id, const char* const (&names)[N], bool sorted) {
    // Sorting moves items away from their table order, so the index travels as client data. With
    // the names "B", "A" the sorted list shows "A" first, yet its data is 1.
    auto* choice =
        new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, sorted ? wxCB_SORT : 0);
    for (size_t i = 0; i < N; ++i)
        choice->Append(names[i], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    return choice;
}

// Gives the table index, not the position in the list, or -1 when nothing is chosen. That test
// comes first because index 0 is stored as a null pointer and could not be told from missing data.
int SelectedIndex(const wxChoice* choice) {
    const int selection = choice->GetSelection();
    if (selection == wxNOT_FOUND)
        return -1;
    return static_cast<int>(
        reinterpret_cast<intptr_t>(choice->GetClientData(static_cast<unsigned>(selection))));
}

} // namespace

ConditionCUG::ConditionCUG(wxWindow* parent)
    : FontHeightGrid(parent, ID_BULK_GRID, wxDefaultPosition, wxSize(420, 120)) {
    // Starts without rows; FillConditions adds them.
    CreateGrid(0, 3);
    SetColLabelValue(0, "Condition");
    SetColLabelValue(1, "Test");
    SetColLabelValue(2, "Delete");
    auto* text = new wxGridCellAttr;
    text->SetReadOnly(true);
    SetColAttr(0, text);
    // SetColAttr takes over the attribute it is given, so each column gets a new one, with its own
    // renderer.
    for (int c : {1, 2}) {
        auto* attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        attr->SetRenderer(new PushButtonRenderer);
        SetColAttr(c, attr);
    }
    // Splits the width 3 to 1 to 1 with some room to spare: a client width of 420 gives a unit of
    // 79 and columns of 237, 79 and 79.
    const int u = GetClientSize().GetWidth() / 5 - 5;
    SetRowLabelSize(0);
    SetColSize(0, 3 * u);
    SetColSize(1, u);
    SetColSize(2, u);
    SetDefaultCellBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetFontHeight(14);
}

// The handlers are bound last, when the controls they read exist. layout may be null, and is kept
// as a pointer for StoreLayout.
CWxsBulkEditDlg::CWxsBulkEditDlg(wxWindow* parent, GridColumnsLayout* gridLayout)
    : wxDialog(parent, IDD_WXS_BULK_EDIT, "Edit Wxs Values", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      layout(gridLayout) {
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* assignment = new wxStaticBoxSizer(wxVERTICAL, this, "Assignment");
    auto* targetRow = new wxBoxSizer(wxHORIZONTAL);
    targetRow->Add(new wxStaticText(this, wxID_ANY, "Target Variable:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   4);
    targetCombo = IndexedChoice(this, ID_TARGET, WeatherVariableNames, true);
    targetRow->Add(targetCombo, 0);
    assignment->Add(targetRow, 0, wxALL, 4);
    auto* constantRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts the group that the Expression button joins, so choosing one clears the
    // other.
    constantRadio =
        new wxRadioButton(this, ID_CONSTANT_RADIO, "Constant", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    constantRow->Add(constantRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    constantEdit = new wxTextCtrl(this, ID_CONSTANT, "");
    constantRow->Add(constantEdit, 0);
    assignment->Add(constantRow, 0, wxALL, 4);
    auto* expressionRow = new wxFlexGridSizer(3, 4, 4);
    expressionRadio = new wxRadioButton(this, ID_EXPRESSION_RADIO, "Expression");
    expressionRow->Add(expressionRadio, 0, wxALIGN_CENTER_VERTICAL);
    expressionRow->Add(new wxStaticText(this, wxID_ANY, "Operator"));
    expressionRow->Add(new wxStaticText(this, wxID_ANY, "Value"));
    // Fills the cell under the radio button, so that the operator and value fields fall below
    // their headings in the three columns.
    expressionRow->AddSpacer(1);
    // Unsorted, so the operators keep the order of their table.
    operatorCombo = IndexedChoice(this, ID_OPERATOR, ArithmeticOperatorNames, false);
    expressionRow->Add(operatorCombo);
    expressionEdit = new wxTextCtrl(this, ID_EXPRESSION, "");
    expressionRow->Add(expressionEdit);
    assignment->Add(expressionRow, 0, wxALL, 4);
    column->Add(assignment, 0, wxEXPAND | wxALL, 6);

    auto* conditionsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Conditions");
    auto* conditionRow = new wxFlexGridSizer(4, 4, 4);
    conditionRow->Add(new wxStaticText(this, wxID_ANY, "Variable:"));
    conditionRow->Add(new wxStaticText(this, wxID_ANY, "Condition:"));
    conditionRow->Add(new wxStaticText(this, wxID_ANY, "Value:"));
    // Keeps the place above the Add Condition button empty.
    conditionRow->AddSpacer(1);
    variableCombo = IndexedChoice(this, ID_VARIABLE, WeatherVariableNames, true);
    conditionRow->Add(variableCombo);
    comparisonCombo = IndexedChoice(this, ID_COMPARISON, ComparisonOperatorNames, true);
    conditionRow->Add(comparisonCombo);
    conditionValueEdit = new wxTextCtrl(this, ID_CONDITION_VALUE, "");
    conditionRow->Add(conditionValueEdit);
    conditionRow->Add(new wxButton(this, ID_ADD, "Add Condition"));
    conditionsBox->Add(conditionRow, 0, wxALL, 4);
    grid = new ConditionCUG(this);
    conditionsBox->Add(grid, 1, wxEXPAND | wxALL, 4);
    column->Add(conditionsBox, 1, wxEXPAND | wxALL, 6);

    column->Add(new wxStaticText(this, wxID_ANY, "Bulk Edit Statement:"), 0, wxLEFT | wxRIGHT, 8);
    statementEdit = new wxTextCtrl(this, ID_STATEMENT, "", wxDefaultPosition, wxSize(-1, 70),
                                   wxTE_MULTILINE | wxTE_READONLY);
    column->Add(statementEdit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_APPLY_SELECTION, "Apply To Selection"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, ID_APPLY_ALL, "Apply To All"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALL, 4);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(column);
    SetEscapeId(wxID_CANCEL);

    // Starts in constant mode, with the fields set as ReadControls would set them. The statement
    // stays empty until the first change.
    constantRadio->SetValue(true);
    operatorCombo->Disable();
    expressionEdit->Disable();
    // A layout that was never loaded is passed over, which leaves the 3 to 1 to 1 widths.
    if (layout && layout->loaded)
        RestoreGridColumns(*grid, *layout);

    // Shared by the assignment controls. The condition fields are not bound to it, as they count
    // only once Add Condition is pressed.
    auto rebuild = [this](wxCommandEvent&) { ReadControls(); };
    Bind(wxEVT_CHOICE, rebuild, ID_TARGET);
    Bind(wxEVT_CHOICE, rebuild, ID_OPERATOR);
    Bind(wxEVT_TEXT, rebuild, ID_CONSTANT);
    Bind(wxEVT_TEXT, rebuild, ID_EXPRESSION);
    Bind(wxEVT_RADIOBUTTON, rebuild, ID_CONSTANT_RADIO);
    Bind(wxEVT_RADIOBUTTON, rebuild, ID_EXPRESSION_RADIO);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddCondition(); }, ID_ADD);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Reads the controls again, so the rules match them even if nothing was changed since
            // the dialog opened.
            ReadControls();
            rules.Apply(true);
        },
        ID_APPLY_SELECTION);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            ReadControls();
            rules.Apply(false);
        },
        ID_APPLY_ALL);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // EndModal sends no close event, so the layout has to be stored here as well as in the
            // close handler.
            StoreLayout();
            EndModal(wxID_CANCEL);
        },
        wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        StoreLayout();
        event.Skip();
    });
    // The action waits until the grid has finished with the click, because Delete rebuilds the
    // rows the grid is still working on. Row and column are copied, since the event is gone by
    // then.
    grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        event.Skip();
        const int row = event.GetRow(), col = event.GetCol();
        if (col == 1 || col == 2)
            CallAfter([this, row, col] { OnConditionButton(row, col); });
    });
    // Leaves four pixels around the text: a row dragged to 24 gives a font height of 20.
    grid->Bind(wxEVT_GRID_ROW_SIZE, [this](wxGridSizeEvent& event) {
        grid->SetFontHeight(grid->GetRowSize(event.GetRowOrCol()) - 4);
    });
}

// The stream is kept as a pointer and must live as long as the rules may use it.
void CWxsBulkEditDlg::SetRecords(std::vector<int> selection, WxStream& stream,
                                 std::function<void()> refillEditor) {
    rules.selection = std::move(selection);
    rules.stream = &stream;
    rules.refillEditor = std::move(refillEditor);
}

// An empty choice goes into the rules as -1. The mode also decides which fields are enabled: the
// constant, or the operator and its value.
void CWxsBulkEditDlg::ReadControls() {
    rules.target = SelectedIndex(targetCombo);
    rules.expressionMode = expressionRadio->GetValue();
    rules.constantText = constantEdit->GetValue().utf8_string();
    rules.operatorIndex = SelectedIndex(operatorCombo);
    rules.expressionText = expressionEdit->GetValue().utf8_string();
    constantEdit->Enable(!rules.expressionMode);
    operatorCombo->Enable(rules.expressionMode);
    expressionEdit->Enable(rules.expressionMode);
    // ChangeValue sends no text event, unlike SetValue.
    statementEdit->ChangeValue(wxString::FromUTF8(rules.BuildStatement()));
}

// Rebuilds the grid so that row i shows rules.conditions[i]; OnConditionButton uses the row number
// as that index.
void CWxsBulkEditDlg::FillConditions() {
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    grid->AppendRows(static_cast<int>(rules.conditions.size()));
    for (size_t i = 0; i < rules.conditions.size(); ++i) {
        std::string text = rules.conditions[i].GetText();
        // Line ends at the end of the text are cut off, so "x\r\n" becomes "x" and fits the
        // single-line cell.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        grid->SetCellValue(static_cast<int>(i), 0, wxString::FromUTF8(text));
        grid->SetCellValue(static_cast<int>(i), 1, "Test");
        grid->SetCellValue(static_cast<int>(i), 2, "Delete");
    }
    grid->ForceRefresh();
}

// The condition is added before ReadControls, which builds the statement anew. Variable or
// comparison is passed as -1 when none is chosen.
void CWxsBulkEditDlg::OnAddCondition() {
    rules.AddCondition(SelectedIndex(variableCombo), SelectedIndex(comparisonCombo),
                       conditionValueEdit->GetValue().utf8_string());
    FillConditions();
    ReadControls();
}

// Runs after the click, so the row may be gone by now: if two clicks on the last Delete button are
// queued, the second finds the row equal to the new size and does nothing.
void CWxsBulkEditDlg::OnConditionButton(int row, int column) {
    if (row < 0 || row >= static_cast<int>(rules.conditions.size()))
        return;
    if (column == 1) {
        rules.TestCondition(row);
    } else if (column == 2) {
        // The statement keeps showing the condition until the next change rebuilds it.
        rules.DeleteCondition(row);
        FillConditions();
    }
}

// Without a layout to write to, the column widths are simply dropped.
void CWxsBulkEditDlg::StoreLayout() {
    if (!layout)
        return;
    StoreGridColumns(*grid, *layout);
}
