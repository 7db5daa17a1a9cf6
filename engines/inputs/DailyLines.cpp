/*
 * Reads and checks lines of the daily weather and wind files. ReadDailyLine splits a line into
 * whole numbers, DailyLineFault turns that result into a message, or an empty string when its
 * checks pass, and DayGivenTwice looks for repeated dates across lines.
 */
#include "engines/inputs/DailyLines.h"

#include "engines/inputs/KeywordText.h"

#include <map>
#include <tuple>

namespace quenlor {

DailyLineRead ReadDailyLine(const std::string& line) {
    DailyLineRead read;
    text::WholeNumbers(line, read.values, &read.notWhole, &read.notWholePlace);
    return read;
}

bool IsDailyDataLine(const std::string& line) {
    for (const std::string& word : text::Tokens(line))
        if (text::BeginsLikeNumber(word))
            return true;
    return false;
}

bool IsDailyFieldCount(DailyFile file, size_t count) {
    return file == DailyFile::Weather ? count == 10 || count == 12 : count == 6;
}

std::string DailyLineFault(const std::string& line, const DailyLineRead& read, DailyFile file) {
    const std::string quoted = "\"" + line + "\"";
    if (!read.Whole())
        return quoted + ": \"" + read.notWhole + "\" is not a whole number.";
    if (!IsDailyFieldCount(file, read.values.size()))
        return quoted + (file == DailyFile::Weather ? " does not hold 10 or 12 numbers."
                                                    : " does not hold 6 numbers.");
    // The count check above ensures at least six values, so v[0] to v[2] exist.
    const std::vector<int>& v = read.values;
    const bool date = v[0] >= 1 && v[0] <= 12 && v[1] >= 1 && v[1] <= 31;
    if (file == DailyFile::Weather)
        return date ? std::string() : quoted + " has an invalid date.";
    return date && v[2] >= 0 && v[2] <= 2400 ? std::string() : quoted + " has an invalid date or time.";
}

std::optional<std::pair<size_t, size_t>> DayGivenTwice(const std::vector<std::pair<int, int>>& monthDays) {
    std::map<std::tuple<int, int, int>, size_t> seen;
    int year = 0;
    for (size_t i = 0; i < monthDays.size(); ++i) {
        // A month lower than the one before starts a new year, so the same date a year later is no
        // repeat. The dates 12/31, 1/1, 1/1 get years 0, 1, 1 and return positions 1 and 2.
        if (i > 0 && monthDays[i].first < monthDays[i - 1].first)
            ++year;
        const auto [found, added] =
            seen.emplace(std::tuple{year, monthDays[i].first, monthDays[i].second}, i);
        if (!added)
            return std::pair{found->second, i};
    }
    return std::nullopt;
}

} // namespace quenlor
