/*
 * Turns a civil date and hhmm clock into minutes since 1970 and back.
 */
#include "engines/inputs/Dates.h"

#include <algorithm>
#include <cmath>

namespace quenlor {

double MinuteOf(int year, int month, int day, int hhmm) {
    return static_cast<double>(DaysFromCivil(year, month, day)) * 1440.0 + (hhmm / 100) * 60.0 + hhmm % 100;
}

void CivilFromMinute(double minute, int& year, int& month, int& day, int& hhmm) {
    // The added 1e-9 day keeps a midnight that rounding left a hair short on its own date.
    const long days = static_cast<long>(std::floor(minute / 1440.0 + 1e-9));
    CivilFromDays(days, year, month, day);
    int m = static_cast<int>(std::lround(minute - days * 1440.0));
    m = std::clamp(m, 0, 1439);
    hhmm = (m / 60) * 100 + m % 60;
}

} // namespace quenlor
