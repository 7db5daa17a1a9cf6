#include "Quenlor6/weather/WtrWndConversion.h"

#include "Quenlor6/weather/WxStream.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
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
constexpr size_t DailyLinePiece = 254;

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

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The optional units word at the start of a file: 1 Metric, 0 English, -1 none. On a units word
// pos is set past it; otherwise the text is read again from its start.
int ReadUnitsWord(const std::string& text, size_t& pos) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    size_t end = i;
    while (end < text.size() && !IsSpace(text[end]) && end - i < 255)
        ++end;
    std::string word = text.substr(i, end - i);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    pos = 0;
    if (word == "metric" || word == "english") {
        pos = end;
        return word == "metric" ? 1 : 0;
    }
    return -1;
}

// An integer as "%d" reads one: optional sign and digits; out-of-range values are clamped.
bool ParseInt(const char*& p, const char* end, int& value) {
    const char* q = p;
    while (q < end && IsSpace(*q))
        ++q;
    const char* digits = q;
    if (digits < end && (*digits == '+' || *digits == '-'))
        ++digits;
    const char* last = digits;
    while (last < end && std::isdigit(static_cast<unsigned char>(*last)))
        ++last;
    if (last == digits)
        return false;
    long long v = 0;
    for (const char* d = digits; d < last; ++d) {
        v = v * 10 + (*d - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (*q == '-')
        v = -v;
    value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    p = last;
    return true;
}

// Up to maxCount integers from the start of a line, as a run of "%d" conversions reads them.
int LeadingIntegers(const std::string& line, int* values, int maxCount) {
    const char* p = line.data();
    const char* end = p + line.size();
    int n = 0;
    while (n < maxCount && ParseInt(p, end, values[n]))
        ++n;
    return n;
}

// 0 when the record follows in the same year; 1 when it turns the year (December, then January).
int YearStep(int previousMonth, int month) {
    return previousMonth == 12 && month == 1 ? 1 : 0;
}

// Why a daily line is no record; empty when it is one.
std::string DailyLineFault(const int* f, int n) {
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

    bool ReadWeather(const std::string& text, const std::string& path) {
        size_t pos = 0;
        weatherUnits = std::max(0, ReadUnitsWord(text, pos));
        int next =
            1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
        platform::LineReader reader;
        reader.OpenText(text.substr(pos));
        std::string line;
        while (reader.ReadLine(line, DailyLinePiece)) {
            // A piece as long as a piece holds no line end: the line goes on in the next one.
            const int lineNumber = next;
            if (line.size() < DailyLinePiece)
                ++next;
            int f[13] = {};
            const int n = LeadingIntegers(line, f, 13);
            if (n == 0)
                continue;
            const std::string fault = DailyLineFault(f, n);
            if (!fault.empty()) {
                failure = platform::Format("%s, line %d: %s", path.c_str(), lineNumber, fault.c_str());
                return false;
            }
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
        if (reader.Failed()) {
            failure = platform::FileFailureText(path, "the file could not be read");
            return false;
        }
        return true;
    }

    bool ReadWind(const std::string& text, const std::string& path) {
        size_t pos = 0;
        const int units = ReadUnitsWord(text, pos);
        windUnits = units < 0 ? weatherUnits : units;
        const int maxSpeed = windUnits == 1 ? 300 : 100;
        int values[6] = {};
        int count = 0;
        int line =
            1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
        int recordLine = line;
        size_t i = pos;
        while (i < text.size()) {
            while (i < text.size() && IsSpace(text[i])) {
                if (text[i] == '\n')
                    ++line;
                ++i;
            }
            size_t end = i;
            while (end < text.size() && !IsSpace(text[end]))
                ++end;
            if (end == i)
                break;
            // A token that is not a whole integer is passed over.
            const char* p = text.data() + i;
            const char* tokenEnd = text.data() + end;
            int value = 0;
            const bool isInteger = ParseInt(p, tokenEnd, value) && p == tokenEnd;
            i = end;
            if (!isInteger)
                continue;
            if (count == 0)
                recordLine = line;
            values[count++] = value;
            if (count < 6)
                continue;
            count = 0;
            // month day time speed direction cloud-cover
            WindRecord w{.line = recordLine,
                         .month = values[0],
                         .day = values[1],
                         .time = values[2],
                         .cloudCover = values[5],
                         .speed = values[3],
                         .direction = values[4]};
            std::string fault;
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
                                           static_cast<int>(winds.size()) + 1, recordLine, fault.c_str());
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
        // Each day's rain, over midnight too; a date given twice counts once, as its first line.
        for (size_t i = 0; i < days.size(); ++i) {
            const DailyWeatherRecord& r = days[i];
            if (FindDay(r.date) != static_cast<int>(i))
                continue;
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
        auto curve = [&](int a, int b) {
            return static_cast<int>(std::round((a + b) / 2.0 + (b - a) / 2.0 * shape));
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
