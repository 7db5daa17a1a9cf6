// The fire-growth engine's inputs file, written from the run's settings.
#include "Quenlor6/runs/InputsFileBlocks.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using inputsfile::Line;
using platform::Format;
using platform::FormatExact;
using platform::OleDateTime;

namespace {

// Half a second, in days.
constexpr double HalfSecondDays = 5.787037037037037e-6;

// Records from the last one at or before the conditioning start (never before the first record)
// through the first one at or after the end (else the last record). An unreadable stream gives an
// empty block.
void AppendStream(std::string& text, const CRunInputs& inputs) {
    WxStream stream;
    // A negative result means the file did not read. The fresh stream then gives a block with
    // RAWS: 0, whatever Read may have filled in before it failed.
    if (stream.Read(inputs.weatherStreamFile) < 0)
        stream = WxStream();
    const std::vector<WxRecord>& records = stream.records;
    const double start = inputs.conditioningStart.GetContinuousDays();
    const double end = inputs.conditioningEnd.GetContinuousDays();
    // The defaults span the whole stream, so if no record reaches the end the window runs to the
    // last one. An empty stream is tested first because size() - 1 would wrap round.
    size_t first = 0, last = records.empty() ? 0 : records.size() - 1;
    bool found = false;
    // Looks for the first valid record strictly later than the start and steps back one. With
    // records at 10:00, 11:00 and 12:00 and a start of 11:00, the 12:00 record at index 2 stops
    // the search and first becomes 1, the 11:00 record.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].time.IsValid() && records[i].time.GetContinuousDays() > start) {
            first = i > 0 ? i - 1 : 0;
            found = true;
            break;
        }
    // No valid record is later than the start, so the block holds just the last record.
    if (!found && !records.empty())
        first = records.size() - 1;
    for (size_t i = first; i < records.size(); ++i) {
        const double t = records[i].time.GetContinuousDays();
        // Times are fractions of a day held as doubles, so a record at the very end time can come
        // out slightly below it. Without the tolerance that record would be passed over and one
        // more written.
        if (records[i].time.IsValid() && (t > end || std::fabs(t - end) <= HalfSecondDays)) {
            last = i;
            break;
        }
    }
    Line(text,
         Format("RAWS_ELEVATION: %d", records.empty() && !stream.elevationFound ? 0 : stream.elevation));
    Line(text, Format("RAWS_UNITS: %s", stream.IsMetric() ? "Metric" : "English"));
    const int count = records.empty() ? 0 : static_cast<int>(last - first + 1);
    Line(text, Format("RAWS: %d", count));
    // The rain as the stream holds it: hundredths, or the thousandths of a converted stream.
    const int decimals = PrecipitationDecimals(records);
    for (int k = 0; k < count; ++k) {
        const WxRecord& r = records[first + static_cast<size_t>(k)];
        const bool valid = r.time.IsValid();
        // A record without a valid time keeps its line, with -1 in each date and time field, so
        // the lines still match the count above. Hour and minute are joined into four digits: 9:05
        // is written 0905.
        Line(text, Format("%d %d %d %02d%02d %d %d %.*lf %d %d %d ", valid ? r.time.GetYear() : -1,
                          valid ? r.time.GetMonth() : -1, valid ? r.time.GetDay() : -1,
                          valid ? r.time.GetHour() : -1, valid ? r.time.GetMinute() : -1, r.temperature,
                          r.relativeHumidity, decimals, r.precipitation, r.windSpeed, r.windDirection,
                          r.cloudCover));
    }
}

// The block of the lines first..last that exist; the count is the number of lines written.
void AppendWindow(std::string& text, const char* keyword, const std::vector<inputsfile::DailyLine>& lines,
                  long first, long last, bool metric) {
    // Clamping lets callers ask for a line before the first or past the last. A call with 0 and -1
    // asks for nothing, which writes a count of 0 but still the units line.
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(lines.size()) - 1);
    Line(text, "");
    Line(text, Format("%s: %d", keyword, last >= first ? static_cast<int>(last - first + 1) : 0));
    for (long i = first; i <= last; ++i)
        Line(text, lines[static_cast<size_t>(i)].text);
    Line(text, "");
    Line(text, Format("%s_UNITS: %s", keyword, metric ? "Metric" : "English"));
}

// A day either side of the conditioning period from the daily weather and wind files; false with
// the file (and the line) that does not read.
bool AppendDaily(std::string& text, const CRunInputs& inputs, std::string& error) {
    std::vector<inputsfile::DailyLine> weather, wind;
    bool weatherMetric = false, windMetric = false;
    if (!inputsfile::ReadDailyFile(inputs.weatherFile, true, weather, weatherMetric, &error) ||
        !inputsfile::ReadDailyFile(inputs.windFile, false, wind, windMetric, &error))
        return false;
    const OleDateTime& start = inputs.conditioningStart;
    const OleDateTime& end = inputs.conditioningEnd;
    long startLine = -1, endLine = -1;
    inputsfile::FindPeriodLines(weather, start, end, startLine, endLine);
    if (startLine < 0 || endLine < startLine)
        AppendWindow(text, "WEATHER_DATA", weather, 0, -1, weatherMetric);
    else
        AppendWindow(text, "WEATHER_DATA", weather, startLine - 1, endLine + 1, weatherMetric);

    const OleDateTime before = start - platform::OleDateTimeSpan(1, 0, 0, 0);
    const OleDateTime after = end + platform::OleDateTimeSpan(1, 0, 0, 0);
    long windFirst = -1, windLast = -1;
    // A day can have several wind lines. The first match is kept for the day before and the last
    // match for the day after, so a period from the 5th to the 7th takes in the first line of the
    // 4th through the last line of the 8th.
    for (size_t i = 0; i < wind.size(); ++i) {
        if (windFirst < 0 && SameDay(wind[i], before))
            windFirst = static_cast<long>(i);
        if (SameDay(wind[i], after))
            windLast = static_cast<long>(i);
    }
    // Files that begin on the start day or end on the end day: the window stops at their edges.
    for (size_t i = 0; windFirst < 0 && i < wind.size(); ++i)
        if (SameDay(wind[i], start))
            windFirst = static_cast<long>(i);
    // Walks backwards to get the end day's last line. The index is tested before it is lowered, so
    // the body runs from the last index down to 0.
    for (size_t i = wind.size(); windLast < 0 && i-- > 0;)
        if (SameDay(wind[i], end))
            windLast = static_cast<long>(i);
    if (windFirst < 0 || windLast < windFirst)
        AppendWindow(text, "WIND_DATA", wind, 0, -1, windMetric);
    else
        AppendWindow(text, "WIND_DATA", wind, windFirst, windLast, windMetric);
    return true;
}

} // namespace

// Composes the text from the settings and the weather files without changing the run, so both the
// launch and the run log can call it. On false the text may be partly filled and must not be used.
bool CRun::BuildVantrelInputsText(std::string& text, std::string& error) const {
    text.clear();
    error.clear();
    const VantrelInputs& v = vantrel;
    if (v.burnPeriods.empty()) {
        error = "The run has no burn period.";
        return false;
    }
    Line(text, "Vantrel-Inputs-File-Version-1");
    inputsfile::AppendFuelMoistures(text, inputs.fuelMoistureFile);
    if (const std::string fuels = CustomFuelsInUse(); !fuels.empty()) {
        Line(text, "");
        Line(text, "CUSTOM_FUELS_FILE: " + fuels);
    }
    // The engine reads these with their decimals: a time step of 30.5 is not 30.
    Line(text, "VANTREL_TIMESTEP: " + FormatExact("%.0f", v.timeStep));
    Line(text, "VANTREL_DISTANCE_RES: " + FormatExact("%.0f", v.distanceResolution));
    Line(text, "VANTREL_PERIMETER_RES: " + FormatExact("%.0f", v.perimeterResolution));
    Line(text, "VANTREL_SPOT_GRID_RESOLUTION: " + FormatExact("%.0f", v.spotGridResolution));
    Line(text, "VANTREL_SPOT_PROBABILITY: " + FormatExact("%.3f", v.spotProbability));
    Line(text, Format("VANTREL_SPOT_IGNITION_DELAY: %d", v.spotIgnitionDelay));
    Line(text, "VANTREL_MINIMUM_SPOT_DISTANCE: " + FormatExact("%.0f", v.minimumSpotDistance));
    Line(text, Format("VANTREL_ACCELERATION_ON: %d", v.accelerationOn));
    Line(text, Format("VANTREL_FILL_BARRIERS: %d", v.fillBarriers));
    Line(text, Format("VANTREL_BURN_PERIODS: %d", v.GetBurnPeriodCount()));
    // The end is written as the last minute before the end hour: hour 18 gives 1800 - 41 = 1759.
    for (const BurnPeriod& p : v.burnPeriods)
        Line(text, Format("%d %d %d %d", p.month, p.day, p.startHour * 100, p.endHour * 100 - 41));
    if (!v.rosAdjustFile.empty())
        Line(text, "ROS_ADJUST_FILE: " + v.rosAdjustFile);
    const BurnPeriod& first = v.burnPeriods.front();
    const BurnPeriod& last = v.burnPeriods.back();
    // The run's span comes from the first and last entries, not from a search for the earliest and
    // latest, so burnPeriods must be in time order.
    Line(text, Format("VANTREL_START_TIME: %d %d %d", first.month, first.day, first.startHour * 100));
    Line(text, Format("VANTREL_END_TIME: %d %d %d", last.month, last.day, last.endHour * 100 - 41));
    Line(text, "FOLIAR_MOISTURE_CONTENT: " + FormatExact("%f", inputs.foliarMoisture));
    Line(text,
         outputs.crownFireMethod == 0 ? "CROWN_FIRE_METHOD: Finney" : "CROWN_FIRE_METHOD: ScottReinhardt");
    Line(text, "VANTREL_IGNITION_FILE: " + v.ignitionFile);
    if (!v.barrierFile.empty())
        Line(text, "VANTREL_BARRIER_FILE: " + v.barrierFile);
    // An unreadable stream still gives a block with no records, but a daily file that does not
    // read fails the whole build.
    if (inputs.useWeatherStream)
        AppendStream(text, inputs);
    else if (!AppendDaily(text, inputs, error))
        return false;
    if (inputs.windMode == 4) {
        Line(text, "GRIDDED_WINDS_GENERATE: Yes");
        Line(text, Format("GRIDDED_WINDS_RESOLUTION: %d", inputs.griddedWindResolution));
        if (inputs.diurnal)
            Line(text, "GRIDDED_WINDS_DIURNAL: Yes");
    }
    if (inputs.windMode == 5 && !v.atmFile.empty())
        Line(text, "VANTREL_ATM_FILE: " + v.atmFile);
    inputsfile::AppendAnalysisArea(text, document, analysisArea);
    return true;
}

// The path is cleared first, so that a name in it after a failure tells LaunchVantrel there may be
// a file to remove.
bool CRun::WriteVantrelInputsFile(std::string& path, std::string& error) {
    path.clear();
    std::string text;
    return BuildVantrelInputsText(text, error) &&
           inputsfile::WriteInputsFile(GetTemporaryFolder(), text, path, error);
}
