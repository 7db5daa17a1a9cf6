#pragma once
// Surface fire spread: Rothermel (1972, INT-115) with the Albini (1976, INT-30) revisions, dynamic
// herbaceous curing (Scott and Burgan 2005), wind and slope combined by vector addition
// (Rothermel 1983, INT-143), the elliptical fire shape of Anderson (1983, INT-305).
//
// A SurfaceFuelBed holds everything that depends only on the fuel model and its moistures, so one
// cell costs a handful of arithmetic operations and one pow(). All functions are pure.
//
// Directions are azimuths in degrees clockwise from north. Wind direction is where the wind comes
// FROM; aspect is the downslope direction; spread directions are where the fire goes TO.

#include "engines/firescience/FuelModel.h"
#include "engines/firescience/FuelMoisture.h"

namespace firescience {

enum class WindLimit {
    None,
    Rothermel1972, // effective wind at most 0.9 * reaction intensity (ft/min)
    Andrews2013    // effective wind at most 96.8 * reaction intensity^(1/3) (ft/min)
};

class SurfaceFuelBed {
public:
    SurfaceFuelBed() = default; // no fuel: never spreads
    SurfaceFuelBed(const FuelModel& model, const FuelMoistures& moistures);

    bool CanSpread() const { return noWindNoSlopeRosFtPerMin_ > 0.0; }
    double NoWindNoSlopeRosFtPerMin() const { return noWindNoSlopeRosFtPerMin_; }
    double ReactionIntensityBtuPerFt2PerMin() const { return reactionIntensityBtuPerFt2PerMin_; }
    double ResidenceTimeMin() const { return residenceTimeMin_; }
    double HeatPerAreaBtuPerFt2() const { return reactionIntensityBtuPerFt2PerMin_ * residenceTimeMin_; }
    double CharacteristicSavPerFt() const { return savPerFt_; }
    double BulkDensityLbPerFt3() const { return bulkDensityLbPerFt3_; }
    double PackingRatio() const { return packingRatio_; }
    double RelativePackingRatio() const { return relativePackingRatio_; }
    double PropagatingFluxRatio() const { return propagatingFluxRatio_; }
    double HeatSinkBtuPerFt3() const { return heatSinkBtuPerFt3_; }
    double LiveExtinctionMoistureFraction() const { return liveExtinctionFraction_; }
    double CuredHerbFraction() const { return curedHerbFraction_; }
    double DepthFt() const { return depthFt_; }

    // Rothermel (1972) eq. 47: phiW = C U^B (beta/betaOp)^-E, U in ft/min.
    double WindFactor(double midflameFtPerMin) const;
    // Rothermel (1972) eq. 51: phiS = 5.275 beta^-0.3 tan^2(slope).
    double SlopeFactor(double tanSlope) const { return slopeCoefficient_ * tanSlope * tanSlope; }
    // Wind speed (ft/min) that alone gives this wind factor: the inverse of WindFactor.
    double WindForFactorFtPerMin(double phi) const;

private:
    double noWindNoSlopeRosFtPerMin_ = 0.0;
    double reactionIntensityBtuPerFt2PerMin_ = 0.0;
    double residenceTimeMin_ = 0.0;
    double savPerFt_ = 0.0;
    double bulkDensityLbPerFt3_ = 0.0;
    double packingRatio_ = 0.0;
    double relativePackingRatio_ = 0.0;
    double propagatingFluxRatio_ = 0.0;
    double heatSinkBtuPerFt3_ = 0.0;
    double liveExtinctionFraction_ = 0.0;
    double curedHerbFraction_ = 0.0;
    double depthFt_ = 0.0;
    double windC_ = 0.0; // C * (beta/betaOp)^-E
    double windB_ = 1.0;
    double slopeCoefficient_ = 0.0;
};

struct SurfaceFireInputs {
    double windMidflameMiPerH = 0.0;
    double windFromDeg = 0.0;
    double slopeDeg = 0.0;
    double aspectDeg = 0.0;
    WindLimit windLimit = WindLimit::None;
    // Tangent of the slope (clamped to 0-89 degrees) when the caller has it, e.g. from a table per
    // slope value; negative: computed here.
    double tanSlope = -1.0;
    // Parts a caller can do without; each costs a pow or exp per cell. Without the shape, the
    // effective wind, length-to-breadth ratio, eccentricity, ellipse and backing and flanking
    // rates stay at their defaults.
    bool computeFlameLength = true;
    bool computeShape = true;
};

struct SurfaceFire {
    double rosFtPerMin = 0.0; // head fire, in the direction of maximum spread
    double reactionIntensityBtuPerFt2PerMin = 0.0;
    double heatPerAreaBtuPerFt2 = 0.0;
    double firelineIntensityBtuPerFtPerS = 0.0; // Byram (1959), head fire
    double flameLengthFt = 0.0;                 // Byram (1959), head fire
    double maxSpreadDirDeg = 0.0;
    double effectiveWindMiPerH = 0.0;
    bool windLimitReached = false;
    double lengthToBreadth = 1.0;
    double eccentricity = 0.0;
    double backingRosFtPerMin = 0.0;
    double flankingRosFtPerMin = 0.0;
    // Fire ellipse as spread rates: a half width, b half length, c centre to ignition point.
    double ellipseAFtPerMin = 0.0;
    double ellipseBFtPerMin = 0.0;
    double ellipseCFtPerMin = 0.0;
};

// One thread's memory of its last wind factor and wind-to-slope angle: neighbouring cells of a
// landscape often share their fuel, wind and aspect, so a cell can reuse the pow and sincos.
struct SurfaceFireScratch {
    const SurfaceFuelBed* bed = nullptr;
    double windFtPerMin = -1.0;
    double windFactor = 0.0;
    double upslopeDeg = -1.0;
    double windToDeg = -1.0;
    double cosDelta = 0.0;
    double sinDelta = 0.0;
};

SurfaceFire ComputeSurfaceFire(const SurfaceFuelBed& bed, const SurfaceFireInputs& inputs,
                               SurfaceFireScratch* scratch = nullptr);

// Largest effective wind (ft/min) the chosen limit allows; infinity for WindLimit::None.
double WindLimitFtPerMin(WindLimit limit, double reactionIntensityBtuPerFt2PerMin);
// Anderson (1983): length-to-breadth ratio from the effective midflame wind, at most 8.
double LengthToBreadthRatio(double effectiveWindMiPerH);
// Byram (1959): L = 0.45 I^0.46 (ft, Btu/ft/s).
double ByramFlameLengthFt(double firelineIntensityBtuPerFtPerS);

struct DirectionalFire {
    double rosFtPerMin = 0.0;
    double firelineIntensityBtuPerFtPerS = 0.0;
    double flameLengthFt = 0.0;
};
// Spread from the ignition point (rear focus of the ellipse) towards an azimuth.
double RosInDirectionFtPerMin(const SurfaceFire& fire, double directionDeg);
DirectionalFire FireInDirection(const SurfaceFire& fire, double directionDeg);
// Horizontal component of a spread rate along the ground in the given azimuth on a slope.
double HorizontalRosFtPerMin(double rosFtPerMin, double directionDeg, double slopeDeg, double aspectDeg);
// The same with the slope's tangent known (TanOfSlope).
double HorizontalRosFromTanFtPerMin(double rosFtPerMin, double directionDeg, double tanSlope,
                                    double aspectDeg);
// Tangent of a slope as the functions above take it: clamped to 0-89 degrees, 0 when not finite.
double TanOfSlope(double slopeDeg);

// Wind directions for the uphill and downhill wind modes.
inline double UphillWindFromDeg(double aspectDeg) {
    return aspectDeg;
}
double DownhillWindFromDeg(double aspectDeg);

} // namespace firescience
