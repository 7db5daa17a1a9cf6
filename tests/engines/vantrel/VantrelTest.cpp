#include "engines/vantrel/Vantrel.h"
#include "engines/firescience/CellFire.h"
#include "engines/firescience/DeadFuelMoisture.h"
#include "engines/firescience/Units.h"
#include "tests/engines/vantrel/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace {

using namespace vantreltest;
namespace fs = firescience;
namespace stdfs = std::filesystem;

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
        dir =
            stdfs::temp_directory_path() / ("vantrel_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(dir);
        stdfs::create_directories(dir);
    }
    void TearDown() override { stdfs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // Landscape, point ignition and inputs; loads them into a new engine.
    int Load(const TestLandscape& land, RunSpec spec, double ix, double iy) {
        EXPECT_TRUE(land.WriteLcp(Path("land.lcp")));
        EXPECT_TRUE(WriteShapes(Path("ignition.shp"), wkbPoint, {{{ix, iy}}}));
        spec.ignition = Path("ignition.shp");
        EXPECT_TRUE(WriteText(Path("inputs.txt"), InputsText(spec)));
        engine = std::make_unique<CVantrel>();
        EXPECT_NE(engine->SetLandscapeFile(Path("land.lcp").c_str()), 0);
        return engine->LoadVantrelInputs(Path("inputs.txt").c_str());
    }
    int Run(const TestLandscape& land, const RunSpec& spec, double ix, double iy) {
        int rc = Load(land, spec, ix, iy);
        if (rc != 1)
            return rc;
        return engine->LaunchVantrel();
    }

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
            s.area = g->toPolygon()->get_Area();
            g->getEnvelope(&s.box);
            out.push_back(s);
        }
        return out;
    }
    // Burned area of the expanding fires at a time.
    double AreaAt(const std::vector<Shape>& shapes, double t) {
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
    double head, back, halfWidth;
};
Ellipse ExpectedEllipse(int fuel, double wind) {
    fs::FuelModelSet models;
    fs::FuelMoistures m = fs::FuelMoistures::FromPercent(6, 7, 8, 60, 90, 10);
    const double emc = fs::EquilibriumMoistureFraction(70, 30);
    m.dead1hFraction = m.dead10hFraction = emc;
    // The 100-h class is a few tenths of a percent from equilibrium after 10 days: close enough.
    m.dead100hFraction = emc + (0.08 - emc) * std::exp(-250.0 / 100.0);
    fs::PreparedFuel fuelBed(*models.Find(fuel), m);
    fs::CellInputs ci;
    ci.wind20ftMiPerH = wind;
    ci.windFromDeg = 270;
    const fs::CellFire f = fs::EvaluateCell(fuelBed, ci);
    const double k = fs::kMetersPerFoot;
    return {(f.surface.ellipseBFtPerMin + f.surface.ellipseCFtPerMin) * k,
            (f.surface.ellipseBFtPerMin - f.surface.ellipseCFtPerMin) * k, f.surface.ellipseAFtPerMin * k};
}

TEST_F(VantrelTest, PointFireOnUniformGroundGrowsTheAnalyticEllipse) {
    TestLandscape land = FlatLandscape(200, 300, 2);
    const double x0 = land.west + 80.5 * 30, y0 = land.north - 100.5 * 30;
    RunSpec spec;
    spec.timeStep = 30;
    ASSERT_EQ(Run(land, spec, x0, y0), 1) << engine->CommandFileError(Run(land, spec, x0, y0));
    EXPECT_EQ(engine->GetVantrelProgress(), 1.0);
    const Ellipse e = ExpectedEllipse(2, 10);
    const double t = 120;
    std::vector<Shape> shapes = Perimeters();
    const Shape* last = nullptr;
    for (const Shape& s : shapes)
        if (s.elapsed == t && s.type == "Expanding Fire")
            last = &s;
    ASSERT_NE(last, nullptr);
    auto near = [](double got, double want) { return std::fabs(got - want) <= std::max(0.02 * want, 30.0); };
    EXPECT_PRED2(near, last->box.MaxX - x0, e.head * t);
    EXPECT_PRED2(near, x0 - last->box.MinX, e.back * t);
    EXPECT_PRED2(near, (last->box.MaxY - last->box.MinY) / 2, e.halfWidth * t);
    const double area = fs::kPi * e.halfWidth * t * (e.head + e.back) / 2 * t;
    EXPECT_NEAR(last->area, area, 0.02 * area);
    // Steps every 30 minutes; the clock is that of the burn period.
    std::map<double, int> hours;
    for (const Shape& s : shapes)
        hours[s.elapsed] = s.hour;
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
    const int headCol = 80 + static_cast<int>(e.head * 60 / 30);
    const size_t head = static_cast<size_t>(100) * cols + headCol;
    EXPECT_NEAR(arrival[head], (headCol - 80) * 30.0 / e.head, 6.0);
    EXPECT_NEAR(ros[head], e.head, 0.05 * e.head);
    EXPECT_NEAR(direction[head], 90, 15);
    EXPECT_EQ(ignition[static_cast<size_t>(100) * cols + 80], 1);
    EXPECT_EQ(arrival[static_cast<size_t>(5) * cols + 5], -9999);
    EXPECT_GE(engine->GetNumCurrentFires(), 1);
    EXPECT_GT(engine->GetTotalVertices(), 8);
}

TEST_F(VantrelTest, TimeStepsAndResolutionsGiveTheSameArea) {
    TestLandscape land = FlatLandscape(200, 300, 1);
    const double x0 = land.west + 60 * 30, y0 = land.north - 100 * 30;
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
    ASSERT_GT(a60, 0);
    EXPECT_NEAR(a15, a60, 0.02 * a60);
    EXPECT_NEAR(a30, a60, 0.02 * a60);
    const double fine = areaWith(60, 15);
    EXPECT_NEAR(fine, a60, 0.03 * a60);
}

TEST_F(VantrelTest, BarrierStopsTheFireAndAGapLetsItThrough) {
    TestLandscape land = FlatLandscape(100, 150, 1);
    const double x0 = land.west + 30 * 30, y0 = land.north - 50 * 30;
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
    EXPECT_LT(maxX, barrierX);
    const double* arrival = engine->GetArrivalTimeGrid();
    for (int r = 0; r < 100; ++r)
        for (int c = 60; c < 150; ++c)
            ASSERT_EQ(arrival[static_cast<size_t>(r) * 150 + c], -9999) << r << " " << c;
    EXPECT_NE(arrival[static_cast<size_t>(50) * 150 + 55], -9999);

    // A gap of 300 m in the middle: the fire passes there only.
    const double gapLow = y0 - 150, gapHigh = y0 + 150;
    ASSERT_TRUE(WriteShapes(Path("gap.shp"), wkbLineString,
                            {{{barrierX, land.north + 10}, {barrierX, gapHigh}},
                             {{barrierX, gapLow}, {barrierX, land.north - 100 * 30 - 10}}}));
    spec.barrier = Path("gap.shp");
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    arrival = engine->GetArrivalTimeGrid();
    EXPECT_NE(arrival[static_cast<size_t>(50) * 150 + 62], -9999);
    // Beyond the barrier, a cell next to it far from the gap burns later than the gap cell.
    const size_t gapCell = static_cast<size_t>(50) * 150 + 61, farCell = static_cast<size_t>(10) * 150 + 61;
    if (arrival[farCell] != -9999) {
        EXPECT_GT(arrival[farCell], arrival[gapCell] + 30);
    }
}

TEST_F(VantrelTest, NoGrowthAndNoShapesOutsideBurnPeriods) {
    TestLandscape land = FlatLandscape(150, 150, 1);
    const double x0 = land.west + 75 * 30, y0 = land.north - 75 * 30;
    RunSpec spec;
    spec.periods = {{12, 11, 10, 20}, {12, 12, 10, 11}};
    spec.timeStep = 60;
    spec.windSpeed = 0;
    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    std::vector<Shape> shapes = Perimeters();
    for (const Shape& s : shapes)
        EXPECT_TRUE(s.elapsed <= 600 || s.elapsed >= 1440) << s.elapsed;
    const double evening = AreaAt(shapes, 600), morning = AreaAt(shapes, 1440);
    ASSERT_GT(evening, 0);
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
    Perimeters();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(Path("perimeters.shp").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    EXPECT_EQ(wkbFlatten(layer->GetGeomType()), wkbPolygon);
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    const std::pair<const char*, OGRFieldType> fields[] = {{"Month", OFTInteger},
                                                           {"Day", OFTInteger},
                                                           {"Hour", OFTInteger},
                                                           {"Elapsed_Mi", OFTReal},
                                                           {"Fire_Type", OFTString}};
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
    std::map<int, std::string> texts;
    RunSpec spec;
    spec.timeStep = 0;
    const int zeroStep = Load(land, spec, x, y);
    spec.timeStep = -5;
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
    const int rc = engine->LaunchVantrel();
    EXPECT_NE(rc, 1);
    EXPECT_FALSE(std::string(engine->CommandFileError(rc)).empty());
    engine->CancelVantrel();
    EXPECT_LT(engine->GetVantrelProgress(), 1.0);
    for (int code = 1; code < 120; ++code)
        EXPECT_NE(engine->CommandFileError(code)[0], '\0');
    CVantrel fresh;
    fresh.CancelVantrel();
    EXPECT_EQ(fresh.GetArrivalTimeGrid(), nullptr);
}

TEST_F(VantrelTest, CancelFromAnotherThreadEndsTheLaunchSoon) {
    TestLandscape land = FlatLandscape(400, 400, 1);
    RunSpec spec;
    spec.periods = {{12, 10, 0, 24}, {12, 11, 0, 24}};
    spec.windSpeed = 15;
    ASSERT_EQ(Load(land, spec, land.west + 2000, land.north - 6000), 1);
    std::atomic<bool> done{false};
    std::atomic<int> rc{0};
    std::thread worker([&] {
        rc = engine->LaunchVantrel();
        done = true;
    });
    while (engine->GetVantrelProgress() < 0.05 && !done)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int elapsed, month, day, hour, minute;
    engine->GetSimTimes(&elapsed, &month, &day, &hour, &minute);
    EXPECT_FALSE(std::string(engine->GetVantrelProgressText()).empty());
    engine->CancelVantrel();
    const auto asked = std::chrono::steady_clock::now();
    worker.join();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(done);
    EXPECT_NE(rc.load(), 1);
    EXPECT_LT(engine->GetVantrelProgress(), 1.0);
    EXPECT_LT(waited, 1.0);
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
        EXPECT_GE(s->GetLandX(), s->GetLaunchX() - 30); // the wind blows from the west
        EXPECT_GE(s->GetLandTime(), s->GetLaunchTime());
        landings.push_back(s->GetLandX());
    }
    ASSERT_EQ(engine->WriteSpotDataFile(Path("spots.csv").c_str()), 1);
    std::ifstream csv(Path("spots.csv"));
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header.rfind("Spot,LaunchX", 0), 0u);

    ASSERT_EQ(Run(land, spec, x0, y0), 1);
    spots = engine->GetFireSpots();
    ASSERT_EQ(static_cast<size_t>(spots->GetNumSpots()), landings.size());
    for (int i = 0; i < spots->GetNumSpots(); ++i)
        EXPECT_EQ(spots->GetSpot(i)->GetLandX(), landings[static_cast<size_t>(i)]);
}

#ifdef VANTREL_RUN_PATH
TEST_F(VantrelTest, RunnerWritesGeoTiffsPerimetersAndSpots) {
    TestLandscape land = FlatLandscape(60, 80, 1);
    RunSpec spec;
    ASSERT_EQ(Load(land, spec, land.west + 600, land.north - 900), 1);
    const std::string command = std::string(VANTREL_RUN_PATH) + " '" + Path("land.lcp") + "' '" +
                                Path("inputs.txt") + "' '" + Path("out") + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"arrival.tif", "ros.tif", "crownfire.tif", "ignition.tif"}) {
        std::unique_ptr<GDALDataset> ds(
            GDALDataset::Open(Path(std::string("out/") + name).c_str(), GDAL_OF_RASTER));
        ASSERT_TRUE(ds) << name;
        EXPECT_EQ(ds->GetRasterXSize(), 80);
        EXPECT_EQ(ds->GetRasterYSize(), 60);
    }
    EXPECT_TRUE(stdfs::exists(Path("out/perimeters.shp")));
    EXPECT_TRUE(stdfs::exists(Path("out/perimeters.dbf")));
    EXPECT_TRUE(stdfs::exists(Path("out/spots.csv")));
}
#endif

} // namespace
