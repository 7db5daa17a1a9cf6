#include "Skyfetch/WxTimeZone.h"
#include "ZoneClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using platform::OleDateTime;

namespace {

// The C library's offset of a zone at a moment, the oracle the zone files are read against.
int LibraryOffsetMinutes(const std::string& zone, std::time_t at) {
    return static_cast<int>(zoneclock::LocalIn(zone, at).tm_gmtoff / 60);
}

OleDateTime UtcOf(std::time_t at) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    return OleDateTime::FromTm(utc);
}

} // namespace

TEST(SkyfetchTimeZone, OffsetsMatchTheSystemsClockAcrossYearsAndTransitions) {
    // Zones west and east, half and three-quarter hours, southern summers, no daylight time; moments
    // from 1970 to beyond the zone files' last written transition (their rule takes over there).
    const char* const zones[] = {
        "America/Anchorage", "America/New_York", "America/Denver",     "Asia/Kolkata",
        "Asia/Kathmandu",    "Australia/Sydney", "Pacific/Kiritimati", "UTC",
        "Etc/GMT+4",         "Europe/London",    "America/Phoenix"};
    for (const char* zone : zones)
        for (std::time_t at = 86400 * 45; at < std::time_t(2200000000) + 86400 * 365 * 10;
             at += 86400 * 17 + 3607) {
            const std::optional<int> offset = wxzone::ZoneOffsetMinutes(zone, UtcOf(at));
            ASSERT_TRUE(offset.has_value()) << zone;
            ASSERT_EQ(*offset, LibraryOffsetMinutes(zone, at)) << zone << " at " << UtcOf(at).Format();
        }
    // The hour either side of a change: 10 March 2024, 02:00 EST became 03:00 EDT (07:00 UTC).
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/New_York", OleDateTime(2024, 3, 10, 6, 59, 59)), -300);
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/New_York", OleDateTime(2024, 3, 10, 7, 0, 0)), -240);
    // The same rule read from the zone file's footer, far past its last transition.
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/Denver", OleDateTime(2090, 7, 1, 12, 0, 0)), -360);
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/Denver", OleDateTime(2090, 12, 1, 12, 0, 0)), -420);
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("Australia/Sydney", OleDateTime(2090, 1, 1, 12, 0, 0)), 660);
}

TEST(SkyfetchTimeZone, NamesOutsideTheDatabaseGiveNoOffset) {
    const OleDateTime moment(2024, 4, 20, 12, 0, 0);
    for (const char* name : {"", "No/Such_Zone", "../../etc/passwd", "/usr/share/zoneinfo/UTC", "America",
                             "America/Denver\n", "zone.tab"})
        EXPECT_FALSE(wxzone::ZoneOffsetMinutes(name, moment).has_value()) << name;
    EXPECT_FALSE(wxzone::ZoneOffsetMinutes("UTC", OleDateTime::MakeInvalid()).has_value());
}

TEST(SkyfetchTimeZone, IsoTimesCarryTheirOffset) {
    const struct {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {
        {"2024-04-20T13:00:00Z", 0},
        {"2024-04-20T13:00:00-06:00", -360},
        {"2024-04-20T13:00:00+05:30", 330},
        {"20240420T130000-0700", -420},
        {"2024-04-20T13:00:00.5+09", 540},
        {"2024-04-20T13:00:00", std::nullopt},
        {"2024-04-20", std::nullopt},
        {"2024-04-20T13:00:00-6:00", std::nullopt},
        {"2024-04-20T13:00:00Zulu", std::nullopt},
        {"2024-04-20T13:00:00+25:00", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxzone::IsoTimeOffsetMinutes(c.text), c.minutes) << c.text;
}
