#include "engines/firescience/DeadFuelMoisture.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>

namespace firescience {

namespace {

constexpr double kTimeLagHours[4] = {1.0, 10.0, 100.0, 1000.0};
// Standard atmosphere lapse rate, 6.5 C/km.
constexpr double kLapseFPer1000Ft = 3.57;
// Cohen and Deeming (1985): under a clear sky the fuel is about 25 F warmer than the air and
// the humidity at its surface about 0.75 of the air's.
constexpr double kFullSunWPerM2 = 1000.0;
constexpr double kFullSunHeatingF = 25.0;
constexpr double kFullSunHumidityFactor = 0.75;
// Fosberg and Deeming (1971), NFDRS 1978: moisture boundary under rain is 41 % plus 0.5 % per
// hour of rain.
constexpr double kRainBoundaryFraction = 0.41;
constexpr double kRainBoundaryPerHour = 0.005;
constexpr double kMaxMoistureFraction = 0.60;
constexpr double kMinRainInPerH = 0.005;

// Magnus formula (Alduchov and Eskridge 1996), hPa, temperature in C.
double SaturationVapourPressureHpa(double tempC) {
    return 6.1094 * std::exp(17.625 * tempC / (tempC + 243.04));
}

} // namespace

double EquilibriumMoistureFraction(double temperatureF, double relativeHumidityPercent) {
    const double h = std::clamp(relativeHumidityPercent, 0.0, 100.0);
    const double t = temperatureF;
    double emcPercent;
    if (h < 10.0)
        emcPercent = 0.03229 + 0.281073 * h - 0.000578 * h * t;
    else if (h < 50.0)
        emcPercent = 2.22749 + 0.160107 * h - 0.01478 * t;
    else
        emcPercent = 21.0606 + 0.005565 * h * h - 0.00035 * h * t - 0.483199 * h;
    return std::max(emcPercent, 0.0) / 100.0;
}

void AdjustToElevation(double stationTempF, double stationRhPercent, double stationElevationFt,
                       double cellElevationFt, double& cellTempF, double& cellRhPercent) {
    cellTempF = stationTempF - kLapseFPer1000Ft * (cellElevationFt - stationElevationFt) / 1000.0;
    // The air keeps its vapour pressure (dew point) as it is carried up or down.
    const double vapour = std::clamp(stationRhPercent, 0.0, 100.0) / 100.0 *
                          SaturationVapourPressureHpa(FahrenheitToCelsius(stationTempF));
    cellRhPercent =
        std::clamp(100.0 * vapour / SaturationVapourPressureHpa(FahrenheitToCelsius(cellTempF)), 0.0, 100.0);
}

DeadFuelMoistureState::DeadFuelMoistureState(const MoistureSite& site, double m1, double m10, double m100,
                                             double m1000)
    : site_(site), moisture_{m1, m10, m100, m1000} {}

void DeadFuelMoistureState::Step(const WeatherHour& w, double hours) {
    Step(w, ComputeSunPosition(DayOfYear(w.year, w.month, w.day), w.hour, site_.latitudeDeg), hours);
}

void DeadFuelMoistureState::Step(const WeatherHour& w, const SunPosition& sunPosition, double hours) {
    if (!(hours > 0.0))
        return;
    double tempF = 0.0, rh = 0.0;
    AdjustToElevation(w.temperatureF, w.relativeHumidityPercent, site_.stationElevationFt, site_.elevationFt,
                      tempF, rh);

    // Fuel-level conditions from the sunshine reaching this cell (Rothermel et al. 1986).
    SolarInputs sun;
    sun.dayOfYear = DayOfYear(w.year, w.month, w.day);
    sun.solarHour = w.hour;
    sun.latitudeDeg = site_.latitudeDeg;
    sun.slopeDeg = site_.slopeDeg;
    sun.aspectDeg = site_.aspectDeg;
    sun.elevationM = site_.elevationFt * kMetersPerFoot;
    sun.cloudCoverFraction = w.cloudCoverPercent / 100.0;
    sun.canopyCoverFraction = site_.canopyCoverFraction;
    const double sunShare = std::clamp(SolarRadiationWPerM2(sun, sunPosition) / kFullSunWPerM2, 0.0, 1.0);
    const double fuelTempF = tempF + kFullSunHeatingF * sunShare;
    const double fuelRh = rh * (1.0 - (1.0 - kFullSunHumidityFactor) * sunShare);

    double target = EquilibriumMoistureFraction(fuelTempF, fuelRh);
    if (w.precipitationIn >= kMinRainInPerH) {
        rainHours_ += hours;
        target = std::min(kRainBoundaryFraction + kRainBoundaryPerHour * rainHours_, kMaxMoistureFraction);
    } else {
        rainHours_ = 0.0;
    }
    // First-order approach to the target with each class's time lag (Byram 1963).
    for (int i = 0; i < 4; ++i) {
        const double m = std::isfinite(moisture_[i]) ? moisture_[i] : target;
        moisture_[i] = std::clamp(target + (m - target) * std::exp(-hours / kTimeLagHours[i]), 0.0,
                                  kMaxMoistureFraction);
    }
}

} // namespace firescience
