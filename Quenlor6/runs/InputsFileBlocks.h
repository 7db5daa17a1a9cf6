#pragma once
// Blocks the basic and the fire-growth inputs files share. Lines end with CR LF.

#include "platform/core/OleDateTime.h"

#include <string>
#include <vector>

class CQNL4Doc;
class CQuenlor2WorkArea;

namespace inputsfile {

// The engine reads a CR or an LF anywhere as a line end: a value copied from a user's file or a
// path holding one would add lines (keywords) of its own. Each becomes a blank.
std::string OneLine(std::string value);
// Appends the line (through OneLine) and CR LF.
void Line(std::string& text, const std::string& line);
// The moisture block from a .fms file: nothing when the file cannot be opened. A line that does not
// read goes in as it stands, so that the engines refuse it with its text rather than run on defaults.
void AppendFuelMoistures(std::string& text, const std::string& path);

// The analysis area's bounds, unless the area is the whole landscape (or there is none).
void AppendAnalysisArea(std::string& text, CQNL4Doc* document, CQuenlor2WorkArea* area);
// Writes text to an inputs file of its own in folder (two runs or two instances never share one):
// its path, or false with error.
bool WriteInputsFile(const std::string& folder, const std::string& text, std::string& path,
                     std::string& error);

// A counted line of a daily weather (.wtr, 10 or 12 numbers) or wind (.wnd, 6 numbers) file.
struct DailyLine {
    std::string text;
    long month = 0;
    long day = 0;
    std::vector<int> values;
};
// The data lines and the units word, each line read whole as the engines read it; false when the
// file cannot be opened or read, or a line does not read (error, when given, names the file and
// the line).
bool ReadDailyFile(const std::string& path, bool weather, std::vector<DailyLine>& lines, bool& metric,
                   std::string* error = nullptr);
// Whether a line is of the day of t (never for an invalid t).
bool SameDay(const DailyLine& line, const platform::OleDateTime& t);
// The lines of the days of start and end (the last line of each), -1 for a day not found.
void FindPeriodLines(const std::vector<DailyLine>& lines, const platform::OleDateTime& start,
                     const platform::OleDateTime& end, long& startLine, long& endLine);

} // namespace inputsfile
