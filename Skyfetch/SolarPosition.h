#pragma once
// Sun position by the Solar Position Algorithm of Reda & Andreas (2004, Solar Energy 76:577-589)
// and the clear-sky radiation estimate the cloud cover is derived from.

struct SolarPositionData {
    // Inputs.
    double jd = 0;           // Julian day (UT)
    double deltaUt1 = 0;     // seconds
    double deltaT = 0;       // seconds
    double timezone = 0;     // hours
    double longitude = 0;    // degrees, east positive
    double latitude = 0;     // degrees
    double elevation = 0;    // metres
    double pressure = 0;     // millibars
    double temperature = 0;  // degrees Celsius
    double slope = 0;        // degrees
    double azmRotation = 0;  // degrees
    double atmosRefract = 0; // degrees

    // Intermediate values.
    double jc = 0, jde = 0, jce = 0, jme = 0;
    double l = 0, b = 0, r = 0, theta = 0, beta = 0;
    double delPsi = 0, delEpsilon = 0, epsilon0 = 0, epsilon = 0, delTau = 0, lamda = 0;
    double nu0 = 0, nu = 0, alpha = 0, delta = 0, h = 0, xi = 0, delAlpha = 0, deltaPrime = 0;
    double hPrime = 0, e0 = 0, delE = 0, e = 0, azimuthAstro = 0;

    // Outputs, degrees.
    double zenith = 0;
    double azimuth = 0; // eastward from north
    double incidence = 0;

    // 0 with the outputs filled, else the code (7 to 17) of the first input out of range.
    int Calculate();
};

// Julian day of a clock time by Meeus's rule.
double MeeusJulianDay(int year, int month, int day, int hour, int minute);

// Clear-sky radiation in W/m2 for a clock time taken as local solar time at the latitude;
// elevation in feet. -1 when the sun position rejects its inputs.
double ComputeClearSkySolar(int year, int month, int day, int hour, int minute, double latitude,
                            int elevation);
