/*
 * Shows past jobs in a grid and lets the user sort, delete or pick one. The grid's vector of jobs
 * is the master copy: sorting and deleting change the vector and then rebuild the cells, so grid
 * row i is always rows[i] and the dialog can use the cursor row as an index. The dialog first lets
 * the grid take its layout and sort column, then loads the jobs and sorts them by that choice.
 * Deletions stay in memory until SaveHistory writes jobs and layout together.
 */
#include "Terrafetch/ui/HistoryDialog.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "platform/core/WriteFailure.h"

#include <cerrno>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

// The position in this list is the column number that HistoryCellText, the saved widths and the
// saved sort column use, so a reordering must be matched there.
const char* const Headings[HistoryColumnCount] = {
    "Date/Time Completed", "North",      "South",        "East",       "West",
    "Tessaval Version",    "Resolution", "Include FCCS", "Destination"};

// The height is in pixels, and a width of 0 leaves the width to the font.
wxFont GridFont(int height) {
    return wxFont(wxFontInfo(wxSize(0, height)).FaceName("Arial").Weight(200));
}

} // namespace

HistoryCUG::HistoryCUG(wxWindow* parent, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SUNKEN) {
    CreateGrid(0, HistoryColumnCount, wxGridSelectRows);
    // The native heading draws the sort arrow.
    UseNativeColHeader(true);
    EnableEditing(false);
    EnableDragGridSize(false);
    SetRowLabelSize(FromDIP(24));
    for (int col = 0; col < HistoryColumnCount; ++col)
        SetColLabelValue(col, Headings[col]);
    // The grid paints the area beyond the last row and column in the default cell colour: make
    // that the button face and give the columns' cells the window colour.
    SetDefaultCellBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    for (int col = 0; col < HistoryColumnCount; ++col) {
        // The grid takes over the reference to each attribute, so every column needs its own
        // object and none is released here.
        auto* attr = new wxGridCellAttr;
        attr->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        if (col == 7) {
            attr->SetRenderer(new wxGridCellNumberRenderer);
            attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
        }
        SetColAttr(col, attr);
    }

    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& event) {
        // A negative row with a valid column means a column heading. Clicks on row labels and the
        // corner go on to the grid's own handling.
        if (event.GetRow() < 0 && event.GetCol() >= 0)
            OnHeaderClick(event.GetCol());
        else
            event.Skip();
    });
    Bind(wxEVT_GRID_TABBING, &HistoryCUG::OnTabKey, this);
    // Dragging one row's border resizes every row: the new height becomes the default, is applied
    // to existing rows, and sets the font.
    Bind(wxEVT_GRID_ROW_SIZE, [this](wxGridSizeEvent& event) {
        const int height = GetRowSize(event.GetRowOrCol());
        SetDefaultRowSize(height, true);
        SetFontHeight(height);
        event.Skip();
    });
}

// An empty path, or a file without a layout, leads to the defaults. No sort happens in the default
// branch; LoadHistory sorts once it has filled the rows.
void HistoryCUG::SetupGrid(const std::string& historyPath) {
    if (!historyPath.empty()) {
        const HistoryFile file = ReadHistoryFile(historyPath);
        if (ReadLayout(file))
            return;
    }
    // Defaults: a row of the dialog's font, the columns fitted to the headings, sorted by date.
    wxClientDC dc(this);
    dc.SetFont(GetParent()->GetFont());
    int height = dc.GetTextExtent("ABC").y;
    if (height <= 0)
        height = 14;
    // The row is the text height plus 4 pixels, and SetFontHeight takes the 4 off again: text of
    // 16 gives a row of 20 and a stored font height of 16.
    if (height + 4 >= 1 && height + 4 <= 1024)
        SetDefaultRowSize(height + 4, true);
    SetFontHeight(height + 4);
    FitColumns();
    sortAscending = 1;
    sortCol = 0;
    SetSortingColumn(0, true);
}

// Returns false and changes nothing when the file holds no layout. The stored height is that of
// the text, so the row height is worked out by adding 4.
bool HistoryCUG::ReadLayout(const HistoryFile& file) {
    if (!file.layout)
        return false;
    const HistoryLayout& layout = *file.layout;
    fontHeight = layout.fontHeight;
    SetDefaultCellFont(GridFont(layout.fontHeight));
    if (layout.fontHeight + 4 >= 1 && layout.fontHeight + 4 <= 1024)
        SetDefaultRowSize(layout.fontHeight + 4, true);
    for (int col = 0; col < HistoryColumnCount; ++col)
        SetColSize(col, layout.colWidth[static_cast<size_t>(col)]);
    // Keeps a column number from the file inside the grid, since it is used for the sort arrow and
    // the sort: -1 becomes 0.
    sortCol = std::clamp(layout.sortCol, 0, HistoryColumnCount - 1);
    sortAscending = layout.sortAscending != 0 ? 1 : 0;
    SetSortingColumn(sortCol, sortAscending != 0);
    SortRows();
    return true;
}

// The font is never made smaller than 1 pixel, even when the row is 4 pixels or less.
void HistoryCUG::SetFontHeight(int cellHeight) {
    fontHeight = cellHeight - 4;
    SetDefaultCellFont(GridFont(fontHeight > 0 ? fontHeight : 1));
    ForceRefresh();
}

int HistoryCUG::GetFontCellHeight() const {
    return fontHeight;
}

// The jobs appear in the order given; the caller sorts them with SortRows.
void HistoryCUG::SetRows(std::vector<HistoryJob> jobs) {
    rows = std::move(jobs);
    Refill();
}

// Drops every row and builds the cells again from the vector. The batch holds back repainting
// until all the text is in place.
void HistoryCUG::Refill() {
    BeginBatch();
    if (GetNumberRows() > 0)
        wxGrid::DeleteRows(0, GetNumberRows());
    wxGrid::AppendRows(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        SetRowLabelValue(row, "^");
        for (int col = 0; col < HistoryColumnCount; ++col)
            SetCellValue(row, col, wxString::FromUTF8(HistoryCellText(rows[static_cast<size_t>(row)], col)));
    }
    EndBatch();
    ForceRefresh();
}

void HistoryCUG::DeleteRow(int row) {
    // Also covers the cursor row of -1 that an empty grid reports.
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    rows.erase(rows.begin() + row);
    Refill();
}

void HistoryCUG::DeleteAll() {
    rows.clear();
    Refill();
}

// Sorts the jobs rather than the cells, so the order on screen is also the order SaveHistory
// passes on.
void HistoryCUG::SortRows() {
    SortHistoryRows(rows, sortCol, sortAscending != 0);
    Refill();
}

void HistoryCUG::FitColumns() {
    // False keeps the fitted widths from becoming minimum widths, so the user can still narrow a
    // column.
    AutoSizeColumns(false);
    // Room for the sort arrow beside the heading text.
    for (int col = 0; col < HistoryColumnCount; ++col)
        SetColSize(col, GetColSize(col) + FromDIP(18));
}

void HistoryCUG::OnHeaderClick(int column) {
    if (column == sortCol) {
        sortAscending = sortAscending ? 0 : 1;
    } else {
        sortCol = column;
        sortAscending = 1;
    }
    // This only moves the arrow; SortRows reorders the jobs. With column 0 sorted, a click on
    // column 3 sorts it ascending and a second click descending.
    SetSortingColumn(sortCol, sortAscending != 0);
    SortRows();
}

void HistoryCUG::OnTabKey(wxGridEvent& event) {
    int row = GetGridCursorRow();
    int col = GetGridCursorCol();
    // Without a cursor cell the grid handles the key itself; otherwise the event ends here, after
    // the move.
    if (row < 0 || col < 0) {
        event.Skip();
        return;
    }
    NextTabCell(GetNumberRows(), GetNumberCols(), event.ShiftDown(), row, col);
    GoToCell(row, col);
}

CHistoryDialog::CHistoryDialog(wxWindow* parent, const std::string& path)
    : wxDialog(parent, IDD, "Terrafetch History", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX),
      historyPath(path) {
    loadButton = new wxButton(this, IDC_LOAD, "Load Selected");
    deleteButton = new wxButton(this, IDC_DELETE, "Delete Selected");
    deleteAllButton = new wxButton(this, IDC_DELETE_ALL, "Delete All");
    grid = new HistoryCUG(this, IDC_GRID);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(loadButton, 0, wxRIGHT, 4);
    buttons->Add(deleteButton, 0, wxRIGHT, 4);
    buttons->Add(deleteAllButton);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(buttons, 0, wxALL, 10);
    sizer->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(610, 420)));

    // The layout has to come before LoadHistory, which sorts by the column set here. The size set
    // above is the default that a saved window rectangle replaces.
    grid->SetupGrid(historyPath);
    if (!historyPath.empty())
        LoadHistory();
    EnableButtons();

    loadButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoadSelected(); });
    deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteSelected(); });
    deleteAllButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteAll(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        SaveHistory();
        EndModal(wxID_CANCEL);
    });
    // This event arrives before the focused control sees the key, so Enter closes the dialog
    // instead of moving the grid cursor or pressing a button.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
            EndModal(wxID_CANCEL); // nothing is written
            break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            OnOK();
            break;
        default:
            event.Skip();
        }
    });
}

void CHistoryDialog::EnableButtons() {
    const bool any = !grid->Rows().empty();
    loadButton->Enable(any);
    deleteButton->Enable(any);
    deleteAllButton->Enable(any);
}

void CHistoryDialog::LoadHistory() {
    const HistoryFile file = ReadHistoryFile(historyPath);
    if (!file.loaded) {
        grid->SetRows({});
        return;
    }
    // A rectangle without positive width and height is ignored, and the default size stays.
    if (file.layout && file.layout->right > file.layout->left && file.layout->bottom > file.layout->top)
        SetSize(file.layout->left, file.layout->top, file.layout->right - file.layout->left,
                file.layout->bottom - file.layout->top);
    grid->SetRows(file.jobs);
    // SetupGrid could fit the columns to the headings only; now that the cells have text they are
    // fitted again.
    if (!file.layout)
        grid->FitColumns();
    grid->SortRows();
}

bool CHistoryDialog::SaveHistory() {
    HistoryLayout layout;
    const wxRect rect = GetScreenRect();
    layout.left = rect.GetLeft();
    layout.top = rect.GetTop();
    // GetRight and GetBottom give the last pixel inside, so 1 is added to store the outer edge. A
    // window at 100 that is 610 wide has its last pixel at 709 and stores 710, and loading gets
    // 710 - 100 = 610 back.
    layout.right = rect.GetRight() + 1;
    layout.bottom = rect.GetBottom() + 1;
    for (int col = 0; col < HistoryColumnCount; ++col)
        layout.colWidth[static_cast<size_t>(col)] = grid->GetColSize(col);
    layout.fontHeight = grid->GetFontCellHeight();
    layout.sortCol = grid->sortCol;
    layout.sortAscending = grid->sortAscending;
    // Cleared so that an error left by an earlier call is not named as the reason.
    errno = 0;
    if (::SaveHistory(historyPath, layout, grid->Rows()))
        return true;
    platform::GetUi().Message(
        platform::Format("Error: the job history could not be saved to\n%s", historyPath.c_str()) + "\n" +
            platform::NotWrittenText(historyPath, platform::WriteFailureReason(historyPath, errno)),
        "Terrafetch");
    return false;
}

// The selected job is the one in the cursor's row. It is copied into the result before OnOK ends
// the dialog, because the caller reads it afterwards.
void CHistoryDialog::OnLoadSelected() {
    const int row = grid->GetGridCursorRow();
    if (grid->Rows().empty() || row < 0 || row >= static_cast<int>(grid->Rows().size()))
        return;
    result = grid->Rows()[static_cast<size_t>(row)];
    OnOK();
}

// DeleteRow ignores a cursor outside the list. The buttons are updated because the last job may
// just have gone.
void CHistoryDialog::OnDeleteSelected() {
    grid->DeleteRow(grid->GetGridCursorRow());
    EnableButtons();
}

void CHistoryDialog::OnDeleteAll() {
    grid->DeleteAll();
    EnableButtons();
}

// Ends the dialog even when saving failed; SaveHistory has told the user by then.
void CHistoryDialog::OnOK() {
    SaveHistory();
    EndModal(wxID_OK);
}
