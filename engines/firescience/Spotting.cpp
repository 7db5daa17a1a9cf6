#include "engines/firescience/Spotting.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>

namespace firescience {

namespace {

// Albini (1979) table 1: steady flame height zF = a D^b N^0.4 (ft) and duration
// tF = c D^d N^-0.2 (min), D the DBH in inches, N the number of trees torching together.
struct SpeciesCoefficients {
    double a, b, c, d;
};

SpeciesCoefficients Coefficients(SpotSpecies s) {
    switch (s) {
    case SpotSpecies::EngelmannSpruce:
        return {15.7, 0.451, 12.6, -0.256};
    case SpotSpecies::DouglasFir:
    case SpotSpecies::SubalpineFir:
        return {15.7, 0.451, 10.7, -0.278};
    case SpotSpecies::WesternHemlock:
        return {15.7, 0.451, 6.3, -0.249};
    case SpotSpecies::PonderosaPine:
    case SpotSpecies::LodgepolePine:
        return {12.9, 0.453, 12.6, -0.256};
    case SpotSpecies::WesternWhitePine:
        return {12.9, 0.453, 10.7, -0.278};
    case SpotSpecies::GrandFir:
    case SpotSpecies::BalsamFir:
        return {16.5, 0.515, 10.7, -0.278};
    case SpotSpecies::SlashPine:
    case SpotSpecies::LongleafPine:
        return {2.71, 1.0, 11.9, -0.389};
    case SpotSpecies::PondPine:
    case SpotSpecies::ShortleafPine:
    case SpotSpecies::LoblollyPine:
        return {2.71, 1.0, 7.91, -0.344};
    }
    return {15.7, 0.451, 10.7, -0.278};
}

} // namespace

TorchingTreeSpot SpotFromTorchingTrees(const TorchingTreeInputs& in) {
    TorchingTreeSpot out;
    const double dbh = in.dbhIn;
    const double trees = in.numberOfTrees;
    const double treeHt = in.treeHeightFt;
    const double wind = in.wind20ftMiPerH;
    if (!(dbh > 0.0) || !(trees >= 1.0) || !(treeHt > 0.0) || !(wind > 0.0) ||
        !std::isfinite(dbh + trees + treeHt + wind))
        return out;
    const SpeciesCoefficients k = Coefficients(in.species);
    out.flameHeightFt = k.a * std::pow(dbh, k.b) * std::pow(trees, 0.4);
    out.flameDurationMin = k.c * std::pow(dbh, k.d) * std::pow(trees, -0.2);

    // Albini (1979): a firebrand leaving the flame tip needs t / tO = 1.2 + (a/3)(((b + z/zF)/a)^3 - 1)
    // to reach height z, with tO = 2 zF / wF the flame gas transit time (wF = 2.3 zF^0.5 ft/s) and
    // (a, b) by the ratio of tree height to flame height. The firebrand height is the z reached
    // when the steady flame burns out.
    const double ratio = treeHt / out.flameHeightFt;
    double a = 2.78, b = 0.418;
    if (ratio >= 1.0) {
        a = 4.24;
        b = 0.332;
    } else if (ratio >= 0.5) {
        a = 3.64;
        b = 0.391;
    }
    const double flameGasFtPerS = 2.3 * std::sqrt(out.flameHeightFt);
    const double transitS = 2.0 * out.flameHeightFt / flameGasFtPerS;
    const double durationRatio = out.flameDurationMin * 60.0 / transitS;
    const double inner = std::max((3.0 / a) * (durationRatio - 1.2) + 1.0, 0.0);
    out.firebrandHeightFt = out.flameHeightFt * std::max(a * std::cbrt(inner) - b, 1.0);

    // Chase (1984): flat-terrain distance (mi) from the wind at the cover height
    // u_H = u_20 / ln((20 + 0.36 H) / (0.13 H)) (Albini and Baughman 1979).
    const double cover = std::max(in.downwindCoverHeightFt, 1.0);
    const double windAtCover = wind / std::log((20.0 + 0.36 * cover) / (0.13 * cover));
    const double zRatio = std::max(out.firebrandHeightFt / cover, 1.0);
    out.maxSpotDistanceMi = std::max(0.0, 0.000718 * windAtCover * std::sqrt(cover) *
                                              (0.362 + std::sqrt(zRatio) / 2.0 * std::log(zRatio)));
    return out;
}

double SpotDirectionDeg(double windFromDeg) {
    double d = std::fmod(windFromDeg + 180.0, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

TorchingTreeInputs CellTorchingTrees(bool activeCrownFire, double standHeightM, double canopyCoverPct,
                                     double wind20ftMiPerH) {
    TorchingTreeInputs tree;
    const double heightFt = standHeightM * kFeetPerMeter;
    tree.treeHeightFt = heightFt;
    tree.dbhIn = std::clamp(heightFt / 5.0, 5.0, 40.0);
    tree.numberOfTrees = activeCrownFire ? 10.0 : 1.0;
    tree.downwindCoverHeightFt = heightFt * canopyCoverPct / 100.0;
    tree.wind20ftMiPerH = wind20ftMiPerH;
    return tree;
}

} // namespace firescience
