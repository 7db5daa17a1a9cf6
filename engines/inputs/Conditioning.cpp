/*
 * Turns weather records into steps of at most one hour, from the start of the conditioning period
 * to its end, in Fahrenheit, inches and miles per hour. A station stream is used as it stands;
 * otherwise daily extremes, rain periods and wind records are first expanded into hourly records
 * of the same type. Both sources then share one path: records are placed on a time axis in days,
 * the undated period is fitted to them, and each step is evaluated at its midpoint. Failures
 * return a code, with text in detail except on cancellation.
 */
#include "engines/inputs/Conditioning.h"

#include "engines/firescience/Units.h"
#include "engines/inputs/Errors.h"

#include <algorithm>
#include <cmath>

namespace quenlor {

namespace {

constexpr double MmPerInch = 25.4;
constexpr double KmPerHPerMiPerH = 1.609344;
// Times are sums of fractions such as 1/24, which a double cannot hold exactly, so coverage checks
// allow a minute of slack.
constexpr double Tolerance = 1.0 / (24.0 * 60.0); // one minute, in days
constexpr double MaxPeriodDays = 366.0;

// Puts dates on one axis, so times can be subtracted across midnight and New Year. 1330 adds 13/24
// + 30/1440 = 0.5625 of a day; 2400 adds a full day, the same instant as 0000 on the next date.
double TimeOf(long year, int month, int day, int hhmm) {
    return static_cast<double>(DaysFromCivil(year, month, day)) + (hhmm / 100) / 24.0 + (hhmm % 100) / 1440.0;
}

struct TimedRecord {
    double time; // days
    WeatherRecord record;
};

// The conditioning period inside records from first to last (days): the period's dates carry no
// year, so the one that puts the start inside the records is taken. Success or an error code.
int FindPeriod(const Inputs& in, int firstYear, double first, double last, double& start, double& end,
               std::string& detail) {
    bool found = false;
    // The following year serves records that begin shortly before New Year. The year before is
    // needed when the start is 2400 on 31 December and the records begin at 0000 on 1 January,
    // which is the same instant.
    for (long year : {long{firstYear}, long{firstYear} + 1, long{firstYear} - 1}) {
        start = TimeOf(year, in.startMonth, in.startDay, in.startHhmm);
        if (start >= first - Tolerance && start <= last + Tolerance) {
            found = true;
            break;
        }
    }
    if (!found) {
        detail = "The conditioning start lies outside the weather records.";
        return ErrRawsCoverage;
    }
    int startYear, sm, sd;
    CivilFromDays(static_cast<long>(std::floor(start)), startYear, sm, sd);
    end = TimeOf(startYear, in.endMonth, in.endDay, in.endHhmm);
    // A period from 30 December to 2 January first gets an end before its start; taking the next
    // year puts the end three days after it. An end equal to the start is left alone and yields no
    // steps.
    if (end < start)
        end = TimeOf(long{startYear} + 1, in.endMonth, in.endDay, in.endHhmm);
    if (end - start > MaxPeriodDays) {
        detail = "The conditioning period is longer than a year.";
        return ErrConditioningDates;
    }
    return Success;
}

bool PeriodDateUsable(int month, int day, int hhmm) {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hhmm >= 0 && hhmm <= 2400;
}

// Hourly records from the older daily weather and wind files: temperature and humidity follow a
// half-sine between the daily extremes, each day's rain is spread over its rain period and the
// wind in force is the last wind record at or before the hour. Only the hours from a day before
// the conditioning period to a day after it are made: the files may span many (made-up) years.
std::vector<WeatherRecord> DailyToHourly(const Inputs& in, int& stationElevation,
                                         const std::atomic<bool>* cancel, int& code, std::string& detail) {
    std::vector<WeatherRecord> out;
    if (in.dailyWeather.empty() || in.dailyWinds.empty())
        return out;
    stationElevation = in.dailyWeather.front().elevation;
    // The files carry no year; any non-leap year with roll-over at New Year will do.
    auto assignYears = [](auto getMonth, size_t count) {
        std::vector<int> years(count);
        int year = 2001;
        for (size_t i = 0; i < count; ++i) {
            // Months 11, 12, 1 give the years 2001, 2001, 2002, so the entries must be in date
            // order.
            if (i > 0 && getMonth(i) < getMonth(i - 1))
                ++year;
            years[i] = year;
        }
        return years;
    };
    std::vector<int> dayYears =
        assignYears([&](size_t i) { return in.dailyWeather[i].month; }, in.dailyWeather.size());
    std::vector<int> windYears =
        assignYears([&](size_t i) { return in.dailyWinds[i].month; }, in.dailyWinds.size());

    struct Extreme {
        double time, temperature, humidity;
    };
    std::vector<Extreme> extremes;
    struct Rain {
        double start, end, amount;
    };
    std::vector<Rain> rains;
    for (size_t i = 0; i < in.dailyWeather.size(); ++i) {
        const DailyWeather& d = in.dailyWeather[i];
        double day = static_cast<double>(DaysFromCivil(dayYears[i], d.month, d.day));
        auto at = [&](int hhmm) {
            return day + std::clamp(hhmm / 100, 0, 24) / 24.0 + (hhmm % 100) / 1440.0;
        };
        // The lowest temperature is paired with the highest humidity, so both curves turn at the
        // same moments.
        extremes.push_back({at(d.minTimeHhmm), d.minTemperature, d.maxHumidity});
        extremes.push_back({at(d.maxTimeHhmm), d.maxTemperature, d.minHumidity});
        if (d.precipitation > 0) {
            double s = at(d.rainStart), e = at(d.rainEnd);
            // A rain period that does not end after it starts becomes the whole day, which also
            // keeps its length, a divisor further down, above zero.
            if (!(e > s)) {
                s = day;
                e = day + 1;
            }
            rains.push_back({s, e, d.precipitation / 100.0});
        }
    }
    // The walk through the extremes below only moves forward, so they must be in time order even
    // where a day's maximum comes before its minimum.
    std::stable_sort(extremes.begin(), extremes.end(),
                     [](const Extreme& a, const Extreme& b) { return a.time < b.time; });
    std::vector<double> windTimes(in.dailyWinds.size());
    for (size_t i = 0; i < in.dailyWinds.size(); ++i) {
        const DailyWind& w = in.dailyWinds[i];
        windTimes[i] = TimeOf(windYears[i], w.month, w.day, w.hhmm);
    }

    // Rounds the first extreme down to a whole hour, 0530 to 0500; the small addend keeps an exact
    // hour from slipping to the one before.
    double first = std::floor(extremes.front().time * 24.0 + 1e-9) / 24.0;
    double last = extremes.back().time;
    if (!PeriodDateUsable(in.startMonth, in.startDay, in.startHhmm) ||
        !PeriodDateUsable(in.endMonth, in.endDay, in.endHhmm)) {
        detail = "The conditioning period has no valid dates.";
        code = ErrConditioningDates;
        return {};
    }
    double start = 0, end = 0;
    int firstYear, m, d;
    CivilFromDays(static_cast<long>(std::floor(first)), firstYear, m, d);
    if (int rc = FindPeriod(in, firstYear, first, last, start, end, detail); rc != Success) {
        code = rc;
        return {};
    }
    // Whole hours from the day before the start to the day after the end.
    first = std::max(first, std::floor((start - 1.0) * 24.0) / 24.0);
    last = std::min(last, end + 1.0);
    size_t k = 0;
    size_t steps = 0;
    for (double t = first; t <= last + 1e-9; t += 1.0 / 24.0) {
        if (cancel && (++steps & 0xFF) == 0 && cancel->load(std::memory_order_relaxed)) {
            code = ErrCancelled;
            return {};
        }
        // Ahead of the first extreme f is clamped to 0, and past the last one a and b are the same
        // entry, so values are held there rather than extrapolated.
        while (k + 1 < extremes.size() && extremes[k + 1].time <= t)
            ++k;
        const Extreme& a = extremes[k];
        const Extreme& b = extremes[std::min(k + 1, extremes.size() - 1)];
        double f = b.time > a.time ? std::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0) : 0.0;
        // s runs from -1 at a to 1 at b and is flat at both ends. Between 50 and 80 degrees, a
        // quarter of the way along, s = -0.707 and the temperature is 65 - 15 * 0.707 = 54.4.
        double s = std::sin(firescience::kPi * (f - 0.5));
        WeatherRecord r;
        r.temperature = (a.temperature + b.temperature) / 2 + (b.temperature - a.temperature) / 2 * s;
        r.humidity =
            std::clamp((a.humidity + b.humidity) / 2 + (b.humidity - a.humidity) / 2 * s, 1.0, 100.0);
        // An amount of 0.20 falling from 0600 to 1000 adds 0.05 to each of the records for 0700,
        // 0800, 0900 and 1000.
        for (const Rain& rain : rains) {
            // Share of the rain that falls in the hour ending at t.
            double overlap = std::min(t, rain.end) - std::max(t - 1.0 / 24.0, rain.start);
            if (overlap > 0)
                r.precipitation += rain.amount * overlap / (rain.end - rain.start);
        }
        size_t w = 0;
        // Hours before the first wind record take that record's wind.
        while (w + 1 < windTimes.size() && windTimes[w + 1] <= t + 1e-9)
            ++w;
        r.windSpeed = in.dailyWinds[w].speed;
        r.windDirection = in.dailyWinds[w].direction;
        r.cloudCover = in.dailyWinds[w].cloudCover;
        long dayNumber = static_cast<long>(std::floor(t + 1e-9));
        CivilFromDays(dayNumber, r.year, r.month, r.day);
        // Rounding to whole minutes absorbs the drift from repeatedly adding 1/24, which could
        // otherwise turn 1300 into 1259.
        int minutes = static_cast<int>(std::lround((t - dayNumber) * 1440.0));
        r.hhmm = (minutes / 60) * 100 + minutes % 60;
        out.push_back(r);
    }
    return out;
}

} // namespace

// The result is cleared first and filled step by step, so after cancellation it can hold part of
// the period; use it only on Success.
int BuildConditioningWeather(const Inputs& in, ConditioningWeather& out, std::string& detail,
                             const std::atomic<bool>* cancel) {
    out = ConditioningWeather();
    std::vector<WeatherRecord> records;
    bool metricTemps = false, metricWinds = false;
    int stationElevation = 0;
    bool elevationMetric = false;
    if (in.hasStream) {
        records = in.raws;
        metricTemps = metricWinds = elevationMetric = in.rawsMetric;
        stationElevation = in.rawsElevation;
    } else {
        int code = Success;
        records = DailyToHourly(in, stationElevation, cancel, code, detail);
        if (code != Success)
            return code;
        metricTemps = elevationMetric = in.weatherMetric;
        metricWinds = in.windMetric;
    }
    if (records.empty()) {
        detail = "No weather records.";
        return in.hasStream ? ErrRawsBlock : ErrWeatherBlock;
    }
    out.stationElevationFt =
        elevationMetric ? stationElevation * firescience::kFeetPerMeter : stationElevation;

    std::vector<TimedRecord> timed;
    for (const WeatherRecord& r : records) {
        // Records with a date or time out of range are skipped without an error, unless none is
        // left.
        if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hhmm < 0 || r.hhmm > 2400)
            continue;
        double t = TimeOf(r.year, r.month, r.day, r.hhmm);
        // Equal times are refused too, so two neighbouring records never share a time.
        if (!timed.empty() && t <= timed.back().time) {
            detail = "Weather records are not in time order.";
            return in.hasStream ? ErrRawsBlock : ErrWeatherBlock;
        }
        timed.push_back({t, r});
    }
    if (timed.empty()) {
        detail = "No weather record has a valid date.";
        return in.hasStream ? ErrRawsBlock : ErrWeatherBlock;
    }

    double start = 0, end = 0;
    if (int rc = FindPeriod(in, timed.front().record.year, timed.front().time, timed.back().time, start, end,
                            detail);
        rc != Success)
        return rc;
    if (end > timed.back().time + Tolerance) {
        detail = "The weather records end before the conditioning period ends.";
        return ErrRawsCoverage;
    }

    auto english = [&](const WeatherRecord& r) {
        firescience::WeatherHour h;
        h.year = r.year;
        h.month = r.month;
        h.day = r.day;
        h.hour = (r.hhmm / 100) + (r.hhmm % 100) / 60.0;
        h.temperatureF = metricTemps ? firescience::CelsiusToFahrenheit(r.temperature) : r.temperature;
        h.relativeHumidityPercent = std::clamp(r.humidity, 1.0, 100.0);
        h.precipitationIn = std::max(0.0, metricTemps ? r.precipitation / MmPerInch : r.precipitation);
        h.windSpeedMiPerH = metricWinds ? r.windSpeed / KmPerHPerMiPerH : r.windSpeed;
        h.cloudCoverPercent = std::clamp(r.cloudCover, 0.0, 100.0);
        return h;
    };

    // Hour steps from start to end; temperature and humidity interpolated between observations,
    // rain from the observation closing the step, shared out over the hours it covers.
    size_t k = 0;
    size_t steps = 0;
    // A period from 1300 to 1530 gives steps of 1, 1 and 0.5 hours. The margin stops rounding from
    // adding a last step of almost no length.
    for (double t = start; t < end - 1e-9;) {
        if (cancel && (++steps & 0xFF) == 0 && cancel->load(std::memory_order_relaxed))
            return ErrCancelled;
        const double stepEnd = std::min(end, t + 1.0 / 24.0);
        const double mid = (t + stepEnd) / 2;
        while (k + 1 < timed.size() && timed[k + 1].time <= mid)
            ++k;
        const TimedRecord& a = timed[k];
        const TimedRecord& b = timed[std::min(k + 1, timed.size() - 1)];
        firescience::WeatherHour ha = english(a.record), hb = english(b.record);
        double f = b.time > a.time ? std::clamp((mid - a.time) / (b.time - a.time), 0.0, 1.0) : 0.0;
        // Wind and cloud cover stay as observed at a; they are not interpolated.
        firescience::WeatherHour h = ha;
        h.temperatureF = ha.temperatureF + (hb.temperatureF - ha.temperatureF) * f;
        h.relativeHumidityPercent =
            ha.relativeHumidityPercent + (hb.relativeHumidityPercent - ha.relativeHumidityPercent) * f;
        const TimedRecord& closing = mid > a.time ? b : a;
        const TimedRecord& before = &closing == &b ? a : (k > 0 ? timed[k - 1] : a);
        // An observation's rain counts as fallen since the one before it. With 0.30 in recorded
        // after a three-hour gap, each one-hour step receives 0.30 * 1/3 = 0.10 in. The floor of
        // one hour also avoids a zero divisor when both are the same record.
        double spanHours = std::max(1.0, (closing.time - before.time) * 24.0);
        double stepHours = (stepEnd - t) * 24.0;
        h.precipitationIn = english(closing.record).precipitationIn * std::min(1.0, stepHours / spanHours);
        int y, m, d;
        long dayNumber = static_cast<long>(std::floor(mid));
        CivilFromDays(dayNumber, y, m, d);
        h.year = y;
        h.month = m;
        h.day = d;
        h.hour = (mid - dayNumber) * 24.0;
        out.steps.push_back({h, stepHours});
        t = stepEnd;
    }

    long endDay = static_cast<long>(std::floor(end + 1e-9));
    CivilFromDays(endDay, out.endYear, out.endMonth, out.endDay);
    out.endHour = (end - endDay) * 24.0;
    size_t closing = 0;
    // Stops at the first record no more than a minute before the end, or at the last record if
    // there is none.
    while (closing + 1 < timed.size() && timed[closing].time < end - Tolerance)
        ++closing;
    out.endCloudPercent = std::clamp(timed[closing].record.cloudCover, 0.0, 100.0);
    return Success;
}

} // namespace quenlor
