#include "Quenlor6/weather/WtrWndConversion.h"

#include "Quenlor6/weather/InputFileLines.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

using platform::OleDateTime;
using platform::OleDateTimeSpan;

namespace {

constexpr double OneHourInDays = 1.0 / 24.0;

// A time of the record's day from hhmm; 2400 is the end of the day, midnight of the next one.
OleDateTime DayTime(int year, int month, int day, int hhmm) {
    if (hhmm == 2400) {
        OleDateTime midnight(year, month, day, 0, 0, 0);
        if (!midnight.IsValid())
            return midnight;
        return midnight + OleDateTimeSpan(1.0);
    }
    return OleDateTime(year, month, day, hhmm / 100, hhmm % 100, 0);
}

// Whole minutes from a to b (half a second rounds away from zero).
long WholeMinutes(const OleDateTime& a, const OleDateTime& b) {
    return static_cast<long>(
        OleDateTimeSpan(b.GetContinuousDays() - a.GetContinuousDays()).GetTotalMinutes());
}

struct DailyWeatherRecord {
    int line = 0;       // of the file, to name it
    int yearOffset = 0; // years after the file's first record
    int year = 0;
    OleDateTime maxTime{}, minTime{};
    OleDateTime date{}; // 00:00 of the record's day
    int month = 0, day = 0;
    double precipitation = 0;
    int minTemperature = 0, maxTemperature = 0;
    int minTimeHhmm = 0, maxTimeHhmm = 0;
    int maxHumidity = 0, minHumidity = 0;
    int elevation = 0;
    int rainStart = 0, rainEnd = 0;
    int precipitationHundredths = 0;

    struct Extreme {
        OleDateTime time;
        int temperature = 0;
        int humidity = 0;
    };
    // The earlier and later extremes of the day with their values.
    void Extremes(Extreme& earlier, Extreme& later) const {
        const bool bothValid = maxTime.IsValid() && minTime.IsValid();
        if (bothValid && maxTime < minTime) {
            earlier = {maxTime, maxTemperature, minHumidity};
            later = {minTime, minTemperature, maxHumidity};
        } else if (bothValid && maxTime > minTime) {
            earlier = {minTime, minTemperature, maxHumidity};
            later = {maxTime, maxTemperature, minHumidity};
        } else {
            earlier = later = {minTime, maxTemperature, minHumidity};
        }
    }
};

struct WindRecord {
    int line = 0, yearOffset = 0;
    int year = 0, month = 0, day = 0, time = 0, cloudCover = 0, speed = 0, direction = 0;
    OleDateTime when{};
};

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A time of day as the daily file writes one: 0000 to 2400.
bool IsTimeOfDay(int hhmm) {
    return hhmm >= 0 && hhmm <= 2400 && hhmm % 100 < 60;
}

// The file's text; nothing, with why set to the file and the reason, when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& why) {
    std::ifstream in;
    std::string reason;
    platform::OpenRegularStream(in, path, std::ios::in | std::ios::binary, &reason);
    if (!in) {
        why = platform::FileFailureText(path, reason);
        return std::nullopt;
    }
    errno = 0;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = platform::FileFailureText(path, platform::SystemErrorText(errno != 0 ? errno : EIO));
        return std::nullopt;
    }
    return text;
}

// The lines of a file, each read whole, with the optional units word that may open it: 1 Metric,
// 0 English, -1 none. The units word is the file's first word; the rest of its line is read as a
// line of its own.
struct FileLines {
    int units = -1;
    std::vector<std::pair<int, std::string>> lines; // line number from 1, text
};

FileLines SplitFileLines(const std::string& text) {
    FileLines result;
    platform::LineReader reader;
    reader.OpenText(text);
    std::string line;
    int number = 0;
    DailyUnitsWord units;
    while (reader.ReadLine(line)) {
        ++number;
        if (units.Take(line))
            result.units = units.Metric() ? 1 : 0;
        result.lines.emplace_back(number, line);
    }
    return result;
}

// "field 5, "1500x", is not a whole number"
std::string NotWholeText(const quenlor::DailyLineRead& read) {
    return platform::Format("field %d, \"%s\", is not a whole number", static_cast<int>(read.notWholePlace),
                            read.notWhole.c_str());
}

// 0 when the record follows in the same year; 1 when it turns the year (December, then January).
int YearStep(int previousMonth, int month) {
    return previousMonth == 12 && month == 1 ? 1 : 0;
}

// Why a daily line is no record; empty when it is one.
std::string DailyLineFault(const std::vector<int>& f) {
    const int n = static_cast<int>(f.size());
    if (n != 10 && n != 12)
        return platform::Format("%d numbers; a daily weather line holds 10 or 12", n);
    if (f[0] < 1 || f[0] > 12)
        return platform::Format("month %d is not 1 to 12", f[0]);
    if (f[1] < 1 || f[1] > 31)
        return platform::Format("day %d is not 1 to 31", f[1]);
    if (f[3] < 0)
        return platform::Format("time of the minimum temperature %d is below 0", f[3]);
    if (f[4] > 2400)
        return platform::Format("time of the maximum temperature %d is after 2400", f[4]);
    if (f[7] > 100)
        return platform::Format("maximum humidity %d is above 100", f[7]);
    if (f[8] < 2)
        return platform::Format("minimum humidity %d is below 2", f[8]);
    if (f[9] < 0)
        return platform::Format("elevation %d is below 0", f[9]);
    // A day whose extremes or rain period are no time of day would leave its hours or its rain out.
    if (!IsTimeOfDay(f[3]))
        return platform::Format("time of the minimum temperature %d is not a time of day (0000 to 2400)",
                                f[3]);
    if (!IsTimeOfDay(f[4]))
        return platform::Format("time of the maximum temperature %d is not a time of day (0000 to 2400)",
                                f[4]);
    if (n == 12 && f[2] > 0) {
        if (!IsTimeOfDay(f[10]))
            return platform::Format("rain start %d is not a time of day (0000 to 2400)", f[10]);
        if (!IsTimeOfDay(f[11]))
            return platform::Format("rain end %d is not a time of day (0000 to 2400)", f[11]);
    }
    return {};
}

// The day's rain over the hours ending 01:00 of its day to 24:00 of the next (index 1 to 48), in
// thousandths (the written precision): the share of each hour is the part of the rain period in
// it, or a 24th of the day without a period. A period that ends before it starts (2200 to 0200)
// runs over midnight into the next day. Rounding is spread by largest remainder, so the hours add
// up to the day exactly.
std::array<long, 49> HourlyThousandths(int rainStart, int rainEnd, int hundredths) {
    std::array<long, 49> result{};
    if (hundredths <= 0)
        return result;
    const auto minuteOfDay = [](int hhmm) { return hhmm / 100 * 60 + hhmm % 100; };
    const int start = minuteOfDay(rainStart);
    int end = minuteOfDay(rainEnd);
    if (end < start)
        end += 24 * 60;
    const int duration = end - start;
    std::array<double, 49> share{};
    for (int hour = 1; hour <= 48; ++hour) {
        double part = hour <= 24 ? 1.0 / 24.0 : 0.0;
        if (duration > 0) {
            const int from = std::max(start, hour * 60 - 60);
            const int to = std::min(end, hour * 60);
            part = static_cast<double>(std::max(0, to - from)) / static_cast<double>(duration);
        }
        share[static_cast<size_t>(hour)] = part;
    }
    const long total = static_cast<long>(hundredths) * 10;
    long given = 0;
    std::array<double, 49> remainder{};
    for (size_t hour = 1; hour <= 48; ++hour) {
        const double exact = static_cast<double>(total) * share[hour];
        result[hour] = static_cast<long>(std::floor(exact));
        remainder[hour] = exact - static_cast<double>(result[hour]);
        given += result[hour];
    }
    for (long left = total - given; left > 0; --left) {
        size_t best = 1;
        for (size_t hour = 2; hour <= 48; ++hour)
            if (remainder[hour] > remainder[best] + 1e-12)
                best = hour;
        ++result[best];
        remainder[best] = -1;
    }
    return result;
}

// An hour as a whole number of hours, for the rain of the hour ending then.
long HourKey(const OleDateTime& t) {
    return std::lround(t.GetContinuousDays() * 24.0);
}

struct Conversion {
    std::vector<DailyWeatherRecord> days;
    std::vector<WindRecord> winds;
    int weatherUnits = 0;
    int windUnits = 0;

    // Why the files gave no stream, naming the line; empty while they read.
    std::string failure;

    // Thousandths of rain in the hour ending at each hour (HourKey), from the days' periods.
    std::map<long, long> rain;

    // Each line read whole as the runners read a daily weather line: a word that is no whole
    // number ("1500x", "15.5") refuses the line rather than giving its prefix.
    bool ReadWeather(const std::string& text, const std::string& path) {
        const FileLines file = SplitFileLines(text);
        weatherUnits = std::max(0, file.units);
        for (const auto& [lineNumber, line] : file.lines) {
            const DailyFileLine read = ScanDailyLine(line);
            if (!read.data)
                continue;
            const std::vector<int>& f = read.values;
            const std::string fault = !read.Whole() ? NotWholeText(read) : DailyLineFault(f);
            if (!fault.empty()) {
                failure = platform::Format("%s, line %d: %s", path.c_str(), lineNumber, fault.c_str());
                return false;
            }
            const int n = static_cast<int>(f.size());
            // month day precipitation (hundredths) min-time max-time min-temperature max-temperature
            // max-humidity min-humidity elevation [rain-start rain-end]
            DailyWeatherRecord r{.line = lineNumber,
                                 .month = f[0],
                                 .day = f[1],
                                 .precipitation = f[2] / 100.0,
                                 .minTemperature = f[5],
                                 .maxTemperature = f[6],
                                 .minTimeHhmm = f[3],
                                 .maxTimeHhmm = f[4],
                                 .maxHumidity = f[7],
                                 .minHumidity = f[8],
                                 .elevation = f[9],
                                 .rainStart = n == 12 ? f[10] : 0,
                                 .rainEnd = n == 12 ? f[11] : 0,
                                 .precipitationHundredths = f[2]};
            r.yearOffset = days.empty() ? 0 : days.back().yearOffset + YearStep(days.back().month, r.month);
            days.push_back(r);
        }
        return true;
    }

    // One record a line, as the run's check and the runners read a wind file: a damaged word is
    // named with its line, never passed over to shift the record or drop the last one.
    bool ReadWind(const std::string& text, const std::string& path) {
        const FileLines file = SplitFileLines(text);
        windUnits = file.units < 0 ? weatherUnits : file.units;
        const int maxSpeed = windUnits == 1 ? 300 : 100;
        for (const auto& [lineNumber, line] : file.lines) {
            const DailyFileLine read = ScanDailyLine(line);
            if (!read.data)
                continue;
            const std::vector<int>& v = read.values;
            std::string fault;
            if (!read.Whole())
                fault = NotWholeText(read);
            else if (v.size() != 6)
                fault = platform::Format("%d numbers; a wind line holds 6", static_cast<int>(v.size()));
            if (!fault.empty()) {
                failure = platform::Format("%s, wind record %d (line %d): %s", path.c_str(),
                                           static_cast<int>(winds.size()) + 1, lineNumber, fault.c_str());
                return false;
            }
            // month day time speed direction cloud-cover
            WindRecord w{.line = lineNumber,
                         .month = v[0],
                         .day = v[1],
                         .time = v[2],
                         .cloudCover = v[5],
                         .speed = v[3],
                         .direction = v[4]};
            if (w.month < 1 || w.month > 12)
                fault = platform::Format("month %d is not 1 to 12", w.month);
            else if (w.day < 1 || w.day > 31)
                fault = platform::Format("day %d is not 1 to 31", w.day);
            else if (w.time < 0 || w.time > 2359)
                fault = platform::Format("time %d is not 0 to 2359", w.time);
            else if (w.cloudCover < 0 || w.cloudCover > 100)
                fault = platform::Format("cloud cover %d is not 0 to 100", w.cloudCover);
            else if (w.speed > maxSpeed)
                fault = platform::Format("wind speed %d is above %d %s", w.speed, maxSpeed,
                                         windUnits == 1 ? "km/h" : "mph");
            if (!fault.empty()) {
                failure = platform::Format("%s, wind record %d (line %d): %s", path.c_str(),
                                           static_cast<int>(winds.size()) + 1, lineNumber, fault.c_str());
                return false;
            }
            w.yearOffset =
                winds.empty() ? 0 : winds.back().yearOffset + YearStep(winds.back().month, w.month);
            winds.push_back(w);
        }
        return true;
    }

    // Both files' first records get the year wished for, or the latest year before it in which
    // every 29 February they hold is a day; the years after follow. A date the calendar lacks is
    // refused with its line, never skipped.
    bool Date(int wishedYear, const std::string& weatherPath, const std::string& windPath) {
        struct LeapDay {
            const std::string* path;
            int line, offset;
        };
        std::vector<LeapDay> leapDays;
        for (const DailyWeatherRecord& d : days)
            if (d.month == 2 && d.day == 29)
                leapDays.push_back({&weatherPath, d.line, d.yearOffset});
        for (const WindRecord& w : winds)
            if (w.month == 2 && w.day == 29)
                leapDays.push_back({&windPath, w.line, w.yearOffset});
        std::optional<int> firstYear;
        // Leap years repeat every 400 years.
        for (int year = wishedYear; year > wishedYear - 400 && !firstYear; --year)
            if (std::all_of(leapDays.begin(), leapDays.end(),
                            [year](const LeapDay& l) { return IsLeapYear(year + l.offset); }))
                firstYear = year;
        if (!firstYear) {
            const LeapDay& front = leapDays.front();
            const auto found = std::find_if(leapDays.begin(), leapDays.end(), [&front](const LeapDay& l) {
                return (l.offset - front.offset) % 4 != 0;
            });
            LeapDay earlier = front, later = found != leapDays.end() ? *found : leapDays.back();
            if (later.offset < earlier.offset)
                std::swap(earlier, later);
            const int years = later.offset - earlier.offset;
            failure = platform::Format("%s, line %d: 29 February %d year%s after the one of %s, line %d; no "
                                       "calendar has both",
                                       later.path->c_str(), later.line, years, years == 1 ? "" : "s",
                                       earlier.path->c_str(), earlier.line);
            return false;
        }
        for (DailyWeatherRecord& r : days) {
            r.year = *firstYear + r.yearOffset;
            r.date = OleDateTime(r.year, r.month, r.day, 0, 0, 0);
            if (!r.date.IsValid()) {
                failure = platform::Format("%s, line %d: day %d of month %d is not in the calendar",
                                           weatherPath.c_str(), r.line, r.day, r.month);
                return false;
            }
            r.maxTime = DayTime(r.year, r.month, r.day, r.maxTimeHhmm);
            r.minTime = DayTime(r.year, r.month, r.day, r.minTimeHhmm);
        }
        for (size_t i = 0; i < winds.size(); ++i) {
            WindRecord& w = winds[i];
            w.year = *firstYear + w.yearOffset;
            w.when = OleDateTime(w.year, w.month, w.day, w.time / 100, w.time % 100, 0);
            if (!w.when.IsValid()) {
                failure = platform::Format("%s, wind record %d (line %d): day %d of month %d is not in the "
                                           "calendar",
                                           windPath.c_str(), static_cast<int>(i) + 1, w.line, w.day, w.month);
                return false;
            }
        }
        // A day given twice would keep one line's weather and rain and lose the other's.
        std::map<long, const DailyWeatherRecord*> seen;
        for (const DailyWeatherRecord& r : days) {
            const auto [found, added] = seen.emplace(HourKey(r.date), &r);
            if (!added) {
                failure = platform::Format("%s, lines %d and %d both give the weather of %d/%d; a day has "
                                           "one line",
                                           weatherPath.c_str(), found->second->line, r.line, r.month, r.day);
                return false;
            }
        }
        // Each day's rain, over midnight too.
        for (const DailyWeatherRecord& r : days) {
            const std::array<long, 49> hours =
                HourlyThousandths(r.rainStart, r.rainEnd, r.precipitationHundredths);
            for (size_t h = 1; h < hours.size(); ++h)
                if (hours[h] > 0)
                    rain[HourKey(r.date) + static_cast<long>(h)] += hours[h];
        }
        return true;
    }

    // The first daily record of t's day, or -1.
    int FindDay(const OleDateTime& t) const {
        const int year = t.GetYear();
        const int dayOfYear = t.GetDayOfYear();
        for (size_t i = 0; i < days.size(); ++i)
            if (days[i].date.IsValid() && days[i].date.GetYear() == year &&
                days[i].date.GetDayOfYear() == dayOfYear)
                return static_cast<int>(i);
        return -1;
    }

    bool GetHourlyTempRh(const OleDateTime& t, int& temperature, int& humidity) const {
        const int index = FindDay(t);
        if (index < 0)
            return false;
        DailyWeatherRecord::Extreme earlier, later, first, second, unused;
        days[static_cast<size_t>(index)].Extremes(earlier, later);
        if (!earlier.time.IsValid() || !later.time.IsValid())
            return false;
        if (t < earlier.time) {
            if (index == 0)
                return false;
            days[static_cast<size_t>(index) - 1].Extremes(unused, first);
            second = earlier;
        } else if (t > later.time) {
            if (static_cast<size_t>(index) + 1 >= days.size())
                return false;
            first = later;
            days[static_cast<size_t>(index) + 1].Extremes(second, unused);
        } else {
            first = earlier;
            second = later;
        }
        if (!first.time.IsValid() || !second.time.IsValid())
            return false;
        const long span = std::labs(WholeMinutes(first.time, second.time));
        if (span == 0) {
            temperature = first.temperature;
            humidity = first.humidity;
            return true;
        }
        const double f = static_cast<double>(WholeMinutes(first.time, t)) / static_cast<double>(span);
        const double shape = std::sin(M_PI * (f - 0.5));
        // In double and kept between its ends: temperatures near the int limits must not overflow.
        auto curve = [&](int a, int b) {
            const double x = static_cast<double>(a), y = static_cast<double>(b);
            const double value = std::round((x + y) / 2.0 + (y - x) / 2.0 * shape);
            return static_cast<int>(std::clamp(value, std::min(x, y), std::max(x, y)));
        };
        temperature = curve(first.temperature, second.temperature);
        humidity = curve(first.humidity, second.humidity);
        return true;
    }

    // Rain in the hour ending at t, of the day's rain period and of the day before's that ran
    // over midnight; the hour ending at midnight belongs to the day before.
    bool GetHourlyPrecipitation(const OleDateTime& t, double& amount) const {
        if (FindDay(t) < 0)
            return false;
        const auto found = rain.find(HourKey(t));
        amount = found == rain.end() ? 0.0 : static_cast<double>(found->second) / 1000.0;
        return true;
    }

    const WindRecord* GetHourlyWind(const OleDateTime& t) const {
        const WindRecord* found = nullptr;
        for (const WindRecord& w : winds)
            if (w.when.IsValid() && w.when <= t)
                found = &w;
        return found;
    }
};

void MoveToStreamYear(const std::vector<WxRecord>& records, OleDateTime* when) {
    if (!when || !when->IsValid())
        return;
    const int month = when->GetMonth(), day = when->GetDay();
    for (const WxRecord& r : records) {
        if (r.time.GetMonth() == month && r.time.GetDay() == day) {
            when->SetDateTime(r.time.GetYear(), month, day, when->GetHour(), when->GetMinute(),
                              when->GetSecond());
            return;
        }
    }
}

// Why no hour from 13:00 of the first day to 12:00 of the last one has all its values.
std::string NoHoursText(const Conversion& c, const OleDateTime& start, const OleDateTime& end) {
    if (!start.IsValid() || !end.IsValid())
        return "The daily weather's first or last date is not in the calendar.";
    if (!(start < end))
        return "The daily weather covers a single day: the stream runs from 13:00 on its first day to "
               "12:00 on its last day.";
    const WindRecord& firstWind = c.winds.front();
    if (firstWind.when.IsValid() && firstWind.when > end - OleDateTimeSpan(OneHourInDays))
        return "The wind file starts at " + firstWind.when.Format("%m/%d/%Y %H:%M") +
               ", after the last hour of the daily weather (" +
               (end - OleDateTimeSpan(OneHourInDays)).Format("%m/%d/%Y %H:%M") + ").";
    return "No hour from " + start.Format("%m/%d/%Y %H:%M") + " to " +
           (end - OleDateTimeSpan(OneHourInDays)).Format("%m/%d/%Y %H:%M") +
           " has both daily weather and wind.";
}

// Why hours between the first and the last written one are missing; empty when none is.
std::string HoleText(const Conversion& c, const std::vector<WxRecord>& records,
                     const std::string& weatherPath) {
    for (size_t i = 1; i < records.size(); ++i) {
        if (HourKey(records[i].time) - HourKey(records[i - 1].time) <= 1)
            continue;
        const OleDateTime missing = records[i - 1].time + OleDateTimeSpan(OneHourInDays);
        const OleDateTime lastMissing = records[i].time - OleDateTimeSpan(OneHourInDays);
        const std::string why = c.FindDay(missing) < 0
                                    ? weatherPath + " has no line for " + missing.Format("%m/%d/%Y")
                                    : std::string("they have no temperature, rain or wind");
        return "The stream would have no hours from " + missing.Format("%m/%d/%Y %H:%M") + " to " +
               lastMissing.Format("%m/%d/%Y %H:%M") + ": " + why + ".";
    }
    return {};
}

// Why a day's rain is not all in the stream (it falls before its first hour or after its last);
// empty when every day's rain is written.
std::string RainOutsideText(const Conversion& c, const std::vector<WxRecord>& records,
                            const std::string& weatherPath) {
    const long first = HourKey(records.front().time), last = HourKey(records.back().time);
    for (const DailyWeatherRecord& r : c.days) {
        const std::array<long, 49> hours =
            HourlyThousandths(r.rainStart, r.rainEnd, r.precipitationHundredths);
        long outside = 0;
        for (size_t h = 1; h < hours.size(); ++h) {
            const long key = HourKey(r.date) + static_cast<long>(h);
            if (key < first || key > last)
                outside += hours[h];
        }
        if (outside > 0)
            return platform::Format("%s, line %d: %.3f of the day's %.2f rain would fall outside the stream, "
                                    "which runs from %s to %s.",
                                    weatherPath.c_str(), r.line, static_cast<double>(outside) / 1000.0,
                                    r.precipitation, records.front().time.Format("%m/%d/%Y %H:%M").c_str(),
                                    records.back().time.Format("%m/%d/%Y %H:%M").c_str());
    }
    return {};
}

} // namespace

namespace {
thread_local std::string fileFailure;
} // namespace

std::string WtrWndFileFailure() {
    return fileFailure;
}

void ClearWtrWndFileFailure() {
    fileFailure.clear();
}

int CurrentLocalYear() {
    return OleDateTime::GetCurrentTime().GetYear();
}

int ConvertWtrWndToWxs(const std::string& weatherPath, const std::string& windPath,
                       const std::string& outputPath, int firstYear, OleDateTime* conditioningStart,
                       OleDateTime* conditioningEnd) {
    fileFailure.clear();
    const auto weatherText = ReadWholeFile(weatherPath, fileFailure);
    if (!weatherText)
        return 0;
    const auto windText = ReadWholeFile(windPath, fileFailure);
    if (!windText)
        return 0;
    Conversion c;
    if (!c.ReadWeather(*weatherText, weatherPath) || !c.ReadWind(*windText, windPath)) {
        fileFailure = c.failure;
        return 0;
    }
    if (c.days.empty() || c.winds.empty()) {
        fileFailure = c.days.empty() ? weatherPath + " holds no daily weather line."
                                     : windPath + " holds no wind record.";
        return 0;
    }
    if (!c.Date(firstYear, weatherPath, windPath)) {
        fileFailure = c.failure;
        return 0;
    }

    const DailyWeatherRecord& first = c.days.front();
    const OleDateTime start(first.year, first.month, first.day, 13, 0, 0);
    const DailyWeatherRecord& last = c.days.back();
    const OleDateTime end(last.year, last.month, last.day, 13, 0, 0);
    std::vector<WxRecord> records;
    if (start.IsValid() && end.IsValid()) {
        const long hours = std::lround((end.GetContinuousDays() - start.GetContinuousDays()) * 24.0);
        for (long h = 0; h < hours; ++h) {
            const OleDateTime t = start + OleDateTimeSpan(static_cast<double>(h) * OneHourInDays);
            WxRecord r;
            double precipitation = 0;
            if (!c.GetHourlyTempRh(t, r.temperature, r.relativeHumidity) ||
                !c.GetHourlyPrecipitation(t, precipitation))
                continue;
            const WindRecord* wind = c.GetHourlyWind(t);
            if (!wind)
                continue;
            r.time = t;
            r.precipitation = precipitation;
            r.windSpeed = wind->speed;
            r.windDirection = wind->direction;
            r.cloudCover = wind->cloudCover;
            records.push_back(r);
        }
    }
    // A conversion that yields nothing leaves an existing stream as it was.
    if (records.empty()) {
        fileFailure = NoHoursText(c, start, end);
        return 0;
    }
    // Nor does one with a hole: a stream that lacks hours is no success.
    fileFailure = HoleText(c, records, weatherPath);
    if (fileFailure.empty())
        fileFailure = RainOutsideText(c, records, weatherPath);
    if (!fileFailure.empty())
        return 0;

    platform::CrlfWriter out;
    if (!out.Open(outputPath, platform::CrlfWriter::Mode::ReplaceOnCommit)) {
        fileFailure = out.FailureText();
        return 0;
    }
    out.Printf("RAWS_ELEVATION: %d\n", first.elevation);
    out.Printf("RAWS_UNITS: %s\n", c.windUnits == 1 ? "metric" : "english");
    out.Printf("RAWS: %d\n", static_cast<int>(records.size()));
    for (const WxRecord& r : records)
        out.Printf("%d %d %d %d %d %d %.3f %d %d %d\n", r.time.GetYear(), r.time.GetMonth(), r.time.GetDay(),
                   r.time.GetHour() * 100 + r.time.GetMinute(), r.temperature, r.relativeHumidity,
                   r.precipitation, r.windSpeed, r.windDirection, r.cloudCover);
    if (!out.Commit()) {
        fileFailure = out.FailureText();
        return 0;
    }

    MoveToStreamYear(records, conditioningStart);
    MoveToStreamYear(records, conditioningEnd);
    return static_cast<int>(records.size());
}
