#pragma once
// Custom fuel-model files (.fmd): an optional units word ("metric" or "english") and one model per
// line, either 16 fields (number code 1h 10h 100h herb woody dynamic|static sav1h savHerb savWoody
// depth extinction heatDead heatLive name) or 13 fields (number, five loads, three SAV ratios,
// depth, extinction, heatDead, heatLive). Metric values are converted to English units.

#include "engines/firescience/FuelModel.h"

#include <string>
#include <vector>

namespace firescience {

struct FmdParseResult {
    bool ok = false;
    std::vector<FuelModel> models;
    std::string error; // first problem met, with its line number
};

FmdParseResult ParseFmdText(const std::string& text);
FmdParseResult ReadFmdFile(const std::string& path);

} // namespace firescience
