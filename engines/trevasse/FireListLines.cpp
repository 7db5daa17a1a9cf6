/*
 * Parses a fire list into coordinates with their line numbers and words the messages about what
 * was left out. ReadFireListLines opens the file, cuts it into lines and hands each whole one to
 * ReadFireLine, which splits at commas if there are any and otherwise at blanks. Lines that fail
 * are counted, and the first is kept for the report. The text functions at the end work from such
 * counts and share no state with the reader.
 */
#include "engines/trevasse/FireListLines.h"

#include "base/TextLines.h"
#include "engines/firescience/RegularInput.h"
#include "engines/inputs/KeywordText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace trevasse {

namespace {

// A fire's line is short: a longer one is no fire, and the rest of it is passed over.
constexpr size_t LongestLine = 1023;

// The values of a line with commas: each alone between its commas, one comma allowed after the last.
bool CommaValues(const std::string& line, std::vector<std::string>& values) {
    values.clear();
    for (size_t at = 0;;) {
        const size_t comma = line.find(',', at);
        values.push_back(
            quenlor::text::Trim(line.substr(at, comma == std::string::npos ? comma : comma - at)));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    // "7, 10, 20," splits into four pieces, the last empty, and that one is dropped; "7, 10, 20,,"
    // gives five, so its empty pieces stay and fail the check below.
    if (values.size() == 4 && values.back().empty())
        values.pop_back();
    return std::all_of(values.begin(), values.end(),
                       [](const std::string& value) { return quenlor::text::Tokens(value).size() == 1; });
}

std::string Plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

bool ReadFireLine(const std::string& line, double& x, double& y) {
    std::vector<std::string> values;
    if (line.find(',') == std::string::npos)
        values = quenlor::text::Tokens(line);
    else if (!CommaValues(line, values))
        return false;
    // The number is parsed only to reject a line without one; x and y are written after all three
    // values pass, so a failed line leaves the caller's values alone.
    int number = 0;
    double readX = 0, readY = 0;
    if (values.size() != 3 || !quenlor::text::ParseInt(values[0], number) ||
        !quenlor::text::ParseDouble(values[1], readX) || !quenlor::text::ParseDouble(values[2], readY))
        return false;
    x = readX;
    y = readY;
    return true;
}

FireListRead ReadFireListLines(const std::string& path, FireListLines& list, std::string* why) {
    list = FireListLines();
    std::string reason;
    std::FILE* in = firescience::OpenRegularCFile(path, &reason);
    if (!in) {
        if (why)
            *why = firescience::FileFailureText(path, reason);
        return FireListRead::CannotOpen;
    }
    const auto get = [in]() -> int { return std::fgetc(in); };
    const auto peek = [in]() -> int {
        const int c = std::fgetc(in);
        return c == EOF ? EOF : std::ungetc(c, in);
    };
    std::string text, rest;
    while (base::ReadTextLine(get, peek, text, LongestLine)) {
        const long line = ++list.lines;
        bool whole = true;
        // A piece of exactly 1023 characters may have been cut, so reading goes on until a shorter
        // piece ends the line. Any text in those pieces makes the line not whole, yet it still
        // counts as one line, which keeps later line numbers right.
        for (size_t piece = text.size();
             piece == LongestLine && base::ReadTextLine(get, peek, rest, LongestLine); piece = rest.size())
            whole = whole && rest.empty();
        double x = 0, y = 0;
        if (whole && ReadFireLine(text, x, y)) {
            list.fires.push_back({x, y, line});
            continue;
        }
        // Blank lines, empty ones included, count in lines but not in notFires.
        if (whole && std::all_of(text.begin(), text.end(),
                                 [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
            continue;
        if (list.notFires++ == 0) {
            list.firstNotFire = line;
            list.firstNotFireText = text.substr(0, 60);
            for (char& c : list.firstNotFireText)
                if (std::iscntrl(static_cast<unsigned char>(c)))
                    c = '?';
        }
    }
    // The loop also ends on a read error, so the stream is asked before it is closed; on failure
    // the list keeps the lines read so far.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        if (why)
            *why = firescience::FileFailureText(path, "cannot be read");
        return FireListRead::CannotRead;
    }
    return FireListRead::Read;
}

std::string AreaText(double west, double east, double south, double north) {
    // snprintf cuts the text at 199 characters, so huge coordinates shorten it rather than overrun
    // the buffer.
    char area[200];
    std::snprintf(area, sizeof area, "the analysis area (x %.2f to %.2f, y %.2f to %.2f)", west, east, south,
                  north);
    return area;
}

std::string SkippedFireLinesText(const std::string& path, const SkippedFireLines& skipped,
                                 const std::string& area) {
    std::string text;
    if (skipped.outside > 0)
        text = Plural(skipped.outside, "fire", "fires") + " outside " + area +
               " skipped, not counted (the first on line " + std::to_string(skipped.firstOutside) + ")";
    if (skipped.notFires > 0)
        text += (text.empty() ? "" : "; ") +
                Plural(skipped.notFires, "line that is not a fire", "lines that are not fires") +
                " skipped (the first is line " + std::to_string(skipped.firstNotFire) + ")";
    return text.empty() ? text : "the fire list " + path + ": " + text + ".";
}

} // namespace trevasse
