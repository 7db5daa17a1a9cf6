#include "engines/firescience/DeadFuelMoisture.h"

namespace firescience {

double EquilibriumMoistureFraction(double, double) {
    return 0.0;
}

void AdjustToElevation(double stationTempF, double stationRhPercent, double, double, double& cellTempF,
                       double& cellRhPercent) {
    cellTempF = stationTempF;
    cellRhPercent = stationRhPercent;
}

DeadFuelMoistureState::DeadFuelMoistureState(const MoistureSite& site, double m1, double m10, double m100,
                                             double m1000)
    : site_(site), moisture_{m1, m10, m100, m1000} {}

void DeadFuelMoistureState::Step(const WeatherHour&, double) {}

} // namespace firescience
