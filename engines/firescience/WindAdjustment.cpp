#include "engines/firescience/WindAdjustment.h"

#include <algorithm>
#include <cmath>

namespace firescience {

double UnshelteredWaf(double fuelBedDepthFt) {
    if (!(fuelBedDepthFt > 0.0))
        return 0.0;
    // Albini and Baughman (1979); Andrews (2012) eq. 6.
    const double h = fuelBedDepthFt;
    return 1.83 / std::log((20.0 + 0.36 * h) / (0.13 * h));
}

double ShelteredWaf(double canopyCoverFraction, double standHeightFt, double crownRatio) {
    const double f = std::clamp(canopyCoverFraction, 0.0, 1.0) * std::clamp(crownRatio, 0.0, 1.0) / 3.0;
    if (!(f > 0.0) || !(standHeightFt > 0.0))
        return 0.0;
    // Albini and Baughman (1979); Andrews (2012) eq. 9, f the crown fill portion.
    const double h = standHeightFt;
    return 0.555 / (std::sqrt(f * h) * std::log((20.0 + 0.36 * h) / (0.13 * h)));
}

double WindAdjustmentFactor(double canopyCoverFraction, double standHeightFt, double crownRatio,
                            double fuelBedDepthFt) {
    // Andrews (2012): the canopy shelters the fuel once it covers more than 5 %.
    if (canopyCoverFraction > 0.05 && standHeightFt > 0.0) {
        const double waf = ShelteredWaf(canopyCoverFraction, standHeightFt, crownRatio);
        if (waf > 0.0)
            return std::min(waf, 1.0);
    }
    return std::min(UnshelteredWaf(fuelBedDepthFt), 1.0);
}

double CrownRatio(double standHeight, double canopyBaseHeight) {
    if (!(standHeight > 0.0))
        return 0.0;
    return std::clamp((standHeight - std::max(canopyBaseHeight, 0.0)) / standHeight, 0.0, 1.0);
}

} // namespace firescience
