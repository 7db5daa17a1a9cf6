/*
 * Turns single lines of the small input files into named values, together with a count of what was
 * read. The engines' readers do the splitting, and the code here places the numbers in fields;
 * callers must look at the count before they trust those fields. For a fuel model file the first
 * line decides the layout, that layout's scanner reads each model, and metric values are converted
 * before the limits are checked. The units word of a daily file is tracked from line to line, so
 * lines must be given in file order.
 */
#include "Quenlor6/weather/InputFileLines.h"

#include "engines/firescience/FmdFile.h"
#include "engines/inputs/KeywordText.h"
#include "platform/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace {

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

// The whole word has to match, so "METRIC" is accepted but "metric," gives None.
UnitsWord ParseUnitsWord(std::string_view word) {
    const std::string lower = Lower(word);
    if (lower == "metric")
        return UnitsWord::Metric;
    if (lower == "english")
        return UnitsWord::English;
    return UnitsWord::None;
}

std::string FirstWord(std::string_view line) {
    size_t begin = 0;
    while (begin < line.size() && std::isspace(static_cast<unsigned char>(line[begin])))
        ++begin;
    size_t end = begin;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    return std::string(line.substr(begin, end - begin));
}

// Blank lines leave the search open, but the first word found ends it for good, whether it is a
// units word or not. "METRIC 5 1 1200" becomes "5 1 1200", and "english" alone becomes an empty
// line.
bool DailyUnitsWord::Take(std::string& line) {
    if (firstWordSeen)
        return false;
    const std::string word = FirstWord(line);
    if (word.empty())
        return false;
    firstWordSeen = true;
    units = ParseUnitsWord(word);
    // The line stays whole here, because its first word already belongs to the data.
    if (units == UnitsWord::None)
        return false;
    // Only white space stands before the first word, so find lands on that word and not on a later
    // copy of it.
    const size_t rest = line.find(word) + word.size();
    const size_t data = line.find_first_not_of(" \t\v\f", rest);
    line.erase(0, data == std::string::npos ? line.size() : data);
    return true;
}

FmsLine ScanFmsLine(const std::string& line) {
    FmsLine result;
    std::vector<int> v;
    quenlor::text::WholeNumbers(line, v, &result.notWhole);
    // Capping at 8 is enough to show that a line is too long, since at most seven values have a
    // field.
    result.count = static_cast<int>(std::min<size_t>(v.size(), 8));
    long* const slots[] = {&result.model,    &result.oneHour,   &result.tenHour,     &result.hundredHour,
                           &result.liveHerb, &result.liveWoody, &result.thousandHour};
    for (size_t i = 0; i < v.size() && i < 7; ++i)
        *slots[i] = v[i];
    // With six numbers the loop above has left this field at 0, so "5 6 7 8 60 90" gets 8 for both
    // the 100 h and the 1000 h value.
    if (result.count == 6)
        result.thousandHour = result.hundredHour;
    return result;
}

int ScanFmdFirstLine(const std::string& line, FmdLayout& layout) {
    const firescience::FmdLineFields f = firescience::ReadFmdLine(line, firescience::FmdLineForm::First);
    // With fewer than eight items the layout falls back to Old13, so it means something only when
    // the returned count is 8. An eighth item of "static" gives New16, "1500" gives Old13.
    layout = f.count == 8 && Lower(f.texts[7]).find_first_of("ds") != std::string::npos ? FmdLayout::New16
                                                                                        : FmdLayout::Old13;
    return f.count;
}

int ScanFmdOldLine(const std::string& line, FmdModel& m) {
    const firescience::FmdLineFields f = firescience::ReadFmdLine(line, firescience::FmdLineForm::Old13);
    const double* v = f.numbers;
    m.number = static_cast<long>(v[0]);
    double* const values[] = {&m.load1Hour,     &m.load10Hour,         &m.load100Hour, &m.loadLiveHerb,
                              &m.loadLiveWoody, &m.sav1Hour,           &m.savLiveHerb, &m.savLiveWoody,
                              &m.depth,         &m.extinctionMoisture, &m.heatDead,    &m.heatLive};
    for (size_t i = 0; i < 12; ++i)
        *values[i] = v[i + 1];
    // Reporting 14 for a trailing word lets a caller that demands exactly 13 refuse the line.
    return f.count == 13 && !f.afterWord.empty() ? 14 : f.count;
}

// Items 1 and 7 are the code and the keyword, so they are skipped: the loads come from items 2 to
// 6 and the other seven values from items 8 to 14. A complete model thus needs a count of at least
// 15.
int ScanFmdNewLine(const std::string& line, FmdModel& m) {
    const firescience::FmdLineFields f = firescience::ReadFmdLine(line, firescience::FmdLineForm::New16);
    const double* v = f.numbers;
    m.number = static_cast<long>(v[0]);
    double* const values[] = {&m.load1Hour, &m.load10Hour, &m.load100Hour, &m.loadLiveHerb, &m.loadLiveWoody};
    for (size_t i = 0; i < 5; ++i)
        *values[i] = v[i + 2];
    double* const rest[] = {&m.sav1Hour,           &m.savLiveHerb, &m.savLiveWoody, &m.depth,
                            &m.extinctionMoisture, &m.heatDead,    &m.heatLive};
    for (size_t i = 0; i < 7; ++i)
        *rest[i] = v[i + 8];
    return f.count;
}

// The values are changed in place, so this must run once per scanned model. The extinction
// moisture is not passed on and keeps its value.
void ConvertFmdFromMetric(FmdModel& m, FmdLayout layout) {
    // The two layouts came with slightly different centimetre factors; both are kept so that a
    // value at a limit lands on the same side as it always did.
    firescience::FmdValuesFromMetric(
        {&m.load1Hour, &m.load10Hour, &m.load100Hour, &m.loadLiveHerb, &m.loadLiveWoody},
        {&m.sav1Hour, &m.savLiveHerb, &m.savLiveWoody}, m.depth, m.heatDead, m.heatLive,
        layout == FmdLayout::Old13 ? 30.48 : 30.48006096);
}

// The ratios are cut before they are compared, so 4000.9 passes as 4000, and the model keeps the
// cut values. The order of the tests decides which message a model with several problems gets.
const char* CheckFmdNewModel(FmdModel& m) {
    m.sav1Hour = std::trunc(m.sav1Hour);
    m.savLiveHerb = std::trunc(m.savLiveHerb);
    m.savLiveWoody = std::trunc(m.savLiveWoody);
    if (m.number < 14 || m.number > 256)
        return "Fuel Model Number >256 or <14";
    if (m.extinctionMoisture <= 0)
        return "Extinction Moisture = 0";
    if (m.DeadLoad() <= 0)
        return "Fuel Model Has No Dead Fuel";
    if (m.depth <= 0)
        return "Depth = 0.0";
    if (m.heatLive < 6000)
        return "Live Heat Content Too Low";
    if (m.heatDead < 4000)
        return "Dead Heat Content Too Low";
    if (m.sav1Hour > 4000 || m.savLiveHerb > 4000 || m.savLiveWoody > 4000)
        return "SAV Ratios Out of Range";
    return nullptr;
}

DailyFileLine ScanDailyLine(const std::string& line) {
    DailyFileLine result;
    // The cast assigns only the base part of the result; the data flag is set separately below.
    static_cast<quenlor::DailyLineRead&>(result) = quenlor::ReadDailyLine(line);
    result.data = quenlor::IsDailyDataLine(line);
    return result;
}

std::string NotWholeNumberText(long lineNumber, const quenlor::DailyLineRead& line) {
    // The place is cast because %d needs an int in a variable argument list.
    return platform::Format("Line %ld: Field %d, \"%s\", is not a whole number.", lineNumber,
                            static_cast<int>(line.notWholePlace), line.notWhole.c_str());
}
