#include "engines/spatialzelom/Science.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace spatialzelom {

namespace {

bool SameText(const char* a, const char* b) {
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Representative diameters (inches) of the woody classes: the middle of each class; 20+ inch
// logs taken at 25 inches.
double ClassDiameterIn(int component) {
    switch (component) {
    case TenHour:
        return 0.625;
    case HundredHour:
        return 2.0;
    case Sound3To6:
    case Rotten3To6:
        return 4.5;
    case Sound6To9:
    case Rotten6To9:
        return 7.5;
    case Sound9To20:
    case Rotten9To20:
        return 14.5;
    default:
        return 25.0;
    }
}

bool IsRotten(int component) {
    return component >= Rotten3To6 && component <= Rotten20Plus;
}

} // namespace

int RegionFromText(const char* text) {
    const char* names[RegionCount] = {"InteriorWest", "PacificWest", "NorthEast", "SouthEast"};
    for (int i = 0; i < RegionCount; ++i)
        if (SameText(text, names[i]))
            return i;
    return -1;
}

int SeasonFromText(const char* text) {
    const char* names[SeasonCount] = {"Spring", "Summer", "Fall", "Winter"};
    for (int i = 0; i < SeasonCount; ++i)
        if (SameText(text, names[i]))
            return i;
    return -1;
}

double BrownDuffReductionPct(double duffMoisturePct) {
    // Brown, Marsden, Ryan and Reinhardt (1985), northern Rocky Mountain conifer fires: duff depth
    // reduction (%) = 83.7 - 0.426 x lower-duff moisture (%).
    return std::clamp(83.7 - 0.426 * std::max(duffMoisturePct, 0.0), 0.0, 100.0);
}

double HoughDuffConsumed(double load, double duffMoisturePct) {
    // Hough (1978), southern pine prescribed fires: forest floor consumed (t/ac) = 3.4958 + 0.3833 x
    // preburn load (t/ac) - 0.0237 x duff moisture (%) - 5.6075 / preburn load; thin floors, where
    // the last term outweighs the rest, lose nothing.
    if (!(load > 0))
        return 0.0;
    const double consumed = 3.4958 + 0.3833 * load - 0.0237 * std::max(duffMoisturePct, 0.0) - 5.6075 / load;
    return std::clamp(consumed, 0.0, load);
}

double DuffReductionFraction(int region, double duffMoisturePct, double duffLoad) {
    // No duff burns above the smouldering limit whatever a regression says (a limit of ours; Frandsen
    // 1987 ties it to the mineral content, about 100 % at low mineral content).
    if (!(duffMoisturePct <= SmolderingLimitPct))
        return 0.0;
    // The southern fit needs a load; a fuelbed giving a depth without one takes the western fit.
    if (region == SouthEast && duffLoad > 0)
        return HoughDuffConsumed(duffLoad, duffMoisturePct) / duffLoad;
    // The Pacific West and the North East have no fit of their own here and take the western one.
    return BrownDuffReductionPct(duffMoisturePct) / 100.0;
}

double MineralSoilExposedPct(double duffReductionPct) {
    // Brown, Marsden, Ryan and Reinhardt (1985): mineral soil exposed (%) = -8.98 + 0.899 x duff
    // depth reduction (%).
    return std::clamp(-8.98 + 0.899 * duffReductionPct, 0.0, 100.0);
}

double WoodConsumedFraction(int component, double moisturePct) {
    // Rule of ours: the fire takes the same diameter off every piece of a class, most when the
    // wood is dry: 2.5 inches at 0 % moisture, 0.05 inch less per percent (nothing at 50 % and
    // above); rotten wood, softer and more porous, loses twice that. A cylinder of diameter D that
    // keeps D - r of it keeps ((D - r) / D)^2 of its mass, so 10-hour wood burns wholly up to 37.5 %.
    const double m = std::max(moisturePct, 0.0);
    double reductionIn = std::max(0.0, 2.5 - 0.05 * m);
    if (IsRotten(component))
        reductionIn *= 2.0;
    const double d = ClassDiameterIn(component);
    const double left = std::max(0.0, d - reductionIn) / d;
    return 1.0 - left * left;
}

double ShrubConsumedFraction(int season) {
    // Rule of ours following the seasonal cycle of live-fuel moisture: least in the spring flush,
    // most when the shrubs have cured in the fall.
    constexpr double bySeason[SeasonCount] = {0.50, 0.75, 0.85, 0.65}; // spring, summer, fall, winter
    return bySeason[std::clamp(season, 0, SeasonCount - 1)];
}

double FlamingShare(int component) {
    // Fine fuels and the crown burn in the flaming front, duff smoulders (Reinhardt, Keane and Brown
    // 2001). Rule of ours, named in the warnings: wood below 3 inches flames wholly, sound wood above
    // for 70 % of its loss (9 inches and over: 40 %), rotten wood for 20 %.
    switch (component) {
    case Duff:
        return 0.0;
    case Sound3To6:
    case Sound6To9:
        return 0.7;
    case Sound9To20:
    case Sound20Plus:
        return 0.4;
    case Rotten3To6:
    case Rotten6To9:
    case Rotten9To20:
    case Rotten20Plus:
        return 0.2;
    default:
        return 1.0;
    }
}

// PM10 is given by neither set. A choice of ours, named in the run's warnings: PM10 is taken as total
// particulate matter, here PM2.5 times the ratio of total particulate matter to PM2.5 of
// extratropical forest fires in Andreae and Merlet (2001), 17.6 / 13.0.
constexpr double Pm10PerPm25 = 17.6 / 13.0;

const EmissionFactors& ExpandedEmissionFactors() {
    // Urbanski (2014), g/kg: flaming from the factors of western temperate-forest prescribed fires,
    // smouldering from those of residual smouldering combustion.
    static const EmissionFactors factors = {{
        {1598.0, 105.0, 4.86, 2.06, 1.06, 17.6, 17.6 * Pm10PerPm25},  // flaming
        {1408.0, 229.0, 13.94, 0.67, 1.76, 33.0, 33.0 * Pm10PerPm25}, // smouldering
    }};
    return factors;
}

const EmissionFactors& LegacyEmissionFactors() {
    // Andreae and Merlet (2001), extratropical forest, g/kg: fire-averaged, so both phases alike;
    // NOx counted as NO; PM10 their total particulate matter (a choice of ours, as above).
    static const EmissionFactors factors = {{
        {1569.0, 107.0, 4.7, 3.0, 1.0, 13.0, 17.6},
        {1569.0, 107.0, 4.7, 3.0, 1.0, 13.0, 17.6},
    }};
    return factors;
}

void ComputeCell(const FuelbedLoads& fuel, const CellConditions& cell, bool useOwnFractions,
                 CellEffects& out) {
    out.phaseConsumed = {0, 0};
    double totalPre = 0, totalConsumed = 0;
    const double duffFraction =
        DuffReductionFraction(cell.region, cell.duffPct, std::max(fuel.load[Duff], 0.0));
    for (int c = FirstLoad; c <= LastLoad; ++c) {
        const double pre = std::max(fuel.load[c], 0.0);
        double fraction;
        if (useOwnFractions && fuel.ownFraction[c] >= 0) {
            fraction = fuel.ownFraction[c];
        } else {
            switch (c) {
            case OneHour:
            case Litter:
            case Herb:
                fraction = 1.0; // fine fuels burn out wholly (a rule of ours, named in the warnings)
                break;
            case TenHour:
                fraction = WoodConsumedFraction(c, cell.tenHourPct);
                break;
            case Duff:
                fraction = duffFraction;
                break;
            case Shrub:
                fraction = ShrubConsumedFraction(cell.season);
                break;
            case Foliage:
                fraction = cell.foliageBranchFraction;
                break;
            case Branch:
                // Reinhardt, Keane and Brown (2001): branch wood burns half the share of the foliage.
                fraction = BranchShareOfFoliage * cell.foliageBranchFraction;
                break;
            default:
                fraction = WoodConsumedFraction(c, cell.thousandHourPct);
                break;
            }
        }
        fraction = std::clamp(fraction, 0.0, 1.0);
        const double consumed = pre * fraction;
        out.preburn[c] = pre;
        out.consumed[c] = consumed;
        totalPre += pre;
        totalConsumed += consumed;
        const double flaming = consumed * FlamingShare(c);
        out.phaseConsumed[Flaming] += flaming;
        out.phaseConsumed[Smoldering] += consumed - flaming;
    }
    out.preburn[Total] = totalPre;
    out.consumed[Total] = totalConsumed;

    // The depth goes with the duff load: the same fraction of both.
    const double depth = std::max(fuel.load[DuffDepth], 0.0);
    const double depthFraction = out.preburn[Duff] > 0 ? out.consumed[Duff] / out.preburn[Duff]
                                 : (useOwnFractions && fuel.ownFraction[DuffDepth] >= 0)
                                     ? std::clamp(fuel.ownFraction[DuffDepth], 0.0, 1.0)
                                     : duffFraction;
    out.preburn[DuffDepth] = depth;
    out.consumed[DuffDepth] = depth * depthFraction;
    out.duffReductionPct = out.PercentReduced(DuffDepth);
    out.mineralSoilPct = depth > 0 ? MineralSoilExposedPct(out.duffReductionPct) : 0.0;

    const EmissionFactors& ef = cell.expandedEmissions ? ExpandedEmissionFactors() : LegacyEmissionFactors();
    for (int s = 0; s < SpeciesTotal; ++s) {
        const double f = EmissionLbPerAcre(out.phaseConsumed[Flaming], ef.gramsPerKg[Flaming][s]);
        const double m = EmissionLbPerAcre(out.phaseConsumed[Smoldering], ef.gramsPerKg[Smoldering][s]);
        out.emissions[s] = {f, m, f + m};
    }
}

double CarbonPool(const CellEffects& e, int pool, bool postburn) {
    auto biomass = [&](int c) { return postburn ? e.Postburn(c) : e.preburn[c]; };
    double sum = 0;
    switch (pool) {
    case PoolLitter:
        sum = biomass(Litter);
        break;
    case PoolWood:
        for (int c = OneHour; c <= Rotten20Plus; ++c)
            sum += biomass(c);
        break;
    case PoolDuff:
        sum = biomass(Duff);
        break;
    case PoolHerb:
        sum = biomass(Herb);
        break;
    case PoolShrub:
        sum = biomass(Shrub);
        break;
    case PoolCrown:
        sum = biomass(Foliage) + biomass(Branch);
        break;
    default:
        sum = biomass(Total);
        break;
    }
    return sum * CarbonFraction;
}

} // namespace spatialzelom
