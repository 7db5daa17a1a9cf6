// CMinTravelTime end to end: inputs files, the two phases, outputs, quick runs, errors and cancel.
#include "engines/quenlor/Quenlor.h"
#include "engines/trevasse/Errors.h"
#include "engines/trevasse/Search.h"
#include "engines/trevasse/Trevasse.h"
#include "tests/engines/trevasse/Fixtures.h"
#include "tests/support/CpuClock.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

using namespace trevassetest;

namespace {

// Gives each test its own scratch directory, into which the helpers write the landscape, shape and
// inputs files that the engine then reads by path. The engines are locals of the test bodies, so
// they are destroyed before TearDown deletes the files they were given.
class TrevasseEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart, and the test name
        // keeps the tests of one process apart. The space in the prefix is carried into every path
        // built by P, so the engine's file handling is exercised with a path that contains one.
        workDir = std::filesystem::temp_directory_path() /
                  ("trevasse engine " + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(workDir);
    }
    // GoogleTest calls this after a failed ASSERT too, so a failing test leaves no files behind
    // either.
    void TearDown() override { std::filesystem::remove_all(workDir); }
    std::string P(const std::string& name) const { return (workDir / name).string(); }

    // A flat landscape of one fuel model, 30 m cells.
    std::string Landscape(int size, int fuel = 1, const std::string& name = "land.lcp") {
        // Band 3 holds the fuel model; the other bands keep whatever TestLandscape starts with.
        // The check is an EXPECT because ASSERT macros return without a value and cannot be used
        // in a function that returns a string.
        TestLandscape land(size, size);
        land.Fill(3, fuel);
        EXPECT_TRUE(land.WriteLcp(P(name)));
        return P(name);
    }
    // Writes one shape with one part and one point. Calls that keep the default name replace the
    // same file, so a test that needs two point files at once must name one of them.
    std::string PointFile(double x, double y, const std::string& name = "ignition.shp") {
        EXPECT_TRUE(WriteShapes(P(name), wkbPoint, {{{x, y}}}));
        return P(name);
    }

    std::filesystem::path workDir;
};

// Turns map coordinates into an index into the engine's grids, whose row 0 is the northernmost.
// The row is counted up from the south edge and then flipped. With 60 m cells, 50 rows and a point
// 1515 m east and south of the north-west corner, col = 25 and row = 49 - 24 = 25, so the index is
// 1275. The point must lie on the grid: the cast truncates towards zero, so one slightly west of
// the edge would still give column 0.
int CellOf(CMinTravelTime& mtt, double x, double y) {
    const int col = static_cast<int>((x - mtt.GetWest()) / mtt.GetResolution());
    const int row = mtt.GetNumRows() - 1 - static_cast<int>((y - mtt.GetSouth()) / mtt.GetResolution());
    return row * mtt.GetNumCols() + col;
}

// Covers the long route: landscape, analysis area, inputs file, launch, then every kind of result.
// The 100 x 100 landscape of 30 m cells spans 3000 m, so a run at 60 m has to come back as 50 x
// 50.
TEST_F(TrevasseEngineTest, FullRunOnTheResampledGridWithPathsAndInfluence) {
    const std::string lcp = Landscape(100);
    const std::string ignition = PointFile(West + 1515, North - 1515);
    WriteText(P("in.txt"), BasicInputs(10, 270, 2) + MttBlock(60, 0, 300, ignition));
    CMinTravelTime mtt;
    ASSERT_NE(nullptr, mtt.GetQuenlor());
    ASSERT_EQ(1, mtt.SetLandscapeFile(lcp.c_str()));
    // The edges go in as east, west, north, south, as the checks on GetWest and GetSouth below
    // confirm.
    ASSERT_EQ(1, mtt.SetAnalysisArea(West + 3000, West, North, North - 3000));
    // The second load sits in the failure message, so it runs only when the first has failed, to
    // obtain the code that CommandFileError needs.
    ASSERT_EQ(1, mtt.LoadMTTInputs(P("in.txt").c_str()))
        << mtt.CommandFileError(mtt.LoadMTTInputs(P("in.txt").c_str()));
    EXPECT_EQ(0.0, mtt.GetMTTProgress());
    ASSERT_EQ(1, mtt.LaunchMTT()) << mtt.CommandFileError(2);
    EXPECT_EQ(1.0, mtt.GetMTTProgress());
    EXPECT_GE(mtt.GetQuenlor()->QueryQuenlorProgress(), 1.0);

    ASSERT_EQ(50, mtt.GetNumRows());
    ASSERT_EQ(50, mtt.GetNumCols());
    EXPECT_DOUBLE_EQ(60, mtt.GetResolution());
    EXPECT_DOUBLE_EQ(West, mtt.GetWest());
    EXPECT_DOUBLE_EQ(North - 3000, mtt.GetSouth());
    ASSERT_NE(nullptr, mtt.GetQuenlorOutputLayer(10));
    ASSERT_NE(nullptr, mtt.GetQuenlorOutputLayer(0)); // the run's own slot
    EXPECT_EQ(nullptr, mtt.GetTreatmentGrid());

    const double* arrival = mtt.GetArrivalTimeGrid();
    const double* influence = mtt.GetInfluenceGrid();
    const double* ros = mtt.GetROSGrid();
    const float* ign = mtt.GetIgnitionGrid();
    const int n = 50 * 50;
    const int start = CellOf(mtt, West + 1515, North - 1515);
    EXPECT_EQ(0.0, arrival[start]);
    EXPECT_EQ(1.0f, ign[start]);
    // A negative arrival time marks a cell that the fire did not reach, so zero, the time at the
    // ignition, has to count as burned.
    int burned = 0;
    for (int i = 0; i < n; ++i)
        if (arrival[i] >= 0) {
            ++burned;
            EXPECT_GT(ros[i], 0);
        }
    EXPECT_EQ(n, burned); // unlimited time on uniform grass
    // Influence counts the burned cells whose fastest path runs through a cell, without the cell
    // itself. All paths start at the single ignition, so with all 2500 cells burned its value must
    // be 2499.
    EXPECT_EQ(burned - 1, influence[start]);
    // Wind from the west: the east edge burns before the west edge.
    EXPECT_LT(arrival[25 * 50 + 49], arrival[25 * 50 + 0]);

    ASSERT_GT(mtt.GetNumFlowVecs(), 10);
    for (long p = 0; p < mtt.GetNumFlowVecs(); ++p) {
        ASSERT_GE(mtt.GetNumFlowVecPoints(p), 2);
        // Starting below zero lets a path begin at the ignition, where the arrival is 0. From
        // there each point must lie in a cell that burned strictly later than the one before, so a
        // path that doubles back or has two successive points in one cell fails.
        double last = -1;
        for (long k = 0; k < mtt.GetNumFlowVecPoints(p); ++k) {
            const double a = arrival[CellOf(mtt, mtt.GetFlowVecPointX(p, k), mtt.GetFlowVecPointY(p, k))];
            EXPECT_GT(a, last) << "path " << p << " point " << k;
            last = a;
        }
    }
    ASSERT_GT(mtt.GetNumMajorVecs(), 0);
    for (long p = 0; p < mtt.GetNumMajorVecs(); ++p)
        EXPECT_GE(mtt.GetNumMajorVecPoints(p), 2);
    // Indices outside the list, one below the start and one past the end, must give zeros instead
    // of reading beyond the stored paths.
    EXPECT_EQ(0.0f, mtt.GetMajorVecPointX(-1, 0));
    EXPECT_EQ(0, mtt.GetNumMajorVecPoints(mtt.GetNumMajorVecs()));

    CPerimeter* outline = mtt.GetFirePerimeter(0);
    ASSERT_NE(nullptr, outline);
    ASSERT_EQ(1, outline->GetNumLines());
    // The whole grid burned, so the outline is a single ring. A closed ring repeats its first
    // point at the end, which makes five points the least that can enclose a rectangle.
    EXPECT_GE(outline->GetLine(0)->GetNumPoints(), 5);
}

// Checks that fire cannot slip diagonally between barrier cells that share only a corner. The
// line's ends overshoot the grid by 10 m, so there is no gap at the edges for the fire to go
// round.
TEST_F(TrevasseEngineTest, PolygonIgnitionAndADiagonalBarrierLine) {
    const std::string lcp = Landscape(60);
    // A square fire in the south-east and a barrier line cutting off the north-west corner at an
    // angle that rasterises as a staircase of cells touching at their corners.
    ASSERT_TRUE(WriteShapes(P("fire.shp"), wkbPolygon,
                            {{{West + 1200, North - 1200},
                              {West + 1500, North - 1200},
                              {West + 1500, North - 1500},
                              {West + 1200, North - 1500}}}));
    ASSERT_TRUE(
        WriteShapes(P("wall.shp"), wkbLineString, {{{West - 10, North - 910}, {West + 910, North + 10}}}));
    WriteText(P("in.txt"), BasicInputs(10, 135, 2) + MttBlock(30, 0, 0, P("fire.shp"), P("wall.shp"), 0));
    CMinTravelTime mtt;
    ASSERT_EQ(1, mtt.SetLandscapeFile(lcp.c_str()));
    ASSERT_EQ(1, mtt.LoadMTTInputs(P("in.txt").c_str()));
    ASSERT_EQ(1, mtt.LaunchMTT());
    const double* arrival = mtt.GetArrivalTimeGrid();
    const float* ign = mtt.GetIgnitionGrid();
    // The ignition grid holds 1 where the ignition shapes lit a cell, and such cells must burn at
    // time 0. The square is 300 m wide, so its inside alone covers 10 x 10 cells.
    int ignited = 0;
    for (int i = 0; i < 60 * 60; ++i)
        if (ign[i] == 1.0f) {
            ++ignited;
            EXPECT_EQ(0.0, arrival[i]);
        }
    EXPECT_GE(ignited, 100); // the inside of the 10 x 10 cell square and its outline
    // In cell units the wall follows x + y = 30, which runs through the cells with r + c = 29.
    // Cells with sums from 26 to 34 are left unchecked, as they hold the wall and its immediate
    // surroundings; beyond that band each cell must be clearly cut off or clearly burned.
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c) {
            if (r + c < 26) {
                EXPECT_LT(arrival[r * 60 + c], 0) << r << "," << c; // behind the wall
            } else if (r + c > 34) {
                EXPECT_GE(arrival[r * 60 + c], 0) << r << "," << c;
            }
        }
}

// The fire ellipse lies on the slope: on a uniform plane the arrival at a map offset X is |g| / R(psi),
// g = G X the offset along the ground (upslope component stretched by 1 / cos S) and psi the angle on
// the slope between g and the head. Each case's lattice error on flat ground, with the same ellipse,
// is the allowance; the slope may add at most 0.5 % in any direction.
TEST_F(TrevasseEngineTest, TravelTimesOnUniformSlopesFollowTheEllipseOnTheSlope) {
    constexpr double Pi = 3.14159265358979323846;
    // An odd size gives a true centre cell, row and column 70, and a radius of 60 cells leaves 10
    // cells between the sampled ring and the grid edge, so paths near the ring are not cut short
    // by it.
    constexpr int Size = 141, Centre = Size / 2, Radius = 60;
    constexpr double Cell = 30;
    struct Wind {
        const char* name;
        int speed, from; // mi/h at 20 ft, azimuth; the ground rises to the north (aspect 180)
    };
    // Wind directions say where the wind comes from. The ground rises to the north, so a wind from
    // 180 pushes the fire uphill and one from 0 pushes it downhill.
    const Wind winds[] = {{"calm", 0, 0}, {"upslope", 6, 180}, {"cross-slope", 6, 270}, {"downslope", 6, 0}};
    std::printf("  slope  wind          L:B   worst slope error / flat error at that azimuth\n");
    for (int slope : {0, 15, 30, 35}) {
        TestLandscape land(Size, Size);
        land.Fill(1, slope);
        land.Fill(2, 180);
        // Row 0 is the north edge, so elevation grows as r falls. Elevations are cut to whole
        // metres, which is why slope and aspect are also set exactly in their own bands.
        for (int r = 0; r < Size; ++r)
            for (int c = 0; c < Size; ++c)
                land.Set(0, r, c, static_cast<int>(1000 + (Size - r) * Cell * std::tan(slope * Pi / 180)));
        const std::string lcp = P("slope" + std::to_string(slope) + ".lcp");
        ASSERT_TRUE(land.WriteLcp(lcp));
        // The ignition sits at the centre of its cell, 2115 m from both edges, because the
        // expected times below are measured from cell centre to cell centre.
        const double x0 = West + (Centre + 0.5) * Cell, y0 = North - (Centre + 0.5) * Cell;
        const std::string ignition = PointFile(x0, y0);
        for (const Wind& wind : winds) {
            WriteText(P("in.txt"), BasicInputs(wind.speed, wind.from, 2) + MttBlock(Cell, 0, 0, ignition));
            CMinTravelTime mtt;
            ASSERT_EQ(1, mtt.SetLandscapeFile(lcp.c_str()));
            ASSERT_EQ(1, mtt.LoadMTTInputs(P("in.txt").c_str()));
            ASSERT_EQ(1, mtt.LaunchMTT());
            ASSERT_EQ(Size, mtt.GetNumRows());
            const int start = Centre * Size + Centre;
            // b and c describe the spread ellipse as speeds, with the ignition at its rear focus:
            // b + c is the rate at the head and b - c the rate at the back. The ground is uniform,
            // so the values at the start cell hold for the entire grid. The head direction is in
            // radians clockwise from north.
            const double b = mtt.GetQuenlorOutputLayer(12)[start], c = mtt.GetQuenlorOutputLayer(13)[start];
            const double head = mtt.GetQuenlorOutputLayer(10)[start];
            ASSERT_GT(b, 0);
            const double* arrival = mtt.GetArrivalTimeGrid();

            // The same ellipse on flat ground.
            trevasse::SpreadField flat;
            // A hand-built field with the engine's own ellipse in each cell but no slope. Spot
            // distances of zero keep embers out of it, so its arrival times differ from the
            // analytic ones only by the error of the lattice.
            flat.grid = {Size, Size, West, North, Cell};
            flat.cells.assign(flat.grid.Count(), trevasse::SlownessOf(b, c, head));
            flat.headRos.assign(flat.grid.Count(), static_cast<float>(b + c));
            flat.intensity.assign(flat.grid.Count(), 1.0f);
            flat.spotDistance.assign(flat.grid.Count(), 0.0f);
            flat.spotAzimuth.assign(flat.grid.Count(), 0.0f);
            flat.burnable = flat.grid.Count();
            trevasse::Neighbourhood hood;
            // The flat error is a fair allowance only if this search uses the same neighbourhood
            // as the engine's run, since the directions a path can take determine how large that
            // error is.
            hood.Build(6, 4, Cell);
            trevasse::SearchState flatState;
            flatState.Prepare(flat.grid.Count());
            ASSERT_EQ(trevasse::Success,
                      trevasse::RunSearch(flat, nullptr, hood, {start}, {}, flatState, {}));

            // Map distances are shorter than ground distances along the slope. At 30 degrees the
            // factor is 1.155, so 1800 m north on the map is about 2078 m on the ground, while
            // east-west offsets are unchanged.
            const double stretch = 1 / std::cos(slope * Pi / 180); // the upslope axis is north
            // Time is ground distance over R(psi) = (b * b - c * c) / (b - c * cos(psi)). With b =
            // 3 and c = 2 this gives 5 at the head, which is b + c, and 1 at the back, which is b
            // - c. Passing k = 1 gives the flat case. The atan2 arguments are east then north, so
            // the angle turns clockwise from north like the head direction.
            auto analytic = [&](double dx, double dy, double k) {
                const double gx = dx, gy = dy * k;
                const double len = std::hypot(gx, gy);
                const double psi = std::atan2(gx, gy) - head;
                return len * (b - c * std::cos(psi)) / (b * b - c * c);
            };
            // The two errors are kept as a pair from the azimuth where the slope run exceeds the
            // flat one by most. If it exceeds it nowhere, both stay 0 and the table shows zeros.
            double worst = 0, worstFlat = 0;
            for (int a = 0; a < 72; ++a) {
                const double az = a * 5 * Pi / 180;
                // Rounding to a cell bends the direction a little: at 5 degrees the target is 5
                // columns east and 60 rows north, not exactly on the azimuth. The expected times
                // are therefore worked out from the cell's real offset. Row offsets are negated
                // because rows count southwards.
                const int dc = static_cast<int>(std::lround(Radius * std::sin(az)));
                const int dr = -static_cast<int>(std::lround(Radius * std::cos(az)));
                const size_t node = static_cast<size_t>(Centre + dr) * Size + Centre + dc;
                const double dx = dc * Cell, dy = -dr * Cell;
                const double expected = analytic(dx, dy, stretch), expectedFlat = analytic(dx, dy, 1);
                const double error = std::fabs(arrival[node] - expected) / expected;
                const double flatError = std::fabs(flatState.arrival[node] - expectedFlat) / expectedFlat;
                EXPECT_LE(error, flatError + 0.005)
                    << slope << " deg, " << wind.name << " wind, azimuth " << a * 5 << ": " << arrival[node]
                    << " min, analytic " << expected;
                if (error - flatError > worst - worstFlat) {
                    worst = error;
                    worstFlat = flatError;
                }
            }
            std::printf("  %2d     %-12s %5.2f   %6.2f %% / %6.2f %%\n", slope, wind.name,
                        b / std::sqrt(b * b - c * c), 100 * worst, 100 * worstFlat);
        }
    }
}

// A crown fire's shape includes the slope: on a calm 30 degree slope under a low canopy, where every
// cell burns in the crown, the fire runs upslope far faster than down (it was a circle about the
// ignition when the crown ellipse took the 20-ft wind alone).
TEST_F(TrevasseEngineTest, CrownFiresOnACalmSlopeRunUphill) {
    constexpr double Pi = 3.14159265358979323846;
    // The grid is long and narrow because only the upslope and downslope runs are measured. The
    // centre row is 110, so a reach of 100 ends at rows 10 and 210, ten rows short of each edge.
    constexpr int Rows = 221, Cols = 61, Reach = 100; // 100 cells of 30 m: 3000 m
    constexpr double Cell = 30;
    TestLandscape land(Rows, Cols);
    land.Fill(3, 10);  // timber litter and understory
    land.Fill(1, 30);  // degrees
    land.Fill(2, 180); // the ground rises to the north
    land.Fill(4, 60);  // cover, percent
    land.Fill(5, 200); // 20 m
    land.Fill(6, 2);   // 0.2 m
    land.Fill(7, 20);  // 0.20 kg/m3
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            land.Set(0, r, c, static_cast<int>(1000 + (Rows - r) * Cell * std::tan(30 * Pi / 180)));
    const std::string lcp = P("slope.lcp");
    ASSERT_TRUE(land.WriteLcp(lcp));
    const int centreRow = Rows / 2, centreCol = Cols / 2;
    const std::string ignition = PointFile(West + (centreCol + 0.5) * Cell, North - (centreRow + 0.5) * Cell);
    std::string inputs = BasicInputs(0, 0, 2) + MttBlock(Cell, 0, 0, ignition);
    // Requests the crown state layer by adding its line after the existing flame length line; 12
    // is the length of the text being replaced. If BasicInputs stopped writing that text, find
    // would return npos and replace would throw.
    inputs.replace(inputs.find("FLAMELENGTH:"), 12, "FLAMELENGTH:\r\nCROWNSTATE:");
    WriteText(P("in.txt"), inputs);
    CMinTravelTime mtt;
    ASSERT_EQ(1, mtt.SetLandscapeFile(lcp.c_str()));
    ASSERT_EQ(1, mtt.LoadMTTInputs(P("in.txt").c_str()));
    ASSERT_EQ(1, mtt.LaunchMTT());
    ASSERT_EQ(Rows, mtt.GetNumRows());
    const int start = centreRow * Cols + centreCol;
    // Confirms the premise before the times are compared: a surface fire also runs faster uphill,
    // so without this check the test could pass with no crown fire at all.
    const float* crown = mtt.GetQuenlorOutputLayer(QUENLOR_CROWNSTATE);
    ASSERT_NE(crown, nullptr);
    EXPECT_GE(crown[start], 2.0f) << "the cells burn in the crown";
    const double* arrival = mtt.GetArrivalTimeGrid();
    // Subtracting whole rows moves north, which is uphill here. The start is index 6740, so 100
    // rows up is 640, in row 10 of the same column.
    const double up = arrival[start - Reach * Cols], down = arrival[start + Reach * Cols];
    std::printf("  3000 m upslope %.1f min, downslope %.1f min\n", up, down);
    // An unburned cell is negative, and doubling it would let the next check pass for a fire that
    // never got there. Once up is positive, an unburned downslope cell fails the next check as
    // well.
    ASSERT_GT(up, 0);
    EXPECT_GE(down, 2 * up);
}

// An ignition point lands in the same cell whether the landscape, the shapes, both or neither carry
// a coordinate system, and shapes in another system are reprojected onto the grid.
TEST_F(TrevasseEngineTest, IgnitionShapesLandOnTheGridInItsSystem) {
    OGRSpatialReference utm, geographic;
    ASSERT_EQ(OGRERR_NONE, utm.importFromEPSG(32611));
    ASSERT_EQ(OGRERR_NONE, geographic.importFromEPSG(4326));
    // GDAL otherwise follows the axis order of the authority, which for EPSG:4326 puts latitude
    // first. Both systems are set to x then y so that the transform below yields longitude in lon
    // and latitude in lat.
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // exportToWkt allocates the text and the caller must release it with CPLFree, so it is copied
    // into a string first.
    auto wktOf = [](const OGRSpatialReference& srs) {
        char* text = nullptr;
        srs.exportToWkt(&text);
        const std::string wkt = text ? text : "";
        CPLFree(text);
        return wkt;
    };
    const std::string utmWkt = wktOf(utm), geographicWkt = wktOf(geographic);
    // The centre of column 3, row 2, far enough from the cell's edges that small reprojection
    // errors cannot move it into a neighbour. On the 10 x 10 grid this is index 23.
    const double x = West + 3.5 * 30, y = North - 2.5 * 30;
    // Transform works in place, so these start as the projected coordinates and end as degrees.
    double lon = x, lat = y;
    std::unique_ptr<OGRCoordinateTransformation> toGeographic(
        OGRCreateCoordinateTransformation(&utm, &geographic));
    ASSERT_TRUE(toGeographic && toGeographic->Transform(1, &lon, &lat));
    // An empty WKT means that no .prj file is written. The case name is the stem of both the
    // landscape and shape files, which puts each .prj beside its own file and keeps one case's
    // coordinate system away from the next.
    const struct {
        const char* name;
        std::string landscapeWkt, shapeWkt;
        double x, y;
    } cases[] = {
        {"neither", "", "", x, y},
        {"landscape", utmWkt, "", x, y},
        {"shapes", "", utmWkt, x, y},
        {"both", utmWkt, utmWkt, x, y},
        {"degrees", utmWkt, geographicWkt, lon, lat},
    };
    for (const auto& c : cases) {
        const std::string land = Landscape(10, 1, std::string(c.name) + ".lcp");
        if (!c.landscapeWkt.empty())
            WriteText(P(std::string(c.name) + ".prj"), c.landscapeWkt);
        const std::string shapes = PointFile(c.x, c.y, std::string(c.name) + "_ignition.shp");
        if (!c.shapeWkt.empty())
            WriteText(P(std::string(c.name) + "_ignition.prj"), c.shapeWkt);
        WriteText(P("inputs.txt"), BasicInputs(0, 0, 1) + MttBlock(30, 5, 0, shapes));
        CMinTravelTime mtt;
        ASSERT_EQ(1, mtt.SetLandscapeFile(land.c_str())) << c.name;
        ASSERT_EQ(1, mtt.LoadMTTInputs(P("inputs.txt").c_str())) << c.name << ": " << mtt.CommandFileError(0);
        ASSERT_EQ(1, mtt.LaunchMTT()) << c.name;
        const float* ignitions = mtt.GetIgnitionGrid();
        ASSERT_NE(nullptr, ignitions);
        // Collecting all the lit cells and comparing the list catches an extra ignition as well as
        // a misplaced or lost one.
        std::vector<int> lit;
        for (int n = 0; n < mtt.GetNumRows() * mtt.GetNumCols(); ++n)
            if (ignitions[n] == 1.0f)
                lit.push_back(n);
        EXPECT_EQ(std::vector<int>{CellOf(mtt, x, y)}, lit) << c.name;
    }
}

// Gathers the first line of each error text in a set, so two different kinds of failure that share
// a wording shrink the set and fail the count.
TEST_F(TrevasseEngineTest, EachFailureHasItsOwnText) {
    const std::string lcp = Landscape(40);
    const std::string inside = PointFile(West + 600, North - 600);
    const std::string outside = PointFile(West - 5000, North + 5000, "outside.shp");
    WriteText(P("garbage.shp"), "not a shapefile");
    const std::string garbage = P("garbage.shp");

    std::set<std::string> texts;
    // Each call uses a new engine, so nothing from an earlier failure can affect the next. An
    // empty landscape name skips SetLandscapeFile altogether. Only success or failure is compared
    // with expected; the exact failure code is left open and is used to look up the text.
    auto load = [&](const std::string& landscape, const std::string& block, int expected) {
        CMinTravelTime mtt;
        if (!landscape.empty())
            mtt.SetLandscapeFile(landscape.c_str());
        WriteText(P("in.txt"), BasicInputs(5, 0, 1) + block);
        const int rc = mtt.LoadMTTInputs(P("in.txt").c_str());
        EXPECT_EQ(expected == 1, rc == 1) << block;
        if (rc != 1) {
            const std::string text = mtt.CommandFileError(rc);
            texts.insert(text.substr(0, text.find('\n'))); // the fixed text, without the detail
        }
    };
    load("", MttBlock(30, 0, 0, inside), 0);
    load(lcp, MttBlock(30, 0, 0, garbage), 0);
    load(lcp, MttBlock(30, 0, 0, P("missing.shp")), 0);
    load(lcp, MttBlock(30, 0, 0, inside, garbage, 1), 0);
    load(lcp, MttBlock(30, 0, 0, outside), 0);
    load(lcp, MttBlock(30, 0, 0, inside), 1);
    EXPECT_EQ(4u, texts.size()); // landscape, ignition file (twice), barrier file, outside

    CMinTravelTime mtt;
    EXPECT_EQ(0, mtt.SetLandscapeFile(P("missing.lcp").c_str()));
    EXPECT_NE(std::string(mtt.CommandFileError(0)).find("missing.lcp"), std::string::npos);
    EXPECT_NE(1, mtt.LaunchMTT());

    // Ignitions on rock only.
    const std::string rock = Landscape(40, 99, "rock.lcp");
    // Here both files load, and the failure shows only at launch, once it is known that the
    // ignition cell cannot burn. Its text must differ from the four gathered above.
    CMinTravelTime r;
    ASSERT_EQ(1, r.SetLandscapeFile(rock.c_str()));
    WriteText(P("in.txt"), BasicInputs(5, 0, 1) + MttBlock(30, 0, 0, inside));
    ASSERT_EQ(1, r.LoadMTTInputs(P("in.txt").c_str()));
    const int rc = r.LaunchMTT();
    EXPECT_NE(1, rc);
    const std::string text = r.CommandFileError(rc);
    EXPECT_FALSE(texts.count(text.substr(0, text.find('\n'))));
    EXPECT_LT(r.GetMTTProgress(), 1.0);
}

TEST_F(TrevasseEngineTest, CancelEndsEitherPhaseWithinASecond) {
    // With 2.25 million cells both phases last long enough for the polling thread to catch a run
    // inside them.
    const std::string lcp = Landscape(1500);
    const std::string ignition = PointFile(West + 100, North - 100);
    // One thread: the work after the cancel is measured in CPU seconds, which a team's waits at a
    // barrier on a busy machine would swell.
    WriteText(P("in.txt"), BasicInputs(10, 270, 1) + MttBlock(30, 0, 0, ignition));
    // Phase 0 cancels before the launch, phase 1 while the fire behaviour is being computed, and
    // phase 2 during the travel time search.
    for (int phase = 0; phase < 3; ++phase) {
        CMinTravelTime mtt;
        ASSERT_EQ(1, mtt.SetLandscapeFile(lcp.c_str()));
        ASSERT_EQ(1, mtt.LoadMTTInputs(P("in.txt").c_str()));
        if (phase == 0)
            mtt.CancelMTT(); // before the launch: still honoured
        // These are shared between the test thread and the monitor, so they are atomic.
        // launchEnded lets the monitor finish even if it never sees its phase; otherwise the join
        // below would wait forever.
        std::atomic<bool> cancelled{false};
        std::atomic<bool> launchEnded{false};
        std::atomic<double> cpuAtCancel{-1};
        // Follows the run's own progress until it is in the phase, however long a busy machine takes
        // to get there; the launch's end stops it.
        std::thread monitor([&] {
            if (phase == 0)
                return;
            while (!launchEnded.load()) {
                const double q = mtt.GetQuenlor()->QueryQuenlorProgress();
                if ((phase == 1 && q > 0 && q < 1) || (phase == 2 && mtt.GetMTTProgress() > 0.03)) {
                    // The clock is read before the cancel, so the measured time covers all the
                    // work done after the request.
                    cpuAtCancel = testclock::ProcessCpuSeconds();
                    mtt.CancelMTT();
                    cancelled = true;
                    return;
                }
                // The pause keeps the polling itself from adding much to the CPU time being
                // measured.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        const int rc = mtt.LaunchMTT();
        const double cpuAtEnd = testclock::ProcessCpuSeconds();
        // No ASSERT may stand between the start of the monitor and its join: an early return would
        // destroy a thread that is still joinable, which ends the program.
        launchEnded = true;
        monitor.join();
        EXPECT_EQ(TREVASSE_CANCELLED, rc) << "phase " << phase;
        EXPECT_LT(mtt.GetMTTProgress(), 1.0);
        if (phase > 0) {
            ASSERT_TRUE(cancelled.load()) << "the run ended before it was seen in phase " << phase;
            EXPECT_LT(cpuAtEnd - cpuAtCancel.load(), 1.0) << "phase " << phase;
        }
        EXPECT_NE(std::string(mtt.CommandFileError(rc)).find("cancelled"), std::string::npos);
    }
}

// A mixed landscape, windy, with canopy so that some cells torch and throw embers.
std::string MixedLandscape(const std::string& path, int size) {
    TestLandscape land(size, size);
    const int fuels[] = {1, 2, 4, 8, 10, 101, 122, 165, 91};
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            // Lays out patches of 7 rows by 9 columns. Moving down one patch shifts the fuel by
            // three places, so vertical neighbours differ as well as horizontal ones. Row 60,
            // column 67 gives (8 * 3 + 7) % 9 = 4, which is fuel 10, one of the two fuels that get
            // a canopy.
            const int patch = (r / 7 * 3 + c / 9) % 9;
            land.Set(3, r, c, fuels[patch]);
            land.Set(0, r, c, 1000 + r + c);
            land.Set(1, r, c, (r + 2 * c) % 25);
            land.Set(2, r, c, (r * 7 + c * 3) % 360);
            if (fuels[patch] == 10 || fuels[patch] == 165) {
                land.Set(4, r, c, 70);
                land.Set(5, r, c, 200); // 20 m
                land.Set(6, r, c, 10);  // 1 m
                land.Set(7, r, c, 20);  // 0.2 kg/m3
            }
        }
    land.Fill(1, 0);
    EXPECT_TRUE(land.WriteLcp(path));
    return path;
}

// Prepares the fire behaviour once for many quick runs. The caller owns the result and must keep
// it alive while any engine points at it through SetQuenlor.
std::unique_ptr<CQuenlor> LaunchedShared(const std::string& lcp, const std::string& inputs,
                                         double resolution) {
    auto q = std::make_unique<CQuenlor>();
    EXPECT_EQ(1, q->SetLandscapeFile(lcp.c_str()));
    q->ResetBurn();
    EXPECT_EQ(1, q->ResampleLandscape(resolution));
    EXPECT_EQ(1, q->CommandFileLoad(inputs.c_str()));
    // Layers have to be selected before the launch that computes them. Checksum covers this same
    // set.
    for (int slot : {10, 11, 12, 13, 14, 2, 1})
        q->SelectOutputLayer(slot, 1);
    EXPECT_EQ(1, q->LaunchQuenlor(0));
    return q;
}

// Folds the raw bytes of the layers into one number by xor and multiply, so a change of a single
// bit anywhere shows. A layer that is null is skipped, which also changes the result if it was
// present before.
uint64_t Checksum(CQuenlor& q) {
    uint64_t h = 1469598103934665603ull;
    const size_t n = static_cast<size_t>(q.GetNumRows()) * q.GetNumCols();
    for (int slot : {1, 2, 10, 11, 12, 13, 14}) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(q.GetOutputLayer(slot));
        for (size_t i = 0; bytes && i < n * sizeof(float); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

// Sets up one quick run but does not launch it. ResetMTT comes first so that an engine can be
// reused from fire to fire, and the shared fire behaviour is attached before the ignition point,
// which is checked against it. The result of SetIgnitionPoint is not looked at here: without an
// accepted point the launch itself returns something other than 1.
void QuickRun(CMinTravelTime& mtt, CQuenlor& shared, double x, double y, int seed,
              const std::string& barriers, int thread) {
    mtt.ResetMTT();
    mtt.SetQuenlor(&shared);
    mtt.SetMaxSimTime(240);
    mtt.SetResolution(shared.GetCellSize());
    mtt.SetNumLat(6);
    mtt.SetNumVert(4);
    mtt.SetIgnitionPoint(x, y);
    if (!barriers.empty()) {
        mtt.SetFillBarriers(1);
        mtt.SetBarriers(barriers.c_str());
    }
    mtt.SetSpotProbability(0.05);
    mtt.SetSpotDelay(10);
    mtt.SetNumProcessors(1);
    mtt.SetStartProcessor(thread);
    mtt.SetSpottingSeed(seed);
}

// Also run under ThreadSanitizer: a build with -fsanitize=thread in CMAKE_CXX_FLAGS and the linker
// flags, run with TSAN_OPTIONS=suppressions=tests/engines/trevasse/tsan.supp (GDAL's own lock order and
// the OpenMP teams of the fire-behaviour set-up, whose joins it cannot see).
TEST_F(TrevasseEngineTest, QuickRunsOnThreadsMatchRunsOneByOne) {
    const std::string lcp = MixedLandscape(P("mixed.lcp"), 150);
    // One processor: the check under ThreadSanitizer then sees no OpenMP team it cannot follow.
    WriteText(P("in.txt"), BasicInputs(20, 225, 1));
    auto shared = LaunchedShared(lcp, P("in.txt"), 30);
    ASSERT_TRUE(WriteShapes(
        P("barrier.shp"), wkbPolygon,
        {{{West + 3000, North - 3000}, {West + 3600, North - 3000}, {West + 3600, North - 3600}}}));
    // Taken before any fire and compared after all of them, to show that the runs only read the
    // shared layers.
    const uint64_t before = Checksum(*shared);

    constexpr int Fires = 32;
    std::vector<std::pair<double, double>> points;
    // Scatters the fires repeatably without random numbers. Offsets stay between 200 and 4199 m,
    // inside the 4500 m landscape.
    for (int k = 0; k < Fires; ++k)
        points.emplace_back(West + 200 + (k * 613) % 4000, North - 200 - (k * 389) % 4000);
    const size_t cells = static_cast<size_t>(shared->GetNumRows()) * shared->GetNumCols();

    // Holds copies of the grids, because the engine is reused for the next fire and its own arrays
    // do not outlast that.
    struct Result {
        int rc = 0;
        std::vector<double> arrival, ros;
        int spots = 0;
    };
    // Without barriers the field's leg costs are kept from its fourth fire on: the first fires one by
    // one search without them, the same fires on threads with them (filled side by side).
    for (const char* barriers : {"barrier.shp", ""}) {
        // The seed depends on the fire and not on the thread, so a fire throws the same embers
        // whichever thread takes it.
        auto run = [&](CMinTravelTime& mtt, int k, int thread) {
            QuickRun(mtt, *shared, points[k].first, points[k].second, 1000 + k, *barriers ? P(barriers) : "",
                     thread);
            Result r;
            r.rc = mtt.LaunchMTTQuick();
            if (r.rc == 1) {
                r.arrival.assign(mtt.GetArrivalTimeGrid(), mtt.GetArrivalTimeGrid() + cells);
                r.ros.assign(mtt.GetROSGrid(), mtt.GetROSGrid() + cells);
                r.spots = mtt.GetFireSpots()->GetNumSpots();
            }
            return r;
        };
        std::vector<Result> alone(Fires), together(Fires);
        {
            CMinTravelTime mtt;
            for (int k = 0; k < Fires; ++k)
                alone[k] = run(mtt, k, 0);
        }
        // Each thread takes the next fire number from this counter, so no fire is run twice. Each
        // writes only its own element of together, whose size is fixed beforehand, so no lock is
        // needed.
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                CMinTravelTime mtt;
                for (int k = next++; k < Fires; k = next++)
                    together[k] = run(mtt, k, t);
            });
        for (auto& t : threads)
            t.join();
        // Two sets of failed runs would also match, so more than half of the fires must have
        // simulated and at least one must have thrown embers for the comparison to mean anything.
        int simulated = 0, withSpots = 0;
        for (int k = 0; k < Fires; ++k) {
            EXPECT_EQ(alone[k].rc, together[k].rc) << barriers << k;
            // The doubles must be identical, with no tolerance: sharing the fire behaviour between
            // threads may not change even the last digit.
            EXPECT_TRUE(alone[k].arrival == together[k].arrival) << barriers << k;
            EXPECT_TRUE(alone[k].ros == together[k].ros) << barriers << k;
            EXPECT_EQ(alone[k].spots, together[k].spots) << barriers << k;
            simulated += alone[k].rc == 1;
            withSpots += alone[k].spots > 0;
        }
        EXPECT_GT(simulated, Fires / 2) << barriers;
        EXPECT_GT(withSpots, 0) << barriers;
    }
    EXPECT_EQ(before, Checksum(*shared));
}

TEST_F(TrevasseEngineTest, QuickRunIgnitionChecksAndOutline) {
    // Grass with a rock island and a filled barrier square.
    TestLandscape land(60, 60);
    land.Fill(3, 1);
    for (int r = 28; r < 32; ++r)
        for (int c = 38; c < 42; ++c)
            land.Set(3, r, c, 99);
    ASSERT_TRUE(land.WriteLcp(P("land.lcp")));
    WriteText(P("in.txt"), BasicInputs(5, 270, 2));
    auto shared = LaunchedShared(P("land.lcp"), P("in.txt"), 30);
    ASSERT_TRUE(WriteShapes(P("box.shp"), wkbPolygon,
                            {{{West + 150, North - 150},
                              {West + 450, North - 150},
                              {West + 450, North - 450},
                              {West + 150, North - 450}}}));
    CMinTravelTime mtt;
    mtt.ResetMTT();
    // The order of calls matters here. Points are judged against the attached fire behaviour and
    // the barriers known at that moment, so the shared object comes first and the barrier square
    // is loaded before the point inside it is tried.
    mtt.SetQuenlor(shared.get());
    EXPECT_EQ(0, mtt.SetIgnitionPoint(West + 40 * 30 + 15, North - 30 * 30 - 15)); // rock
    EXPECT_EQ(0, mtt.SetIgnitionPoint(West - 10, North - 10));                     // outside
    mtt.SetFillBarriers(1);
    ASSERT_EQ(1, mtt.SetBarriers(P("box.shp").c_str()));
    EXPECT_EQ(0, mtt.SetIgnitionPoint(West + 300, North - 300)); // inside the filled barrier
    ASSERT_EQ(1, mtt.SetIgnitionPoint(West + 30 * 30 + 15, North - 30 * 30 - 15));
    // Zero means no time limit, which is why even the far south-east corner is expected to burn.
    mtt.SetMaxSimTime(0);
    ASSERT_EQ(1, mtt.LaunchMTTQuick());
    EXPECT_EQ(1.0, mtt.GetMTTProgress());
    EXPECT_EQ(60, mtt.GetNumRows());
    const double* arrival = mtt.GetArrivalTimeGrid();
    EXPECT_LT(arrival[30 * 60 + 40], 0); // rock
    EXPECT_LT(arrival[8 * 60 + 8], 0);   // inside the barrier
    EXPECT_GE(arrival[59 * 60 + 59], 0); // everything else burns
    CPerimeter* outline = mtt.GetFirePerimeter(7);
    ASSERT_NE(nullptr, outline);
    // The fire's outer ring, the barrier's hole and the rock island.
    ASSERT_EQ(3, outline->GetNumLines());
    // Each ring must be closed exactly, with its last point equal to its first bit for bit and not
    // merely near it.
    for (int k = 0; k < 3; ++k) {
        CPerimeterLine* line = outline->GetLine(k);
        float x0, y0, x1, y1;
        ASSERT_EQ(1, line->GetPoint(0, &x0, &y0));
        ASSERT_EQ(1, line->GetPoint(line->GetNumPoints() - 1, &x1, &y1));
        EXPECT_EQ(x0, x1);
        EXPECT_EQ(y0, y1);
    }
    // A bad index must be refused before the output pointers are used, since both are null here.
    EXPECT_EQ(0, outline->GetLine(0)->GetPoint(-1, nullptr, nullptr));

    // Without an accepted point the quick run says so.
    mtt.ResetMTT();
    // ResetMTT has dropped the point accepted earlier, so this launch has fire behaviour but no
    // ignition. The engine named none has neither, and must also fail cleanly and offer no
    // outline.
    mtt.SetQuenlor(shared.get());
    const int rc = mtt.LaunchMTTQuick();
    EXPECT_NE(1, rc);
    EXPECT_LT(mtt.GetMTTProgress(), 1.0);
    CMinTravelTime none;
    EXPECT_NE(1, none.LaunchMTTQuick());
    EXPECT_EQ(nullptr, none.GetFirePerimeter(0));
}

TEST_F(TrevasseEngineTest, EmbersFollowTheSeedAndGoToTheCsv) {
    // The ignition at row 60, column 67 falls in a patch of fuel 10 with canopy. The wind comes
    // from the south-west, so embers travel north-east over the rest of the grid.
    const std::string lcp = MixedLandscape(P("mixed.lcp"), 120);
    // Timber litter with room downwind, so embers from the flanks of the crown fire's narrow ellipse land
    // ahead of the fire.
    const std::string ignition = PointFile(West + 67 * 30 + 15, North - 60 * 30 - 15);
    WriteText(P("in.txt"), BasicInputs(25, 225, 2) + MttBlock(30, 300, 0, ignition, "", 0, 6, 4, 0.5, 15));
    // Runs the whole simulation with one seed, appends where each ember landed to lands, and
    // returns how many cells were lit by embers.
    auto runOnce = [&](int seed, std::vector<double>& lands) {
        CMinTravelTime mtt;
        EXPECT_EQ(1, mtt.SetLandscapeFile(lcp.c_str()));
        EXPECT_EQ(1, mtt.LoadMTTInputs(P("in.txt").c_str()));
        mtt.SetSpottingSeed(seed);
        EXPECT_EQ(1, mtt.LaunchMTT());
        EXPECT_EQ(seed, mtt.GetSpottingSeed());
        CMTTSpots* spots = mtt.GetFireSpots();
        for (int k = 0; k < spots->GetNumSpots(); ++k) {
            CMTTSpot* s = spots->GetSpot(k);
            lands.push_back(s->GetLandX());
            // The inputs set an ignition delay of 15 minutes, and the landing time is the launch
            // time plus exactly that delay.
            EXPECT_NEAR(s->GetLandTime(), s->GetLaunchTime() + 15, 1e-9);
        }
        EXPECT_EQ(nullptr, spots->GetSpot(spots->GetNumSpots()));
        EXPECT_EQ(1, mtt.WriteEmberCSV(P("embers.csv").c_str()));
        int ignited = 0;
        // A value of 2 marks a cell lit by an ember, as opposed to 1 for the ignition shapes.
        const float* ign = mtt.GetIgnitionGrid();
        for (int i = 0; i < mtt.GetNumRows() * mtt.GetNumCols(); ++i)
            ignited += ign[i] == 2.0f;
        return ignited;
    };
    std::vector<double> a, b, c;
    const int ignitedA = runOnce(11, a);
    runOnce(11, b);
    runOnce(12, c);
    ASSERT_FALSE(a.empty());
    EXPECT_GT(ignitedA, 0);
    // The same seed must give the same embers in the same order, even with two processors; another
    // seed must give different ones.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    std::ifstream csv(P("embers.csv"));
    std::string header;
    std::getline(csv, header);
    // getline removes only the line feed, so the carriage return of the CRLF line ending is still
    // there.
    EXPECT_EQ("Ember,LaunchX,LaunchY,LandX,LandY,LaunchTime,LandTime,Ignited\r", header);
    int lines = 0;
    for (std::string line; std::getline(csv, line);)
        ++lines;
    // Each run overwrites the CSV, so the file now holds the embers of the last one, seed 12, and
    // its line count is compared with c.
    EXPECT_EQ(static_cast<int>(c.size()), lines);
}

} // namespace
