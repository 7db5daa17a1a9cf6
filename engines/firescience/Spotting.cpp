#include "engines/firescience/Spotting.h"

#include <cmath>

namespace firescience {

TorchingTreeSpot SpotFromTorchingTrees(const TorchingTreeInputs&) {
    return {};
}

double SpotDirectionDeg(double windFromDeg) {
    double d = std::fmod(windFromDeg + 180.0, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

} // namespace firescience
