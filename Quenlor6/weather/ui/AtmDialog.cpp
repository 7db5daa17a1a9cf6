/*
 * Runs the modal editor for an atmosphere file, in which each grid row pairs a month, day and time
 * with a wind speed and a wind direction file. The dialog's rules object holds the rows, units and
 * path, and the grid mirrors it with the same row numbers. Row commands and Open change the rules
 * first and then rebuild the grid through FillGrid, while typed cells travel the other way through
 * OnCellChanged. EditAtmFile fills in the rules, shows the dialog and returns the path the rules
 * end with.
 */
#include "Quenlor6/weather/ui/AtmDialog.h"

#include "Quenlor6/weather/WxGridRules.h"
#include "platform/wx/GridButtonCells.h"

#include "Quenlor6/weather/ui/EditorPictures.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/valtext.h>

namespace {

constexpr int ID_OPEN = 1146, ID_SAVEAS = 1142, ID_CHECK = 1144, ID_HELP = 1147;
constexpr int ID_APPEND = 1411, ID_INSERT = 1414, ID_COPY = 1412, ID_DELETE = 1374, ID_SORT = 1413;
constexpr int ID_UNITS = 1360, ID_PERIOD = 1025, ID_FOLDER = 1415, ID_GRID = 1015;
// These ids are not bound to handlers: OnRightClick gets the chosen one back from the popup menu
// and switches on it.
constexpr int MENU_SELECT_SPEED = 1000, MENU_SELECT_DIRECTION = 2000, MENU_CLEAR_SPEED = 3000,
              MENU_CLEAR_DIRECTION = 4000;
// Shared by the drawing and by the hit test in OnCellClick, so the painted button and the area
// that reacts stay the same.
constexpr int ButtonWidth = 18;

// A read-only name with a push button at the cell's right end.
class ButtonCellRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxRect text = rect;
        // The name gets what the button leaves over. A 140-pixel cell gives it 122 pixels, and a
        // cell narrower than the button gives it 0 instead of a negative width.
        text.width = std::max(0, rect.width - ButtonWidth);
        wxGridCellStringRenderer::Draw(grid, attr, dc, text, row, col, isSelected);
        // GetRight() is the last pixel inside the cell, hence the + 1: a cell from 100 to 239 has
        // its button on pixels 222 to 239.
        wxRect button(rect.GetRight() - ButtonWidth + 1, rect.y, ButtonWidth, rect.height);
        wxRendererNative::Get().DrawPushButton(&grid, dc, button, 0);
        // The string renderer leaves its own font and text colour in the dc, which for a selected
        // cell is the selection's colour, so both are set again before the dots are drawn.
        dc.SetFont(attr.GetFont());
        dc.SetTextForeground(*wxBLACK);
        dc.DrawLabel("...", button, wxALIGN_CENTER);
    }
    wxGridCellRenderer* Clone() const override { return new ButtonCellRenderer; }
};

// Makes a column attribute whose editor takes digits only, at most maxChars of them. The attribute
// owns the editor and the grid takes over the attribute, so each column needs a fresh one. Only
// the characters are limited here; a month of 99 can still be typed.
wxGridCellAttr* DigitsAttr(size_t maxChars) {
    auto* editor = new wxGridCellTextEditor(maxChars);
    editor->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    auto* attr = new wxGridCellAttr;
    attr->SetEditor(editor);
    return attr;
}

} // namespace

AtmCUG::AtmCUG(wxWindow* parent) : FontHeightGrid(parent, ID_GRID, wxDefaultPosition, wxSize(640, 260)) {
    CreateGrid(0, 5);
    SetCornerLabelValue("Row");
    const char* headings[] = {"Month", "Day", "Time(hhmm)", "Speed File", "Direction File"};
    for (int c = 0; c < 5; ++c)
        SetColLabelValue(c, headings[c]);
    SetColAttr(AtmColumnMonth, DigitsAttr(2));
    SetColAttr(AtmColumnDay, DigitsAttr(2));
    SetColAttr(AtmColumnTime, DigitsAttr(4));
    for (int c : {AtmColumnSpeed, AtmColumnDirection}) {
        // One attribute per column, because SetColAttr takes ownership of what it is given.
        // Read-only stops typing in the two file columns; their names change through PickGrid and
        // ClearGrid.
        auto* attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        attr->SetRenderer(new ButtonCellRenderer);
        SetColAttr(c, attr);
    }
    // The width is shared out in units: one for the row labels, two for each of the first three
    // columns and seven for each file column, 21 in all. A client width of 640 gives u = 30 and a
    // total of 630, so the columns fit without scrolling before the headings are considered.
    const int u = GetClientSize().GetWidth() / 20 - 2;
    SetRowLabelSize(u);
    for (int c = 0; c < 3; ++c)
        SetColSize(c, 2 * u);
    SetColSize(AtmColumnSpeed, 7 * u);
    SetColSize(AtmColumnDirection, 7 * u);
    // Never narrower than the heading ("Time(hhmm)" is wider than two units).
    const wxFont labels = GetLabelFont();
    // Runs after the unit widths are set, as it can only raise them: a heading 75 pixels wide
    // needs 91 with its margin and replaces a width of 60.
    for (int c = 0; c < 5; ++c) {
        int heading = 0;
        GetTextExtent(headings[c], &heading, nullptr, nullptr, nullptr, &labels);
        SetColSize(c, std::max(GetColSize(c), heading + 16));
    }
    // Tab runs on into the next row (Shift+Tab back), wrapping at the table's ends, as in the
    // program's other editable grids.
    Bind(wxEVT_GRID_TABBING, [this](wxGridEvent& event) {
        // The event is not skipped, so the grid's own Tab handling stays off. An empty table has
        // no cell to go to.
        if (GetNumberRows() == 0)
            return;
        const auto [row, col] = WxCUGRules::TabTarget(GetGridCursorRow(), GetGridCursorCol(), GetNumberRows(),
                                                      GetNumberCols(), event.ShiftDown());
        SetGridCursor(row, col);
        MakeCellVisible(row, col);
    });
    SetDefaultCellBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetFontHeight(14);
    EnableDragRowSize(true);
}

// The order matters: the controls are built first, then the file is loaded into the rules, then
// the grid is filled from them, and the events are bound last. The gridLayout pointer may be null
// and stays the caller's; it must outlive the dialog, since StoreLayout writes to it on closing.
CAtmDialog::CAtmDialog(wxWindow* parent, AtmEditRules editRules, FilePicker picker,
                       std::function<void(int)> help, GridColumnsLayout* gridLayout)
    : wxDialog(parent, IDD_ATM_EDIT, "Edit Atmosphere Grid File", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rules(std::move(editRules)), pickFile(std::move(picker)), showHelp(std::move(help)),
      layout(gridLayout) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(MakeEditorButton(this, ID_OPEN, "OPEN", "Open"), 0, wxALL, 2);
    tools->Add(MakeEditorButton(this, ID_SAVEAS, "SAVEAS", "Save As"), 0, wxALL, 2);
    tools->Add(MakeEditorButton(this, ID_CHECK, "CHECKVALID", "Check Valid"), 0, wxALL, 2);
    tools->Add(MakeEditorButton(this, ID_HELP, "EDITORHELP", "Help"), 0, wxALL, 2);
    tools->AddSpacer(12);
    tools->Add(new wxStaticText(this, wxID_ANY, "Units:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    unitsBox = new wxChoice(this, ID_UNITS);
    unitsBox->Append("English");
    unitsBox->Append("Metric");
    unitsBox->SetSelection(0);
    tools->Add(unitsBox, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(tools, 0, wxALL, 4);

    auto* period = new wxBoxSizer(wxHORIZONTAL);
    period->Add(new wxStaticText(this, wxID_ANY, "Vantrel Simulation Period: "), 0, wxRIGHT, 4);
    periodText = new wxStaticText(this, ID_PERIOD, "");
    period->Add(periodText, 1);
    column->Add(period, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    files->Add(new wxStaticText(this, wxID_ANY, "File Directory: "), 0, wxRIGHT, 4);
    folderText = new wxStaticText(this, ID_FOLDER, "");
    files->Add(folderText, 1);
    column->Add(files, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    grid = new AtmCUG(this);
    column->Add(grid, 1, wxEXPAND | wxALL, 8);

    auto* rowsBar = new wxBoxSizer(wxHORIZONTAL);
    rowsBar->Add(new wxButton(this, ID_APPEND, "Append Row"), 0, wxALL, 2);
    rowsBar->Add(new wxButton(this, ID_INSERT, "Insert Row"), 0, wxALL, 2);
    rowsBar->Add(new wxButton(this, ID_COPY, "Copy Row"), 0, wxALL, 2);
    rowsBar->Add(new wxButton(this, ID_DELETE, "Delete Row"), 0, wxALL, 2);
    auto* sort = new wxButton(this, ID_SORT, "Sort Rows");
    sort->Hide();
    sort->Disable();
    rowsBar->Add(sort, 0, wxALL, 2);
    column->Add(rowsBar, 0, wxALL, 4);
    SetSizerAndFit(column);

    // Comes after the fit, so remembered column widths do not change the size the dialog was
    // fitted to. A layout that was never loaded leaves the widths chosen by AtmCUG.
    if (layout && layout->loaded)
        RestoreGridColumns(*grid, *layout);
    // An empty path skips loading, and the dialog opens with the rows the rules came with. The
    // result of Load is not looked at here, so the dialog opens either way.
    if (!rules.path.empty()) {
        rules.folder = platform::GetFolder(platform::NormalizeStoredPath(rules.path));
        rules.Load(rules.path);
    }
    // The list index doubles as the unit code passed to SetUnits: 0 is English and 1 is Metric.
    // Every code other than 1 shows as English.
    unitsBox->SetSelection(rules.units == 1 ? 1 : 0);
    FillGrid();
    // Filling the dialog is not an edit, so the changed mark is cleared once loading is over.
    rules.modified = false;

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpen(); }, ID_OPEN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveAs(); }, ID_SAVEAS);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCheck(); }, ID_CHECK);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Calling an empty std::function throws, so without a help callback the button does
            // nothing.
            if (showHelp)
                showHelp(4);
        },
        ID_HELP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAppendRow(); }, ID_APPEND);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsertRow(); }, ID_INSERT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopyRow(); }, ID_COPY);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteRow(); }, ID_DELETE);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { rules.SetUnits(unitsBox->GetSelection()); }, ID_UNITS);
    grid->Bind(wxEVT_GRID_CELL_CHANGED, &CAtmDialog::OnCellChanged, this);
    grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CAtmDialog::OnCellClick, this);
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CAtmDialog::OnRightClick, this);
    grid->Bind(wxEVT_GRID_ROW_SIZE, &CAtmDialog::OnRowSize, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be refused goes on to the default handling without the question in
        // TryClose.
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        TryClose();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // While a cell is being edited these keys belong to its editor, where Enter accepts and
        // Escape cancels the text. Only with no editor open do they close the dialog.
        if ((key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
            !grid->IsCellEditControlShown()) {
            TryClose();
            return;
        }
        event.Skip();
    });
}

void CAtmDialog::ShowTexts() {
    periodText->SetLabel(wxString::FromUTF8(rules.PeriodText()));
    folderText->SetLabel(wxString::FromUTF8(rules.folder));
}

// Rebuilds the whole table from the rules, so it must follow each change to the number or order of
// the rows. SetCellValue raises no cell-changed event, so nothing is written back to the rules
// meanwhile.
void CAtmDialog::FillGrid() {
    // wxGrid treats deleting from an empty table as an error, so the first fill skips it.
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    grid->AppendRows(static_cast<int>(rules.rows.size()));
    for (size_t r = 0; r < rules.rows.size(); ++r)
        for (int c = 0; c < 5; ++c)
            grid->SetCellValue(static_cast<int>(r), c, wxString::FromUTF8(rules.rows[r].cells[c]));
    grid->ForceRefresh();
    ShowTexts();
}

// Gives the cursor's row as an index into rules.rows, or -1 when there is no cursor or it lies
// outside the rows. With three rows the results are 0 to 2, or -1.
int CAtmDialog::CurrentRow() const {
    const int row = grid->GetGridCursorRow();
    return row >= 0 && row < static_cast<int>(rules.rows.size()) ? row : -1;
}

void CAtmDialog::OnAppendRow() {
    rules.AppendRow();
    FillGrid();
}

void CAtmDialog::OnInsertRow() {
    // Read before FillGrid, which removes all rows and with them the cursor position. Afterwards
    // the cursor goes back to this row number, in column 0 if the grid has no current column.
    const int row = CurrentRow();
    rules.InsertRow(row);
    FillGrid();
    if (row >= 0)
        grid->SetGridCursor(row, grid->GetGridCursorCol() < 0 ? 0 : grid->GetGridCursorCol());
}

void CAtmDialog::OnCopyRow() {
    // CurrentRow may be -1 here and in OnDeleteRow; the rules receive it as it is.
    rules.CopyRow(CurrentRow());
    FillGrid();
}

void CAtmDialog::OnDeleteRow() {
    rules.DeleteRow(CurrentRow());
    FillGrid();
}

void CAtmDialog::OnOpen() {
    platform::FileRequest request;
    request.title = "Open";
    request.filter = "Atmosphere Files (*.atm)|*.atm|All Files (*.*)|*.*||";
    const auto chosen = platform::GetUi().OpenFile(request);
    if (!chosen)
        return;
    // When Load refuses the file, the grid and the units box are left alone.
    if (!rules.Load(*chosen))
        return;
    unitsBox->SetSelection(rules.units == 1 ? 1 : 0);
    FillGrid();
}

void CAtmDialog::OnSaveAs() {
    platform::FileRequest request;
    request.title = "Save As";
    request.defaultExt = "atm";
    request.filter = "Atmosphere Files (*.atm)|*.atm|All Files (*.*)|*.*||";
    request.initialPath = rules.path;
    const auto chosen = platform::GetUi().SaveFile(request);
    if (!chosen)
        return;
    rules.SaveAs(*chosen);
    // The rows do not change on saving, so only the period and folder texts are renewed, not the
    // grid.
    ShowTexts();
}

void CAtmDialog::OnCheck() {
    wxBusyCursor wait;
    rules.Check();
}

// Lets the user choose a speed or direction file for one row. The row is checked here because the
// call from OnCellClick arrives later, when the row may be gone. The cell is written only after
// the rules have accepted the name, which keeps both in step.
void CAtmDialog::PickGrid(int row, int column) {
    if (row < 0 || row >= static_cast<int>(rules.rows.size()) || !pickFile)
        return;
    const std::string current = rules.rows[static_cast<size_t>(row)].cells[column];
    const auto chosen =
        pickFile(rules.folder, current,
                 column == AtmColumnSpeed ? "Select a Wind Speed File" : "Select a Wind Direction File");
    if (chosen && rules.SetGridName(row, column, *chosen))
        grid->SetCellValue(row, column, wxString::FromUTF8(*chosen));
}

void CAtmDialog::ClearGrid(int row, int column) {
    if (row < 0 || row >= static_cast<int>(rules.rows.size()))
        return;
    rules.ClearGridName(row, column);
    grid->SetCellValue(row, column, "");
}

// Carries a finished edit from the grid into the rules. Without it the typed text would exist only
// in the grid and be lost at the next FillGrid.
void CAtmDialog::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow(), col = event.GetCol();
    rules.SetCellText(row, col, grid->GetCellValue(row, col).utf8_string());
}

void CAtmDialog::OnCellClick(wxGridEvent& event) {
    const int row = event.GetRow(), col = event.GetCol();
    // Lets the grid still handle the click, so the cell also becomes the current one.
    event.Skip();
    if (col != AtmColumnSpeed && col != AtmColumnDirection)
        return;
    const wxRect rect = grid->CellToRect(row, col);
    int x = 0, y = 0;
    // CellToRect answers in unscrolled coordinates, so the mouse position is converted before the
    // two are compared. For a cell from 100 to 239 the button reacts from x = 222.
    grid->CalcUnscrolledPosition(event.GetPosition().x, event.GetPosition().y, &x, &y);
    // Delayed until the grid has finished with the click, so that the file picker does not open in
    // the middle of its mouse handling.
    if (x > rect.GetRight() - ButtonWidth)
        CallAfter([this, row, col] { PickGrid(row, col); });
}

// Works on the row under the mouse, which need not be the cursor's row. Dismissing the menu gives
// none of the four ids and changes nothing.
void CAtmDialog::OnRightClick(wxGridEvent& event) {
    const int row = event.GetRow();
    if (row < 0 || row >= static_cast<int>(rules.rows.size()))
        return;
    wxMenu menu;
    menu.Append(MENU_SELECT_SPEED, "Select Speed File");
    menu.Append(MENU_SELECT_DIRECTION, "Select Direction File");
    menu.Append(MENU_CLEAR_SPEED, "Clear Speed File");
    menu.Append(MENU_CLEAR_DIRECTION, "Clear Direction File");
    const int chosen = grid->GetPopupMenuSelectionFromUser(menu, event.GetPosition());
    switch (chosen) {
    case MENU_SELECT_SPEED:
        PickGrid(row, AtmColumnSpeed);
        break;
    case MENU_SELECT_DIRECTION:
        PickGrid(row, AtmColumnDirection);
        break;
    case MENU_CLEAR_SPEED:
        ClearGrid(row, AtmColumnSpeed);
        break;
    case MENU_CLEAR_DIRECTION:
        ClearGrid(row, AtmColumnDirection);
        break;
    default:
        break;
    }
}

void CAtmDialog::OnRowSize(wxGridSizeEvent& event) {
    // Dragging one row sets the font height for the whole table, with 4 pixels kept as spacing: a
    // row of 24 pixels gives 20.
    grid->SetFontHeight(grid->GetRowSize(event.GetRowOrCol()) - 4);
}

void CAtmDialog::StoreLayout() {
    if (!layout)
        return;
    StoreGridColumns(*grid, *layout);
}

void CAtmDialog::TryClose() {
    // The close box can arrive while a cell is still being edited. Saving the editor's value
    // raises the cell-changed event, so the text reaches the rules before RequestClose decides.
    if (grid->IsCellEditControlShown())
        grid->SaveEditControlValue();
    // Stored before the question, so the column widths are kept even when the user then stays in
    // the dialog.
    StoreLayout();
    if (rules.RequestClose())
        EndModal(wxID_OK);
}

std::string EditAtmFile(wxWindow* parent, const std::string& path, const AtmRunContext& run,
                        const platform::OleDateTime& conditioningStart, CAtmDialog::FilePicker pickFile,
                        std::function<void(int)> showHelp, GridColumnsLayout* layout) {
    AtmEditRules rules;
    rules.run = run;
    rules.conditioningStart = conditioningStart;
    // Must be set before the dialog is made, because its constructor loads this file.
    rules.path = path;
    CAtmDialog dialog(parent, std::move(rules), std::move(pickFile), std::move(showHelp), layout);
    dialog.ShowModal();
    // Read from the dialog, as the local rules were moved into it. The modal result is not needed:
    // TryClose ends with wxID_OK only.
    return dialog.rules.path;
}
