#pragma once
// Offsets from UTC of the zones of the system's zone database, and the present on a UTC clock.
// Station answers give clock readings of the station's zone, and the computer may sit in another:
// how far back an answer reaches is judged by instants, never by the computer's clock.

#include "platform/core/OleDateTime.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace date {
class time_zone;
}

namespace wxzone {

// The present on a UTC clock, whole seconds.
platform::OleDateTime UtcNow();

// The offset from UTC, in minutes east, that the zone (a zone database name such as
// "America/Denver") has at the moment given on a UTC clock. Nothing when the name is no zone of
// the system's database, its zone file cannot be read whole, or the offset is none a real zone
// has. The system's zone files write their transitions out to 2037; later moments keep the last.
std::optional<int> ZoneOffsetMinutes(const std::string& zone, const platform::OleDateTime& utc);

// The same without the daylight saving in force then: the zone's standard time.
std::optional<int> StandardOffsetMinutes(const std::string& zone, const platform::OleDateTime& utc);

// What a reading of the zone's clock stands for. When daylight time ends the clock repeats an
// hour (first on daylight time, then on standard time); when it begins the clock skips one.
struct ClockReading {
    enum class Kind { Once, Repeated, Skipped };
    Kind kind = Kind::Once;
    // Once: its offset. Repeated: the first reading's. Skipped: the offset before the change.
    int offsetMinutes = 0;
    // Repeated: the second reading's. Skipped: the offset after the change.
    int laterOffsetMinutes = 0;
};
// Nothing when the zone is unknown, as for ZoneOffsetMinutes.
std::optional<ClockReading> ReadClock(const std::string& zone, const platform::OleDateTime& local);

// A zone of the database whose file was found whole: the many questions of one answer ask one
// such zone rather than check its file again each time. The answers are those of the functions
// above.
class Zone {
public:
    // Nothing when the name is no zone of the system's database or its file cannot be read whole.
    static std::optional<Zone> Find(const std::string& name);
    std::optional<int> OffsetMinutes(const platform::OleDateTime& utc) const;
    std::optional<int> StandardOffsetMinutes(const platform::OleDateTime& utc) const;
    std::optional<ClockReading> ReadClock(const platform::OleDateTime& local) const;

private:
    explicit Zone(const date::time_zone& found) : zone(&found) {}
    const date::time_zone* zone;
};

// The clock readings that the clock of some zone of the system's database skips (as clocks do
// when daylight time begins) or repeats (as they do when it ends) between two clock readings, for
// readings whose own zone is not known. With oneClock, only the change most zones make (those that
// have offsetBefore before it or offsetAfter after it, when given): the changes of one clock.
class ClockChangeHours {
public:
    ClockChangeHours(const platform::OleDateTime& from, const platform::OleDateTime& to,
                     bool oneClock = false, std::optional<int> offsetBefore = std::nullopt,
                     std::optional<int> offsetAfter = std::nullopt);
    bool Skips(const platform::OleDateTime& local) const;
    bool Repeats(const platform::OleDateTime& local) const;
    // The offset from UTC, minutes east, of a clock that changes as these say at a moment on a UTC
    // clock, when it had knownOffset at the moment known.
    int OffsetAt(const platform::OleDateTime& knownUtc, int knownOffset,
                 const platform::OleDateTime& utc) const;

private:
    // Seconds of the clock, from and to (not included).
    std::vector<std::pair<long long, long long>> skipped, repeated;
};

// How many zone files this process has checked so far.
size_t ZoneFilesChecked();

// The offset an ISO 8601 time carries ("Z", "+05:30", "-0700", "-07"), in minutes east; nothing
// when it carries none.
std::optional<int> IsoTimeOffsetMinutes(const std::string& text);

// Offsets on Earth run from 12 hours west of UTC to 14 hours east.
inline constexpr int WidestWestMinutes = -12 * 60;
inline constexpr int WidestEastMinutes = 14 * 60;
// A zone may move by an hour past them (as zones have moved across the date line); a file that
// gives more is damaged, not a zone.
inline constexpr int OffsetRoomMinutes = 60;

} // namespace wxzone
