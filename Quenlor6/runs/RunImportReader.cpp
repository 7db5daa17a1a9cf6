#include "Quenlor6/runs/RunImportReader.h"

#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/weather/WtrWndConversion.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"
#include "engines/inputs/Keywords.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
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

bool IsYes(const std::string& word) {
    return strcasecmp(word.c_str(), "Yes") == 0;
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

// The n lines after a count line (fewer when the file ends first) that begin with one of the
// given numbers of integers.
std::vector<std::string> CountedLines(const ImportFileLines& file, const char* keyword,
                                      std::initializer_list<int> integerCounts, int* count = nullptr) {
    std::vector<std::string> copied;
    std::string line;
    const int at = file.FindKeywordLine(keyword, line);
    int n = 0;
    if (at < 0 || !file.ReadInt(keyword, n))
        return copied;
    if (count)
        *count = n;
    const auto& lines = file.Lines();
    for (int k = 1; k <= n && static_cast<size_t>(at + k) < lines.size(); ++k) {
        const std::string& candidate = lines[static_cast<size_t>(at + k)];
        int values[12] = {};
        const int found = LeadingIntegers(candidate, values, 12);
        if (std::find(integerCounts.begin(), integerCounts.end(), found) != integerCounts.end() ||
            (integerCounts.size() == 1 && *integerCounts.begin() == 6 && found >= 6))
            copied.push_back(candidate);
    }
    return copied;
}

int WriteDailySection(const ImportFileLines& file, const std::string& target, const char* keyword,
                      const char* unitsKeyword, std::initializer_list<int> integerCounts) {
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
    const auto copied = CountedLines(file, keyword, integerCounts);
    lines.insert(lines.end(), copied.begin(), copied.end());
    return WriteLines(target, lines, static_cast<int>(copied.size()));
}

// A record line of a stream: year month day hhmm temperature humidity precipitation speed
// direction cloud.
bool IsStreamRecord(const std::string& line) {
    const auto tokens = Tokens(line, 10);
    if (tokens.size() < 10)
        return false;
    for (size_t i = 0; i < 10; ++i) {
        double v = 0;
        if (!platform::ToDouble(tokens[i], v))
            return false;
    }
    return true;
}

OleDateTime RecordTime(const std::string& line, int second = 0) {
    int v[4] = {1961, 2, 11, 2218};
    LeadingIntegers(line, v, 4);
    return OleDateTime(v[0], v[1], v[2], v[3] / 100, v[3] % 100, second);
}

int WeatherLineCount(const ImportFileLines& file) {
    int n = 0;
    file.ReadInt("WEATHER_DATA:", n);
    return n;
}

// The day of the daily weather line offset lines below the keyword line (of n) in 2018 at the
// given time; 11 February when the file has no such line.
OleDateTime DailyLineTime(const std::vector<std::string>& lines, int weather, int n, int offset, int hour,
                          int minute, int second) {
    int v[2] = {2, 11};
    if (n > 1 && static_cast<size_t>(weather + offset) < lines.size())
        LeadingIntegers(lines[static_cast<size_t>(weather + offset)], v, 2);
    return OleDateTime(2018, v[0], v[1], hour, minute, second);
}

// A conditioning time "KEYWORD: month day hhmm" of year into target, kept when the line is
// missing or not whole.
void ReadConditioningTime(const ImportFileLines& file, const char* keyword, int year, OleDateTime& target) {
    std::string value;
    std::vector<int> v;
    if (file.ReadText(keyword, value) && quenlor::text::SettingInts(value, 3, v))
        target = OleDateTime(year, v[0], v[1], v[2] / 100, v[2] % 100, 0);
}

void ReadBasicConditioning(const ImportFileLines& file, CRun& run) {
    CRunInputs& in = run.inputs;
    const auto& lines = file.Lines();
    std::string line;
    int recordYear = 2018;
    const int raws = file.FindKeywordLine("RAWS:", line);
    if (raws >= 0) {
        int n = 0;
        file.ReadInt("RAWS:", n);
        recordYear = 1961;
        if (n > 0) {
            const int present = std::min<int>(n, static_cast<int>(lines.size()) - raws - 1);
            if (present > 0) {
                in.conditioningStart = RecordTime(lines[static_cast<size_t>(raws + 1)]);
                in.conditioningEnd = RecordTime(lines[static_cast<size_t>(raws + present)]);
                recordYear = in.conditioningEnd.IsValid() ? in.conditioningEnd.GetYear() : 1961;
            }
        } else {
            in.conditioningStart = in.conditioningEnd = OleDateTime(1961, 2, 11, 22, 18, 0);
        }
    } else {
        const int weather = file.FindKeywordLine("WEATHER_DATA:", line);
        if (weather >= 0) {
            const int n = WeatherLineCount(file);
            in.conditioningStart = DailyLineTime(lines, weather, n, 2, 13, 0, 0);
            in.conditioningEnd = DailyLineTime(lines, weather, n, std::max(2, n - 1), 23, 59, 59);
        }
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

OleDateTime FirstRecordAfter(const ImportFileLines& file, int at, int offset) {
    return RecordTime(file.Lines()[static_cast<size_t>(at + offset)]);
}

void ReadVantrelConditioning(const ImportFileLines& file, CRun& run) {
    CRunInputs& in = run.inputs;
    const auto& lines = file.Lines();
    std::string line;
    const int raws = file.FindKeywordLine("RAWS:", line);
    if (raws >= 0) {
        int n = 0;
        file.ReadInt("RAWS:", n);
        const int present = std::min<int>(n, static_cast<int>(lines.size()) - raws - 1);
        if (present > 0) {
            in.conditioningStart = FirstRecordAfter(file, raws, 1);
            in.conditioningEnd = FirstRecordAfter(file, raws, present);
        } else {
            in.conditioningStart = in.conditioningEnd = OleDateTime(1961, 2, 11, 22, 18, 0);
        }
        return;
    }
    const int weather = file.FindKeywordLine("WEATHER_DATA:", line);
    if (weather >= 0) {
        const int n = WeatherLineCount(file);
        in.conditioningStart = DailyLineTime(lines, weather, n, 2, 13, 0, 0);
        if (!run.vantrel.burnPeriods.empty()) {
            const BurnPeriod& last = run.vantrel.burnPeriods.back();
            in.conditioningEnd = OleDateTime(2018, last.month, last.day, 0, 0, 0) +
                                 platform::OleDateTimeSpan(last.endHour / 24.0);
        } else {
            in.conditioningEnd = DailyLineTime(lines, weather, n, std::max(2, n - 1), 23, 59, 59);
        }
    }
    ReadConditioningTime(file, "CONDITIONING_PERIOD_START:", 2018, in.conditioningStart);
}

} // namespace

int ImportFileKind(const std::string& firstLine) {
    for (int kind = 0; kind < static_cast<int>(std::size(HeaderTexts)); ++kind)
        if (firstLine.rfind(HeaderTexts[kind], 0) == 0)
            return kind;
    return -1;
}

bool ImportFileLines::Read(const std::string& path) {
    platform::LineReader reader;
    if (!reader.Open(path))
        return false;
    folder = std::filesystem::path(path).parent_path().string();
    lines.clear();
    std::string line;
    while (reader.ReadLine(line, LinePiece))
        lines.push_back(line);
    effectsKeys = !lines.empty() && ImportFileKind(lines.front()) == 9;
    return !reader.Failed();
}

void ImportFileLines::SetText(const std::string& text) {
    platform::LineReader reader;
    reader.OpenText(text);
    lines.clear();
    std::string line;
    while (reader.ReadLine(line, LinePiece))
        lines.push_back(line);
    effectsKeys = !lines.empty() && ImportFileKind(lines.front()) == 9;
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

bool ImportFileLines::NumberText(const std::string& keyword, std::string& number) const {
    if (!ReadText(keyword, number))
        return false;
    // As the engines read a number: alone after the colon; the wind-speed units carry their name.
    if (quenlor::text::Upper(keyword).rfind("WIND_SPEED_UNITS", 0) == 0)
        number = quenlor::text::WithoutNote(number);
    return Tokens(number, 2).size() == 1;
}

bool ImportFileLines::ReadInt(const std::string& keyword, int& value) const {
    std::string number;
    return NumberText(keyword, number) && quenlor::text::ParseInt(number, value);
}

bool ImportFileLines::ReadNumber(const std::string& keyword, double& value) const {
    std::string number;
    double parsed = 0;
    if (!NumberText(keyword, number) || !quenlor::text::ParseDouble(number, parsed))
        return false;
    value = static_cast<float>(parsed); // read in single precision, kept as a double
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
    const auto copied = CountedLines(file, "FUEL_MOISTURES_DATA:", {6});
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
    int n = 0;
    file.ReadInt("RAWS:", n);
    const int at = file.FindKeywordLine("RAWS:", line);
    std::vector<std::string> records;
    const auto& lines = file.Lines();
    for (int k = 1; k <= n && static_cast<size_t>(at + k) < lines.size(); ++k)
        if (IsStreamRecord(lines[static_cast<size_t>(at + k)]))
            records.push_back(lines[static_cast<size_t>(at + k)]);
    std::vector<std::string> out = {elevation, units, platform::Format("RAWS: %d", n)};
    out.insert(out.end(), records.begin(), records.end());
    return WriteLines(target, out, static_cast<int>(records.size()));
}

int WriteEmbeddedWeatherData(const ImportFileLines& file, const std::string& target) {
    return WriteDailySection(file, target, "WEATHER_DATA:", "WEATHER_DATA_UNITS:", {10, 12});
}

int WriteEmbeddedWindData(const ImportFileLines& file, const std::string& target) {
    return WriteDailySection(file, target, "WIND_DATA:", "WIND_DATA_UNITS:", {6});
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
    std::string word;
    if (file.ReadWord("CROWN_FIRE_METHOD:", word))
        out.crownFireMethod = strcasecmp(word.c_str(), "Finney") == 0 ? 0 : 1;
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
    file.ReadInt("DEFAULT_UPHILL_DOWNHILL_DIRECTION:", in.windDirection);
    if (file.ReadPath("GRIDDED_WIND_SPEED_FILE:", in.windSpeedGridFile))
        in.windMode = 2;
    if (file.ReadPath("GRIDDED_WINDS_DIRECTION_FILE:", in.windDirectionGridFile))
        in.windMode = 2;
    if (file.ReadWord("GRIDDED_WINDS_GENERATE:", word) && IsYes(word)) {
        in.windMode = 4;
        in.griddedWindResolution = 90;
        file.ReadInt("GRIDDED_WINDS_RESOLUTION:", in.griddedWindResolution);
        in.diurnal = false;
        if (file.ReadWord("GRIDDED_WINDS_DIURNAL:", word)) {
            in.diurnal = IsYes(word);
            file.ReadNumber("GRIDDED_WINDS_DIURNAL_AIRTEMP:", in.diurnalAirTemperature);
            file.ReadNumber("GRIDDED_WINDS_DIURNAL_CLOUDCOVER:", in.diurnalCloudCover);
            std::string value;
            if (file.ReadText("GRIDDED_WINDS_DIURNAL_DATE:", value)) {
                int date[3] = {1, 1, 2018};
                const auto tokens = Tokens(value, 3);
                for (size_t i = 0; i < tokens.size(); ++i)
                    if (!platform::ToInt(tokens[i], date[i]))
                        break;
                int time[3] = {0, 0, 14};
                if (file.ReadText("GRIDDED_WINDS_DIURNAL_TIME", value)) {
                    const auto timeTokens = Tokens(value, 3);
                    for (size_t i = 0; i < timeTokens.size(); ++i)
                        if (!platform::ToInt(timeTokens[i], time[i]))
                            break;
                }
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
        file.ReadInt("#NumFires:", mtt.randomIgnitionCount);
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
    std::string line;
    const int at = file.FindKeywordLine("VANTREL_BURN_PERIODS:", line);
    int count = 0;
    if (at >= 0 && file.ReadInt("VANTREL_BURN_PERIODS:", count)) {
        v.burnPeriods.clear();
        const auto& lines = file.Lines();
        // Never past the lines present, whatever the count says.
        for (int k = 1; k <= count && static_cast<size_t>(at + k) < lines.size(); ++k) {
            int values[4] = {};
            if (LeadingIntegers(lines[static_cast<size_t>(at + k)], values, 4) < 4)
                continue;
            v.burnPeriods.push_back({values[0], values[1], values[2] / 100, (values[3] + 41) / 100});
        }
    }
    file.ReadPath("ROS_ADJUST_FILE:", v.rosAdjustFile);
    file.ReadNumber("FOLIAR_MOISTURE_CONTENT:", in.foliarMoisture);
    std::string word;
    if (file.ReadWord("CROWN_FIRE_METHOD:", word))
        run.outputs.crownFireMethod = strcasecmp(word.c_str(), "Finney") == 0 ? 0 : 1;
    file.ReadPath("VANTREL_IGNITION_FILE:", v.ignitionFile);
    file.ReadPath("VANTREL_BARRIER_FILE:", v.barrierFile);
    ReadWeatherSources(file, importPath, run);
    if (file.ReadWord("GRIDDED_WINDS_GENERATE:", word) && IsYes(word)) {
        in.windMode = 4;
        file.ReadInt("GRIDDED_WINDS_RESOLUTION:", in.griddedWindResolution);
        if (file.ReadWord("GRIDDED_WINDS_DIURNAL:", word))
            in.diurnal = IsYes(word);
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
    if (file.Has("#STATS_CSV:"))
        z.writeStatisticsCsv = !file.ReadInt("#STATS_CSV:", value) || value != 0;
    if (file.Has("#WARNINGS_LOG:"))
        z.writeWarningsLog = !file.ReadInt("#WARNINGS_LOG:", value) || value != 0;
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
        return quenlor::keywords::EffectsInputsFaults(lines, 1, isOutput);
    }
    // Weather files by name are read by the import alone. The import takes a setting's last line, as
    // the engines do, and of a data block given twice the last, which the engines refuse.
    const auto importReads = [](std::string_view key) {
        return key == "RAWS_FILE" || key == "WEATHER_FILE" || key == "WIND_FILE";
    };
    return quenlor::keywords::SharedInputsWarnings(lines, 1, importReads,
                                                   quenlor::keywords::RepeatedBlocks::LastRead);
}

int ReadImportSettings(const ImportFileLines& file, const std::string& importPath, CRun& run) {
    const int kind = file.Lines().empty() ? -1 : ImportFileKind(file.Lines().front());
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
