/*
 * Drives the growth engine end to end and checks what it reports. The fixture writes a landscape,
 * an ignition point and an inputs text into a private temporary directory, gives the landscape and
 * then the inputs to a new engine, launches it, and reads results back through the grid getters
 * and a perimeter shapefile reopened with GDAL. Expected values come from the fire-science
 * library, from closed formulas, from the travel-time engine or from a second run. The one engine
 * in the fixture is replaced on each load, so grid pointers last only until the next one. A
 * derived fixture does the same on generated terrain with an hourly weather stream.
 */
#include "engines/vantrel/Vantrel.h"
#include "engines/firescience/CellFire.h"
#include "engines/firescience/DeadFuelMoisture.h"
#include "engines/firescience/Spotting.h"
#include "engines/firescience/Units.h"
#include "engines/quenlor/Quenlor.h"
#include "engines/spatialzelom/SpatialZelom.h"
#include "engines/trevasse/Trevasse.h"
#include "tests/engines/vantrel/Fixtures.h"
#include "tests/support/Sanitized.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <thread>
#include <tuple>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace {

using namespace vantreltest;
namespace fs = firescience;
namespace stdfs = std::filesystem;

// One feature of the perimeter shapefile, copied out so that it outlives the dataset it was read
// from. Elapsed time is in minutes from the start of the run, while hour is a clock reading
// written as hhmm: 90 minutes after a 10:00 start it holds 1130. The envelope is in map metres and
// gives the tests their head, back and flank distances.
struct Shape {
    double elapsed = 0;
    int month = 0, day = 0, hour = 0;
    std::string type;
    double area = 0;
    OGREnvelope box;
};

class VantrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        GDALAllRegister();
        // The process id and the test's name keep runs apart when several test processes share one
        // temporary folder, since the file names inside are the same from test to test.
        dir =
            stdfs::temp_directory_path() / ("vantrel_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process that died before TearDown can leave a directory behind, and ids are reused, so
        // leftovers go first. Otherwise a test could read a shapefile that it never wrote.
        stdfs::remove_all(dir);
        stdfs::create_directories(dir);
    }
    void TearDown() override { stdfs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // Landscape, point ignition and inputs; loads them into a new engine.
    int Load(const TestLandscape& land, RunSpec spec, double ix, double iy) {
        EXPECT_TRUE(land.WriteLcp(Path("land.lcp")));
        EXPECT_TRUE(WriteShapes(Path("ignition.shp"), wkbPoint, {{{ix, iy}}}));
        // The spec arrives by value, so this path is set on a copy and the caller's spec keeps its
        // own ignition setting. Tests that write their inputs text themselves therefore have to
        // set the path on their own spec.
        spec.ignition = Path("ignition.shp");
        EXPECT_TRUE(WriteText(Path("inputs.txt"), InputsText(spec)));
        // Assigning a new engine destroys the one before it, and grid or spot pointers taken from
        // that one dangle. A test that compares two runs has to copy the first run's values, or
        // fetch the pointer again, before it goes on.
        engine = std::make_unique<CVantrel>();
        // The landscape goes in before the inputs, the order kept throughout these tests. Its
        // result is only compared with 0, while the load and launch calls below report success as
        // exactly 1 and other codes have a text from CommandFileError.
        EXPECT_NE(engine->SetLandscapeFile(Path("land.lcp").c_str()), 0);
        return engine->LoadVantrelInputs(Path("inputs.txt").c_str());
    }
    int Run(const TestLandscape& land, const RunSpec& spec, double ix, double iy) {
        int rc = Load(land, spec, ix, iy);
        // A refused load skips the launch and hands back its own code, so a caller sees one number
        // for both stages: 1 when the fire ran to its end, otherwise a code that CommandFileError
        // can put into words.
        if (rc != 1)
            return rc;
        return engine->LaunchVantrel();
    }

    // Makes the engine write its perimeters, then reads them back feature by feature, so the tests
    // see what a user of the file sees. It needs a launched engine. Tests call it repeatedly in
    // one directory, so the writer has to cope with an existing perimeters.shp. If the file cannot
    // be opened the list is empty, which is why callers assert that they found a shape or a
    // positive area before they compare numbers.
    std::vector<Shape> Perimeters() {
        const std::string shp = Path("perimeters.shp");
        EXPECT_EQ(engine->WritePerimetersShapeFile(shp.c_str()), 1);
        std::vector<Shape> out;
        std::unique_ptr<GDALDataset> ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR));
        if (!ds)
            return out;
        OGRLayer* layer = ds->GetLayer(0);
        for (auto& f : layer) {
            Shape s;
            s.elapsed = f->GetFieldAsDouble("Elapsed_Mi");
            s.month = f->GetFieldAsInteger("Month");
            s.day = f->GetFieldAsInteger("Day");
            s.hour = f->GetFieldAsInteger("Hour");
            s.type = f->GetFieldAsString("Fire_Type");
            const OGRGeometry* g = f->GetGeometryRef();
            // toPolygon is a plain downcast, so each feature must hold a single polygon and not a
            // multipolygon. get_Area takes off inner rings, should the polygon have them.
            s.area = g->toPolygon()->get_Area();
            g->getEnvelope(&s.box);
            out.push_back(s);
        }
        return out;
    }
    // Burned area of the expanding fires at a time.
    double AreaAt(const std::vector<Shape>& shapes, double t) {
        // Several separate fires can share one time, so their areas are added. Enclaves are left
        // out and not subtracted. Times are compared with a small tolerance because they have been
        // through the attribute table. With no match the sum is 0, so a test that uses it as a
        // reference checks that it is positive first.
        double a = 0;
        for (const Shape& s : shapes)
            if (std::fabs(s.elapsed - t) < 1e-6 && s.type == "Expanding Fire")
                a += s.area;
        return a;
    }

    stdfs::path dir;
    std::unique_ptr<CVantrel> engine;
};

// The fire of the fixture's weather at equilibrium, in m/min.
struct Ellipse {
    // Spread rates along the axes of an ellipse whose ignition sits at the rear focus. With a
    // centre-to-head semi-axis of 30 and a centre-to-focus distance of 25, head is 55 and back is
    // 5. After t minutes the fire is (head + back) * t long and 2 * halfWidth * t wide.
    double head, back, halfWidth;
};
// Works out the surface fire straight from the fire-science library, with no engine involved,
// which makes it an independent yardstick. It holds for flat ground without canopy and for the
// fixture's default weather; a test that changes temperature or humidity cannot use it.
Ellipse ExpectedEllipse(int fuel, double wind) {
    fs::FuelModelSet models;
    fs::FuelMoistures m = fs::FuelMoistures::FromPercent(6, 7, 8, 60, 90, 10);
    const double emc = fs::EquilibriumMoistureFraction(70, 30);
    // The 6 and 7 percent given above are overwritten, because ten days of steady weather bring
    // the fine classes to equilibrium. The 100-hour class starts at 8 percent and after 250 hours,
    // ten days and ten hours, keeps exp(-2.5), about 0.08, of its distance from equilibrium. The
    // live moistures stay as given.
    m.dead1hFraction = m.dead10hFraction = emc;
    // The 100-h class is a few tenths of a percent from equilibrium after 10 days: close enough.
    m.dead100hFraction = emc + (0.08 - emc) * std::exp(-250.0 / 100.0);
    fs::PreparedFuel fuelBed(*models.Find(fuel), m);
    fs::CellInputs ci;
    ci.wind20ftMiPerH = wind;
    // Wind from the west drives the head towards +x, so callers measure the head at the box's MaxX
    // and the back at its MinX. On flat ground the rates hold for another direction too: the daily
    // weather test uses them for a north wind.
    ci.windFromDeg = 270;
    const fs::CellFire f = fs::EvaluateCell(fuelBed, ci);
    const double k = fs::kMetersPerFoot;
    return {(f.surface.ellipseBFtPerMin + f.surface.ellipseCFtPerMin) * k,
            (f.surface.ellipseBFtPerMin - f.surface.ellipseCFtPerMin) * k, f.surface.ellipseAFtPerMin * k};
}

TEST_F(VantrelTest, PointFireOnUniformGroundGrowsTheAnalyticEllipse) {
    TestLandscape land = FlatLandscape(200, 300, 2);
    // The half cells put the ignition at the centre of column 80, row 100. The grid checks further
    // down count cells from there, so the two must be changed together.
    const double x0 = land.west + 80.5 * 30, y0 = land.north - 100.5 * 30;
    RunSpec spec;
    spec.timeStep = 30;
    // The streamed operand is evaluated only when the assertion fails, so the second Run happens
    // only then, to get a code whose text can be printed.
    ASSERT_EQ(Run(land, spec, x0, y0), 1) << engine->CommandFileError(Run(land, spec, x0, y0));
    EXPECT_EQ(engine->GetVantrelProgress(), 1.0);
    const Ellipse e = ExpectedEllipse(2, 10);
    // The default burn period runs from 1000 to 1159 with its last minute included, which makes
    // 120 minutes. The final perimeter is therefore at elapsed 120 and its clock reads 1200.
    const double t = 120;
    std::vector<Shape> shapes = Perimeters();
    const Shape* last = nullptr;
    for (const Shape& s : shapes)
        if (s.elapsed == t && s.type == "Expanding Fire")
            last = &s;
    ASSERT_NE(last, nullptr);
    // Two percent or one 30 m cell, whichever is larger. The cell matters for the back of the
    // fire, which covers so little ground in two hours that a relative tolerance alone would be
    // finer than the geometry.
    auto near = [](double got, double want) { return std::fabs(got - want) <= std::max(0.02 * want, 30.0); };
    EXPECT_PRED2(near, last->box.MaxX - x0, e.head * t);
    EXPECT_PRED2(near, x0 - last->box.MinX, e.back * t);
    EXPECT_PRED2(near, (last->box.MaxY - last->box.MinY) / 2, e.halfWidth * t);
    // Area of an ellipse, pi times the two semi-axes: halfWidth * t across the wind and (head +
    // back) / 2 * t along it.
    const double area = fs::kPi * e.halfWidth * t * (e.head + e.back) / 2 * t;
    EXPECT_NEAR(last->area, area, 0.02 * area);
    // Steps every 30 minutes; the clock is that of the burn period.
    std::map<double, int> hours;
    for (const Shape& s : shapes)
        hours[s.elapsed] = s.hour;
    // The count comes before the lookups because operator[] inserts missing keys: asked for first,
    // an absent time would be added and would make up the number. Steps of 30 minutes over 120
    // give 0, 30, 60, 90 and 120.
    EXPECT_EQ(hours.size(), 5u);
    EXPECT_EQ(hours[0], 1000);
    EXPECT_EQ(hours[90], 1130);
    EXPECT_EQ(hours[120], 1200);

    // Cells: the head cell burned about when the front got there, at the head fire's rate.
    const int rows = engine->GetNumRows(), cols = engine->GetNumCols();
    ASSERT_EQ(rows, 200);
    ASSERT_EQ(cols, 300);
    const double* arrival = engine->GetArrivalTimeGrid();
    const double* ros = engine->GetRateOfSpreadGrid();
    const double* ignition = engine->GetIgnitionGrid();
    const double* direction = engine->GetSpreadDirectionGrid();
    ASSERT_NE(arrival, nullptr);
    // Picks the cell the head reaches after about an hour. At a head rate of 10.9 m/min it has
    // gone 654 m, or 21.8 cells, cut to 21, so the column is 101. The arrival expected there is 21
    // * 30 / 10.9, about 57.8 minutes, which is why the check below computes the time back from
    // the column and does not ask for 60.
    const int headCol = 80 + static_cast<int>(e.head * 60 / 30);
    const size_t head = static_cast<size_t>(100) * cols + headCol;
    EXPECT_NEAR(arrival[head], (headCol - 80) * 30.0 / e.head, 6.0);
    EXPECT_NEAR(ros[head], e.head, 0.05 * e.head);
    EXPECT_NEAR(direction[head], 90, 15);
    EXPECT_EQ(ignition[static_cast<size_t>(100) * cols + 80], 1);
    // -9999 marks a cell the fire did not reach. This one lies far upwind and near the landscape's
    // corner, so a fire that got here would have spread against the wind at close to the head's
    // pace.
    EXPECT_EQ(arrival[static_cast<size_t>(5) * cols + 5], -9999);
    EXPECT_GE(engine->GetNumCurrentFires(), 1);
    EXPECT_GT(engine->GetTotalVertices(), 8);
}

// Under a uniform canopy that burns as an active crown fire the perimeter has the crown fire's
// length-to-breadth ratio 1 + 0.125 U20 and its head runs at the crown rate.
TEST_F(VantrelTest, ActiveCrownFireGrowsTheCrownFireShape) {
    TestLandscape land = FlatLandscape(200, 300, 10);
    land.Fill(4, 60);  // cover, percent
    land.Fill(5, 200); // 20 m
    land.Fill(6, 10);  // 1 m
    land.Fill(7, 30);  // 0.30 kg/m3
    const double x0 = land.west + 40.5 * 30, y0 = land.north - 100.5 * 30;
    for (double wind : {15.0, 25.0}) {
        RunSpec spec;
        spec.windSpeed = wind;
        // One hour of burning, so the perimeter at elapsed 60 is the last one and the head
        // distance is the rate per minute times 60.
        spec.periods = {{12, 11, 10, 11}};
        spec.perimeterRes = 30;
        spec.distanceRes = 15;
        ASSERT_EQ(Run(land, spec, x0, y0), 1);
        const double* crown = engine->GetCrownFireActivityGrid();
        // The value 3 stands for an active crown fire. The cell is five columns, 150 m, downwind
        // of the ignition. It is asserted first because the shape checks mean something only if
        // the crown fire did develop.
        ASSERT_EQ(crown[static_cast<size_t>(100) * engine->GetNumCols() + 45], 3) << wind;
        const Shape* last = nullptr;
        std::vector<Shape> shapes = Perimeters();
        for (const Shape& s : shapes)
            if (s.elapsed == 60 && s.type == "Expanding Fire")
                last = &s;
        ASSERT_NE(last, nullptr);
        const double length = last->box.MaxX - last->box.MinX, breadth = last->box.MaxY - last->box.MinY;
        // Gives 2.875 for a wind of 15 and 4.125 for 25. The bounding box can supply length and
        // breadth directly because a west wind lines the ellipse up with the x axis.
        const double lb = 1 + 0.125 * wind;
        EXPECT_NEAR(length / breadth, lb, 0.01 * lb) << wind;
        // The head at the crown rate of the fixture's equilibrium moistures.
        fs::FuelModelSet models;
        fs::FuelMoistures m = fs::FuelMoistures::FromPercent(6, 7, 8, 60, 90, 10);
        const double emc = fs::EquilibriumMoistureFraction(70, 30);
        m.dead1hFraction = m.dead10hFraction = emc;
        m.dead100hFraction = emc + (0.08 - emc) * std::exp(-250.0 / 100.0);
        fs::CellInputs ci;
        ci.wind20ftMiPerH = wind;
        ci.windFromDeg = 270;
        // The same canopy as in the landscape layers, in physical units and in another order:
        // layer 6 gives 1.0 m, layer 7 gives 0.30 kg/m3, layer 5 gives 20 m and layer 4 gives the
        // cover as the fraction 0.6. Changing a Fill above means changing the matching value here.
        ci.canopy = {1.0, 0.30, 20.0, 0.6, 100.0};
        const fs::CellFire f = fs::EvaluateCell(fs::PreparedFuel(*models.Find(10), m), ci);
        ASSERT_EQ(f.crown.activity, fs::CrownActivity::Active);
        const double head = f.crown.rosFtPerMin * fs::kMetersPerFoot * 60;
        EXPECT_NEAR(last->box.MaxX - x0, head, 0.02 * head) << wind;
    }
}

// The travel-time engine and the growth engine burn the same hill alike: grass on a Gaussian hill
// (slopes up to 26 degrees, every aspect), calm and under winds that drive it over the hill; where
// both burned, arrival times agree within 2 % (median over the cells).
TEST_F(VantrelTest, TravelTimeAndGrowthEnginesAgreeOnAHill) {
    const int n = 120;
    // The steepest ground lies one sigma from the top, where the gradient is 400 / 500 *
    // exp(-0.5), about 0.485 or 26 degrees. The landscape is 3600 m wide, so the slope has
    // flattened out again before the edge.
    const double cs = 30, height = 400, sigma = 500;
    TestLandscape land = FlatLandscape(n, n, 1, cs);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // Position of the cell's centre relative to the hill top in the middle of the grid.
            // Rows count southwards while y grows northwards, hence the reversed sign: row 0 is at
            // y = 59.5 * 30 = 1785 m.
            const double x = (c + 0.5 - n / 2) * cs, y = (n / 2 - r - 0.5) * cs;
            const double z = height * std::exp(-(x * x + y * y) / (2 * sigma * sigma));
            // The gradient is taken from the formula of the hill and not from neighbouring cells,
            // so rounding elevations to whole metres below does not disturb slope and aspect.
            const double zx = -x / (sigma * sigma) * z, zy = -y / (sigma * sigma) * z;
            land.Set(0, r, c, static_cast<int>(std::lround(z)));
            land.Set(1, r, c, static_cast<int>(std::lround(std::atan(std::hypot(zx, zy)) * 180 / fs::kPi)));
            // East component first and north second turns atan2 into an azimuth clockwise from
            // north. Its range is -180 to 180, so 360 is added before the remainder is taken: -90
            // becomes 270, the western flank.
            const double aspect = std::atan2(-zx, -zy) * 180 / fs::kPi; // downslope azimuth
            land.Set(2, r, c, static_cast<int>(std::lround(std::fmod(aspect + 360, 360))));
        }
    const double cx = land.west + n / 2 * cs, cy = land.north - n / 2 * cs;
    struct Case {
        double wind, from, ix, iy; // ignition offset from the hill top, m
    };
    // A calm fire on the flank, where slope alone drives it, then a west wind and a south wind
    // that start 1200 m out and push the fire over the hill.
    for (const Case& k : {Case{0, 270, -450, -150}, Case{6, 270, -1200, 0}, Case{6, 180, 300, -1200}}) {
        RunSpec spec;
        spec.windSpeed = k.wind;
        spec.windDirection = k.from;
        spec.timeStep = 30;
        spec.distanceRes = 5; // fine enough for the curved spread field near the top
        spec.perimeterRes = 10;
        spec.periods = {{12, 11, 10, 14}};
        // The hill top lies on a cell corner and the offsets are whole multiples of 30 m, so the
        // half-cell shift puts the ignition at a cell's centre. Both engines read it from the same
        // shapefile.
        const double x0 = cx + k.ix + cs / 2, y0 = cy + k.iy - cs / 2;
        ASSERT_EQ(Run(land, spec, x0, y0), 1) << k.wind << " " << k.from;
        ASSERT_EQ(engine->GetNumRows(), n);
        const double* growth = engine->GetArrivalTimeGrid();

        // The same landscape, fuel moistures conditioned by the same stream, wind and ignition.
        const std::string inputs = InputsText(spec);
        // Ends the conditioning at 10:00 on the 11th, when the growth run starts, so both engines
        // dry the fuels over the same hours. The weather lines are cut out of the growth engine's
        // own inputs from RAWS_ELEVATION onwards, so the two cannot drift apart if the fixture's
        // stream changes.
        const std::string conditioning =
            "CONDITIONING_PERIOD_START: 12 01 0000\nCONDITIONING_PERIOD_END: 12 11 1000\n";
        ASSERT_TRUE(
            WriteText(Path("mtt.txt"),
                      trevassetest::BasicInputs(static_cast<int>(k.wind), static_cast<int>(k.from), 2,
                                                conditioning + inputs.substr(inputs.find("RAWS_ELEVATION"))) +
                          trevassetest::MttBlock(cs, 240, 0, Path("ignition.shp"))));
        // A separate engine object on the same landscape file. The growth grid taken above stays
        // valid meanwhile, as the fixture's engine is not replaced until the next case runs. The
        // travel-time limit of 240 minutes matches the four-hour burn period.
        CMinTravelTime mtt;
        ASSERT_EQ(mtt.SetLandscapeFile(Path("land.lcp").c_str()), 1);
        const int rc = mtt.LoadMTTInputs(Path("mtt.txt").c_str());
        ASSERT_EQ(rc, 1) << mtt.CommandFileError(rc);
        ASSERT_EQ(mtt.LaunchMTT(), 1);
        ASSERT_EQ(mtt.GetNumRows(), n);
        ASSERT_EQ(mtt.GetNumCols(), n);
        const double* travel = mtt.GetArrivalTimeGrid();

        std::vector<double> differences;
        int uphill = 0;
        for (int i = 0; i < n * n; ++i) {
            // Cells a few cells out from the ignition, where a cell's size is small beside its time.
            if (growth[i] < 30 || travel[i] < 30 || growth[i] > 235 || travel[i] > 235)
                continue;
            differences.push_back(std::fabs(travel[i] - growth[i]) / growth[i]);
            uphill += land.layers[1][static_cast<size_t>(i)] >= 15;
        }
        // Without this count a fire that hardly spread would pass on a handful of cells, and an
        // empty list would have no median to read.
        ASSERT_GT(differences.size(), 250u) << k.wind << " " << k.from;
        EXPECT_GT(uphill, 200) << k.wind << " " << k.from; // the fire did climb the hill
        // Only the middle element has to be in its sorted place, so a partial sort is enough. The
        // list is left reordered, which does no harm because only that element is read afterwards.
        std::nth_element(differences.begin(), differences.begin() + differences.size() / 2,
                         differences.end());
        EXPECT_LT(differences[differences.size() / 2], 0.02) << k.wind << " " << k.from;
    }
}

TEST_F(VantrelTest, TimeStepsAndResolutionsGiveTheSameArea) {
    TestLandscape land = FlatLandscape(200, 300, 1);
    const double x0 = land.west + 60 * 30, y0 = land.north - 100 * 30;
    // Runs one combination and returns the area after four hours. It uses EXPECT because a lambda
    // that returns a value cannot hold an ASSERT. The four runs share one ignition, period and
    // wind, so only the numerical settings differ.
    auto areaWith = [&](double step, double distanceRes) {
        RunSpec spec;
        spec.periods = {{12, 11, 10, 14}};
        spec.timeStep = step;
        spec.distanceRes = distanceRes;
        spec.windSpeed = 5;
        EXPECT_EQ(Run(land, spec, x0, y0), 1);
        return AreaAt(Perimeters(), 240);
    };
    const double a15 = areaWith(15, 30), a30 = areaWith(30, 30), a60 = areaWith(60, 30);
    // The tolerances below are fractions of this area. If no run had burned, the areas and the
    // tolerance would all be 0 and the comparisons would pass, so the reference must be positive
    // first.
    ASSERT_GT(a60, 0);
    EXPECT_NEAR(a15, a60, 0.02 * a60);
    EXPECT_NEAR(a30, a60, 0.02 * a60);
    const double fine = areaWith(60, 15);
    EXPECT_NEAR(fine, a60, 0.03 * a60);
}

TEST_F(VantrelTest, BarrierStopsTheFireAndAGapLetsItThrough) {
    TestLandscape land = FlatLandscape(100, 150, 1);
    const double x0 = land.west + 30 * 30, y0 = land.north - 50 * 30;
    // Puts the line on the edge between columns 59 and 60, so the columns from 60 on lie wholly
    // beyond it and the cell check needs no allowance for cells the barrier cuts through.
    const double barrierX = land.west + 60 * 30;
    RunSpec spec;
    spec.periods = {{12, 10, 0, 24}};
    spec.timeStep = 120;
    spec.windSpeed = 8;
    spec.streamDays = 12;
    // Full width.
    ASSERT_TRUE(WriteShapes(Path("barrier.shp"), wkbLineString,
                            {{{barrierX, land.north + 10}, {barrierX, land.north - 100 * 30 - 10}}}));
    spec.barrier = Path("barrier.shp");
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    double maxX = 0;
    for (const Shape& s : Perimeters())
        maxX = std::max(maxX, s.box.MaxX);
    // Strictly less, since the front has to stop short of the line and not on it. With no
    // perimeters at all this would still hold, so the check of column 55 further down, 25 columns
    // downwind of the ignition and five short of the barrier, shows that the fire did get there.
    EXPECT_LT(maxX, barrierX);
    const double* arrival = engine->GetArrivalTimeGrid();
    for (int r = 0; r < 100; ++r)
        for (int c = 60; c < 150; ++c)
            ASSERT_EQ(arrival[static_cast<size_t>(r) * 150 + c], -9999) << r << " " << c;
    EXPECT_NE(arrival[static_cast<size_t>(50) * 150 + 55], -9999);

    // A gap of 300 m in the middle: the fire passes there only.
    const double gapLow = y0 - 150, gapHigh = y0 + 150;
    // Two parts of one line leave 150 m open on either side of the ignition's y, straight downwind
    // of it, so the head meets the gap and not the barrier.
    ASSERT_TRUE(WriteShapes(Path("gap.shp"), wkbLineString,
                            {{{barrierX, land.north + 10}, {barrierX, gapHigh}},
                             {{barrierX, gapLow}, {barrierX, land.north - 100 * 30 - 10}}}));
    spec.barrier = Path("gap.shp");
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    // Run has replaced the engine, so the earlier pointer is no longer valid and the grid has to
    // be fetched again.
    arrival = engine->GetArrivalTimeGrid();
    EXPECT_NE(arrival[static_cast<size_t>(50) * 150 + 62], -9999);
    // Beyond the barrier, a cell next to it far from the gap burns later than the gap cell.
    const size_t gapCell = static_cast<size_t>(50) * 150 + 61, farCell = static_cast<size_t>(10) * 150 + 61;
    // The far cell is 40 rows, 1200 m, north of the gap cell, directly behind the barrier. Whether
    // the fire gets there within the day is left open. If it does, it must have come round through
    // the gap, which costs it at least half an hour.
    if (arrival[farCell] != -9999) {
        EXPECT_GT(arrival[farCell], arrival[gapCell] + 30);
    }
}

// Fires wrap around the ends of barriers and along them, but no recorded burned area touches a
// barrier line: the strip cut along a barrier is the last thing done to a front.
TEST_F(VantrelTest, PerimetersNeverCrossABarrier) {
    TestLandscape land = FlatLandscape(120, 150, 1);
    const double x0 = land.west + 30 * 30, y0 = land.north - 60 * 30;
    // A line ending inside the fire's path, a bent one and a short oblique one.
    const std::vector<std::vector<std::pair<double, double>>> lines = {
        {{land.west + 55 * 30, land.north + 10}, {land.west + 55 * 30, y0 - 200}},
        {{land.west + 45 * 30 + 7, y0 - 600},
         {land.west + 62 * 30 + 3, y0 - 900},
         {land.west + 80 * 30, y0 - 870}},
        {{land.west + 70 * 30, y0 + 400}, {land.west + 76 * 30 + 11, y0 + 100}}};
    ASSERT_TRUE(WriteShapes(Path("barrier.shp"), wkbLineString, lines));
    // The same lines as in the shapefile, held as one geometry for the overlay checks. addGeometry
    // stores a clone, so the local line string may go out of scope at the end of each turn of the
    // loop.
    OGRMultiLineString barrier;
    for (const auto& l : lines) {
        OGRLineString ls;
        for (const auto& [x, y] : l)
            ls.addPoint(x, y);
        barrier.addGeometry(&ls);
    }
    RunSpec spec;
    spec.periods = {{12, 10, 0, 8}};
    spec.timeStep = 30;
    spec.windSpeed = 12;
    spec.barrier = Path("barrier.shp");
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    const std::string shp = Path("perimeters.shp");
    ASSERT_EQ(engine->WritePerimetersShapeFile(shp.c_str()), 1);
    // Opened here and not through Perimeters(), because the checks need the polygons themselves
    // and that helper keeps only area and envelope.
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    int shapes = 0, nearBarrier = 0;
    for (auto& f : ds->GetLayer(0)) {
        const OGRGeometry* g = f->GetGeometryRef();
        ASSERT_NE(g, nullptr);
        ++shapes;
        // Enclaves are the unburned islands: a barrier may well lie inside one.
        if (std::string(f->GetFieldAsString("Fire_Type")) != "Expanding Fire")
            continue;
        // Intersects also holds when a line lies wholly inside the polygon or only touches its
        // edge, so this rules out a barrier swallowed by the fire as well as one that is crossed.
        EXPECT_FALSE(g->Intersects(&barrier)) << f->GetFieldAsDouble("Elapsed_Mi");
        // Counts the perimeters that come within 5 m of a barrier. If the fire never got near the
        // lines, the check above would pass without having tested anything, and the final count
        // guards against that.
        nearBarrier += g->Distance(&barrier) < 5;
    }
    EXPECT_GT(shapes, 5);
    EXPECT_GT(nearBarrier, 3); // the fire did reach the barriers
}

TEST_F(VantrelTest, NoGrowthAndNoShapesOutsideBurnPeriods) {
    TestLandscape land = FlatLandscape(150, 150, 1);
    const double x0 = land.west + 75 * 30, y0 = land.north - 75 * 30;
    RunSpec spec;
    // The clock of elapsed minutes keeps running through the night. The first period covers 0 to
    // 600, and the second starts at 10:00 on the next day, 1440 minutes after the start, and ends
    // at 1500.
    spec.periods = {{12, 11, 10, 20}, {12, 12, 10, 11}};
    spec.timeStep = 60;
    spec.windSpeed = 0;
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    std::vector<Shape> shapes = Perimeters();
    for (const Shape& s : shapes)
        EXPECT_TRUE(s.elapsed <= 600 || s.elapsed >= 1440) << s.elapsed;
    const double evening = AreaAt(shapes, 600), morning = AreaAt(shapes, 1440);
    ASSERT_GT(evening, 0);
    // The same front is recorded when the evening stops and when the morning begins, so the areas
    // must agree to rounding. An engine that let the fire creep overnight would show a larger
    // morning area. The next line makes sure that growth does resume.
    EXPECT_DOUBLE_EQ(evening, morning);
    EXPECT_GT(AreaAt(shapes, 1500), morning);
    bool sawMorning = false;
    for (const Shape& s : shapes)
        if (s.elapsed == 1440) {
            sawMorning = true;
            EXPECT_EQ(s.day, 12);
            EXPECT_EQ(s.hour, 1000);
        }
    EXPECT_TRUE(sawMorning);
    // The starting values are ones the engine should not report here, so an output that was left
    // unwritten fails its check. The hour comes back in hhmm form, 1100, with the minute given
    // separately.
    int elapsed = -1, month = 0, day = 0, hour = 0, minute = -1;
    engine->GetSimTimes(&elapsed, &month, &day, &hour, &minute);
    EXPECT_EQ(elapsed, 1500);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 12);
    EXPECT_EQ(hour, 1100);
    EXPECT_EQ(minute, 0);
}

TEST_F(VantrelTest, PerimeterFileHasTheFieldsTypesAndProjection) {
    TestLandscape land = FlatLandscape(60, 60, 1);
    land.WriteLcp(Path("land.lcp"));
    // Has to lie beside land.lcp before Run, because the landscape is handed to the engine in
    // there. A central meridian of -111 is that of UTM zone 12, which the written perimeters must
    // carry further.
    WriteText(Path("land.prj"),
              "PROJCS[\"NAD_1983_UTM_Zone_12N\",GEOGCS[\"GCS_North_American_1983\","
              "DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
              "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
              "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
              "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-111.0],"
              "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
              "UNIT[\"Meter\",1.0]]");
    RunSpec spec;
    ASSERT_EQ(Run(land, spec, land.west + 900, land.north - 900), 1);
    // Called only to have the shapefile written; the file is then opened again below to look at
    // its layer definition.
    Perimeters();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(Path("perimeters.shp").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    EXPECT_EQ(wkbFlatten(layer->GetGeomType()), wkbPolygon);
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    // Names, types and order are all compared, so adding or moving a field breaks this test.
    // Elapsed_Mi is cut short because a dBASE column name holds at most ten characters.
    const std::pair<const char*, OGRFieldType> fields[] = {{"Month", OFTInteger},
                                                           {"Day", OFTInteger},
                                                           {"Hour", OFTInteger},
                                                           {"Elapsed_Mi", OFTReal},
                                                           {"Fire_Type", OFTString}};
    // Asserted before the loop, since asking for a field past the end gives a null definition that
    // the loop would dereference.
    ASSERT_EQ(defn->GetFieldCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(defn->GetFieldDefn(i)->GetNameRef(), fields[i].first);
        EXPECT_EQ(defn->GetFieldDefn(i)->GetType(), fields[i].second);
    }
    ASSERT_NE(layer->GetSpatialRef(), nullptr);
    EXPECT_EQ(layer->GetSpatialRef()->GetUTMZone(), 12);
    EXPECT_GT(layer->GetFeatureCount(), 2);
}

TEST_F(VantrelTest, BadInputsGetTheirOwnTexts) {
    TestLandscape land = FlatLandscape(20, 20, 1);
    const double x = land.west + 300, y = land.north - 300;
    // Keyed by code, so four entries at the end prove that the four faults have four different
    // codes. Two faults with one code would fall together and leave three.
    std::map<int, std::string> texts;
    RunSpec spec;
    spec.timeStep = 0;
    const int zeroStep = Load(land, spec, x, y);
    spec.timeStep = -5;
    // A negative step is the same fault as a step of 0 and must share its code.
    EXPECT_EQ(Load(land, spec, x, y), zeroStep);
    spec.timeStep = 60;
    spec.periods.clear();
    spec.periods = {};
    RunSpec noPeriods = spec;
    land.WriteLcp(Path("land.lcp"));
    std::string text = InputsText(RunSpec());
    // No burn periods: drop the count's lines.
    text.replace(text.find("VANTREL_BURN_PERIODS: 1\n"),
                 std::string("VANTREL_BURN_PERIODS: 1\n12 11 1000 1159\n").size(),
                 "VANTREL_BURN_PERIODS: 0\n");
    WriteText(Path("none.txt"), text);
    const int noBurn = engine->LoadVantrelInputs(Path("none.txt").c_str());
    std::string back = InputsText(RunSpec());
    // 28 is the length of the text searched for. The end at 09:00 falls before the 10:00 start of
    // the same day, while the burn period itself stays as it was.
    back.replace(back.find("VANTREL_END_TIME: 12 11 1159"), 28, "VANTREL_END_TIME: 12 11 0900");
    WriteText(Path("back.txt"), back);
    const int endFirst = engine->LoadVantrelInputs(Path("back.txt").c_str());
    const int missing = engine->LoadVantrelInputs(Path("nothing-here.txt").c_str());
    for (int code : {zeroStep, noBurn, endFirst, missing}) {
        EXPECT_NE(code, 1);
        texts[code] = engine->CommandFileError(code);
        EXPECT_FALSE(texts[code].empty());
    }
    EXPECT_EQ(texts.size(), 4u);
    // A launch after a failed load fails with a text; cancel is harmless before, after and then.
    engine->CancelVantrel();
    // The load before this one failed on a missing file, so the engine holds no usable inputs. The
    // launch has to answer with a code that has a text, and progress must not read as finished.
    const int rc = engine->LaunchVantrel();
    EXPECT_NE(rc, 1);
    EXPECT_FALSE(std::string(engine->CommandFileError(rc)).empty());
    engine->CancelVantrel();
    EXPECT_LT(engine->GetVantrelProgress(), 1.0);
    // Goes through a range of codes, used or not, so that a caller who prints the text for a
    // number never gets an empty message.
    for (int code = 1; code < 120; ++code)
        EXPECT_NE(engine->CommandFileError(code)[0], '\0');
    // An engine that has never been given a landscape: cancelling it must do nothing, and the
    // arrival grid is null until there is a result.
    CVantrel fresh;
    fresh.CancelVantrel();
    EXPECT_EQ(fresh.GetArrivalTimeGrid(), nullptr);
}

// Keywords no engine reads are said with their lines (the burn periods' lines counted), from the load
// on and after the launch; another engine's keyword stays quiet, and the fire is the one without them.
TEST_F(VantrelTest, LinesNoEngineReadsAreNamedAndTheFireIsAsWithoutThem) {
    TestLandscape land = FlatLandscape(20, 20, 1);
    const double x = land.west + 300, y = land.north - 300;
    RunSpec spec;
    ASSERT_EQ(Run(land, spec, x, y), 1);
    EXPECT_STREQ("", engine->GetRunWarnings());
    // Copied out, 20 * 20 cells, because the Load below destroys the engine that owns the grid. It
    // is compared bit for bit later, to show that the unread lines did not change the fire.
    const std::vector<double> arrival(engine->GetArrivalTimeGrid(), engine->GetArrivalTimeGrid() + 400);
    const std::string plain = InputsText(spec);
    const auto line = std::count(plain.begin(), plain.end(), '\n') + 1;
    spec.extra = "VANTREL_TIMESTPE: 30\nMTT_RESOLUTION: 30\nvantrel_spot_seed: 4\n";
    const std::string said =
        "Line " + std::to_string(line) +
        ": \"VANTREL_TIMESTPE: 30\" names nothing an engine reads; the line is not used.\nLine " +
        std::to_string(line + 2) +
        ": \"vantrel_spot_seed: 4\" names nothing an engine reads; the line is not used.\n";
    ASSERT_EQ(Load(land, spec, x, y), 1);
    EXPECT_EQ(said, engine->GetRunWarnings());
    ASSERT_EQ(engine->LaunchVantrel(), 1);
    EXPECT_EQ(said, engine->GetRunWarnings());
    EXPECT_EQ(arrival, std::vector<double>(engine->GetArrivalTimeGrid(), engine->GetArrivalTimeGrid() + 400));
}

// A line that does not read refuses the run with its file, line and value: a custom fuel model
// wherever it stands in its file, a moisture line read in part, a whole number written otherwise.
TEST_F(VantrelTest, ALineThatDoesNotReadRefusesTheRunWithItsFileLineAndValue) {
    TestLandscape land = FlatLandscape(20, 20, 1);
    // Run for its files: it leaves land.lcp and the ignition shapefile in place for the engines
    // made below, which get their own inputs text.
    ASSERT_EQ(Load(land, RunSpec(), land.west + 300, land.north - 300), 1);
    RunSpec spec;
    spec.ignition = Path("ignition.shp");
    const std::string good = InputsText(spec);
    ASSERT_TRUE(WriteText(Path("fuels.fmd"), "50 A 0.74 0 0 0 0 static 3500 1800 1500 1 12 8000 8000\n"
                                             "101 B 0.74 0 0 0 0 static 3500 1800 1500 1 12 8000 8000x\n"));
    const std::string inputs = Path("bad.txt");
    const std::string fuelRefusal = Path("fuels.fmd") + ": line 2: field 15, \"8000x\", is not a number";
    const struct {
        const char* name;
        std::string from, to, refusal;
    } cases[] = {
        {"a model's last value with a letter after it", "NUMBER_PROCESSORS",
         "CUSTOM_FUELS_FILE: fuels.fmd\nNUMBER_PROCESSORS", fuelRefusal},
        {"a letter for a digit in a moisture", "0 6 7 8 60 90 10", "0 6 7 8 60 90 1O",
         inputs + ", line 3: \"0 6 7 8 60 90 1O\": \"1O\" is not a whole number."},
        {"an eighth number in a moisture line", "0 6 7 8 60 90 10", "0 6 7 8 60 90 10 12",
         inputs + ", line 3: \"0 6 7 8 60 90 10 12\" does not hold a fuel model and 5 or 6 moistures."},
        {"a spot delay with a fraction", "VANTREL_SPOT_IGNITION_DELAY: 0",
         "VANTREL_SPOT_IGNITION_DELAY: 30.5", inputs + ", line 10: VANTREL_SPOT_IGNITION_DELAY: \"30.5\""},
        // A value out of its range is named where it stands.
        {"a distance resolution of 0", "VANTREL_DISTANCE_RES: 30", "VANTREL_DISTANCE_RES: 0",
         inputs + ", line 6: VANTREL_DISTANCE_RES: \"0\""},
        {"a spot probability above 1", "VANTREL_SPOT_PROBABILITY: 0.000", "VANTREL_SPOT_PROBABILITY: 1.5",
         inputs + ", line 9: VANTREL_SPOT_PROBABILITY: \"1.5\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = good;
        // Makes sure the text to swap is present, so that a changed fixture fails here with the
        // case's name and not with an exception from replace.
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        ASSERT_TRUE(WriteText(inputs, text));
        // A new engine for each case, so a refusal cannot be left over from the case before.
        CVantrel other;
        ASSERT_NE(other.SetLandscapeFile(Path("land.lcp").c_str()), 0);
        const int rc = other.LoadVantrelInputs(inputs.c_str());
        EXPECT_NE(rc, 1);
        EXPECT_NE(std::string(other.CommandFileError(rc)).find(c.refusal), std::string::npos)
            << other.CommandFileError(rc);
    }
#ifdef VANTREL_RUN_PATH
    // Repeats the first case through the command-line runner, built into the test only when its
    // path is defined. 17 is the length of NUMBER_PROCESSORS. Output and errors go to one log, so
    // it does not matter on which stream the runner prints the refusal.
    std::string text = good;
    text.replace(text.find("NUMBER_PROCESSORS"), 17, "CUSTOM_FUELS_FILE: fuels.fmd\nNUMBER_PROCESSORS");
    ASSERT_TRUE(WriteText(inputs, text));
    const std::string command = std::string(VANTREL_RUN_PATH) + " '" + Path("land.lcp") + "' '" + inputs +
                                "' '" + Path("out") + "' > '" + Path("log.txt") + "' 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream log(Path("log.txt"));
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(fuelRefusal), std::string::npos) << said;
#endif
}

// A whole number is written with digits after an optional sign in every engine's inputs file: 30.5
// is never cut to 30, and 30.0 is refused alike, naming the line.
TEST_F(VantrelTest, EveryEngineReadsAWholeNumberAlike) {
    TestLandscape land = FlatLandscape(20, 20, 1);
    ASSERT_EQ(Load(land, RunSpec(), land.west + 300, land.north - 300), 1);
    RunSpec spec;
    spec.ignition = Path("ignition.shp");
    const std::string growth = InputsText(spec);
    const std::string file = Path("whole.txt");
    // Each engine's reading of its file with the value in one whole-number setting: its refusal text,
    // empty when the file loaded or failed on something else.
    const struct {
        // The key as the refusal has to spell it. The function next to it writes an inputs file
        // for one engine with the given value, loads it and returns the text.
        const char* key;
        std::function<std::string(const std::string& value)> refusal;
    } readers[] = {
        {"NUMBER_PROCESSORS",
         [&](const std::string& value) {
             WriteText(file, "Quenlor-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90 10\n"
                             "NUMBER_PROCESSORS: " +
                                 value + "\n");
             CQuenlor q;
             q.SetLandscapeFile(Path("land.lcp").c_str());
             const int rc = q.CommandFileLoad(file.c_str());
             return rc == 1 ? std::string() : std::string(q.CommandFileError(rc));
         }},
        {"MTT_SPOT_DELAY",
         [&](const std::string& value) {
             // A bare file with only this setting, so the load may well fail on something else.
             // The text is returned whatever the code is, since the test looks only for the
             // setting's name and value in it. The SpatialZelom reader works the same way.
             WriteText(file, "Quenlor-Inputs-File-Version-1\nMTT_SPOT_DELAY: " + value + "\n");
             CMinTravelTime mtt;
             return std::string(mtt.CommandFileError(mtt.LoadMTTInputs(file.c_str())));
         }},
        {"VANTREL_SPOT_IGNITION_DELAY",
         [&](const std::string& value) {
             std::string text = growth;
             // 30 is the length of the text being replaced, the keyword with its default 0. The
             // rest of the growth inputs stays valid, so the engine has only the tried value to
             // object to.
             text.replace(text.find("VANTREL_SPOT_IGNITION_DELAY: 0"), 30,
                          "VANTREL_SPOT_IGNITION_DELAY: " + value);
             WriteText(file, text);
             CVantrel other;
             other.SetLandscapeFile(Path("land.lcp").c_str());
             const int rc = other.LoadVantrelInputs(file.c_str());
             return rc == 1 ? std::string() : std::string(other.CommandFileError(rc));
         }},
        {"FCCS_Layer_Number",
         [&](const std::string& value) {
             WriteText(file,
                       "#SpatialZelom-Inputs-File-Version-1\nFCCS_Layer_File: none.tif\nFCCS_Layer_Number: " +
                           value + "\nZELOM_TOTAL_CO2:\n");
             CSpatialZelom zelom;
             return std::string(zelom.GetErrorMessage(zelom.LoadInputsFile(file.c_str())));
         }},
    };
    // A sign is allowed. Fractions, exponents, a bare decimal point, trailing letters and a space
    // inside the number are not, even where the value would come out whole, as with 30.0 or 3e1.
    const struct {
        const char* value;
        bool whole;
    } values[] = {{"30", true},   {"+30", true}, {"30.5", false}, {"30.0", false},
                  {"3e1", false}, {"4.", false}, {"30x", false},  {"3 0", false}};
    for (const auto& reader : readers)
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(reader.key) + ": " + v.value);
            const std::string said = reader.refusal(v.value);
            const std::string named = std::string(reader.key) + ": \"" + v.value + "\"";
            // The setting must be named exactly when the value is not a whole number. For 30 and
            // +30 a failure for another reason is accepted, as long as the text does not blame
            // this setting.
            EXPECT_EQ(said.find(named) == std::string::npos, v.whole) << said;
            if (!v.whole) {
                EXPECT_NE(said.find(file + ", line "), std::string::npos) << said;
            }
        }
}

// Also run under ThreadSanitizer (a build with -fsanitize=thread in the compiler and linker flags) with
// OMP_THREAD_LIMIT=1 and TSAN_OPTIONS=suppressions=tests/engines/vantrel/tsan.supp: libgomp is not
// instrumented, so one-thread teams leave the checks to the polling and launching threads.
TEST_F(VantrelTest, CancelFromAnotherThreadEndsTheLaunchSoon) {
    // A grid of 12 km by 12 km and two full days of burning make a launch long enough that the
    // cancel arrives while it is still running.
    TestLandscape land = FlatLandscape(400, 400, 1);
    RunSpec spec;
    spec.periods = {{12, 10, 0, 24}, {12, 11, 0, 24}};
    spec.windSpeed = 15;
    ASSERT_EQ(Load(land, spec, land.west + 2000, land.north - 6000), 1);
    std::atomic<bool> done{false};
    std::atomic<int> rc{0};
    // The launch blocks, so it has a thread of its own. Nothing between here and the join may
    // leave the test early, because destroying a joinable thread ends the program; that is why the
    // checks in between use EXPECT and not ASSERT.
    std::thread worker([&] {
        rc = engine->LaunchVantrel();
        done = true;
    });
    // Waits until the fire is really growing. The second condition keeps the loop from spinning
    // for ever if the launch fails at once and progress never gets this far.
    while (engine->GetVantrelProgress() < 0.05 && !done)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int elapsed, month, day, hour, minute;
    // Reads the clock and, just below, the progress text while the other thread is writing them,
    // which is the use that has to work without a data race.
    engine->GetSimTimes(&elapsed, &month, &day, &hour, &minute);
    EXPECT_FALSE(std::string(engine->GetVantrelProgressText()).empty());
    engine->CancelVantrel();
    const auto asked = std::chrono::steady_clock::now();
    worker.join();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(done);
    EXPECT_NE(rc.load(), 1);
    EXPECT_LT(engine->GetVantrelProgress(), 1.0);
    // One second is what a user may wait after a cancel. The factor stretches it for builds with a
    // sanitizer, where the same work takes longer.
    EXPECT_LT(waited, 1.0 * testsupport::SanitizerSlowdown);
}

TEST_F(VantrelTest, ConiferPatchCrownsAndSpotsDownwindRepeatably) {
    // Timber litter under a low, dense canopy in strong wind.
    TestLandscape land = FlatLandscape(120, 200, 10);
    land.Fill(4, 70);  // cover %
    land.Fill(5, 200); // height 20 m (x10)
    land.Fill(6, 10);  // base height 1 m
    land.Fill(7, 25);  // bulk density 0.25 kg/m3 (x100)
    RunSpec spec;
    spec.windSpeed = 30;
    spec.humidity = 10;
    spec.temperature = 90;
    spec.timeStep = 30;
    spec.periods = {{12, 11, 10, 11}};
    spec.spotProbability = 0.3;
    spec.minSpotDistance = 60;
    // A fixed seed makes the spotting draws repeatable, which the second half of the test depends
    // on.
    spec.extra = "VANTREL_SPOTTING_SEED: 1234\n";
    const double x0 = land.west + 30 * 30, y0 = land.north - 60 * 30;
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    const double* crown = engine->GetCrownFireActivityGrid();
    int active = 0;
    for (int i = 0; i < 120 * 200; ++i)
        active += crown[i] == 3;
    EXPECT_GT(active, 0);
    EXPECT_EQ(engine->GetSpottingSeedUsed(), 1234);
    CVantrelSpots* spots = engine->GetFireSpots();
    ASSERT_GT(spots->GetNumSpots(), 0);
    std::vector<double> landings;
    for (int i = 0; i < spots->GetNumSpots(); ++i) {
        CVantrelSpot* s = spots->GetSpot(i);
        // The landing point may fall one 30 m step upwind of the launch point, the size of the
        // spot grid, but no farther.
        EXPECT_GE(s->GetLandX(), s->GetLaunchX() - 30); // the wind blows from the west
        EXPECT_GE(s->GetLandTime(), s->GetLaunchTime());
        // Kept as values, because the spot objects belong to the engine and go with it when Run is
        // called again.
        landings.push_back(s->GetLandX());
    }
    ASSERT_EQ(engine->WriteSpotDataFile(Path("spots.csv").c_str()), 1);
    std::ifstream csv(Path("spots.csv"));
    std::string header;
    std::getline(csv, header);
    // rfind with position 0 tests whether the header starts with this text; the remaining columns
    // are left open.
    EXPECT_EQ(header.rfind("Spot,LaunchX", 0), 0u);

    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    spots = engine->GetFireSpots();
    ASSERT_EQ(static_cast<size_t>(spots->GetNumSpots()), landings.size());
    // Compared exactly: with the same seed and inputs the second run must give the same spots in
    // the same order, not just about as many.
    for (int i = 0; i < spots->GetNumSpots(); ++i)
        EXPECT_EQ(spots->GetSpot(i)->GetLandX(), landings[static_cast<size_t>(i)]);
}

// Embers fly on the wind of the cell they leave: atmosphere grids blowing from the south at 30 mi/h
// while the station reports a light westerly carry them north, no farther than the torching trees of
// that wind (the set-up the basic engine's maximum spot distance uses) can loft them.
TEST_F(VantrelTest, EmbersFlyOnTheCellsWindAsFarAsItsTorchingTreesLoftThem) {
    TestLandscape land = FlatLandscape(200, 120, 10);
    land.Fill(4, 70);  // cover %
    land.Fill(5, 200); // height 20 m (x10)
    land.Fill(6, 10);  // base height 1 m
    land.Fill(7, 25);  // bulk density 0.25 kg/m3 (x100)
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    // Writes a uniform grid whose 120 m cells each cover 4 by 4 landscape cells, with its origin
    // at the north-west corner and a negative y step. The dataset is closed when the lambda ends,
    // which flushes the file before the engine reads it.
    auto grid = [&](const std::string& name, float value) {
        std::unique_ptr<GDALDataset> ds(
            driver->Create(Path(name).c_str(), land.cols / 4, land.rows / 4, 1, GDT_Float32, nullptr));
        ASSERT_TRUE(ds);
        double gt[6] = {land.west, 120, 0, land.north, 0, -120};
        ds->SetGeoTransform(gt);
        std::vector<float> cells(static_cast<size_t>(land.cols / 4) * (land.rows / 4), value);
        ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, land.cols / 4, land.rows / 4, cells.data(),
                                                 land.cols / 4, land.rows / 4, GDT_Float32, 0, 0),
                  CE_None);
    };
    grid("speed.tif", 30);
    grid("direction.tif", 180);
    // The only entry is for 09:00, an hour before burning starts, so these winds are in force from
    // the first step on.
    ASSERT_TRUE(WriteText(Path("winds.atm"), "ENGLISH\n12 11 0900 speed.tif direction.tif\n"));
    RunSpec spec;
    spec.windSpeed = 3;
    spec.humidity = 10;
    spec.temperature = 90;
    spec.timeStep = 30;
    spec.periods = {{12, 11, 10, 11}};
    spec.spotProbability = 0.5;
    spec.minSpotDistance = 60;
    spec.extra = "VANTREL_SPOTTING_SEED: 99\nVANTREL_ATM_FILE: " + Path("winds.atm") + "\n";
    const double x0 = land.west + 60 * 30, y0 = land.north - 160 * 30;
    ASSERT_EQ(Run(land, spec, x0, y0), 1) << engine->CommandFileError(1);
    // The same torching trees as in the landscape: active crown fire, 20 m tall, 70 percent cover
    // and the grids' 30 mi/h. Using the station's 3 mi/h here would give the wrong limit.
    const fs::TorchingTreeSpot active = fs::SpotFromTorchingTrees(fs::CellTorchingTrees(true, 20, 70, 30));
    const double maxM = active.maxSpotDistanceMi * fs::kFeetPerMile * fs::kMetersPerFoot;
    CVantrelSpots* spots = engine->GetFireSpots();
    ASSERT_GT(spots->GetNumSpots(), 0);
    for (int i = 0; i < spots->GetNumSpots(); ++i) {
        const CVantrelSpot* s = spots->GetSpot(i);
        const double dx = s->GetLandX() - s->GetLaunchX(), dy = s->GetLandY() - s->GetLaunchY();
        EXPECT_LT(std::fabs(dx), 30) << i; // north, on the spot grid
        // The minimum spot distance of 60 m, less one 30 m step of the spot grid by which a
        // landing may shift. The check against the longest distance allows the same step the other
        // way.
        EXPECT_GT(dy, 60 - 30) << i;
        EXPECT_LT(std::hypot(dx, dy), maxM + 30) << i;
    }
}

// Head distance of the fire at t minutes along the x axis: the front's largest x less the ignition's.
double HeadAt(const std::vector<Shape>& shapes, double t, double x0) {
    // With no shape at that time the result stays hugely negative, so a missing perimeter fails
    // the comparison instead of passing as a short run. It suits only fires driven towards +x.
    double maxX = -1e300;
    for (const Shape& s : shapes)
        if (std::fabs(s.elapsed - t) < 1e-6 && s.type == "Expanding Fire")
            maxX = std::max(maxX, s.box.MaxX);
    return maxX - x0;
}

TEST_F(VantrelTest, AccelerationFollowsThePointSourceBuildUp) {
    // A point fire builds up to its equilibrium rate as 1 - exp(-0.115 t) (McAlpine and Wakimoto 1991):
    // its head has travelled R (t - (1 - exp(-0.115 t)) / 0.115) after t minutes.
    TestLandscape land = FlatLandscape(120, 200, 1);
    const double x0 = land.west + 40.5 * 30, y0 = land.north - 60.5 * 30;
    RunSpec spec;
    // Steps of 10 minutes, because perimeters are looked up at 10, 20 and 60 and a time between
    // steps would have none.
    spec.timeStep = 10;
    spec.distanceRes = 5;
    spec.perimeterRes = 10;
    spec.periods = {{12, 11, 10, 11}};
    spec.windSpeed = 5;
    const double rate = ExpectedEllipse(1, 5).head;
    spec.acceleration = true;
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    // Read into memory before the next Run and the next Perimeters(), which writes over the same
    // shapefile.
    const std::vector<Shape> built = Perimeters();
    spec.acceleration = false;
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    const std::vector<Shape> steady = Perimeters();
    for (double t : {10.0, 20.0, 60.0}) {
        // At 10 minutes 1 - exp(-1.15) is 0.683, and divided by 0.115 that is 5.94 minutes lost,
        // so the head has gone 4.06 minutes' worth, some 41 percent of the steady run. At 60
        // minutes the loss has levelled off at 8.7 minutes.
        const double expected = rate * (t - (1 - std::exp(-0.115 * t)) / 0.115);
        EXPECT_NEAR(HeadAt(built, t, x0), expected, std::max(0.05 * expected, 5.0)) << t;
        EXPECT_NEAR(HeadAt(steady, t, x0), rate * t, std::max(0.03 * rate * t, 5.0)) << t;
    }
    // Early on the difference is large; late the build-up has cost a fixed 1/0.115 minutes of head fire.
    EXPECT_LT(HeadAt(built, 10, x0), 0.5 * HeadAt(steady, 10, x0));
}

TEST_F(VantrelTest, AnyCountOfThreadsGivesTheSameBits) {
    // Patches of fast and slow fuels fold the front, so rings cross themselves, drop bunched vertices
    // and grow past the size at which the team shares the vertices.
    TestLandscape land = FlatLandscape(160, 160, 1);
    // Patches of 12 by 12 cells, with a product term in the index so that the pattern does not
    // simply repeat along diagonals. At row 12 and column 24 the index is (7 + 6 + 2) % 6 = 3,
    // which is fuel 1.
    static const int fuels[] = {1, 3, 8, 1, 2, 10};
    for (int r = 0; r < 160; ++r)
        for (int c = 0; c < 160; ++c)
            land.Set(3, r, c, fuels[((r / 12) * 7 + (c / 12) * 3 + (r / 12) * (c / 12)) % 6]);
    RunSpec spec;
    spec.timeStep = 30;
    spec.distanceRes = 10;
    spec.perimeterRes = 10;
    spec.acceleration = true;
    spec.periods = {{12, 11, 10, 14}};
    std::vector<double> first;
    std::string firstShapes;
    // The single-thread run must come first, since it fills the reference that the others are
    // compared with.
    for (int threads : {1, 3, 8}) {
        spec.processors = threads;
        ASSERT_EQ(Run(land, spec, land.west + 50.5 * 30, land.north - 80.5 * 30), 1);
        // If the front had few vertices, the work might never be shared among threads and the
        // comparison would prove nothing.
        ASSERT_GT(engine->GetTotalVertices(), 600);
        const double* arrival = engine->GetArrivalTimeGrid();
        std::vector<double> grid(arrival,
                                 arrival + static_cast<size_t>(engine->GetNumRows()) * engine->GetNumCols());
        ASSERT_EQ(engine->WritePerimetersShapeFile(Path("perimeters.shp").c_str()), 1);
        // Compares the bytes of the .shp only. The .dbf is left out because its header carries the
        // date of the last update.
        std::ifstream in(Path("perimeters.shp"), std::ios::binary);
        const std::string shapes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (threads == 1) {
            first = grid;
            firstShapes = shapes;
            continue;
        }
        ASSERT_EQ(grid.size(), first.size());
        // Comparing memory is stricter than ==, which takes 0.0 and -0.0 as equal. Even a
        // different order of additions between threads would show up here.
        EXPECT_EQ(std::memcmp(grid.data(), first.data(), grid.size() * sizeof(double)), 0) << threads;
        EXPECT_EQ(shapes, firstShapes) << threads;
    }
}

TEST_F(VantrelTest, RosAdjustmentScalesTheSpreadOfItsFuelModel) {
    TestLandscape land = FlatLandscape(100, 200, 1);
    // The whole landscape is set to model 1 before the southern 40 rows become model 2. The
    // ignition is in row 30, so the boundary lies 30 rows, 900 m, to its south, and the head runs
    // east over model 1 alone.
    land.Fill(3, 1);
    // The southern half is fuel model 2, unadjusted.
    for (int r = 60; r < 100; ++r)
        for (int c = 0; c < 200; ++c)
            land.Set(3, r, c, 2);
    const double x0 = land.west + 40.5 * 30, y0 = land.north - 30.5 * 30;
    RunSpec spec;
    spec.timeStep = 30;
    spec.windSpeed = 5;
    spec.periods = {{12, 11, 10, 11}};
    const double rate = ExpectedEllipse(1, 5).head;
    struct Case {
        const char* file;
        double factor; // of the head rate; 0 when the file is refused
    };
    // A line is read whole: a factor with anything after its number, or a word after the factor, refuses
    // the file with its line.
    for (const Case& c : {Case{"1 0.5\n2 3.0\n", 0.5}, Case{"# models\n1 2\n", 2.0}, Case{"1 -1\n", 0.0},
                          Case{"0 1.5\n", 0.0}, Case{"\n1 1.5x\n", 0.0}, Case{"\n1 2 4\n", 0.0},
                          Case{"\n1 2 ; fast\n", 0.0}}) {
        ASSERT_TRUE(WriteText(Path("adjust.ros"), c.file));
        spec.extra = "ROS_ADJUST_FILE: " + Path("adjust.ros") + "\n";
        const int rc = Load(land, spec, x0, y0);
        if (c.factor == 0) {
            EXPECT_NE(rc, 1) << c.file;
            const std::string error = engine->CommandFileError(rc);
            EXPECT_NE(error.find("ROS adjustment"), std::string::npos);
            const std::string line = c.file[0] == '\n' ? ", line 2: \"" : ", line 1: \"";
            EXPECT_NE(error.find(Path("adjust.ros") + line), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(rc, 1) << c.file;
        ASSERT_EQ(engine->LaunchVantrel(), 1);
        const double head = HeadAt(Perimeters(), 60, x0);
        EXPECT_NEAR(head, c.factor * rate * 60, std::max(0.03 * c.factor * rate * 60, 30.0)) << c.file;
        const double* ros = engine->GetRateOfSpreadGrid();
        // The cell the head should reach after 30 minutes. With a factor of 2 and a rate of 10
        // m/min it runs 20 m/min, goes 600 m and stands 20 columns east of column 40, in column
        // 60. The recorded rate there must be the adjusted one.
        const size_t headCell =
            static_cast<size_t>(30) * 200 + 40 + static_cast<int>(c.factor * rate * 30 / 30);
        EXPECT_NEAR(ros[headCell], c.factor * rate, 0.06 * c.factor * rate) << c.file;
    }
    spec.extra = "ROS_ADJUST_FILE: " + Path("no-such.ros") + "\n";
    EXPECT_NE(Load(land, spec, x0, y0), 1);
}

TEST_F(VantrelTest, DailyWeatherAndWindFilesDriveTheRun) {
    // No stream: daily weather lines and a wind file whose wind turns from the north at noon.
    TestLandscape land = FlatLandscape(200, 200, 1);
    const double x0 = land.west + 100.5 * 30, y0 = land.north - 100.5 * 30;
    RunSpec spec;
    spec.timeStep = 60;
    spec.periods = {{12, 11, 10, 14}};
    spec.ignition = Path("ignition.shp");
    std::string text = InputsText(spec);
    // Cuts the hourly stream off the end of the text, which works because the fixture writes it
    // last. Daily weather and a wind file take its place.
    text.resize(text.find("RAWS_ELEVATION"));
    text += "WEATHER_DATA: 12\n";
    for (int d = 1; d <= 12; ++d)
        text += "12 " + std::to_string(d) + " 0 500 1500 70 70 30 30 0\n";
    text += "WEATHER_DATA_UNITS: English\nWIND_DATA: 5\n12 10 0000 0 0 0\n12 11 0000 0 0 0\n"
            "12 11 1000 8 270 0\n12 11 1200 8 0 0\n12 12 0000 0 0 0\nWIND_DATA_UNITS: English\n";
    // The files are written and loaded by hand here, since Load would build its inputs text from
    // the spec and bring the stream back.
    ASSERT_TRUE(land.WriteLcp(Path("land.lcp")));
    ASSERT_TRUE(WriteShapes(Path("ignition.shp"), wkbPoint, {{{x0, y0}}}));
    ASSERT_TRUE(WriteText(Path("daily.txt"), text));
    engine = std::make_unique<CVantrel>();
    ASSERT_NE(engine->SetLandscapeFile(Path("land.lcp").c_str()), 0);
    const int rc = engine->LoadVantrelInputs(Path("daily.txt").c_str());
    ASSERT_EQ(rc, 1) << engine->CommandFileError(rc);
    ASSERT_EQ(engine->LaunchVantrel(), 1);
    const std::vector<Shape> shapes = Perimeters();
    const Ellipse e = ExpectedEllipse(1, 8);
    const Shape* noon = nullptr;
    const Shape* end = nullptr;
    for (const Shape& s : shapes) {
        if (s.type != "Expanding Fire")
            continue;
        if (s.elapsed == 120)
            noon = &s;
        if (s.elapsed == 240)
            end = &s;
    }
    // Either pointer stays null if its perimeter is missing, and the checks below read through
    // both.
    ASSERT_TRUE(noon && end);
    // Two hours east, then two hours south: the east edge stays and the south edge runs away.
    EXPECT_NEAR(noon->box.MaxX - x0, e.head * 120, std::max(0.05 * e.head * 120, 30.0));
    // By noon only the flank has moved south, so that edge is still close. In the two hours that
    // follow it must gain most of a head run, while the eastern edge, now a flank, may add only a
    // little.
    EXPECT_LT(y0 - noon->box.MinY, 0.5 * e.head * 120);
    EXPECT_GT(y0 - end->box.MinY, 0.8 * e.head * 120);
    EXPECT_LT(end->box.MaxX - noon->box.MaxX, 0.3 * e.head * 120);
}

// The sample landscape with its stream and a run of two hours in each of wind modes 0, 4 and 5.
class VantrelSampleTest : public VantrelTest {
protected:
    // Writes the sample landscape, the ignition and the inputs, and returns the path of the
    // inputs. It also sets west, north, rows and cols, which BurnedCells and the wind grid checks
    // read, so it has to run before them; RunSample takes care of that.
    std::string SampleInputs(const std::string& extra) {
        std::string error;
        const sample::Landscape land = sample::BuildLandscape(1);
        EXPECT_TRUE(sample::WriteLandscape(land, Path("sample.lcp"), error)) << error;
        west = land.west;
        north = land.north;
        cols = land.columns;
        rows = land.rows;
        // Ignition in the middle on burnable fuel.
        double ix = west + cols * 15.0, iy = north - rows * 15.0;
        // Looks through 20 rows and 10 columns just west of the centre, one column after another,
        // for the first fuel between 1 and 13. Step 25, for example, is 5 rows above and 9 columns
        // left of the middle. If none is found the ignition stays at the centre.
        for (int k = 0; k < 200; ++k) {
            const int r = rows / 2 + k % 20 - 10, c = cols / 2 + k / 20 - 10;
            const int fuel = land.At(sample::FuelModel, r, c);
            if (fuel >= 1 && fuel <= 13) {
                ix = west + (c + 0.5) * 30;
                iy = north - (r + 0.5) * 30;
                break;
            }
        }
        EXPECT_TRUE(WriteShapes(Path("ignition.shp"), wkbPoint, {{{ix, iy}}}));
        const std::vector<sample::WeatherRecord> weather = sample::BuildWeather(1);
        const sample::WeatherRecord& first = weather.front();
        // The first afternoon of the stream.
        const int month = first.month, day = first.day;
        char line[256];
        std::string t = "Vantrel-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90 10\n\n"
                        "VANTREL_TIMESTEP: 60\nVANTREL_DISTANCE_RES: 30\nVANTREL_PERIMETER_RES: 60\n"
                        "VANTREL_SPOT_GRID_RESOLUTION: 30\nVANTREL_SPOT_PROBABILITY: 0.000\n"
                        "VANTREL_SPOT_IGNITION_DELAY: 0\nVANTREL_MINIMUM_SPOT_DISTANCE: 0\n"
                        "VANTREL_ACCELERATION_ON: 0\nVANTREL_FILL_BARRIERS: 0\nVANTREL_BURN_PERIODS: 1\n";
        // The period takes its date from the first weather record, so a different sample stream
        // moves the run along with it. From 1300 to 1459 with the last minute included is two
        // hours.
        std::snprintf(line, sizeof line,
                      "%d %d 1300 1459\nVANTREL_START_TIME: %d %d 1300\n"
                      "VANTREL_END_TIME: %d %d 1459\n",
                      month, day, month, day, month, day);
        t += line;
        t += "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: Finney\nNUMBER_PROCESSORS: 4\n";
        t += "VANTREL_IGNITION_FILE: " + Path("ignition.shp") + "\n";
        // The number after RAWS announces how many records follow, so it is taken from the same
        // list that the loop writes.
        std::snprintf(line, sizeof line, "RAWS_ELEVATION: %d\nRAWS_UNITS: English\nRAWS: %zu\n",
                      sample::WeatherElevationFeet, weather.size());
        t += line;
        for (const sample::WeatherRecord& w : weather) {
            // The hour is written with two digits and 00 after it, so hour 9 becomes 0900 and
            // matches the hhmm form of the other times.
            std::snprintf(line, sizeof line, "%d %d %d %02d00 %d %d %.2f %d %d %d \n", w.year, w.month, w.day,
                          w.hour, w.temperature, w.humidity, w.precipitation, w.windSpeed, w.windDirection,
                          w.cloudCover);
            t += line;
        }
        t += extra;
        EXPECT_TRUE(WriteText(Path("inputs.txt"), t));
        return Path("inputs.txt");
    }
    int RunSample(const std::string& extra, int windSolverIterations = 0) {
        const std::string inputs = SampleInputs(extra);
        engine = std::make_unique<CVantrel>();
        // Set before the inputs are loaded and the launch solves the winds. The default of 0
        // leaves the solver its own limit, and only the test on unfinished solves asks for a cap.
        engine->SetWindSolverIterations(windSolverIterations);
        EXPECT_NE(engine->SetLandscapeFile(Path("sample.lcp").c_str()), 0);
        int rc = engine->LoadVantrelInputs(inputs.c_str());
        if (rc == 1)
            rc = engine->LaunchVantrel();
        return rc;
    }
    // Counts the cells that have an arrival time. It reads rows and cols as set by SampleInputs
    // and needs a launch that succeeded.
    double BurnedCells() {
        const double* arrival = engine->GetArrivalTimeGrid();
        double n = 0;
        for (int i = 0; i < rows * cols; ++i)
            n += arrival[i] != -9999;
        return n;
    }
    double west = 0, north = 0;
    int rows = 0, cols = 0;
};

TEST_F(VantrelSampleTest, StreamWindsBurnTheSampleLandscape) {
    const int rc = RunSample("");
    ASSERT_EQ(rc, 1) << engine->CommandFileError(rc);
    EXPECT_GT(BurnedCells(), 20);
    EXPECT_EQ(engine->GetVantrelProgress(), 1.0);
    // No terrain winds were asked for, so the series is empty and even index 0 gives a null
    // pointer.
    EXPECT_EQ(engine->GetNumZephyrionGrids(), 0);
    EXPECT_EQ(engine->GetZephyrionSpeedGrid(0), nullptr);
}

TEST_F(VantrelSampleTest, TerrainWindsMakeASeriesOfGridsSouthernRowFirst) {
    for (const bool diurnal : {false, true}) {
        const int rc = RunSample(std::string("GRIDDED_WINDS_GENERATE: Yes\nGRIDDED_WINDS_RESOLUTION: 120\n") +
                                 (diurnal ? "GRIDDED_WINDS_DIURNAL: Yes\n" : ""));
        ASSERT_EQ(rc, 1) << engine->CommandFileError(rc);
        EXPECT_GT(BurnedCells(), 20);
        const int n = engine->GetNumZephyrionGrids();
        ASSERT_GE(n, 1) << diurnal;
        const int wr = engine->GetNumZephyrionRows(), wc = engine->GetNumZephyrionCols();
        // Rounds up, so that wind cells of 120 m cover the whole landscape: 100 rows of 30 m need
        // 25 of them and 101 rows need 26.
        EXPECT_EQ(wr, (rows * 30 + 119) / 120);
        EXPECT_EQ(wc, (cols * 30 + 119) / 120);
        EXPECT_EQ(engine->GetZephyrionResolution(), 120);
        EXPECT_EQ(engine->GetZephyrionXLLCorner(), west);
        // The wind grid hangs from the northern edge, so when the last row sticks out its lower
        // corner lies south of the landscape. It is therefore computed from north and the number
        // of wind rows.
        EXPECT_NEAR(engine->GetZephyrionYLLCorner(), north - wr * 120.0, 1e-6);
        std::vector<double> ends(static_cast<size_t>(n));
        engine->GetZephyrionGridEndTimes(n, ends.data());
        // End times must strictly increase. The last may miss 120 by about a minute, because the
        // period is written as ending at 1459.
        for (int i = 1; i < n; ++i)
            EXPECT_GT(ends[static_cast<size_t>(i)], ends[static_cast<size_t>(i - 1)]);
        EXPECT_NEAR(ends.back(), 120, 1.01);
        std::vector<float> speeds(static_cast<size_t>(n));
        std::vector<int16_t> directions(static_cast<size_t>(n));
        // Filled with impossible values so that an entry the engine left alone is noticed. The
        // temperature is checked only for the run with surface heating.
        std::vector<int> temperatures(static_cast<size_t>(n), -1000), clouds(static_cast<size_t>(n), -1);
        engine->GetZephyrionInput(n, speeds.data(), directions.data(), temperatures.data(), clouds.data());
        std::vector<std::array<char, 32>> texts(static_cast<size_t>(n));
        std::vector<char*> pointers;
        // The engine writes each text into a 32-character buffer owned by the test. The pointers
        // lead into texts, so that vector must not grow after this loop.
        for (auto& t : texts)
            pointers.push_back(t.data());
        engine->GetZephyrionGridDateTimes(n, pointers.data());
        EXPECT_EQ(std::string(texts[0].data()).substr(0, 6).size(), 6u);
        EXPECT_NE(std::string(texts[0].data()).find("13:00"), std::string::npos) << texts[0].data();
        if (diurnal) {
            EXPECT_GT(temperatures[0], -100);
        }
        for (int i = 0; i < n; ++i) {
            float** speed = engine->GetZephyrionSpeedGrid(i);
            int16_t** direction = engine->GetZephyrionDirGrid(i);
            ASSERT_TRUE(speed && direction);
            // Southern row first: each next row pointer is one row earlier in the northern-first block.
            EXPECT_EQ(speed[0] - speed[1], wc);
            EXPECT_EQ(direction[wr - 2] - direction[wr - 1], wc);
            float low = 1e9f, high = -1e9f;
            for (int r = 0; r < wr; ++r)
                for (int c = 0; c < wc; ++c) {
                    low = std::min(low, speed[r][c]);
                    high = std::max(high, speed[r][c]);
                    ASSERT_GE(direction[r][c], 0);
                    ASSERT_LT(direction[r][c], 360);
                }
            // The terrain makes the wind vary around the station's.
            EXPECT_LT(low, high);
            EXPECT_GE(low, 0);
        }
        // One past the last grid must give null, just as index 0 does when there are no grids.
        EXPECT_EQ(engine->GetZephyrionSpeedGrid(n), nullptr);
    }
}

// Solves capped at one iteration stop short of their tolerance: the launch says so with the worst
// residual reached (and, with surface heating, how many of the hourly solves fell short), and burns
// on those winds; an uncapped launch has nothing to say.
TEST_F(VantrelSampleTest, TerrainWindsShortOfTheirToleranceAreTold) {
    for (const bool diurnal : {false, true}) {
        SCOPED_TRACE(diurnal);
        const std::string extra =
            std::string("GRIDDED_WINDS_GENERATE: Yes\nGRIDDED_WINDS_RESOLUTION: 120\n") +
            (diurnal ? "GRIDDED_WINDS_DIURNAL: Yes\n" : "");
        ASSERT_EQ(RunSample(extra, 1), 1);
        EXPECT_GT(BurnedCells(), 20);
        const std::string warning = engine->GetRunWarnings();
        // The series has one grid for each solve, and that number decides which of the two
        // wordings is expected: a run with heating that needed only one solve is told like a run
        // without.
        const int solves = engine->GetNumZephyrionGrids();
        const std::regex text(
            diurnal && solves > 1
                ? "Terrain winds did not converge in " + std::to_string(solves) +
                      " solves: the worst stopped after 1 iterations with the largest cell "
                      "divergence at ([0-9.e+-]+) of the cell's inflow \\(tolerance 1e-07\\)\\. "
                      "The winds are used as they are\\.\n"
                : "Terrain winds did not converge: the solve stopped after [12] iterations with "
                  "the largest cell divergence at ([0-9.e+-]+) of the cell's inflow \\(tolerance "
                  "1e-07\\)\\. The winds are used as they are\\.\n");
        std::smatch match;
        // The whole warning has to match, so an additional message of another kind would fail too.
        // The captured number is the residual, which must be above the tolerance or there would
        // have been nothing to report.
        ASSERT_TRUE(std::regex_match(warning, match, text)) << warning;
        EXPECT_GT(std::stod(match[1].str()), 1e-7);

        // The same inputs without the cap. This shows that the warning came from the short solve
        // and not from the landscape or the settings.
        ASSERT_EQ(RunSample(extra), 1);
        EXPECT_STREQ("", engine->GetRunWarnings());
    }
}

TEST_F(VantrelSampleTest, AtmosphereGridsResolveBesideTheAtmFile) {
    // Two uniform grid pairs in a folder of their own; names in the .atm file are relative to it.
    stdfs::create_directories(dir / "atm");
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    std::string error;
    const sample::Landscape land = sample::BuildLandscape(1);
    auto grid = [&](const std::string& name, float value) {
        std::unique_ptr<GDALDataset> ds(driver->Create(Path("atm/" + name).c_str(), land.columns / 4,
                                                       land.rows / 4, 1, GDT_Float32, nullptr));
        ASSERT_TRUE(ds);
        double gt[6] = {land.west, 120, 0, land.north, 0, -120};
        ds->SetGeoTransform(gt);
        std::vector<float> cells(static_cast<size_t>(land.columns / 4) * (land.rows / 4), value);
        ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, land.columns / 4, land.rows / 4,
                                                 cells.data(), land.columns / 4, land.rows / 4, GDT_Float32,
                                                 0, 0),
                  CE_None);
    };
    grid("s1.tif", 5);
    grid("d1.tif", 270);
    grid("s2.tif", 15);
    grid("d2.tif", 180);
    const std::vector<sample::WeatherRecord> weather = sample::BuildWeather(1);
    char text[256];
    // The first pair is in force from before the 13:00 start, and the second takes over at 14:00,
    // halfway through the run, so the engine has to open both pairs.
    std::snprintf(text, sizeof text,
                  "WINDS_AND_CLOUDS\nENGLISH\n%d %d 1200 s1.tif d1.tif\n%d %d 1400 s2.tif d2.tif\n",
                  weather.front().month, weather.front().day, weather.front().month, weather.front().day);
    ASSERT_TRUE(WriteText(Path("atm/run.atm"), text));
    const int rc = RunSample("VANTREL_ATM_FILE: " + Path("atm/run.atm") + "\n");
    ASSERT_EQ(rc, 1) << engine->CommandFileError(rc);
    EXPECT_GT(BurnedCells(), 20);
    // A name that climbs out of the .atm file's folder is refused.
    std::snprintf(text, sizeof text, "ENGLISH\n%d %d 1200 ../atm/s1.tif d1.tif\n", weather.front().month,
                  weather.front().day);
    ASSERT_TRUE(WriteText(Path("atm/climb.atm"), text));
    EXPECT_NE(RunSample("VANTREL_ATM_FILE: " + Path("atm/climb.atm") + "\n"), 1);
}

#ifdef VANTREL_RUN_PATH
TEST_F(VantrelTest, RunnerWritesGeoTiffsPerimetersAndSpots) {
    TestLandscape land = FlatLandscape(60, 80, 1);
    RunSpec spec;
    // Only loaded at first, which puts the landscape and the inputs on disk for the runner, a
    // process of its own. The loaded engine is launched afterwards with the same inputs to supply
    // the values to compare with.
    ASSERT_EQ(Load(land, spec, land.west + 600, land.north - 900), 1);
    const std::string command = std::string(VANTREL_RUN_PATH) + " '" + Path("land.lcp") + "' '" +
                                Path("inputs.txt") + "' '" + Path("out") + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The same launch here: the files hold its grids, written strip by strip in the type of their values
    // (the last strip of 32 rows only partly filled).
    ASSERT_EQ(engine->LaunchVantrel(), 1);
    // Pairs each file with the grid it must hold and with its storage type. The crown fire and
    // ignition codes are whole numbers and are kept as 16-bit integers, the others as floats.
    const struct {
        const char* name;
        const double* cells;
        GDALDataType type;
    } files[] = {{"arrival.tif", engine->GetArrivalTimeGrid(), GDT_Float32},
                 {"flamelength.tif", engine->GetFlameLengthGrid(), GDT_Float32},
                 {"ros.tif", engine->GetRateOfSpreadGrid(), GDT_Float32},
                 {"intensity.tif", engine->GetFireLineIntensityGrid(), GDT_Float32},
                 {"heatarea.tif", engine->GetHeatPerUnitAreaGrid(), GDT_Float32},
                 {"spreaddir.tif", engine->GetSpreadDirectionGrid(), GDT_Float32},
                 {"crownfire.tif", engine->GetCrownFireActivityGrid(), GDT_Int16},
                 {"reaction.tif", engine->GetReactionIntensityGrid(), GDT_Float32},
                 {"ignition.tif", engine->GetIgnitionGrid(), GDT_Int16}};
    for (const auto& file : files) {
        std::unique_ptr<GDALDataset> ds(
            GDALDataset::Open(Path(std::string("out/") + file.name).c_str(), GDAL_OF_RASTER));
        ASSERT_TRUE(ds) << file.name;
        ASSERT_EQ(ds->GetRasterXSize(), 80);
        ASSERT_EQ(ds->GetRasterYSize(), 60);
        GDALRasterBand* band = ds->GetRasterBand(1);
        EXPECT_EQ(band->GetRasterDataType(), file.type) << file.name;
        std::vector<float> cells(80 * 60);
        ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 80, 60, cells.data(), 80, 60, GDT_Float32, 0, 0), CE_None);
        int burned = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            // The engine's doubles are narrowed in the same way as in the file, so equality can be
            // exact. Integer bands are converted to float by the read above.
            ASSERT_EQ(cells[i], static_cast<float>(file.cells[i])) << file.name << " cell " << i;
            burned += cells[i] != -9999;
        }
        EXPECT_GT(burned, 0) << file.name;
    }
    std::vector<float> strip(80 * 7);
    // Rows 55 to 61 would run past the last row, 59, so the request is refused as a whole and not
    // cut short. The next line asks for a grid number just past IgnitionGrid, with rows that do
    // exist.
    EXPECT_FALSE(engine->GetGridRows(CVantrel::ArrivalTimeGrid, 55, 7, strip.data()));
    EXPECT_FALSE(engine->GetGridRows(CVantrel::IgnitionGrid + 1, 0, 7, strip.data()));
    EXPECT_TRUE(stdfs::exists(Path("out/perimeters.shp")));
    EXPECT_TRUE(stdfs::exists(Path("out/perimeters.dbf")));
    EXPECT_TRUE(stdfs::exists(Path("out/spots.csv")));
}
#endif

} // namespace
