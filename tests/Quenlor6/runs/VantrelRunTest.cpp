/*
 * Checks the fire-growth run from its settings to its results. The first tests build the inputs
 * text and compare it line by line or feed it to the engines' own readers, so that writer and
 * reader stay in step. The next ones collect themes, logs and the growth report from a scripted
 * engine or from perimeters made by hand. The last ones launch: with the scripted engine for
 * success, failure and a cancel across threads, and with the real engine for shapefiles it must
 * refuse. Fakes and progress data that live in a test body are taken out of the run before the
 * test ends.
 */
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/runs/VantrelEngine.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/GrowthSettings.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/Keywords.h"
#include "engines/vantrel/Vantrel.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tests/Quenlor6/runs/SampleRunTest.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

using launchtest::Crlf;
using launchtest::ScratchFolder;
using platform::OleDateTime;

namespace {

// A fire-growth engine whose grids, counts and files are set by the test.
class ScriptedVantrel : public VantrelEngine {
public:
    // The cells are held row by row and must number rows times cols, here 6; GetGridRows copies
    // from them without a check.
    int rows = 2, cols = 3;
    std::vector<double> cells = std::vector<double>(6, 1.0);
    int launchResult = 1;
    std::atomic<int> cancels{0};
    // Set together with launched, this holds the engine inside its run so that a test can cancel
    // it at a known point.
    std::atomic<bool> blockUntilCancel{false};
    std::atomic<bool> launched{false};
    std::atomic<double> progress{1.0};
    CVantrelSpots spots;
    // Left empty, the engine reports 0 for the perimeter file and writes nothing.
    std::function<void(const char*)> writePerimeters;

    int SetLandscapeFile(const char*) override { return 1; }
    int LoadVantrelInputs(const char*) override { return 1; }
    int LaunchVantrel() override {
        // Raised before the wait, so a test that sees it knows the engine has been entered.
        launched = true;
        while (blockUntilCancel.load() && cancels.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A cancel takes the place of the scripted result; 9 is simply a code other than 1.
        return cancels.load() ? 9 : launchResult;
    }
    const char* CommandFileError(int) override { return "scripted error"; }
    double GetVantrelProgress() override { return progress.load(); }
    std::string GetVantrelProgressText() override { return "Growing fires 07/15 1130"; }
    void CancelVantrel() override { ++cancels; }
    // The hour comes in hundreds and the minutes apart: 1100 and 30 together are the 1130 of the
    // monitor text.
    bool GetSimTimes(int* elapsed, int* month, int* day, int* hour100, int* minute) override {
        *elapsed = 90;
        *month = 7;
        *day = 15;
        *hour100 = 1100;
        *minute = 30;
        return true;
    }
    int GetTotalVertices() override { return 40; }
    int GetNumSpotFiresCreated() override { return 2; }
    int GetNumCurrentFires() override { return 3; }
    int GetSpottingSeedUsed() override { return 77; }
    bool GetGridRows(Grid, int firstRow, int rowCount, float* out) override {
        // Copies a window of whole rows. With 3 columns, first row 1 and one row, cells 3 to 5 go
        // out. The grid asked for is ignored, so every output has the same values.
        std::copy(cells.begin() + firstRow * cols, cells.begin() + (firstRow + rowCount) * cols, out);
        return true;
    }
    int GetNumRows() override { return rows; }
    int GetNumCols() override { return cols; }
    double GetSouth() override { return 1000; }
    double GetWest() override { return 500; }
    double GetResolution() override { return 30; }
    CVantrelSpots* GetFireSpots() override { return &spots; }
    int WritePerimetersShapeFile(const char* path) override {
        // The test's function may write a real file at the path; its presence alone decides the
        // result.
        if (writePerimeters)
            writePerimeters(path);
        return writePerimeters ? 1 : 0;
    }
    int WriteSpotDataFile(const char* path) override {
        std::ofstream(path, std::ios::binary) << "Spot,LaunchX\r\n1,2\r\n";
        return 1;
    }
    // The engine reports no generated wind grids, so the sizes are 0 and the grid pointers null.
    int GetNumZephyrionCols() override { return 0; }
    int GetNumZephyrionRows() override { return 0; }
    int GetNumZephyrionGrids() override { return 0; }
    double GetZephyrionResolution() override { return 0; }
    double GetZephyrionXLLCorner() override { return 0; }
    double GetZephyrionYLLCorner() override { return 0; }
    void GetZephyrionGridEndTimes(int, double*) override {}
    void GetZephyrionInput(int, float*, int16_t*, int*, int*) override {}
    int16_t** GetZephyrionDirGrid(int) override { return nullptr; }
    float** GetZephyrionSpeedGrid(int) override { return nullptr; }
    void GetZephyrionGridDateTimes(int, char**) override {}
};

class VantrelRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousTemp = GetThemeTempFolder();
        SetThemeTempFolder(folder.File("temp"));
        // Each period is month, day, start hour and end hour. The end is written as the last
        // minute before it, so hour 20 becomes 1959.
        run.vantrel.burnPeriods = {{7, 15, 10, 20}, {7, 16, 10, 20}};
        run.inputs.useWeatherStream = true;
        run.outputs.crownFireMethod = 1;
    }
    void TearDown() override { SetThemeTempFolder(previousTemp); }

    std::string Text() {
        std::string text, error;
        // A failed build is reported with its error, but the test goes on with whatever text there
        // is.
        EXPECT_TRUE(run.BuildVantrelInputsText(text, error)) << error;
        return text;
    }
    // Hourly records from 14 July 00:00 for the given hours, English.
    std::string Stream(int hours) {
        std::vector<sample::WeatherRecord> records;
        // Hour 25 gives 15 July 01:00. The temperature runs from 70 to 74 and starts again, so
        // neighbouring records can be told apart. Days are not carried into August, so at most 18
        // days can be asked for.
        for (int h = 0; h < hours; ++h)
            records.push_back({2021, 7, 14 + h / 24, h % 24, 70 + h % 5, 30, 0.0, 5, 270, 10});
        std::string error;
        const std::string path = folder.File("w.wxs");
        EXPECT_TRUE(sample::WriteWeatherStream(records, path, error)) << error;
        return path;
    }
    const platform::MemFile* Log(const std::string& name) const { return launchtest::FindRunLog(run, name); }
    std::vector<std::string> ThemeNames() const { return launchtest::ThemeNames(run); }

    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string previousTemp;
    CRun run;
};

TEST_F(VantrelRunTest, InputsFileOfBurnPeriodsMoisturesAndOptionalLines) {
    run.inputs.weatherStreamFile = Stream(24 * 4);
    // Half past five lies between two records, so the window opens at 05:00 and closes at 08:00:
    // the four records expected below.
    run.inputs.conditioningStart = OleDateTime(2021, 7, 14, 5, 30, 0);
    run.inputs.conditioningEnd = OleDateTime(2021, 7, 14, 8, 0, 0);
    // The lines are out of order, one lacks its last value and one has the number 300. The text
    // must have them sorted as 0, 1, 2, with the gap filled by 6 and the 300 left out, hence a
    // count of 3.
    run.inputs.fuelMoistureFile = folder.Write("m.fms", "1 3 4 5 60 90 6\n2 4 5 6 70 100\n0 9 9 9 80 110 9\n"
                                                        "300 1 1 1 1 1 1\n");
    run.inputs.windMode = 5; // no atmosphere file named: no line
    run.vantrel.ignitionFile = "";
    // The start and end times are not set anywhere in the test: they follow from the first
    // period's start and the last period's end.
    const std::string expected =
        "Vantrel-Inputs-File-Version-1\n"
        "FUEL_MOISTURES_DATA: 3\n0 9 9 9 80 110 9\n1 3 4 5 60 90 6\n2 4 5 6 70 100 6\n\n"
        "VANTREL_TIMESTEP: 30\nVANTREL_DISTANCE_RES: 30\nVANTREL_PERIMETER_RES: 30\n"
        "VANTREL_SPOT_GRID_RESOLUTION: 15\nVANTREL_SPOT_PROBABILITY: 0.000\nVANTREL_SPOT_IGNITION_DELAY: 0\n"
        "VANTREL_MINIMUM_SPOT_DISTANCE: 30\nVANTREL_ACCELERATION_ON: 1\nVANTREL_FILL_BARRIERS: 1\n"
        "VANTREL_BURN_PERIODS: 2\n7 15 1000 1959\n7 16 1000 1959\n"
        "VANTREL_START_TIME: 7 15 1000\nVANTREL_END_TIME: 7 16 1959\n"
        "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\n"
        "VANTREL_IGNITION_FILE: \n"
        "RAWS_ELEVATION: 5250\nRAWS_UNITS: English\nRAWS: 4\n"
        "2021 7 14 0500 70 30 0.00 5 270 10 \n2021 7 14 0600 71 30 0.00 5 270 10 \n"
        "2021 7 14 0700 72 30 0.00 5 270 10 \n2021 7 14 0800 73 30 0.00 5 270 10 \n";
    // The whole text is compared, so a line added, dropped or moved by the writer shows up here.
    EXPECT_EQ(Crlf(expected), Text());

    // Optional lines and the generated-wind block.
    run.vantrel.barrierFile = "/b/barrier.shp";
    run.vantrel.rosAdjustFile = "/b/adjust.ros";
    // Mode 4 stands for generated winds and brings its three lines; mode 5, used further down,
    // names an atmosphere file instead.
    run.inputs.windMode = 4;
    run.inputs.diurnal = true;
    run.inputs.griddedWindResolution = 120;
    // Method 0 is written as Finney, where the 1 from SetUp gave ScottReinhardt.
    run.outputs.crownFireMethod = 0;
    std::string text = Text();
    for (const char* line : {"ROS_ADJUST_FILE: /b/adjust.ros\r\nVANTREL_START_TIME",
                             "CROWN_FIRE_METHOD: Finney\r\n", "VANTREL_BARRIER_FILE: /b/barrier.shp\r\n",
                             "GRIDDED_WINDS_GENERATE: Yes\r\nGRIDDED_WINDS_RESOLUTION: 120\r\n"
                             "GRIDDED_WINDS_DIURNAL: Yes\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Every line the program writes is one an engine reads.
    EXPECT_EQ(std::vector<std::string>(),
              quenlor::keywords::SharedInputsWarnings(quenlor::SplitInputLines(text), 1));
    run.inputs.windMode = 5;
    run.vantrel.atmFile = "/b/w.atm";
    EXPECT_NE(Text().find("VANTREL_ATM_FILE: /b/w.atm\r\n"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(),
              quenlor::keywords::SharedInputsWarnings(quenlor::SplitInputLines(Text()), 1));
    // The run has no document or area yet, so no area lines can be written.
    EXPECT_EQ(Text().find("ANALYSIS_AREA"), std::string::npos);
    // A whole-landscape run writes no area; another area does.
    launchtest::TestLink link;
    run.document = launchtest::FakeDocument();
    run.analysisArea = launchtest::FakeArea();
    // The area is written only when it is not the default one and its bounds are known, so both
    // answers are set.
    link.defaultArea = false;
    link.boundsKnown = true;
    // The order is east, west, north, south. Four different numbers make any swap visible.
    link.bounds[0] = 9;
    link.bounds[1] = 1;
    link.bounds[2] = 8;
    link.bounds[3] = 2;
    EXPECT_NE(Text().find("ANALYSIS_AREA_EAST: 9.000000\r\nANALYSIS_AREA_WEST: 1.000000\r\n"
                          "ANALYSIS_AREA_NORTH: 8.000000\r\nANALYSIS_AREA_SOUTH: 2.000000\r\n"),
              std::string::npos);
    // The link ends with the test body while the run lives on in the fixture, so the run must not
    // keep the fakes.
    run.document = nullptr;
    run.analysisArea = nullptr;
}

// The growth engine gets a converted stream's thousandths of rain, not hundredths.
// What the run holds reaches the engine as it is: the engine reads these settings with their
// decimals, so none is cut to the usual whole look; a whole value keeps it. A custom fuels file the
// user switched off stays out of the file.
TEST_F(VantrelRunTest, SettingsReachTheEngineWithTheirDecimalsAndOnlyACustomFuelsFileInUse) {
    run.inputs.weatherStreamFile = Stream(24);
    run.inputs.conditioningStart = OleDateTime(2021, 7, 14, 5, 0, 0);
    run.inputs.conditioningEnd = OleDateTime(2021, 7, 14, 6, 0, 0);
    VantrelInputs& v = run.vantrel;
    // Each value has a fraction that whole numbers would lose. The spot probability 0.0125 also
    // goes past the three decimals of the default 0.000.
    v.timeStep = 30.5;
    v.distanceResolution = 12.25;
    v.perimeterResolution = 7.75;
    v.spotGridResolution = 15.5;
    v.spotProbability = 0.0125;
    v.minimumSpotDistance = 30.5;
    run.inputs.foliarMoisture = 95.1234567;
    const std::string text = Text();
    for (const char* line :
         {"VANTREL_TIMESTEP: 30.5\r\nVANTREL_DISTANCE_RES: 12.25\r\nVANTREL_PERIMETER_RES: 7.75\r\n"
          "VANTREL_SPOT_GRID_RESOLUTION: 15.5\r\nVANTREL_SPOT_PROBABILITY: 0.0125\r\n",
          "VANTREL_MINIMUM_SPOT_DISTANCE: 30.5\r\n", "FOLIAR_MOISTURE_CONTENT: 95.1234567\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The text goes through the engine's own settings reader, so this is a full round trip and not
    // just a look at the spelling.
    std::vector<std::string> lines = quenlor::SplitInputLines(text);
    quenlor::GrowthSettings read;
    ASSERT_EQ(quenlor::GrowthRefusal::None, quenlor::ReadGrowthSettings(lines, "inputs", read).refusal);
    // Exact equality is meant: the decimals written must read back as the same double.
    EXPECT_EQ(v.timeStep, read.timeStep);
    EXPECT_EQ(v.distanceResolution, read.distanceRes);
    EXPECT_EQ(v.perimeterResolution, read.perimeterRes);
    EXPECT_EQ(v.spotGridResolution, read.spotGridRes);
    EXPECT_EQ(v.spotProbability, read.spotProbability);
    EXPECT_EQ(v.minimumSpotDistance, read.minSpotDistance);

    // Ticked off on the sheet, the file's name is kept for the box ticked again.
    run.inputs.customFuelsFile = "/f/custom.fmd";
    // The file is named but its switch is still off, so the line must be absent.
    EXPECT_EQ(Text().find("CUSTOM_FUELS_FILE"), std::string::npos);
    run.inputs.useCustomFuels = true;
    EXPECT_NE(Text().find("\r\nCUSTOM_FUELS_FILE: /f/custom.fmd\r\n"), std::string::npos);
}

TEST_F(VantrelRunTest, AStreamsThousandthsOfRainReachTheEngine) {
    // Rounded to hundredths, 0.004 would be written as 0.00 and that rain would be lost. The hours
    // come without a leading zero and the units in lower case; the text has 0900 and four-digit
    // times throughout.
    run.inputs.weatherStreamFile =
        folder.Write("t.wxs", "RAWS_ELEVATION: 5250\nRAWS_UNITS: english\nRAWS: 3\n"
                              "2021 7 15 900 60 40 0.004 5 180 0\n2021 7 15 1000 61 39 0.004 5 180 0\n"
                              "2021 7 15 1100 62 38 0.125 5 180 0\n");
    // The start falls between 09:00 and 10:00 and takes the earlier record, so all three are
    // written.
    run.inputs.conditioningStart = OleDateTime(2021, 7, 15, 9, 30, 0);
    run.inputs.conditioningEnd = OleDateTime(2021, 7, 15, 11, 0, 0);
    const std::string text = Text();
    EXPECT_NE(
        text.find("RAWS: 3\r\n2021 7 15 0900 60 40 0.004 5 180 0 \r\n2021 7 15 1000 61 39 0.004 5 180 0 \r\n"
                  "2021 7 15 1100 62 38 0.125 5 180 0 \r\n"),
        std::string::npos)
        << text;
    // The stream block as the engines' shared reader takes it.
    const std::string block = text.substr(text.find("RAWS_ELEVATION:"));
    quenlor::Inputs engine;
    std::string detail;
    // The block gets the header of the shared inputs file in front, because the parser is asked to
    // accept that version line and not the growth engine's.
    ASSERT_EQ(quenlor::ParseInputsText("Quenlor-Inputs-File-Version-1\r\n" + block, folder.File(""),
                                       "Quenlor-Inputs-File-Version-1", engine, detail),
              quenlor::Success)
        << detail;
    // The size is asserted first, as the next lines index the records.
    ASSERT_EQ(engine.raws.size(), 3u);
    EXPECT_DOUBLE_EQ(engine.raws[0].precipitation, 0.004);
    EXPECT_DOUBLE_EQ(engine.raws[2].precipitation, 0.125);
}

TEST_F(VantrelRunTest, StreamWindowAtBothEnds) {
    run.inputs.weatherStreamFile = Stream(24);
    // A window, the first and last record it should give, and how many records lie between them,
    // both ends counted.
    struct Case {
        OleDateTime start, end;
        const char* first;
        const char* last;
        int count;
    };
    // Worked through on hourly records: 03:20 to 06:00 gives 03, 04, 05 and 06, so 4. An end at
    // 05:10 reaches on to 06:00 and gives 4 as well.
    const Case cases[] = {
        // Between two records: from the earlier; an end on a record ends there.
        {OleDateTime(2021, 7, 14, 3, 20, 0), OleDateTime(2021, 7, 14, 6, 0, 0), "2021 7 14 0300",
         "2021 7 14 0600", 4},
        // An end between records takes the next; an end after the stream its last record.
        {OleDateTime(2021, 7, 14, 3, 0, 0), OleDateTime(2021, 7, 14, 5, 10, 0), "2021 7 14 0300",
         "2021 7 14 0600", 4},
        {OleDateTime(2021, 7, 14, 20, 0, 0), OleDateTime(2021, 7, 16, 0, 0, 0), "2021 7 14 2000",
         "2021 7 14 2300", 4},
        // A start before the first record never reads before it.
        {OleDateTime(2021, 7, 13, 20, 0, 0), OleDateTime(2021, 7, 14, 1, 0, 0), "2021 7 14 0000",
         "2021 7 14 0100", 2},
    };
    for (const Case& c : cases) {
        run.inputs.conditioningStart = c.start;
        run.inputs.conditioningEnd = c.end;
        const std::string text = Text();
        // The colon and blank matter: they keep the search from stopping at the elevation or units
        // line, which begin with the same letters.
        const size_t block = text.find("RAWS: ");
        ASSERT_NE(block, std::string::npos);
        EXPECT_EQ(text.substr(block, text.find("\r\n", block) - block), "RAWS: " + std::to_string(c.count))
            << c.first;
        // The first record begins two characters after the count line's end, past its CR and LF.
        const size_t firstLine = text.find("\r\n", block) + 2;
        EXPECT_EQ(text.compare(firstLine, std::string(c.first).size(), c.first), 0) << c.first;
        EXPECT_NE(text.find(std::string(c.last) + " "), std::string::npos) << c.last;
        // A second search starts one character after the first hit and must find nothing: the last
        // record may not be written twice.
        EXPECT_EQ(text.find(std::string(c.last) + " ", text.find(std::string(c.last) + " ") + 1),
                  std::string::npos);
    }
}

TEST_F(VantrelRunTest, DailyWindowsWriteTheLinesTheyCopy) {
    run.inputs.useWeatherStream = false;
    // The units line at the top is not a record. It comes out as the units setting and is left out
    // of the count of 2.
    run.inputs.weatherFile = folder.Write("d.wtr", "ENGLISH\n7 14 0 600 1500 60 85 80 20 5000\n"
                                                   "7 15 0 600 1500 60 85 80 20 5000\n");
    run.inputs.windFile =
        folder.Write("d.wnd", "ENGLISH\n7 14 0 5 270 0\n7 14 1200 8 270 0\n7 15 0 5 270 0\n");
    // The window runs from the morning of the 14th to noon of the 15th, so all three wind records
    // fall on its days.
    run.inputs.conditioningStart = OleDateTime(2021, 7, 14, 6, 0, 0);
    run.inputs.conditioningEnd = OleDateTime(2021, 7, 15, 12, 0, 0);
    const std::string text = Text();
    // The start day is the first line and the end day the last: two lines, not four.
    EXPECT_NE(text.find("\r\nWEATHER_DATA: 2\r\n7 14 0 600"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nWIND_DATA: 3\r\n7 14 0 5 270 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("WEATHER_DATA_UNITS: English\r\n"), std::string::npos);
    // A wind file that cannot be read makes the build fail as a whole, so no launch would go on
    // without wind.
    run.inputs.windFile = folder.File("missing.wnd");
    std::string out, error;
    EXPECT_FALSE(run.BuildVantrelInputsText(out, error));
}

// Perimeter shapes as the engine's file would give them: elapsed minutes, type and acres.
void AddPerimeter(CVectorTheme& p, double elapsed, int type, double acres, int month, int day, int hhmm) {
    // The lists run in parallel: entry i of each describes shape i, so every call must add exactly
    // one to all of them.
    p.Shapes.push_back(std::make_unique<VectorShape>());
    p.ElapsedMinutes.push_back(elapsed);
    p.FireType.push_back(type);
    p.Acres.push_back(acres);
    p.Month.push_back(month);
    p.Day.push_back(day);
    // The clock time goes in as one number, 1000 for ten o'clock.
    p.Hour.push_back(hhmm);
}

TEST_F(VantrelRunTest, ReportRowsForGrowthNoGrowthAndDays) {
    run.name = "Growth";
    // The step sets the rows of the report, one each hour, whether or not a perimeter exists for
    // it.
    run.vantrel.timeStep = 60;
    auto perimeters = std::make_unique<CVectorTheme>();
    // Type 1 is a fire's outer edge and type 2 an enclave. Nothing is given for minute 120, so
    // that hour has no growth, and 1500 minutes reach into the second day.
    AddPerimeter(*perimeters, 0, 1, 1.0, 7, 15, 1000);
    AddPerimeter(*perimeters, 60, 1, 5.0, 7, 15, 1100);
    AddPerimeter(*perimeters, 180, 1, 20.0, 7, 15, 1300);
    AddPerimeter(*perimeters, 180, 2, 0.0, 7, 15, 1300);
    AddPerimeter(*perimeters, 1500, 1, 30.0, 7, 16, 1100);
    // The run takes over the released pointer and owns the perimeters from here on.
    run.vantrelPerimeters = Owned<CVectorTheme>(perimeters.release());
    EXPECT_EQ(1, run.MakeFireGrowthReport());
    const platform::MemFile* report = Log("Fire Growth Report");
    ASSERT_NE(report, nullptr);
    const std::string text(report->GetText());
    EXPECT_EQ(text.rfind("Run: Growth\r\nVantrel Fire Growth\r\n\tNote: Ignition acreage included\r\n"
                         "Ignition Acres (Ha): 0.00 (0.00)\r\n\r\n",
                         0),
              0u);
    // The first row has nothing before it, so its step is its whole area, 1.00. One acre is shown
    // as 0.40 hectares.
    EXPECT_NE(
        text.find(" 00 00:00 \t\t07/15 10:00 \t        1 \t        0 \t     1.00 (     0.40)\t     1.00 "),
        std::string::npos)
        << text;
    // The step is the difference from the row before: 5.00 less 1.00 gives 4.00.
    EXPECT_NE(
        text.find(" 00 01:00 \t\t07/15 11:00 \t        1 \t        0 \t     5.00 (     2.02)\t     4.00 "),
        std::string::npos);
    EXPECT_NE(text.find(" 00 02:00 \tNo Growth\r\n"), std::string::npos);
    // The 180 row counts the enclave and measures its step against the 60 row.
    EXPECT_NE(
        text.find(" 00 03:00 \t\t07/15 13:00 \t        2 \t        1 \t    20.00 (     8.09)\t    15.00 "),
        std::string::npos);
    // 1500 minutes are 25 hours, written as day 01 and 01:00.
    EXPECT_NE(text.find(" 01 01:00 \t\t07/16 11:00 "), std::string::npos);
    const auto rows = std::count(text.begin(), text.end(), '\n');
    // 1500 divided by 60 is 25 steps, and the row for minute 0 makes 26.
    EXPECT_EQ(rows, 6 + 26); // six header lines, a row for every hour from 0 to 1500
    // A step of 0 still ends.
    run.runLogs.clear();
    // Adding a step of 0 would never move on to the next row, so the report has to handle that
    // value on its own.
    run.vantrel.timeStep = 0;
    EXPECT_EQ(1, run.MakeFireGrowthReport());
}

TEST_F(VantrelRunTest, CollectionsAgainstAScriptedEngine) {
    // No perimeter function is set, so the engine delivers grids, counts and the spot file but no
    // perimeters.
    ScriptedVantrel engine;
    UPDialogThreadData data;
    run.progressData = &data;
    // Only arrival: one theme, its keyword and the report.
    run.vantrel.outArrival = 1;
    EXPECT_EQ(1, run.CollectVantrelOutputs(&engine));
    EXPECT_EQ(ThemeNames(), std::vector<std::string>{"Vantrel Arrival Time"});
    EXPECT_EQ(run.themes[0]->LayerType, 37);
    ASSERT_NE(Log("Run Log"), nullptr);
    const std::string log(Log("Run Log")->GetText());
    // Every line of the block begins with a hash mark, so it stands in the log as a comment and
    // not as a setting.
    EXPECT_NE(log.find("#SELECTED VANTREL OUTPUTS\r\n#VANTREL_ARRIVAL\r\n#END SELECTED VANTREL OUTPUTS\r\n"
                       "#SPOTTING_SEED: 77\r\n"),
              std::string::npos);
    EXPECT_NE(
        log.find("#\tFinal Number Fires: 3\t\tNumber Spot Fires Created: 2\t\tFinal Number Vertices: 40"),
        std::string::npos);
    EXPECT_NE(Log("Fire Growth Report"), nullptr);
    run.ClearOutputs();

    // Wind vectors need arrival; spread vectors need both grids; the ignition theme is renamed.
    run.vantrel.outArrival = 0;
    run.vantrel.outWindVectors = 1;
    run.vantrel.outSpreadVectors = 1;
    run.vantrel.outRos = 1;
    run.vantrel.outIgnitionGrid = 1;
    run.CollectVantrelOutputs(&engine);
    EXPECT_FALSE(run.vantrelWindVectorTheme);
    EXPECT_FALSE(run.vantrelSpreadVectorTheme);
    // The two vector outputs leave no theme of their own in the list, just the plain grids.
    EXPECT_EQ(ThemeNames(), (std::vector<std::string>{"Vantrel Rate Of Spread", "Vantrel Ignition Grid"}));
    run.ClearOutputs();
    run.vantrel.outArrival = 1;
    // Arrival now allows the wind vectors, and direction joins the rate of spread for the spread
    // vectors.
    run.vantrel.outSpreadDirection = 1;
    run.CollectVantrelOutputs(&engine);
    EXPECT_TRUE(run.vantrelWindVectorTheme);
    EXPECT_TRUE(run.vantrelSpreadVectorTheme);
    run.ClearOutputs();

    // After a cancel: the grids and the report stay, the log and the spot list go.
    run.vantrel.outSpotList = 1;
    // Collected once before the cancel, to show that the spot list is there when nothing stops it.
    EXPECT_EQ(1, run.CollectVantrelOutputs(&engine));
    EXPECT_NE(Log("Spot Fire List"), nullptr);
    run.ClearOutputs();
    // The request stays set on this data, so it comes after all the collections that must be
    // complete.
    data.RequestCancel();
    EXPECT_EQ(1, run.CollectVantrelOutputs(&engine));
    EXPECT_FALSE(run.themes.empty());
    EXPECT_EQ(Log("Run Log"), nullptr);
    EXPECT_EQ(Log("Spot Fire List"), nullptr);
    EXPECT_NE(Log("Fire Growth Report"), nullptr);
    // The progress data is about to go out of scope, and the fixture's run would still point to
    // it.
    run.progressData = nullptr;
}

TEST_F(VantrelRunTest, AtmosphereFileLinesInTheLog) {
    ScriptedVantrel engine;
    run.inputs.windMode = 5;
    // The engine is scripted and does not open this file; its lines reach the log from the run
    // itself.
    run.vantrel.atmFile = folder.Write("w.atm", "WINDS_AND_CLOUDS\nENGLISH\n7 15 1000 s.asc d.asc\n");
    EXPECT_EQ(1, run.CollectVantrelOutputs(&engine));
    const std::string log(Log("Run Log")->GetText());
    // Both markers carry the full path, so the text between them can be cut out exactly.
    const size_t from = log.find("#Contents of VANTREL_ATM_FILE: " + run.vantrel.atmFile + "\r\n");
    const size_t to = log.find("#End Contents of VANTREL_ATM_FILE: " + run.vantrel.atmFile + "\r\n\r\n");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The cut begins after the marker's line end. Each line keeps its own line feed and gets CRLF
    // after it, which is why an LF stands before every CRLF.
    EXPECT_EQ(log.substr(log.find('\n', from) + 1, to - log.find('\n', from) - 1),
              "#WINDS_AND_CLOUDS\n\r\n#ENGLISH\n\r\n#7 15 1000 s.asc d.asc\n\r\n");

    // Lines ended by a lone CR, by CRLF or by nothing are each commented too: none of them can stand in
    // the log as a setting of its own.
    run.ClearOutputs();
    // Three kinds of line end in one file: a lone CR after the first line, CRLF after the second,
    // nothing after the third.
    run.vantrel.atmFile = folder.Write("cr.atm", "WINDS_AND_CLOUDS\rWIND_SPEED: 99\r\n7 15 1000 s.asc d.asc");
    EXPECT_EQ(1, run.CollectVantrelOutputs(&engine));
    const std::string crLog(Log("Run Log")->GetText());
    const size_t crFrom = crLog.find('\n', crLog.find("#Contents of VANTREL_ATM_FILE: ")) + 1;
    // The lone CR must count as a line end. Otherwise the second line would follow it without a
    // hash mark and look like a real wind speed setting.
    EXPECT_EQ(crLog.substr(crFrom, crLog.find("#End Contents of VANTREL_ATM_FILE: ") - crFrom),
              "#WINDS_AND_CLOUDS\r\r\n#WIND_SPEED: 99\r\n\r\n#7 15 1000 s.asc d.asc\r\n");
}

TEST_F(VantrelRunTest, LaunchFailuresAndSuccessReportTheirEnd) {
    launchtest::TestLink link;
    run.document = launchtest::FakeDocument();
    run.inputs.weatherStreamFile = Stream(48);
    // The window lies within the 48 hours of the stream, so the inputs text can be built and the
    // launch gets as far as the engine.
    run.inputs.conditioningStart = OleDateTime(2021, 7, 14, 1, 0, 0);
    run.inputs.conditioningEnd = OleDateTime(2021, 7, 14, 20, 0, 0);
    run.vantrel.outArrival = 1;
    auto scripted = std::make_unique<ScriptedVantrel>();
    // This test calls the run's own launch, which keeps the engine, so the pointer stays good for
    // the second launch until DeleteVantrel.
    ScriptedVantrel* engine = scripted.get();
    run.NewVantrel(std::move(scripted));
    // The wind source is a second pointer to the engine the run owns; deleting the engine must
    // clear it too, as checked at the end.
    EXPECT_EQ(run.vantrelWindSource, run.GetVantrel());
    UPDialogThreadData data;
    data.userData = &run;
    run.progressData = &data;
    data.pollInterval = std::chrono::milliseconds(10);
    // The function captures nothing and finds its run through userData, so that has to be set
    // before the start.
    data.function = [](UPDialogThreadData* d) { return static_cast<CRun*>(d->userData)->LaunchVantrel(); };
    EXPECT_EQ(1, RunWithoutDialog(data));
    EXPECT_EQ(ThemeNames(), std::vector<std::string>{"Vantrel Arrival Time"});
    // No inputs file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("temp")))
        EXPECT_EQ(entry.path().filename().string().find("Quenlor6_inputs_"), std::string::npos)
            << entry.path();

    run.ClearOutputs();
    engine->launchResult = 7;
    // The first data already carries a finished launch, so the failing one gets its own, with the
    // same function.
    UPDialogThreadData failed;
    failed.userData = &run;
    run.progressData = &failed;
    failed.function = data.function;
    failed.pollInterval = std::chrono::milliseconds(10);
    EXPECT_EQ(0, RunWithoutDialog(failed));
    // A failed engine run must stop before the collection, so no theme may appear after the
    // outputs were cleared.
    EXPECT_TRUE(run.themes.empty());
    run.DeleteVantrel();
    EXPECT_EQ(run.vantrelWindSource, nullptr);
    run.progressData = nullptr;
    run.document = nullptr;
}

TEST_F(VantrelRunTest, MonitorTextAndACancelThatReachesTheEngineOnce) {
    ScriptedVantrel text;
    // The text is made from the engine's answers alone: the progress text, then 3 fires, 2 spots
    // and 40 vertices, and the time put together from 7, 15, 1100 and 30.
    EXPECT_EQ(VantrelMonitorText(text),
              "Growing fires 07/15 1130\nCurrent Fires: 3 | Cumulative Spot Fires: 2 | "
              "Current Vertices: 40\nVantrel Simulation Time: 7/15 1130\n");

    launchtest::TestLink link;
    run.document = launchtest::FakeDocument();
    run.inputs.weatherStreamFile = Stream(48);
    run.inputs.conditioningStart = OleDateTime(2021, 7, 14, 1, 0, 0);
    run.inputs.conditioningEnd = OleDateTime(2021, 7, 14, 20, 0, 0);
    auto scripted = std::make_unique<ScriptedVantrel>();
    ScriptedVantrel* engine = scripted.get();
    // Set before the run owns the engine, so the engine cannot finish ahead of the cancel.
    engine->blockUntilCancel = true;
    engine->progress = 0.4;
    run.NewVantrel(std::move(scripted));
    int cancelsSeen = -1;
    // The function stands in for the dialog: it starts the thread, asks for the cancel and waits
    // for the end, all before the launch procedure cleans up.
    const int result = LaunchVantrelRun(run, [&](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(5);
        UPDialogThread thread;
        EXPECT_TRUE(thread.Start(data));
        // The cancel is asked once the engine runs, however long the start takes on a loaded machine.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The loop also ends if the launch finishes without reaching the engine, and after 60
        // seconds at the latest, so a broken start fails the check below instead of hanging.
        while (!engine->launched && !data.finished && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(engine->launched.load());
        data.RequestCancel();
        // The engine is held until the cancel comes, so the join has to follow the request.
        thread.Join(data);
        // Both run threads have ended here, before the engine is deleted.
        EXPECT_TRUE(data.finished.load());
        // Taken now, as the procedure deletes the engine once this function returns. A count of 1
        // shows that repeated polls do not cancel again.
        cancelsSeen = engine->cancels.load();
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cancelsSeen, 1);
    EXPECT_EQ(run.GetVantrel(), nullptr);
    EXPECT_TRUE(run.themes.empty());
    run.document = nullptr;
}

// The real engine refuses an ignition or barrier shapefile with a part that is not a regular file
// before anything is grown: GDAL's open of a FIFO would wait for ever. The run ends with one message
// naming the part and why, and no theme.
class VantrelShapePartTest : public launchtest::SampleRunTest {};

TEST_F(VantrelShapePartTest, AnIgnitionOrBarrierPartThatIsNotARegularFileIsRefusedWithAMessage) {
    // Weather and landscape are built with the same number the suite used to write its samples, so
    // dates and coordinates fit those files.
    const std::vector<sample::WeatherRecord> weather = sample::BuildWeather(7);
    const sample::WeatherRecord& first = weather.front();
    const sample::Landscape land = sample::BuildLandscape(7);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    ASSERT_NE(driver, nullptr);
    // ignition or barrier | the part made special | FIFO, else a folder
    const struct {
        bool barrier;
        const char* part;
        bool fifo;
    } cases[] = {{false, ".shp", true}, {false, ".shx", true}, {false, ".dbf", true},
                 {true, ".shp", true},  {true, ".dbf", true},  {false, ".dbf", false}};
    int n = 0;
    for (const auto& c : cases) {
        // Every case has a base name of its own, so the special parts of earlier cases cannot get
        // in the way.
        const std::string base = folder.File("shapes" + std::to_string(n++));
        const std::string shapefile = base + ".shp", special = base + c.part;
        SCOPED_TRACE(special);
        {
            // The dataset lives only in this block: its end closes it and writes the parts to
            // disk, which must happen before one of them is replaced.
            std::unique_ptr<GDALDataset> ds(driver->Create(shapefile.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
            ASSERT_TRUE(ds);
            OGRLayer* layer = ds->CreateLayer("shapes", nullptr, wkbPoint, nullptr);
            OGRFeature feature(layer->GetLayerDefn());
            // Half of a 30 m cell times the number of columns or rows gives the middle of the
            // landscape, so the point is a usable ignition.
            OGRPoint point(land.west + land.columns * 15.0, land.north - land.rows * 15.0);
            feature.SetGeometry(&point);
            ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
        }
        // The removal is true only if the part existed, which shows that the driver had really
        // written it.
        ASSERT_TRUE(std::filesystem::remove(special));
        ASSERT_EQ(c.fifo ? ::mkfifo(special.c_str(), 0600) : ::mkdir(special.c_str(), 0700), 0);

        // A new run for each case, as a launch leaves its results in the run; the fixture's own
        // run is not used.
        CRun growth;
        growth.document = launchtest::FakeDocument();
        growth.analysisArea = launchtest::FakeArea();
        growth.inputs.fuelMoistureFile = samples->File("sample.fms");
        growth.outputs.processors = 2;
        growth.inputs.useWeatherStream = true;
        growth.inputs.weatherStreamFile = samples->File("sample.wxs");
        growth.inputs.conditioningStart = OleDateTime(first.year, first.month, first.day, first.hour, 0, 0);
        // Weather ends at 14:00 of the first day, the same hour at which the single burn period
        // from 13 to 14 closes.
        growth.inputs.conditioningEnd = OleDateTime(first.year, first.month, first.day, 14, 0, 0);
        growth.vantrel.burnPeriods = {{first.month, first.day, 13, 14}};
        growth.vantrel.outArrival = 1;
        // For a barrier case the ignition is the good sample, so the barrier is the only thing
        // left to refuse. For an ignition case no barrier is named.
        growth.vantrel.ignitionFile = c.barrier ? samples->File("sample-ignition.shp") : shapefile;
        if (c.barrier)
            growth.vantrel.barrierFile = shapefile;
        // The recording Ui is shared by all cases; without this the count of one message would
        // hold for the first case only.
        ui->Clear();
        const int result = LaunchVantrelRun(growth, [](UPDialogThreadData& data) {
            data.pollInterval = std::chrono::milliseconds(20);
            return RunWithoutDialog(data);
        });
        EXPECT_EQ(result, 0);
        // The size is asserted before the message is read, as an empty list has no first entry.
        ASSERT_EQ(ui->Messages().size(), 1u);
        const std::string message = ui->Messages()[0];
        // The message must begin with this sentence, which tells the ignition file from the
        // barrier file.
        EXPECT_EQ(message.find(c.barrier ? "Cannot read the Vantrel barrier file."
                                         : "Cannot read the Vantrel ignition file."),
                  0u)
            << message;
        // The path named is that of the replaced part, such as the .dbf, and not the shapefile the
        // run was given.
        EXPECT_NE(message.find(special + ": not a regular file"), std::string::npos) << message;
        EXPECT_TRUE(growth.themes.empty());
        EXPECT_EQ(growth.GetVantrel(), nullptr);
        growth.document = nullptr;
        growth.analysisArea = nullptr;
    }
}

} // namespace
