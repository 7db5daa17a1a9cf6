#pragma once
// Surface plus crown fire for one landscape cell, from what was prepared once per fuel model and
// moisture set. This is the engines' inner loop: pure, thread-safe, no allocation.

#include "engines/firescience/CrownFire.h"
#include "engines/firescience/SurfaceFire.h"

namespace firescience {

struct PreparedFuel {
    PreparedFuel() = default;
    PreparedFuel(const FuelModel& model, const FuelMoistures& moistures);
    int fuelModelNumber = -1;
    double fuelBedDepthFt = 0.0;
    double unshelteredWaf = 0.0;
    FuelMoistures moistures;
    SurfaceFuelBed surface;
    CrownFuelBed crown;
};

struct CellInputs {
    double wind20ftMiPerH = 0.0;
    double windFromDeg = 0.0;
    double slopeDeg = 0.0;
    double aspectDeg = 0.0;
    // Negative: computed from the canopy (WindAdjustmentFactor).
    double windAdjustmentFactor = -1.0;
    CanopyInputs canopy;
    WindLimit windLimit = WindLimit::None;
    CrownFireMethod crownMethod = CrownFireMethod::ScottReinhardt;
    bool computeCrownIndices = false;
    // Tangent of the clamped slope when the caller has it (TanOfSlope); negative: computed.
    double tanSlope = -1.0;
    // Parts an engine can skip when no selected output needs them (see SurfaceFireInputs); without
    // the crown fire, `crown` repeats the surface fire as a surface fire.
    bool computeFlameLength = true;
    bool computeFireShape = true;
    bool computeCrownFire = true;
    // Neighbouring cells often repeat their inputs; an engine can then reuse the result.
    bool operator==(const CellInputs&) const = default;
};

struct CellFire {
    double midflameWindMiPerH = 0.0;
    double windAdjustmentFactor = 0.0;
    SurfaceFire surface;
    CrownFire crown;
};

// `scratch`: the calling thread's own, or null.
CellFire EvaluateCell(const PreparedFuel& fuel, const CellInputs& inputs,
                      SurfaceFireScratch* scratch = nullptr);

// The fire's ellipse as spread rates (a half width, b half length, c centre to ignition), ft/min, and
// its head's azimuth. A surface fire keeps its own ellipse and direction (Anderson 1983); a passive or
// active crown fire runs at the crown rate with the crown fire's length-to-breadth ratio
// 1 + 0.125 U20 (Rothermel 1991) of the crown spread's effective 20-ft wind, headed along the crown
// spread's combined wind and slope factor (CrownFire::effectiveWind20ftMiPerH, spreadDirDeg; on flat
// ground the 20-ft wind and the surface fire's direction), ignition at the rear focus.
struct FireEllipse {
    double aFtPerMin = 0.0, bFtPerMin = 0.0, cFtPerMin = 0.0;
    double headDeg = 0.0;
};
FireEllipse CellFireEllipse(const CellFire& fire);
// The azimuth a cell's fire spreads fastest toward: the crown spread's where the crown burns, else
// the surface fire's.
double CellSpreadDirDeg(const CellFire& fire);

} // namespace firescience
