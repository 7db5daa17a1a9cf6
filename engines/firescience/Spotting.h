#pragma once
// Maximum spotting distance from torching trees: Albini (1979, INT-56), in the consolidated form
// of Chase (1984, INT-310) for flat terrain.

namespace firescience {

// Species groups with their own flame height and duration coefficients (Albini 1979, table 1).
enum class SpotSpecies {
    EngelmannSpruce,
    DouglasFir,
    SubalpineFir,
    WesternHemlock,
    PonderosaPine,
    LodgepolePine,
    WesternWhitePine,
    GrandFir,
    BalsamFir,
    SlashPine,
    LongleafPine,
    PondPine,
    ShortleafPine,
    LoblollyPine
};

struct TorchingTreeInputs {
    SpotSpecies species = SpotSpecies::DouglasFir;
    double dbhIn = 12.0;
    double treeHeightFt = 0.0;
    double numberOfTrees = 1.0;
    double downwindCoverHeightFt = 0.0; // canopy height downwind; 0 for open ground
    double wind20ftMiPerH = 0.0;
};

struct TorchingTreeSpot {
    double flameHeightFt = 0.0;     // steady flame height of the torching trees
    double flameDurationMin = 0.0;  // steady flame duration
    double firebrandHeightFt = 0.0; // lofting height of the firebrand
    double maxSpotDistanceMi = 0.0; // flat terrain
};

TorchingTreeSpot SpotFromTorchingTrees(const TorchingTreeInputs& inputs);

// The torching trees every engine assumes where a cell's crown burns: one tree of a passive crown
// fire, ten of an active one; Douglas-fir of a diameter taken from the stand height (height / 5 in,
// 5 to 40 in); a downwind canopy of the stand height times the canopy cover.
TorchingTreeInputs CellTorchingTrees(bool activeCrownFire, double standHeightM, double canopyCoverPct,
                                     double wind20ftMiPerH);
// Firebrands land downwind.
double SpotDirectionDeg(double windFromDeg);

} // namespace firescience
