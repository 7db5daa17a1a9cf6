#pragma once
// One hour of downloaded weather, the weather-stream writer and the ISO 8601 time reader.

#include "platform/core/OleDateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int32_t WxMissing = -999;
inline constexpr double WxMissingValue = -999.0;

struct WxObservation {
    platform::OleDateTime time{0.0};
    int32_t temperature = WxMissing;
    int32_t humidity = WxMissing;
    int32_t windSpeed = WxMissing;
    int32_t windDirection = WxMissing;
    int32_t precipDuration = WxMissing;
    double precipAmount = WxMissingValue;
    double hourlyPrecip = WxMissingValue;
    int32_t solarRadiation = WxMissing;
    int32_t cloudCover = WxMissing;
    double latitude = WxMissingValue;
    double longitude = WxMissingValue;
    // Where it was read, for a refusal to name: the line of the service's answer (0: none), and
    // whether that answer is the forecast appended to observations. Never written.
    int32_t answerLine = 0;
    bool fromForecast = false;
    // The offset from UTC of the clock reading time, minutes east, when the answer tells it: it
    // places the reading as an instant across a clock change. Never written.
    std::optional<int32_t> utcOffsetMinutes;
    // The record stands for a clock hour the service gave twice, as clocks repeat an hour when
    // daylight time ends.
    bool repeatedHour = false;
    // The service gave the hour at its end, and the forecast appended to it gave it again.
    bool repeatedAcrossAnswers = false;
};

// The moment written in text in one of eight ISO 8601 forms (extended or basic, "Z" or an offset,
// whole or decimal seconds); the zone does not move the clock time and decimal seconds are
// dropped. Invalid (value 0) when the text holds no real calendar time.
platform::OleDateTime ParseIsoTime(const std::string& text);

// The text of a weather stream in English units, CRLF line ends. Records before startTime (both
// valid) are left out; a record with wind speed 0 or less is written with direction 0.
std::string FormatWxs(const std::vector<WxObservation>& records, int32_t elevation, bool gustWinds,
                      const platform::OleDateTime& startTime);
