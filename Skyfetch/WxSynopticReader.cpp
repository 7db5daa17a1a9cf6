// The station-data API's CSV time series: every line read whole, or the answer refused naming it.

#include "Skyfetch/Csv.h"
#include "Skyfetch/WxAnswer.h"
#include "Skyfetch/WxRequest.h"
#include "Skyfetch/WxTimeZone.h"
#include "platform/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <sstream>

using platform::OleDateTime;
using platform::OleDateTimeSpan;
using namespace wxanswer;

namespace {

// Called with the arguments swapped for the end of the period, so both its start and its end hour
// belong to it.
bool SameTimeOrLater(const OleDateTime& a, const OleDateTime& b) {
    return a == b || a > b;
}

} // namespace

// Splits the answer into lines, finds the header, turns each data row into an hourly record,
// settles which clock the times follow, then cuts the records to the period, adds the forecast and
// writes. It returns -4 without a header line, -1 when a needed column is missing, AnswerDamaged
// for a row that does not read, StreamForecastGap for a gap before the forecast, and otherwise the
// result of WriteCheckedWxs. A damaged row returns before the clock members below are set.
int WxRequest::ConvertSynopticCsv(const std::string& answer, const std::string& forecastAnswer) {
    const std::string label = SourceLabel(WxSourceSynoptic);
    const ConvertingAnswers converting(*this, answer, &forecastAnswer);
    // An empty answer passes by this check and ends as -4 below, since it has no lines.
    if (!answer.empty() && !AnswerIsWhole(answer, true, label))
        return AnswerDamaged;
    std::vector<std::string> lines;
    {
        std::istringstream in(answer);
        for (std::string line; std::getline(in, line);) {
            // getline leaves the carriage return of a CRLF ending, which would otherwise stick to
            // the last cell. Blank lines are kept too, so that i + 1 stays the line's number in
            // the answer.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    // The line count stands for "no header found". The header is the first line longer than four
    // characters that does not begin with '#'.
    size_t headerLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > 4 && lines[i][0] != '#') {
            headerLine = i;
            break;
        }
    if (headerLine == lines.size())
        return -4;
    std::istringstream headerStream(lines[headerLine]);
    const std::vector<std::string> header = SplitCsvLine(headerStream);
    const int stationColumn = FindCsvColumnByPrefix("Station_ID", header);
    const int timeColumn = FindCsvColumnByPrefix("Date_Time", header);
    const int temperatureColumn = FindCsvColumnByPrefix("air_temp", header);
    const int humidityColumn = FindCsvColumnByPrefix("relative_humidity", header);
    const int speedColumn = FindCsvColumnByPrefix("wind_speed", header);
    const int directionColumn = FindCsvColumnByPrefix("wind_direction", header);
    const int gustColumn = FindCsvColumnByPrefix("wind_gust", header);
    const int peakDirectionColumn = FindCsvColumnByPrefix("peak_wind_direction", header);
    const int solarColumn = FindCsvColumnByPrefix("solar_radiation", header);
    const int precipColumn = FindCsvColumnByPrefix("precip_accum", header);
    const bool gusts = gustWinds == 1;
    // The two gust columns are needed only when gusts are asked for. Otherwise their index may be
    // negative, so every use of them below sits behind the gusts flag.
    if (stationColumn < 0 || timeColumn < 0 || temperatureColumn < 0 || humidityColumn < 0 ||
        speedColumn < 0 || directionColumn < 0 || solarColumn < 0 || precipColumn < 0 ||
        (gusts && (gustColumn < 0 || peakDirectionColumn < 0)))
        return -1;

    std::vector<WxObservation> list;
    // Starts far above a real reading so that the first row's difference is negative and gives no
    // rain: 12.5 less 10000000 counts as 0.
    double previousAccumulation = 10000000.0;
    // The offset from UTC the times of the period's last row carry, if any.
    bool periodRow = false;
    std::optional<int> periodOffset;
    OleDateTime periodTime;
    for (size_t i = headerLine + 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // all_of is true for an empty line, so line[0] is read only when there is a character.
        if (std::all_of(line.begin(), line.end(),
                        [](char c) { return std::isspace(static_cast<unsigned char>(c)); }) ||
            line[0] == '#')
            continue;
        std::string fault;
        // Captures fault by reference, so the text must be set before the call. The number shown
        // counts from 1 and includes comment and blank lines.
        auto damaged = [&]() {
            Damaged(platform::Format("Line %d of the %s's answer %s", static_cast<int>(i + 1), label.c_str(),
                                     fault.c_str()),
                    ShownLine(line));
            return AnswerDamaged;
        };
        std::istringstream rowStream(line);
        const std::vector<std::string> cells = SplitCsvLine(rowStream);
        // Equal counts make every column index found in the header valid for this row, so the
        // cells below are read without a further range check.
        if (cells.size() != header.size()) {
            fault = platform::Format("has %d cells where the header has %d", static_cast<int>(cells.size()),
                                     static_cast<int>(header.size()));
            return damaged();
        }
        // The units line under the header has no time.
        if (i == headerLine + 1 && cells[timeColumn].empty())
            continue;
        const OleDateTime parsed = ParseIsoTime(cells[timeColumn]);
        if (!parsed.IsValid()) {
            fault = "holds the time \"" + ShownLine(cells[timeColumn]) + "\", which is not in the calendar";
            return damaged();
        }
        // A cell the station left empty is a value not measured; any other must be a number whole.
        auto number = [&](int column, double& value) {
            const std::string& cell = cells[static_cast<size_t>(column)];
            // The value is left as it was, so the default given at its declaration stands.
            if (cell.empty())
                return true;
            if (!ReadFieldNumber(cell, value)) {
                fault = "holds " + ShownLine(header[static_cast<size_t>(column)]) + " \"" + ShownLine(cell) +
                        "\", which is not a number of weather";
                return false;
            }
            return true;
        };
        double temperature = WxMissingValue, humidity = WxMissingValue, speed = WxMissingValue;
        double direction = 0, solar = 0, accumulation = 0, gust = WxMissingValue,
               peakDirection = WxMissingValue;
        // The tests stop at the first bad cell, which is the one fault names. They run before the
        // row can be left out below, so a bad number refuses the answer even in a row without a
        // temperature.
        if (!number(temperatureColumn, temperature) || !number(humidityColumn, humidity) ||
            !number(speedColumn, speed) || !number(directionColumn, direction) ||
            !number(solarColumn, solar) || !number(precipColumn, accumulation) ||
            (gusts && !number(gustColumn, gust)) || (gusts && !number(peakDirectionColumn, peakDirection)))
            return damaged();
        // An hour without temperature, humidity or wind speed is left out; the hours so skipped
        // are said when the stream is written.
        if (cells[temperatureColumn].empty() || cells[humidityColumn].empty() || cells[speedColumn].empty())
            continue;
        WxObservation record;
        // Minutes and seconds are dropped: a reading at 14:53 belongs to 14:00.
        record.time =
            OleDateTime(parsed.GetYear(), parsed.GetMonth(), parsed.GetDay(), parsed.GetHour(), 0, 0);
        record.temperature = static_cast<int32_t>(std::round(temperature));
        record.humidity = static_cast<int32_t>(std::round(humidity));
        record.windSpeed = static_cast<int32_t>(std::round(speed));
        record.windDirection = static_cast<int32_t>(std::round(direction));
        record.solarRadiation = static_cast<int32_t>(std::round(solar));
        // The column is a running total, so the hour's rain is the rise since the last row kept:
        // 12.5 then 12.7 gives 0.2. A falling total, as after a gauge reset, gives 0. Rows left
        // out above do not move previousAccumulation, so their rise goes to the next kept row.
        const double hourly = accumulation - previousAccumulation;
        record.hourlyPrecip = hourly >= 0 ? hourly : 0.0;
        previousAccumulation = accumulation;
        record.latitude = latitude;
        record.longitude = longitude;
        record.answerLine = static_cast<int32_t>(i + 1);
        record.utcOffsetMinutes = wxzone::IsoTimeOffsetMinutes(cells[timeColumn]);
        if (gusts) {
            // An empty gust cell means no gust was measured: the sustained speed stands.
            if (!cells[gustColumn].empty() && gust > record.windSpeed)
                record.windSpeed = static_cast<int32_t>(std::round(gust));
            record.windDirection =
                cells[peakDirectionColumn].empty() ? 0 : static_cast<int32_t>(std::round(peakDirection));
        }
        // Several rows of one hour become one record: the later row's readings stand and the rain
        // is added up, so 0.2 at 14:15 and 0.1 at 14:55 give 0.3.
        if (!list.empty()) {
            const WxObservation& last = list.back();
            if (last.time.GetHour() == record.time.GetHour() &&
                last.time.GetDayOfYear() == record.time.GetDayOfYear()) {
                record.hourlyPrecip += last.hourlyPrecip;
                // Rows of one clock hour at other offsets: the hour the clock repeated when
                // daylight time ended.
                record.repeatedHour =
                    last.repeatedHour || (last.utcOffsetMinutes && record.utcOffsetMinutes &&
                                          *last.utcOffsetMinutes != *record.utcOffsetMinutes);
                // last refers to the element removed here, so everything needed from it must be
                // read before this.
                list.pop_back();
            }
        }
        // Each row in the period overwrites these, so the last one decides, even when it carries
        // no offset and earlier rows did.
        if (SameTimeOrLater(record.time, startTime) && SameTimeOrLater(endTime, record.time)) {
            periodRow = true;
            periodOffset = wxzone::IsoTimeOffsetMinutes(cells[timeColumn]);
            periodTime = record.time;
        }
        list.push_back(record);
    }
    // The rows' own offsets place them; rows without one, the station's zone.
    if (periodRow && periodOffset) {
        // The present's offset is the last row's, unless the station's zone agrees with that row
        // and tells of a clock change since.
        const wxzone::Zone* zone = stationTimeZone.empty() ? nullptr : ZoneNamed(stationTimeZone);
        // Local time less the offset is UTC, and the span counts days: for 14:00 at -420 minutes,
        // taking away -420/1440 of a day gives 21:00. This asks what the zone's offset was at that
        // moment.
        const std::optional<int> zoneThen =
            zone ? zone->OffsetMinutes(periodTime - OleDateTimeSpan(*periodOffset / 1440.0)) : std::nullopt;
        // An empty zoneThen never equals periodOffset, which holds a value here, so a zone that
        // cannot tell or disagrees leaves zoneNow empty.
        const std::optional<int> zoneNow =
            zone && zoneThen == periodOffset
                ? zone->OffsetMinutes(presentUtc ? *presentUtc : wxzone::UtcNow())
                : std::nullopt;
        clockFrom = ClockFrom::AnswerTimes;
        clockOffsetMinutes = zoneNow ? *zoneNow : *periodOffset;
        // Else the clock changes since that row as the clocks of most zones of its offset change.
        const OleDateTime rowUtc = periodTime - OleDateTimeSpan(*periodOffset / 1440.0);
        // A set presentUtc takes the place of the system clock, here as above.
        const OleDateTime present = presentUtc ? *presentUtc : wxzone::UtcNow();
        // Used only when the zone gave no answer and the row lies less than 366 days in the past;
        // otherwise the row's own offset stays. The present is shifted by that offset so both ends
        // of the span are on the row's clock.
        if (!zoneNow && rowUtc < present && (present - rowUtc).GetSpan() < 366)
            clockOffsetMinutes =
                wxzone::ClockChangeHours(periodTime, present + OleDateTimeSpan(*periodOffset / 1440.0), true,
                                         *periodOffset)
                    .OffsetAt(rowUtc, *periodOffset, present);
        // A zone that agrees with the rows names the hours by its clock: none it skipped.
        if (zoneNow)
            clockZone = stationTimeZone;
    } else {
        // Reached when no row fell in the period or its last one had no offset.
        UseStationZone();
    }
    // Runs on the whole list, before the cut to the period, so rows outside the period are still
    // there for it.
    ComputeCloudCover(list);
    std::vector<WxObservation> period;
    for (const WxObservation& record : list)
        if (SameTimeOrLater(record.time, startTime) && SameTimeOrLater(endTime, record.time))
            period.push_back(record);
    AppendForecast(period, forecastAnswer);
    // A gap ends the work before the filling and the writing, so no stream is written from here.
    if (forecastGapHours > 0)
        return StreamForecastGap;
    FillMissingPrecipitation(period);
    return WriteCheckedWxs(period);
}
