#pragma once
// Date-time with status, as the original platform's automation dates: days since 30 December 1899
// as a double, the time of day in the fraction. Calendar arithmetic only, no time zones.
//
// Before 30 December 1899 the stored value keeps a positive time part under a negative day number:
// -1.25 is 29 December 1899, 06:00. Arithmetic and ordering map values onto a continuous scale
// first (-1.25 becomes -0.75), and back again afterwards.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

class OleDateTimeSpan {
public:
    enum Status : int32_t { Valid = 0, Invalid = 1, Null = 2 };

    OleDateTimeSpan() = default;
    explicit OleDateTimeSpan(double days) : span(days) {}
    OleDateTimeSpan(long days, int hours, int minutes, int seconds);

    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);
    Status GetStatus() const { return status; }
    void SetStatus(Status newStatus) { status = newStatus; }

    // The raw span in days, fraction included.
    double GetSpan() const { return span; }
    // Whole units: the span plus half a second away from zero, truncated toward zero.
    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;
    // Components of the span rounded to the second; all carry the sign of the span.
    long GetDays() const;
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;

    OleDateTimeSpan operator+(const OleDateTimeSpan& other) const;
    OleDateTimeSpan operator-(const OleDateTimeSpan& other) const;
    OleDateTimeSpan operator-() const;
    OleDateTimeSpan& operator+=(const OleDateTimeSpan& other) { return *this = *this + other; }
    OleDateTimeSpan& operator-=(const OleDateTimeSpan& other) { return *this = *this - other; }
    // Same status, and for valid spans within half a second.
    bool operator==(const OleDateTimeSpan& other) const;
    bool operator!=(const OleDateTimeSpan& other) const { return !(*this == other); }
    bool operator<(const OleDateTimeSpan& other) const;
    bool operator>(const OleDateTimeSpan& other) const { return other < *this; }

private:
    double span = 0.0;
    Status status = Valid;
};

class OleDateTime {
public:
    enum Status : int32_t { Valid = 0, Invalid = 1, Null = 2 };

    // Half a second in days: the tolerance of equality.
    static constexpr double HalfSecond = 1.0 / (2.0 * 24.0 * 60.0 * 60.0);
    // 1 January 100 and the end of 31 December 9999.
    static constexpr double MinDate = -657434.0;
    static constexpr double MaxDate = 2958465.99999;

    // 30 December 1899 00:00, valid.
    OleDateTime() = default;
    // A stored value; invalid outside the supported years.
    explicit OleDateTime(double oleDate);
    // Valid only for a real calendar time (years 100 to 9999); otherwise invalid with value 0.
    OleDateTime(int year, int month, int day, int hour, int minute, int second);

    static OleDateTime GetCurrentTime(); // local wall-clock time, whole seconds
    static OleDateTime MakeNull();
    static OleDateTime MakeInvalid();
    static OleDateTime FromTm(const std::tm& time);

    // 0 on success, 1 when the components are not a real calendar time (the value becomes invalid).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    // A time of day on 30 December 1899.
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

    Status GetStatus() const { return status; }
    void SetStatus(Status newStatus) { status = newStatus; }
    bool IsValid() const { return status == Valid; }

    // The stored value (whatever the status) and the same on the continuous scale.
    double GetOleDate() const { return value; }
    double GetContinuousDays() const { return ToContinuous(value); }

    // Components rounded to the nearest second; -1 when the status is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 Sunday .. 7 Saturday
    int GetDayOfYear() const; // 1 for 1 January
    bool GetAsTm(std::tm& time) const;

    // Same status and either both null or both valid with stored values less than half a second apart.
    bool operator==(const OleDateTime& other) const;
    bool operator!=(const OleDateTime& other) const { return !(*this == other); }
    // Ordering holds only between valid values; otherwise every comparison is false.
    bool operator<(const OleDateTime& other) const;
    bool operator>(const OleDateTime& other) const;
    bool operator<=(const OleDateTime& other) const;
    bool operator>=(const OleDateTime& other) const;

    OleDateTime operator+(const OleDateTimeSpan& span) const;
    OleDateTime operator-(const OleDateTimeSpan& span) const;
    OleDateTime& operator+=(const OleDateTimeSpan& span) { return *this = *this + span; }
    OleDateTime& operator-=(const OleDateTimeSpan& span) { return *this = *this - span; }
    // Null when either is null, else invalid when either is invalid.
    OleDateTimeSpan operator-(const OleDateTime& other) const;

    // strftime codes in the C locale (%a %A %b %B %c %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %%),
    // with '#' to drop leading zeros ("%#d") or to give the long forms of %c and %x.
    // "" for a null value, "Invalid DateTime" for an invalid one.
    std::string Format(const char* format) const;
    // The English form "3/15/2024 2:30:00 PM"; the date alone at midnight, the time alone on day 0.
    std::string Format() const;
    // Reads "M/D/YYYY", "YYYY-MM-DD", a time "h:mm[:ss] [AM|PM]", or a date and a time. On failure
    // the value becomes invalid and false is returned.
    bool ParseDateTime(std::string_view text);

    static double ToContinuous(double oleDate);
    static double FromContinuous(double days);

private:
    struct Parts {
        int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
    };
    bool GetParts(Parts& parts) const;

    double value = 0.0;
    Status status = Valid;
};

} // namespace platform
