/*
 * Checks the wind solver on cases whose outcome is known beforehand, such as flat ground, a
 * symmetric ridge, a heated plane and grids one cell wide. MakeTerrain turns a height function
 * into a Terrain, a WindModel is built on it, and Solve fills a SurfaceWind whose arrays run row
 * by row from the north-west corner. Report and MaxRelativeDivergence describe the latest solve,
 * so they are read straight after it, and SolveNeutralBasis has to succeed before CombineNeutral
 * is called.
 */
#include "engines/zephyrion/Zephyrion.h"
#include "engines/zephyrion/SlopeFlow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

using namespace zephyrion;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Terrain of rows x cols wind cells with a ground height function of (x, y) metres from the
// north-west corner; uniform grass 0.3 m deep.
template <class Height>
Terrain MakeTerrain(int rows, int cols, double cell, Height height, float vegetation = 0.3f) {
    Terrain t;
    t.grid.rows = rows;
    t.grid.cols = cols;
    t.grid.cellSize = cell;
    t.grid.west = 500000;
    t.grid.south = 4000000;
    // Heights are sampled at cell centres, with y growing southward from row 0: with 60 m cells,
    // row 0, column 1 takes height(90, 30).
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            t.elevationM.push_back(static_cast<float>(height((c + 0.5) * cell, (r + 0.5) * cell)));
    t.vegetationHeightM.assign(t.grid.Cells(), vegetation);
    t.canopyCover.assign(t.grid.Cells(), 0.0f);
    return t;
}

// The smaller angle between two directions, from 0 to 180: 359.5 against 0.1 differs by 359.4 and
// gives 0.6. The fmod also takes in inputs more than a full turn apart.
double AngleDiff(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// A ridge along north-south through the middle of the grid: Gaussian, 100 m high, half-width 500 m.
constexpr int kRidgeCols = 300, kRidgeRows = 80;
constexpr double kRidgeCell = 30;
double Ridge(double x, double) {
    const double centre = kRidgeCols * kRidgeCell / 2;
    const double s = (x - centre) / 500.0;
    // The factor log(2) makes the height fall to half at s = 1: 1100 m on the crest, 1050 m at 500
    // m to either side.
    return 1000.0 + 100.0 * std::exp(-std::log(2.0) * s * s);
}
// Inverts the cell-centre formula (c + 0.5) * cell. The crest lies on the border of columns 149
// and 150: 4500 / 30 - 0.5 = 149.5, which lround takes up to 150. Distances must stay within 4500
// m of the crest.
int RidgeCol(double metresFromCrest) {
    return static_cast<int>(std::lround((kRidgeCols * kRidgeCell / 2 + metresFromCrest) / kRidgeCell - 0.5));
}

} // namespace

TEST(ZephyrionGrid, RowsAndColumnsRoundUp) {
    // Partial cells count as whole ones: 3000 / 90 = 33.3 gives 34 columns and 2000 / 90 = 22.2
    // gives 23 rows. With the north-west corner fixed, the surplus falls on the south and east
    // sides.
    struct Case {
        double width, height, resolution;
        int rows, cols;
    } cases[] = {{3000, 2000, 90, 23, 34}, {3000, 2000, 100, 20, 30}, {90, 90, 90, 1, 1}, {91, 89, 90, 1, 2}};
    for (const Case& c : cases) {
        const GridGeometry g = ComputeGridGeometry(1000, 5000, 1000 + c.width, 5000 + c.height, c.resolution);
        EXPECT_EQ(g.rows, c.rows) << c.width << " x " << c.height << " at " << c.resolution;
        EXPECT_EQ(g.cols, c.cols);
        EXPECT_DOUBLE_EQ(g.North(), 5000 + c.height); // the north-west corner stays
        EXPECT_DOUBLE_EQ(g.west, 1000);
    }
    EXPECT_EQ(ComputeGridGeometry(0, 0, 100, 100, 0).rows, 0);
}

TEST(ZephyrionTerrain, AveragesTheLandscapeAndFillsCellsBeyondIt) {
    LandscapeSample land;
    land.rows = 4;
    land.cols = 5;
    land.west = 0;
    land.north = 120;
    land.cellSize = 30;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            // The value spells out its row and column, so a wrong mean shows which cells went into
            // it.
            land.elevationM.push_back(static_cast<float>(100 * r + c));
            land.canopyCoverPct.push_back(c < 2 ? 60.0f : 0.0f);
            land.standHeightM.push_back(20.0f);
            land.fuelDepthM.push_back(0.5f);
        }
    // Index 19 is row 3, column 4, the south-east corner, which would otherwise hold 304.
    land.elevationM[19] = -9999; // a hole
    // 60 m wind cells over 150 x 120 m: 2 rows, 3 columns, the last column half outside.
    const GridGeometry grid = ComputeGridGeometry(0, 0, 150, 120, 60);
    ASSERT_EQ(grid.cols, 3);
    Terrain t;
    ASSERT_EQ(BuildTerrain(land, grid, t), "");
    EXPECT_FLOAT_EQ(t.elevationM[0], (0 + 1 + 100 + 101) / 4.0f);
    EXPECT_FLOAT_EQ(t.vegetationHeightM[0], 20.0f); // sheltered by the canopy
    EXPECT_FLOAT_EQ(t.canopyCover[0], 0.6f);
    EXPECT_FLOAT_EQ(t.vegetationHeightM[1], 0.5f); // open: the fuel bed
    EXPECT_FLOAT_EQ(t.elevationM[2], (4 + 104) / 2.0f);
    // Wind cell 5 is row 1, column 2. It covers land rows 2 and 3 of column 4 alone, so with the
    // hole gone only 204 is left.
    EXPECT_FLOAT_EQ(t.elevationM[5], 204.0f); // the hole is left out of the mean

    LandscapeSample empty = land;
    empty.elevationM.assign(20, -9999.0f);
    // BuildTerrain returns an empty string on success and a message otherwise; a landscape of
    // holes alone has to give a message.
    EXPECT_NE(BuildTerrain(empty, grid, t), "");
}

TEST(ZephyrionModel, FlatTerrainKeepsTheInputWind) {
    WindModel model(MakeTerrain(24, 30, 90, [](double, double) { return 1500.0; }), SolverOptions());
    for (double speed : {1.0, 7.5, 20.0, 45.0})
        for (double dir : {0.0, 45.0, 137.0, 270.0, 359.5}) {
            // One model serves all 20 winds, so anything carried over from an earlier solve would
            // show here.
            SurfaceWind out;
            ASSERT_EQ(model.Solve({speed, dir}, DiurnalInputs(), out), SolveStatus::Ok);
            ASSERT_EQ(out.speedMph.size(), 24u * 30u);
            for (size_t c = 0; c < out.speedMph.size(); ++c) {
                ASSERT_NEAR(out.speedMph[c], speed, speed * 1e-3) << "cell " << c;
                ASSERT_LT(AngleDiff(out.directionDeg[c], dir), 0.1) << "cell " << c;
            }
        }
}

TEST(ZephyrionModel, RidgeAcrossTheWindSpeedsTheCrestAndSlowsTheFoot) {
    SolverOptions options;
    // The mirror check below allows only 1e-5 of the upstream speed, so solver error has to stay
    // well under that.
    options.tolerance = 1e-9;
    WindModel model(MakeTerrain(kRidgeRows, kRidgeCols, kRidgeCell, Ridge), options);
    SurfaceWind west, east;
    ASSERT_EQ(model.Solve({10, 270}, DiurnalInputs(), west), SolveStatus::Ok);
    EXPECT_LT(model.MaxRelativeDivergence(), 1e-6);
    ASSERT_EQ(model.Solve({10, 90}, DiurnalInputs(), east), SolveStatus::Ok);

    // The middle row is farthest from the north and south edges, where the boundary could disturb
    // the flow.
    const int row = kRidgeRows / 2;
    auto at = [&](const SurfaceWind& w, int col) {
        return w.speedMph[static_cast<size_t>(row) * kRidgeCols + col];
    };
    // Six half-widths out, the ridge adds 100 * 2^-36 m, which is as good as flat ground.
    const double upstream = at(west, RidgeCol(-3000));
    const double crest = at(west, RidgeCol(0));
    const double leeFoot = at(west, RidgeCol(900));
    const double speedUp = crest / upstream - 1.0;
    RecordProperty("CrestSpeedUpPercent", std::to_string(speedUp * 100.0));
    std::printf("Crest speed-up over upstream: %.1f %% (linear potential flow: about 23 %%)\n",
                speedUp * 100);
    EXPECT_GE(speedUp, 0.10);
    EXPECT_LT(leeFoot, upstream);
    // The wind keeps its direction over a ridge square to it.
    EXPECT_LT(AngleDiff(west.directionDeg[static_cast<size_t>(row) * kRidgeCols + RidgeCol(0)], 270), 0.5);
    // A reversed wind gives the mirror image.
    for (double x : {-3000.0, -900.0, -300.0, 0.0, 300.0, 900.0}) {
        const int col = RidgeCol(x);
        // Column c mirrors to 299 - c: 150 and 149 both have their centres 15 m from the crest
        // line.
        EXPECT_NEAR(at(west, col), at(east, kRidgeCols - 1 - col), 1e-5 * upstream) << x;
    }
}

TEST(ZephyrionModel, AdjustedFieldIsDivergenceFreeAndLinear) {
    // Uneven hills with mixed vegetation.
    auto hills = [](double x, double y) {
        return 800 + 150 * std::exp(-((x - 900) * (x - 900) + (y - 700) * (y - 700)) / 2e5) +
               80 * std::sin(x / 400.0) * std::cos(y / 300.0);
    };
    Terrain t = MakeTerrain(30, 36, 60, hills);
    // With 36 columns, i % 7 equals (row + column) % 7, so the tall cells form diagonal stripes
    // and roughness changes along both axes.
    for (size_t i = 0; i < t.vegetationHeightM.size(); ++i)
        t.vegetationHeightM[i] = i % 7 == 0 ? 18.0f : 0.5f;
    SolverOptions options;
    options.tolerance = 1e-10;
    WindModel model(t, options);
    ASSERT_EQ(model.SolveNeutralBasis(), SolveStatus::Ok);
    EXPECT_LT(model.MaxRelativeDivergence(), 1e-6);
    for (DomainWind wind : {DomainWind{12, 225}, DomainWind{3, 10}}) {
        SurfaceWind direct, combined;
        ASSERT_EQ(model.Solve(wind, DiurnalInputs(), direct), SolveStatus::Ok);
        EXPECT_LT(model.MaxRelativeDivergence(), 1e-6);
        // Shows that the direct solve really iterated and was not answered from the stored basis,
        // which would make the comparison empty.
        EXPECT_GT(model.Report().iterations, 0);
        // The neutral adjustment is linear in the domain wind, so weighting the basis solutions
        // has to match a solve made for this wind.
        model.CombineNeutral(wind, combined);
        for (size_t c = 0; c < direct.speedMph.size(); ++c) {
            ASSERT_NEAR(combined.speedMph[c], direct.speedMph[c], 1e-6 * wind.speedMph) << c;
            ASSERT_LT(AngleDiff(combined.directionDeg[c], direct.directionDeg[c]), 1e-4) << c;
        }
    }
}

TEST(ZephyrionModel, DiurnalSlopeFlowsRunUpByDayAndDownAtNight) {
    // A plane rising to the north (a south-facing slope, 15 %), no domain wind.
    Terrain t = MakeTerrain(20, 20, 60, [](double, double y) { return 1000 + 0.15 * (20 * 60 - y); });
    SolverOptions options;
    WindModel model(t, options);
    DiurnalInputs d;
    d.use = true;
    d.latitudeDeg = 40;
    d.longitudeDeg = -105;
    d.month = 7;
    d.day = 15;
    d.cloudCoverPct = 0;
    SurfaceWind day, night;
    // Between the two solves only the hour changes, and the domain wind is zero, so both fields
    // come from the slope flow alone.
    d.clockHour = 13;
    ASSERT_EQ(model.Solve({0, 0}, d, day), SolveStatus::Ok);
    EXPECT_LT(model.MaxRelativeDivergence(), 1e-6);
    d.clockHour = 2;
    ASSERT_EQ(model.Solve({0, 0}, d, night), SolveStatus::Ok);
    const size_t mid = 10 * 20 + 10;
    EXPECT_GT(day.speedMph[mid], 1.0);
    EXPECT_LT(AngleDiff(day.directionDeg[mid], 180), 10); // from the south: upslope
    EXPECT_GT(night.speedMph[mid], 0.1);
    EXPECT_LT(night.speedMph[mid], day.speedMph[mid]);
    EXPECT_LT(AngleDiff(night.directionDeg[mid], 0), 10); // from the north: downslope

    EXPECT_GT(SurfaceHeatFluxWPerM2(800, 80, 0), 0);
    EXPECT_LT(SurfaceHeatFluxWPerM2(0, 60, 0), SurfaceHeatFluxWPerM2(0, 60, 100)); // clouds keep heat in
}

TEST(ZephyrionModel, ASolveCappedShortOfItsToleranceSaysSoWithTheTrueResidual) {
    SolverOptions options;
    // One iteration cannot reach the default tolerance on this ridge, which forces the unconverged
    // path.
    options.maxIterations = 1;
    WindModel model(MakeTerrain(kRidgeRows, kRidgeCols, kRidgeCell, Ridge), options);
    SurfaceWind out;
    ASSERT_EQ(model.Solve({10, 270}, DiurnalInputs(), out), SolveStatus::NotConverged);
    EXPECT_EQ(model.Report().iterations, 1);
    EXPECT_GT(model.Report().residual, options.tolerance);
    // The field itself is short of the tolerance, not only the solver's running estimate.
    EXPECT_GT(model.MaxRelativeDivergence(), options.tolerance);
    // An unconverged solve still has to hand back a full field of finite speeds.
    ASSERT_EQ(out.speedMph.size(), size_t(kRidgeRows) * kRidgeCols);
    for (float s : out.speedMph)
        ASSERT_TRUE(std::isfinite(s));
}

TEST(ZephyrionModel, CancelStopsTheSolve) {
    // Set before the solve starts, so the outcome does not depend on timing. The options keep only
    // its address, so the flag must outlive the solves.
    std::atomic<bool> cancel{true};
    SolverOptions options;
    options.cancel = &cancel;
    WindModel model(MakeTerrain(20, 20, 30, [](double x, double) { return 500 + 0.2 * x; }), options);
    SurfaceWind out;
    EXPECT_EQ(model.Solve({10, 270}, DiurnalInputs(), out), SolveStatus::Cancelled);
    EXPECT_EQ(model.SolveNeutralBasis(), SolveStatus::Cancelled);
    // A cancelled basis must not count as present, or CombineNeutral would work from unfinished
    // fields.
    EXPECT_FALSE(model.HasNeutralBasis());
}

TEST(ZephyrionGeographic, ProjectedPointToLatitudeAndLongitude) {
    double lat = 0, lon = 0;
    ASSERT_TRUE(GeographicPosition("EPSG:32612", 500000, 4000000, lat, lon));
    // EPSG:32612 is UTM zone 12 north, where an easting of 500000 lies on the central meridian,
    // 111 degrees west.
    EXPECT_NEAR(lon, -111.0, 1e-6);
    EXPECT_NEAR(lat, 36.1447, 1e-3);
    EXPECT_FALSE(GeographicPosition("", 0, 0, lat, lon));
    EXPECT_FALSE(GeographicPosition("not a projection", 0, 0, lat, lon));
}

TEST(ZephyrionModel, SmallAndOddGridsSolve) {
    // A single cell, a single row, a single column and odd sides leave nothing that halves evenly
    // into coarser levels.
    for (auto [rows, cols] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{5, 1}, std::pair{3, 9}}) {
        WindModel model(
            MakeTerrain(rows, cols, 90, [](double x, double y) { return 700 + 0.3 * x - 0.1 * y; }),
            SolverOptions());
        SurfaceWind out;
        ASSERT_EQ(model.Solve({12, 200}, DiurnalInputs(), out), SolveStatus::Ok) << rows << " x " << cols;
        EXPECT_LT(model.MaxRelativeDivergence(), 1e-6);
        for (float s : out.speedMph)
            EXPECT_TRUE(std::isfinite(s) && s > 0) << rows << " x " << cols;
    }
    Terrain empty;
    // A default Terrain has no cells, and the constructor itself has to refuse it.
    EXPECT_THROW(WindModel(empty, SolverOptions()), std::invalid_argument);
}

TEST(ZephyrionModel, SeveralThreadsGiveTheOneThreadWindsExactly) {
    // Large enough for the solver to share its fine levels among threads.
    auto hills = [](double x, double y) { return 900 + 120 * std::sin(x / 700.0) * std::cos(y / 900.0); };
    std::vector<SurfaceWind> winds;
    for (int threads : {1, 6}) {
        SolverOptions options;
        options.threads = threads;
        options.tolerance = 1e-9;
        WindModel model(MakeTerrain(170, 160, 30, hills), options);
        SurfaceWind out;
        ASSERT_EQ(model.Solve({14, 230}, DiurnalInputs(), out), SolveStatus::Ok) << threads;
        winds.push_back(std::move(out));
    }
    ASSERT_EQ(winds[0].speedMph.size(), winds[1].speedMph.size());
    for (size_t c = 0; c < winds[0].speedMph.size(); ++c) {
        // Equality is exact on purpose: sharing the work among threads must not change even the
        // rounding, so EXPECT_NEAR would hide a dependence on thread count.
        ASSERT_EQ(winds[0].speedMph[c], winds[1].speedMph[c]) << c;
        ASSERT_EQ(winds[0].directionDeg[c], winds[1].directionDeg[c]) << c;
    }
}
