#pragma once
// Solar radiation on a sloped cell (W/m2) from the sun's position for date, time and latitude.

namespace firescience {

struct SunPosition {
    double elevationDeg = 0.0; // above the horizon; negative at night
    double azimuthDeg = 0.0;   // clockwise from north
};

// Spencer (1971) declination and equation of time; hour angle from local solar time.
SunPosition ComputeSunPosition(int dayOfYear, double solarHour, double latitudeDeg);
// Local solar time from clock time, longitude and time-zone meridian (degrees east positive).
double SolarHour(int dayOfYear, double clockHour, double longitudeDeg, double timeZoneMeridianDeg);
int DayOfYear(int year, int month, int day);

struct SolarInputs {
    int dayOfYear = 172;
    double solarHour = 12.0;
    double latitudeDeg = 45.0;
    double slopeDeg = 0.0;
    double aspectDeg = 180.0; // downslope azimuth
    double elevationM = 0.0;
    double cloudCoverFraction = 0.0;
    double canopyCoverFraction = 0.0;
};

// Direct beam on the slope plus sky diffuse; cloud after Kasten and Czeplak (1980); the canopy
// passes the share of light it does not cover.
double SolarRadiationWPerM2(const SolarInputs& inputs);
// The same with the sun's position already known (one per hour for a whole landscape).
double SolarRadiationWPerM2(const SolarInputs& inputs, const SunPosition& sun);

} // namespace firescience
