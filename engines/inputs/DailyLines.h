// Lines of the older daily weather (.wtr) and wind (.wnd) files, read whole by every reader of them:
// the engines' daily blocks, the program's checks, its conversion to a weather stream and the writer
// that copies them into an inputs file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenlor {

enum class DailyFile { Weather, Wind };

struct DailyLineRead {
    std::vector<int> values;  // the whole numbers before the first word that is none
    std::string notWhole;     // that word ("1500x", "15.5", "2147483648"); empty when every word is one
    size_t notWholePlace = 0; // its place on the line, from 1

    bool Whole() const { return notWhole.empty(); }
};

// Every word a whole number, as the engines read one: "1500x", "15.5", "3e1" and a number beyond
// an int are none.
DailyLineRead ReadDailyLine(const std::string& line);

// A line that holds data: one of its words begins as a number does. A blank line, a heading or an
// "end" holds none and is passed over; any other line is read whole.
bool IsDailyDataLine(const std::string& line);

// 10 or 12 numbers on a weather line, 6 on a wind line.
bool IsDailyFieldCount(DailyFile file, size_t count);

// Why the engines refuse a line, quoted with the word that does not read; empty when they take it:
// a word that is no whole number, a count other than the file's, a month or day out of range, or
// a wind time outside 0000 to 2400.
std::string DailyLineFault(const std::string& line, const DailyLineRead& read, DailyFile file);

// The first day that two daily weather lines both give, as indices into the (month, day) of the
// lines in file order; the year turns where the month goes back, as the engines date the lines.
// Two lines of one day would add up that day's rain.
std::optional<std::pair<size_t, size_t>> DayGivenTwice(const std::vector<std::pair<int, int>>& monthDays);

} // namespace quenlor
