#pragma once
// Conversion of an older run's daily weather (.wtr) and wind (.wnd) files to an hourly weather
// stream (.wxs). Temperature and humidity follow a half-sine between the daily extremes, the day's
// rain is spread over its rain period and the wind in force at each hour comes from the wind file.
// Values keep the units of their input files.

#include "platform/core/OleDateTime.h"

#include <string>

// The local calendar year, which the conversion gives the first record of each file.
int CurrentLocalYear();

// Writes the stream and returns the number of hourly records; 0 on any failure, and then the
// output file is left as it was. The files' first records are dated in firstYear, or in the
// latest year before it that places every 29 February they hold. A stream that would miss an hour
// between its first and last is refused. When given, the conditioning start and end move to the
// year of the first hourly record that has their month and day.
// After a conversion on this thread that gave no stream, why: a file that could not be read
// ("<path>: <the system's reason>") or written ("<path> could not be written: <the system's
// reason>."), the line or wind record that is not one (with its number and what is wrong), or why
// no hour, or not every hour, has all its values; empty after a success.
std::string WtrWndFileFailure();
void ClearWtrWndFileFailure();

int ConvertWtrWndToWxs(const std::string& weatherPath, const std::string& windPath,
                       const std::string& outputPath, int firstYear,
                       platform::OleDateTime* conditioningStart = nullptr,
                       platform::OleDateTime* conditioningEnd = nullptr);
