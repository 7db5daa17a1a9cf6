#include "engines/firescience/CrownFire.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace firescience {

double CriticalSurfaceIntensityKwPerM(double canopyBaseHeightM, double foliarMoisturePercent) {
    if (!(canopyBaseHeightM > 0.0))
        return 0.0;
    const double x = 0.010 * canopyBaseHeightM * (460.0 + 25.9 * foliarMoisturePercent);
    return x > 0.0 ? x * std::sqrt(x) : 0.0;
}

double CriticalActiveCrownRosMPerMin(double canopyBulkDensityKgPerM3) {
    if (!(canopyBulkDensityKgPerM3 > 0.0))
        return 0.0;
    return 3.0 / canopyBulkDensityKgPerM3;
}

double ThomasFlameLengthFt(double firelineIntensityBtuPerFtPerS) {
    if (!(firelineIntensityBtuPerFtPerS > 0.0))
        return 0.0;
    const double c = std::cbrt(firelineIntensityBtuPerFtPerS);
    return 0.2 * c * c;
}

double CrownLengthToBreadth(double wind20ftMiPerH) {
    return wind20ftMiPerH > 0.0 ? 1.0 + 0.125 * wind20ftMiPerH : 1.0;
}

CrownFuelBed::CrownFuelBed(const FuelMoistures& moistures) : fm10_(*StandardFuelModel(10), moistures) {}

namespace {

// Head-fire factor 1 + phiE of a bed for a midflame wind and slope, added as vectors
// (Rothermel 1983).
double SpreadFactor(const SurfaceFuelBed& bed, double midflameFtPerMin, double windFromDeg, double tanSlope,
                    double aspectDeg) {
    const double phiW = bed.WindFactor(midflameFtPerMin);
    const double phiS = bed.SlopeFactor(tanSlope);
    if (phiW <= 0.0 || phiS <= 0.0)
        return 1.0 + phiW + phiS;
    // Angle between the wind's heading (from + 180) and upslope (aspect + 180).
    const double between = (windFromDeg - aspectDeg) * kDegToRad;
    return 1.0 + std::sqrt(phiW * phiW + phiS * phiS + 2.0 * phiW * phiS * std::cos(between));
}

double TanSlope(double slopeDeg) {
    const double s = std::isfinite(slopeDeg) ? std::clamp(slopeDeg, 0.0, 89.0) : 0.0;
    return s > 0.0 ? std::tan(s * kDegToRad) : 0.0;
}

double TanSlope(const CrownWindInputs& wind) {
    return wind.tanSlope >= 0.0 ? wind.tanSlope : TanSlope(wind.slopeDeg);
}

// Rothermel (1991) active crown rate with the slope's tangent already known.
double ActiveRos(const SurfaceFuelBed& fm10, double wind20ftMiPerH, double windFromDeg, double tanSlope,
                 double aspectDeg) {
    if (!fm10.CanSpread())
        return 0.0;
    const double wind = std::isfinite(wind20ftMiPerH) ? std::max(wind20ftMiPerH, 0.0) : 0.0;
    const double midflameFtPerMin = kCrownWindAdjustment * wind * kFtPerMinPerMiPerH;
    // Rothermel (1991): R_active = 3.34 R_FM10.
    return kCrownRosMultiplier * fm10.NoWindNoSlopeRosFtPerMin() *
           SpreadFactor(fm10, midflameFtPerMin, windFromDeg, tanSlope, aspectDeg);
}

// Midflame wind (mi/h) at which a bed reaches the target spread rate, wind and slope added as
// scalars as in Scott and Reinhardt (2001); 0 when no wind is needed, negative when unreachable.
double MidflameWindForRosMiPerH(const SurfaceFuelBed& bed, double targetRosFtPerMin, double tanSlope) {
    const double r0 = bed.NoWindNoSlopeRosFtPerMin();
    if (!(r0 > 0.0) || !std::isfinite(targetRosFtPerMin))
        return -1.0;
    const double phiW = targetRosFtPerMin / r0 - 1.0 - bed.SlopeFactor(tanSlope);
    if (phiW <= 0.0)
        return 0.0;
    const double u = bed.WindForFactorFtPerMin(phiW) / kFtPerMinPerMiPerH;
    return std::isfinite(u) && u > 0.0 ? u : -1.0;
}

// The crown spread's effective 20-ft wind and direction (CrownFire). On flat ground they are the
// 20-ft wind and the surface fire's direction, taken as they are.
void CrownShape(const SurfaceFuelBed& fm10, const SurfaceFire& surface, const CrownWindInputs& wind,
                double tanSlope, CrownFire& out) {
    const double wind20 = std::isfinite(wind.wind20ftMiPerH) ? std::max(wind.wind20ftMiPerH, 0.0) : 0.0;
    out.effectiveWind20ftMiPerH = wind20;
    out.spreadDirDeg = surface.maxSpreadDirDeg;
    const double phiS = fm10.SlopeFactor(tanSlope);
    if (!(phiS > 0.0))
        return;
    const double phiW = fm10.WindFactor(kCrownWindAdjustment * wind20 * kFtPerMinPerMiPerH);
    const double upslopeDeg = std::isfinite(wind.aspectDeg) ? wind.aspectDeg + 180.0 : 0.0;
    double headDeg = upslopeDeg, phiE = phiS;
    if (phiW > 0.0) {
        // As SpreadFactor: the resultant of the two factors, its angle from the wind's heading.
        const double windToDeg = std::isfinite(wind.windFromDeg) ? wind.windFromDeg + 180.0 : 0.0;
        const double delta = (upslopeDeg - windToDeg) * kDegToRad;
        const double along = phiW + phiS * std::cos(delta), across = phiS * std::sin(delta);
        phiE = std::sqrt(along * along + across * across);
        headDeg = windToDeg + std::atan2(across, along) * kRadToDeg;
    }
    headDeg = std::fmod(headDeg, 360.0);
    out.spreadDirDeg = headDeg < 0.0 ? headDeg + 360.0 : headDeg;
    // Rothermel (1991): the crown's midflame wind is 0.4 times the 20-ft wind.
    out.effectiveWind20ftMiPerH =
        fm10.WindForFactorFtPerMin(phiE) / kFtPerMinPerMiPerH / kCrownWindAdjustment;
}

double CriticalActiveRosFtPerMin(const CanopyInputs& canopy) {
    return CriticalActiveCrownRosMPerMin(canopy.canopyBulkDensityKgPerM3) * kFeetPerMeter;
}

// Scott and Reinhardt (2001) eq. 11: surface spread rate at which the critical intensity is reached.
double CriticalInitiationRosFtPerMin(const SurfaceFuelBed& bed, const CanopyInputs& canopy) {
    const double i0BtuPerFtPerS =
        CriticalSurfaceIntensityKwPerM(canopy.canopyBaseHeightM, canopy.foliarMoisturePercent) /
        kKwPerMPerBtuPerFtPerS;
    const double hpa = bed.HeatPerAreaBtuPerFt2();
    return hpa > 0.0 ? 60.0 * i0BtuPerFtPerS / hpa : 0.0;
}

} // namespace

double CrownFuelBed::ActiveRosFtPerMin(double wind20ftMiPerH, double windFromDeg, double slopeDeg,
                                       double aspectDeg) const {
    return ActiveRos(fm10_, wind20ftMiPerH, windFromDeg, TanSlope(slopeDeg), aspectDeg);
}

double TorchingIndexMiPerH(const SurfaceFuelBed& surfaceBed, const CanopyInputs& canopy,
                           const CrownWindInputs& wind) {
    if (!surfaceBed.CanSpread() || !(canopy.canopyBulkDensityKgPerM3 > 0.0) ||
        !(wind.windAdjustmentFactor > 0.0))
        return -1.0;
    // Scott and Reinhardt (2001) eq. 18: the 20-ft wind at which the surface fire reaches I0.
    const double u = MidflameWindForRosMiPerH(surfaceBed, CriticalInitiationRosFtPerMin(surfaceBed, canopy),
                                              TanSlope(wind));
    return u < 0.0 ? u : u / wind.windAdjustmentFactor;
}

double CrowningIndexMiPerH(const CrownFuelBed& crownBed, const CanopyInputs& canopy,
                           const CrownWindInputs& wind) {
    if (!crownBed.Fm10().CanSpread() || !(canopy.canopyBulkDensityKgPerM3 > 0.0))
        return -1.0;
    // Scott and Reinhardt (2001) eq. 20: the 20-ft wind at which R_active = 3.0 / CBD.
    const double u = MidflameWindForRosMiPerH(
        crownBed.Fm10(), CriticalActiveRosFtPerMin(canopy) / kCrownRosMultiplier, TanSlope(wind));
    return u < 0.0 ? u : u / kCrownWindAdjustment;
}

CrownFire ComputeCrownFire(const SurfaceFuelBed& surfaceBed, const SurfaceFire& surface,
                           const CrownFuelBed& crownBed, const CanopyInputs& canopy,
                           const CrownWindInputs& wind, CrownFireMethod method, bool computeIndices,
                           bool computeFlameLength) {
    CrownFire out;
    out.rosFtPerMin = surface.rosFtPerMin;
    out.firelineIntensityBtuPerFtPerS = surface.firelineIntensityBtuPerFtPerS;
    out.flameLengthFt = surface.flameLengthFt;
    out.heatPerAreaBtuPerFt2 = surface.heatPerAreaBtuPerFt2;
    if (!surfaceBed.CanSpread() || !(surface.rosFtPerMin > 0.0))
        return out; // unburnable
    out.activity = CrownActivity::Surface;
    const bool hasCanopy =
        canopy.canopyBulkDensityKgPerM3 > 0.0 && std::isfinite(canopy.canopyBulkDensityKgPerM3) &&
        std::isfinite(canopy.canopyBaseHeightM) && std::isfinite(canopy.foliarMoisturePercent);
    if (!hasCanopy)
        return out;

    out.criticalIntensityKwPerM =
        CriticalSurfaceIntensityKwPerM(canopy.canopyBaseHeightM, canopy.foliarMoisturePercent);
    out.criticalActiveRosFtPerMin = CriticalActiveRosFtPerMin(canopy);
    if (computeIndices) {
        out.torchingIndexMiPerH = TorchingIndexMiPerH(surfaceBed, canopy, wind);
        out.crowningIndexMiPerH = CrowningIndexMiPerH(crownBed, canopy, wind);
    }

    const double tanSlope = TanSlope(wind);
    const double rs = surface.rosFtPerMin;
    const double hpa = surfaceBed.HeatPerAreaBtuPerFt2();
    const double rInit = hpa > 0.0 ? 60.0 * out.criticalIntensityKwPerM / kKwPerMPerBtuPerFtPerS / hpa : 0.0;
    const double rActiveCritical = out.criticalActiveRosFtPerMin;
    // Van Wagner (1977): the crown ignites once the surface intensity reaches I0. The active rate
    // is only needed from here on, so a surface fire does not pay for it.
    if (rs < rInit) {
        if (computeIndices)
            out.activeCrownRosFtPerMin =
                ActiveRos(crownBed.Fm10(), wind.wind20ftMiPerH, wind.windFromDeg, tanSlope, wind.aspectDeg);
        return out;
    }
    out.activeCrownRosFtPerMin =
        ActiveRos(crownBed.Fm10(), wind.wind20ftMiPerH, wind.windFromDeg, tanSlope, wind.aspectDeg);
    const double rActive = out.activeCrownRosFtPerMin;

    double cfb = 1.0;
    double ros = rs;
    bool active = false;
    if (method == CrownFireMethod::ScottReinhardt) {
        // Scott and Reinhardt (2001) eqs. 21-22: the surface rate at the crowning-index wind
        // (R'SA) scales the crown fraction burned between initiation and full crowning.
        double rSa = rs;
        const double ciMidflame =
            MidflameWindForRosMiPerH(crownBed.Fm10(), rActiveCritical / kCrownRosMultiplier, tanSlope);
        if (ciMidflame >= 0.0 && wind.windAdjustmentFactor > 0.0) {
            const double surfaceMidflameFtPerMin =
                ciMidflame / kCrownWindAdjustment * wind.windAdjustmentFactor * kFtPerMinPerMiPerH;
            rSa = surfaceBed.NoWindNoSlopeRosFtPerMin() *
                  (1.0 + surfaceBed.WindFactor(surfaceMidflameFtPerMin) + surfaceBed.SlopeFactor(tanSlope));
        } else if (ciMidflame < 0.0) {
            rSa = std::numeric_limits<double>::infinity();
        }
        cfb = rSa > rInit ? std::clamp((rs - rInit) / (rSa - rInit), 0.0, 1.0) : 1.0;
        active = rActive >= rActiveCritical;
        // Scott and Reinhardt (2001) eq. 23: R_final = R_s + CFB (R_active - R_s).
        ros = std::max(rs, rs + cfb * (rActive - rs));
    } else {
        // Van Wagner (1993): CFB = 1 - exp(-a (R - R0)), with a such that CFB is 0.9 at the
        // critical active rate.
        if (rActiveCritical > rInit) {
            const double a = -std::log(0.1) / (0.9 * (rActiveCritical - rInit));
            cfb = std::clamp(1.0 - std::exp(-a * (rs - rInit)), 0.0, 1.0);
        }
        // Van Wagner (1977, 1993): the combined rate decides whether the fire is active; a passive
        // fire spreads at the surface rate.
        const double combined = rs + cfb * (rActive - rs);
        active = combined >= rActiveCritical;
        ros = active ? std::max(combined, rs) : rs;
    }

    // Canopy fuel load above the base height, heat of combustion 18000 kJ/kg (Scott and Reinhardt 2001).
    const double canopyLoadKgPerM2 =
        canopy.canopyBulkDensityKgPerM3 *
        std::max(canopy.standHeightM - std::max(canopy.canopyBaseHeightM, 0.0), 0.0);
    const double canopyHeatBtuPerFt2 = canopyLoadKgPerM2 * kCanopyHeatKjPerKg / kKjPerM2PerBtuPerFt2;
    out.activity = active ? CrownActivity::Active : CrownActivity::Passive;
    CrownShape(crownBed.Fm10(), surface, wind, tanSlope, out);
    out.crownFractionBurned = cfb;
    out.rosFtPerMin = ros;
    out.heatPerAreaBtuPerFt2 = surface.heatPerAreaBtuPerFt2 + cfb * canopyHeatBtuPerFt2;
    out.firelineIntensityBtuPerFtPerS = out.heatPerAreaBtuPerFt2 * ros / 60.0;
    out.flameLengthFt = computeFlameLength ? ThomasFlameLengthFt(out.firelineIntensityBtuPerFtPerS) : 0.0;
    return out;
}

} // namespace firescience
