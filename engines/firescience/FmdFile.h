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
    std::string error;     // first problem met, with its line number
    bool unopened = false; // the file did not open; error names it and why
};

FmdParseResult ParseFmdText(const std::string& text);

// A metric line's values to English units, in place: five loads (t/ha), three SAV ratios (1/cm),
// the depth (cm) and the dead and live heat contents (kJ/kg). The program's file check keeps its
// own centimetre factor for one layout, so the factor can be given.
inline void FmdValuesFromMetric(double* const (&loads)[5], double* const (&savs)[3], double& depth,
                                double& heatDead, double& heatLive, double cmPerFoot = 30.48) {
    constexpr double TonsPerHectarePerTonPerAcre = 2.2417;
    constexpr double KjPerKgPerBtuPerLb = 2.324375;
    for (double* load : loads)
        *load /= TonsPerHectarePerTonPerAcre;
    // A ratio per centimetre is larger per foot; a depth in centimetres is smaller in feet.
    for (double* sav : savs)
        *sav *= cmPerFoot;
    depth /= cmPerFoot;
    heatDead /= KjPerKgPerBtuPerLb;
    heatLive /= KjPerKgPerBtuPerLb;
}
FmdParseResult ReadFmdFile(const std::string& path);

} // namespace firescience
