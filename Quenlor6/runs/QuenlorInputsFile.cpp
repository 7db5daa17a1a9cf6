// The basic engine's inputs file, written from the run's settings.
#include "Quenlor6/runs/Run.h"

#include "Quenlor6/runs/InputsFileBlocks.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/weather/InputFileLines.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/WorkFiles.h"

#include <array>
#include <cstdio>

using platform::Format;
using platform::OleDateTime;

// Blocks shared with the fire-growth inputs file.
namespace inputsfile {

// Written out in full, so the file has the same line ends on every platform; WriteInputsFile opens
// it in binary mode to keep them.
constexpr const char* Eol = "\r\n";

// Each break character becomes one space, so a path or text with a break inside cannot start a
// line of its own in the inputs file.
std::string OneLine(std::string value) {
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    return value;
}

void Line(std::string& text, const std::string& line) {
    text += OneLine(line);
    text += Eol;
}

namespace {
// A model number and six moistures; six numbers take the 1000 h value from the 100 h one. A line
// that does not read keeps its text.
struct MoistureLine {
    // In file order: model, 1 h, 10 h, 100 h, live herbaceous, live woody, 1000 h. They are unused
    // when `unread` holds text.
    long values[7] = {};
    std::string unread;
};

} // namespace

// Works in two passes: the lines are collected and counted first, because the count and the
// model-0 line stand ahead of them in the block. An empty path or a file that does not open adds
// no block at all.
void AppendFuelMoistures(std::string& text, const std::string& path) {
    platform::LineReader reader;
    if (path.empty() || !reader.Open(path))
        return;
    std::vector<MoistureLine> lines;
    std::string line;
    // Whole lines, ended as the sheet's check ends them (a lone CR too).
    while (reader.ReadLine(line)) {
        if (FirstWord(line).empty())
            continue;
        const FmsLine f = ScanFmsLine(line);
        if (!f.HasModel()) {
            // Copied as it stands, so that the engines refuse it with its text: a line left out
            // would let the default moistures stand in for its model without a word.
            lines.push_back({{}, line});
            continue;
        }
        lines.push_back(
            {{f.model, f.oneHour, f.tenHour, f.hundredHour, f.liveHerb, f.liveWoody, f.thousandHour}, {}});
    }
    // The six moistures of the model-0 line; -1 in the first place marks them as not yet taken.
    // With no usable line, six times -1 is written.
    std::array<long, 6> fallback = {-1, -1, -1, -1, -1, -1};
    // Starts at 1 for the model-0 line, which is written whether or not the file has one. For
    // models 5, 0 and 7 the count is 3: the 0 line gets the file's own model-0 values, then 5 and
    // 7 follow.
    int count = 1;
    for (const MoistureLine& m : lines) {
        const long model = m.values[0];
        if (!m.unread.empty()) {
            // Unread lines are written too, so they must be counted; they never supply the
            // fallback, having no values.
            ++count;
            continue;
        }
        // The first usable line stands in for a missing model-0 line; a model-0 line always wins.
        if (model <= 256 && (fallback[0] <= 0 || model == 0))
            std::copy(m.values + 1, m.values + 7, fallback.begin());
        // Must pick the same models as the writing loop below, or the count would not match the
        // lines. Model 0 is already counted, and models above 256 are left out of both.
        if (model >= 1 && model <= 256)
            ++count;
    }
    Line(text, Format("FUEL_MOISTURES_DATA: %d", count));
    Line(text, Format("0 %ld %ld %ld %ld %ld %ld", fallback[0], fallback[1], fallback[2], fallback[3],
                      fallback[4], fallback[5]));
    for (const MoistureLine& m : lines) {
        const long* v = m.values;
        if (!m.unread.empty())
            Line(text, m.unread);
        else if (v[0] >= 1 && v[0] <= 256)
            Line(text, Format("%ld %ld %ld %ld %ld %ld %ld", v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
    }
    Line(text, "");
}

std::string PeriodLine(const char* keyword, const OleDateTime& t) {
    // Month, day, then hour and minute run together, with no year: 7 May 09:05 gives "05 07 0905".
    return Format("%s: %02d %02d %02d%02d", keyword, t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute());
}

// Records from the one just before the first record after the start, through the first record at
// the end (else the last record). A stream that does not reach back to the start is refused, so
// the window never reaches outside the stream.
bool AppendWeatherStream(std::string& text, const CRunInputs& inputs, std::string& error) {
    WxStream stream;
    const int read = stream.Read(inputs.weatherStreamFile);
    if (read < 0) {
        error = "The weather stream file " + inputs.weatherStreamFile + " cannot be opened.";
        return false;
    }
    const std::vector<WxRecord>& records = stream.records;
    const OleDateTime& start = inputs.conditioningStart;
    const OleDateTime& end = inputs.conditioningEnd;
    // The size stands for "none found". An invalid start leaves it so and is refused below with
    // the same text as a stream that ends too early.
    size_t after = records.size();
    if (start.IsValid()) {
        for (size_t i = 0; i < records.size(); ++i) {
            const OleDateTime& t = records[i].time;
            // Strictly later, so a record exactly at the start becomes the first one written. With
            // records at 10:00, 11:00 and 12:00, a start of 11:00 or of 11:30 gives after = 2 and
            // first = 1.
            if (t.IsValid() && t.GetContinuousDays() > start.GetContinuousDays()) {
                after = i;
                break;
            }
        }
    }
    // Index 0 means the stream begins after the start, and after - 1 would then wrap round to a
    // huge index.
    if (after == 0 || after == records.size()) {
        error = "The weather stream does not cover the start of the conditioning period.";
        return false;
    }
    const size_t first = after - 1;
    // Stays on the final record unless one matches the end exactly; an end that falls between two
    // records therefore takes the rest of the stream.
    size_t last = records.size() - 1;
    for (size_t i = first; i < records.size(); ++i) {
        if (records[i].time.IsValid() && records[i].time == end) {
            last = i;
            break;
        }
    }
    Line(text, Format("RAWS_ELEVATION: %d", stream.elevation));
    Line(text, Format("RAWS_UNITS: %s", stream.IsMetric() ? "Metric" : "English"));
    // Both ends are included: first 1 and last 4 announce 4 records, the same range the loop below
    // writes.
    Line(text, Format("RAWS: %d", static_cast<int>(last - first + 1)));
    // The rain as the stream holds it: hundredths, or the thousandths of a converted stream.
    const int decimals = PrecipitationDecimals(records);
    for (size_t i = first; i <= last; ++i) {
        const WxRecord& r = records[i];
        Line(text,
             Format("%d %d %d %02d%02d %d %d %.*lf %d %d %d ", r.time.GetYear(), r.time.GetMonth(),
                    r.time.GetDay(), r.time.GetHour(), r.time.GetMinute(), r.temperature, r.relativeHumidity,
                    decimals, r.precipitation, r.windSpeed, r.windDirection, r.cloudCover));
    }
    return true;
}

// The data lines of a daily file and its units word; false when it cannot be opened, or with the
// line when one does not read as the engines read it (the run's file would lose it or be refused).
bool ReadDailyFile(const std::string& path, bool weather, std::vector<DailyLine>& lines, bool& metric,
                   std::string* error) {
    // Lines are added to the caller's vector without clearing it, and a failure leaves those read
    // so far in place, so the result must be used only on true.
    platform::LineReader reader;
    if (path.empty() || !reader.Open(path)) {
        if (error)
            *error = (weather ? "The weather file " : "The wind file ") + path + " cannot be opened.";
        return false;
    }
    std::string line;
    long lineNumber = 0;
    DailyUnitsWord units;
    while (reader.ReadLine(line)) {
        // Counts blank and non-data lines too, so the number in the message is the one an editor
        // shows.
        ++lineNumber;
        // A day after the units word is copied without the word, as the engines' blocks take it.
        const std::string whole = line;
        units.Take(line);
        const DailyFileLine read = ScanDailyLine(line);
        if (!read.data)
            continue;
        // The check gets the line with its units word still in place, while the copy kept for the
        // run's file is the one without it.
        const std::string fault = quenlor::DailyLineFault(
            whole, read, weather ? quenlor::DailyFile::Weather : quenlor::DailyFile::Wind);
        if (!fault.empty()) {
            if (error)
                *error = Format("%s, line %ld: %s", path.c_str(), lineNumber, fault.c_str());
            return false;
        }
        lines.push_back({line, read.values[0], read.values[1], read.values});
    }
    metric = units.Metric();
    // The loop ends in the same way at the end of the file and on a read error; without this test
    // a file cut short by an error would pass as complete.
    if (reader.Failed()) {
        if (error)
            *error = (weather ? "The weather file " : "The wind file ") + path + " cannot be read.";
        return false;
    }
    return true;
}

void AppendAnalysisArea(std::string& text, CQNL4Doc* document, CQuenlor2WorkArea* area) {
    RunDocumentLink* link = GetRunDocumentLink();
    double east = 0, west = 0, north = 0, south = 0;
    // The lines are written only for an area that differs from the default and has bounds. With no
    // link, document or area the block is left out, and that is not an error.
    if (link && document && area && !link->IsDefaultAnalysisArea(*document, *area) &&
        link->GetAnalysisAreaBounds(*area, east, west, north, south)) {
        Line(text, Format("ANALYSIS_AREA_EAST: %lf", east));
        Line(text, Format("ANALYSIS_AREA_WEST: %lf", west));
        Line(text, Format("ANALYSIS_AREA_NORTH: %lf", north));
        Line(text, Format("ANALYSIS_AREA_SOUTH: %lf", south));
    }
}

bool WriteInputsFile(const std::string& folder, const std::string& text, std::string& path,
                     std::string& error) {
    platform::CreateFolders(folder);
    // Each call reserves a new name, so runs writing to the same folder do not overwrite each
    // other's inputs.
    path = platform::ReserveUniqueFile(folder, "Quenlor6_inputs_", ".txt", true);
    if (path.empty()) {
        error = "No inputs file can be created in " + folder + ".";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "The inputs file " + path + " cannot be written.";
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The result of closing counts as well, because buffered text may reach the disk only then and
    // a full disk can first show here. The file is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "The inputs file " + path + " cannot be written.";
        return false;
    }
    return true;
}

bool SameDay(const DailyLine& line, const OleDateTime& t) {
    // The year is not compared, as a daily line gives only month and day; an invalid time matches
    // nothing.
    return t.IsValid() && line.month == t.GetMonth() && line.day == t.GetDay();
}

void FindPeriodLines(const std::vector<DailyLine>& lines, const OleDateTime& start, const OleDateTime& end,
                     long& startLine, long& endLine) {
    // Each index is that of the last matching line, or -1 when the day does not occur. The order
    // of the two is left for the caller to check.
    startLine = endLine = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (SameDay(lines[i], start))
            startLine = static_cast<long>(i);
        if (SameDay(lines[i], end))
            endLine = static_cast<long>(i);
    }
}

} // namespace inputsfile

namespace {

using namespace inputsfile;

void AppendBlock(std::string& text, const char* keyword, const std::vector<DailyLine>& lines, size_t first,
                 size_t last, bool metric) {
    Line(text, "");
    Line(text, Format("%s: %d", keyword, static_cast<int>(last - first + 1)));
    // The lines are data: copied as they are, never used as a format.
    for (size_t i = first; i <= last; ++i)
        Line(text, lines[i].text);
    Line(text, "");
    Line(text, Format("%s_UNITS: %s", keyword, metric ? "Metric" : "English"));
}

// The day before the start through the day after the end; the count names the lines written.
bool AppendDailyFiles(std::string& text, const CRunInputs& inputs, std::string& error) {
    const OleDateTime& start = inputs.conditioningStart;
    const OleDateTime& end = inputs.conditioningEnd;
    std::vector<DailyLine> weather;
    bool weatherMetric = false;
    // Both files are read and both ranges found before anything is appended, so a refusal adds no
    // half block to the text.
    if (!ReadDailyFile(inputs.weatherFile, true, weather, weatherMetric, &error))
        return false;
    std::vector<DailyLine> wind;
    bool windMetric = false;
    if (!ReadDailyFile(inputs.windFile, false, wind, windMetric, &error))
        return false;

    long startLine = -1, endLine = -1;
    FindPeriodLines(weather, start, end, startLine, endLine);
    // An end before the start is refused too, which happens when a period runs over the new year
    // in a file ordered from January.
    if (startLine < 0 || endLine < 0 || endLine < startLine) {
        error = "The weather file does not cover the conditioning period.";
        return false;
    }
    // One extra day on each side where the file has it: in 10 lines, days at 3 and 6 give 2 to 7,
    // and days at 0 and 9 stay 0 to 9. The file is not empty here, since both days were found, so
    // size() - 1 cannot wrap.
    const size_t weatherFirst = static_cast<size_t>(std::max(startLine - 1, 0L));
    const size_t weatherLast = std::min(static_cast<size_t>(endLine) + 1, weather.size() - 1);

    // The wind range is found by date rather than by stepping one line, because a day can have
    // several wind lines; a step of one would take only part of the neighbouring day.
    const OleDateTime dayBefore = start - platform::OleDateTimeSpan(1, 0, 0, 0);
    const OleDateTime dayAfter = end + platform::OleDateTimeSpan(1, 0, 0, 0);
    auto firstOf = [&wind](const OleDateTime& t) {
        for (size_t i = 0; i < wind.size(); ++i)
            if (SameDay(wind[i], t))
                return static_cast<int>(i);
        return -1;
    };
    auto lastOf = [&wind](const OleDateTime& t) {
        // Counts down with the test before the decrement, so the unsigned index stops at 0 without
        // wrapping.
        for (size_t i = wind.size(); i-- > 0;)
            if (SameDay(wind[i], t))
                return static_cast<int>(i);
        return -1;
    };
    int windFirst = firstOf(dayBefore);
    // Without the day before, the range begins at the start day's first line; in the same way it
    // ends at the end day's last line when the day after is absent. Only a period day that is
    // missing as well leads to a refusal.
    if (windFirst < 0)
        windFirst = firstOf(start);
    int windLast = lastOf(dayAfter);
    if (windLast < 0)
        windLast = lastOf(end);
    if (windFirst < 0 || windLast < 0 || windLast < windFirst) {
        error = "The wind file does not cover the conditioning period.";
        return false;
    }
    AppendBlock(text, "WEATHER_DATA", weather, weatherFirst, weatherLast, weatherMetric);
    AppendBlock(text, "WIND_DATA", wind, static_cast<size_t>(windFirst), static_cast<size_t>(windLast),
                windMetric);
    return true;
}

void AppendWind(std::string& text, const CRunInputs& in) {
    switch (in.windMode) {
    case 0:
    case 4:
        Line(text, Format("WIND_SPEED: %d", in.windSpeed));
        Line(text, Format("WIND_DIRECTION: %d", in.windDirection));
        break;
    case 1:
    case 3:
        Line(text, Format("WIND_SPEED: %d", in.windSpeed));
        // In these modes WIND_DIRECTION holds a code, -1 for mode 1 and -2 for mode 3, so the
        // direction in degrees moves to the line after it.
        Line(text, Format("WIND_DIRECTION: %d", in.windMode == 1 ? -1 : -2));
        Line(text, Format("DEFAULT_UPHILL_DOWNHILL_DIRECTION: %d", in.windDirection));
        break;
    case 2:
        Line(text, Format("GRIDDED_WIND_SPEED_FILE: %s", in.windSpeedGridFile.c_str()));
        Line(text, Format("GRIDDED_WINDS_DIRECTION_FILE: %s", in.windDirectionGridFile.c_str()));
        // Written beside the grid files as well, so the file has a single speed and direction in
        // every mode handled here.
        Line(text, Format("WIND_SPEED: %d", in.windSpeed));
        Line(text, Format("WIND_DIRECTION: %d", in.windDirection));
        break;
    default:
        // An unknown mode writes no wind line at all, not even the units.
        return;
    }
    Line(text,
         Format("WIND_SPEED_UNITS: %d (%s)", in.windSpeedUnits, GetWindSpeedUnitsText(in.windSpeedUnits)));
    // Mode 4 shares the speed and direction lines with mode 0; what sets it apart is the request
    // below to generate gridded winds, and the diurnal lines can follow only that request.
    if (in.windMode != 4)
        return;
    Line(text, "GRIDDED_WINDS_GENERATE: Yes");
    Line(text, Format("GRIDDED_WINDS_RESOLUTION: %d", in.griddedWindResolution));
    if (!in.diurnal)
        return;
    const OleDateTime& t = in.diurnalDateTime;
    Line(text, "GRIDDED_WINDS_DIURNAL: Yes");
    Line(text, "GRIDDED_WINDS_DIURNAL_AIRTEMP: " + platform::FormatExact("%f", in.diurnalAirTemperature));
    Line(text, "GRIDDED_WINDS_DIURNAL_CLOUDCOVER: " + platform::FormatExact("%f", in.diurnalCloudCover));
    // The year is always 2000, whatever the run's date holds: 3 June gives "06 03 2000".
    Line(text, Format("GRIDDED_WINDS_DIURNAL_DATE:  %02d %02d 2000", t.GetMonth(), t.GetDay()));
    // Seconds come first and hours last: 14:05:30 is written as "30 05 14".
    Line(text,
         Format("GRIDDED_WINDS_DIURNAL_TIME:  %d %02d %02d", t.GetSecond(), t.GetMinute(), t.GetHour()));
}

void AppendOutputs(std::string& text, const CRunOutputs& o, int windMode) {
    Line(text, "#SELECTED QUENLOR OUTPUTS");
    // The order here is the order in the file. Spot vectors also ask for MAXSPOT, so choosing them
    // alone still requests that layer, and the two wind grids follow from mode 4 rather than from
    // a choice of output.
    const std::pair<bool, const char*> keywords[] = {
        {o.flameLength, "FLAMELENGTH:"},
        {o.intensity, "INTENSITY:"},
        {o.spreadRate, "SPREADRATE:"},
        {o.heatArea, "HEATAREA:"},
        {o.crownState, "CROWNSTATE:"},
        {o.crownFractionBurned, "CROWNFRACTIONBURNED:"},
        {o.solarRadiation, "SOLARRADIATION:"},
        {o.fuelMoisture1, "FUELMOISTURE1:"},
        {o.fuelMoisture10, "FUELMOISTURE10:"},
        {o.fuelMoisture100, "FUELMOISTURE100:"},
        {o.fuelMoisture1000, "FUELMOISTURE1000:"},
        {o.midflame, "MIDFLAME:"},
        {o.horizRate, "HORIZRATE:"},
        {o.maxSpreadDir, "MAXSPREADDIR:"},
        {o.maxSpot || o.maxSpotVectors, "MAXSPOT:"},
        {o.maxSpotDir, "MAXSPOT_DIR:"},
        {o.maxSpotDx, "MAXSPOT_DX:"},
        {windMode == 4, "WINDDIRGRID:"},
        {windMode == 4, "WINDSPEEDGRID:"},
        {o.ellipseA, "ELLIPSEDIM_A:"},
        {o.ellipseB, "ELLIPSEDIM_B:"},
        {o.ellipseC, "ELLIPSEDIM_C:"},
        {o.spreadVectors, "#SPREAD_VECTORS"},
        {o.maxSpotVectors, "#MAX_SPOT_VECTORS"},
    };
    for (const auto& [selected, keyword] : keywords)
        if (selected)
            Line(text, keyword);
    Line(text, "#END SELECTED QUENLOR OUTPUTS");
}

} // namespace

std::string CRun::GetTemporaryFolder() {
    std::string folder = GetThemeTempFolder();
    // Drops every trailing slash but keeps a lone "/", which would otherwise become an empty path:
    // "/tmp//" gives "/tmp".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Builds the whole text in memory and touches no output file. Only the conditioning data can make
// it fail; the text then holds the part built so far and must not be used.
bool CRun::BuildQuenlorInputsText(std::string& text, std::string& error) const {
    text.clear();
    error.clear();
    Line(text, "Quenlor-Inputs-File-Version-1");
    AppendFuelMoistures(text, inputs.fuelMoistureFile);
    if (const std::string fuels = CustomFuelsInUse(); !fuels.empty()) {
        Line(text, "");
        Line(text, "CUSTOM_FUELS_FILE: " + fuels);
    }
    // Without conditioning neither the period nor any weather is written, and the weather files
    // are not opened, so their names may be empty or out of date.
    if (!inputs.noConditioning) {
        Line(text, PeriodLine("CONDITIONING_PERIOD_START", inputs.conditioningStart));
        Line(text, PeriodLine("CONDITIONING_PERIOD_END", inputs.conditioningEnd));
        const bool ok = inputs.useWeatherStream ? AppendWeatherStream(text, inputs, error)
                                                : AppendDailyFiles(text, inputs, error);
        if (!ok)
            return false;
    }
    AppendWind(text, inputs);
    Line(text, "FOLIAR_MOISTURE_CONTENT: " + platform::FormatExact("%f", inputs.foliarMoisture));
    Line(text,
         outputs.crownFireMethod == 0 ? "CROWN_FIRE_METHOD: Finney" : "CROWN_FIRE_METHOD: ScottReinhardt");
    if (outputs.fixedSpreadDirection)
        Line(text, Format("SPREAD_DIRECTION_FROM_NORTH: %d", outputs.spreadDirectionFromNorth));
    Line(text, Format("NUMBER_PROCESSORS: %d", outputs.processors));
    // The storage path goes with outputs kept on disk; with memory outputs neither line is
    // written.
    if (!outputs.useMemoryOutputs) {
        Line(text, "USE_MEMORY_OUTPUTS: 0");
        Line(text, "TEMP_STORAGE_PATH: " + GetTemporaryFolder());
    }
    AppendAnalysisArea(text, document, analysisArea);
    AppendOutputs(text, outputs, inputs.windMode);
    return true;
}

bool CRun::WriteQuenlorInputsFile(std::string& path) {
    std::string error;
    // For callers that need only success or failure; the reason is dropped here.
    return WriteQuenlorInputsFile(path, error);
}

bool CRun::WriteQuenlorInputsFile(std::string& path, std::string& error) {
    path.clear();
    std::string text;
    // The text must be complete before a file is made, so refused weather leaves no file behind
    // and `path` empty. After a failed write `path` may still name the reserved file, so go by the
    // return value.
    return BuildQuenlorInputsText(text, error) && WriteInputsFile(GetTemporaryFolder(), text, path, error);
}
