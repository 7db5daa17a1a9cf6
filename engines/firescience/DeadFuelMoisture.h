#pragma once
// Dead fuel moisture of the 1-h, 10-h, 100-h and 1000-h classes over a weather stream: a time-lag
// model. Equilibrium moisture after Simard (1968) from fuel-level temperature and humidity, first
// order response with time lags of 1, 10, 100 and 1000 h (Byram 1963; Fosberg 1970), wetting by
// rain (Fosberg and Deeming 1971), fuel-level heating from solar radiation on the cell (Rothermel
// et al. 1986), and temperature and humidity carried from the station to the cell elevation.

#include "engines/firescience/Solar.h"

namespace firescience {

// Simard (1968) equilibrium moisture content, as a fraction; temperature in F, humidity in percent.
double EquilibriumMoistureFraction(double temperatureF, double relativeHumidityPercent);

struct MoistureSite {
    double elevationFt = 0.0;
    double stationElevationFt = 0.0;
    double slopeDeg = 0.0;
    double aspectDeg = 180.0;
    double canopyCoverFraction = 0.0;
    double latitudeDeg = 45.0;
};

struct WeatherHour {
    int year = 2000;
    int month = 1;
    int day = 1;
    double hour = 12.0; // local time, hours
    double temperatureF = 70.0;
    double relativeHumidityPercent = 30.0;
    double precipitationIn = 0.0; // during the hour
    double cloudCoverPercent = 0.0;
    double windSpeedMiPerH = 0.0;
};

// Temperature and humidity at the cell: a lapse rate of 3.57 F per 1000 ft (standard atmosphere)
// with the dew point kept, humidity from the Magnus formula (Alduchov and Eskridge 1996).
void AdjustToElevation(double stationTempF, double stationRhPercent, double stationElevationFt,
                       double cellElevationFt, double& cellTempF, double& cellRhPercent);

class DeadFuelMoistureState {
public:
    DeadFuelMoistureState() = default;
    DeadFuelMoistureState(const MoistureSite& site, double m1hFraction, double m10hFraction,
                          double m100hFraction, double m1000hFraction);

    // Advances the state by the given number of hours under this weather.
    void Step(const WeatherHour& weather, double hours = 1.0);
    // The same with the sun's position for this hour computed once for many cells.
    void Step(const WeatherHour& weather, const SunPosition& sun, double hours = 1.0);

    double Moisture1hFraction() const { return moisture_[0]; }
    double Moisture10hFraction() const { return moisture_[1]; }
    double Moisture100hFraction() const { return moisture_[2]; }
    double Moisture1000hFraction() const { return moisture_[3]; }
    const MoistureSite& Site() const { return site_; }

private:
    MoistureSite site_;
    double moisture_[4] = {0.06, 0.07, 0.08, 0.10};
    double rainHours_ = 0.0; // consecutive hours of rain so far
};

} // namespace firescience
