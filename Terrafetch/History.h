#pragma once
// The job history file "TerrafetchHistory.xml": successful downloads, and the history window's
// layout. Saves replace the file atomically; an unreadable file is kept aside as a backup before
// a new one is written in its place.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct HistoryJob {
    std::string jobDate;
    std::string north, south, west, east;
    std::string destination;
    int includeFccs = 0;
    std::string version;
    std::string resolution = "30";
};

inline constexpr int HistoryColumnCount = 9;

struct HistoryLayout {
    int sortAscending = 1;
    int sortCol = 0;
    int fontHeight = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    std::array<int, HistoryColumnCount> colWidth{};
};

struct HistoryFile {
    bool loaded = false; // the file was read and parsed
    bool hasRoot = false;
    std::string rootName;
    std::optional<HistoryLayout> layout;
    std::vector<HistoryJob> jobs;
};

HistoryFile ReadHistoryFile(const std::string& path);

// Appends one job (written "Jobdate", "TessavalVersion", "Resolution", "Destination", "North",
// "South", "East", "West", "IncludeFCCS"); false when the file could not be written.
bool AppendHistory(const std::string& path, const HistoryJob& job);

// Rewrites the jobs in the given order and the layout (a missing "layout" element is added).
bool SaveHistory(const std::string& path, const HistoryLayout& layout, const std::vector<HistoryJob>& rows);

// The local time as "%Y-%m-%dT%H:%M:%S".
std::string HistoryJobDate();

// Grid columns: date, North, South, East, West, version, resolution, include FCCS, destination.
std::string HistoryCellText(const HistoryJob& job, int column);
// The grid's comparison of two cells of a column: numbers when the first cell holds one (column
// 7), else text by UTF-16 code units with empty texts last. <0, 0, >0.
int CompareHistoryCells(const HistoryJob& a, const HistoryJob& b, int column);
// Sorts rows by a column; descending is the exact reverse of ascending.
void SortHistoryRows(std::vector<HistoryJob>& rows, int column, bool ascending);
// Compares UTF-8 texts by their UTF-16 code units.
int CompareUtf16(const std::string& a, const std::string& b);

// The grid's Tab key: one column on, wrapping to the next row and from the last row to the first;
// backward with Shift.
void NextTabCell(int rows, int columns, bool backward, int& row, int& column);
