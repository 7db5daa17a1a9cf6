#include "Quenlor6/weather/InputFileValidators.h"

#include "Quenlor6/weather/InputFileLines.h"
#include "base/TextLines.h"
#include "engines/firescience/FmdFile.h"
#include "engines/inputs/Inputs.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

using platform::Format;

namespace {

constexpr size_t EditorLineLimit = 508;

// The editor hands a line over with its line end; only the text before it counts.
std::string Cut(const std::string& line) {
    const size_t end = line.find_first_of("\r\n");
    return end == std::string::npos ? line : line.substr(0, end);
}

ValidationResult Fail(std::string message) {
    return {false, std::move(message)};
}
ValidationResult Pass(const char* message) {
    return {true, message};
}

// The frame shared by every line-per-record check: units line, skipped blank lines and the empty
// line the editor shows after a final line end. checkLine returns an error text or nothing.
// Blank lines hold nothing for the engines either.
// A daily weather or wind file ends at a last line without numbers, as the writer copies only the
// lines that read; the engines read every line of the other files, the last one included.
enum class LastLine { EndsText, IsData };
using CountError = std::function<std::string(int lineNumber, const std::string& line)>;

CountError FixedCountError(const char* format) {
    return [format](int lineNumber, const std::string&) { return Format(format, lineNumber); };
}

ValidationResult CheckLines(const std::vector<std::string>& lines, size_t first,
                            const std::function<int(const std::string&)>& scan,
                            const std::function<std::string(int lineNumber, int count)>& checkLine,
                            const CountError& countError, const char* validText,
                            LastLine last = LastLine::IsData) {
    int accepted = 0;
    for (size_t n = first; n < lines.size(); ++n) {
        const std::string line = Cut(lines[n]);
        const int lineNumber = static_cast<int>(n) + 1;
        const bool blank = line.find_first_not_of(" \t\v\f") == std::string::npos;
        if (blank)
            continue;
        const int count = scan(line);
        if (count == 0) {
            if (last == LastLine::EndsText && n + 1 == lines.size() && lines.size() > 1)
                break;
            return Fail(countError(lineNumber, line));
        }
        std::string error = checkLine(lineNumber, count);
        if (!error.empty())
            return Fail(std::move(error));
        ++accepted;
    }
    ValidationResult result = Pass(validText);
    result.dataLines = accepted;
    return result;
}

// The white-space delimited words of a line.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool IsWholeNumber(const std::string& word) {
    char* end = nullptr;
    errno = 0;
    std::strtol(word.c_str(), &end, 10);
    return end != word.c_str() && *end == '\0' && errno == 0;
}

bool IsNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

bool StartsAsNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str();
}

// A scan stops at the first word that is not a number, so a letter typed into a value reads as a
// line that is too short. The word that stopped it (1-based field, the word), when there is one
// among the first `fields` words; words at the positions in `textFields` are meant to be text. A
// line that starts with a plain word (a heading, a units word out of place) is not data at all
// and is left to the field-count message.
std::optional<std::pair<int, std::string>> FirstNonNumber(const std::string& line, size_t fields, bool whole,
                                                          std::initializer_list<size_t> textFields = {}) {
    const std::vector<std::string> words = Words(line);
    for (size_t i = 0; i < words.size() && i < fields; ++i) {
        if (std::find(textFields.begin(), textFields.end(), i) != textFields.end())
            continue;
        if (whole ? IsWholeNumber(words[i]) : IsNumber(words[i]))
            continue;
        if (i == 0 && !StartsAsNumber(words[i]))
            return std::nullopt;
        return std::make_pair(static_cast<int>(i) + 1, words[i]);
    }
    return std::nullopt;
}

// " Field 3, "0.2x5", is not a number." after a field-count message, when a word stopped the scan.
std::string NotANumberTail(const std::string& line, size_t fields,
                           std::initializer_list<size_t> textFields = {}) {
    const auto word = FirstNonNumber(line, fields, false, textFields);
    return word ? Format(" Field %d, \"%s\", is not a number.", word->first, word->second.c_str())
                : std::string();
}

// The engines refuse such a file; its numbers are not read past the mark either.
bool BeginsWithByteOrderMark(const std::vector<std::string>& lines) {
    return !lines.empty() && lines[0].rfind(firescience::Utf8ByteOrderMark, 0) == 0;
}

ValidationResult ByteOrderMarkFailure() {
    std::string text = firescience::ByteOrderMarkText;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return Fail("Line 1: " + text + ".");
}

// The lines of a daily file with its units word cut off: a day after the word is read where it
// stands, as every other reader of the file reads it.
std::vector<std::string> DailyLinesWithoutUnits(const std::vector<std::string>& lines, bool& metric) {
    std::vector<std::string> result = lines;
    DailyUnitsWord units;
    for (std::string& line : result)
        if (units.Take(line))
            break;
    metric = units.Metric();
    return result;
}

bool Seen(std::vector<long>& numbers, long number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

bool Report(const ValidationResult& result, bool report) {
    if (report)
        platform::GetUi().Message(result.message);
    return result.valid;
}

ValidationResult ValidateFmdOld(const std::vector<std::string>& lines, size_t first, bool metric) {
    std::vector<long> numbers;
    FmdModel m;
    std::string current;
    const CountError countError = [](int n, const std::string& line) {
        return Format("Line %d: Invalid number of fields, must be 13.", n) + NotANumberTail(line, 14);
    };
    auto check = [&](int n, int count) -> std::string {
        if (count != 13)
            return countError(n, current);
        if (metric)
            ConvertFmdFromMetric(m, FmdLayout::Old13);
        if (m.number < 14 || m.number > 50)
            return Format("Line %d: Invalid fuel model number \"%ld\", must be from 14 to 50.", n, m.number);
        if (Seen(numbers, m.number))
            return Format("Line %d: Duplicate fuel model number: %ld", n, m.number);
        if (m.load1Hour < 0)
            return Format("Line %d: 1 Hour Fuel Load (Field 2) can not be less than zero.", n);
        if (m.load10Hour < 0)
            return Format("Line %d: 10 Hour Fuel Load (Field 3) can not be less than zero.", n);
        if (m.load100Hour < 0)
            return Format("Line %d: 100 Hour Fuel Load (Field 4) can not be less than zero.", n);
        if (m.DeadLoad() <= 0)
            return Format("Line %d: 1 Hour, 10 Hour, and 100 Hour Fuel Loads must sum to greater than zero.",
                          n);
        if (m.loadLiveHerb < 0)
            return Format("Line %d: Live Herbaceous Fuel Load (Field 5) can not be less than zero.", n);
        if (m.loadLiveWoody < 0)
            return Format("Line %d: Live Woody Fuel Load (Field 6) can not be less than zero.", n);
        if (m.sav1Hour <= 0 || m.sav1Hour > 4000)
            return Format(
                "Line %d: 1 Hour Surface to Volume Ratio (Field 7) must be greater than zero and less "
                "than or equal to 4000.",
                n);
        if (m.savLiveHerb <= 0 || m.savLiveHerb > 4000)
            return Format(
                "Line %d: Live Herbaceous Surface to Volume Ratio (Field 8) must be greater than zero "
                "and less than or equal to 4000.",
                n);
        if (m.savLiveWoody <= 0 || m.savLiveWoody > 4000)
            return Format(
                "Line %d: Live Woody Surface to Volume Ratio (Field 9) must be greater than zero and "
                "less than or equal to 4000.",
                n);
        if (m.depth <= 0)
            return Format("Line %d: Fuel Depth (Field 10) must be greater than zero.", n);
        if (m.extinctionMoisture <= 0)
            return Format("Line %d: Moisture of Extinction (Field 11) must be greater than zero.", n);
        if (m.heatDead < 4000)
            return Format("Line %d: Dead fuel heat content (Field 12) must be greater than or equal to 4000.",
                          n);
        if (m.heatLive < 6000)
            return Format("Line %d: Live fuel heat content (Field 13) must be greater than or equal to 6000.",
                          n);
        numbers.push_back(m.number);
        return {};
    };
    auto scan = [&](const std::string& line) {
        m = FmdModel{};
        current = line;
        return ScanFmdOldLine(line, m);
    };
    return CheckLines(lines, first, scan, check, countError,
                      "File appears to be a valid Custom Fuel Model File.");
}

ValidationResult ValidateFmdNew(const std::vector<std::string>& lines, size_t first, bool metric) {
    int accepted = 0;
    for (size_t n = first; n < lines.size(); ++n) {
        // The caller has emptied every blank line.
        const std::string& line = lines[n];
        const long lineNumber = static_cast<long>(n) + 1;
        if (line.empty())
            continue;
        FmdModel m;
        if (ScanFmdNewLine(line, m) < 15)
            return Fail(Format("\nModel Data Error Line => %ld\nToo few fields.", lineNumber) +
                        NotANumberTail(line, 15, {1, 7}));
        ++accepted;
        // A non-burnable model carries no fuel to check; the engines take it as it is.
        if (m.number >= 90 && m.number <= 99)
            continue;
        if (metric)
            ConvertFmdFromMetric(m, FmdLayout::New16);
        const char* error = CheckFmdNewModel(m);
        if (error)
            return Fail(Format("\nModel Data Error Line => %ld\n%s", lineNumber, error));
    }
    ValidationResult result = Pass("File appears to be a valid Custom Fuel Model File.");
    result.dataLines = accepted;
    return result;
}

// The body of the daily weather and wind checks: the units word cut off, each line read whole as
// the runners and the writer of the run's file read it ("1500x", "15.5" and a speed of 5.5 are no
// whole numbers), its count, then month and day, then the kind's own tests.
using DailyValuesCheck =
    std::function<std::string(int lineNumber, const std::vector<int>& values, bool metric)>;

ValidationResult CheckDailyLines(const std::vector<std::string>& fileLines, std::initializer_list<int> counts,
                                 const char* countError, const DailyValuesCheck& checkValues,
                                 const char* validText) {
    bool metric = false;
    const std::vector<std::string> lines = DailyLinesWithoutUnits(fileLines, metric);
    DailyFileLine line;
    auto scan = [&](const std::string& text) {
        line = ScanDailyLine(text);
        return line.ScanCount();
    };
    auto check = [&](int n, int count) -> std::string {
        if (!line.Whole())
            return NotWholeNumberText(n, line);
        if (std::find(counts.begin(), counts.end(), count) == counts.end())
            return Format(countError, n);
        const std::vector<int>& v = line.values;
        if (v[0] < 1 || v[0] > 12)
            return Format("Line %d: Invalid month (Field 1), must be from 1 to 12.", n);
        if (v[1] < 1 || v[1] > 31)
            return Format("Line %d: Invalid day (Field 2), must be from 1 to 31.", n);
        return checkValues(n, v, metric);
    };
    return CheckLines(lines, 0, scan, check, FixedCountError(countError), validText, LastLine::EndsText);
}

} // namespace

std::vector<std::string> SplitEditorText(std::string_view text) {
    std::vector<std::string> lines = base::SplitTextLines(text);
    // The editor shows one more, empty, line after a final line end.
    if (text.empty() || text.back() == '\n' || text.back() == '\r')
        lines.emplace_back();
    for (std::string& line : lines)
        if (line.size() > EditorLineLimit)
            line.resize(EditorLineLimit);
    return lines;
}

ValidationResult ValidateWtrLines(const std::vector<std::string>& fileLines) {
    auto check = [](int n, const std::vector<int>& v, bool) -> std::string {
        if (v[2] < 0)
            return Format("Line %d: Invalid Precip Amount (Field 3), must be greater than or equal to zero.",
                          n);
        if (v[3] < 0 || v[3] > 2400)
            return Format("Line %d: Invalid Min Temperature Time (Field 4), must be from 0 to 2400.", n);
        if (v[4] < 0 || v[4] > 2400)
            return Format("Line %d: Invalid Max Temperature Time (Field 5), must be from 0 to 2400.", n);
        if (v[6] < v[5])
            return Format("Line %d: Min Temperature greater than Max Temperature (Fields 6 and 7).", n);
        if (v[7] < 2 || v[7] > 100)
            return Format("Line %d: Invalid Max Humidity (Field 8), must be from 2 to 100.", n);
        if (v[8] < 2 || v[8] > 100)
            return Format("Line %d: Invalid Min Humidity (Field 9), must be from 2 to 100.", n);
        if (v[7] < v[8])
            return Format("Line %d: Min Humidity greater than Max Humidity (Fields 8 and 9).", n);
        if (v[9] < 0)
            return Format("Line %d: Invalid Elevation (Field 10), must be greater than or equal to zero.", n);
        if (v.size() == 10)
            return {};
        if (v[10] < 0 || v[10] > 2400)
            return Format("Line %d: Precip. Start Time (Field 11), must be from 0 to 2400.", n);
        if (v[11] < 0 || v[11] > 2400)
            return Format("Line %d: Precip. End Time (Field 12), must be from 0 to 2400.", n);
        if (v[11] < v[10])
            return Format("Line %d: Precip. End Time earlier than Precip Start Time (Fields 11 and  12).", n);
        if (v[10] != v[11] && v[2] == 0)
            return Format("Line %d: Precip. End Time and Precip Start Time (Fields 11 and  12) filled in but "
                          "Precip Amount (Field 3) equals zero.",
                          n);
        return {};
    };
    return CheckDailyLines(fileLines, {10, 12}, "Line %d: Invalid number of fields, must be 10 or 12.", check,
                           "File appears to be a valid Weather File.");
}

ValidationResult ValidateWndLines(const std::vector<std::string>& fileLines) {
    auto check = [](int n, const std::vector<int>& v, bool metric) -> std::string {
        if (v[2] < 0 || v[2] > 2359)
            return Format("Line %d: Invalid Time (Field 3), must be from 0 to 2359.", n);
        if (v[3] < 0)
            return Format("Line %d: Invalid Wind Speed (Field 4), must be greater than or equal to zero.", n);
        if (!metric && v[3] > 100)
            return Format("Line %d: Invalid Wind Speed (Field 4), must be less than or equal to 100 MPH.", n);
        if (metric && v[3] > 300)
            return Format("Line %d: Invalid Wind Speed (Field 4), must be less than or equal to 300 km/h.",
                          n);
        if (v[4] < 0 || v[4] > 360)
            return Format("Line %d: Invalid Wind Direction (Field 5), must be from 0 to 360.", n);
        if (v[5] < 0 || v[5] > 100)
            return Format("Line %d: Invalid Cloud Cover (Field 6), must be from 0 to 100.", n);
        return {};
    };
    return CheckDailyLines(fileLines, {6}, "Line %d: Invalid number of fields, must be 6.", check,
                           "File appears to be a valid Winds File.");
}

ValidationResult ValidateFmdLines(const std::vector<std::string>& editorLines) {
    if (BeginsWithByteOrderMark(editorLines))
        return ByteOrderMarkFailure();
    // Blank lines and the units line by the engines' own rules: a line of blanks or tabs holds
    // nothing wherever it stands, and the units word is the first word of the first line with one.
    std::vector<std::string> lines;
    for (const std::string& line : editorLines)
        lines.push_back(firescience::FmdLineIsBlank(Cut(line)) ? std::string() : Cut(line));
    const firescience::FmdUnitsLine units = firescience::FindFmdUnitsLine(lines);
    const bool metric = units.metric;
    size_t first = units.ModelsFrom();
    while (first < lines.size() && lines[first].empty())
        ++first;
    FmdLayout layout = FmdLayout::Old13;
    if (first >= lines.size())
        return Fail(Format("Line %d: Invalid number of fields.", static_cast<int>(units.ModelsFrom()) + 1));
    if (ScanFmdFirstLine(lines[first], layout) < 8)
        return Fail(Format("Line %d: Invalid number of fields.", static_cast<int>(first) + 1) +
                    NotANumberTail(lines[first], 7, {1}));
    ValidationResult result = layout == FmdLayout::New16 ? ValidateFmdNew(lines, first, metric)
                                                         : ValidateFmdOld(lines, first, metric);
    if (!result.valid)
        return result;
    // What the engines would refuse never reaches a launch: their own reader has the last word.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const ValidationResult engine = ValidateFmdAsTheEngines(text);
    return engine.valid ? result : engine;
}

ValidationResult ValidateFmdAsTheEngines(const std::string& text) {
    const firescience::FmdParseResult engine = firescience::ParseFmdText(text);
    if (engine.ok)
        return {};
    std::string error = engine.error.empty() ? "The fuel models cannot be read" : engine.error;
    error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
    return Fail(error + ".");
}

ValidationResult ValidateFmsLines(const std::vector<std::string>& lines) {
    if (BeginsWithByteOrderMark(lines))
        return ByteOrderMarkFailure();
    std::vector<long> numbers;
    FmsLine f;
    std::string current;
    auto scan = [&](const std::string& line) {
        f = ScanFmsLine(line);
        current = line;
        return f.count;
    };
    // A word that is not a whole number is named as such rather than miscounted.
    const CountError countError = [](int n, const std::string& line) {
        if (!ScanFmsLine(line).HasModel())
            if (const auto word = FirstNonNumber(line, 8, true))
                return Format(
                    "Line %d: \"%s\" (entry %d) is not a whole number; each line holds six or seven "
                    "whole numbers",
                    n, word->second.c_str(), word->first);
        return Format("Line %d: Wrong number of entries, must be six or seven per line", n);
    };
    auto check = [&](int n, int) -> std::string {
        if (!f.HasModel())
            return countError(n, current);
        if (f.model > 256)
            return Format("Line %d: Invalid fuel model number: %ld", n, f.model);
        if (Seen(numbers, f.model))
            return Format("Line %d: Duplicate fuel model number: %ld", n, f.model);
        if (f.oneHour < 2 || f.oneHour > 30)
            return Format("Line %d: Invalid 1 Hour Fuel Moisture: %ld", n, f.oneHour);
        if (f.tenHour < 2 || f.tenHour > 30)
            return Format("Line %d: Invalid 10 Hour Fuel Moisture: %ld", n, f.tenHour);
        if (f.hundredHour < 2 || f.hundredHour > 30)
            return Format("Line %d: Invalid 100 Hour Fuel Moisture: %ld", n, f.hundredHour);
        if (f.thousandHour < 2 || f.thousandHour > 40)
            return Format("Line %d: Invalid 1000 Hour Fuel Moisture: %ld", n, f.thousandHour);
        if (f.liveHerb < 30 || f.liveHerb > 250)
            return Format("Line %d: Invalid Live Herbaceous Fuel Moisture: %ld", n, f.liveHerb);
        if (f.liveWoody < 60 || f.liveWoody > 200)
            return Format("Line %d: Invalid Live Woody Fuel Moisture: %ld", n, f.liveWoody);
        numbers.push_back(f.model);
        return {};
    };
    return CheckLines(lines, 0, scan, check, countError, "File appears to be a valid FMS file.");
}

ValidationResult ValidateAdjLines(const std::vector<std::string>& text) {
    // A note line holds nothing for the engine either; it keeps its place for the line numbers.
    std::vector<std::string> lines = text;
    for (std::string& line : lines) {
        int model = 0;
        double factor = 0;
        if (quenlor::ScanAdjustLine(Cut(line), model, factor) < 0)
            line.clear();
    }
    std::vector<long> numbers;
    long model = 0;
    double factor = 0;
    std::string current;
    // Read as the growth engine reads it: a value with anything after its number is no number.
    auto scan = [&](const std::string& line) {
        current = line;
        int whole = 0;
        const int count = quenlor::ScanAdjustLine(line, whole, factor);
        model = whole;
        return count;
    };
    const CountError countError = [](int n, const std::string& line) {
        return Format("Line %d: Wrong number of entries, must be 2 per line", n) + NotANumberTail(line, 2);
    };
    auto check = [&](int n, int count) -> std::string {
        if (count != 2)
            return countError(n, current);
        if (model < 1 || model > 256)
            return Format("Line %d: Invalid fuel model number: %ld", n, model);
        if (Seen(numbers, model))
            return Format("Line %d: Duplicate fuel model number: %ld", n, model);
        if (factor < 0)
            return Format("Line %d: Negative ROS_ADJUST value: %lf", n, factor);
        numbers.push_back(model);
        return {};
    };
    ValidationResult result =
        CheckLines(lines, 0, scan, check, countError, "File appears to be a valid ROS_ADJUST file.");
    if (!result.valid)
        return result;
    // The growth engine's own reader has the last word.
    std::string whole;
    for (const std::string& line : text)
        whole += line + "\n";
    std::map<int, double> factors;
    std::string refusal;
    if (!quenlor::ReadAdjustText(whole, {}, factors, refusal))
        return Fail(refusal + " cannot be read.");
    return result;
}

bool ValidateWtr(const std::vector<std::string>& lines, bool report) {
    return Report(ValidateWtrLines(lines), report);
}
bool ValidateWnd(const std::vector<std::string>& lines, bool report) {
    return Report(ValidateWndLines(lines), report);
}
bool ValidateFmd(const std::vector<std::string>& lines, bool report) {
    return Report(ValidateFmdLines(lines), report);
}
bool ValidateFms(const std::vector<std::string>& lines, bool report) {
    return Report(ValidateFmsLines(lines), report);
}
bool ValidateAdj(const std::vector<std::string>& lines, bool report) {
    return Report(ValidateAdjLines(lines), report);
}
