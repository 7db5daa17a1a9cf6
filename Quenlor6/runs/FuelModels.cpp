/*
 * Resets a whole fuel model table and then fills in the standard models, so that a model's number
 * is also its index in the table. The source is a constant list in the code, one row for each
 * model, walked once and copied value by value with no conversion of units. Slots whose number no
 * row uses stay as the reset left them. The caller owns the table, which needs at least 205 slots
 * because the highest number is 204.
 */
#include "Quenlor6/runs/FuelModels.h"

#include <cstring>

namespace {

// Rows are filled by position, so the order of these fields is the order of the values in a row.
// Swapping two neighbours of the same type, such as depth and extinctionMoisture, still compiles
// and silently mixes them up. Model 1 reads 0.74 for load1Hour, four zero loads, 0 for dynamic,
// then 3500, 1800 and 1500.
struct StandardModel {
    // Used as the table index, so it must be unique, not negative and below the table's size; a
    // repeated number would overwrite the earlier row.
    int number;
    const char* code;
    // Dead loads by size class come first, then live herbaceous and live woody. Model 10 has 3.01,
    // 2 and 5.01 dead, no herbaceous and 2 woody.
    double load1Hour, load10Hour, load100Hour, loadLiveHerb, loadLiveWoody;
    // In these rows it is 1 exactly where loadLiveHerb is above 0, as in model 149 with 1.55, so
    // check both values when changing a row.
    int dynamic;
    // A ratio is given even where its load is 0: model 1 has 1800 for live herbaceous fuel it does
    // not carry. Test the load, not the ratio, to learn whether a class is present.
    int sav1Hour, savLiveHerb, savLiveWoody;
    // extinctionMoisture is a fraction: 0.12 in model 1 is 12 percent. The two heats are equal
    // within each row: 9000 in model 106, 0 in the non-burnable models and 8000 in the rest.
    double depth, extinctionMoisture, heatDead, heatLive;
    const char* name;
};

// The 13 original models, the non-burnable models and the 40 later models, in their published
// English units. The misspelling of model 183 is kept: it is the name users see and search for.
constexpr StandardModel StandardModels[] = {
    {1, "FM1", 0.74, 0, 0, 0, 0, 0, 3500, 1800, 1500, 1, 0.12, 8000, 8000, "Short Grass"},
    {2, "FM2", 2, 1, 0.5, 0, 0.5, 0, 3000, 1800, 1500, 1, 0.15, 8000, 8000, "Timber Grass/Understory"},
    {3, "FM3", 3.01, 0, 0, 0, 0, 0, 1500, 1800, 1500, 2.5, 0.25, 8000, 8000, "Tall Grass"},
    {4, "FM4", 5.01, 4.01, 2, 0, 5.01, 0, 2000, 1800, 1500, 6, 0.2, 8000, 8000, "Chaparral"},
    {5, "FM5", 1, 0.5, 0, 0, 2, 0, 2000, 1800, 1500, 2, 0.2, 8000, 8000, "Short Brush"},
    {6, "FM6", 1.5, 2.5, 2, 0, 0, 0, 1750, 1800, 1500, 2.5, 0.25, 8000, 8000, "Dormant Brush"},
    {7, "FM7", 1.13, 1.87, 1.5, 0, 0.37, 0, 1550, 1800, 1500, 2.5, 0.4, 8000, 8000, "Southern Rough"},
    {8, "FM8", 1.5, 1, 2.5, 0, 0, 0, 2000, 1800, 1500, 0.2, 0.3, 8000, 8000, "Closed Timber Litter"},
    {9, "FM9", 2.92, 0.41, 0.15, 0, 0, 0, 2500, 1800, 1500, 0.2, 0.25, 8000, 8000, "Hardwood Litter"},
    {10, "FM10", 3.01, 2, 5.01, 0, 2, 0, 2000, 1800, 1500, 1, 0.25, 8000, 8000, "Timber Litter/Understory"},
    {11, "FM11", 1.5, 4.51, 5.51, 0, 0, 0, 1500, 1800, 1500, 1, 0.15, 8000, 8000, "Light Slash"},
    {12, "FM12", 4.01, 14.03, 16.53, 0, 0, 0, 1500, 1800, 1500, 2.3, 0.2, 8000, 8000, "Medium Slash"},
    {13, "FM13", 7.01, 23.04, 28.05, 0, 0, 0, 1500, 1800, 1500, 3, 0.25, 8000, 8000, "Heavy Slash"},
    {91, "NB1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Urban or Developed"},
    {92, "NB2", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Snow or Ice"},
    {93, "NB3", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Agricultural or Cropland"},
    {98, "NB8", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Water"},
    {99, "NB9", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Barren"},
    {101, "GR1", 0.1, 0, 0, 0.3, 0, 1, 2200, 2000, 1500, 0.4, 0.15, 8000, 8000,
     "Short, sparse, dry climate grass"},
    {102, "GR2", 0.1, 0, 0, 1, 0, 1, 2000, 1800, 1500, 1, 0.15, 8000, 8000, "Low load, dry climate grass"},
    {103, "GR3", 0.1, 0.4, 0, 1.5, 0, 1, 1500, 1300, 1500, 2, 0.3, 8000, 8000,
     "Low load, very coarse, humid climate grass"},
    {104, "GR4", 0.25, 0, 0, 1.9, 0, 1, 2000, 1800, 1500, 2, 0.15, 8000, 8000,
     "Moderate load, dry climate grass"},
    {105, "GR5", 0.4, 0, 0, 2.5, 0, 1, 1800, 1600, 1500, 1.5, 0.4, 8000, 8000,
     "Low load, humid climate grass"},
    {106, "GR6", 0.1, 0, 0, 3.4, 0, 1, 2200, 2000, 1500, 1.5, 0.4, 9000, 9000,
     "Moderate load, humid climate grass"},
    {107, "GR7", 1, 0, 0, 5.4, 0, 1, 2000, 1800, 1500, 3, 0.15, 8000, 8000, "High load, dry climate grass"},
    {108, "GR8", 0.5, 1, 0, 7.3, 0, 1, 1500, 1300, 1500, 4, 0.3, 8000, 8000,
     "High load, very coarse, humid climate grass"},
    {109, "GR9", 1, 1, 0, 9, 0, 1, 1800, 1600, 1500, 5, 0.4, 8000, 8000,
     "Very high load, humid climate grass"},
    {121, "GS1", 0.2, 0, 0, 0.5, 0.65, 1, 2000, 1800, 1800, 0.9, 0.15, 8000, 8000,
     "Low load, dry climate grass-shrub"},
    {122, "GS2", 0.5, 0.5, 0, 0.6, 1, 1, 2000, 1800, 1800, 1.5, 0.15, 8000, 8000,
     "Moderate load, dry climate grass-shrub"},
    {123, "GS3", 0.3, 0.25, 0, 1.45, 1.25, 1, 1800, 1600, 1600, 1.8, 0.4, 8000, 8000,
     "Moderate load, humid climate grass-shrub"},
    {124, "GS4", 1.9, 0.3, 0.1, 3.4, 7.1, 1, 1800, 1600, 1600, 2.1, 0.4, 8000, 8000,
     "High load, humid climate grass-shrub"},
    {141, "SH1", 0.25, 0.25, 0, 0.15, 1.3, 1, 2000, 1800, 1600, 1, 0.15, 8000, 8000,
     "Low load, dry climate shrub"},
    {142, "SH2", 1.35, 2.4, 0.75, 0, 3.85, 0, 2000, 1800, 1600, 1, 0.15, 8000, 8000,
     "Moderate load, dry climate shrub"},
    {143, "SH3", 0.45, 3, 0, 0, 6.2, 0, 1600, 1800, 1400, 2.4, 0.4, 8000, 8000,
     "Moderate load, humid climate shrub"},
    {144, "SH4", 0.85, 1.15, 0.2, 0, 2.55, 0, 2000, 1800, 1600, 3, 0.3, 8000, 8000,
     "Low load, humid climate timber-shrub"},
    {145, "SH5", 3.6, 2.1, 0, 0, 2.9, 0, 750, 1800, 1600, 6, 0.15, 8000, 8000,
     "High load, dry climate shrub"},
    {146, "SH6", 2.9, 1.45, 0, 0, 1.4, 0, 750, 1800, 1600, 2, 0.3, 8000, 8000,
     "Low load, humid climate shrub"},
    {147, "SH7", 3.5, 5.3, 2.2, 0, 3.4, 0, 750, 1800, 1600, 6, 0.15, 8000, 8000,
     "Very high load, dry climate shrub"},
    {148, "SH8", 2.05, 3.4, 0.85, 0, 4.35, 0, 750, 1800, 1600, 3, 0.4, 8000, 8000,
     "High load, humid climate shrub"},
    {149, "SH9", 4.5, 2.45, 0, 1.55, 7, 1, 750, 1800, 1500, 4.4, 0.4, 8000, 8000,
     "Very high load, humid climate shrub"},
    {161, "TU1", 0.2, 0.9, 1.5, 0.2, 0.9, 1, 2000, 1800, 1600, 0.6, 0.2, 8000, 8000,
     "Light load, dry climate timber-grass-shrub"},
    {162, "TU2", 0.95, 1.8, 1.25, 0, 0.2, 0, 2000, 1800, 1600, 1, 0.3, 8000, 8000,
     "Moderate load, humid climate timber-shrub"},
    {163, "TU3", 1.1, 0.15, 0.25, 0.65, 1.1, 1, 1800, 1600, 1400, 1.3, 0.3, 8000, 8000,
     "Moderate load, humid climate timber-grass-shrub"},
    {164, "TU4", 4.5, 0, 0, 0, 2, 0, 2300, 1800, 2000, 0.5, 0.12, 8000, 8000,
     "Dwarf conifer with understory"},
    {165, "TU5", 4, 4, 3, 0, 3, 0, 1500, 1800, 750, 1, 0.25, 8000, 8000,
     "Very high load, dry climate timber-shrub"},
    {181, "TL1", 1, 2.2, 3.6, 0, 0, 0, 2000, 1800, 1600, 0.2, 0.3, 8000, 8000,
     "Low load, compact conifer litter"},
    {182, "TL2", 1.4, 2.3, 2.2, 0, 0, 0, 2000, 1800, 1600, 0.2, 0.25, 8000, 8000,
     "Low load broadleaf litter"},
    {183, "TL3", 0.5, 2.2, 2.8, 0, 0, 0, 2000, 1800, 1600, 0.3, 0.2, 8000, 8000,
     "Moderate load confier litter"},
    {184, "TL4", 0.5, 1.5, 4.2, 0, 0, 0, 2000, 1800, 1600, 0.4, 0.25, 8000, 8000, "Small downed logs"},
    {185, "TL5", 1.15, 2.5, 4.4, 0, 0, 0, 2000, 1800, 1600, 0.6, 0.25, 8000, 8000,
     "High load conifer litter"},
    {186, "TL6", 2.4, 1.2, 1.2, 0, 0, 0, 2000, 1800, 1600, 0.3, 0.25, 8000, 8000,
     "Moderate load broadleaf litter"},
    {187, "TL7", 0.3, 1.4, 8.1, 0, 0, 0, 2000, 1800, 1600, 0.4, 0.25, 8000, 8000, "Large downed logs"},
    {188, "TL8", 5.8, 1.4, 1.1, 0, 0, 0, 1800, 1800, 1600, 0.3, 0.35, 8000, 8000, "Long-needle litter"},
    {189, "TL9", 6.65, 3.3, 4.15, 0, 0, 0, 1800, 1800, 1600, 0.6, 0.35, 8000, 8000,
     "Very high load broadleaf litter"},
    {201, "SB1", 1.5, 3, 11, 0, 0, 0, 2000, 1800, 1600, 1, 0.25, 8000, 8000, "Low load activity fuel"},
    {202, "SB2", 4.5, 4.25, 4, 0, 0, 0, 2000, 1800, 1600, 1, 0.25, 8000, 8000,
     "Moderate load activity or low load blowdown"},
    {203, "SB3", 5.5, 2.75, 3, 0, 0, 0, 2000, 1800, 1600, 1.2, 0.25, 8000, 8000,
     "High load activity fuel or moderate load blowdown"},
    {204, "SB4", 5.25, 3.5, 5.25, 0, 0, 0, 2000, 1800, 1600, 2.7, 0.25, 8000, 8000, "High load blowdown"},
};

} // namespace

// Whatever the table held is lost, so models of the caller's own have to be added after this call.
void FillStandardFuelModels(FuelModelTable& table) {
    // The reset covers each slot, not just those about to be filled, so numbers in the gaps, such
    // as 14 to 90, keep nothing from an earlier use.
    for (FuelModel& slot : table)
        slot = FuelModel{};
    for (const StandardModel& m : StandardModels) {
        FuelModel& slot = table[static_cast<size_t>(m.number)];
        slot.number = m.number;
        // strncpy writes no terminator when the text fills the count, so the last byte must
        // already be zero from the reset. sizeof gives the capacity only while code is an array,
        // not a pointer.
        std::strncpy(slot.code, m.code, sizeof(slot.code) - 1);
        slot.load1Hour = m.load1Hour;
        slot.load10Hour = m.load10Hour;
        slot.load100Hour = m.load100Hour;
        slot.loadLiveHerb = m.loadLiveHerb;
        slot.loadLiveWoody = m.loadLiveWoody;
        slot.dynamic = m.dynamic;
        slot.sav1Hour = m.sav1Hour;
        slot.savLiveHerb = m.savLiveHerb;
        slot.savLiveWoody = m.savLiveWoody;
        slot.depth = m.depth;
        slot.extinctionMoisture = m.extinctionMoisture;
        slot.heatDead = m.heatDead;
        slot.heatLive = m.heatLive;
        // A longer name would be cut without notice. The longest here, that of model 203, has 49
        // characters and needs 50 bytes with its terminator.
        std::strncpy(slot.name, m.name, sizeof(slot.name) - 1);
    }
}
