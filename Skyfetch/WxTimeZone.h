#pragma once
// Offsets from UTC of the zones of the system's zone database, and the present on a UTC clock.
// Station answers give clock readings of the station's zone, and the computer may sit in another:
// how far back an answer reaches is judged by instants, never by the computer's clock.

#include "platform/core/OleDateTime.h"

#include <optional>
#include <string>

namespace wxzone {

// The present on a UTC clock, whole seconds.
platform::OleDateTime UtcNow();

// The offset from UTC, in minutes east, that the zone (a zone database name such as
// "America/Denver") has at the moment given on a UTC clock. Nothing when the name is no zone of
// the database (TZDIR, else /usr/share/zoneinfo) or the zone file cannot be read whole.
std::optional<int> ZoneOffsetMinutes(const std::string& zone, const platform::OleDateTime& utc);

// The offset an ISO 8601 time carries ("Z", "+05:30", "-0700", "-07"), in minutes east; nothing
// when it carries none.
std::optional<int> IsoTimeOffsetMinutes(const std::string& text);

// Offsets on Earth run from 12 hours west of UTC to 14 hours east.
inline constexpr int WidestWestMinutes = -12 * 60;
inline constexpr int WidestEastMinutes = 14 * 60;

} // namespace wxzone
