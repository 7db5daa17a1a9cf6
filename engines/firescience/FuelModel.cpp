/*
 * Holds the standard fuel models, finds models by number and derives fuel-bed measures from a
 * single model. The rows of kRows are copied on first use into an array with one slot per model
 * number, so a lookup is a range test and an index, and a negative number in a slot marks it as
 * vacant. A FuelModelSet begins as its own copy of those slots, which Set can then overwrite
 * without touching the shared table. ComputeCharacteristics needs neither the table nor a set: it
 * works on whatever model it is given, in English units.
 */
#include "engines/firescience/FuelModel.h"

#include "engines/firescience/Units.h"

#include <cmath>

namespace firescience {

namespace {

// Published parameters: Anderson (1982) with Albini (1976) for 1-13 (model 2's live load is
// herbaceous), Scott and Burgan (2005) for 101-204.
// Loads tons/acre; SAV 1/ft; depth ft; extinction fraction; heat Btu/lb.
struct Row {
    // The rows below are filled by position, so members must stay in this order. Swapping two
    // doubles here would still compile but would exchange their figures in every row.
    int number;
    const char* code;
    double l1, l10, l100, lHerb, lWoody;
    bool dynamic;
    // Just the 1-h, herbaceous and woody ratios vary by model; the 10-h and 100-h ratios are
    // shared constants that ComputeCharacteristics supplies.
    double s1, sHerb, sWoody, depth, mx, hDead, hLive;
    const char* name;
};

// Each number must be unique and lie between 0 and kMaxFuelModelNumber, since it is used directly
// as an array index. Row order is also the order StandardFuelModelNumbers reports. Rows 91 to 99
// carry zeros throughout because they stand for ground without burnable fuel. Extinction moisture
// is a fraction here, 0.12 and not 12.
constexpr Row kRows[] = {
    {1, "FM1", 0.74, 0, 0, 0, 0, false, 3500, 1800, 1500, 1, 0.12, 8000, 8000, "Short Grass"},
    {2, "FM2", 2, 1, 0.5, 0.5, 0, false, 3000, 1500, 1500, 1, 0.15, 8000, 8000, "Timber Grass/Understory"},
    {3, "FM3", 3.01, 0, 0, 0, 0, false, 1500, 1800, 1500, 2.5, 0.25, 8000, 8000, "Tall Grass"},
    {4, "FM4", 5.01, 4.01, 2, 0, 5.01, false, 2000, 1800, 1500, 6, 0.2, 8000, 8000, "Chaparral"},
    {5, "FM5", 1, 0.5, 0, 0, 2, false, 2000, 1800, 1500, 2, 0.2, 8000, 8000, "Short Brush"},
    {6, "FM6", 1.5, 2.5, 2, 0, 0, false, 1750, 1800, 1500, 2.5, 0.25, 8000, 8000, "Dormant Brush"},
    {7, "FM7", 1.13, 1.87, 1.5, 0, 0.37, false, 1750, 1800, 1550, 2.5, 0.4, 8000, 8000, "Southern Rough"},
    {8, "FM8", 1.5, 1, 2.5, 0, 0, false, 2000, 1800, 1500, 0.2, 0.3, 8000, 8000, "Closed Timber Litter"},
    {9, "FM9", 2.92, 0.41, 0.15, 0, 0, false, 2500, 1800, 1500, 0.2, 0.25, 8000, 8000, "Hardwood Litter"},
    {10, "FM10", 3.01, 2, 5.01, 0, 2, false, 2000, 1800, 1500, 1, 0.25, 8000, 8000,
     "Timber Litter/Understory"},
    {11, "FM11", 1.5, 4.51, 5.51, 0, 0, false, 1500, 1800, 1500, 1, 0.15, 8000, 8000, "Light Slash"},
    {12, "FM12", 4.01, 14.03, 16.53, 0, 0, false, 1500, 1800, 1500, 2.3, 0.2, 8000, 8000, "Medium Slash"},
    {13, "FM13", 7.01, 23.04, 28.05, 0, 0, false, 1500, 1800, 1500, 3, 0.25, 8000, 8000, "Heavy Slash"},
    {91, "NB1", 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, "Urban or Developed"},
    {92, "NB2", 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, "Snow or Ice"},
    {93, "NB3", 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, "Agricultural or Cropland"},
    {98, "NB8", 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, "Water"},
    {99, "NB9", 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, "Barren"},
    {101, "GR1", 0.1, 0, 0, 0.3, 0, true, 2200, 2000, 1500, 0.4, 0.15, 8000, 8000,
     "Short, sparse, dry climate grass"},
    {102, "GR2", 0.1, 0, 0, 1, 0, true, 2000, 1800, 1500, 1, 0.15, 8000, 8000, "Low load, dry climate grass"},
    {103, "GR3", 0.1, 0.4, 0, 1.5, 0, true, 1500, 1300, 1500, 2, 0.3, 8000, 8000,
     "Low load, very coarse, humid climate grass"},
    {104, "GR4", 0.25, 0, 0, 1.9, 0, true, 2000, 1800, 1500, 2, 0.15, 8000, 8000,
     "Moderate load, dry climate grass"},
    {105, "GR5", 0.4, 0, 0, 2.5, 0, true, 1800, 1600, 1500, 1.5, 0.4, 8000, 8000,
     "Low load, humid climate grass"},
    {106, "GR6", 0.1, 0, 0, 3.4, 0, true, 2200, 2000, 1500, 1.5, 0.4, 9000, 9000,
     "Moderate load, humid climate grass"},
    {107, "GR7", 1, 0, 0, 5.4, 0, true, 2000, 1800, 1500, 3, 0.15, 8000, 8000,
     "High load, dry climate grass"},
    {108, "GR8", 0.5, 1, 0, 7.3, 0, true, 1500, 1300, 1500, 4, 0.3, 8000, 8000,
     "High load, very coarse, humid climate grass"},
    {109, "GR9", 1, 1, 0, 9, 0, true, 1800, 1600, 1500, 5, 0.4, 8000, 8000,
     "Very high load, humid climate grass"},
    {121, "GS1", 0.2, 0, 0, 0.5, 0.65, true, 2000, 1800, 1800, 0.9, 0.15, 8000, 8000,
     "Low load, dry climate grass-shrub"},
    {122, "GS2", 0.5, 0.5, 0, 0.6, 1, true, 2000, 1800, 1800, 1.5, 0.15, 8000, 8000,
     "Moderate load, dry climate grass-shrub"},
    {123, "GS3", 0.3, 0.25, 0, 1.45, 1.25, true, 1800, 1600, 1600, 1.8, 0.4, 8000, 8000,
     "Moderate load, humid climate grass-shrub"},
    {124, "GS4", 1.9, 0.3, 0.1, 3.4, 7.1, true, 1800, 1600, 1600, 2.1, 0.4, 8000, 8000,
     "High load, humid climate grass-shrub"},
    {141, "SH1", 0.25, 0.25, 0, 0.15, 1.3, true, 2000, 1800, 1600, 1, 0.15, 8000, 8000,
     "Low load, dry climate shrub"},
    {142, "SH2", 1.35, 2.4, 0.75, 0, 3.85, false, 2000, 1800, 1600, 1, 0.15, 8000, 8000,
     "Moderate load, dry climate shrub"},
    {143, "SH3", 0.45, 3, 0, 0, 6.2, false, 1600, 1800, 1400, 2.4, 0.4, 8000, 8000,
     "Moderate load, humid climate shrub"},
    {144, "SH4", 0.85, 1.15, 0.2, 0, 2.55, false, 2000, 1800, 1600, 3, 0.3, 8000, 8000,
     "Low load, humid climate timber-shrub"},
    {145, "SH5", 3.6, 2.1, 0, 0, 2.9, false, 750, 1800, 1600, 6, 0.15, 8000, 8000,
     "High load, dry climate shrub"},
    {146, "SH6", 2.9, 1.45, 0, 0, 1.4, false, 750, 1800, 1600, 2, 0.3, 8000, 8000,
     "Low load, humid climate shrub"},
    {147, "SH7", 3.5, 5.3, 2.2, 0, 3.4, false, 750, 1800, 1600, 6, 0.15, 8000, 8000,
     "Very high load, dry climate shrub"},
    {148, "SH8", 2.05, 3.4, 0.85, 0, 4.35, false, 750, 1800, 1600, 3, 0.4, 8000, 8000,
     "High load, humid climate shrub"},
    {149, "SH9", 4.5, 2.45, 0, 1.55, 7, true, 750, 1800, 1500, 4.4, 0.4, 8000, 8000,
     "Very high load, humid climate shrub"},
    {161, "TU1", 0.2, 0.9, 1.5, 0.2, 0.9, true, 2000, 1800, 1600, 0.6, 0.2, 8000, 8000,
     "Light load, dry climate timber-grass-shrub"},
    {162, "TU2", 0.95, 1.8, 1.25, 0, 0.2, false, 2000, 1800, 1600, 1, 0.3, 8000, 8000,
     "Moderate load, humid climate timber-shrub"},
    {163, "TU3", 1.1, 0.15, 0.25, 0.65, 1.1, true, 1800, 1600, 1400, 1.3, 0.3, 8000, 8000,
     "Moderate load, humid climate timber-grass-shrub"},
    {164, "TU4", 4.5, 0, 0, 0, 2, false, 2300, 1800, 2000, 0.5, 0.12, 8000, 8000,
     "Dwarf conifer with understory"},
    {165, "TU5", 4, 4, 3, 0, 3, false, 1500, 1800, 750, 1, 0.25, 8000, 8000,
     "Very high load, dry climate timber-shrub"},
    {181, "TL1", 1, 2.2, 3.6, 0, 0, false, 2000, 1800, 1600, 0.2, 0.3, 8000, 8000,
     "Low load, compact conifer litter"},
    {182, "TL2", 1.4, 2.3, 2.2, 0, 0, false, 2000, 1800, 1600, 0.2, 0.25, 8000, 8000,
     "Low load broadleaf litter"},
    {183, "TL3", 0.5, 2.2, 2.8, 0, 0, false, 2000, 1800, 1600, 0.3, 0.2, 8000, 8000,
     "Moderate load confier litter"},
    {184, "TL4", 0.5, 1.5, 4.2, 0, 0, false, 2000, 1800, 1600, 0.4, 0.25, 8000, 8000, "Small downed logs"},
    {185, "TL5", 1.15, 2.5, 4.4, 0, 0, false, 2000, 1800, 1600, 0.6, 0.25, 8000, 8000,
     "High load conifer litter"},
    {186, "TL6", 2.4, 1.2, 1.2, 0, 0, false, 2000, 1800, 1600, 0.3, 0.25, 8000, 8000,
     "Moderate load broadleaf litter"},
    {187, "TL7", 0.3, 1.4, 8.1, 0, 0, false, 2000, 1800, 1600, 0.4, 0.25, 8000, 8000, "Large downed logs"},
    {188, "TL8", 5.8, 1.4, 1.1, 0, 0, false, 1800, 1800, 1600, 0.3, 0.35, 8000, 8000, "Long-needle litter"},
    {189, "TL9", 6.65, 3.3, 4.15, 0, 0, false, 1800, 1800, 1600, 0.6, 0.35, 8000, 8000,
     "Very high load broadleaf litter"},
    {201, "SB1", 1.5, 3, 11, 0, 0, false, 2000, 1800, 1600, 1, 0.25, 8000, 8000, "Low load activity fuel"},
    {202, "SB2", 4.5, 4.25, 4, 0, 0, false, 2000, 1800, 1600, 1, 0.25, 8000, 8000,
     "Moderate load activity or low load blowdown"},
    {203, "SB3", 5.5, 2.75, 3, 0, 0, false, 2000, 1800, 1600, 1.2, 0.25, 8000, 8000,
     "High load activity fuel or moderate load blowdown"},
    {204, "SB4", 5.25, 3.5, 5.25, 0, 0, false, 2000, 1800, 1600, 2.7, 0.25, 8000, 8000, "High load blowdown"},
};

struct StandardTable {
    // One more slot than the highest number, so that a model's number is its index with no offset;
    // slot 0 has no row.
    std::array<FuelModel, kMaxFuelModelNumber + 1> slots;
    std::vector<int> numbers;
    StandardTable() {
        for (const Row& r : kRows) {
            // A second row with the same number would overwrite this slot and still add its number
            // to the list again.
            FuelModel& m = slots[static_cast<size_t>(r.number)];
            m.number = r.number;
            m.code = r.code;
            m.load1hTonsPerAcre = r.l1;
            m.load10hTonsPerAcre = r.l10;
            m.load100hTonsPerAcre = r.l100;
            m.loadLiveHerbTonsPerAcre = r.lHerb;
            m.loadLiveWoodyTonsPerAcre = r.lWoody;
            m.dynamic = r.dynamic;
            m.sav1hPerFt = r.s1;
            m.savLiveHerbPerFt = r.sHerb;
            m.savLiveWoodyPerFt = r.sWoody;
            m.depthFt = r.depth;
            m.extinctionMoistureFraction = r.mx;
            m.heatDeadBtuPerLb = r.hDead;
            m.heatLiveBtuPerLb = r.hLive;
            m.name = r.name;
            numbers.push_back(r.number);
        }
    }
};

const StandardTable& Table() {
    // Built once, at the first call, and kept until the program's statics are destroyed. Pointers
    // and references into it that the functions below hand out therefore stay valid as long.
    static const StandardTable table; // thread-safe static initialisation
    return table;
}

} // namespace

bool FuelModel::IsBurnable() const {
    // The number decides first: a model numbered as non-burnable stays so even if its loads and
    // depth are positive.
    if (IsNonBurnableNumber(number))
        return false;
    // Live fuel is left out, so a model with live load alone is not burnable. NaN in one class
    // makes the whole sum NaN, which the tests below turn into false.
    const double dead = load1hTonsPerAcre + load10hTonsPerAcre + load100hTonsPerAcre;
    // Written as negations so that NaN counts as no fuel.
    return dead > 0.0 && depthFt > 0.0 && extinctionMoistureFraction > 0.0 && sav1hPerFt > 0.0 &&
           heatDeadBtuPerLb > 0.0;
}

const FuelModel* StandardFuelModel(int number) {
    if (number < 0 || number > kMaxFuelModelNumber)
        return nullptr;
    const FuelModel& m = Table().slots[static_cast<size_t>(number)];
    // Number 14 is within range but has no row, so its slot is vacant and the caller gets null,
    // the same as for a number out of range.
    return m.number < 0 ? nullptr : &m;
}

const std::vector<int>& StandardFuelModelNumbers() {
    return Table().numbers;
}

// Copies every slot, strings included, so sets are independent of each other, and creating one
// costs far more than a lookup.
FuelModelSet::FuelModelSet() : models_(Table().slots) {}

// Stores a model under its own number, replacing a standard or earlier custom one; the last call
// for a number wins. Its values are not checked, so a model without fuel is accepted and it is
// IsBurnable that tells. Numbers below 1 or above the maximum return false and change nothing.
bool FuelModelSet::Set(const FuelModel& model) {
    if (model.number < 1 || model.number > kMaxFuelModelNumber)
        return false;
    // The slot is assigned in place, so a pointer obtained earlier from Find for this number now
    // shows the new model.
    models_[static_cast<size_t>(model.number)] = model;
    custom_[static_cast<size_t>(model.number)] = true;
    return true;
}

// The pointer leads into this set's own slots and must not outlive the set.
const FuelModel* FuelModelSet::Find(int number) const {
    if (number < 0 || number > kMaxFuelModelNumber)
        return nullptr;
    const FuelModel& m = models_[static_cast<size_t>(number)];
    return m.number < 0 ? nullptr : &m;
}

bool FuelModelSet::IsCustom(int number) const {
    // The range tests come first because they guard the index. A number given to Set counts as
    // custom even if the values equal the standard ones.
    return number >= 0 && number <= kMaxFuelModelNumber && custom_[static_cast<size_t>(number)];
}

// A bed without depth or without fuel surface returns the default characteristics, so callers must
// expect that result. The dynamic flag is not consulted: the herbaceous load counts as live in
// full, with no share moved to the dead classes.
FuelBedCharacteristics ComputeCharacteristics(const FuelModel& model) {
    FuelBedCharacteristics c;
    if (!(model.depthFt > 0.0))
        return c;
    // Rothermel (1972): particle density 32 lb/ft3; surface area per class = SAV * load / density.
    constexpr double particleDensityLbPerFt3 = 32.0;
    // Same class order as savs below, with the three dead classes first; the i < 3 tests in the
    // loop depend on it.
    const double loads[5] = {model.load1hTonsPerAcre, model.load10hTonsPerAcre, model.load100hTonsPerAcre,
                             model.loadLiveHerbTonsPerAcre, model.loadLiveWoodyTonsPerAcre};
    const double savs[5] = {model.sav1hPerFt, kSav10hPerFt, kSav100hPerFt, model.savLiveHerbPerFt,
                            model.savLiveWoodyPerFt};
    double area[2] = {0, 0}, areaSav[2] = {0, 0}, total = 0;
    for (int i = 0; i < 5; ++i) {
        const double w = loads[i] * kLbPerFt2PerTonPerAcre;
        const double a = savs[i] * w / particleDensityLbPerFt3;
        area[i < 3 ? 0 : 1] += a;
        // Weighting by a * SAV lets fine fuel count for more than its load. GR1 has 0.1 tons/acre
        // at 2200 and 0.3 at 2000: (0.1 * 2200^2 + 0.3 * 2000^2) / (0.1 * 2200 + 0.3 * 2000) is
        // about 2054, where weighting by load would give 2050.
        areaSav[i < 3 ? 0 : 1] += a * savs[i];
        total += w;
    }
    const double areaTotal = area[0] + area[1];
    // Guards the division below, and with it the negative power of the SAV, which would be
    // infinite at zero.
    if (!(areaTotal > 0.0))
        return c;
    // Rothermel (1972) eqs. 71-72: category SAVs weighted by surface area, then the bed's.
    c.characteristicSavPerFt = (areaSav[0] + areaSav[1]) / areaTotal;
    // For FM1, 0.74 tons/acre is about 0.034 lb/ft2; over a depth of 1 ft that gives 0.034 lb/ft3
    // and a packing ratio near 0.00106. With a SAV of 3500 the optimum is about 0.0042, so the
    // relative ratio comes to about 0.25, a loosely packed bed.
    c.bulkDensityLbPerFt3 = total / model.depthFt;
    c.packingRatio = c.bulkDensityLbPerFt3 / particleDensityLbPerFt3;
    // Rothermel (1972) eq. 37: optimum packing ratio 3.348 sigma^-0.8189.
    c.relativePackingRatio = c.packingRatio / (3.348 * std::pow(c.characteristicSavPerFt, -0.8189));
    return c;
}

} // namespace firescience
