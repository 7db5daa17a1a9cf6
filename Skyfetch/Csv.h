#pragma once
// The small CSV reader shared by the station list and the station-data converter.

#include <istream>
#include <string>
#include <vector>

// Cells of the line at the stream's position (quotes, doubled quotes and quoted commas and line
// ends handled; cells trimmed); leaves the stream after the line.
std::vector<std::string> SplitCsvLine(std::istream& in);
// First cell equal to key, both trimmed, letter case ignored; -1 when none.
int FindCsvColumn(const std::string& key, const std::vector<std::string>& cells);
// First cell that begins with key exactly (case counts); -1 when none.
int FindCsvColumnByPrefix(const std::string& key, const std::vector<std::string>& cells);
std::string TrimBlanks(const std::string& text);
