#pragma once
// Unit conversions used across the fire science. The models are computed in the English units in
// which they were published; these constants carry results to the metric units of the outputs.

namespace firescience {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDegToRad = kPi / 180.0;
inline constexpr double kRadToDeg = 180.0 / kPi;

inline constexpr double kMetersPerFoot = 0.3048;
inline constexpr double kFeetPerMeter = 1.0 / kMetersPerFoot;
inline constexpr double kFeetPerMile = 5280.0;
// 1 mi/h = 88 ft/min.
inline constexpr double kFtPerMinPerMiPerH = 88.0;
inline constexpr double kKmPerHPerMiPerH = 1.609344;
inline constexpr double kMPerSPerMiPerH = 0.44704;
// 1 chain = 66 ft, so 1 ft/min = 60/66 chains/h.
inline constexpr double kChainsPerHPerFtPerMin = 60.0 / 66.0;

// 1 ton/acre = 2000 lb / 43560 ft2.
inline constexpr double kLbPerFt2PerTonPerAcre = 2000.0 / 43560.0;
inline constexpr double kKgPerM2PerLbPerFt2 = 4.88242763638305;
inline constexpr double kKgPerM3PerLbPerFt3 = 16.0184633739601;

// 1 Btu/ft/s = 3.46141 kW/m; 1 Btu/ft2 = 11.3565 kJ/m2; 1 Btu/lb = 2.326 kJ/kg.
inline constexpr double kKwPerMPerBtuPerFtPerS = 3.46141;
inline constexpr double kKjPerM2PerBtuPerFt2 = 11.3565;
inline constexpr double kKjPerKgPerBtuPerLb = 2.326;

inline constexpr double FahrenheitToCelsius(double f) {
    return (f - 32.0) * 5.0 / 9.0;
}
inline constexpr double CelsiusToFahrenheit(double c) {
    return c * 9.0 / 5.0 + 32.0;
}

} // namespace firescience
