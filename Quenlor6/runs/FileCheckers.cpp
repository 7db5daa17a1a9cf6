#include "Quenlor6/runs/FileCheckers.h"

#include "Quenlor6/weather/InputFileLines.h"
#include "Quenlor6/weather/InputFileValidators.h"
#include "Quenlor6/weather/TextEditorRules.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>

using platform::Format;
using platform::OleDateTime;

namespace {

constexpr size_t CheckLinePiece = 254;
constexpr std::uintmax_t MaxFuelFileBytes = 16u << 20;

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Opens the file and sets the message a passing check leaves behind.
bool OpenForCheck(const std::string& path, const char* kind, platform::LineReader& reader,
                  FileCheckResult& result) {
    std::string why;
    if (!reader.Open(path, &why)) {
        // The system's reason follows the path: a missing file, a refused one, a folder.
        result.message = Format("Can't open %s\n", platform::FileFailureText(path, why).c_str());
        return false;
    }
    result.message = Format("Checking %s file: %s", kind, path.c_str());
    return true;
}

FileCheckResult Failed(std::string message) {
    return {false, std::move(message)};
}

// "\n<text> <line>", the checkers' error form.
std::string LineError(const char* text, long line) {
    return Format("\n%s %ld", text, line);
}

OleDateTime MakeDate(int year, int month, int day, int hour, int minute) {
    return OleDateTime(year, month, day, hour, minute, 0);
}

// The fuel files are checked by their editor's own check, on the text the editor would show, so
// that the page takes exactly the files its editor calls valid.
FileCheckResult CheckWithEditorCheck(const std::string& path, const char* kind,
                                     ValidationResult (*validate)(const std::vector<std::string>&),
                                     const char* noRecords) {
    if (path.empty())
        return {};
    FileCheckResult result;
    platform::LineReader reader;
    if (!OpenForCheck(path, kind, reader, result))
        return result;
    reader.Close();
    // The whole text is read as the editor reads it; a fuel file holds a few hundred short lines,
    // so anything far larger is not one and is not loaded.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    if (!sizeError && size > MaxFuelFileBytes)
        return Failed(Format("The file is too large to be an %s file: %llu bytes.", kind,
                             static_cast<unsigned long long>(size)));
    std::string text;
    if (!ReadEditorFile(path, text))
        return Failed(Format("Can't open %s\n", path.c_str()));
    const ValidationResult check = validate(SplitEditorText(text));
    if (!check.valid)
        return Failed(check.message);
    // The editor lets a text without records be; a run needs at least one.
    if (check.dataLines == 0)
        return Failed(noRecords);
    result.passed = true;
    return result;
}

} // namespace

FileCheckResult CheckFmdFile(const std::string& path) {
    FileCheckResult result =
        CheckWithEditorCheck(path, "FMD", ValidateFmdLines, "No fuel model lines in the file.");
    if (!result.passed)
        return result;
    // The editor's lines stop at 508 characters; the runners read a line whole, the rest included.
    std::string text;
    if (!ReadEditorFile(path, text))
        return Failed(Format("Can't open %s\n", path.c_str()));
    const ValidationResult whole = ValidateFmdAsTheEngines(text);
    return whole.valid ? result : Failed(whole.message);
}

FileCheckResult CheckFmsFile(const std::string& path) {
    return CheckWithEditorCheck(
        path, "FMS", ValidateFmsLines,
        "No fuel moisture lines in the file: a line holds a fuel model number and five or "
        "six moistures, as whole numbers.");
}

FileCheckResult CheckWtrFile(const std::string& path, OleDateTime& start, OleDateTime& end) {
    return CheckWtrFile(path, start, end, CurrentYear());
}

FileCheckResult CheckWtrFile(const std::string& path, OleDateTime& start, OleDateTime& end, int firstYear) {
    if (path.empty())
        return {};
    FileCheckResult result;
    platform::LineReader reader;
    if (!OpenForCheck(path, "WTR", reader, result))
        return result;

    start = OleDateTime::MakeInvalid();
    end = start;
    int runningYear = firstYear;
    int previousMonth = 0;
    int passedLines = 0;
    int startMonth = -1, startDay = -1, endMonth = -1, endDay = -1;
    bool leapDayInFirstYear = false;
    bool leapDayLater = false;
    bool failed = false;

    std::string line;
    long lineNumber = 0;
    DailyUnitsWord units;
    // Whole lines, each read whole as the runners read it: a piece of a line or a number's prefix
    // ("1500x") would pass what they refuse.
    while (!failed && reader.ReadLine(line)) {
        ++lineNumber;
        units.Take(line); // the units change none of these tests
        const DailyFileLine read = ScanDailyLine(line);
        if (!read.data)
            continue;
        if (!read.Whole()) {
            result.message = NotWholeNumberText(lineNumber, read);
            failed = true;
            break;
        }
        const std::vector<int>& v = read.values;
        const size_t count = v.size();
        const char* error = nullptr;
        if (count != 10 && count != 12) {
            result.message =
                Format("Line %d: Invalid number of fields, must be 10 or 12.", static_cast<int>(lineNumber));
            failed = true;
            break;
        }
        if (v[0] < 1 || v[0] > 12)
            error = "Month Data Out of Range, Line -> ";
        else if (v[1] < 1 || v[1] > 31)
            error = "Day Data Out of Range, Line -> ";
        else if (v[3] < 0 || v[4] > 2400)
            error = "Hour Data Out of Range, Line -> ";
        else if (v[7] > 100 || v[8] < 2)
            error = "Humid Data Out of Range, Line -> ";
        else if (v[9] < 0)
            error = "Elevation Too Low, Line -> ";
        if (error) {
            result.message = LineError(error, lineNumber);
            failed = true;
            break;
        }
        const int month = v[0];
        const int day = v[1];
        if (passedLines == 0) {
            start = MakeDate(firstYear, month, day, 13, 0);
            startMonth = month;
            startDay = day;
        } else if (month == 1 && previousMonth == 12)
            ++runningYear;
        if (month == 2 && day == 29) {
            if (runningYear == firstYear)
                leapDayInFirstYear = true;
            else
                leapDayLater = true;
        }
        end = MakeDate(runningYear, month, day, 13, 0);
        endMonth = month;
        endDay = day;
        previousMonth = month;
        ++passedLines;
    }

    // Fixed years keep a 29 February valid whatever year the clock shows, so the month and day are
    // taken from the lines: read back from a date that did not exist in the clock's year they
    // would be lost.
    const bool advanced = runningYear != firstYear;
    int startYear = 2011;
    int endYear = advanced ? 2012 : 2011;
    if (leapDayInFirstYear) {
        startYear = 2012;
        endYear = advanced ? 2013 : 2012;
    } else if (leapDayLater) {
        endYear = 2012;
    }
    start = MakeDate(startYear, startMonth, startDay, 13, 0);
    end = MakeDate(endYear, endMonth, endDay, 13, 0);
    result.passed = !failed && passedLines > 0;
    return result;
}

FileCheckResult CheckWndFile(const std::string& path, OleDateTime& start, OleDateTime& end) {
    return CheckWndFile(path, start, end, CurrentYear());
}

FileCheckResult CheckWndFile(const std::string& path, OleDateTime& start, OleDateTime& end, int firstYear) {
    if (path.empty())
        return {};
    FileCheckResult result;
    platform::LineReader reader;
    if (!OpenForCheck(path, "WND", reader, result))
        return result;

    std::string line;
    DailyUnitsWord units;
    bool metric = false;
    long counter = 0;
    int runningYear = firstYear;
    int previousMonth = 0;
    int records = 0;
    long lineNumber = 0;
    // One record a line, read whole as the runners and the writer of the run's file read it; a
    // line without a number (blank, a note) holds none, and the records after it are read too.
    while (reader.ReadLine(line)) {
        ++lineNumber;
        const bool unitsLine = units.Take(line);
        const DailyFileLine read = ScanDailyLine(line);
        // The counter counts the units word's line as the first, once.
        if (unitsLine) {
            metric = units.Metric();
            counter = read.data ? 0 : 1;
        }
        if (!read.data)
            continue;
        if (!read.Whole())
            return Failed(NotWholeNumberText(lineNumber, read));
        ++counter;
        const std::vector<int>& v = read.values;
        if (v.size() != 6)
            return Failed(LineError("Wrong Number of Fields, Line ->", counter));
        const char* error = nullptr;
        if (v[0] < 1 || v[0] > 12)
            error = "Month Out of Range, Line ->";
        else if (v[1] < 1 || v[1] > 31)
            error = "Day Out of Range, Line ->";
        else if (v[2] < 0 || v[2] > 2359)
            error = "Hour Out of Range, Line ->";
        else if (!metric && v[3] > 100)
            error = "Wind Speed greater than 100 MPH, Line ->";
        else if (metric && v[3] > 300)
            error = "Wind Speed greater than 300 km/h, Line ->";
        else if (v[5] < 0 || v[5] > 100)
            error = "Cloud Cover Out of Range, Line ->";
        if (error)
            return Failed(LineError(error, counter));

        const int month = v[0];
        const int day = v[1];
        const int time = v[2];
        if (records > 0 && month == 1 && previousMonth == 12)
            ++runningYear;
        const OleDateTime when = MakeDate(runningYear, month, day, time / 100, time % 100);
        if (records == 0)
            start = when;
        end = when;
        previousMonth = month;
        ++records;
    }
    result.passed = records > 0;
    return result;
}

bool CheckFileReadable(const std::string& path) {
    platform::LineReader reader;
    bool readable = reader.Open(path);
    std::string line;
    while (readable && reader.ReadLine(line, CheckLinePiece)) {
    }
    // A folder opens like a file on Linux and fails only when read.
    readable = readable && !reader.Failed();
    if (!readable)
        platform::GetUi().Message(Format("Error opening %s", path.c_str()));
    return readable;
}
