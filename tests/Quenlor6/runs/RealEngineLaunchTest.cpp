// A basic launch of the real engine on the sample landscape, without a window.
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "engines/quenlor/Quenlor.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tests/Quenlor6/runs/RunImportCompare.h"
#include "tests/Quenlor6/runs/SampleRunTest.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <regex>

using namespace launchtest;

namespace {

// The tests share a pattern: they fill in the run's inputs and outputs, launch, then check the
// themes, the logs and the messages shown to the user. A launch returns 1 on success and 0 when
// the landscape can't be used, so the result is asserted before anything it should have made is
// read.
class RealEngineLaunchTest : public SampleRunTest {
protected:
    int Launch() {
        // LaunchBasicRun calls the lambda where a progress dialog would run. RunWithoutDialog
        // takes the dialog's place and its return code is passed back unchanged; the poll interval
        // has to be set before that call.
        return LaunchBasicRun(run, [](UPDialogThreadData& data) {
            data.pollInterval = std::chrono::milliseconds(50);
            return RunWithoutDialog(data);
        });
    }
};

TEST_F(RealEngineLaunchTest, SelectedThemesWithTheirGeometryAndTheRunLog) {
    run.outputs.flameLength = run.outputs.spreadRate = run.outputs.intensity = true;
    run.outputs.crownState = run.outputs.maxSpreadDir = true;
    // The first message is printed on failure because it says why the launch stopped. The empty
    // check keeps the failure text itself from indexing an empty list.
    ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    EXPECT_TRUE(ui->Messages().empty());

    // Pairs of theme name and layer type, in the order the themes must stand in the run. The
    // checks go by index, so a changed theme order fails here even when every theme is present.
    const std::vector<std::pair<std::string, int>> expected = {{"Flame Length", 11},
                                                               {"Rate of Spread", 12},
                                                               {"Fireline Intensity", 13},
                                                               {"Crown Fire Activity", 15},
                                                               {"Max Spread Direction", 21}};
    // An assertion, not an expectation, because the loop and the later uses of themes[3] and
    // themes[4] index without a check.
    ASSERT_EQ(expected.size(), run.themes.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CTheme* t = run.themes[i];
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(expected[i].first, t->Name);
        EXPECT_EQ(expected[i].second, t->LayerType);
        // The size and the edges must agree: 300 rows of 30 m are 9000 m, which is 4890000 -
        // 4881000. The 400 columns reach 12000 m east of 600000.
        EXPECT_EQ(300, t->Rows);
        EXPECT_EQ(400, t->Columns);
        EXPECT_DOUBLE_EQ(30.0, t->CellWidth);
        EXPECT_DOUBLE_EQ(30.0, t->CellHeight);
        EXPECT_DOUBLE_EQ(600000.0, t->West);
        EXPECT_DOUBLE_EQ(4881000.0, t->South);
        EXPECT_DOUBLE_EQ(4890000.0, t->North);
        EXPECT_EQ(0, t->UnitsIndex);
        EXPECT_EQ(-9999.0f, t->NoDataValue);
    }
    EXPECT_EQ(run.themes[4], run.maxSpreadDirTheme);
    // Burning cells have flames; crown fire activity is 1 to 3 wherever there is fire.
    float minimum = 0, maximum = 0;
    run.themes[0]->GetMinMax(minimum, maximum);
    EXPECT_GT(maximum, 0.0f);
    run.themes[3]->GetMinMax(minimum, maximum);
    // The minimum has to leave out cells without data: a counted -9999 would fail this check, and
    // so would a 0 for an unburned cell.
    EXPECT_GE(minimum, 1.0f);
    EXPECT_LE(maximum, 3.0f);

    ASSERT_EQ(1u, run.runLogs.size());
    const std::string log(run.runLogs[0]->GetText());
    std::string inputs, error;
    // The inputs text is built again from the run after the launch, to be compared with what the
    // log holds below its header.
    ASSERT_TRUE(run.BuildQuenlorInputsText(inputs, error));
    // The header lines in their exact order, with CRLF ends. Times are matched by shape only, and
    // the file lines accept whatever folder stands before the sample file's name, since both
    // change between runs.
    const std::regex header("#Run Log for Quenlor run: New Run\r\n"
                            "#Run Completed: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n"
                            "#Run Time \\(Seconds\\): \\d+\\.\\d\\d\r\n"
                            "#Landscape File: [^\r\n]*sample\\.lcp\r\n"
                            "#Landscape Resolution: 30\\.0\r\n"
                            "#FUEL_MOISTURE_FILE: [^\r\n]*sample\\.fms\r\n");
    std::smatch match;
    // match_continuous ties the match to the first character of the log. Without it the header
    // could be found further down, and match.length() would no longer be the offset where the
    // inputs begin.
    ASSERT_TRUE(std::regex_search(log, match, header, std::regex_constants::match_continuous))
        << log.substr(0, 400);
    // Everything after the header must equal the inputs text to the last byte, so an extra line
    // between or after them fails.
    EXPECT_EQ(inputs, log.substr(static_cast<size_t>(match.length())));
    // rfind with position 0 tries the start of the string alone, which makes this a prefix test.
    EXPECT_EQ(0u, inputs.rfind("Quenlor-Inputs-File-Version-1\r\nFUEL_MOISTURES_DATA: ", 0));
}

// The log of a launch on the real engine, conditioned from the sample stream, imports to a run
// with the same settings.
TEST_F(RealEngineLaunchTest, TheRunLogImportsToTheSameSettings) {
    // These settings are chosen so that the log has conditioning lines to carry: a weather stream
    // and a period of 32 hours, from 6:00 on one day to 14:00 on the next.
    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile = samples->File("sample.wxs");
    run.inputs.conditioningStart = platform::OleDateTime(2025, 8, 12, 6, 0, 0);
    run.inputs.conditioningEnd = platform::OleDateTime(2025, 8, 13, 14, 0, 0);
    run.inputs.foliarMoisture = 95;
    run.outputs.flameLength = run.outputs.crownState = true;
    ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    ASSERT_EQ(1u, run.runLogs.size());
    // The import reader works from a file on disk, so the log's text is written out first and the
    // returned path is used from here on.
    const std::string log = folder.Write("run.txt", std::string(run.runLogs[0]->GetText()));
    ImportFileLines file;
    ASSERT_TRUE(file.Read(log));
    CRun imported;
    // The 4 is the result expected for this kind of log; the same number is handed to
    // ImportFileWarnings below as the kind of file.
    ASSERT_EQ(4, ReadImportSettings(file, log, imported));
    ExpectImportedLike(run, imported, log);
    EXPECT_TRUE(ui->Messages().empty());
    // An empty list means that the import had nothing to complain about in the log's lines.
    EXPECT_EQ(std::vector<std::string>(), ImportFileWarnings(std::string(run.runLogs[0]->GetText()), 4));
}

TEST_F(RealEngineLaunchTest, GriddedWindFilesInAnAreaOfItsOwn) {
    // Turns off the default area so that the bounds below apply. They enclose 3000 m by 3000 m,
    // which at 30 m cells gives the 100 rows and 100 columns expected further down.
    link.defaultArea = false;
    link.boundsKnown = true;
    link.bounds[0] = 606000; // east, west, north, south
    link.bounds[1] = 603000;
    link.bounds[2] = 4888200; // on cell edges
    link.bounds[3] = 4885200;
    // 120 m wind cells over the whole landscape.
    std::string header = "ncols 100\nnrows 75\nxllcorner 600000\nyllcorner 4881000\ncellsize 120\n"
                         "NODATA_value -9999\n";
    // Both grids share one header: 100 by 75 cells of 120 m are 12000 m by 9000 m, the full
    // landscape. Speeds run from 5 to 14 along the diagonals, for instance 5 + (3 + 9) % 10 = 7 at
    // row 3, column 9, while the direction is 270 throughout.
    std::string speeds = header, directions = header;
    for (int r = 0; r < 75; ++r) {
        for (int c = 0; c < 100; ++c) {
            speeds += std::to_string(5 + (r + c) % 10) + " ";
            directions += "270 ";
        }
        speeds += "\n";
        directions += "\n";
    }
    // Mode 2 goes with wind grids read from files; the tests with generated winds use mode 4.
    run.inputs.windMode = 2;
    run.inputs.windSpeedGridFile = folder.Write("speed.asc", speeds);
    run.inputs.windDirectionGridFile = folder.Write("direction.asc", directions);
    run.outputs.spreadRate = true;
    ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    // One theme for the requested output and two for the wind grids, with the output first.
    ASSERT_EQ(3u, run.themes.size());
    const CTheme* spread = run.themes[0];
    EXPECT_EQ("Rate of Spread", spread->Name);
    EXPECT_EQ(100, spread->Rows);
    EXPECT_EQ(100, spread->Columns);
    EXPECT_DOUBLE_EQ(603000.0, spread->West);
    EXPECT_DOUBLE_EQ(4885200.0, spread->South);
    for (const CTheme* wind : {run.windDirectionGridTheme, run.windSpeedGridTheme}) {
        ASSERT_NE(nullptr, wind);
        SCOPED_TRACE(wind->Name);
        EXPECT_DOUBLE_EQ(120.0, wind->CellWidth);
        EXPECT_DOUBLE_EQ(120.0, wind->CellHeight);
        EXPECT_GT(wind->Rows, 0);
        EXPECT_GT(wind->Columns, 0);
        // The wind grid covers the area.
        EXPECT_LE(wind->West, 603000.0);
        // The comparisons are one-sided because the wind grid may reach beyond the area but must
        // not fall short of it on any side.
        EXPECT_LE(wind->South, 4885200.0);
        EXPECT_GE(wind->West + wind->Columns * 120.0, 606000.0);
        EXPECT_GE(wind->South + wind->Rows * 120.0, 4888200.0);
    }
    EXPECT_EQ("Wind Direction", run.windDirectionGridTheme->Name);
    EXPECT_EQ(33, run.windDirectionGridTheme->LayerType);
    EXPECT_EQ(34, run.windSpeedGridTheme->LayerType);
    ASSERT_EQ(1u, run.runLogs.size());
    EXPECT_NE(std::string::npos, run.runLogs[0]->GetText().find("ANALYSIS_AREA_EAST: 606000.000000\r\n"));
}

TEST_F(RealEngineLaunchTest, GeneratedWindsOnTheSampleLandscape) {
    // Mode 4 has the winds generated by the launch, at the resolution set on the next line, so no
    // wind files are given.
    run.inputs.windMode = 4;
    run.inputs.griddedWindResolution = 90;
    run.inputs.diurnal = true; // the sample landscape has a projection
    run.inputs.diurnalDateTime = platform::OleDateTime(2000, 7, 15, 14, 0, 0);
    run.outputs.spreadRate = true;
    std::vector<std::string> statuses;
    // Launch() isn't used here because the statuses must be recorded. The sink is attached before
    // the run starts, and its statuses are copied out before it goes out of scope with the lambda.
    const int result = LaunchBasicRun(run, [&](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(20);
        RecordingSink sink(data);
        const int code = RunWithoutDialog(data);
        statuses = sink.Statuses();
        return code;
    });
    ASSERT_EQ(1, result) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    // The status may come at any point of the run; only its presence is checked.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Running Zephyrion..."), statuses.end());
    ASSERT_EQ(3u, run.themes.size());
    const CTheme* spread = run.themes[0];
    const double north = spread->South + spread->Rows * 30.0, east = spread->West + spread->Columns * 30.0;
    // Part cells count as whole ones: 9000 m / 90 m gives 100 rows, while 12000 m / 90 m = 133.33
    // gives 134 columns. The 1e-9 stops a quotient that rounding leaves a hair above a whole
    // number from adding a cell.
    const int rows = static_cast<int>(std::ceil((north - spread->South) / 90.0 - 1e-9));
    const int columns = static_cast<int>(std::ceil((east - spread->West) / 90.0 - 1e-9));
    for (const CTheme* wind : {run.windDirectionGridTheme, run.windSpeedGridTheme}) {
        ASSERT_NE(nullptr, wind);
        SCOPED_TRACE(wind->Name);
        EXPECT_EQ(rows, wind->Rows);
        EXPECT_EQ(columns, wind->Columns);
        EXPECT_DOUBLE_EQ(90.0, wind->CellWidth);
        EXPECT_DOUBLE_EQ(spread->West, wind->West);
        // Any overhang falls to the south and east, so the south edge is worked out from the north
        // edge and the rounded-up row count.
        EXPECT_DOUBLE_EQ(north - rows * 90.0, wind->South); // the grid keeps the north-west corner
    }
    EXPECT_EQ(33, run.windDirectionGridTheme->LayerType);
    EXPECT_EQ(34, run.windSpeedGridTheme->LayerType);
    ASSERT_EQ(1u, run.runLogs.size());
    EXPECT_NE(std::string::npos, run.runLogs[0]->GetText().find("GRIDDED_WINDS_GENERATE: Yes\r\n"));
}

TEST_F(RealEngineLaunchTest, TerrainWindsShortOfTheirToleranceAreToldInTheLogAndToTheUser) {
    run.inputs.windMode = 4;
    run.inputs.griddedWindResolution = 90;
    run.outputs.spreadRate = true;
    run.NewQuenlor();
    // The cap is put on the engine object itself, so NewQuenlor has to come first. One iteration
    // is too few to reach the tolerance, which forces the warning.
    run.GetQuenlor()->GetCQuenlor()->SetWindSolverIterations(1);
    // Winds short of their tolerance are a warning, not a failure, so the launch still returns 1
    // although a message is shown.
    ASSERT_EQ(1, Launch());
    ASSERT_EQ(1u, ui->Messages().size());
    EXPECT_NE(std::string::npos, ui->Messages()[0].find("Terrain winds did not converge"))
        << ui->Messages()[0];
    ASSERT_EQ(1u, run.runLogs.size());
    const std::string log(run.runLogs[0]->GetText());
    // The wording keeps the plural for a single iteration. The divergence differs between runs, so
    // any plain or exponent number is accepted, such as 0.05 or 1.2e-03.
    const std::regex warning(
        "#Warning: Terrain winds did not converge: the solve stopped after 1 iterations with "
        "the largest cell divergence at [0-9.e+-]+ of the cell's inflow");
    EXPECT_TRUE(std::regex_search(log, warning)) << log;
    // The outputs are still made.
    EXPECT_NE(nullptr, run.windSpeedGridTheme);
    EXPECT_FALSE(run.themes.empty());
}

// Every kind of run that generates terrain winds says in its run log and to the user that a solve
// capped at one iteration stopped short of its tolerance (a treatment run for both landscapes; the
// growth run's pair of unit solutions counts as one solve of two iterations), and still makes its
// outputs.
TEST_F(RealEngineLaunchTest, TerrainWindsShortOfTheirToleranceAreToldByEveryKindOfRun) {
    const std::vector<sample::WeatherRecord> weather = sample::BuildWeather(7);
    const sample::WeatherRecord& first = weather.front();
    const sample::Landscape land = sample::BuildLandscape(7);
    const std::string ignition = folder.File("ignition.shp");
    {
        // The block matters: the dataset is closed when ds is destroyed at its end, so the
        // shapefile is complete on disk before a launch opens it. The layer belongs to the dataset
        // and must not be used afterwards.
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        ASSERT_NE(driver, nullptr);
        std::unique_ptr<GDALDataset> ds(driver->Create(ignition.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->CreateLayer("ignition", nullptr, wkbPoint, nullptr);
        OGRFeature feature(layer->GetLayerDefn());
        // With 30 m cells, 15 m per column is half the width and 15 m per row half the height, so
        // the point lies in the middle of the landscape.
        OGRPoint point(land.west + land.columns * 15.0, land.north - land.rows * 15.0);
        feature.SetGeometry(&point);
        ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    auto dialog = [](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(20);
        return RunWithoutDialog(data);
    };
    enum Kind { Basic, Mtt, Random, FireList, Tom, Growth };
    // Each kind with the number of warning lines its log must hold.
    const std::vector<std::pair<Kind, int>> kinds = {{Basic, 1},    {Mtt, 1}, {Random, 1},
                                                     {FireList, 1}, {Tom, 2}, {Growth, 1}};
    for (const auto& [kind, warnings] : kinds) {
        SCOPED_TRACE(kind);
        // A fresh run for each kind keeps the themes and logs of one launch out of the counts for
        // the next. The settings for all kinds are filled in together; the switch picks the launch
        // function.
        CRun r;
        r.document = run.document;
        r.analysisArea = run.analysisArea;
        r.inputs = run.inputs;
        r.outputs = run.outputs;
        r.inputs.windMode = 4;
        r.inputs.griddedWindResolution = 120;
        // Here the cap is a setting of the run, so it holds for whichever engine the launch uses.
        r.windSolverIterations = 1;
        r.mtt.resolution = 90;
        r.mtt.simulationTime = 30;
        r.mtt.ignitionFile = ignition;
        r.mtt.outArrival = 1;
        r.mtt.randomIgnitionCount = 2;
        r.mtt.outBurnProbabilities = 1;
        // The fire list names one fire, at the same middle point as the shapefile.
        r.mtt.fireListFile =
            folder.Write("fires.csv", "FIRE, X, Y\n1, " + std::to_string(land.west + land.columns * 15.0) +
                                          ", " + std::to_string(land.north - land.rows * 15.0) + "\n");
        r.treat.resolution = 90;
        r.treat.ignitionFile = ignition;
        r.treat.idealLandscapeFile = samples->File("sample.lcp");
        r.treat.outOpportunities = 1;
        // Drops the messages of the kind before, since exactly one message is expected for each
        // launch.
        ui->Clear();
        int result = 0;
        switch (kind) {
        case Basic:
            r.outputs.spreadRate = true;
            result = LaunchBasicRun(r, dialog);
            break;
        case Mtt:
        case Random:
        case FireList:
            // One launch function serves three kinds, told apart by the ignition source: 0, 2 for
            // random ignitions and 3 for the fire list. The flag passed as false here is true for
            // Tom.
            r.mtt.ignitionSource = kind == Mtt ? 0 : kind == Random ? 2 : 3;
            result = LaunchMttRun(r, false, dialog);
            break;
        case Tom:
            result = LaunchMttRun(r, true, dialog);
            break;
        case Growth:
            r.inputs.useWeatherStream = true;
            r.inputs.weatherStreamFile = samples->File("sample.wxs");
            r.inputs.conditioningStart =
                platform::OleDateTime(first.year, first.month, first.day, first.hour, 0, 0);
            // Conditioning ends at 14:00, the hour at which the burn period below ends.
            r.inputs.conditioningEnd = platform::OleDateTime(first.year, first.month, first.day, 14, 0, 0);
            r.vantrel.burnPeriods = {{first.month, first.day, 13, 14}};
            r.vantrel.ignitionFile = ignition;
            r.vantrel.outArrival = 1;
            result = LaunchVantrelRun(r, dialog);
            break;
        }
        ASSERT_EQ(1, result) << (ui->Messages().empty() ? "" : ui->Messages().back());
        // A run may hold several logs, so the right one is found by its path. The pointer is
        // borrowed from r.runLogs and is valid while r lives.
        const platform::MemFile* log = nullptr;
        for (const auto& file : r.runLogs)
            if (file->GetFilePath() == "Run Log")
                log = file.get();
        ASSERT_NE(nullptr, log);
        const std::string text(log->GetText());
        // The pattern covers the whole line up to its CRLF. The optional prefix marks the second
        // landscape of a treatment run, and [12] allows for the growth run's pair of solutions.
        const std::regex line(
            "#Warning: (Ideal landscape: )?Terrain winds did not converge: the solve stopped "
            "after [12] iterations with the largest cell divergence at [0-9.e+-]+ of the "
            "cell's inflow \\(tolerance [0-9.e+-]+\\)\\. The winds are used as they are\\.\r\n");
        // A default-made sregex_iterator is the end marker, so the distance is the number of
        // matching lines.
        EXPECT_EQ(warnings,
                  std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()))
            << text.substr(0, 2000);
        // The user gets one message even where the log has two warnings.
        ASSERT_EQ(1u, ui->Messages().size());
        EXPECT_EQ(0u, ui->Messages()[0].find("Terrain winds did not converge")) << ui->Messages()[0];
        EXPECT_FALSE(r.themes.empty());
        // The log imports with every line read.
        EXPECT_EQ(std::vector<std::string>(),
                  ImportFileWarnings(text, ImportFileKind(text.substr(0, text.find('\r')))));
    }
}

TEST_F(RealEngineLaunchTest, EngineErrorTextThenUnableToRun) {
    // The path is only named and no file is written there, so the engine must fail to open it. The
    // run then has to end with one message and no themes or logs left behind.
    link.landscapeFile = folder.File("missing.lcp");
    run.outputs.flameLength = true;
    EXPECT_EQ(0, Launch());
    ASSERT_EQ(1u, ui->Messages().size());
    EXPECT_FALSE(ui->Messages()[0].empty());
    EXPECT_TRUE(run.themes.empty());
    EXPECT_TRUE(run.runLogs.empty());
}

} // namespace

namespace {

// A fire-growth launch of the real engine on the sample landscape: one burn period of the stream's
// first afternoon from a point, with arrival, perimeters and wind vectors.
TEST_F(RealEngineLaunchTest, FireGrowthRunGrowsPerimetersAndWindVectors) {
    const std::vector<sample::WeatherRecord> weather = sample::BuildWeather(7);
    const sample::WeatherRecord& first = weather.front();
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile = samples->File("sample.wxs");
    run.inputs.conditioningStart =
        platform::OleDateTime(first.year, first.month, first.day, first.hour, 0, 0);
    run.inputs.conditioningEnd = platform::OleDateTime(first.year, first.month, first.day, 16, 0, 0);
    // The burn period runs from 13 to 16, three hours, and ends together with the conditioning set
    // above.
    run.vantrel.burnPeriods = {{first.month, first.day, 13, 16}};
    run.vantrel.timeStep = 60;
    run.vantrel.outArrival = run.vantrel.outPerimeters = run.vantrel.outWindVectors = 1;
    // The ignition: a point in the middle of the landscape, written as a shapefile.
    const sample::Landscape land = sample::BuildLandscape(7);
    const double x = land.west + land.columns * 15.0, y = land.north - land.rows * 15.0;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    ASSERT_NE(driver, nullptr);
    run.vantrel.ignitionFile = folder.File("ignition.shp");
    {
        // As in the test before, the dataset must be closed by the end of this block, before the
        // launch reads the ignition.
        std::unique_ptr<GDALDataset> ds(
            driver->Create(run.vantrel.ignitionFile.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->CreateLayer("ignition", nullptr, wkbPoint, nullptr);
        OGRFeature feature(layer->GetLayerDefn());
        OGRPoint point(x, y);
        feature.SetGeometry(&point);
        ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    const int result = LaunchVantrelRun(run, [](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(50);
        return RunWithoutDialog(data);
    });
    ASSERT_EQ(result, 1) << (ui->Calls().empty() ? std::string() : ui->Calls().back().text);
    // After the launch the run must no longer hold the growth engine; the results are read from
    // the run itself.
    EXPECT_EQ(run.GetVantrel(), nullptr);
    // Three outputs are asked for, but only arrival time joins the themes. Perimeters and wind
    // vectors are kept in members of their own.
    ASSERT_EQ(run.themes.size(), 1u);
    EXPECT_EQ(run.themes[0]->Name, "Vantrel Arrival Time");
    ASSERT_TRUE(run.vantrelPerimeters);
    EXPECT_EQ(run.vantrelPerimeters->Name, "Vantrel Perimeters");
    // At least three perimeters are expected from a burn period of three hours; more are accepted.
    EXPECT_GE(run.vantrelPerimeters->GetShapeCount(), 3);
    ASSERT_TRUE(run.vantrelWindVectorTheme);
    EXPECT_EQ(run.vantrelWindVectorTheme->Name, "Vantrel Wind Vectors");
    // The report and the log are looked up by path, so their order among the run's logs doesn't
    // matter.
    bool report = false, log = false;
    for (const auto& file : run.runLogs) {
        report = report || file->GetFilePath() == "Fire Growth Report";
        log = log || file->GetFilePath() == "Run Log";
    }
    EXPECT_TRUE(report);
    EXPECT_TRUE(log);
}

} // namespace
