// The fire-effects science of one cell: what each fuel component loses to the fire, in which
// combustion phase, and what that gives off. Loadings are in short tons per acre, depths in
// inches, moistures in percent of dry weight.
#pragma once

#include <array>

namespace spatialzelom {

// Fuel components in the order of the output codes; Total is derived, DuffDepth is in inches.
enum Component {
    Total = 0,
    OneHour,
    TenHour,
    HundredHour,
    Sound3To6,
    Sound6To9,
    Sound9To20,
    Sound20Plus,
    Rotten3To6,
    Rotten6To9,
    Rotten9To20,
    Rotten20Plus,
    Duff,
    Litter,
    Herb,
    Shrub,
    Foliage,
    Branch,
    DuffDepth,
    ComponentsWithDepth
};
constexpr int FirstLoad = OneHour; // loadings run from OneHour to Branch
constexpr int LastLoad = Branch;

enum Region { InteriorWest = 0, PacificWest, NorthEast, SouthEast, RegionCount };
enum Season { Spring = 0, Summer, Fall, Winter, SeasonCount };
enum Species { CO2 = 0, CO, CH4, NOX, SO2, PM25, PM10, SpeciesTotal };
enum Phase { Flaming = 0, Smoldering = 1 };

// Region and season from the inputs-file texts (any letter case); -1 when unknown.
int RegionFromText(const char* text);
int SeasonFromText(const char* text);

// Duff moisture above which duff does not smoulder (percent). A choice of ours: Frandsen (1987) found
// the limit to fall as the duff's mineral content grows (about 100 % moisture at low mineral content);
// the engine has no mineral content, so it takes one figure a little above the paper's limit for
// duff of low mineral content.
constexpr double SmolderingLimitPct = 110.0;

// Percent of the duff depth removed at a lower-duff moisture, western conifer fires.
double BrownDuffReductionPct(double duffMoisturePct);
// Forest floor consumed (t/ac) from its preburn load (t/ac) at a duff moisture, southern pine fires.
double HoughDuffConsumed(double duffLoadTonsPerAcre, double duffMoisturePct);
// Fraction (0 to 1) of the duff depth, and load, that the fire removes in a region at a duff
// moisture, for a duff load in t/ac (the southern fit depends on it).
double DuffReductionFraction(int region, double duffMoisturePct, double duffLoadTonsPerAcre);
// Percent of the ground left as exposed mineral soil after a duff-depth reduction in percent.
double MineralSoilExposedPct(double duffReductionPct);
// Fraction of a woody class (TenHour to Rotten20Plus) consumed at the moisture of its fuel: the
// 10-hour moisture for TenHour, the 1000-hour moisture for the others.
double WoodConsumedFraction(int component, double moisturePct);
// Fraction of shrub fuel consumed in a season.
double ShrubConsumedFraction(int season);
// Branch wood loses this share of the fraction of the foliage consumed.
constexpr double BranchShareOfFoliage = 0.5;
// Share of a component's consumption that burns flaming (the rest smoulders).
double FlamingShare(int component);

// Emission factors in grams per kilogram of dry fuel consumed, per phase and species.
struct EmissionFactors {
    double gramsPerKg[2][SpeciesTotal];
};
const EmissionFactors& ExpandedEmissionFactors(); // phase-specific
const EmissionFactors& LegacyEmissionFactors();   // fire-averaged, the same in both phases

// Pounds per acre emitted by tons per acre consumed at a factor in g/kg (1 g/kg = 2 lb/ton).
inline double EmissionLbPerAcre(double consumedTonsPerAcre, double gramsPerKg) {
    return consumedTonsPerAcre * gramsPerKg * 2.0;
}

// Carbon in dry biomass: half its weight, the usual round figure (a choice of ours, not a paper's).
constexpr double CarbonFraction = 0.5;

// Moistures and choices that apply to one cell.
struct CellConditions {
    double tenHourPct = 6;
    double thousandHourPct = 10;
    double duffPct = 30;
    int region = InteriorWest;
    int season = Summer;
    double foliageBranchFraction = 0.75; // of the foliage; branches lose BranchShareOfFoliage of it
    bool expandedEmissions = true;
};

// What a fuelbed brings: loadings (t/ac, index OneHour..Branch), duff depth (in), and optional
// consumed fractions of its own (negative where it gives none; used only when asked).
struct FuelbedLoads {
    std::array<double, ComponentsWithDepth> load{};
    std::array<double, ComponentsWithDepth> ownFraction{};
    FuelbedLoads() { ownFraction.fill(-1); }
};

// Everything the outputs of one cell are taken from.
struct CellEffects {
    std::array<double, ComponentsWithDepth> preburn{}, consumed{};
    std::array<double, 2> phaseConsumed{};                       // flaming, smouldering (t/ac)
    std::array<std::array<double, 3>, SpeciesTotal> emissions{}; // lb/ac: flaming, smouldering, total
    double duffReductionPct = 0;
    double mineralSoilPct = 0;
    double Postburn(int c) const { return preburn[c] - consumed[c]; }
    double PercentReduced(int c) const { return preburn[c] > 0 ? 100.0 * consumed[c] / preburn[c] : 0.0; }
};

void ComputeCell(const FuelbedLoads& fuel, const CellConditions& cell, bool useOwnFractions,
                 CellEffects& out);

// Carbon pools (t/ac of carbon): litter, wood, duff, herb, shrub, foliage and branch, total.
enum Pool { PoolLitter = 0, PoolWood, PoolDuff, PoolHerb, PoolShrub, PoolCrown, PoolTotal };
double CarbonPool(const CellEffects& e, int pool, bool postburn);

} // namespace spatialzelom
