/*
 * Reads the ISO 8601 times of weather answers and writes hourly records as weather-stream text.
 * ParseIsoTime picks one of eight scan patterns from the marks it finds in the text, then lets
 * only a real calendar time through. FormatWxs writes the header and one fixed-width row per
 * record, in the order given, without sorting. The two share no state and touch no file.
 */
#include "Skyfetch/WxObservation.h"

#include "platform/core/CFormat.h"
#include "platform/core/WorkFiles.h"

#include <cstdio>

using platform::OleDateTime;

OleDateTime ParseIsoTime(const std::string& text) {
    const size_t tPos = text.find('T');
    const size_t dashPos = text.find('-');
    // Only a dash ahead of the T marks the extended form: in "20240420T130000-0600" the first
    // dash, at 15, comes after the T at 8 and belongs to the offset, so the text is read as basic.
    const bool extended = dashPos != std::string::npos && (tPos == std::string::npos || dashPos < tPos);
    const bool zulu = text.find('Z') != std::string::npos;
    const bool decimal = text.find('.') != std::string::npos;

    // Date and hour start at -1, so a field the scan never reaches fails the range check below;
    // minute and second start at 0 and may be absent.
    int year = -1, month = -1, day = -1, hour = -1, minute = 0, second = 0, offsetHours = 0,
        offsetMinutes = 0;
    float decimalSeconds = 0;
    const char* s = text.c_str();
    if (extended) {
        if (zulu && decimal)
            platform::CScan(s, "%d-%d-%dT%d:%d:%fZ", &year, &month, &day, &hour, &minute, &decimalSeconds);
        else if (zulu)
            platform::CScan(s, "%d-%d-%dT%d:%d:%dZ", &year, &month, &day, &hour, &minute, &second);
        else if (decimal)
            platform::CScan(s, "%d-%d-%dT%d:%d:%f%d%d", &year, &month, &day, &hour, &minute, &decimalSeconds,
                            &offsetHours, &offsetMinutes);
        else
            platform::CScan(s, "%d-%d-%dT%d:%d:%d%3d:%d", &year, &month, &day, &hour, &minute, &second,
                            &offsetHours, &offsetMinutes);
    } else {
        if (zulu && decimal)
            platform::CScan(s, "%4d%2d%2dT%2d%2d%fZ", &year, &month, &day, &hour, &minute, &decimalSeconds);
        else if (zulu)
            platform::CScan(s, "%4d%2d%2dT%2d%2d%2dZ", &year, &month, &day, &hour, &minute, &second);
        else if (decimal)
            platform::CScan(s, "%4d%2d%2dT%2d%2d%f%3d%2d", &year, &month, &day, &hour, &minute,
                            &decimalSeconds, &offsetHours, &offsetMinutes);
        else
            platform::CScan(s, "%4d%2d%2dT%2d%2d%2d%3d%2d", &year, &month, &day, &hour, &minute, &second,
                            &offsetHours, &offsetMinutes);
    }
    // 59.9 becomes second 0, while 60.5 becomes -1 and is refused below.
    if (decimal)
        second = decimalSeconds >= 0 && decimalSeconds < 60 ? 0 : -1;
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return OleDateTime::MakeInvalid();
    OleDateTime time(year, month, day, hour, minute, second);
    // The range check lets 30 February through, as its day is under 32; the calendar test stops it
    // here.
    if (!time.IsValid())
        return OleDateTime::MakeInvalid();
    return time;
}

std::string FormatWxs(const std::vector<WxObservation>& records, int32_t elevation, bool gustWinds,
                      const OleDateTime& startTime) {
    std::string text;
    text += platform::Format("RAWS_ELEVATION: %ld\r\n", static_cast<long>(elevation));
    text += platform::Format("RAWS_WINDS: %s\r\n", gustWinds ? "Gust" : "Ave");
    text += "RAWS_UNITS: English\r\n\r\n";
    text += "Year  Mth  Day   Time    Temp     RH    HrlyPcp   WindSpd  WindDir CloudCov\r\n";
    for (const WxObservation& record : records) {
        // The comparison is strict, so a record at startTime itself is kept.
        if (record.time.IsValid() && startTime.IsValid() && record.time < startTime)
            continue;
        const OleDateTime& t = record.time;
        // The time column is hour * 100 + minute, so 13:05 gives 1305 and midnight 0000. Missing
        // markers are not replaced here.
        text += platform::Format("%4d   %2d   %2d   %04d    %4d   %4d   %8.2f   %6d  %6d  %4d\r\n",
                                 t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour() * 100 + t.GetMinute(),
                                 record.temperature, record.humidity, record.hourlyPrecip, record.windSpeed,
                                 record.windSpeed > 0 ? record.windDirection : 0, record.cloudCover);
    }
    return text;
}
