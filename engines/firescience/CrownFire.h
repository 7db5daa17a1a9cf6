#pragma once
// Crown fire: initiation and the active criterion after Van Wagner (1977), active spread after
// Rothermel (1991, INT-438), and the two ways the program combines them: "ScottReinhardt" (Scott
// and Reinhardt 2001, RMRS-RP-29) and "Finney" (the crown fraction burned of Van Wagner 1993).

#include "engines/firescience/FuelMoisture.h"
#include "engines/firescience/SurfaceFire.h"

namespace firescience {

enum class CrownFireMethod { Finney, ScottReinhardt };
// Values of the "Crown Fire Activity" output.
enum class CrownActivity : int { Unburnable = 0, Surface = 1, Passive = 2, Active = 3 };

// Van Wagner (1977): I0 = (0.010 CBH (460 + 25.9 FMC))^1.5, kW/m, CBH in m, FMC in percent.
double CriticalSurfaceIntensityKwPerM(double canopyBaseHeightM, double foliarMoisturePercent);
// Van Wagner (1977): an active crown fire needs R >= 3.0 / CBD (m/min, kg/m3).
double CriticalActiveCrownRosMPerMin(double canopyBulkDensityKgPerM3);
// Thomas (1963): L = 0.2 I^(2/3) ft, I in Btu/ft/s (0.0266 I^(2/3) m with I in kW/m).
double ThomasFlameLengthFt(double firelineIntensityBtuPerFtPerS);

// Rothermel (1991): length-to-breadth ratio of a crown fire, 1 + 0.125 U20 (mi/h). The fire's own
// shape takes the crown spread's effective 20-ft wind (CrownFire::effectiveWind20ftMiPerH).
double CrownLengthToBreadth(double wind20ftMiPerH);

// Rothermel (1991): active crown spread is 3.34 times the spread of fuel model 10 at the site's
// dead and live woody moistures, with a midflame wind of 0.4 times the 20-ft wind.
inline constexpr double kCrownRosMultiplier = 3.34;
inline constexpr double kCrownWindAdjustment = 0.4;
// Heat of combustion of canopy fuel used for crown fire intensity (Scott and Reinhardt 2001), kJ/kg.
inline constexpr double kCanopyHeatKjPerKg = 18000.0;

class CrownFuelBed {
public:
    CrownFuelBed() = default;
    explicit CrownFuelBed(const FuelMoistures& moistures);
    const SurfaceFuelBed& Fm10() const { return fm10_; }
    double ActiveRosFtPerMin(double wind20ftMiPerH, double windFromDeg, double slopeDeg,
                             double aspectDeg) const;

private:
    SurfaceFuelBed fm10_;
};

struct CanopyInputs {
    double canopyBaseHeightM = 0.0;
    double canopyBulkDensityKgPerM3 = 0.0;
    double standHeightM = 0.0;
    double canopyCoverFraction = 0.0;
    double foliarMoisturePercent = 100.0;
    bool operator==(const CanopyInputs&) const = default;
};

struct CrownWindInputs {
    double wind20ftMiPerH = 0.0;
    double windFromDeg = 0.0;
    double slopeDeg = 0.0;
    double aspectDeg = 0.0;
    double windAdjustmentFactor = 0.4; // the cell's WAF, for the torching index
    double tanSlope = -1.0;            // tangent of the clamped slope if known; negative: computed
};

struct CrownFire {
    CrownActivity activity = CrownActivity::Unburnable;
    double crownFractionBurned = 0.0;
    double rosFtPerMin = 0.0; // final spread rate, surface or crown
    double firelineIntensityBtuPerFtPerS = 0.0;
    double flameLengthFt = 0.0; // Byram for surface fires, Thomas for passive and active
    double heatPerAreaBtuPerFt2 = 0.0;
    double activeCrownRosFtPerMin = 0.0; // set once the crown ignites, or with the indices
    double criticalIntensityKwPerM = 0.0;
    double criticalActiveRosFtPerMin = 0.0;
    // 20-ft winds at which a surface fire torches and an active crown fire can run; negative where
    // they are not defined (no canopy fuel, no surface spread) or were not asked for.
    double torchingIndexMiPerH = -1.0;
    double crowningIndexMiPerH = -1.0;
    // The shape of a passive or active crown fire (set only where the crown burns). The crown spread
    // adds its wind and slope factors as vectors (Rothermel 1972; Albini 1976; Rothermel 1983), so a
    // slope shapes a crown fire as it shapes a surface fire: the effective 20-ft wind is the 20-ft
    // wind that alone would give the combined factor (the 20-ft wind itself on flat ground), and the
    // combined factor's direction is the head of the crown ellipse (the surface fire's on flat ground).
    double effectiveWind20ftMiPerH = 0.0;
    double spreadDirDeg = 0.0;
};

CrownFire ComputeCrownFire(const SurfaceFuelBed& surfaceBed, const SurfaceFire& surface,
                           const CrownFuelBed& crownBed, const CanopyInputs& canopy,
                           const CrownWindInputs& wind, CrownFireMethod method, bool computeIndices = false,
                           bool computeFlameLength = true);

// The indices alone (Scott and Reinhardt 2001), 20-ft wind in mi/h; 0 when no wind is needed,
// a negative value when no wind can reach the threshold.
double TorchingIndexMiPerH(const SurfaceFuelBed& surfaceBed, const CanopyInputs& canopy,
                           const CrownWindInputs& wind);
double CrowningIndexMiPerH(const CrownFuelBed& crownBed, const CanopyInputs& canopy,
                           const CrownWindInputs& wind);

} // namespace firescience
