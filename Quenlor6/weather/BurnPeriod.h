#pragma once
// One burn period of a fire-growth run; endHour is one past the last burning hour. The weather
// editor builds them from its Burn boxes, the runs keep them.

struct BurnPeriod {
    int month = 0;
    int day = 0;
    int startHour = 0;
    int endHour = 0;

    bool operator==(const BurnPeriod&) const = default;
};

// Days of a non-leap year before the first of the month; 0 for January and for any invalid month.
inline int DaysBeforeMonth(int month) {
    constexpr int days[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return month >= 1 && month <= 12 ? days[month] : 0;
}
