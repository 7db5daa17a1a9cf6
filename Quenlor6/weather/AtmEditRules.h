#pragma once
// The rules of the atmosphere-file editor without its window: the table's rows as texts, the row
// commands with their date rules, the check, Open, Save As and the save on close. Messages and
// questions go through the Ui seam.

#include "Quenlor6/weather/AtmWinds.h"
#include "platform/core/OleDateTime.h"

#include <string>
#include <vector>

// Columns of the table.
inline constexpr int AtmColumnMonth = 0;
inline constexpr int AtmColumnDay = 1;
inline constexpr int AtmColumnTime = 2;
inline constexpr int AtmColumnSpeed = 3;
inline constexpr int AtmColumnDirection = 4;

struct AtmRow {
    std::string cells[5]; // month, day, time (hhmm), speed grid, direction grid
};

class AtmEditRules {
public:
    AtmRunContext run;
    platform::OleDateTime conditioningStart = platform::OleDateTime::MakeInvalid();

    std::string path;   // the file edited
    std::string folder; // grids are picked from and checked in this folder
    int units = 0;      // 0 English, 1 Metric
    bool modified = false;
    std::vector<AtmRow> rows;

    // "Vantrel Simulation Period: " text of the burn periods.
    std::string PeriodText() const;

    // Start and Open: reads the file; on success the table, units, path and folder follow it and
    // the editor is unmodified. On failure "Error: %s" is shown and nothing changes.
    bool Load(const std::string& filePath);

    void AppendRow();
    void InsertRow(int current); // before the current row; Append without one
    void CopyRow(int current);   // appends a copy at the end
    void DeleteRow(int current);

    // An edited Month, Day or Time cell; modified when the text differs.
    void SetCellText(int row, int column, const std::string& text);
    // A picked grid name; false when it names the cell's grid already (in any letter case).
    bool SetGridName(int row, int column, const std::string& name);
    void ClearGridName(int row, int column);
    void SetUnits(int newUnits);

    // The check: shows the one message and returns it. Neither the table nor the flag change.
    std::string Check() const;

    // Save As to a chosen path: grids named by bare names are copied to another folder after a
    // question; true once the file is written.
    bool SaveAs(const std::string& chosenPath);

    // Enter, Escape and the close box: true when the dialog may end (after the save question).
    bool RequestClose();

    // The file as written: "WINDS", the units, one line per row.
    std::string FileText() const;
    // On failure, failure (when given) says which file could not be written and why.
    bool WriteFile(const std::string& target, std::string* failure = nullptr) const;
};

// A table's stored layout ("AtmCUG_Layout", "ConditionCUG_Layout"): the side heading's width,
// then each column's, and the font height.
struct GridColumnsLayout {
    bool loaded = false;
    std::vector<int> colWidths;
    int fontSize = 14;
};
