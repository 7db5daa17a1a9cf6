// Prints the offset the weather tool takes for each zone named, at noon UTC on 1 July 2026, or
// "unknown": the zone test runs it where a zone file of its own stands in the system's folder.

#include "Skyfetch/WxTimeZone.h"

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::optional<int> offset =
            wxzone::ZoneOffsetMinutes(argv[i], platform::OleDateTime(2026, 7, 1, 12, 0, 0));
        if (offset)
            std::printf("%s %d\n", argv[i], *offset);
        else
            std::printf("%s unknown\n", argv[i]);
    }
    return 0;
}
