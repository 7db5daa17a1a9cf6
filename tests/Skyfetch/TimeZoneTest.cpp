#include "Skyfetch/WxTimeZone.h"
#include "ZoneClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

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

void Put32(std::string& out, int64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((static_cast<uint64_t>(value) >> shift) & 0xff);
}

// A version 2 zone file of one type at offsetSeconds east, with transitions to the given type
// indices (in 2000, 2001, ...); its second header may give another version.
std::string ZoneFile(int64_t offsetSeconds, const std::vector<int>& transitionTypes = {},
                     char secondVersion = '2') {
    std::string file;
    for (int width : {4, 8}) {
        file += "TZif" + std::string(1, width == 4 ? '2' : secondVersion) + std::string(15, '\0');
        for (int64_t count : {0, 0, 0, static_cast<int>(transitionTypes.size()), 1, 4})
            Put32(file, count);
        for (size_t i = 0; i < transitionTypes.size(); ++i) {
            const int64_t at = 946684800 + static_cast<int64_t>(i) * 31536000;
            if (width == 8)
                Put32(file, 0);
            Put32(file, at);
        }
        for (int type : transitionTypes)
            file += static_cast<char>(type);
        Put32(file, offsetSeconds);
        file += std::string("\0\0", 2);
        file += std::string("ZZZ\0", 4);
    }
    // The footer's rule, as a zone file ends: POSIX counts hours west.
    return file + "\nZZZ" + std::to_string(-offsetSeconds / 3600) + "\n";
}

// What the tool makes of Etc/GMT-14 with the file standing in for it, and of America/New_York,
// in a mount namespace of their own; empty when the machine gives no such namespace.
std::string ProbeWithZoneFile(const std::string& folder, const std::string& bytes) {
    const std::string path = folder + "/zone";
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string command = "unshare --mount --propagation private sh -c 'mount --bind \"$0\" "
                                "/usr/share/zoneinfo/Etc/GMT-14 && exec \"$1\" Etc/GMT-14 "
                                "America/New_York' '" +
                                path + "' '" + SKYFETCH_ZONE_PROBE + "' 2>/dev/null";
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

} // namespace

TEST(SkyfetchTimeZone, OffsetsMatchTheSystemsClockAcrossYearsAndTransitions) {
    // Zones west and east, half and three-quarter hours, southern summers, no daylight time; moments
    // from 1970 to the end of 2037, as far as the system's zone files write their transitions out
    // (the date library does not read the rule after them).
    const char* const zones[] = {
        "America/Anchorage", "America/New_York", "America/Denver",     "Asia/Kolkata",
        "Asia/Kathmandu",    "Australia/Sydney", "Pacific/Kiritimati", "UTC",
        "Etc/GMT+4",         "Europe/London",    "America/Phoenix"};
    for (const char* zone : zones)
        for (std::time_t at = 86400 * 45; at < std::time_t(2145916800); // 1 January 2038
             at += 86400 * 17 + 3607) {
            const std::optional<int> offset = wxzone::ZoneOffsetMinutes(zone, UtcOf(at));
            ASSERT_TRUE(offset.has_value()) << zone;
            ASSERT_EQ(*offset, LibraryOffsetMinutes(zone, at)) << zone << " at " << UtcOf(at).Format();
        }
    // The hour either side of a change: 10 March 2024, 02:00 EST became 03:00 EDT (07:00 UTC).
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/New_York", OleDateTime(2024, 3, 10, 6, 59, 59)), -300);
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/New_York", OleDateTime(2024, 3, 10, 7, 0, 0)), -240);
    // The rules of the last year the zone files write out.
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/Denver", OleDateTime(2037, 7, 1, 12, 0, 0)), -360);
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("America/Denver", OleDateTime(2037, 12, 1, 12, 0, 0)), -420);
    EXPECT_EQ(wxzone::ZoneOffsetMinutes("Australia/Sydney", OleDateTime(2037, 1, 1, 12, 0, 0)), 660);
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

// A zone file is used only when it is whole and its offsets are ones a real zone has: the date
// library takes a file's offsets and indices as they stand (and stops the program on a file that
// is no zone file at all).
TEST(SkyfetchTimeZone, AZoneFileThatIsNoRealZoneIsAnUnknownZone) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("skyfetch_zones_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    if (ProbeWithZoneFile(folder, ZoneFile(3 * 3600)).empty())
        GTEST_SKIP() << "this machine gives the test no mount namespace";
    const struct {
        const char* name;
        std::string file;
        const char* expected;
    } cases[] = {
        {"a sound zone three hours east", ZoneFile(3 * 3600), "Etc/GMT-14 180\n"},
        {"an offset of 100 hours", ZoneFile(100 * 3600), "Etc/GMT-14 unknown\n"},
        {"an offset of 16 hours west", ZoneFile(-16 * 3600), "Etc/GMT-14 unknown\n"},
        {"text, not a zone file", "Etc/GMT-14 is not kept here any more\n", "Etc/GMT-14 unknown\n"},
        {"a zone file cut short", ZoneFile(3 * 3600).substr(0, 50), "Etc/GMT-14 unknown\n"},
        {"a transition to a type the file does not have", ZoneFile(3 * 3600, {0, 7}), "Etc/GMT-14 unknown\n"},
        // The library stops the program on headers that disagree.
        {"a second header of version 3", ZoneFile(3 * 3600, {}, '3'), "Etc/GMT-14 unknown\n"},
        {"a second header of no version", ZoneFile(3 * 3600, {}, '\0'), "Etc/GMT-14 unknown\n"},
    };
    for (const auto& c : cases)
        // The system's own zones stay as they are.
        EXPECT_EQ(ProbeWithZoneFile(folder, c.file), std::string(c.expected) + "America/New_York -240\n")
            << c.name;
    std::filesystem::remove_all(folder);
}

TEST(SkyfetchTimeZone, ClockReadingsAcrossClockChanges) {
    using Kind = wxzone::ClockReading::Kind;
    const struct {
        const char* zone;
        OleDateTime local;
        Kind kind;
        int offset, laterOffset;
    } cases[] = {
        {"America/New_York", OleDateTime(2026, 11, 1, 1, 0, 0), Kind::Repeated, -240, -300},
        {"America/New_York", OleDateTime(2026, 11, 1, 2, 0, 0), Kind::Once, -300, -300},
        {"America/New_York", OleDateTime(2026, 3, 8, 2, 0, 0), Kind::Skipped, -300, -240},
        {"America/New_York", OleDateTime(2026, 3, 8, 3, 0, 0), Kind::Once, -240, -240},
        {"Australia/Sydney", OleDateTime(2026, 4, 5, 2, 0, 0), Kind::Repeated, 660, 600},
        {"Australia/Sydney", OleDateTime(2026, 10, 4, 2, 30, 0), Kind::Skipped, 600, 660},
        {"Asia/Kolkata", OleDateTime(2026, 11, 1, 1, 0, 0), Kind::Once, 330, 330},
    };
    for (const auto& c : cases) {
        const std::optional<wxzone::ClockReading> reading = wxzone::ReadClock(c.zone, c.local);
        ASSERT_TRUE(reading.has_value()) << c.zone << " " << c.local.Format();
        EXPECT_EQ(reading->kind, c.kind) << c.zone << " " << c.local.Format();
        EXPECT_EQ(reading->offsetMinutes, c.offset) << c.zone << " " << c.local.Format();
        EXPECT_EQ(reading->laterOffsetMinutes, c.laterOffset) << c.zone << " " << c.local.Format();
    }
    EXPECT_FALSE(wxzone::ReadClock("No/Such_Zone", OleDateTime(2026, 11, 1, 1, 0, 0)).has_value());
    // Standard time, daylight saving or not.
    EXPECT_EQ(wxzone::StandardOffsetMinutes("America/New_York", OleDateTime(2026, 7, 1, 12, 0, 0)), -300);
    EXPECT_EQ(wxzone::StandardOffsetMinutes("America/New_York", OleDateTime(2026, 1, 1, 12, 0, 0)), -300);
    EXPECT_EQ(wxzone::StandardOffsetMinutes("Australia/Sydney", OleDateTime(2026, 1, 1, 12, 0, 0)), 600);
    EXPECT_EQ(wxzone::StandardOffsetMinutes("Europe/London", OleDateTime(2026, 7, 1, 12, 0, 0)), 0);
}

// Of a clock whose zone is not known, the hours some zone's clock skips or repeats.
TEST(SkyfetchTimeZone, HoursSomeClockSkipsOrRepeats) {
    const wxzone::ClockChangeHours changes(OleDateTime(2026, 1, 1, 0, 0, 0),
                                           OleDateTime(2026, 12, 31, 23, 0, 0));
    EXPECT_TRUE(changes.Skips(OleDateTime(2026, 3, 8, 2, 0, 0)));    // North America
    EXPECT_TRUE(changes.Skips(OleDateTime(2026, 3, 29, 1, 0, 0)));   // Europe, 01:00 UTC
    EXPECT_TRUE(changes.Repeats(OleDateTime(2026, 11, 1, 1, 0, 0))); // North America
    EXPECT_TRUE(changes.Repeats(OleDateTime(2026, 4, 5, 2, 0, 0)));  // south-eastern Australia
    for (const OleDateTime& hour : {OleDateTime(2026, 7, 1, 14, 0, 0), OleDateTime(2026, 3, 8, 12, 0, 0)}) {
        EXPECT_FALSE(changes.Skips(hour)) << hour.Format();
        EXPECT_FALSE(changes.Repeats(hour)) << hour.Format();
    }
    EXPECT_FALSE(changes.Skips(OleDateTime::MakeInvalid()));
}
