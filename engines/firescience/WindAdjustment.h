#pragma once
// Midflame wind from the 20-ft wind: wind adjustment factor of Albini and Baughman (1979, INT-221)
// in the form of Andrews (2012, RMRS-GTR-266); 10-m to 20-ft conversion.

namespace firescience {

// Unsheltered: WAF = 1.83 / ln((20 + 0.36 H) / (0.13 H)), H the fuel-bed depth in ft.
double UnshelteredWaf(double fuelBedDepthFt);
// Sheltered: WAF = 0.555 / (sqrt(f H) ln((20 + 0.36 H) / (0.13 H))), H the stand height in ft,
// f = canopy cover * crown ratio / 3 the crown fill portion.
double ShelteredWaf(double canopyCoverFraction, double standHeightFt, double crownRatio);
// Sheltered when the canopy covers more than 5 % and has a height; else unsheltered.
double WindAdjustmentFactor(double canopyCoverFraction, double standHeightFt, double crownRatio,
                            double fuelBedDepthFt);
// Crown ratio from stand height and canopy base height (fraction of the stand height in crown).
double CrownRatio(double standHeight, double canopyBaseHeight);

// Turner and Lawson (1978); Lawson and Armitage (2008): the 10-m wind is 1.15 times the 20-ft wind.
inline constexpr double k10mTo20ftWindRatio = 1.0 / 1.15;
inline double Wind20ftFrom10m(double wind10m) {
    return wind10m * k10mTo20ftWindRatio;
}
inline double Wind10mFrom20ft(double wind20ft) {
    return wind20ft / k10mTo20ftWindRatio;
}

} // namespace firescience
