#pragma once
// A weather stream (.wxs): hourly surface observations of one site. This is the one reader and
// validator of the format; every writer in the suite writes a layout this reader accepts.

#include "platform/core/OleDateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t WxUnitsEnglish = 0;
inline constexpr int32_t WxUnitsMetric = 1; // any other code counts as English

// One observation. English: deg F, inches, mph; Metric: deg C, mm, km/h.
struct WxRecord {
    platform::OleDateTime time{0.0};
    int32_t temperature = 0;
    int32_t relativeHumidity = 0; // percent
    double precipitation = 0;     // in the hour
    int32_t windSpeed = 0;
    int32_t windDirection = 0; // degrees
    int32_t cloudCover = 0;    // percent
    // Year, month, day and hhmm as the line wrote them, to name a date that is no calendar date.
    std::array<int, 4> lineDate{};

    // Reads year month day hhmm temp rh precip speed dir cloud; returns how many fields were read.
    // Only a full line of ten builds the time (second 0); an impossible date gives an invalid time.
    int FromLine(const std::string& line);
};

struct WxStream {
    int32_t units = WxUnitsEnglish;
    int32_t elevation = 0;
    std::vector<WxRecord> records;
    bool elevationFound = false;
    bool loaded = false;

    bool IsMetric() const { return units == WxUnitsMetric; }

    // Appends the records of a .wxs file (a second call appends again; units and elevation are
    // only set by the first lines that name them). Returns the record count, -1 when the file
    // cannot be opened.
    int Read(const std::string& path);

    // -1 when every check passes, else the 0-based index of the offending record with the
    // message set; 0 with "No Records in WXS" for an empty stream.
    int Validate(std::string& message) const;
    int CheckSequence(std::string& message) const;
    int CheckGaps(std::string& message) const;

    // First and last record times of a valid stream; both outputs are invalid and the
    // validator's message is returned otherwise.
    bool GetPeriod(platform::OleDateTime& first, platform::OleDateTime& last, std::string& message) const;

    // The parsing passes of Read, over lines already read (one line per entry).
    void ReadLines(const std::vector<std::string>& lines);
};
