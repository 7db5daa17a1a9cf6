// Slope flows of diurnal heating: Prandtl's (1942) solution for a uniformly heated (or cooled)
// slope in a stably stratified atmosphere.
#pragma once

#include "engines/zephyrion/Zephyrion.h"

#include <vector>

namespace zephyrion {

// The slope flow of one column: speed along the slope (mi/h, positive upslope) against the
// height above the ground, and the shares of that speed going east, north and up.
struct SlopeFlowColumn {
    double amplitudeMph = 0; // Prandtl's velocity scale
    double lengthM = 1;      // Prandtl's length scale
    double cosSlope = 1;
    double eastShare = 0, northShare = 0, upShare = 0;

    double AlongSlope(double heightM) const;
    double MeanAlongSlope(double z1, double z2) const;
};

// Per column of the terrain, from its ground slope (hx, hy: rise per metre east and north), the sun
// at the date and time and the air temperature and cloud cover.
std::vector<SlopeFlowColumn> SlopeFlows(const Terrain& terrain, const std::vector<double>& hx,
                                        const std::vector<double>& hy, const DiurnalInputs& diurnal);

// Sensible heat flux into the air (W/m2) from the sun on a slope and the night sky's cooling.
double SurfaceHeatFluxWPerM2(double solarWPerM2, double airTemperatureF, double cloudCoverPct);

} // namespace zephyrion
