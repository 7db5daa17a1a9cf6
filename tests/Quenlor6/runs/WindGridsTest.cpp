// A run's wind series and its gridded-wind series: capture from the wind model, save, reload.
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "engines/zephyrion/Zephyrion.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gdal_priv.h>

namespace {

namespace fs = std::filesystem;

// googletest builds a new fixture object for each test, so each test has its own directory object.
// A name passed to Write is reached again through P, and the tests hand the P form to the run and
// to GDAL.
class WindGridsTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return dir.File(name); }
    void Write(const std::string& name, const std::string& text) const { dir.Write(name, text); }
    testfiles::TestDir dir{"windgrids_"};
};

// The engine's getters, filled from the wind model: one neutral basis, any number of winds.
class SolverSource : public VantrelWindGridSource {
public:
    // Solves the neutral basis once, combines it for each wind, then builds the row-pointer tables
    // that the getters hand out. All the getters depend on this having run to its end, since none
    // of them computes a wind.
    SolverSource(const std::vector<zephyrion::DomainWind>& winds, bool diurnal) : diurnalWinds(diurnal) {
        zephyrion::Terrain t;
        t.grid = zephyrion::ComputeGridGeometry(500000, 3999100, 501200, 4000000, 60); // 15 x 20
        // The elevation depends on the column alone, so the terrain is a north-south ridge: 1080 m
        // at column 10, falling to about 1000.5 m at column 1. The second test relies on this
        // shape when it compares those two columns.
        for (int r = 0; r < t.grid.rows; ++r)
            for (int c = 0; c < t.grid.cols; ++c)
                t.elevationM.push_back(
                    static_cast<float>(1000 + 80 * std::exp(-std::pow((c - 10) / 4.0, 2))));
        t.vegetationHeightM.assign(t.grid.Cells(), 0.5f);
        t.canopyCover.assign(t.grid.Cells(), 0.0f);
        grid = t.grid;
        zephyrion::WindModel model(t, zephyrion::SolverOptions());
        // An EXPECT rather than an ASSERT, because a fatal assertion returns from its function and
        // googletest does not allow that in a constructor.
        EXPECT_EQ(model.SolveNeutralBasis(), zephyrion::SolveStatus::Ok);
        // Both vectors grow together, so index i means the same wind in the solved grids and in
        // the inputs reported by GetZephyrionInput.
        for (const auto& w : winds) {
            zephyrion::SurfaceWind out;
            model.CombineNeutral(w, out);
            surface.push_back(out);
            inputs.push_back(w);
        }
        // Engine rows run from the south.
        for (const auto& s : surface) {
            std::vector<float*> speedRows;
            std::vector<int16_t*> dirRows;
            // The range constructor converts each direction to int16_t, the cell type
            // GetZephyrionDirGrid must return.
            auto& dirs = directionCells.emplace_back(s.directionDeg.begin(), s.directionDeg.end());
            auto& speeds = speedCells.emplace_back(s.speedMph);
            for (int j = 0; j < grid.rows; ++j) {
                // The solved cells start with the north row, so the pointers are laid out in
                // reverse: with 15 rows of 20, j = 0 gives offset 280, the southernmost row, and j
                // = 14 gives offset 0. Only the pointers are flipped; the cells stay where they
                // are.
                const size_t north = static_cast<size_t>(grid.rows - 1 - j) * grid.cols;
                speedRows.push_back(speeds.data() + north);
                dirRows.push_back(dirs.data() + north);
            }
            // The pointers refer to the heap buffers of the inner vectors. Those buffers survive
            // when the outer vectors grow, because the inner vectors are moved, but resizing an
            // inner vector would leave the pointers dangling.
            speedRowPointers.push_back(speedRows);
            dirRowPointers.push_back(dirRows);
        }
    }
    int GetNumZephyrionCols() override { return grid.cols; }
    int GetNumZephyrionRows() override { return grid.rows; }
    int GetNumZephyrionGrids() override { return static_cast<int>(surface.size()); }
    double GetZephyrionResolution() override { return grid.cellSize; }
    double GetZephyrionXLLCorner() override { return grid.west; }
    double GetZephyrionYLLCorner() override { return grid.south; }
    // End times are minutes counted from the start, one hour per grid: 60, 120, 180 for three
    // winds.
    void GetZephyrionGridEndTimes(int n, double* times) override {
        for (int i = 0; i < n; ++i)
            times[i] = 60.0 * (i + 1);
    }
    // The air and cloud arrays are optional and skipped when null. Their values depend on the
    // index, so a mix-up between grids would show: grid 0 gets 70 and 0, grid 1 gets 71 and 10.
    void GetZephyrionInput(int n, float* speeds, int16_t* directions, int* air, int* cloud) override {
        for (int i = 0; i < n; ++i) {
            speeds[i] = static_cast<float>(inputs[i].speedMph);
            directions[i] = static_cast<int16_t>(inputs[i].directionDeg);
            if (air)
                air[i] = 70 + i;
            if (cloud)
                cloud[i] = 10 * i;
        }
    }
    int16_t** GetZephyrionDirGrid(int i) override { return dirRowPointers[i].data(); }
    float** GetZephyrionSpeedGrid(int i) override { return speedRowPointers[i].data(); }
    // Each text buffer must hold at least 32 chars. The hour matches the grid index, so grid 2
    // reads 07/15 15:00.
    void GetZephyrionGridDateTimes(int n, char** texts) override {
        for (int i = 0; i < n; ++i)
            std::snprintf(texts[i], 32, "07/15 %02d:00", 13 + i);
    }

    bool diurnalWinds;
    zephyrion::GridGeometry grid;
    std::vector<zephyrion::SurfaceWind> surface;
    std::vector<zephyrion::DomainWind> inputs;
    std::vector<std::vector<float>> speedCells;
    std::vector<std::vector<int16_t>> directionCells;
    std::vector<std::vector<float*>> speedRowPointers;
    std::vector<std::vector<int16_t*>> dirRowPointers;
};

// A GeoTIFF landscape with a projection, for the saved grids' georeference.
std::string MakeLandscape(const std::string& path) {
    // The drivers must be registered before GetDriverByName can find GTiff. This also serves the
    // GDALOpen calls later in the tests.
    GDALAllRegister();
    GDALDataset* ds =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), 40, 30, 1, GDT_Int16, nullptr);
    // 40 by 30 cells of 30 m cover 500000 to 501200 east and 3999100 to 4000000 north, the same
    // extent as the solver's 20 by 15 cells of 60 m. The negative last term makes rows run
    // southward from the top edge.
    double gt[6] = {500000, 30, 0, 4000000, 0, -30};
    ds->SetGeoTransform(gt);
    OGRSpatialReference srs;
    srs.importFromEPSG(32611);
    ds->SetSpatialRef(&srs);
    // Closing writes the file out and frees the dataset, so the landscape is complete on disk
    // before its path is returned.
    GDALClose(ds);
    return path;
}

} // namespace

// Covers how record times become minutes. Stream records count from the start of the first
// record's year, with 1 January as day 1; wind-file records count from the first burn period when
// there is one, and from the calendar otherwise.
TEST_F(WindGridsTest, WindSeriesOnTheMinutesOfTheRun) {
    CRun run;
    int units = -1;
    // A missing file: nothing, English.
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile = P("none.wxs");
    EXPECT_TRUE(run.GetWindSeries(units).empty());
    EXPECT_EQ(units, 0);

    Write("a.wxs", "WEATHER_STREAM\r\nRAWS_UNITS: Metric\r\nRAWS: 3\r\n"
                   "Year  Mth  Day   Time  Temp  RH  HrlyPcp  WindSpd WindDir CloudCov\r\n"
                   "2023 1 1 0000 10 50 0.0 7 180 20\r\n"
                   "2024 1 1 0000 10 50 0.0 9 190 20\r\n"
                   "2023 1 1 0030 10 50 0.0 12 200\r\n" // nine values: a record
                   "2023 1 1 0100 10 50 0.0 12\r\n");   // eight: skipped
    run.inputs.weatherStreamFile = P("a.wxs");
    // The samples come back in time order, not file order: the 2024 record is second in the file
    // but last here. Midnight on 1 January is 1440, not 0, because the day number is not reduced
    // by one.
    std::vector<WindSample> s = run.GetWindSeries(units);
    EXPECT_EQ(units, 1);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_DOUBLE_EQ(s[0].minutes, 1440);
    EXPECT_DOUBLE_EQ(s[1].minutes, 1470);
    EXPECT_DOUBLE_EQ(s[2].minutes, 527040); // a later year adds one 365-day year
    EXPECT_DOUBLE_EQ(s[2].speed, 9);
    EXPECT_DOUBLE_EQ(s[2].direction, 190);

    // Wind files: first burn period 15 July at 13.
    run.inputs.useWeatherStream = false;
    run.inputs.windFile = P("a.wnd");
    Write("a.wnd", "ENGLISH\n7 15 1430 5 270 0\n7 15 1200 4 260 0\n");
    // The origin is 15 July 13:00, so 1430 becomes 90 and 1200 becomes -60. Records before the
    // burn period are kept with negative minutes.
    run.vantrel.burnPeriods = {{7, 15, 13, 20}};
    s = run.GetWindSeries(units);
    EXPECT_EQ(units, 0);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_DOUBLE_EQ(s[0].minutes, -60);
    EXPECT_DOUBLE_EQ(s[1].minutes, 90);

    // November to February: after the December records with a November start, before them without.
    Write("a.wnd", "metric\n11 20 1200 5 270 0\n12 31 1200 5 270 0\n1 2 1200 5 270 0\n2 3 1200 5 270 0\n");
    run.vantrel.burnPeriods = {{11, 20, 10, 20}};
    s = run.GetWindSeries(units);
    EXPECT_EQ(units, 1);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_LT(s[1].minutes, s[2].minutes);
    // 2 January is counted as day 367, which gives 529200 minutes at noon. The start, 20 November
    // 10:00, is 467160, so the sample lies at 62040, after 31 December at 59160.
    EXPECT_DOUBLE_EQ(s[2].minutes, (0 + 2 + 365) * 1440.0 + 720 - (304 + 20) * 1440.0 - 600);
    // With no burn period nothing is subtracted and no year is added, so the January and February
    // records sort ahead of November and December.
    run.vantrel.burnPeriods.clear();
    s = run.GetWindSeries(units);
    EXPECT_DOUBLE_EQ(s[0].minutes, 2 * 1440.0 + 720); // 2 January first
    EXPECT_DOUBLE_EQ(s[3].minutes, 365 * 1440.0 + 720);

    // The series reaches the wind vectors.
    run.inputs.windMode = 0;
    RunWindInputs wind;
    run.FillRunWindInputs(wind);
    EXPECT_EQ(wind.windSource, 0);
    EXPECT_EQ(wind.series.size(), 4u);
    EXPECT_EQ(wind.seriesUnits, 1);
}

// Follows one series through capture, GeoTIFF plus XML, and a second run that reloads it. The
// failing loads come last because they empty the reloaded series.
TEST_F(WindGridsTest, CaptureSaveAndReloadTheGriddedSeries) {
    launchtest::TestLink link;
    link.landscapeFile = MakeLandscape(P("land.tif"));
    SolverSource source({{10, 270}, {15, 225}, {5, 180}}, false);

    CRun run;
    run.document = launchtest::FakeDocument();
    run.inputs.windMode = 5;
    run.CaptureVantrelWindGrids(&source);
    EXPECT_EQ(run.vantrelWindGrids.gridCount, 0); // an atmosphere-file run has no series
    EXPECT_EQ(run.SaveVantrelWindGrids(P("w.tif"), P("w.xml")), -1);

    run.inputs.windMode = 4;
    run.CaptureVantrelWindGrids(&source);
    // A reference, not a copy. The reload goes into a separate CRun so that this still holds the
    // captured values for comparison.
    const VantrelWindGridSeries& s = run.vantrelWindGrids;
    ASSERT_EQ(s.gridCount, 3);
    EXPECT_EQ(s.columns, 20);
    EXPECT_EQ(s.rows, 15);
    EXPECT_DOUBLE_EQ(s.south, 3999100);
    EXPECT_EQ(s.inputSpeedUnits[1], "mph");
    EXPECT_FALSE(s.HasDiurnal());
    EXPECT_EQ(s.dateTimes[2], "07/15 15:00");
    // Row 0 is the north again; the ridge speeds the wind on its crest.
    for (size_t c = 0; c < 300; ++c)
        ASSERT_FLOAT_EQ(s.speedGrids[1][c], source.surface[1].speedMph[c]);
    EXPECT_GT(s.speedGrids[0][10], s.speedGrids[0][1]);

    ASSERT_EQ(run.SaveVantrelWindGrids(P("w.tif"), P("w.xml")), 1);
    {
        GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(P("w.tif").c_str(), GA_ReadOnly));
        ASSERT_NE(ds, nullptr);
        // Each grid takes two bands, speed then direction. Band 3 is therefore the speed of the
        // second wind (15 mph from 225 degrees) and band 4 its direction.
        EXPECT_EQ(ds->GetRasterCount(), 6);
        GDALRasterBand* band4 = ds->GetRasterBand(4);
        EXPECT_STREQ(band4->GetDescription(), "Wind Direction");
        EXPECT_STREQ(band4->GetUnitType(), "degrees");
        EXPECT_STREQ(ds->GetRasterBand(3)->GetUnitType(), "mph"); // no legend: mi/h
        // GDAL keeps band metadata sorted by key, whatever order it was set in.
        char** md = ds->GetRasterBand(3)->GetMetadata();
        std::vector<std::string> items(md, md + CSLCount(md));
        const std::vector<std::string> expected = {
            "InputDirection=225", "InputSpeed=15.0 ",  "InputSpeedUnits=mph", "RepresentationType=THEMATIC",
            "Time=07/15 14:00",   "UnitOfMeasure=mph", "Use Diurnal=No"};
        EXPECT_EQ(items, expected);
        double gt[6];
        ds->GetGeoTransform(gt);
        // The top edge is the south edge plus the rows: 3999100 + 15 * 60.
        EXPECT_DOUBLE_EQ(gt[3], 4000000);
        EXPECT_DOUBLE_EQ(gt[5], -60);
        GDALClose(ds);
    }
    std::stringstream xml;
    xml << std::ifstream(P("w.xml")).rdbuf();
    EXPECT_NE(xml.str().find(
                  "<vantrelWindGrids>\r\n\t<layers>\r\n\r\n\t\t<layer id=\"1\" name=\"Wind Speed\" "
                  "units=\"mph\" datetime=\"07/15 13:00\" endtime=\"60.0\" inputspeed=\"10.0 \" "
                  "inputdirection=\"270\" inputspeedunits=\"mph\" usediurnal=\"0\">\r\n\t\t</layer>\r\n"),
              std::string::npos)
        << xml.str();

    CRun loaded;
    ASSERT_EQ(loaded.LoadVantrelWindGrids(P("w.tif"), P("w.xml")), 1);
    ASSERT_EQ(loaded.vantrelWindGrids.gridCount, 3);
    // The band metadata listed above has no end time; the XML layers carry it as endtime.
    EXPECT_DOUBLE_EQ(loaded.vantrelWindGrids.endTimes[2], 180);
    EXPECT_DOUBLE_EQ(loaded.vantrelWindGrids.south, 3999100);
    for (size_t c = 0; c < 300; ++c) {
        ASSERT_NEAR(loaded.vantrelWindGrids.speedGrids[2][c], s.speedGrids[2][c], 1e-5);
        ASSERT_EQ(loaded.vantrelWindGrids.directionGrids[2][c], s.directionGrids[2][c]);
    }
    loaded.inputs.windMode = 4;
    RunWindInputs wind;
    loaded.FillRunWindInputs(wind);
    EXPECT_EQ(wind.grids.size(), 3u);
    EXPECT_EQ(wind.gridRows, 15);

    // Five layers for six bands load nothing.
    std::string five = xml.str();
    // Cuts from the start of the last layer element up to the closing layers tag, leaving
    // well-formed XML that is one layer short.
    five.erase(five.rfind("\t\t<layer "), five.rfind("\t</layers>") - five.rfind("\t\t<layer "));
    Write("five.xml", five);
    EXPECT_EQ(loaded.LoadVantrelWindGrids(P("w.tif"), P("five.xml")), -3);
    // A failed load clears the three grids loaded earlier instead of keeping them.
    EXPECT_EQ(loaded.vantrelWindGrids.gridCount, 0);
    EXPECT_EQ(loaded.LoadVantrelWindGrids(P("w.tif"), P("none.xml")), -2);
    EXPECT_EQ(loaded.LoadVantrelWindGrids(P("none.tif"), P("w.xml")), -1);
}

// Checks that units are handled separately: the input speed is converted at capture, while the
// grid cells stay in mi/h until a save with a km/h legend converts them.
TEST_F(WindGridsTest, MetricStreamDiurnalAndAKilometreLegend) {
    launchtest::TestLink link;
    link.landscapeFile = MakeLandscape(P("land.tif"));
    SolverSource source({{10, 270}}, true);
    Write("m.wxs", "RAWS_UNITS: Metric\nRAWS: 1\n2023 7 15 1300 20 30 0.0 16 270 10\n");
    CRun run;
    run.document = launchtest::FakeDocument();
    run.inputs.windMode = 4;
    run.inputs.diurnal = true;
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile = P("m.wxs");
    run.CaptureVantrelWindGrids(&source);
    const VantrelWindGridSeries& s = run.vantrelWindGrids;
    ASSERT_EQ(s.gridCount, 1);
    // 10 mi/h becomes 16.0934 km/h, and times 1.15 gives about 18.507, which the saved metadata
    // shows as 18.5.
    EXPECT_FLOAT_EQ(s.inputSpeeds[0], static_cast<float>(10 * 1.60934 * 1.15));
    EXPECT_EQ(s.inputSpeedUnits[0], "km/h");
    ASSERT_TRUE(s.HasDiurnal());
    EXPECT_EQ(s.airTemperatures[0], 70);

    // A known value in the north-west cell, set before the save, so that both the file and the
    // reload can be checked against a plain number.
    run.vantrelWindGrids.speedGrids[0][0] = 10.0f;
    CWVLegendData legend;
    legend.Units = 1; // km/h
    legend.Decimals = 1;
    ASSERT_EQ(run.SaveVantrelWindGrids(P("m.tif"), P("m.xml"), &legend), 1);
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(P("m.tif").c_str(), GA_ReadOnly));
    ASSERT_NE(ds, nullptr);
    float cell = 0;
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 1, 1, &cell, 1, 1, GDT_Float32, 0, 0), CE_None);
    // The cell keeps its full precision; the legend's single decimal does not round it to 16.1.
    EXPECT_NEAR(cell, 16.0934, 1e-4);
    GDALRasterBand* speed = ds->GetRasterBand(1);
    EXPECT_STREQ(speed->GetMetadataItem("InputSpeed"), "18.5 ");
    EXPECT_STREQ(speed->GetMetadataItem("UnitOfMeasure"), "km/h");
    EXPECT_STREQ(speed->GetMetadataItem("Air Temperature (F)"), "70");
    EXPECT_STREQ(speed->GetMetadataItem("Use Diurnal"), "Yes");
    EXPECT_STREQ(speed->GetMetadataItem("Cloud Cover (%)"), "0");
    // The seven items of a run without diurnal winds, plus air temperature and cloud cover.
    EXPECT_EQ(CSLCount(speed->GetMetadata()), 9);
    GDALClose(ds);

    // Reloading reads the km/h back as mi/h.
    CRun loaded;
    ASSERT_EQ(loaded.LoadVantrelWindGrids(P("m.tif"), P("m.xml")), 1);
    EXPECT_NEAR(loaded.vantrelWindGrids.speedGrids[0][0], 10.0, 1e-4);
    EXPECT_TRUE(loaded.vantrelWindGrids.HasDiurnal());
    EXPECT_EQ(loaded.vantrelWindGrids.airTemperatures[0], 70);
    // The input speed keeps its own unit label on reload, even though the cells are back in mi/h.
    EXPECT_EQ(loaded.vantrelWindGrids.inputSpeedUnits[0], "km/h");
}
