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
