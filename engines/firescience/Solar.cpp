#include "engines/firescience/Solar.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>

namespace firescience {

namespace {

constexpr double kSolarConstantWPerM2 = 1367.0;

// Spencer (1971): day angle in radians.
double DayAngle(int dayOfYear) {
    return 2.0 * kPi * (dayOfYear - 1) / 365.0;
}

double DeclinationRad(int dayOfYear) {
    const double g = DayAngle(dayOfYear);
    return 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
           0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
}

double EquationOfTimeMin(int dayOfYear) {
    const double g = DayAngle(dayOfYear);
    return 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) - 0.014615 * std::cos(2 * g) -
                     0.040849 * std::sin(2 * g));
}

// Spencer (1971): eccentricity correction of the earth's orbit.
double EccentricityFactor(int dayOfYear) {
    const double g = DayAngle(dayOfYear);
    return 1.000110 + 0.034221 * std::cos(g) + 0.001280 * std::sin(g) + 0.000719 * std::cos(2 * g) +
           0.000077 * std::sin(2 * g);
}

} // namespace

int DayOfYear(int year, int month, int day) {
    static const int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    month = std::clamp(month, 1, 12);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return cumulative[month - 1] + std::clamp(day, 1, 31) + (leap && month > 2 ? 1 : 0);
}

double SolarHour(int dayOfYear, double clockHour, double longitudeDeg, double timeZoneMeridianDeg) {
    // Four minutes per degree of longitude from the zone's meridian, plus the equation of time.
    return clockHour + (4.0 * (longitudeDeg - timeZoneMeridianDeg) + EquationOfTimeMin(dayOfYear)) / 60.0;
}

SunPosition ComputeSunPosition(int dayOfYear, double solarHour, double latitudeDeg) {
    SunPosition p;
    const double decl = DeclinationRad(dayOfYear);
    const double lat = latitudeDeg * kDegToRad;
    const double hourAngle = (solarHour - 12.0) * 15.0 * kDegToRad;
    const double sinElev = std::clamp(
        std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(hourAngle), -1.0, 1.0);
    const double elev = std::asin(sinElev);
    p.elevationDeg = elev * kRadToDeg;
    // Azimuth clockwise from north, afternoon in the west.
    const double denom = std::cos(elev) * std::cos(lat);
    double az = 0.0;
    if (std::fabs(denom) > 1e-9)
        az = std::acos(std::clamp((std::sin(decl) - sinElev * std::sin(lat)) / denom, -1.0, 1.0));
    else
        az = latitudeDeg >= 0.0 ? kPi : 0.0;
    if (std::sin(hourAngle) > 0.0)
        az = 2.0 * kPi - az;
    p.azimuthDeg = az * kRadToDeg;
    return p;
}

double SolarRadiationWPerM2(const SolarInputs& in) {
    return SolarRadiationWPerM2(in, ComputeSunPosition(in.dayOfYear, in.solarHour, in.latitudeDeg));
}

double SolarRadiationWPerM2(const SolarInputs& in, const SunPosition& sun) {
    if (!(sun.elevationDeg > 0.0))
        return 0.0;
    const double elev = sun.elevationDeg * kDegToRad;
    // Kasten and Young (1989) relative air mass.
    const double airMass = 1.0 / (std::sin(elev) + 0.50572 * std::pow(sun.elevationDeg + 6.07995, -1.6364));
    // Meinel and Meinel (1976) clear-sky beam transmittance, with Laue (1970) for elevation (km).
    const double h = std::clamp(in.elevationM, 0.0, 9000.0) / 1000.0;
    const double beamNormal = kSolarConstantWPerM2 * EccentricityFactor(in.dayOfYear) *
                              ((1.0 - 0.14 * h) * std::pow(0.7, std::pow(airMass, 0.678)) + 0.14 * h);
    // Sky diffuse about 10 % of the beam, isotropic over the part of the sky the slope sees.
    const double diffuseHorizontal = 0.1 * beamNormal;

    const double slope = std::clamp(in.slopeDeg, 0.0, 90.0) * kDegToRad;
    const double cosIncidence =
        std::cos(slope) * std::sin(elev) +
        std::sin(slope) * std::cos(elev) * std::cos((sun.azimuthDeg - in.aspectDeg) * kDegToRad);
    const double onSlope =
        beamNormal * std::max(cosIncidence, 0.0) + diffuseHorizontal * (1.0 + std::cos(slope)) / 2.0;

    // Kasten and Czeplak (1980): cloud reduces global radiation by 1 - 0.75 N^3.4.
    const double cloud = std::clamp(in.cloudCoverFraction, 0.0, 1.0);
    const double canopy = std::clamp(in.canopyCoverFraction, 0.0, 1.0);
    return onSlope * (1.0 - 0.75 * std::pow(cloud, 3.4)) * (1.0 - canopy);
}

} // namespace firescience
