#pragma once
// The local HTTPS stand-in of the weather services (stub_service.py) for the tests. Certificates
// come from the landscape tool's test script, made fresh per test process; one stub process per
// certificate, stopped by its own id.

#include "ZoneClock.h"
#include "platform/core/CFormat.h"
#include "platform/core/OleDateTime.h"
#include "tests/support/HttpsStub.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace skyfetchtest {

using namespace httpsstub;

inline std::string TestDir() {
    return SKYFETCH_TEST_DIR;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string Fixture(const std::string& name) {
    return ReadText(TestDir() + "/fixtures/" + name);
}

// One stub per certificate, serving the fixtures folder, started on first use and stopped at exit.
inline StubProcess& Stub(const std::string& certificate = "server") {
    return CertificateStub(TestDir() + "/stub_service.py", certificate,
                           [] { return TestDir() + "/fixtures"; });
}

// The computer's offset from UTC at a moment, in minutes east.
inline int ComputerOffsetMinutes(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

// The zone the computer's clock follows: TZ, else the zone /etc/localtime links to, else the
// fixed zone of its offset.
inline std::string ComputerZone(int offsetMinutes) {
    if (const char* tz = std::getenv("TZ"); tz && *tz)
        return tz[0] == ':' ? tz + 1 : tz;
    std::error_code error;
    const std::string link = std::filesystem::read_symlink("/etc/localtime", error).string();
    if (const size_t at = link.find("zoneinfo/"); !error && at != std::string::npos)
        return link.substr(at + 9);
    return offsetMinutes == 0 ? "UTC"
                              : platform::Format("Etc/GMT%+d", -offsetMinutes / 60); // Etc/GMT+4 is UTC-4
}

// A zone's clock reading at a moment, as the C library gives it.
inline platform::OleDateTime ClockIn(const std::string& zone, std::time_t at) {
    return platform::OleDateTime::FromTm(zoneclock::LocalIn(zone, at));
}

inline platform::OleDateTime HourOf(const platform::OleDateTime& t) {
    return platform::OleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), 0, 0);
}

} // namespace skyfetchtest
