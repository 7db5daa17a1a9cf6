/*
 * Converts between calendar dates and OLE date numbers, does arithmetic on them, and writes and
 * reads them as text. A date number counts days from 30 December 1899, but before that day its
 * fraction still counts forward from midnight, so ordering and arithmetic go through ToContinuous
 * and back through FromContinuous. Calendar fields enter through SetDateTime, which checks them,
 * and leave through GetParts, on which the getters, GetAsTm and both Format methods rest. A status
 * of Valid, Null or Invalid travels with each value and decides the result before the number does.
 */
#include "platform/core/OleDateTime.h"

#include "base/CivilDays.h"
#include "platform/core/CFormat.h"

#include <cmath>
#include <regex>

namespace platform {

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double HalfSecond = OleDateTime::HalfSecond;

// Days from 1 January 1970 in the proleptic Gregorian calendar.
using base::CivilFromDays;
using base::DaysFromCivil;

// Day number of OLE day zero counted from 1970 (-25569); subtracted on the way in and added back
// in GetParts.
const long OleEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; SetDateTime checks it first.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// NaN and the infinities are out of range too, so a date built from them is Invalid.
bool InRange(double oleDate) {
    return std::isfinite(oleDate) && oleDate >= OleDateTime::MinDate && oleDate <= OleDateTime::MaxDate;
}

// Whole units of a span: half a second added away from zero, then truncated.
double TotalUnits(double span, double unitsPerDay) {
    // The half second is added in days, before scaling, whatever the unit: 59.6 seconds make 1
    // whole minute, 59.4 seconds make 0.
    return std::trunc((span + (span < 0 ? -HalfSecond : HalfSecond)) * unitsPerDay);
}

const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

} // namespace

// ---- OleDateTimeSpan

OleDateTimeSpan::OleDateTimeSpan(long days, int hours, int minutes, int seconds) {
    SetDateTimeSpan(days, hours, minutes, seconds);
}

// The parts are not held to their usual ranges: 25 hours simply become 1 day and 1 hour.
void OleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds) {
    span = static_cast<double>(days) + hours / 24.0 + minutes / 1440.0 + seconds / SecondsPerDay;
    status = Valid;
}

double OleDateTimeSpan::GetTotalDays() const {
    return TotalUnits(span, 1.0);
}
double OleDateTimeSpan::GetTotalHours() const {
    return TotalUnits(span, 24.0);
}
double OleDateTimeSpan::GetTotalMinutes() const {
    return TotalUnits(span, 1440.0);
}
double OleDateTimeSpan::GetTotalSeconds() const {
    return TotalUnits(span, SecondsPerDay);
}

// This and the three getters below split the same rounded number of seconds, so their parts agree
// with each other. fmod keeps the sign, so a span of -1.5 days gives -1 day and -12 hours.
long OleDateTimeSpan::GetDays() const {
    return static_cast<long>(GetTotalSeconds() / SecondsPerDay);
}
int OleDateTimeSpan::GetHours() const {
    return static_cast<int>(std::fmod(GetTotalSeconds(), SecondsPerDay) / 3600.0);
}
int OleDateTimeSpan::GetMinutes() const {
    return static_cast<int>(std::fmod(GetTotalSeconds(), 3600.0) / 60.0);
}
int OleDateTimeSpan::GetSeconds() const {
    return static_cast<int>(std::fmod(GetTotalSeconds(), 60.0));
}

OleDateTimeSpan OleDateTimeSpan::operator+(const OleDateTimeSpan& other) const {
    OleDateTimeSpan result(span + other.span);
    // Null wins over Invalid when the operands differ.
    if (status == Null || other.status == Null)
        result.status = Null;
    else if (status != Valid || other.status != Valid)
        result.status = Invalid;
    return result;
}

OleDateTimeSpan OleDateTimeSpan::operator-(const OleDateTimeSpan& other) const {
    // The negated span keeps its status, so the Null and Invalid rules of operator+ hold here too.
    return *this + -other;
}

OleDateTimeSpan OleDateTimeSpan::operator-() const {
    OleDateTimeSpan result(-span);
    result.status = status;
    return result;
}

// Valid spans less than half a second apart are equal, which absorbs the rounding of fractions of
// a day. Two Null spans are equal, two Invalid ones are not.
bool OleDateTimeSpan::operator==(const OleDateTimeSpan& other) const {
    if (status != other.status)
        return false;
    if (status == Valid)
        return std::fabs(span - other.span) < HalfSecond;
    return status == Null;
}

bool OleDateTimeSpan::operator<(const OleDateTimeSpan& other) const {
    return status == Valid && other.status == Valid && span < other.span;
}

// ---- OleDateTime

double OleDateTime::ToContinuous(double oleDate) {
    if (oleDate >= 0)
        return oleDate;
    double whole = std::ceil(oleDate);
    return whole - (oleDate - whole);
}

// The inverse of ToContinuous: -0.75 has the floor -1 and the fraction 0.25, which gives -1.25. A
// negative input gives -1 or less, so no result falls between -1 and 0.
double OleDateTime::FromContinuous(double days) {
    if (days >= 0)
        return days;
    double whole = std::floor(days);
    double fraction = days - whole;
    return fraction == 0 ? whole : whole - fraction;
}

// A number out of range is kept as it was given; only the status marks it Invalid.
OleDateTime::OleDateTime(double oleDate) : value(oleDate), status(InRange(oleDate) ? Valid : Invalid) {}

// Parts that make no date leave the object Invalid; the return value of SetDateTime is not needed
// here.
OleDateTime::OleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

OleDateTime OleDateTime::MakeNull() {
    OleDateTime t;
    t.status = Null;
    return t;
}

OleDateTime OleDateTime::MakeInvalid() {
    OleDateTime t;
    t.status = Invalid;
    return t;
}

// std::tm counts years from 1900 and months from 0. A leap second (tm_sec 60) fails the check in
// SetDateTime and gives an Invalid date.
OleDateTime OleDateTime::FromTm(const std::tm& time) {
    return OleDateTime(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min,
                       time.tm_sec);
}

OleDateTime OleDateTime::GetCurrentTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return MakeInvalid();
    return FromTm(local);
}

// Returns 0 on success and 1 on failure, the reverse of a bool. A failure also resets the value to
// 0, so nothing of the earlier date remains.
int OleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The order matters: the month is checked before DaysInMonth uses it as an index.
    bool ok = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
              day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
              second >= 0 && second <= 59;
    if (!ok) {
        value = 0.0;
        status = Invalid;
        return 1;
    }
    // 1 January 1900 at 06:00 is 2 days after day zero plus a quarter, so 2.25.
    double days = static_cast<double>(DaysFromCivil(year, month, day) - OleEpoch) +
                  (hour * 3600 + minute * 60 + second) / SecondsPerDay;
    value = FromContinuous(days);
    status = Valid;
    return 0;
}

// Splits the value into calendar fields; false for a Null or Invalid date. The day of the week
// runs from 1 for Sunday to 7 for Saturday. On false the fields are not to be used, as some may
// already be written.
bool OleDateTime::GetParts(Parts& parts) const {
    if (status != Valid || !InRange(value))
        return false;
    // Rounds to the nearest second before splitting, so 23:59:59.6 becomes midnight of the next
    // day and not a second numbered 60.
    long long seconds = std::llround(std::floor(ToContinuous(value) * SecondsPerDay + 0.5));
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    // Division truncates toward zero, so times before day zero leave a negative remainder. -0.75
    // days are -64800 seconds: day 0 with -64800 becomes day -1 with 21600, which is 06:00.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    CivilFromDays(static_cast<long>(days + OleEpoch), parts.year, parts.month, parts.day);
    // Rounding up the last moment of 9999 would land in the year 10000.
    if (parts.year > 9999)
        return false;
    parts.hour = static_cast<int>(secondOfDay / 3600);
    parts.minute = static_cast<int>(secondOfDay / 60 % 60);
    parts.second = static_cast<int>(secondOfDay % 60);
    // 30 December 1899 was a Saturday.
    parts.dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
    parts.dayOfYear = static_cast<int>(DaysFromCivil(parts.year, parts.month, parts.day) -
                                       DaysFromCivil(parts.year, 1, 1)) +
                      1;
    return true;
}

// Each getter splits the whole value anew and gives -1 when there is no valid date; GetAsTm gives
// all the fields from one split.
int OleDateTime::GetYear() const {
    Parts p;
    return GetParts(p) ? p.year : -1;
}
int OleDateTime::GetMonth() const {
    Parts p;
    return GetParts(p) ? p.month : -1;
}
int OleDateTime::GetDay() const {
    Parts p;
    return GetParts(p) ? p.day : -1;
}
int OleDateTime::GetHour() const {
    Parts p;
    return GetParts(p) ? p.hour : -1;
}
int OleDateTime::GetMinute() const {
    Parts p;
    return GetParts(p) ? p.minute : -1;
}
int OleDateTime::GetSecond() const {
    Parts p;
    return GetParts(p) ? p.second : -1;
}
int OleDateTime::GetDayOfWeek() const {
    Parts p;
    return GetParts(p) ? p.dayOfWeek : -1;
}
int OleDateTime::GetDayOfYear() const {
    Parts p;
    return GetParts(p) ? p.dayOfYear : -1;
}

// The reverse of FromTm, with weekday and day of the year turned from 1-based to 0-based. On
// false, time is left untouched.
bool OleDateTime::GetAsTm(std::tm& time) const {
    Parts p;
    if (!GetParts(p))
        return false;
    time = std::tm{};
    time.tm_year = p.year - 1900;
    time.tm_mon = p.month - 1;
    time.tm_mday = p.day;
    time.tm_hour = p.hour;
    time.tm_min = p.minute;
    time.tm_sec = p.second;
    time.tm_wday = p.dayOfWeek - 1;
    time.tm_yday = p.dayOfYear - 1;
    // Negative means unknown, so mktime works out by itself whether daylight saving time applies.
    time.tm_isdst = -1;
    return true;
}

bool OleDateTime::operator==(const OleDateTime& other) const {
    if (status != other.status)
        return false;
    if (status == Valid)
        return std::fabs(value - other.value) < HalfSecond;
    // Two Null dates are equal, two Invalid ones are not.
    return status == Null;
}

bool OleDateTime::operator<(const OleDateTime& other) const {
    return status == Valid && other.status == Valid && ToContinuous(value) < ToContinuous(other.value);
}
bool OleDateTime::operator>(const OleDateTime& other) const {
    return status == Valid && other.status == Valid && ToContinuous(value) > ToContinuous(other.value);
}
bool OleDateTime::operator<=(const OleDateTime& other) const {
    return status == Valid && other.status == Valid && ToContinuous(value) <= ToContinuous(other.value);
}
bool OleDateTime::operator>=(const OleDateTime& other) const {
    return status == Valid && other.status == Valid && ToContinuous(value) >= ToContinuous(other.value);
}

// A Null date stays Null whatever the span, while a Null span added to a Valid date gives Invalid.
OleDateTime OleDateTime::operator+(const OleDateTimeSpan& span) const {
    if (status == Null)
        return *this;
    if (status != Valid || span.GetStatus() != OleDateTimeSpan::Valid)
        return MakeInvalid();
    // The constructor checks the range again, so a sum beyond the limits comes out Invalid.
    return OleDateTime(FromContinuous(ToContinuous(value) + span.GetSpan()));
}

OleDateTime OleDateTime::operator-(const OleDateTimeSpan& span) const {
    return *this + -span;
}

// The difference is taken on the continuous scale, so it is the true elapsed time also across day
// zero. Null wins over Invalid, as in the sum of two spans.
OleDateTimeSpan OleDateTime::operator-(const OleDateTime& other) const {
    OleDateTimeSpan result(ToContinuous(value) - ToContinuous(other.value));
    if (status == Null || other.status == Null)
        result.SetStatus(OleDateTimeSpan::Null);
    else if (status != Valid || other.status != Valid)
        result.SetStatus(OleDateTimeSpan::Invalid);
    return result;
}

// Expands strftime-like codes with fixed English names, whatever the locale. A Null date gives an
// empty text, an Invalid one a fixed message.
std::string OleDateTime::Format(const char* format) const {
    if (status == Null)
        return {};
    Parts p;
    if (!GetParts(p))
        return "Invalid DateTime";
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    // Week numbers as strftime counts them: weeks starting on Sunday (%U) or Monday (%W).
    const int yday = p.dayOfYear - 1, wday = p.dayOfWeek - 1;
    // When 1 January is a Sunday (wday 0) this gives (0 + 7 - 0) / 7 = 1; when it is a Monday, 6 /
    // 7 = 0, and week 1 starts at the first Sunday.
    const int weekSunday = (yday + 7 - wday) / 7;
    // (wday + 6) % 7 counts from Monday: 0 for Monday, 6 for Sunday.
    const int weekMonday = (yday + 7 - (wday + 6) % 7) / 7;

    std::string out;
    for (const char* c = format; *c; ++c) {
        if (*c != '%') {
            out += *c;
            continue;
        }
        bool noZero = false;
        // A # after the percent sign drops leading zeros: the fifth is "05" with %d and "5" with
        // %#d. For %c and %x it chooses the long form.
        if (c[1] == '#') {
            noZero = true;
            ++c;
        }
        char code = c[1];
        // A format ending in "%" or "%#" stops here; stepping on would carry the loop past the
        // terminating zero.
        if (!code)
            break;
        ++c;
        auto number = [&](int n, int width) {
            out += noZero ? std::to_string(n) : platform::Format("%0*d", width, n);
        };
        switch (code) {
        case 'a':
            out.append(DayNames[wday], 3);
            break;
        case 'A':
            out += DayNames[wday];
            break;
        case 'b':
            out.append(MonthNames[p.month - 1], 3);
            break;
        case 'B':
            out += MonthNames[p.month - 1];
            break;
        case 'c':
            // The inner formats hold none of %c, %x and %X, so the recursion ends after one level.
            out += noZero ? this->Format("%A, %B %#d, %Y %H:%M:%S") : this->Format("%m/%d/%y %H:%M:%S");
            break;
        case 'x':
            out += noZero ? this->Format("%A, %B %#d, %Y") : this->Format("%m/%d/%y");
            break;
        case 'X':
            out += this->Format("%H:%M:%S");
            break;
        case 'd':
            number(p.day, 2);
            break;
        case 'H':
            number(p.hour, 2);
            break;
        case 'I':
            number(hour12, 2);
            break;
        case 'j':
            number(p.dayOfYear, 3);
            break;
        case 'm':
            number(p.month, 2);
            break;
        case 'M':
            number(p.minute, 2);
            break;
        case 'S':
            number(p.second, 2);
            break;
        case 'U':
            number(weekSunday, 2);
            break;
        case 'W':
            number(weekMonday, 2);
            break;
        case 'w':
            out += std::to_string(wday);
            break;
        case 'y':
            number(p.year % 100, 2);
            break;
        case 'Y':
            out += std::to_string(p.year);
            break;
        case 'p':
            out += p.hour < 12 ? "AM" : "PM";
            break;
        case 'z':
        case 'Z':
            break; // no time zones here
        case '%':
            out += '%';
            break;
        // An unknown code is copied with its percent sign, but a # before it is dropped.
        default:
            out += '%';
            out += code;
        }
    }
    return out;
}

// Month, day and year without leading zeros, then a 12-hour time, leaving out the half that says
// nothing: "1/5/1900 6:00:00 AM", or "1/5/1900" at midnight.
std::string OleDateTime::Format() const {
    if (status == Null)
        return {};
    Parts p;
    if (!GetParts(p))
        return "Invalid DateTime";
    const bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
    const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
    std::string date = platform::Format("%d/%d/%d", p.month, p.day, p.year);
    std::string time = platform::Format("%d:%02d:%02d %s", p.hour % 12 == 0 ? 12 : p.hour % 12, p.minute,
                                        p.second, p.hour < 12 ? "AM" : "PM");
    // Tested before midnight, so the value 0 reads "12:00:00 AM" and not as a date.
    if (dayZero)
        return time;
    if (midnight)
        return date;
    return date + " " + time;
}

// Reads month/day/year or year-month-day, a time, or a date followed by a time; text that does not
// fit leaves the object Invalid and returns false.
bool OleDateTime::ParseDateTime(std::string_view text) {
    // Static, as building a regex is costly. Groups 1 to 3 are the slashed date, 4 to 6 the dashed
    // one, 7 to 9 the time and 10 AM or PM.
    static const std::regex pattern(
        R"(^\s*(?:(\d{1,2})/(\d{1,2})/(\d{1,4})|(\d{4})-(\d{1,2})-(\d{1,2}))?)"
        R"((?:(?:\s+|T|^\s*)(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)");
    std::match_results<std::string_view::const_iterator> m;
    bool matched = std::regex_match(text.begin(), text.end(), m, pattern);
    // A group that took no part counts as 0, so missing seconds are 0 and a date alone means
    // midnight.
    auto num = [&](int i) { return m[i].matched ? CAtoi(m[i].str()) : 0; };
    bool hasDate = matched && (m[1].matched || m[4].matched);
    bool hasTime = matched && m[7].matched;
    // Both halves of the pattern are optional, so blank text matches it and is turned away here.
    if (!hasDate && !hasTime) {
        *this = MakeInvalid();
        return false;
    }
    // A time alone falls on day zero, so the value is just the fraction of a day and Format()
    // shows it as a time again.
    int year = 1899, month = 12, day = 30;
    if (m[1].matched) {
        month = num(1);
        day = num(2);
        // The number of digits decides, not the value: 29 becomes 2029 and 30 becomes 1930, while
        // three or four digits are taken as written.
        year = num(3);
        // Two-digit years as the original's date parser reads them.
        if (m[3].length() <= 2)
            year += year < 30 ? 2000 : 1900;
    } else if (m[4].matched) {
        year = num(4);
        month = num(5);
        day = num(6);
    }
    int hour = num(7), minute = num(8), second = num(9);
    if (m[10].matched) {
        if (hour < 1 || hour > 12) {
            *this = MakeInvalid();
            return false;
        }
        bool pm = m[10].str()[0] == 'P' || m[10].str()[0] == 'p';
        // 12 % 12 is 0, so 12 AM becomes hour 0 and 12 PM hour 12; 3 PM becomes 15.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // The pattern limits only the number of digits; a month 13, a 30 February or an hour 25 fails
    // here.
    return SetDateTime(year, month, day, hour, minute, second) == 0;
}

} // namespace platform
