/*
 * Gives the inputs-file keyword and the display name of each output code. Both are put together
 * from short lists of species, phases, fuel components and carbon pools, and stored at the index
 * the code functions of the header compute, so the numbering lives in one place. The tables are
 * built on the first lookup and only read afterwards.
 */
#include "engines/spatialzelom/Codes.h"

#include <array>

namespace spatialzelom {
namespace {

// The four groups fill all 112 entries without overlap: emissions 0-20, consumption 21-92 and
// 107-110, carbon 93-106 and mineral soil 111. A new code needs CodeCount raised and an entry
// written here, or its keyword stays empty.
struct Tables {
    std::array<std::string, CodeCount> keywords, names;
    Tables() {
        const char* species[SpeciesCount] = {"CO2", "CO", "CH4", "NOX", "SO2", "PM25", "PM10"};
        const char* phaseKey[3] = {"FLAMING", "SMOLDERING", "TOTAL"};
        const char* phaseName[3] = {"Flaming", "Smoldering", "Total"};
        for (int s = 0; s < SpeciesCount; ++s)
            for (int p = 0; p < 3; ++p) {
                // Species 2 and phase 1 give code 7: ZELOM_SMOLDERING_CH4, shown as Smoldering
                // CH4.
                keywords[EmissionCode(s, p)] = std::string("ZELOM_") + phaseKey[p] + "_" + species[s];
                names[EmissionCode(s, p)] = std::string(phaseName[p]) + " " + species[s];
            }
        struct Component {
            const char* stem;
            const char* preburn;
            const char* common;
        };
        // The position in this list is the component number that ConsumptionCode takes, so a moved
        // line would change what existing codes mean. Duff depth must stay last, at 18, because
        // its codes lie apart from the others.
        const Component components[ComponentCount] = {
            {"TOTAL_FUEL", "Total Fuel", "Total Fuel"},
            {"1_HOUR", "1 Hour Fuels", "1 Hour Fuel"},
            {"10_HOUR", "10 Hour Fuels", "10 Hour Fuel"},
            {"100_HOUR", "100 Hour Fuels", "100 Hour Fuel"},
            {"SOUND_3_6", "Sound 3-6\" Fuel", "Sound 3-6\" Fuel"},
            {"SOUND_6_9", "Sound 6-9\" Fuel", "Sound 6-9\" Fuel"},
            {"SOUND_9_20", "Sound 9-20\" Fuel", "Sound 9-20\" Fuel"},
            {"SOUND_20_PLUS", "Sound 20+\" Fuel", "Sound 20+\" Fuel"},
            {"ROTTEN_3_6", "Rotten 3-6\" Fuel", "Rotten 3-6\" Fuel"},
            {"ROTTEN_6_9", "Rotten 6-9\" Fuel", "Rotten 6-9\" Fuel"},
            {"ROTTEN_9_20", "Rotten 9-20\" Fuel", "Rotten 9-20\" Fuel"},
            {"ROTTEN_20_PLUS", "Rotten 20+\" Fuel", "Rotten 20+\" Fuel"},
            {"DUFF", "Duff Fuel", "Duff Fuel"},
            {"LITTER", "Litter Fuel", "Litter Fuel"},
            {"HERB", "Herb Fuel", "Herb Fuel"},
            {"SHRUB", "Shrub Fuel", "Shrub Fuel"},
            {"FOLIAGE", "Foliage Fuel", "Foliage Fuel"},
            {"BRANCH", "Branch Fuel", "Branch Fuel"},
            {"DUFF_DEPTH", "Duff Depth", "Duff Depth"}};
        const char* figureKey[4] = {"_PREBURN", "_POSTBURN", "_CONSUMED", "_PERCENT_REDUCED"};
        const char* figureName[4] = {"Preburn ", "Postburn ", "Consumed ", "Percent Reduced "};
        for (int c = 0; c < ComponentCount; ++c)
            for (int f = 0; f < 4; ++f) {
                // Component 1 and figure 2 give code 21 + 4 + 2 = 27: ZELOM_1_HOUR_CONSUMED, shown
                // as Consumed 1 Hour Fuel. Preburn names take their own wording, here 1 Hour
                // Fuels.
                keywords[ConsumptionCode(c, f)] = std::string("ZELOM_") + components[c].stem + figureKey[f];
                names[ConsumptionCode(c, f)] =
                    figureName[f] + std::string(f == Preburn ? components[c].preburn : components[c].common);
            }
        const char* poolKey[PoolCount] = {"LITTER", "WOOD",           "DUFF", "HERB",
                                          "SHRUB",  "FOLIAGE_BRANCH", "TOTAL"};
        // Runs parallel to poolKey; the sixth pool is FOLIAGE_BRANCH in the keyword but Crown on
        // display.
        const char* poolName[PoolCount] = {"Litter", "Wood", "Duff", "Herb", "Shrub", "Crown", "Total"};
        for (int p = 0; p < PoolCount; ++p)
            for (int s = 0; s < 2; ++s) {
                // Pool 5 and stage 1 give code 93 + 10 + 1 = 104,
                // ZELOM_FOLIAGE_BRANCH_CARBON_POSTBURN.
                keywords[CarbonCode(p, s)] =
                    std::string("ZELOM_") + poolKey[p] + (s == 0 ? "_CARBON_PREBURN" : "_CARBON_POSTBURN");
                names[CarbonCode(p, s)] =
                    std::string(s == 0 ? "Preburn " : "Postburn ") + poolName[p] + " Carbon Loading";
            }
        keywords[MineralSoilCode] = "ZELOM_MINERAL_SOIL_EXPOSED";
        names[MineralSoilCode] = "Mineral Soil Exposed";
    }
};

// A function-local static is built once even when several threads ask first together, and
// references into it stay good until the program ends.
const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

} // namespace

// An unknown code gets a reference to a static empty string, so the caller can keep the reference
// in either case.
const std::string& OutputKeyword(int code) {
    static const std::string none;
    return code >= 0 && code < CodeCount ? TheTables().keywords[static_cast<size_t>(code)] : none;
}
const std::string& OutputName(int code) {
    static const std::string none;
    return code >= 0 && code < CodeCount ? TheTables().names[static_cast<size_t>(code)] : none;
}

} // namespace spatialzelom
