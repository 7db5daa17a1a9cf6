#pragma once
// The job history window: a sortable read-only grid of past jobs (HistoryCUG) with buttons to
// load one job back into the main dialog or delete jobs. Changes and the layout reach the file
// when the window closes by its close box, Enter or "Load Selected"; Escape writes nothing.

#include "Terrafetch/History.h"

#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/grid.h>

class wxButton;

class HistoryCUG : public wxGrid {
public:
    HistoryCUG(wxWindow* parent, wxWindowID id);

    // Headings, read-only columns and defaults; then the layout from the file when it has one.
    void SetupGrid(const std::string& historyPath);
    bool ReadLayout(const HistoryFile& file);

    void SetRows(std::vector<HistoryJob> jobs);
    const std::vector<HistoryJob>& Rows() const { return rows; }
    void DeleteRow(int row);
    void DeleteAll();
    void SortRows();
    void FitColumns();
    // The font for a cell height (height - 4 pixels of text).
    void SetFontHeight(int cellHeight);
    int GetFontCellHeight() const;

    // A press on a column heading: sort by it, or flip the direction when it is the sort column.
    void OnHeaderClick(int column);

    int sortAscending = 1;
    int sortCol = 0;

private:
    void Refill();
    void OnTabKey(wxGridEvent& event);

    std::vector<HistoryJob> rows;
    int fontHeight = 14;
};

class CHistoryDialog : public wxDialog {
public:
    enum { IDD = 139, IDC_DELETE_ALL = 1011, IDC_GRID = 1025, IDC_DELETE = 1027, IDC_LOAD = 1028 };

    CHistoryDialog(wxWindow* parent, const std::string& historyPath);

    // The job "Load Selected" took; empty after Enter or a close without loading.
    const std::optional<HistoryJob>& Result() const { return result; }
    HistoryCUG* Grid() const { return grid; }

    void LoadHistory();
    bool SaveHistory();
    void OnLoadSelected();
    void OnDeleteSelected();
    void OnDeleteAll();
    void OnOK();

private:
    void EnableButtons();

    std::string historyPath;
    HistoryCUG* grid = nullptr;
    wxButton* loadButton = nullptr;
    wxButton* deleteButton = nullptr;
    wxButton* deleteAllButton = nullptr;
    std::optional<HistoryJob> result;
};
