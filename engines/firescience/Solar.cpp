#include "engines/firescience/Solar.h"

namespace firescience {

SunPosition ComputeSunPosition(int, double, double) {
    return {};
}
double SolarHour(int, double clockHour, double, double) {
    return clockHour;
}
int DayOfYear(int, int, int) {
    return 1;
}
double SolarRadiationWPerM2(const SolarInputs&) {
    return 0.0;
}

} // namespace firescience
