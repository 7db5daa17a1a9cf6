/*
 * Works out the surface fire and crown fire of one landscape cell, and then the ellipse and
 * heading of whichever governs its spread. A PreparedFuel is built beforehand and only read here.
 * EvaluateCell settles the wind adjustment factor first, since the midflame wind and the crown
 * step both need it, then runs the surface fire and passes its result to the crown step. The
 * ellipse and direction functions read the finished CellFire.
 */
#include "engines/firescience/CellFire.h"

#include "engines/firescience/Units.h"
#include "engines/firescience/WindAdjustment.h"

#include <algorithm>
#include <cmath>

namespace firescience {

// Where the surface cannot spread, crown stays default-built; ComputeCrownFire returns before
// reading it.
PreparedFuel::PreparedFuel(const FuelModel& model, const FuelMoistures& m)
    : fuelModelNumber(model.number), fuelBedDepthFt(model.depthFt),
      unshelteredWaf(UnshelteredWaf(model.depthFt)), moistures(m), surface(model, m) {
    // The crown bed is only needed where a surface fire can burn.
    if (surface.CanSpread())
        crown = CrownFuelBed(m);
}

CellFire EvaluateCell(const PreparedFuel& fuel, const CellInputs& in, SurfaceFireScratch* scratch) {
    CellFire out;
    double waf = in.windAdjustmentFactor;
    // Written as a negation so that NaN, like a negative factor, is computed from the canopy.
    if (!(waf >= 0.0)) {
        // Same rule as WindAdjustmentFactor, with the unsheltered factor prepared per fuel.
        waf = std::min(fuel.unshelteredWaf, 1.0);
        const double standFt = in.canopy.standHeightM * kFeetPerMeter;
        if (in.canopy.canopyCoverFraction > 0.05 && standFt > 0.0) {
            const double sheltered =
                ShelteredWaf(in.canopy.canopyCoverFraction, standFt,
                             CrownRatio(in.canopy.standHeightM, in.canopy.canopyBaseHeightM));
            // A sheltered factor of zero would cancel the wind, so the unsheltered one stays.
            if (sheltered > 0.0)
                waf = std::min(sheltered, 1.0);
        }
    }
    out.windAdjustmentFactor = waf;
    // A non-finite or negative wind counts as calm, for the surface and crown steps alike.
    const double wind20 = std::isfinite(in.wind20ftMiPerH) ? std::max(in.wind20ftMiPerH, 0.0) : 0.0;
    out.midflameWindMiPerH = wind20 * waf;

    SurfaceFireInputs s;
    s.windMidflameMiPerH = out.midflameWindMiPerH;
    s.windFromDeg = in.windFromDeg;
    s.slopeDeg = in.slopeDeg;
    s.aspectDeg = in.aspectDeg;
    s.windLimit = in.windLimit;
    s.tanSlope = in.tanSlope;
    s.computeFlameLength = in.computeFlameLength;
    s.computeShape = in.computeFireShape;
    out.surface = ComputeSurfaceFire(fuel.surface, s, scratch);
    if (!in.computeCrownFire) {
        out.crown.rosFtPerMin = out.surface.rosFtPerMin;
        out.crown.firelineIntensityBtuPerFtPerS = out.surface.firelineIntensityBtuPerFtPerS;
        out.crown.flameLengthFt = out.surface.flameLengthFt;
        out.crown.heatPerAreaBtuPerFt2 = out.surface.heatPerAreaBtuPerFt2;
        // Without spread the activity keeps its default, Unburnable.
        if (fuel.surface.CanSpread() && out.surface.rosFtPerMin > 0.0)
            out.crown.activity = CrownActivity::Surface;
        return out;
    }

    CrownWindInputs w;
    w.wind20ftMiPerH = wind20;
    w.windFromDeg = in.windFromDeg;
    w.slopeDeg = in.slopeDeg;
    w.aspectDeg = in.aspectDeg;
    w.windAdjustmentFactor = waf;
    w.tanSlope = in.tanSlope;
    out.crown = ComputeCrownFire(fuel.surface, out.surface, fuel.crown, in.canopy, w, in.crownMethod,
                                 in.computeCrownIndices, in.computeFlameLength);
    return out;
}

namespace {
bool CrownBurns(const CrownFire& cf) {
    return cf.activity == CrownActivity::Passive || cf.activity == CrownActivity::Active;
}
} // namespace

double CellSpreadDirDeg(const CellFire& fire) {
    return CrownBurns(fire.crown) ? fire.crown.spreadDirDeg : fire.surface.maxSpreadDirDeg;
}

FireEllipse CellFireEllipse(const CellFire& fire) {
    const SurfaceFire& sf = fire.surface;
    const CrownFire& cf = fire.crown;
    FireEllipse e;
    e.headDeg = CellSpreadDirDeg(fire);
    if (!CrownBurns(cf)) {
        e.aFtPerMin = sf.ellipseAFtPerMin;
        e.bFtPerMin = sf.ellipseBFtPerMin;
        e.cFtPerMin = sf.ellipseCFtPerMin;
        return e;
    }
    // Also turns a NaN rate into 0, giving an ellipse of zero size.
    const double ros = cf.rosFtPerMin > 0.0 ? cf.rosFtPerMin : 0.0;
    const double wind = cf.effectiveWind20ftMiPerH;
    const double lb = CrownLengthToBreadth(std::isfinite(wind) ? wind : 0.0);
    // The ratio is at least 1, so the root is real. At 8 mi/h it is 2 and ecc is 0.866; a ros of
    // 100 gives back 7.2, b 53.6, a 26.8 and c 46.4, so b + c restores the head rate. In calm air
    // the ellipse is a circle with c = 0.
    const double ecc = std::sqrt(lb * lb - 1.0) / lb;
    const double back = ros * (1.0 - ecc) / (1.0 + ecc);
    e.bFtPerMin = 0.5 * (ros + back);
    e.aFtPerMin = e.bFtPerMin / lb;
    e.cFtPerMin = e.bFtPerMin - back;
    return e;
}

} // namespace firescience
