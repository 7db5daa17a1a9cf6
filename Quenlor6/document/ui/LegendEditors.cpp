/*
 * Runs two modal legend editors, one for theme classes and one for wind vectors, on top of rules
 * objects that hold the legend being edited. A typical handler copies the grid into rules.Rows,
 * copies the other controls where the step needs them, calls one rules method, and redraws the
 * grid and controls from the rules if the call succeeded. The grid is therefore the newest copy
 * until it is read, and a rules call made before ReadRows would work on old cells. Rules rows are
 * numbered one higher than grid rows, so row numbers are shifted whenever they cross between the
 * two. The shared grid, buttons and class rows live in a template base, and the derived dialogs
 * supply the third column and their own controls.
 */
#include "Quenlor6/document/ui/LegendEditors.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ui/ColorControls.h"
#include "Quenlor6/themes/ui/ColorRampDialogs.h"
#include "platform/core/CFormat.h"
#include "platform/wx/DialogButtons.h"
#include "platform/wx/GridCellColor.h"
#include "platform/wx/MenuButton.h"
#include "platform/wx/MenuIds.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The colour pair and the length pair need distinct ids because the wind-vector editor decides
// from the chosen id alone which column to ramp.
constexpr int AutoRampId = 32789;
constexpr int DefineRampId = 32791;
constexpr int AutoLengthRampId = 32923;
constexpr int DefineLengthRampId = 32924;

// UTF-8 is used in both directions, here and in U, so cell text survives being shown and read back
// unchanged.
wxString ToWxText(const std::string& text) {
    return wxString::FromUTF8(text);
}

std::string U(const wxString& text) {
    return text.utf8_string();
}

// The selection index is the number less first: in a 0 to 9 list the index is the number itself,
// while in a 4 to 12 list index 6 means 10.
wxChoice* NumberChoice(wxWindow* parent, int id, int first, int last) {
    auto* choice = new wxChoice(parent, id);
    for (int i = first; i <= last; ++i)
        choice->Append(ToWxText(platform::Format("%d", i)));
    return choice;
}

// The windows must already have their parent. The returned sizer belongs to nobody until the
// caller adds it to another sizer.
wxBoxSizer* Row(std::initializer_list<wxWindow*> windows) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* window : windows)
        row->Add(window, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    return row;
}

// Three columns, each a third of the grid's width less 4 pixels as the grid is resized; the grid
// is kept wide enough for its longest heading.
void SetupGrid(wxGrid* grid, const std::vector<const char*>& labels) {
    // The grid starts without rows; ShowRows adds as many as the rules hold.
    grid->CreateGrid(0, static_cast<int>(labels.size()));
    grid->SetRowLabelSize(0);
    // Headings are drawn in the label font, wider than the cells' own.
    wxClientDC dc(grid);
    dc.SetFont(grid->GetLabelFont());
    int widest = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        grid->SetColLabelValue(static_cast<int>(i), labels[i]);
        // The 16 pixels are room around the heading text.
        widest = std::max(widest, dc.GetTextExtent(labels[i]).x + 16);
    }
    grid->DisableDragRowSize();
    const int columns = static_cast<int>(labels.size());
    const int scrollbar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid);
    // With a widest heading of 120 and a 17 pixel scroll bar, three columns give 3 * 124 + 17 + 4
    // = 393 pixels. The minimum height is left as it was.
    grid->SetMinSize(wxSize(columns * (widest + 4) + scrollbar + 4, grid->GetMinSize().y));
    // Captured by value because the size handler keeps a copy of this function object after
    // SetupGrid has returned.
    auto fit = [grid, columns] {
        const int width = std::max(grid->GetGridWindow()->GetClientSize().x, grid->GetClientSize().x);
        // A width of 380 gives 380 / 3 - 4 = 122 pixels per column. The floor of 20 keeps the size
        // positive while the grid is still tiny or not laid out.
        for (int c = 0; c < columns; ++c)
            grid->SetColSize(c, std::max(width / columns - 4, 20));
    };
    grid->Bind(wxEVT_SIZE, [fit](wxSizeEvent& event) {
        // Without Skip the grid's own size handling would not run and its scroll bars would go
        // stale.
        event.Skip();
        fit();
    });
    fit();
}

// The rules count their rows from 1, below the heading row; the grid from 0.
std::vector<int> RuleRows(std::vector<int> gridRows) {
    // The vector is a copy, so the caller's grid rows stay as they are: {0, 2} comes back as {1,
    // 3}.
    for (int& row : gridRows)
        ++row;
    return gridRows;
}

// Rows are added and removed at the bottom, so the cells that stay keep their attributes. Going
// from 5 rows to 3 calls DeleteRows(3, 2), which drops grid rows 3 and 4; an equal count changes
// nothing.
void ResizeGrid(wxGrid* grid, int rows) {
    const int current = grid->GetNumberRows();
    if (current < rows)
        grid->AppendRows(rows - current);
    else if (current > rows)
        grid->DeleteRows(rows, current - rows);
}

// The buttons both legend creators answer alike: the apply buttons, the class rows, Save As, OK
// and Help on the dialog's topic (read when pressed: showHelp is the dialog's own member).
template <class Dialog>
void BindCreatorButtons(Dialog* dialog, const std::function<void(int topic)>& showHelp, int helpTopic) {
    // Some of these handlers are inherited from the grid base; pointers to them convert to the
    // dialog's own member type, so one helper serves both kinds.
    const auto on = [dialog](int id, void (Dialog::*handler)()) {
        dialog->Bind(
            wxEVT_BUTTON, [dialog, handler](wxCommandEvent&) { (dialog->*handler)(); }, id);
    };
    on(1023, &Dialog::OnApplyClasses);
    on(1024, &Dialog::OnApplyRamp);
    on(1025, &Dialog::OnApplyPredefined);
    on(1129, &Dialog::OnInsert);
    on(1126, &Dialog::OnAppend);
    on(1127, &Dialog::OnDelete);
    on(1128, &Dialog::OnSort);
    on(1098, &Dialog::OnSaveAs);
    // This handler does not skip the event, so the standard OK handling is replaced and the dialog
    // stays open unless OnOk ends it. Cancel is not bound here and keeps the standard path through
    // EndModal.
    on(wxID_OK, &Dialog::OnOk);
    dialog->Bind(
        wxEVT_BUTTON,
        [&showHelp, helpTopic](wxCommandEvent&) {
            if (showHelp)
                showHelp(helpTopic);
        },
        1097);
}

} // namespace

// A row counts as selected as soon as one of its cells is. The result is ascending and free of
// duplicates, which callers rely on when they take front() and back() as the first and last
// selected rows.
std::vector<int> SelectedGridRows(const wxGrid& grid) {
    std::vector<int> rows;
    for (int row = 0; row < grid.GetNumberRows(); ++row)
        for (int col = 0; col < grid.GetNumberCols(); ++col)
            if (grid.IsInSelection(row, col)) {
                rows.push_back(row);
                break;
            }
    return rows;
}

// Looks at one column, so cells selected elsewhere do not count, while a fully selected row does.
// The order is ascending here too.
std::vector<int> SelectedGridRowsInColumn(const wxGrid& grid, int column) {
    std::vector<int> rows;
    for (int row = 0; row < grid.GetNumberRows(); ++row)
        if (grid.IsInSelection(row, column))
            rows.push_back(row);
    return rows;
}

namespace {

// Define Ramp: the ramp dialog opens on the ends given and leaves them as chosen; false on Cancel.
bool AskRampEnds(wxWindow* parent, uint32_t& first, uint32_t& last) {
    CRampDialog dialog(parent, first, last);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The ends are written back after OK alone, so a cancelled dialog leaves the caller's colours
    // untouched.
    first = dialog.TopColor;
    last = dialog.BottomColor;
    return true;
}

// The rules' row of the last selected grid row, or -1 when none is selected.
int LastSelectedRuleRow(const wxGrid& grid) {
    // Selected grid rows 1 and 3 give 4, the rules' number for grid row 3.
    const std::vector<int> selected = SelectedGridRows(grid);
    return selected.empty() ? -1 : selected.back() + 1;
}

} // namespace

// Name prompt ------------------------------------------------------------------------------

CGetLegendNameDialog::CGetLegendNameDialog(wxWindow* parent, const PredefinedLegendList* gridLegends)
    : wxDialog(parent, wxID_ANY, "Enter Legend Name"), legends(gridLegends) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Enter a name for the predefined legend:"), 0, wxALL, 8);
    edit = new wxTextCtrl(this, 1025, "", wxDefaultPosition, wxSize(260, -1));
    sizer->Add(edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    // The name is typed at once, and Return presses OK.
    edit->SetFocus();
    if (auto* ok = wxDynamicCast(FindWindow(wxID_OK), wxButton))
        ok->SetDefault();
    platform::BindOkWhen(this, [this] { return ApplyOk(); });
}

// An empty name from CheckLegendName means refusal. Without a legend list the check runs against
// an empty one, which is static so that the reference can be bound without building a list at each
// press. OnSaveAs reads Name after the prompt has ended with OK.
bool CGetLegendNameDialog::ApplyOk() {
    static const PredefinedLegendList none;
    Name = CheckLegendName(U(edit->GetValue()), legends ? *legends : none);
    return !Name.empty();
}

// Both legend creators ------------------------------------------------------------------------

template <class RulesType>
template <class... RulesArgs>
CLegendGridDialog<RulesType>::CLegendGridDialog(wxWindow* parent, const wxString& title,
                                                LegendEditorLists editorLists, RulesArgs&&... rulesArgs)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rules(std::forward<RulesArgs>(rulesArgs)...), lists(std::move(editorLists)) {
    // The rules are built and opened before the derived constructor's body runs, so that body can
    // already read names, units and flags from them. The lists are moved out of this constructor's
    // own copy; the derived dialog's copy, from which the rules' arguments come, stays intact.
    rules.Open();
}

// Must run before AddClassRows, ShowRows and ShowControls, which use the controls made here. Its
// place in the derived constructor also matters for the Tab order, which follows the order of
// creation.
template <class RulesType>
void CLegendGridDialog<RulesType>::CreateClassControls(int gridId, const wxSize& gridSize,
                                                       const std::vector<const char*>& labels) {
    classes = new wxTextCtrl(this, 1016, "", wxDefaultPosition, wxSize(50, -1));
    classSpin = new wxSpinButton(this, 1017, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    AttachNumberArrows(classSpin, classes, 2, 100);
    ramps = new CColorRampCombo(this, 1111);
    // A missing list leaves the box empty and null entries are passed over, so a position in the
    // box need not equal a position in the list. OnApplyRamp therefore asks for the selected ramp
    // itself and not for its index.
    if (lists.Ramps)
        for (const auto& ramp : *lists.Ramps)
            if (ramp)
                ramps->AddRamp(ramp.get());
    predefinedList = new wxChoice(this, 1123);
    low = new wxStaticText(this, 1131, "low");
    high = new wxStaticText(this, 1132, "high");
    grid = new wxGrid(this, gridId, wxDefaultPosition, gridSize);
    SetupGrid(grid, labels);
    CGridCellColor::Bind(*grid);
}

// Adds the shared rows beneath whatever the derived dialog has put in the sizer, then fits the
// dialog to it, so a derived row has to be added before this call. The compact flag adds a button
// that the legend creator alone binds.
template <class RulesType> void CLegendGridDialog<RulesType>::AddClassRows(wxSizer* sizer, bool compact) {
    sizer->Add(Row({new wxStaticText(this, wxID_ANY, "Number of Classes:"), classes, classSpin,
                    new wxButton(this, 1023, "Apply")}),
               0, wxLEFT | wxRIGHT, 6);
    sizer->Add(
        Row({new wxStaticText(this, wxID_ANY, "Color Ramp:"), ramps, new wxButton(this, 1024, "Apply")}), 0,
        wxALL, 6);
    sizer->Add(Row({new wxStaticText(this, wxID_ANY, "Predefined Legend:"), predefinedList,
                    new wxButton(this, 1025, "Apply")}),
               0, wxLEFT | wxRIGHT, 6);
    sizer->Add(Row({new wxStaticText(this, wxID_ANY, "Data Range"), low, high}), 0, wxALL, 6);
    // The grid has the one non-zero proportion among these rows, so it takes the extra height when
    // the dialog is enlarged.
    sizer->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* classButtons =
        Row({new wxButton(this, 1129, "Insert Class"), new wxButton(this, 1126, "Append Class"),
             new wxButton(this, 1127, "Delete Class"), new wxButton(this, 1128, "Sort Classes")});
    if (compact)
        classButtons->Add(new wxButton(this, 1421, "Compact"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    sizer->Add(classButtons, 0, wxALL, 6);
    sizer->Add(Row({new wxButton(this, 1098, "Save As..."), new wxButton(this, 1097, "Help"),
                    new wxButton(this, wxID_OK, "OK"), new wxButton(this, wxID_CANCEL, "Cancel")}),
               0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(sizer);
}

// Copies the grid into rules rows 1 to n; with 3 grid rows the vector gets 4 entries and entry 0
// is left alone. Fields are overwritten one by one, so anything in a row that the grid does not
// supply is kept.
template <class RulesType> void CLegendGridDialog<RulesType>::ReadRows() {
    const int n = grid->GetNumberRows();
    rules.Rows.resize(static_cast<size_t>(n) + 1);
    for (int r = 0; r < n; ++r) {
        GridRow& row = rules.Rows[static_cast<size_t>(r) + 1];
        row.value = U(grid->GetCellValue(r, 0));
        row.colour = CGridCellColor::GetColor(*grid, r, 1);
        ReadThirdCell(r, row);
    }
}

// The reverse of ReadRows. The size is made signed before 1 is taken off, so an empty vector gives
// -1, which becomes zero grid rows and an empty loop. Setting cells from code raises no
// cell-changed event, so this can be called from the handler for that event.
template <class RulesType> void CLegendGridDialog<RulesType>::ShowRows() {
    const int n = static_cast<int>(rules.Rows.size()) - 1;
    ResizeGrid(grid, std::max(n, 0));
    for (int r = 0; r < n; ++r) {
        const GridRow& row = rules.Rows[static_cast<size_t>(r) + 1];
        grid->SetCellValue(r, 0, ToWxText(row.value));
        CGridCellColor::SetCell(*grid, r, 1, row.colour);
        ShowThirdCell(r, row);
    }
    grid->ForceRefresh();
}

template <class RulesType> void CLegendGridDialog<RulesType>::OnApplyRamp() {
    ReadRows();
    // When the rules refuse the ramp the grid is not redrawn and keeps what the user typed.
    if (rules.ApplyRamp(ramps->GetSelectedRamp()))
        ShowRows();
}

// The selection is taken before ShowRows changes the grid, and -1 tells the rules that nothing is
// selected. InsertRow answers in rules numbering, so a new rules row 4 puts the cursor on grid row
// 3.
template <class RulesType> void CLegendGridDialog<RulesType>::OnInsert() {
    ReadRows();
    const int row = rules.InsertRow(LastSelectedRuleRow(*grid));
    ShowRows();
    grid->SetGridCursor(row - 1, 0);
}

template <class RulesType> void CLegendGridDialog<RulesType>::OnAppend() {
    ReadRows();
    rules.AppendRow();
    ShowRows();
    grid->SetGridCursor(grid->GetNumberRows() - 1, 0);
}

template <class RulesType> void CLegendGridDialog<RulesType>::OnSort() {
    ReadRows();
    rules.SortRows();
    ShowRows();
}

// Rows and controls are both read first, so the saved legend matches what is on screen. The order
// check comes before the prompt, so nobody is asked for a name for a legend that will be refused.
template <class RulesType> void CLegendGridDialog<RulesType>::OnSaveAs() {
    ReadRows();
    ReadControls();
    if (!rules.CheckAscending())
        return;
    CGetLegendNameDialog prompt(this, lists.GridLegends);
    if (prompt.ShowModal() != wxID_OK)
        return;
    if (rules.SaveAs(prompt.Name))
        ShowSaved();
}

// The template's bodies are in this source file, so both versions are instantiated here for code
// that sees the declarations alone. The constructor is itself a template and is instantiated by
// the derived constructors below.
template class CLegendGridDialog<LegendCreatorRules>;
template class CLegendGridDialog<WVLegendEditorRules>;

// Legend creator ---------------------------------------------------------------------------

CLegendCreatorDialog::CLegendCreatorDialog(wxWindow* parent, CTheme* theme, CThemeLegendData* legend,
                                           CQuenlor2WorkArea* area, LegendEditorLists editorLists)
    : CLegendGridDialog(parent, "Create/Modify Legend", editorLists, theme, legend, area, editorLists.Ramps,
                        editorLists.GridLegends) {

    name = new wxStaticText(this, 1018, "VarName");
    units = new wxChoice(this, 1091);
    decimals = NumberChoice(this, 1101, 0, 9);
    // wxRB_GROUP starts a group that the next radio button joins, so choosing one clears the
    // other.
    continuousRadio =
        new wxRadioButton(this, 1012, "Continuous Scale", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    uniqueRadio = new wxRadioButton(this, 1013, "Unique Values");
    CreateClassControls(1015, wxSize(380, 260), {"Value", "Color", "Frequency (Exact Matches)"});

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(name, 0, wxALL, 6);
    sizer->Add(Row({new wxStaticText(this, wxID_ANY, "Units:"), units,
                    new wxStaticText(this, wxID_ANY, "Decimal Places:"), decimals}),
               0, wxLEFT | wxRIGHT, 6);
    sizer->Add(Row({continuousRadio, uniqueRadio}), 0, wxALL, 6);
    AddClassRows(sizer, true);

    if (!rules.UniqueValuesEnabled)
        uniqueRadio->Disable();
    ShowControls();
    ShowRows();

    BindCreatorButtons(this, lists.ShowHelp, 43);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCompact(); }, 1421);
    // Going back to the continuous scale just informs the rules; neither the grid nor the controls
    // are redrawn. Unique Values needs the longer path because it can be refused.
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { rules.ContinuousScale(); }, 1012);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnUniqueValues(); }, 1013);
    units->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitsOrDecimals(); });
    decimals->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitsOrDecimals(); });
    grid->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
        // Frequencies depend on the values, so edits in other columns are passed over.
        if (event.GetCol() == 0) {
            ReadRows();
            rules.UpdateFrequencies();
            ShowRows();
        }
    });
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent& event) {
        // A ramp needs two ends, so the menu appears for the colour column with at least two of
        // its cells selected. Other right clicks are passed on.
        if (event.GetCol() != 1 || SelectedGridRowsInColumn(*grid, 1).size() < 2) {
            event.Skip();
            return;
        }
        wxMenu menu;
        menu.Append(WxId(AutoRampId), "&Auto Ramp");
        menu.Append(WxId(DefineRampId), "&Define Ramp");
        // Ids go into the menu through WxId and come back through SystemCommandId, so the
        // comparison is made with the plain constants.
        const int chosen = SystemCommandId(ShowPopupMenu(*grid->GetGridWindow(), menu, event.GetPosition()));
        if (chosen == AutoRampId)
            OnAutoRamp();
        else if (chosen == DefineRampId)
            OnDefineRamp();
    });
}

void CLegendCreatorDialog::ShowThirdCell(int gridRow, const LegendGridRow& row) {
    grid->SetCellValue(gridRow, 2, ToWxText(row.frequency));
    // Set on each redraw because newly appended rows arrive editable.
    grid->SetReadOnly(gridRow, 2);
}

// Fills all controls from the rules, so unread typing in them is lost. Clearing the units and
// predefined lists drops their selection, which is then restored if the index is in range;
// otherwise nothing is selected.
void CLegendCreatorDialog::ShowControls() {
    name->SetLabel(ToWxText(rules.Name));
    units->Clear();
    for (const std::string& unit : rules.UnitNames)
        units->Append(ToWxText(unit));
    if (rules.UnitsSelection >= 0 && rules.UnitsSelection < static_cast<int>(units->GetCount()))
        units->SetSelection(rules.UnitsSelection);
    decimals->SetSelection(std::clamp(rules.Decimals, 0, 9));
    // ChangeValue sends no text event, so the arrows are told separately to take up the new
    // number.
    classes->ChangeValue(ToWxText(platform::Format("%d", rules.ClassCount)));
    SyncArrows(classSpin);
    continuousRadio->SetValue(rules.UniqueValues == 0);
    uniqueRadio->SetValue(rules.UniqueValues != 0);
    low->SetLabel(ToWxText(rules.Low));
    high->SetLabel(ToWxText(rules.High));
    predefinedList->Clear();
    // Entries keep the order of PredefinedChoices, so a list index and PredefinedSelection mean
    // the same legend.
    for (const CPredefinedThemeLegend* legend : rules.PredefinedChoices)
        predefinedList->Append(ToWxText(legend->Name));
    if (rules.PredefinedSelection >= 0 &&
        rules.PredefinedSelection < static_cast<int>(predefinedList->GetCount()))
        predefinedList->SetSelection(rules.PredefinedSelection);
}

// GetSelection gives -1 when nothing is chosen, and max turns that into the first entry. The
// predefined list is not read here; OnApplyPredefined reads it itself.
void CLegendCreatorDialog::ReadControls() {
    rules.ClassCount = platform::CAtoi(U(classes->GetValue()));
    rules.Decimals = std::max(decimals->GetSelection(), 0);
    rules.UnitsSelection = std::max(units->GetSelection(), 0);
    rules.UniqueValues = uniqueRadio->GetValue() ? 1 : 0;
}

void CLegendCreatorDialog::OnApplyClasses() {
    ReadRows();
    ReadControls();
    if (rules.ApplyClasses()) {
        ShowRows();
        ShowControls();
    }
}

// The radio button has already switched when this runs, so ReadControls sets UniqueValues to 1. On
// refusal it is put back to 0, and ShowControls then moves the mark back to Continuous Scale.
void CLegendCreatorDialog::OnUniqueValues() {
    ReadRows();
    ReadControls();
    if (rules.ApplyUniqueValues())
        ShowRows();
    else
        rules.UniqueValues = 0;
    ShowControls();
}

// ReadControls is avoided on purpose: it would overwrite the old units and decimals in the rules
// before they are given the new pair. The class count is read by itself so that ShowControls does
// not replace a number just typed.
void CLegendCreatorDialog::OnUnitsOrDecimals() {
    ReadRows();
    rules.ClassCount = platform::CAtoi(U(classes->GetValue()));
    rules.ChangeUnitsOrDecimals(std::max(units->GetSelection(), 0), std::max(decimals->GetSelection(), 0));
    ShowRows();
    ShowControls();
}

void CLegendCreatorDialog::OnApplyPredefined() {
    ReadRows();
    const int selection = predefinedList->GetSelection();
    // Stored before the call because ShowControls rebuilds the list and takes its selection from
    // this field.
    rules.PredefinedSelection = selection;
    const CPredefinedThemeLegend* chosen = PredefinedAt(selection);
    if (rules.ApplyPredefined(chosen)) {
        ShowRows();
        ShowControls();
    }
}

void CLegendCreatorDialog::OnDelete() {
    ReadRows();
    const std::vector<int> rows = RuleRows(SelectedGridRows(*grid));
    if (rules.DeleteRows(rows)) {
        // Rows vanish from the bottom of the grid while the remaining classes move up. Of five
        // classes with grid row 1 deleted, row 4 disappears and row 1 shows the former row 2, so
        // an old selection would mark the wrong class.
        grid->ClearSelection();
        ShowRows();
        if (grid->GetNumberRows() > 0)
            grid->SetGridCursor(0, 0);
    }
}

void CLegendCreatorDialog::OnCompact() {
    ReadRows();
    rules.Compact();
    ShowRows();
    // Refresh marks the whole grid for painting and Update paints it at once instead of at the
    // next idle moment.
    grid->Refresh();
    grid->Update();
}

void CLegendCreatorDialog::OnAutoRamp() {
    RampColours(false);
}

void CLegendCreatorDialog::OnDefineRamp() {
    RampColours(true);
}

// Both menu commands end here and differ just in whether the user may change the end colours. With
// grid rows 1 to 4 selected, the rules rows are 2 to 5 and the ends start as the colours of rows 2
// and 5.
void CLegendCreatorDialog::RampColours(bool define) {
    ReadRows();
    const std::vector<int> rows = RuleRows(SelectedGridRowsInColumn(*grid, 1));
    if (rows.size() < 2)
        return;
    uint32_t first = rules.Rows[static_cast<size_t>(rows.front())].colour;
    uint32_t last = rules.Rows[static_cast<size_t>(rows.back())].colour;
    if (define && !AskRampEnds(this, first, last))
        return;
    rules.AutoRamp(rows, first, last);
    ShowRows();
}

void CLegendCreatorDialog::OnOk() {
    ReadRows();
    ReadControls();
    if (rules.Ok()) {
        // Calls the base EndModal directly with the flag set, so accepted changes are not undone
        // by the rollback in this class's EndModal. If Ok refuses, the dialog stays open.
        ended = true;
        wxDialog::EndModal(wxID_OK);
    }
}

void CLegendCreatorDialog::EndModal(int code) {
    // However the dialog goes (Cancel, Escape, the window's close box), the units come back.
    if (code != wxID_OK && !ended)
        rules.Cancel();
    ended = true;
    wxDialog::EndModal(code);
}

// Wind-vector legend editor ----------------------------------------------------------------

CWVLegendCreatorDialog::CWVLegendCreatorDialog(wxWindow* parent, CWindVectorTheme& theme,
                                               CWVLegendData& legend, LegendEditorLists editorLists)
    : CLegendGridDialog(parent, "Wind Vector Legend", editorLists, theme, legend, editorLists.WindLegends) {
    // The caption comes from the rules, which do not exist until the base is built, so the title
    // given to the base is replaced here.
    SetTitle(ToWxText(rules.Caption));

    auto* nameText = new wxStaticText(this, 1018, ToWxText(rules.Name));
    lineWidth = new wxTextCtrl(this, 1223, "", wxDefaultPosition, wxSize(40, -1));
    auto* lineSpin = new wxSpinButton(this, 1224, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    AttachNumberArrows(lineSpin, lineWidth, 1, 10);
    manualRadio = new wxRadioButton(this, 1029, "Manual", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    autoRadio = new wxRadioButton(this, 1227, "Auto");
    skip = new wxTextCtrl(this, 1221, "", wxDefaultPosition, wxSize(40, -1));
    skipSpin = new wxSpinButton(this, 1222, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    target = new wxTextCtrl(this, 1225, "", wxDefaultPosition, wxSize(40, -1));
    targetSpin = new wxSpinButton(this, 1226, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    AttachNumberArrows(skipSpin, skip, 0, 200);
    AttachNumberArrows(targetSpin, target, 10, 200);
    label = new wxCheckBox(this, 1040, ToWxText(rules.LabelText));
    // Nine sizes, 4 to 12 points, stand at indexes 0 to 8; FontIndex holds the index, so 10 points
    // is 6.
    fonts = NumberChoice(this, 1218, 4, 12);
    decimals = NumberChoice(this, 1101, 0, 9);
    units = new wxChoice(this, 1265);
    // The units are filled once here; this editor's ShowControls just selects among them.
    for (const std::string& unit : rules.UnitNames)
        units->Append(ToWxText(unit));
    CreateClassControls(wxID_ANY, wxSize(360, 240), {"Value", "Color", "Relative Length"});

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(nameText, 0, wxALL, 6);
    sizer->Add(
        Row({new wxStaticText(this, wxID_ANY, "Line Width:"), lineWidth, lineSpin, manualRadio, autoRadio}),
        0, wxLEFT | wxRIGHT, 6);
    sizer->Add(Row({new wxStaticText(this, wxID_ANY, "Rows/Cols to Skip:"), skip, skipSpin,
                    new wxStaticText(this, wxID_ANY, "Target Size (Pixels):"), target, targetSpin}),
               0, wxALL, 6);
    sizer->Add(Row({label, new wxStaticText(this, wxID_ANY, "Font Point Size:"), fonts,
                    new wxStaticText(this, wxID_ANY, "Decimal Places:"), decimals}),
               0, wxLEFT | wxRIGHT, 6);
    sizer->Add(Row({new wxStaticText(this, 1506, ToWxText(rules.UnitsLabel)), units}), 0, wxALL, 6);
    AddClassRows(sizer, false);

    // Shown once, since ShowControls leaves the line width alone and later redraws keep what was
    // typed.
    lineWidth->ChangeValue(ToWxText(platform::Format("%d", rules.LineWidth)));
    SyncArrows(lineSpin);
    SyncArrows(classSpin);
    ShowControls();
    ShowRows();
    // The density controls are switched together. When they are off, ReadControls stores a skip of
    // 0 whatever the box contains.
    for (wxWindow* density :
         std::initializer_list<wxWindow*>{skip, skipSpin, manualRadio, autoRadio, target, targetSpin})
        density->Enable(rules.DensityEnabled);

    BindCreatorButtons(this, lists.ShowHelp, 48);
    units->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnits(); });
    decimals->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnDecimals(); });
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent& event) {
        const int col = event.GetCol();
        if ((col != 1 && col != 2) || SelectedGridRowsInColumn(*grid, col).size() < 2) {
            event.Skip();
            return;
        }
        wxMenu menu;
        // The column picks the pair of ids, so the answer below identifies both the column and
        // whether the ends are to be asked for.
        menu.Append(WxId(col == 1 ? AutoRampId : AutoLengthRampId), "&Auto Ramp");
        menu.Append(WxId(col == 1 ? DefineRampId : DefineLengthRampId), "&Define Ramp");
        const int chosen = SystemCommandId(ShowPopupMenu(*grid->GetGridWindow(), menu, event.GetPosition()));
        if (chosen == AutoRampId || chosen == DefineRampId)
            OnColourRamp(chosen == DefineRampId);
        else if (chosen == AutoLengthRampId || chosen == DefineLengthRampId)
            OnLengthRamp(chosen == DefineLengthRampId);
    });
}

void CWVLegendCreatorDialog::ReadThirdCell(int gridRow, WVGridRow& row) {
    row.length = U(grid->GetCellValue(gridRow, 2));
}

void CWVLegendCreatorDialog::ShowThirdCell(int gridRow, const WVGridRow& row) {
    grid->SetCellValue(gridRow, 2, ToWxText(row.length));
}

// Rebuilds the predefined list without selecting anything, so a caller that wants an entry marked
// has to select it afterwards.
void CWVLegendCreatorDialog::ShowControls() {
    if (rules.Units >= 0 && rules.Units < static_cast<int>(units->GetCount()))
        units->SetSelection(rules.Units);
    decimals->SetSelection(std::clamp(rules.Decimals, 0, 9));
    fonts->SetSelection(std::clamp(rules.FontIndex, 0, 8));
    label->SetValue(rules.LabelFlag != 0);
    skip->ChangeValue(ToWxText(platform::Format("%d", rules.Skip)));
    SyncArrows(skipSpin);
    target->ChangeValue(ToWxText(platform::Format("%d", rules.TargetSize)));
    SyncArrows(targetSpin);
    autoRadio->SetValue(rules.AutomaticFlag != 0);
    manualRadio->SetValue(rules.AutomaticFlag == 0);
    classes->ChangeValue(ToWxText(platform::Format("%d", rules.ClassCount)));
    SyncArrows(classSpin);
    low->SetLabel(ToWxText(rules.Low));
    high->SetLabel(ToWxText(rules.High));
    predefinedList->Clear();
    for (const CPredefinedWVThemeLegend* legend : rules.PredefinedChoices)
        predefinedList->Append(ToWxText(legend->Name));
}

// Line width, skip and target size can be typed past their arrows' limits, so they are clamped
// here: a typed skip of 500 is stored as 200, and a line width of 0 as 1.
void CWVLegendCreatorDialog::ReadControls() {
    rules.ClassCount = platform::CAtoi(U(classes->GetValue()));
    rules.Decimals = std::max(decimals->GetSelection(), 0);
    rules.Units = std::max(units->GetSelection(), 0);
    rules.FontIndex = std::max(fonts->GetSelection(), 0);
    rules.LabelFlag = label->GetValue() ? 1 : 0;
    rules.LineWidth = std::clamp(platform::CAtoi(U(lineWidth->GetValue())), 1, 10);
    rules.AutomaticFlag = autoRadio->GetValue() ? 1 : 0;
    rules.Skip = rules.DensityEnabled ? std::clamp(platform::CAtoi(U(skip->GetValue())), 0, 200) : 0;
    rules.TargetSize = std::clamp(platform::CAtoi(U(target->GetValue())), 10, 200);
}

void CWVLegendCreatorDialog::OnApplyClasses() {
    ReadRows();
    ReadControls();
    if (rules.ApplyClasses())
        ShowRows();
}

void CWVLegendCreatorDialog::OnApplyPredefined() {
    ReadRows();
    ReadControls();
    // Remembered before ShowControls clears the list, then selected again in the rebuilt one.
    const int selection = predefinedList->GetSelection();
    const CPredefinedWVThemeLegend* chosen = PredefinedAt(selection);
    if (rules.ApplyPredefined(chosen)) {
        ShowRows();
        ShowControls();
        predefinedList->SetSelection(selection);
    }
}

void CWVLegendCreatorDialog::OnUnits() {
    ReadRows();
    // ReadControls picks up the other controls so that ShowControls does not undo them, but it
    // also stores the new units. Going from index 0 to 2, Units becomes 2, is put back to 0, and
    // ChangeUnits(2) then sees both ends of the change.
    const int previous = rules.Units;
    ReadControls();
    // The values are converted from the units shown before.
    rules.Units = previous;
    rules.ChangeUnits(std::max(units->GetSelection(), 0));
    ShowRows();
    ShowControls();
}

// ReadControls is left out because it would store the new decimals before ChangeDecimals is
// called. The other controls are not redrawn, so typing in them stays on screen until a later
// read.
void CWVLegendCreatorDialog::OnDecimals() {
    ReadRows();
    rules.ChangeDecimals(std::max(decimals->GetSelection(), 0));
    ShowRows();
}

void CWVLegendCreatorDialog::OnDelete() {
    ReadRows();
    const std::vector<int> rows = RuleRows(SelectedGridRows(*grid));
    if (!rules.DeleteRows(rows))
        return;
    grid->ClearSelection();
    ShowRows();
    // One step back converts to grid numbering and the other goes to the row above. Deleting grid
    // row 3, rules row 4, gives 2; deleting the first row gives -1, which the clamp turns into 0.
    const int above = rows.front() - 2;
    if (grid->GetNumberRows() > 0)
        grid->SetGridCursor(std::clamp(above, 0, grid->GetNumberRows() - 1), 0);
}

void CWVLegendCreatorDialog::OnColourRamp(bool define) {
    ReadRows();
    const std::vector<int> rows = RuleRows(SelectedGridRowsInColumn(*grid, 1));
    // The menu offers this for two or more cells. With no rows the ends fall back to black, or to
    // black and white when the ramp dialog is to be shown.
    uint32_t first = rows.empty() ? 0 : rules.Rows[static_cast<size_t>(rows.front())].colour;
    uint32_t last =
        rows.empty() ? (define ? 0xFFFFFFu : 0u) : rules.Rows[static_cast<size_t>(rows.back())].colour;
    if (define && !AskRampEnds(this, first, last))
        return;
    rules.ColourRamp(rows, first, last);
    ShowRows();
}

// The automatic ramp leaves the end lengths to the rules. The defined one offers the rules'
// defaults for these rows in a dialog, and Cancel returns before any length is changed.
void CWVLegendCreatorDialog::OnLengthRamp(bool define) {
    ReadRows();
    const std::vector<int> rows = RuleRows(SelectedGridRowsInColumn(*grid, 2));
    if (!define) {
        rules.AutoLengthRamp(rows);
    } else {
        const auto [start, end] = rules.LengthRampDefaults(rows);
        CRampRelLengthDialog dialog(this);
        dialog.StartValue = start;
        dialog.EndValue = end;
        dialog.CellCount = static_cast<int>(rows.size());
        if (dialog.ShowModal() != wxID_OK)
            return;
        rules.LengthRamp(rows, dialog.StartValue, dialog.EndValue);
    }
    ShowRows();
}

// ShowControls leaves the rebuilt list unselected, so the last entry is marked here: index 4 of 5.
// An empty list gives -1, which selects nothing.
void CWVLegendCreatorDialog::ShowSaved() {
    ShowControls();
    predefinedList->SetSelection(static_cast<int>(predefinedList->GetCount()) - 1);
}

void CWVLegendCreatorDialog::OnOk() {
    ReadRows();
    ReadControls();
    if (rules.Ok())
        EndModal(wxID_OK);
}
