/*
 * Carries a run's wind grid resolution and diurnal weather settings between the run's inputs and
 * an options window. Init copies the settings into the object's values, the window edits them, and
 * ApplyToRun writes them back. UseConditioningPeriodEnd replaces the date and time with the end of
 * the conditioning period and looks up temperature and cloud cover for that moment, from the
 * weather stream or through TemperatureAt and CloudCoverAt from the daily files. The free
 * functions work out grid limits and sizes from a run alone. ExchangeIn and ExchangeOut do nothing
 * without a window, so the rules also work on their own.
 */
#include "Quenlor6/runsetup/ZephyrionRules.h"

#include "Quenlor6/common/CheckedNumbers.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/InputsFileBlocks.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/FuelMoisturesRules.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

using platform::OleDateTime;

namespace {

// The division truncates toward zero, so 24 gives 216 / 5 = 43, then 75, and -1 gives 31. The
// clamp comes before the cast so the narrowing cannot wrap.
int CelsiusToFahrenheit(int celsius) {
    // Temperatures come from files unchecked; int64 keeps the product defined.
    const int64_t f = static_cast<int64_t>(celsius) * 9 / 5 + 32;
    return static_cast<int>(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
}

// Counts a partly covered cell as a whole one: 1000 / 90 is 11.1, so 12 cells. Zero, negative and
// NaN quotients give 0. The cap is one below the int maximum to leave room for the added cell.
int64_t CeilDivide(double length, int resolution) {
    const double cells = length / resolution;
    if (!(cells > 0))
        return 0;
    // Far past any grid the engine could make, and still an int of the page.
    const double whole = std::min(std::floor(cells), double{std::numeric_limits<int32_t>::max() - 1});
    return static_cast<int64_t>(whole) + (cells > whole ? 1 : 0);
}

// The options' air temperature range (degrees Fahrenheit, the spin's limits).
constexpr int LowestAirTemperatureF = -100;
constexpr int HighestAirTemperatureF = 200;

// hhmm as hundredths of an hour.
double DecimalHours(int hhmm) {
    // Minutes become hundredths so that times can be subtracted: 1430 gives 1400 + 50 = 1450.
    return (hhmm / 100) * 100 + (hhmm % 100) * 10.0 / 6.0;
}

struct DayWeather {
    bool found = false;
    // Times are hhmm as read from the file; temperatures stay in the file's own unit.
    int minTime = 0, maxTime = 0, minTemp = 0, maxTemp = 0;
};

} // namespace

// The result is at least 1, which keeps a resolution that passed this minimum usable as a divisor.
// Without a document it is 90.
int WindGridMinimumResolution(const CRun* run) {
    if (!run || !run->document)
        return 90;
    return std::max(1, run->document->GetDefaultWindGridResolution());
}

// On false the three outputs keep their earlier values. An area 1000 high and 2500 wide at
// resolution 90 gives 12 rows, 28 columns and 336 cells.
bool ComputeWindGridSize(const CRun* run, int resolution, int& rows, int& columns, int64_t& cells) {
    if (!run || !run->analysisArea || resolution <= 0)
        return false;
    const CQuenlor2WorkArea& area = *run->analysisArea;
    rows = static_cast<int>(CeilDivide(area.North - area.South, resolution));
    columns = static_cast<int>(CeilDivide(area.East - area.West, resolution));
    // One factor is widened first, because two int counts can multiply past the int range.
    cells = static_cast<int64_t>(rows) * columns;
    return true;
}

// Writes resolution only after the text has parsed and lies within the limits, both ends included;
// a refusal shows its message here, so the caller need not.
bool TakeWindGridResolution(const std::string& text, int minimum, int& resolution) {
    int value = 0;
    if (!ParseTypedInteger(text, value)) {
        platform::GetUi().Message(EnterIntegerText);
        return false;
    }
    if (value < minimum || value > ZephyrionMaximumResolution) {
        platform::GetUi().Message(platform::Format(IntegerRangeFormat, minimum, ZephyrionMaximumResolution));
        return false;
    }
    resolution = value;
    return true;
}

bool RunLandscapeHasProjection(const CRun* run) {
    return run && run->document && run->document->HasProjection();
}

int ZephyrionRules::MinimumResolution() const {
    return WindGridMinimumResolution(run);
}

void ZephyrionRules::Init() {
    if (run) {
        const CRunInputs& in = run->inputs;
        diurnal = in.diurnal ? 1 : 0;
        resolution = in.griddedWindResolution;
        // Both come from project and run files: clamped, never converted out of range.
        airTemperature = ClampToInt32(in.diurnalAirTemperature);
        cloudCover = ClampToInt32(in.diurnalCloudCover);
        day = in.diurnalDateTime;
        time = in.diurnalDateTime;
    }
    ComputeGridSize();
    ExchangeOut();
    UpdateDiurnalControls();
}

void ZephyrionRules::ComputeGridSize() {
    ComputeWindGridSize(run, resolution, rows, columns, cells);
}

// A landscape without a projection forces the diurnal option off, not just its check box, so a
// later ApplyToRun stores it as off. Taking the conditioning end also needs a run that has
// conditioning.
void ZephyrionRules::UpdateDiurnalControls() {
    const bool projected = RunLandscapeHasProjection(run);
    diurnalCheckEnabled = projected;
    if (!projected)
        diurnal = 0;
    diurnalControlsEnabled = diurnal != 0;
    useEndEnabled = diurnal != 0 && run && !run->inputs.noConditioning;
}

void ZephyrionRules::ApplyToRun() {
    if (!run)
        return;
    CRunInputs& in = run->inputs;
    in.diurnal = diurnal != 0;
    in.griddedWindResolution = resolution;
    // The boxes show whole numbers: an imported 75.5 shown as 75 and left alone keeps its digits.
    if (airTemperature != ClampToInt32(in.diurnalAirTemperature))
        in.diurnalAirTemperature = airTemperature;
    if (cloudCover != ClampToInt32(in.diurnalCloudCover))
        in.diurnalCloudCover = cloudCover;
    // The calendar date comes from one value and the clock time from the other, since the two are
    // edited separately.
    in.diurnalDateTime = OleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(),
                                     time.GetMinute(), time.GetSecond());
}

bool ZephyrionRules::TakeResolution(const std::string& text) {
    return TakeWindGridResolution(text, MinimumResolution(), resolution);
}

void ZephyrionRules::UseConditioningPeriodEnd() {
    if (!run)
        return;
    // Typed values are taken in first; otherwise the ExchangeOut calls below would overwrite them
    // with older ones.
    ExchangeIn();
    const CRunInputs& in = run->inputs;
    const bool endUsable = in.conditioningEnd.GetStatus() != OleDateTime::Invalid;
    const bool dailyFiles = !in.weatherFile.empty() && !in.windFile.empty();
    if (!((dailyFiles && endUsable) || (!in.weatherStreamFile.empty() && endUsable))) {
        platform::GetUi().Message("Set Conditioning period first!");
        return;
    }
    day = in.conditioningEnd;
    time = in.conditioningEnd;
    if (in.useWeatherStream && !in.weatherStreamFile.empty()) {
        WxStream stream;
        stream.Read(in.weatherStreamFile);
        // The last record at or before the end wins. The loop stops at the first later record, so
        // it relies on records in time order; if none is early enough, the typed values stay.
        for (const WxRecord& record : stream.records) {
            if (record.time > in.conditioningEnd)
                break;
            airTemperature = stream.IsMetric() ? CelsiusToFahrenheit(record.temperature) : record.temperature;
            cloudCover = record.cloudCover;
        }
        ExchangeOut();
        return;
    }
    if (!in.noConditioning && !in.useWeatherStream && dailyFiles) {
        // A line the run would refuse gives no value: it is named, and the values stay as typed.
        std::string refused;
        const int temperature = TemperatureAt(in.weatherFile, in.conditioningEnd, &refused);
        // The wind file is read only when the weather file was not refused, so the message names
        // the first refused line. Both results are held in locals until then, so neither value
        // changes alone.
        const int cloud = refused.empty() ? CloudCoverAt(in.windFile, in.conditioningEnd, &refused) : 0;
        if (!refused.empty()) {
            ExchangeOut();
            platform::GetUi().Message(refused);
            return;
        }
        airTemperature = temperature;
        cloudCover = cloud;
    }
    ExchangeOut();
}

void ZephyrionRules::ExchangeIn() {
    if (window)
        window->ExchangeIn();
}

void ZephyrionRules::ExchangeOut() {
    if (window)
        window->ExchangeOut();
}

namespace {

// The data lines of a daily file as the engines and the run's writer read them; false without
// them: refused names the line they refuse, and stays empty for a file that does not open.
bool ReadDailyLines(const std::string& path, bool weather, std::vector<inputsfile::DailyLine>& lines,
                    bool& metric, std::string* refused) {
    if (!platform::LineReader().Open(path))
        return false;
    std::string error;
    if (inputsfile::ReadDailyFile(path, weather, lines, metric, &error))
        return true;
    if (refused)
        *refused = error;
    return false;
}

} // namespace

// Estimates the temperature at the given hour from daily minimums and maximums, in Fahrenheit.
// With both neighbouring days present it follows a sine curve between the extremes; otherwise it
// uses today's figures alone. It returns 0 when no lines can be read and 60 when the day is not in
// the file.
int TemperatureAt(const std::string& weatherFile, const OleDateTime& when, std::string* refused) {
    std::vector<inputsfile::DailyLine> lines;
    bool metric = false;
    if (!ReadDailyLines(weatherFile, true, lines, metric, refused))
        return 0;
    const int year = when.GetYear();
    const OleDateTime whenDay(year, when.GetMonth(), when.GetDay(), 0, 0, 0);
    // Date arithmetic finds the neighbours across month ends. Lines are then matched by month and
    // day only, as they are compared without a year.
    const OleDateTime yesterday = whenDay - platform::OleDateTimeSpan(1.0);
    const OleDateTime tomorrow = whenDay + platform::OleDateTimeSpan(1.0);
    DayWeather days[3]; // yesterday, today, tomorrow
    for (const inputsfile::DailyLine& line : lines) {
        const std::vector<int>& numbers = line.values;
        const int month = numbers[0];
        const int dayOfMonth = numbers[1];
        int slot = -1;
        if (month == whenDay.GetMonth() && dayOfMonth == whenDay.GetDay())
            slot = 1;
        else if (month == yesterday.GetMonth() && dayOfMonth == yesterday.GetDay())
            slot = 0;
        else if (month == tomorrow.GetMonth() && dayOfMonth == tomorrow.GetDay())
            slot = 2;
        if (slot < 0)
            continue;
        // A repeated day overwrites the earlier line, so the last one counts.
        days[slot] = {true, numbers[3], numbers[4], numbers[5], numbers[6]};
    }
    const DayWeather& today = days[1];
    if (!today.found)
        return 60;
    const int hour = when.GetHour();
    int result = 0;
    // Without both neighbours there is no curve: the hour of the minimum or maximum gives that
    // extreme, and other hours give their average. A minimum at 0430 matches all of hour 4.
    if (!days[0].found || !days[2].found) {
        if (hour == today.minTime / 100)
            result = today.minTemp;
        else if (hour == today.maxTime / 100)
            result = today.maxTemp;
        else
            result = static_cast<int>((int64_t{today.minTemp} + today.maxTemp) / 2);
    } else {
        // Minutes of the requested time are dropped. As n is a whole hour, comparing it with a raw
        // hhmm time gives the same answer as comparing hundredths.
        const int n = hour * 100;
        double a = 0, b = 0, low = 0, high = 0;
        // Picks the extremes around the hour: today's maximum and tomorrow's minimum, today's
        // minimum and maximum, or yesterday's maximum and today's minimum. In each case a and low
        // belong to the minimum, b and high to the maximum.
        if (n > today.maxTime) {
            a = DecimalHours(days[2].minTime);
            low = days[2].minTemp;
            b = DecimalHours(today.maxTime);
            high = today.maxTemp;
        } else if (n >= today.minTime) {
            a = DecimalHours(today.minTime);
            low = today.minTemp;
            b = DecimalHours(today.maxTime);
            high = today.maxTemp;
        } else {
            a = DecimalHours(today.minTime);
            low = today.minTemp;
            b = DecimalHours(days[0].maxTime);
            high = days[0].maxTemp;
        }
        double sign = 1, elapsed = 0, span = 0;
        if (a <= n && n <= b) {
            elapsed = n - a;
            span = b - a;
        } else {
            // Falling from maximum to minimum, a stretch that crosses midnight. With the maximum
            // at 1500 and minimum at 500, hour 20 has elapsed 500 of a span of 1400, and hour 2
            // has elapsed 200 + 2400 - 1500 = 1100.
            sign = -1;
            elapsed = n > b ? n - b : n + 2400 - b;
            span = 2400 - b + a;
        }
        // The sine runs from -1 to 1 over the span, and sign turns it round for the falling part.
        // With 50 and 80, halfway up gives 65, and the hour 20 above gives about 71.5, cut to 71.
        // A zero span takes the maximum instead of dividing by zero.
        const double value = span == 0
                                 ? high
                                 : (low + high) / 2 + sign * (high - low) / 2 *
                                                          std::sin(std::numbers::pi * (elapsed / span - 0.5));
        result = static_cast<int>(
            std::clamp(value, double{LowestAirTemperatureF}, double{HighestAirTemperatureF}));
    }
    // Kept in the options' range, so a wild file value neither overflows nor leaves it.
    result = std::clamp(result, LowestAirTemperatureF, HighestAirTemperatureF);
    // Conversion comes last, so the curve is worked out in the file's unit. The range is applied
    // again because 100 Celsius becomes 212 and must end as 200.
    if (metric)
        result = CelsiusToFahrenheit(result);
    return std::clamp(result, LowestAirTemperatureF, HighestAirTemperatureF);
}

// Returns the cloud cover of the last line at or before the given time: 1 when no lines can be
// read, 0 when the first line is already later.
int CloudCoverAt(const std::string& windFile, const OleDateTime& when, std::string* refused) {
    std::vector<inputsfile::DailyLine> lines;
    bool metric = false;
    if (!ReadDailyLines(windFile, false, lines, metric, refused))
        return 1;
    const int year = when.GetYear();
    int cloud = 0;
    for (const inputsfile::DailyLine& line : lines) {
        const std::vector<int>& numbers = line.values;
        const OleDateTime time(year, numbers[0], numbers[1], numbers[2] / 100, numbers[2] % 100, 0);
        // Lines must be in time order, as the first later one ends the search. An impossible date
        // ends it too, such as 29 February when the requested year is not a leap year.
        if (!time.IsValid() || time > when)
            break;
        cloud = numbers[5];
    }
    return cloud;
}
