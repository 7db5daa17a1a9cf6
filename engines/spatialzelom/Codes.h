// The output codes of the fire-effects inputs file.
#pragma once

#include <string>

namespace spatialzelom {

constexpr int CodeCount = 112;
constexpr int ComponentCount = 19; // 18 fuel components and duff depth
constexpr int SpeciesCount = 7;
constexpr int PoolCount = 7;

enum Figure { Preburn = 0, Postburn = 1, Consumed = 2, PercentReduced = 3 };

// Inputs-file keyword of a code (no colon); empty outside 0-111.
const std::string& OutputKeyword(int code);
// Display name of a code, used in the statistics table; empty outside 0-111.
const std::string& OutputName(int code);

inline int EmissionCode(int species, int phase) {
    return 3 * species + phase;
}
// Component 0-17 in the consumption-grid order, 18 duff depth.
inline int ConsumptionCode(int component, int figure) {
    return component < 18 ? 21 + 4 * component + figure : 107 + figure;
}
inline int CarbonCode(int pool, int stage) {
    return 93 + 2 * pool + stage;
}
constexpr int MineralSoilCode = 111;

// Units of a code's grid and of its area total, and the factor from the sum to that total.
inline void CodeUnits(int code, const char*& units, const char*& totalUnits, double& totalFactor) {
    totalFactor = 1;
    if (code <= 20) {
        units = "lb/ac";
        totalUnits = "lb";
    } else if (code == MineralSoilCode || code == 110 || (code <= 92 && (code - 21) % 4 == 3)) {
        units = "percent";
        totalUnits = "acres"; // the area the percentages add up to
        totalFactor = 0.01;
    } else if (code >= 107) {
        units = "in";
        totalUnits = "acre-inches";
    } else {
        units = "t/ac";
        totalUnits = "t";
    }
}

} // namespace spatialzelom
