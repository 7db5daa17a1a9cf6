#include "engines/inputs/Dates.h"

#include <algorithm>
#include <cmath>

namespace quenlor {

long DaysFromCivil(long y, long m, long d) {
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& year, int& month, int& day) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

double MinuteOf(int year, int month, int day, int hhmm) {
    return static_cast<double>(DaysFromCivil(year, month, day)) * 1440.0 + (hhmm / 100) * 60.0 + hhmm % 100;
}

void CivilFromMinute(double minute, int& year, int& month, int& day, int& hhmm) {
    const long days = static_cast<long>(std::floor(minute / 1440.0 + 1e-9));
    CivilFromDays(days, year, month, day);
    int m = static_cast<int>(std::lround(minute - days * 1440.0));
    m = std::clamp(m, 0, 1439);
    hhmm = (m / 60) * 100 + m % 60;
}

} // namespace quenlor
