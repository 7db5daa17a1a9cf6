#pragma once
// A zone's clock as the C library tells it: the oracle the tests hold Skyfetch's zone reading to.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zoneclock {

// The broken-down local time of a moment in zone; the process's own TZ is put back afterwards.
inline std::tm LocalIn(const std::string& zone, std::time_t at) {
    const char* outer = std::getenv("TZ");
    const std::optional<std::string> saved = outer ? std::optional<std::string>(outer) : std::nullopt;
    setenv("TZ", zone.c_str(), 1);
    tzset();
    std::tm local{};
    localtime_r(&at, &local);
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    return local;
}

} // namespace zoneclock
