#include "Quenlor6/runs/RunImportReader.h"

#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/weather/WtrWndConversion.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/GrowthSettings.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"
#include "engines/inputs/Keywords.h"
#include "engines/spatialzelom/SpatialZelom.h"
#include "engines/trevasse/Errors.h"
#include "engines/trevasse/MttInputs.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

using platform::OleDateTime;

namespace {

constexpr size_t LinePiece = 510;
constexpr size_t KeywordTokenLimit = 63;
constexpr size_t WordLimit = 255;

const char* const HeaderTexts[] = {"Quenlor-Inputs-File-Version-1",
                                   "ShortTerm-Inputs-File-Version-1",
                                   "VANTREL INPUTS FILE VERSION 1.0",
                                   "Vantrel-Inputs-File-Version-1",
                                   "#Run Log for Quenlor run:",
                                   "#Run Log for MTT run:",
                                   "#Run Log for MTT Random Ignitions run:",
                                   "#Run Log for TOM run:",
                                   "#Run Log for VANTREL run:",
                                   "#Run Log for SpatialZelom run:",
                                   "#Vantrel Timings File"};

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string> Tokens(const std::string& line, size_t maxTokens) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size() && tokens.size() < maxTokens) {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        size_t end = i;
        while (end < line.size() && !IsSpace(line[end]))
            ++end;
        if (end > i)
            tokens.push_back(line.substr(i, end - i));
        i = end;
    }
    return tokens;
}

std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    while (e > b && IsSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Whole integers at the start of a line, as many as asked for at most.
int LeadingIntegers(const std::string& line, int* values, int count) {
    int n = 0;
    for (const std::string& token : Tokens(line, static_cast<size_t>(count))) {
        if (!platform::ToInt(token, values[n]))
            break;
        ++n;
    }
    return n;
}

// The crown fire method as the engines take it, Finney or ScottReinhardt in any letters; another
// value is named.
void ReadCrownFireMethod(const ImportFileLines& file, CRunOutputs& out) {
    std::string line, value;
    const int at = file.FindKeywordLine("CROWN_FIRE_METHOD:", line);
    if (at < 0 || !file.ReadText("CROWN_FIRE_METHOD:", value))
        return;
    const std::string method = quenlor::text::Lower(value);
    if (method == "finney" || method == "scottreinhardt")
        out.crownFireMethod = method == "finney" ? 0 : 1;
    else
        file.NameUnreadValue(static_cast<size_t>(at),
                             "is neither Finney nor ScottReinhardt; the line is not used.");
}

// A Yes or No as the engines read it (its first word, in any letters; nothing is No); another word is
// named. True when the line is there and reads.
bool ReadYesNo(const ImportFileLines& file, const char* keyword, bool& yes) {
    std::string line, value;
    const int at = file.FindKeywordLine(keyword, line);
    if (at < 0 || !file.ReadText(keyword, value))
        return false;
    const auto words = Tokens(quenlor::text::Lower(value), 1);
    if (words.empty() || words[0] == "no" || words[0] == "yes") {
        yes = !words.empty() && words[0] == "yes";
        return true;
    }
    file.NameUnreadValue(static_cast<size_t>(at), "is neither Yes nor No; the line is not used.");
    return false;
}

// Writes lines to a file the user may already have: an existing one only after a question.
int WriteLines(const std::string& target, const std::vector<std::string>& lines, int result) {
    if (platform::PathExists(target) &&
        platform::GetUi().Message(
            platform::Format("%s already exists.\nDo you want to replace it?", target.c_str()), "Quenlor6",
            platform::MsgButtons::YesNo, platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return -3;
    platform::CrlfWriter out;
    if (!out.Open(target, platform::CrlfWriter::Mode::ReplaceOnCommit))
        return -1;
    for (const std::string& line : lines) {
        out.Write(line); // verbatim, never a format
        out.Write("\n");
    }
    return out.Commit() ? result : -1;
}

// What a block line is, for its name when it does not read.
const char* BlockLineNoun(const std::string& key) {
    return key == "FUEL_MOISTURES_DATA" ? "a fuel-moisture line"
           : key == "RAWS"              ? "a weather record"
           : key == "WEATHER_DATA"      ? "a daily weather line"
           : key == "WIND_DATA"         ? "a wind line"
                                        : "a burn period";
}

// The lines of a data block as the engines read them (blank lines skipped), as indices into the
// file's lines; a line the engines refuse is named and left out. count receives the count line's
// number; an empty list when the block is absent or its count does not read.
std::vector<size_t> BlockLines(const ImportFileLines& file, const char* keyword, int* count = nullptr) {
    std::string line;
    const int at = file.FindKeywordLine(keyword, line);
    int n = 0;
    if (at < 0 || !file.ReadInt(keyword, n))
        return {};
    if (count)
        *count = n;
    std::string key = keyword;
    key.pop_back(); // its colon
    const bool daily = key == "WEATHER_DATA" || key == "WIND_DATA";
    if (n < 0 && !daily) {
        file.NameUnreadValue(static_cast<size_t>(at), "is not a count of lines; the block is not read.");
        return {};
    }
    std::vector<size_t> read;
    const auto& lines = file.Lines();
    for (const quenlor::DataBlockLine& entry :
         quenlor::ReadDataBlockLines(lines, static_cast<size_t>(at), key, n)) {
        if (entry.refusal.empty())
            read.push_back(entry.index);
        else if (entry.index == static_cast<size_t>(at))
            file.NameUnreadValue(entry.index, "counts more lines than follow it; the block holds " +
                                                  std::to_string(read.size()) + ".");
        else
            file.NameUnread(entry.index, "\"" + Trim(lines[entry.index]) + "\" does not read as " +
                                             BlockLineNoun(key) + "; the line is not used.");
    }
    return read;
}

// The lines of a block, copied as they stand.
std::vector<std::string> BlockText(const ImportFileLines& file, const std::vector<size_t>& indices) {
    std::vector<std::string> copied;
    for (size_t index : indices)
        copied.push_back(file.Lines()[index]);
    return copied;
}

int WriteDailySection(const ImportFileLines& file, const std::string& target, const char* keyword,
                      const char* unitsKeyword) {
    std::string line;
    if (file.FindKeywordLine(keyword, line) < 0)
        return 0;
    std::vector<std::string> lines;
    std::string units;
    if (file.FindKeywordLine(unitsKeyword, units) >= 0) {
        std::transform(units.begin(), units.end(), units.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (units.find("metric") != std::string::npos)
            lines.emplace_back("METRIC");
    }
    const auto copied = BlockText(file, BlockLines(file, keyword));
    lines.insert(lines.end(), copied.begin(), copied.end());
    return WriteLines(target, lines, static_cast<int>(copied.size()));
}

OleDateTime RecordTime(const std::string& line, int second = 0) {
    int v[4] = {1961, 2, 11, 2218};
    LeadingIntegers(line, v, 4);
    return OleDateTime(v[0], v[1], v[2], v[3] / 100, v[3] % 100, second);
}

// The day of the daily weather block's line at offset (from 1; of the block's count n) in 2018 at the
// given time; 11 February when the block has no such line.
OleDateTime DailyLineTime(const ImportFileLines& file, const std::vector<size_t>& block, int n, int offset,
                          int hour, int minute, int second) {
    int v[2] = {2, 11};
    if (n > 1 && offset >= 1 && static_cast<size_t>(offset) <= block.size())
        LeadingIntegers(file.Lines()[block[static_cast<size_t>(offset - 1)]], v, 2);
    return OleDateTime(2018, v[0], v[1], hour, minute, second);
}

// A conditioning time "KEYWORD: month day hhmm" of year into target, kept when the line is
// missing or not whole (then named).
void ReadConditioningTime(const ImportFileLines& file, const char* keyword, int year, OleDateTime& target) {
    std::vector<int> v;
    if (file.ReadInts(keyword, 3, v))
        target = OleDateTime(year, v[0], v[1], v[2] / 100, v[2] % 100, 0);
}

// The first and the last record of the weather-stream block, as the engines read it: true when the
// block gives both; a count of 0 or less gives the working values' 1961-02-11 22:18.
bool StreamPeriod(const ImportFileLines& file, OleDateTime& start, OleDateTime& end) {
    int n = 0;
    const std::vector<size_t> records = BlockLines(file, "RAWS:", &n);
    if (n <= 0) {
        start = end = OleDateTime(1961, 2, 11, 22, 18, 0);
        return true;
    }
    if (records.empty())
        return false;
    start = RecordTime(file.Lines()[records.front()]);
    end = RecordTime(file.Lines()[records.back()]);
    return true;
}

void ReadBasicConditioning(const ImportFileLines& file, CRun& run) {
    CRunInputs& in = run.inputs;
    int recordYear = 2018;
    if (file.Has("RAWS:")) {
        recordYear = 1961;
        OleDateTime start, end;
        if (StreamPeriod(file, start, end)) {
            in.conditioningStart = start;
            in.conditioningEnd = end;
            if (end.IsValid())
                recordYear = end.GetYear();
        }
    } else if (file.Has("WEATHER_DATA:")) {
        int n = 0;
        const std::vector<size_t> block = BlockLines(file, "WEATHER_DATA:", &n);
        in.conditioningStart = DailyLineTime(file, block, n, 2, 13, 0, 0);
        in.conditioningEnd = DailyLineTime(file, block, n, std::max(2, n - 1), 23, 59, 59);
    }
    ReadConditioningTime(file, "CONDITIONING_PERIOD_START:", recordYear, in.conditioningStart);
    ReadConditioningTime(file, "CONDITIONING_PERIOD_END:", recordYear, in.conditioningEnd);
    // A period across a new year keeps its order.
    if (in.conditioningStart.IsValid() && in.conditioningEnd.IsValid() &&
        in.conditioningStart > in.conditioningEnd) {
        const OleDateTime& s = in.conditioningStart;
        OleDateTime earlier(s.GetYear() - 1, s.GetMonth(), s.GetDay(), s.GetHour(), s.GetMinute(),
                            s.GetSecond());
        if (earlier.IsValid())
            in.conditioningStart = earlier;
    }
}

void ReadEmbeddedWeather(const ImportFileLines& file, const std::string& importPath, CRun& run) {
    CRunInputs& in = run.inputs;
    if (file.Has("RAWS:")) {
        const std::string target = importPath + ".wxs";
        if (WriteEmbeddedWeatherStream(file, target) > 0) {
            in.weatherStreamFile = target;
            in.useWeatherStream = true;
        }
        return;
    }
    if (file.Has("WEATHER_DATA:")) {
        const std::string target = importPath + ".wtr";
        if (WriteEmbeddedWeatherData(file, target) > 0) {
            in.weatherFile = target;
            in.useWeatherStream = false;
        }
    }
    if (file.Has("WIND_DATA:")) {
        const std::string target = importPath + ".wnd";
        if (WriteEmbeddedWindData(file, target) > 0) {
            in.windFile = target;
            in.useWeatherStream = false;
        }
    }
}

// The conditioning weather: a weather stream, or daily weather and wind files, else the weather
// written into the inputs file itself.
void ReadWeatherSources(const ImportFileLines& file, const std::string& importPath, CRun& run) {
    CRunInputs& in = run.inputs;
    const bool stream = file.ReadPath("RAWS_FILE:", in.weatherStreamFile);
    if (stream)
        in.useWeatherStream = true;
    const bool daily = file.ReadPath("WEATHER_FILE:", in.weatherFile);
    const bool wind = file.ReadPath("WIND_FILE:", in.windFile);
    if (daily || wind)
        in.useWeatherStream = false;
    if (!stream && !daily && !wind)
        ReadEmbeddedWeather(file, importPath, run);
}

// Daily weather and wind files become a stream beside the daily file.
void ConvertDailyWeather(CRun& run) {
    CRunInputs& in = run.inputs;
    if (!in.weatherFile.empty() && !in.windFile.empty()) {
        std::string output = in.weatherFile;
        const size_t dot = output.find_last_of('.');
        const size_t slash = output.find_last_of("/\\");
        if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1))
            output.resize(dot);
        output += ".wxs";
        // The daily files carry no year: the stream starts in the conditioning period's year, and
        // the period follows the stream, so the run launches on the stream it names.
        const int year = in.conditioningStart.IsValid() ? in.conditioningStart.GetYear() : CurrentLocalYear();
        if (ConvertWtrWndToWxs(in.weatherFile, in.windFile, output, year, &in.conditioningStart,
                               &in.conditioningEnd) > 0)
            in.weatherStreamFile = output;
        else {
            // A file that could not be read or written is named with the system's reason.
            const std::string why = WtrWndFileFailure();
            platform::GetUi().Message(
                "Error creating WXS file from WTR and WND files or embedded data. Run weather "
                "data needs to be set." +
                (why.empty() ? std::string() : "\n\n" + why));
        }
        in.useWeatherStream = true;
        in.weatherFile.clear();
        in.windFile.clear();
    }
}

void ReadFlags(const ImportFileLines& file, MttInputs& mtt, const char* const* keywords,
               int MttInputs::*const* flags, size_t count) {
    for (size_t i = 0; i < count; ++i)
        mtt.*(flags[i]) = file.Has(keywords[i]) ? 1 : 0;
}

void ReadVantrelConditioning(const ImportFileLines& file, CRun& run) {
    CRunInputs& in = run.inputs;
    if (file.Has("RAWS:")) {
        OleDateTime start, end;
        if (StreamPeriod(file, start, end)) {
            in.conditioningStart = start;
            in.conditioningEnd = end;
        }
        return;
    }
    if (file.Has("WEATHER_DATA:")) {
        int n = 0;
        const std::vector<size_t> block = BlockLines(file, "WEATHER_DATA:", &n);
        in.conditioningStart = DailyLineTime(file, block, n, 2, 13, 0, 0);
        if (!run.vantrel.burnPeriods.empty()) {
            const BurnPeriod& last = run.vantrel.burnPeriods.back();
            in.conditioningEnd = OleDateTime(2018, last.month, last.day, 0, 0, 0) +
                                 platform::OleDateTimeSpan(last.endHour / 24.0);
        } else {
            in.conditioningEnd = DailyLineTime(file, block, n, std::max(2, n - 1), 23, 59, 59);
        }
    }
    ReadConditioningTime(file, "CONDITIONING_PERIOD_START:", 2018, in.conditioningStart);
}

} // namespace

int ImportFileKind(const std::string& firstLine) {
    // An inputs file's version is its whole line, as the runners read it; a run log's header is
    // followed by the run's name.
    constexpr int InputsFileKinds = 4;
    for (int kind = 0; kind < static_cast<int>(std::size(HeaderTexts)); ++kind)
        if (kind < InputsFileKinds ? quenlor::text::IsVersionLine(firstLine, HeaderTexts[kind])
                                   : firstLine.rfind(HeaderTexts[kind], 0) == 0)
            return kind;
    return -1;
}

std::string ImportFileLines::FirstLine() const {
    std::string line;
    for (size_t i = 0; i < lines.size() && lineNumbers[i] == 1; ++i)
        line += lines[i];
    return line;
}

// A line in pieces of at most LinePiece characters with its line end, as fgets hands them out: a line
// of exactly a piece's length leaves its line end as an empty piece.
void ImportFileLines::Split(const std::string& line) {
    const size_t number = lineNumbers.empty() ? 1 : lineNumbers.back() + 1;
    size_t at = 0;
    do {
        lines.push_back(line.substr(at, LinePiece));
        lineNumbers.push_back(number);
        at += LinePiece;
    } while (at <= line.size());
}

bool ImportFileLines::Read(const std::string& path) {
    platform::LineReader reader;
    if (!reader.Open(path))
        return false;
    folder = std::filesystem::path(path).parent_path().string();
    filePath = path;
    lines.clear();
    lineNumbers.clear();
    unread.clear();
    std::string line;
    while (reader.ReadLine(line))
        Split(line);
    effectsKeys = ImportFileKind(FirstLine()) == 9;
    return !reader.Failed();
}

void ImportFileLines::SetText(const std::string& text) {
    platform::LineReader reader;
    reader.OpenText(text);
    filePath.clear();
    lines.clear();
    lineNumbers.clear();
    unread.clear();
    std::string line;
    while (reader.ReadLine(line))
        Split(line);
    effectsKeys = ImportFileKind(FirstLine()) == 9;
}

size_t ImportFileLines::LineNumber(size_t index) const {
    return index < lineNumbers.size() ? lineNumbers[index] : index + 1;
}

void ImportFileLines::NameUnread(size_t index, const std::string& why) const {
    unread.emplace(index, "Line " + std::to_string(LineNumber(index)) + ": " + why);
}

void ImportFileLines::NameUnreadValue(size_t index, const std::string& why) const {
    if (index >= lines.size())
        return;
    const std::string& line = lines[index];
    const size_t colon = line.find(':');
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));
    NameUnread(index, key + ": \"" + value + "\" " + why);
}

std::vector<std::string> ImportFileLines::UnreadLines() const {
    std::vector<std::string> texts;
    for (const auto& entry : unread)
        texts.push_back(entry.second);
    return texts;
}

int ImportFileLines::FindKeywordLine(const std::string& keyword, std::string& line) const {
    line.clear();
    // The keyword as the engines hold it: without its colon, and in capitals in the shared file.
    std::string name = keyword;
    const bool bare = name.empty() || name.back() != ':';
    if (!bare)
        name.pop_back();
    if (name.size() > KeywordTokenLimit)
        return -1;
    if (!effectsKeys)
        name = quenlor::text::Upper(name);
    // The engines' rule for a line (any indentation, blanks before the colon, letter case in the
    // shared file), and their choice among repeats: the last line.
    for (size_t i = lines.size(); i-- > 0;) {
        const std::string trimmed = quenlor::text::Trim(lines[i]);
        std::string key, value;
        const bool keyed = effectsKeys ? quenlor::keywords::EffectsKeyLine(trimmed, key, value)
                                       : quenlor::text::KeywordLine(trimmed, key, value);
        // A marker such as "#SPREAD_VECTORS" stands alone on its line.
        if ((keyed && key == name) || (bare && !effectsKeys && quenlor::text::Upper(trimmed) == name)) {
            line = lines[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ImportFileLines::Has(const std::string& keyword) const {
    std::string line;
    return FindKeywordLine(keyword, line) >= 0;
}

bool ImportFileLines::NumberText(const std::string& keyword, std::string& number, int& at) const {
    std::string line;
    at = FindKeywordLine(keyword, line);
    if (at < 0 || !ReadText(keyword, number))
        return false;
    // As the engines read a number: the wind-speed units carry their name.
    if (quenlor::text::Upper(keyword).rfind("WIND_SPEED_UNITS", 0) == 0)
        number = quenlor::text::WithoutNote(number);
    return true;
}

bool ImportFileLines::ReadInt(const std::string& keyword, int& value) const {
    std::string number;
    int at = -1, parsed = 0;
    if (!NumberText(keyword, number, at))
        return false;
    // The engines' own rule for a whole number, so that "30.0" and "3e1" are refused as "30.5" is.
    if (!quenlor::text::SettingInt(number, parsed)) {
        NameUnreadValue(static_cast<size_t>(at), "is not a whole number; the line is not used.");
        return false;
    }
    value = parsed;
    return true;
}

bool ImportFileLines::ReadNumber(const std::string& keyword, double& value) const {
    std::string number;
    int at = -1;
    double parsed = 0;
    if (!NumberText(keyword, number, at))
        return false;
    if (!quenlor::text::SettingDouble(number, parsed)) {
        NameUnreadValue(static_cast<size_t>(at), "is not a number; the line is not used.");
        return false;
    }
    value = parsed;
    return true;
}

bool ImportFileLines::ReadInts(const std::string& keyword, size_t count, std::vector<int>& values) const {
    std::string text;
    int at = -1;
    if (!NumberText(keyword, text, at))
        return false;
    if (!quenlor::text::SettingInts(text, count, values)) {
        NameUnreadValue(static_cast<size_t>(at),
                        "is not " + std::to_string(count) + " whole numbers; the line is not used.");
        return false;
    }
    return true;
}

bool ImportFileLines::ReadWord(const std::string& keyword, std::string& value) const {
    std::string text;
    if (!ReadText(keyword, text))
        return false;
    const auto tokens = Tokens(text, 1);
    if (tokens.empty() || tokens[0].size() > WordLimit)
        return false;
    value = tokens[0];
    return true;
}

bool ImportFileLines::ReadText(const std::string& keyword, std::string& value) const {
    std::string line;
    if (FindKeywordLine(keyword, line) < 0)
        return false;
    const size_t colon = line.find(':');
    value = colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));
    return true;
}

bool ImportFileLines::ReadPath(const std::string& keyword, std::string& value) const {
    if (!ReadText(keyword, value))
        return false;
    // A name that starts at a root or a drive is whole as it stands.
    const bool rooted =
        value.empty() || value[0] == '/' || value[0] == '\\' ||
        (value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':');
    if (!rooted && !folder.empty())
        value = quenlor::ResolveInputPath(folder, value);
    return true;
}

int WriteEmbeddedFuelMoistures(const ImportFileLines& file, const std::string& target) {
    if (!file.Has("FUEL_MOISTURES_DATA:"))
        return 0;
    const auto copied = BlockText(file, BlockLines(file, "FUEL_MOISTURES_DATA:"));
    if (copied.empty())
        return 0;
    return WriteLines(target, copied, static_cast<int>(copied.size()));
}

int WriteEmbeddedWeatherStream(const ImportFileLines& file, const std::string& target) {
    std::string elevation, units, line;
    if (file.FindKeywordLine("RAWS:", line) < 0)
        return 0;
    if (file.FindKeywordLine("RAWS_ELEVATION:", elevation) < 0)
        return -2;
    if (file.FindKeywordLine("RAWS_UNITS:", units) < 0)
        units = "RAWS_UNITS: English";
    // The records as written (a rain of thousandths stays so), counted as copied.
    const auto records = BlockText(file, BlockLines(file, "RAWS:"));
    std::vector<std::string> out = {elevation, units, platform::Format("RAWS: %zu", records.size())};
    out.insert(out.end(), records.begin(), records.end());
    return WriteLines(target, out, static_cast<int>(records.size()));
}

int WriteEmbeddedWeatherData(const ImportFileLines& file, const std::string& target) {
    return WriteDailySection(file, target, "WEATHER_DATA:", "WEATHER_DATA_UNITS:");
}

int WriteEmbeddedWindData(const ImportFileLines& file, const std::string& target) {
    return WriteDailySection(file, target, "WIND_DATA:", "WIND_DATA_UNITS:");
}

void ReadBasicImportSettings(const ImportFileLines& file, const std::string& importPath, CRun& run) {
    CRunInputs& in = run.inputs;
    CRunOutputs& out = run.outputs;
    run.isVantrelRun = false;
    run.isSpatialZelomRun = false;
    file.ReadNumber("FOLIAR_MOISTURE_CONTENT:", in.foliarMoisture);
    file.ReadInt("WIND_DIRECTION:", in.windDirection);
    file.ReadInt("WIND_SPEED:", in.windSpeed);
    file.ReadInt("WIND_SPEED_UNITS", in.windSpeedUnits);
    ReadCrownFireMethod(file, out);
    // The moisture file is named only when lines were written.
    const std::string fms = importPath + ".fms";
    if (WriteEmbeddedFuelMoistures(file, fms) > 0)
        in.fuelMoistureFile = fms;
    // A run whose file names custom fuels uses them.
    if (file.ReadPath("CUSTOM_FUELS_FILE:", in.customFuelsFile))
        in.useCustomFuels = !in.customFuelsFile.empty();

    if (!file.Has("CONDITIONING_PERIOD_END:")) {
        in.noConditioning = true;
    } else {
        in.noConditioning = false;
        ReadWeatherSources(file, importPath, run);
        ReadBasicConditioning(file, run);
    }

    in.windMode = in.windDirection == -1 ? 1 : (in.windDirection == -2 ? 3 : 0);
    // An uphill or downhill wind without its line turns flat cells from the engines' default direction,
    // which the sheet then shows; never -1 or -2 as an azimuth.
    if (in.windMode != 0)
        in.windDirection = quenlor::DefaultUpDownDirection;
    file.ReadInt("DEFAULT_UPHILL_DOWNHILL_DIRECTION:", in.windDirection);
    if (file.ReadPath("GRIDDED_WIND_SPEED_FILE:", in.windSpeedGridFile))
        in.windMode = 2;
    if (file.ReadPath("GRIDDED_WINDS_DIRECTION_FILE:", in.windDirectionGridFile))
        in.windMode = 2;
    bool yes = false;
    if (ReadYesNo(file, "GRIDDED_WINDS_GENERATE:", yes) && yes) {
        in.windMode = 4;
        in.griddedWindResolution = 90;
        file.ReadInt("GRIDDED_WINDS_RESOLUTION:", in.griddedWindResolution);
        in.diurnal = false;
        if (ReadYesNo(file, "GRIDDED_WINDS_DIURNAL:", yes)) {
            in.diurnal = yes;
            file.ReadNumber("GRIDDED_WINDS_DIURNAL_AIRTEMP:", in.diurnalAirTemperature);
            file.ReadNumber("GRIDDED_WINDS_DIURNAL_CLOUDCOVER:", in.diurnalCloudCover);
            // "month day year" and "second minute hour", each whole or the line named.
            std::vector<int> date, time;
            if (file.ReadInts("GRIDDED_WINDS_DIURNAL_DATE:", 3, date)) {
                if (!file.ReadInts("GRIDDED_WINDS_DIURNAL_TIME", 3, time))
                    time = {0, 0, 14};
                const OleDateTime when(date[2], date[0], date[1], time[2], time[1], 0);
                if (when.IsValid())
                    in.diurnalDateTime = when;
            }
        }
    }
    // The line is written only for a fixed spread direction.
    if (file.ReadInt("SPREAD_DIRECTION_FROM_NORTH:", out.spreadDirectionFromNorth))
        out.fixedSpreadDirection = true;
    struct Flag {
        const char* keyword;
        bool CRunOutputs::*flag;
    };
    static const Flag flags[] = {{"FLAMELENGTH:", &CRunOutputs::flameLength},
                                 {"INTENSITY:", &CRunOutputs::intensity},
                                 {"SPREADRATE:", &CRunOutputs::spreadRate},
                                 {"HEATAREA:", &CRunOutputs::heatArea},
                                 {"CROWNSTATE:", &CRunOutputs::crownState},
                                 {"CROWNFRACTIONBURNED:", &CRunOutputs::crownFractionBurned},
                                 {"SOLARRADIATION:", &CRunOutputs::solarRadiation},
                                 {"FUELMOISTURE1:", &CRunOutputs::fuelMoisture1},
                                 {"FUELMOISTURE10:", &CRunOutputs::fuelMoisture10},
                                 {"FUELMOISTURE100:", &CRunOutputs::fuelMoisture100},
                                 {"FUELMOISTURE1000:", &CRunOutputs::fuelMoisture1000},
                                 {"MIDFLAME:", &CRunOutputs::midflame},
                                 {"HORIZRATE:", &CRunOutputs::horizRate},
                                 {"MAXSPREADDIR:", &CRunOutputs::maxSpreadDir},
                                 {"MAXSPOT:", &CRunOutputs::maxSpot},
                                 {"MAXSPOT_DIR:", &CRunOutputs::maxSpotDir},
                                 {"MAXSPOT_DX:", &CRunOutputs::maxSpotDx},
                                 {"ELLIPSEDIM_A:", &CRunOutputs::ellipseA},
                                 {"ELLIPSEDIM_B:", &CRunOutputs::ellipseB},
                                 {"ELLIPSEDIM_C:", &CRunOutputs::ellipseC},
                                 {"#SPREAD_VECTORS", &CRunOutputs::spreadVectors},
                                 {"#MAX_SPOT_VECTORS", &CRunOutputs::maxSpotVectors}};
    for (const Flag& f : flags)
        if (file.Has(f.keyword))
            out.*(f.flag) = true;
    int processors = 1;
    if (file.ReadInt("NUMBER_PROCESSORS:", processors))
        out.processors = processors > 1 ? processors : 1;

    ConvertDailyWeather(run);
}

void ReadMttImportSettings(const ImportFileLines& file, int kind, CRun& run) {
    MttInputs& mtt = run.mtt;
    file.ReadNumber("MTT_RESOLUTION:", mtt.resolution);
    file.ReadNumber("MTT_TRAVEL_PATH_INTERVAL:", mtt.travelPathInterval);
    file.ReadNumber("MTT_SPOT_PROBABILITY:", mtt.spotProbability);
    file.ReadInt("MTT_SPOT_DELAY:", mtt.spotDelay);
    file.ReadInt("TrevasseNumLat:", mtt.numLat);
    file.ReadInt("TrevasseNumVert:", mtt.numVert);
    if (kind == 1 || kind == 5 || kind == 6) {
        file.ReadNumber("MTT_RESOLUTION:", mtt.resolution);
        file.ReadNumber("MTT_SIM_TIME:", mtt.simulationTime);
        file.ReadPath("MTT_BARRIER_FILE:", mtt.barrierFile);
        file.ReadInt("MTT_FILL_BARRIERS:", mtt.fillBarriers);
    }
    if (kind == 1 || kind == 5) {
        if (file.ReadPath("MTT_IGNITION_FILE:", mtt.ignitionFile))
            mtt.ignitionSource = 0;
        static int MttInputs::*const flags[10] = {
            &MttInputs::outRos,        &MttInputs::outInfluence, &MttInputs::outArrival,
            &MttInputs::outIntensity,  &MttInputs::outIgnitions, &MttInputs::outFlowPaths,
            &MttInputs::outMajorPaths, &MttInputs::outContour,   &MttInputs::outEmberLocations,
            &MttInputs::outEmberList};
        ReadFlags(file, mtt, MttOutputKeywords, flags, 10);
    }
    if (kind == 6) {
        mtt.ignitionSource = file.ReadPath("#FireListFile:", mtt.fireListFile) ? 3 : 2;
        // No runner reads the count from a file: the sheet's range of random ignitions is named here,
        // never cut to it unsaid (a fire list's count is the list's).
        if (int fires = 0; file.ReadInt("#NumFires:", fires)) {
            std::string line;
            if (mtt.ignitionSource == 3 ||
                (fires >= trevasse::MinRandomIgnitions && fires <= trevasse::MaxRandomIgnitions))
                mtt.randomIgnitionCount = fires;
            else if (const int at = file.FindKeywordLine("#NumFires:", line); at >= 0)
                file.NameUnreadValue(static_cast<size_t>(at),
                                     "is not a number of random ignitions the run sheet takes (1 to " +
                                         std::to_string(trevasse::MaxRandomIgnitions) +
                                         "); the line is not used.");
        }
        static int MttInputs::*const flags[5] = {&MttInputs::outBurnProbabilities, &MttInputs::outPerimeters,
                                                 &MttInputs::outFlpEnglish, &MttInputs::outFlpMetric,
                                                 &MttInputs::outFireSizeList};
        ReadFlags(file, mtt, SorvikOutputKeywords, flags, 5);
    }
    if (kind == 7) {
        TreatInputs& treat = run.treat;
        mtt.simulationTime = 0;
        file.ReadNumber("MTT_RESOLUTION:", treat.resolution);
        file.ReadNumber("TREAT_RESOLUTION:", treat.resolution);
        file.ReadNumber("TREAT_FRACTION:", treat.treatmentFraction);
        file.ReadNumber("TREAT_DIMENSION:", treat.treatmentDimension);
        file.ReadInt("TREAT_ITERATIONS:", treat.iterations);
        // Read whole, so a path with blanks stays one.
        file.ReadPath("TREAT_IGNITION:", treat.ignitionFile);
        file.ReadPath("TREAT_IDEAL_LANDSCAPE:", treat.idealLandscapeFile);
        int TreatInputs::*const flags[9] = {
            &TreatInputs::outOpportunities, &TreatInputs::outTreatment,  &TreatInputs::outRos,
            &TreatInputs::outInfluence,     &TreatInputs::outArrival,    &TreatInputs::outIntensity,
            &TreatInputs::outFlowPaths,     &TreatInputs::outMajorPaths, &TreatInputs::outContour};
        for (size_t i = 0; i < 9; ++i)
            treat.*(flags[i]) = file.Has(TomOutputKeywords[i]) ? 1 : 0;
    }
}

void ReadVantrelImportSettings(const ImportFileLines& file, const std::string& importPath, CRun& run) {
    CRunInputs& in = run.inputs;
    VantrelInputs& v = run.vantrel;
    run.isVantrelRun = true;
    run.isSpatialZelomRun = false;
    in.windMode = 0;
    in.noConditioning = false;
    const std::string fms = importPath + ".fms";
    if (WriteEmbeddedFuelMoistures(file, fms) > 0)
        in.fuelMoistureFile = fms;
    if (file.ReadPath("CUSTOM_FUELS_FILE:", in.customFuelsFile))
        in.useCustomFuels = !in.customFuelsFile.empty();
    file.ReadNumber("VANTREL_TIMESTEP:", v.timeStep);
    file.ReadNumber("VANTREL_DISTANCE_RES:", v.distanceResolution);
    file.ReadNumber("VANTREL_PERIMETER_RES:", v.perimeterResolution);
    file.ReadNumber("VANTREL_SPOT_GRID_RESOLUTION:", v.spotGridResolution);
    file.ReadNumber("VANTREL_SPOT_PROBABILITY:", v.spotProbability);
    file.ReadInt("VANTREL_SPOT_IGNITION_DELAY:", v.spotIgnitionDelay);
    file.ReadNumber("VANTREL_MINIMUM_SPOT_DISTANCE:", v.minimumSpotDistance);
    file.ReadInt("VANTREL_ACCELERATION_ON:", v.accelerationOn);
    file.ReadInt("VANTREL_FILL_BARRIERS:", v.fillBarriers);
    int count = -1;
    const std::vector<size_t> periods = BlockLines(file, "VANTREL_BURN_PERIODS:", &count);
    if (count >= 0) {
        v.burnPeriods.clear();
        for (size_t index : periods) {
            int month = 0, day = 0, start = 0, end = 0;
            if (quenlor::ReadBurnPeriodLine(file.Lines()[index], month, day, start, end))
                v.burnPeriods.push_back({month, day, start / 100, (end + 41) / 100});
        }
    }
    file.ReadPath("ROS_ADJUST_FILE:", v.rosAdjustFile);
    file.ReadNumber("FOLIAR_MOISTURE_CONTENT:", in.foliarMoisture);
    ReadCrownFireMethod(file, run.outputs);
    file.ReadPath("VANTREL_IGNITION_FILE:", v.ignitionFile);
    file.ReadPath("VANTREL_BARRIER_FILE:", v.barrierFile);
    ReadWeatherSources(file, importPath, run);
    bool yes = false;
    if (ReadYesNo(file, "GRIDDED_WINDS_GENERATE:", yes) && yes) {
        in.windMode = 4;
        file.ReadInt("GRIDDED_WINDS_RESOLUTION:", in.griddedWindResolution);
        if (ReadYesNo(file, "GRIDDED_WINDS_DIURNAL:", yes))
            in.diurnal = yes;
    }
    if (file.ReadPath("VANTREL_ATM_FILE:", v.atmFile))
        in.windMode = 5;
    ReadVantrelConditioning(file, run);
    int VantrelInputs::*const flags[14] = {&VantrelInputs::outArrival,
                                           &VantrelInputs::outFlameLength,
                                           &VantrelInputs::outRos,
                                           &VantrelInputs::outIntensity,
                                           &VantrelInputs::outHeatPerUnitArea,
                                           &VantrelInputs::outSpreadDirection,
                                           &VantrelInputs::outCrownFire,
                                           &VantrelInputs::outReactionIntensity,
                                           &VantrelInputs::outIgnitionGrid,
                                           &VantrelInputs::outPerimeters,
                                           &VantrelInputs::outSpotLocations,
                                           &VantrelInputs::outSpotList,
                                           &VantrelInputs::outWindVectors,
                                           &VantrelInputs::outSpreadVectors};
    for (size_t i = 0; i < 14; ++i)
        v.*(flags[i]) = file.Has(VantrelOutputKeywords[i]) ? 1 : 0;
    ConvertDailyWeather(run);
}

void ReadFireEffectsImportSettings(const ImportFileLines& file, CRun& run) {
    run.isVantrelRun = false;
    run.isSpatialZelomRun = true;
    SpatialZelomInputs& z = run.zelom;
    file.ReadPath("FCCS_Layer_File:", z.fuelbedFile);
    int band = 0;
    if (file.ReadInt("FCCS_Layer_Number:", band))
        z.fuelbedBand = band - 1;
    file.ReadPath("ZELOM_Fuelbeds_File:", z.fuelbedDefinitionFile);
    file.ReadText("ZELOM_Region:", z.region);
    file.ReadText("ZELOM_Season:", z.season);
    file.ReadInt("ZELOM_Percent_Foliage_Branch_Consumed:", z.percentFoliageBranchConsumed);
    file.ReadNumber("ZELOM_10_Hour_FM:", z.tenHourMoisture);
    file.ReadNumber("ZELOM_1000_Hour_FM:", z.thousandHourMoisture);
    file.ReadNumber("ZELOM_Duff_FM:", z.duffMoisture);
    const struct {
        const char* file;
        const char* layer;
        std::string SpatialZelomInputs::*path;
        int SpatialZelomInputs::*band;
    } grids[] = {{"ZELOM_10_Hour_File:", "ZELOM_10_Hour_Layer_Number:", &SpatialZelomInputs::tenHourFile,
                  &SpatialZelomInputs::tenHourBand},
                 {"ZELOM_1000_Hour_File:", "ZELOM_1000_Hour_Layer_Number:",
                  &SpatialZelomInputs::thousandHourFile, &SpatialZelomInputs::thousandHourBand},
                 {"ZELOM_Duff_File:", "ZELOM_Duff_Layer_Number:", &SpatialZelomInputs::duffFile,
                  &SpatialZelomInputs::duffBand}};
    for (const auto& g : grids)
        if (file.ReadPath(g.file, z.*(g.path)) && file.ReadInt(g.layer, band))
            z.*(g.band) = band - 1;
    file.ReadPath("ZELOM_Limiting_Shapefile:", z.limitingShapefile);
    int value = 0;
    // The file carries the negation of the legacy choice.
    if (file.ReadInt("ZELOM_Use_Expanded_Emissions:", value))
        z.useLegacyEmissions = value == 0;
    if (file.ReadInt("ZELOM_Duff_1000_Hour_x_3:", value))
        z.duffFromThousandHour = value != 0;
    file.ReadInt("ZELOM_Moisture_Precision:", z.moisturePrecision);
    if (file.ReadInt("ZELOM_10_Percent_Duff_Moisture:", value))
        z.duffTenPercentMinimum = value != 0;
    if (file.ReadInt("ZELOM_Use_Consumption_Equations:", value))
        z.useConsumptionEquations = value != 0;
    // Keywords are matched with their colon: "ZELOM_FLAMING_CO" alone also begins
    // "ZELOM_FLAMING_CO2".
    z.selectedOutputs.clear();
    for (int code = 0; code < 112; ++code)
        if (file.Has(SpatialZelomInputs::GetOutputKeyword(code) + ":"))
            z.selectedOutputs.push_back(code);
    // A run log marks each table by its bare keyword line.
    std::string mark;
    if (file.ReadText("#STATS_CSV:", mark))
        z.writeStatisticsCsv = mark.empty() || !file.ReadInt("#STATS_CSV:", value) || value != 0;
    if (file.ReadText("#WARNINGS_LOG:", mark))
        z.writeWarningsLog = mark.empty() || !file.ReadInt("#WARNINGS_LOG:", value) || value != 0;
}

std::vector<std::string> ImportFileWarnings(const std::string& text, int kind) {
    const std::vector<std::string> lines = quenlor::SplitInputLines(text);
    if (kind == 9) {
        const auto isOutput = [](std::string_view key) {
            for (int code = 0; code < 112; ++code)
                if (SpatialZelomInputs::GetOutputKeyword(code) == key)
                    return true;
            return false;
        };
        // The import takes a repeated setting's last line.
        return quenlor::keywords::EffectsInputsFaults(lines, 1, isOutput, true);
    }
    // Weather files by name are read by the import alone. The import takes a setting's last line, as
    // the engines do, and of a data block given twice the last, which the engines refuse.
    const auto importReads = [](std::string_view key) {
        return key == "RAWS_FILE" || key == "WEATHER_FILE" || key == "WIND_FILE";
    };
    return quenlor::keywords::SharedInputsWarnings(lines, 1, importReads,
                                                   quenlor::keywords::RepeatedBlocks::LastRead);
}

namespace {

// The settings the runners would refuse the file for, each named with the runners' reason, by the
// runners' own reader: a value the import takes as it reads is still one no run can be launched with.
// The file's line (counted from 1) named as refused by the runners, with their reason.
// The first piece of the file's line number (from 1), of a line longer than the import reads at once;
// Lines().size() when there is none. The numbers rise with the index.
size_t PieceOfLine(const ImportFileLines& file, size_t number) {
    size_t low = 0, high = file.Lines().size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (file.LineNumber(mid) < number)
            low = mid + 1;
        else
            high = mid;
    }
    return low < file.Lines().size() && file.LineNumber(low) == number ? low : file.Lines().size();
}

void NameRefusedLine(const ImportFileLines& file, size_t number, std::string why) {
    if (!why.empty())
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    if (const size_t at = PieceOfLine(file, number); at < file.Lines().size())
        file.NameUnreadValue(at, "is refused by the runners: " + why);
}

void NameRefusedSettings(const ImportFileLines& file, const std::string& text, int kind) {
    std::vector<std::string> lines = quenlor::SplitInputLines(text);
    if (lines.empty())
        return;
    // The growth settings by the growth runner's reader, every refused value; a burn period the import
    // names itself. The reader blanks the burn-period lines, as the runner's does before the shared
    // reader reads on, so that a line beyond the block's count is one the runner refuses.
    if (kind == 2 || kind == 3 || kind == 8 || kind == 10) {
        quenlor::GrowthSettings settings;
        std::vector<quenlor::GrowthRead> refused;
        quenlor::ReadGrowthSettings(lines, "", settings, &refused);
        for (const quenlor::GrowthRead& r : refused)
            NameRefusedLine(file, r.line + 1,
                            r.refusal == quenlor::GrowthRefusal::TimeStep
                                ? "the time step must be greater than 0 minutes."
                                : "the growth runner does not take this value.");
    }
    // A run log holds the inputs file it ran, whose first line is no setting.
    std::vector<std::string> passOver;
    if (kind >= 4)
        passOver = {HeaderTexts[0], HeaderTexts[1], HeaderTexts[2], HeaderTexts[3]};
    const std::string first = quenlor::text::Trim(lines[0]);
    for (const quenlor::RefusedSetting& refused : quenlor::RefusedSettings(lines, first, passOver)) {
        if (refused.detail.empty()) {
            NameRefusedLine(file, refused.index + 1, quenlor::ErrorText(refused.code));
            continue;
        }
        // A line without a colon, with the runners' own words; a block above it that counts fewer lines
        // than it holds is named at its count.
        const size_t at = PieceOfLine(file, refused.index + 1);
        if (at < file.Lines().size())
            file.NameUnread(at, "the runners refuse the file: " + refused.detail + "; the line is not used.");
        if (refused.countLine != std::string::npos) {
            const size_t count = PieceOfLine(file, refused.countLine + 1);
            if (count < file.Lines().size())
                file.NameUnreadValue(count, "counts fewer lines than follow it: the runners take line " +
                                                std::to_string(refused.index + 1) +
                                                " for a line of its own and refuse the file.");
        }
    }
    // The travel-time and treatment settings by their runners' reader, every refused value.
    if ((kind == 1 || kind == 5 || kind == 6 || kind == 7) && !file.Path().empty()) {
        trevasse::MttSettings settings;
        std::string detail;
        std::vector<trevasse::MttRefusal> refused;
        // A random-ignition log's fires take the simulation time in whole minutes.
        trevasse::ReadMttSettings(file.Path(), settings, detail, &refused,
                                  kind == 6 ? trevasse::MttRunKind::ManyFires
                                            : trevasse::MttRunKind::SingleFire);
        for (const trevasse::MttRefusal& r : refused)
            NameRefusedLine(file, r.line + 1, trevasse::ErrorText(r.code));
    }
}

} // namespace

std::vector<std::string> ImportFileNotes(const ImportFileLines& file, const std::string& text, int kind) {
    // A fire-effects log is read by its own engine: the lines it does not read ImportFileWarnings
    // names, the values it refuses its reader.
    if (kind == 9)
        for (const auto& [line, why] : CSpatialZelom::RefusedSettings(text))
            NameRefusedLine(file, line + 1, why);
    else if (kind >= 0)
        NameRefusedSettings(file, text, kind);
    std::vector<std::string> notes = ImportFileWarnings(text, kind);
    const std::vector<std::string> unread = file.UnreadLines();
    notes.insert(notes.end(), unread.begin(), unread.end());
    // Each begins "Line N: ".
    const auto number = [](const std::string& note) { return std::strtoul(note.c_str() + 5, nullptr, 10); };
    std::stable_sort(notes.begin(), notes.end(),
                     [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
    return notes;
}

int ReadImportSettings(const ImportFileLines& file, const std::string& importPath, CRun& run) {
    const int kind = ImportFileKind(file.FirstLine());
    switch (kind) {
    case 0:
    case 4:
        ReadBasicImportSettings(file, importPath, run);
        break;
    case 1:
    case 5:
    case 6:
    case 7:
        ReadBasicImportSettings(file, importPath, run);
        ReadMttImportSettings(file, kind, run);
        break;
    case 2:
    case 3:
    case 8:
    case 10:
        ReadVantrelImportSettings(file, importPath, run);
        break;
    case 9:
        ReadFireEffectsImportSettings(file, run);
        break;
    default:
        break;
    }
    return kind;
}
