// Minimum-travel-time and treatment runs: their inputs files, the collections against a scripted
// engine, and random-ignition fires against the real engines on the sample landscape.
#include "Quenlor6/common/RandomGenerator.h"
#include "Quenlor6/runs/FireList.h"
#include "Quenlor6/runs/MttEngine.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/Keywords.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tests/Quenlor6/runs/SampleRunTest.h"
#include "tests/engines/trevasse/Fixtures.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

using namespace launchtest;

namespace {

// Tests the runs from the smallest piece up to the whole. The inputs blocks are compared as text,
// CollectMttOutputs and CollectTomOutputs turn the fixed grids of FakeMttEngine into themes, paths
// and logs, fire lists and random draws are checked alone, and at last LaunchMttRun runs real
// fires through RunWithoutDialog. Texts of several lines are cut by Lines, which splits at \n and
// drops one \r before it, so a lone \r stays inside its line. The temp folder and the thread count
// outlive a test, so the fixtures reset them in TearDown.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in{std::string(text)};
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

TEST(MttInputsFile, BlockLinesWithAndWithoutBarriers) {
    CRun run;
    run.mtt.resolution = 60.5;
    run.mtt.simulationTime = 120;
    run.mtt.travelPathInterval = 500;
    run.mtt.spotProbability = 0.25;
    run.mtt.spotDelay = 15;
    run.mtt.numLat = 6;
    run.mtt.numVert = 4;
    // An empty ignition path still writes its line.
    EXPECT_EQ("\r\nMTT_RESOLUTION: 60.500000\r\nMTT_SIM_TIME: 120.000000\r\n"
              "MTT_TRAVEL_PATH_INTERVAL: 500.000000\r\nMTT_SPOT_PROBABILITY: 0.250000\r\n"
              "MTT_SPOT_DELAY: 15\r\nMTT_IGNITION_FILE: \r\nTrevasseNumLat: 6\r\nTrevasseNumVert: 4\r\n",
              run.BuildMttInputsBlock());
    EXPECT_EQ(9u, Lines(run.BuildMttInputsBlock()).size()); // the empty line and 8
    run.mtt.ignitionFile = "/data/ign.shp";
    run.mtt.barrierFile = "/data/bar.shp";
    run.mtt.fillBarriers = 0;
    const std::vector<std::string> lines = Lines(run.BuildMttInputsBlock());
    // The barrier file adds two lines, its path and the fill flag, so the 9 lines of before become
    // 11. They stand at 7 and 8, right after the ignition path and ahead of the two Trevasse
    // lines.
    ASSERT_EQ(11u, lines.size());
    EXPECT_EQ("MTT_IGNITION_FILE: /data/ign.shp", lines[6]);
    EXPECT_EQ("MTT_BARRIER_FILE: /data/bar.shp", lines[7]);
    // A path holding a line end never adds a line of its own.
    run.mtt.ignitionFile = "/data/ign\r\nMTT_SIM_TIME: 9999\r.shp";
    // Lines splits at \n only, so this count catches the \r\n inside the path but would not notice
    // a lone \r. The search for the exact text below covers that one.
    EXPECT_EQ(11u, Lines(run.BuildMttInputsBlock()).size());
    // Each \r and each \n turns into one space: the pair before MTT_SIM_TIME gives two spaces, the
    // lone \r before .shp gives one.
    EXPECT_NE(std::string::npos,
              run.BuildMttInputsBlock().find("MTT_IGNITION_FILE: /data/ign  MTT_SIM_TIME: 9999 .shp\r\n"));
    // This still reads the block taken before the ignition path was changed; lines is a copy and
    // does not follow the run.
    EXPECT_EQ("MTT_FILL_BARRIERS: 0", lines[8]);

    ScratchFolder folder("mttinputs");
    const std::string before = GetThemeTempFolder();
    SetThemeTempFolder(folder.File("temp"));
    std::string path;
    ASSERT_TRUE(run.WriteMttInputsFile(path));
    platform::MemFile file;
    ASSERT_TRUE(file.LoadFromFile(path));
    std::string basic, error;
    ASSERT_TRUE(run.BuildQuenlorInputsText(basic, error));
    // The file must be the basic inputs text followed directly by the MTT block, byte for byte, so
    // a change to either builder shows in the file as well.
    EXPECT_EQ(basic + run.BuildMttInputsBlock(), std::string(file.GetText()));
    // Every line of it is one an engine reads.
    EXPECT_EQ(std::vector<std::string>(), quenlor::keywords::SharedInputsWarnings(
                                              quenlor::SplitInputLines(std::string(file.GetText())), 1));
    SetThemeTempFolder(before);
}

// The engine reads these settings with their decimals: a value finer than the usual six decimals
// is written with every digit it holds, never rounded; the others keep their usual look.
TEST(MttInputsFile, DecimalsBeyondTheUsualSixAreWrittenNotRounded) {
    CRun run;
    // Seven decimals, where six would give 30.123457. In the same way six decimals would cut
    // 120.0000001 down to 120.000000 and 45.00000025 to 45.000000, so a return to a fixed format
    // fails here.
    run.mtt.resolution = 30.1234567;
    run.mtt.simulationTime = 120.0000001;
    run.mtt.travelPathInterval = 500;
    run.mtt.spotProbability = 0.0000125;
    // The treatment block writes this one value twice, as MTT_RESOLUTION and as TREAT_RESOLUTION,
    // and both must keep all its digits.
    run.treat.resolution = 45.00000025;
    run.treat.treatmentDimension = 300;
    run.treat.treatmentFraction = 0.1234567;
    const std::vector<std::string> mtt = Lines(run.BuildMttInputsBlock());
    const std::vector<std::string> tom = Lines(run.BuildTomInputsBlock());
    for (const char* line : {"MTT_RESOLUTION: 30.1234567", "MTT_SIM_TIME: 120.0000001",
                             "MTT_TRAVEL_PATH_INTERVAL: 500.000000", "MTT_SPOT_PROBABILITY: 0.0000125"})
        EXPECT_NE(std::find(mtt.begin(), mtt.end(), line), mtt.end()) << line;
    for (const char* line : {"MTT_RESOLUTION: 45.00000025", "TREAT_RESOLUTION: 45.00000025",
                             "TREAT_DIMENSION: 300.000000", "TREAT_FRACTION: 0.1234567"})
        EXPECT_NE(std::find(tom.begin(), tom.end(), line), tom.end()) << line;
}

TEST(MttInputsFile, TreatmentLinesAndTheOpportunitiesOnlyCases) {
    CRun run;
    // The MTT resolution 90 and time 480 must not reach the treatment block: it writes the
    // treatment's own 45 under MTT_RESOLUTION and a bare 0 as the time. The travel path interval
    // 250, in contrast, is taken from the MTT settings.
    run.mtt.resolution = 90;
    run.mtt.simulationTime = 480;
    run.mtt.travelPathInterval = 250;
    run.treat.resolution = 45;
    run.treat.idealLandscapeFile = "/data/ideal.lcp";
    run.treat.ignitionFile = "/data/ign.shp";
    run.treat.iterations = 3;
    run.treat.treatmentDimension = 300;
    run.treat.treatmentFraction = 0.1;
    const std::vector<std::string> lines = Lines(run.BuildTomInputsBlock());
    const std::vector<std::string> expected = {"",
                                               "MTT_RESOLUTION: 45.000000",
                                               "MTT_SIM_TIME: 0",
                                               "MTT_TRAVEL_PATH_INTERVAL: 250.000000",
                                               "MTT_SPOT_PROBABILITY: 0.000000",
                                               "MTT_SPOT_DELAY: 0",
                                               "TREAT_RESOLUTION: 45.000000",
                                               "TREAT_IDEAL_LANDSCAPE: /data/ideal.lcp",
                                               "TREAT_IGNITION: /data/ign.shp",
                                               "TREAT_ITERATIONS: 3",
                                               "TREAT_DIMENSION: 300.000000",
                                               "TREAT_FRACTION: 0.100000",
                                               "TREAT_OPPORTUNITES_ONLY: 0"};
    // The whole list is compared, so the order of the lines counts as well as their text. Keywords
    // are matched letter for letter, as the block spells them.
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(std::vector<std::string>(), quenlor::keywords::SharedInputsWarnings(lines, 0));
    struct Case {
        int opportunities, treatment, only;
    };
    // The flag is 1 only when opportunities are asked for without treatments. Asking for neither
    // gives 0, so the flag is not simply the opposite of outTreatment.
    for (const Case c : {Case{1, 0, 1}, Case{1, 1, 0}, Case{0, 1, 0}, Case{0, 0, 0}}) {
        run.treat.outOpportunities = c.opportunities;
        run.treat.outTreatment = c.treatment;
        // The flag has to stay the last line of the block, since back() is how this check finds
        // it.
        EXPECT_EQ("TREAT_OPPORTUNITES_ONLY: " + std::to_string(c.only),
                  Lines(run.BuildTomInputsBlock()).back());
    }
}

// A scripted minimum-travel-time engine on a 3 x 4 grid.
class FakeMttEngine : public MttEngine {
public:
    int rows = 3, columns = 4;
    double west = 500, south = 700, resolution = 30;
    // Stored row by row, four cells to a row, so index 6 is row 1, column 2. A value of -1 marks a
    // cell the fire never reached, while the 0 at index 1 is a real arrival.
    std::vector<double> arrival = {-1, 0, 5, 10, 1, 2, 3, 4, -1, 20, 30, -1};
    std::vector<double> ros = std::vector<double>(12, 2.0);
    std::vector<double> influence = std::vector<double>(12, 1.0);
    std::vector<double> treatment = std::vector<double>(12, 1.0);
    std::vector<float> fli = std::vector<float>(12, 50.0f);
    std::vector<float> ignitions = std::vector<float>(12, 0.0f);
    std::vector<float> opportunities = std::vector<float>(12, 1.0f);
    std::vector<float> layer = std::vector<float>(12, 3.0f);
    // Four values for the 2 x 2 wind grid, which is smaller than the 3 x 4 fire grid and has its
    // own cell size of 90.
    std::vector<float> windLayer = std::vector<float>(4, 7.0f);
    bool giveArrival = true;
    // Paths of 0, 1, 2 and 3 points.
    std::vector<std::vector<std::pair<float, float>>> majors = {
        {}, {{1, 1}}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}, {3, 3}}};
    std::vector<SpotRecord> spots = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    std::string emberFile;

    // Loading and launching answer 1 at once and do nothing else. The tests using this engine hand
    // it straight to the collecting methods, so only the grids, paths and spots below matter to
    // them.
    int SetLandscapeFile(const char*) override { return 1; }
    int SetAnalysisArea(double, double, double, double) override { return 1; }
    int LoadMTTInputs(const char*) override { return 1; }
    int LoadTOMInputs(const char*) override { return 1; }
    int LaunchMTT() override { return 1; }
    int LaunchTOM() override { return 1; }
    const char* CommandFileError(int) override { return "Engine error."; }
    double GetMTTProgress() override { return 1.0; }
    void CancelMTT() override {}
    double GetQuenlorProgress() override { return 1.0; }
    int GetQuenlorRunState() override { return 0; }
    int GetNumWindRows() override { return 2; }
    int GetNumWindCols() override { return 2; }
    double GetWindsResolution() override { return 90; }
    int GetNumRows() override { return rows; }
    int GetNumCols() override { return columns; }
    double GetResolution() override { return resolution; }
    double GetWest() override { return west; }
    double GetSouth() override { return south; }
    // The pointer is asked of the vector at each call, so a test may assign a new grid to arrival
    // between two collections. The memory stays the engine's own.
    double* GetArrivalTimeGrid() override { return giveArrival ? arrival.data() : nullptr; }
    double* GetROSGrid() override { return ros.data(); }
    double* GetInfluenceGrid() override { return influence.data(); }
    double* GetTreatmentGrid() override { return treatment.data(); }
    float* GetFliMapGrid() override { return fli.data(); }
    float* GetIgnitionGrid() override { return ignitions.data(); }
    float* GetTreatOpportunitiesGrid() override { return opportunities.data(); }
    float* GetQuenlorOutputLayer(int slot) override {
        if (slot == 1)
            return nullptr; // a missing layer costs only its theme
        // Slots from 22 up get the four-value wind buffer, the others the twelve-value one.
        // Reading a wind slot with the size of the fire grid would run past the end of the buffer.
        return slot >= 22 ? windLayer.data() : layer.data();
    }
    // The major paths come from the list above, of 0 to 3 points. The other kind is a single path
    // of two points, (10, 20) and (11, 21), computed in the getters below.
    long GetNumVecs(bool major) override { return major ? static_cast<long>(majors.size()) : 1; }
    long GetNumVecPoints(bool major, long path) override {
        return major ? static_cast<long>(majors[static_cast<size_t>(path)].size()) : 2;
    }
    float GetVecPointX(bool major, long path, long point) override {
        return major ? majors[static_cast<size_t>(path)][static_cast<size_t>(point)].first : 10.0f + point;
    }
    float GetVecPointY(bool major, long path, long point) override {
        return major ? majors[static_cast<size_t>(path)][static_cast<size_t>(point)].second : 20.0f + point;
    }
    std::vector<SpotRecord> GetFireSpots() override { return spots; }
    int GetSpottingSeed() override { return 4242; }
    // The path is remembered so that a test can check afterwards that the file was removed.
    int WriteEmberCSV(const char* path) override {
        emberFile = path;
        // Binary mode keeps the \r\n as written. In text mode on Windows each \n would gain
        // another \r and the comparison with the collected text would fail.
        FILE* f = std::fopen(path, "wb");
        std::fputs("LaunchX,LaunchY\r\n1,2\r\n", f);
        std::fclose(f);
        return 1;
    }
};

// Gives each collecting test a run that is ready to collect, with a fake document and area, a link
// that knows the bounds, and the scripted engine. Members are destroyed in reverse order of
// declaration, so the scratch folder outlives the run and its themes.
class MttCollectTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousTemp = GetThemeTempFolder();
        SetThemeTempFolder(folder.File("temp"));
        link.landscapeFile = "/data/land.lcp";
        link.resolution = 30;
        // These bounds differ on purpose from the engine's corner of (500, 700). The MTT themes
        // must sit at the engine's corner and the treatment themes at (100, 150) from here, so a
        // mix-up of the two sources shows.
        link.boundsKnown = true;
        link.bounds[0] = 2000; // east
        link.bounds[1] = 100;  // west
        link.bounds[2] = 3000; // north
        link.bounds[3] = 150;  // south
        run.document = FakeDocument();
        run.analysisArea = FakeArea();
        run.name = "Run A";
        run.inputs.fuelMoistureFile = "/data/m.fms";
        run.outputs.crownFireMethod = 0;
    }
    void TearDown() override { SetThemeTempFolder(previousTemp); }

    // Returns the first theme of that name, or null when there is none, so the tests assert on the
    // result before they read from it. The run keeps the theme.
    const CTheme* Theme(const std::string& themeName) const {
        for (const CTheme* t : run.themes)
            if (t->Name == themeName)
                return t;
        return nullptr;
    }
    // Keeps the order of the run's theme list, so a comparison with the names also checks the
    // order in which themes were added.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const CTheme* t : run.themes)
            out.push_back(t->Name);
        return out;
    }

    // Named after the running test, which GoogleTest has already set by the time it constructs the
    // fixture.
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string previousTemp;
    platform::ScopedRecordingUi ui;
    TestLink link;
    CRun run;
    FakeMttEngine engine;
};

TEST_F(MttCollectTest, MttGridsNamesTypesGeometryAndTheRunLog) {
    // Both layers are asked for, but the engine returns null for slot 1, so only Flame Length
    // appears among the expected names.
    run.outputs.flameLength = run.outputs.spreadRate = true;
    run.inputs.windMode = 4;
    run.mtt.outRos = run.mtt.outArrival = run.mtt.outContour = run.mtt.outInfluence = 1;
    run.mtt.outIntensity = run.mtt.outIgnitions = run.mtt.outMajorPaths = run.mtt.outFlowPaths = 1;
    run.mtt.outEmberLocations = run.mtt.outEmberList = 1;
    ASSERT_EQ(1, run.CollectMttOutputs(engine));
    EXPECT_TRUE(ui->Messages().empty()); // the missing spread-rate layer goes without a message
    const std::vector<std::string> expected = {
        "Flame Length",       "Wind Direction",         "Wind Speed",       "MTT ROS", "MTT Arrival Time",
        "MTT Node Influence", "MTT Fireline Intensity", "MTT Ignition Grid"};
    EXPECT_EQ(expected, Names());
    // Stands in the same order as the expected names, one layer type for each, so a theme added in
    // the middle has to be added to both lists.
    const std::vector<int> types = {11, 33, 34, 35, 37, 36, 38, 42};
    // A wrong list of names does not stop the test, so the loop is held to the shorter of the two
    // lists rather than trusting them to match.
    for (size_t i = 0; i < run.themes.size() && i < types.size(); ++i) {
        const CTheme* t = run.themes[i];
        SCOPED_TRACE(t->Name);
        EXPECT_EQ(types[i], t->LayerType);
        EXPECT_DOUBLE_EQ(500, t->West);
        EXPECT_DOUBLE_EQ(700, t->South);
    }
    const CTheme* wind = Theme("Wind Speed");
    ASSERT_TRUE(wind);
    EXPECT_EQ(2, wind->Rows);
    EXPECT_EQ(2, wind->Columns);
    // The wind themes take their cell size from GetWindsResolution, 90, and not from the 30 of the
    // fire grid, though both share the same lower left corner.
    EXPECT_DOUBLE_EQ(90, wind->CellWidth);
    const CTheme* arrivalTheme = Theme("MTT Arrival Time");
    ASSERT_TRUE(arrivalTheme);
    EXPECT_EQ(3, arrivalTheme->Rows);
    EXPECT_EQ(4, arrivalTheme->Columns);
    EXPECT_DOUBLE_EQ(30, arrivalTheme->CellWidth);
    // Ground the fire never reached (-1) is no-data, not the earliest arrival.
    for (int cell = 0; cell < 12; ++cell) {
        const float arrivalOrNone =
            static_cast<float>(engine.arrival[cell] < 0 ? -9999.0 : engine.arrival[cell]);
        // GetCellValue takes the column first. Cell 6 is column 2, row 1 and must read 3; cell 8,
        // at column 0 of row 2, holds -1 and must read -9999.
        EXPECT_FLOAT_EQ(arrivalOrNone, arrivalTheme->GetCellValue(cell % 4, cell / 4)) << cell;
    }
    EXPECT_EQ(run.themes.size(), run.legends.size());

    ASSERT_TRUE(run.arrivalContour);
    EXPECT_EQ("MTT Arrival Contour", run.arrivalContour->Name);
    EXPECT_FLOAT_EQ(3.0f, run.arrivalContour->Interval);
    ASSERT_TRUE(run.mttMajorPaths);
    EXPECT_EQ("MTT Major Paths", run.mttMajorPaths->Name);
    EXPECT_EQ(2, run.mttMajorPaths->GetShapeCount()); // the paths of two and three points only
    // The empty path and the one-point path are dropped, so the first shape is the third path of
    // the engine, with two vertices.
    EXPECT_EQ(2, run.mttMajorPaths->Shapes[0]->VertexCount());
    EXPECT_EQ(2, run.mttMajorPaths->LineWidth);
    // The color holds its first channel in the lowest byte, so 240, 240, 90 packs to 5959920.
    EXPECT_EQ(240u | (240u << 8) | (90u << 16), run.mttMajorPaths->LineColor);
    // The extent is the link's east bound of 2000, not that of the vertices, whose x goes no
    // further than 3.
    EXPECT_DOUBLE_EQ(2000, run.mttMajorPaths->East);
    ASSERT_TRUE(run.mttFlowPaths);
    EXPECT_EQ(1, run.mttFlowPaths->LineWidth);
    EXPECT_EQ(0u, run.mttFlowPaths->LineColor);
    ASSERT_TRUE(run.spotLocations);
    EXPECT_EQ("Ember Landing Locations", run.spotLocations->Name);
    EXPECT_EQ(2u, run.spotLocations->EmberLandings.size());

    // The ember list is added ahead of the run log, so the run log is at index 1 here. It is at
    // index 0 in the treatment test, which asks for no ember list.
    ASSERT_EQ(2u, run.runLogs.size());
    EXPECT_EQ("Ember List", run.runLogs[0]->GetFilePath());
    EXPECT_EQ("LaunchX,LaunchY\r\n1,2\r\n", run.runLogs[0]->GetText());
    EXPECT_FALSE(engine.emberFile.empty());
    // The ember CSV is only a way station: its text is held in the log entry, and the file itself
    // must be gone once collection ends.
    EXPECT_FALSE(platform::FileExists(engine.emberFile));

    const std::vector<std::string> log = Lines(run.runLogs[1]->GetText());
    // Stops the test on a short log, because the fixed indexes below and the step of 14 lines back
    // from the end need that many lines.
    ASSERT_GT(log.size(), 20u);
    EXPECT_EQ("#Run Log for MTT run: Run A", log[0]);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves out the time of completion, which changes from run to run.
    EXPECT_EQ(0u, log[1].rfind("#Run Completed: ", 0));
    EXPECT_EQ("#Run Time (Seconds): 0.00", log[2]);
    EXPECT_EQ("#Landscape File: /data/land.lcp", log[3]);
    EXPECT_EQ("#Landscape Resolution: 30.0", log[4]);
    EXPECT_EQ("#FUEL_MOISTURE_FILE: /data/m.fms", log[5]);
    EXPECT_EQ("Quenlor-Inputs-File-Version-1", log[6]);
    // The outputs are named in the log's own order, not in the order the test switched them on.
    // TrevasseNumVert was never set here, so its 4 is the default of a new run.
    const std::vector<std::string> tail(log.end() - 14, log.end());
    const std::vector<std::string> expectedTail = {"TrevasseNumVert: 4",
                                                   "#SELECTED MTT OUTPUTS",
                                                   "#MTT_ROS",
                                                   "#MTT_INFLUENCE",
                                                   "#MTT_ARRIVAL",
                                                   "#MTT_INTENSITY",
                                                   "#MTT_IGNITIONS",
                                                   "#MTT_FLOWPATHS",
                                                   "#MTT_MAJORPATHS",
                                                   "#MTT_CONTOUR",
                                                   "#MTT_EMBER_LOCATIONS",
                                                   "#MTT_EMBER_LIST",
                                                   "#END SELECTED MTT OUTPUTS",
                                                   "#SPOTTING_SEED: 4242"};
    EXPECT_EQ(expectedTail, tail);
}

TEST_F(MttCollectTest, ContourAloneAndArrivalGridsWithoutAContour) {
    run.mtt.outContour = 1;
    run.CollectMttOutputs(engine);
    EXPECT_TRUE(run.themes.empty()); // the arrival theme went after contouring
    EXPECT_TRUE(run.arrivalContour);
    EXPECT_EQ(1, std::count(link.log.begin(), link.log.end(), "AddContourToDisplay"));

    // Two grids that give nothing to contour: one the fire never reached at all, and one where
    // every cell has the same arrival of 7. Each must still yield its arrival theme.
    for (const std::vector<double>& grid : {std::vector<double>(12, -1.0), std::vector<double>(12, 7.0)}) {
        // A new run for each grid, so a contour or theme left from the first collection cannot
        // pass for a result of this one.
        CRun other;
        other.document = FakeDocument();
        other.analysisArea = FakeArea();
        other.mtt.outContour = other.mtt.outArrival = 1;
        engine.arrival = grid;
        other.CollectMttOutputs(engine);
        EXPECT_FALSE(other.arrivalContour);
        EXPECT_EQ(1u, other.themes.size());
    }
    CRun none;
    none.mtt.outArrival = none.mtt.outContour = 1;
    engine.giveArrival = false; // a null grid costs only its theme
    none.CollectMttOutputs(engine);
    EXPECT_TRUE(none.themes.empty());
    EXPECT_FALSE(none.arrivalContour);
}

TEST_F(MttCollectTest, TreatmentGridsAtTheAreaCornerKeepEveryPathAndLogTheirKeywords) {
    run.treat.outOpportunities = run.treat.outTreatment = run.treat.outRos = run.treat.outArrival = 1;
    run.treat.outContour = run.treat.outMajorPaths = 1;
    run.treat.idealLandscapeFile = "/data/ideal.lcp";
    ASSERT_EQ(1, run.CollectTomOutputs(engine));
    const std::vector<std::string> expected = {"TOM ROS", "TOM Arrival Time", "TOM Treat Opportunities",
                                               "TOM Treatments"};
    EXPECT_EQ(expected, Names());
    const std::vector<int> types = {35, 37, 41, 40};
    // The treatment themes take their corner from the link's west and south bounds, although the
    // engine still reports 500 and 700.
    for (size_t i = 0; i < run.themes.size(); ++i) {
        EXPECT_EQ(types[i], run.themes[i]->LayerType);
        EXPECT_DOUBLE_EQ(100, run.themes[i]->West);
        EXPECT_DOUBLE_EQ(150, run.themes[i]->South);
    }
    ASSERT_TRUE(run.arrivalContour);
    EXPECT_EQ("TOM Arrival Contour", run.arrivalContour->Name);
    ASSERT_TRUE(run.mttMajorPaths);
    EXPECT_EQ("TOM Major Paths", run.mttMajorPaths->Name);
    // All four paths are kept, the empty one and the single point included, where the MTT
    // collection of the same engine keeps two.
    EXPECT_EQ(4, run.mttMajorPaths->GetShapeCount());
    ASSERT_EQ(1u, run.runLogs.size());
    const std::vector<std::string> log = Lines(run.runLogs[0]->GetText());
    EXPECT_EQ("#Run Log for TOM run: Run A", log[0]);
    EXPECT_EQ("#Landscape Resolution: 30.0", log[4]);
    // The inputs text starts one line earlier than in the MTT log, which has a fuel moisture line
    // at index 5.
    EXPECT_EQ("Quenlor-Inputs-File-Version-1", log[5]);
    // Nine lines: ten back from the end, less the last, which is checked on its own below. The
    // fraction of 0.1 was not set by this test and is the default.
    const std::vector<std::string> tail(log.end() - 10, log.end() - 1);
    const std::vector<std::string> expectedTail = {"TREAT_FRACTION: 0.100000",
                                                   "TREAT_OPPORTUNITES_ONLY: 0",
                                                   "#SELECTED TOM OUTPUTS",
                                                   "#TOM_OPPORTUNITIES",
                                                   "#TOM_TREATMENT",
                                                   "#TOM_ROS",
                                                   "#TOM_ARRIVAL",
                                                   "#TOM_MAJORPATHS",
                                                   "#TOM_CONTOUR"};
    EXPECT_EQ(expectedTail, std::vector<std::string>(tail.begin(), tail.end()));
    EXPECT_EQ("#END SELECTED TOM OUTPUTS", Lines(run.runLogs[0]->GetText()).back());
}

TEST(FireListFile, BlanksCommasHeadersAndTheAreaBounds) {
    ScratchFolder folder("firelist");
    const std::string path = folder.Write("fires.txt", "FIRE X Y\n"
                                                       "1 100 200\n"
                                                       "2, 150.5, 250.5,\n"
                                                       "3, 300, 400\r\n"
                                                       "4 1000 200\n" // east of the area
                                                       "5 100\n"      // two numbers only
                                                       "\n"
                                                       "6 500 500\n"     // on the corner
                                                       "7 99.99 200\n"); // just west
    FireListPoints points;
    // The bounds go in as east, west, north, south. The edges belong to the area: fire 1 at (100,
    // 200) lies on the west and south bounds and fire 6 at (500, 500) on the other two, and both
    // are kept.
    ASSERT_TRUE(ReadFireList(path, 500, 100, 500, 200, points));
    // The extra parentheses keep the macro from taking the commas in the braces as separators
    // between its arguments.
    EXPECT_EQ((std::vector<double>{100, 150.5, 300, 500}), points.x);
    EXPECT_EQ((std::vector<double>{200, 250.5, 400, 500}), points.y);
    EXPECT_FALSE(ReadFireList(folder.File("missing.txt"), 500, 100, 500, 200, points));
}

// A fire list saved with any line end, or without one after its last fire, holds the same fires.
TEST(FireListFile, EveryLineEndAndAnUnendedLastLineGiveTheSameFires) {
    ScratchFolder folder("firelist-ends");
    // A reader that splits at \n alone would see each CR text as one single line. The second fire
    // also ends in a comma, so the line end follows a separator there and not a digit.
    const std::vector<std::pair<const char*, std::string>> variants = {
        {"LF", "FIRE X Y\n1 100 200\n2, 150.5, 250.5,\n3 300 400\n"},
        {"CRLF", "FIRE X Y\r\n1 100 200\r\n2, 150.5, 250.5,\r\n3 300 400\r\n"},
        {"CR", "FIRE X Y\r1 100 200\r2, 150.5, 250.5,\r3 300 400\r"},
        {"last line unended", "FIRE X Y\n1 100 200\n2, 150.5, 250.5,\n3 300 400"},
        {"CR, last line unended", "FIRE X Y\r1 100 200\r2, 150.5, 250.5,\r3 300 400"},
    };
    for (const auto& [name, text] : variants) {
        SCOPED_TRACE(name);
        FireListPoints points;
        ASSERT_TRUE(ReadFireList(folder.Write("fires.txt", text), 500, 100, 500, 200, points));
        EXPECT_EQ((std::vector<double>{100, 150.5, 300}), points.x);
        EXPECT_EQ((std::vector<double>{200, 250.5, 400}), points.y);
    }
}

// Random points come from the program's generator, x then y, and a refused point uses up its two draws.
TEST(RandomIgnitionDraws, FollowTheProgramsGeneratorAndDrawAgainWhereRefused) {
    // Two generators start from the same seed. One is used by the code under test and the other by
    // hand, so any draw too many or too few shifts every later point.
    RandomNumberGenerator generator, hand;
    generator.Seed = hand.Seed = -17;
    FireListPoints points;
    int offered = 0;
    // The bounds go in here as west, east, south, north, unlike those of ReadFireList. The check
    // accepts every second offer, so 5 points take 10 offers, well below the limit of 1000.
    ASSERT_TRUE(DrawRandomIgnitions(
        generator, 100, 200, 1000, 1500, 5, 1000, [&](double, double) { return ++offered % 2 == 0; },
        [] { return false; }, points));
    ASSERT_EQ(5u, points.Count());
    EXPECT_EQ(10, offered);
    for (size_t k = 0; k < 5; ++k) {
        hand.Uniform(); // the refused point
        hand.Uniform();
        const double x = 100 + hand.Uniform() * 100;
        const double y = 1000 + hand.Uniform() * 500;
        // Compared exactly and not within a tolerance: the same draws put through the same
        // arithmetic must give the same doubles.
        EXPECT_EQ(x, points.x[k]) << k;
        EXPECT_EQ(y, points.y[k]) << k;
    }
    // Nowhere to start a fire: the draws end at their limit.
    EXPECT_FALSE(DrawRandomIgnitions(
        generator, 100, 200, 1000, 1500, 5, 300, [](double, double) { return false; }, [] { return false; },
        points));
}

// Random fires on the sample landscape resampled to 90 m (100 x 100 cells).
class RandomIgnitionTest : public SampleRunTest {
protected:
    void SetUp() override {
        SampleRunTest::SetUp();
        run.outputs.maxSpreadDir = true; // as the page switches it on
        run.mtt.resolution = 90;
        run.mtt.simulationTime = 60;
        run.mtt.ignitionSource = 2;
        run.mtt.randomIgnitionCount = 12;
        run.mtt.outBurnProbabilities = run.mtt.outPerimeters = run.mtt.outFlpEnglish = 1;
        run.mtt.outFlpMetric = run.mtt.outFireSizeList = 1;
    }
    void TearDown() override {
        SampleRunTest::TearDown();
        // The thread count is set on the class and not on one run, so it would carry over to later
        // tests if it were not set back to 0.
        CRun::SetRandomIgnitionThreads(0);
    }

    // The callback stands where the dialog would be: it shortens the poll interval to 20 ms and
    // runs the work without a window. The value returned is that of LaunchMttRun, 1 for a complete
    // run.
    int Launch() {
        return LaunchMttRun(run, false, [&](UPDialogThreadData& data) {
            data.pollInterval = std::chrono::milliseconds(20);
            return RunWithoutDialog(data);
        });
    }
    const platform::MemFile* Table(const std::string& tableName) const { return FindRunLog(run, tableName); }
    const CTheme* Theme(const std::string& themeName) const {
        for (const CTheme* t : run.themes)
            if (t->Name == themeName)
                return t;
        return nullptr;
    }
};

TEST_F(RandomIgnitionTest, RandomFiresGiveConsistentTablesSizesAndProbabilities) {
    ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    const platform::MemFile* sizes = Table("FireSizeList");
    ASSERT_TRUE(sizes);
    std::vector<std::string> sizeLines = Lines(sizes->GetText());
    ASSERT_EQ(13u, sizeLines.size()); // every requested fire, non-burnable draws redrawn
    EXPECT_EQ("FIRE_NUM, XStart, YStart, FireSize Acres, FireSize Ha", sizeLines[0]);
    const platform::MemFile* log = Table("Run Log");
    ASSERT_TRUE(log);
    const std::vector<std::string> logLines = Lines(log->GetText());
    EXPECT_EQ("#Run Log for MTT Random Ignitions run: New Run", logLines[0]);
    EXPECT_EQ("#NumFires: 12", logLines[5]);
    int completed = -1;
    ASSERT_EQ(1, std::sscanf(logLines[6].c_str(), "#Number Fires Completed %d", &completed));
    ASSERT_GT(completed, 0);
    double acres = 0;
    for (size_t i = 1; i < sizeLines.size(); ++i) {
        int number;
        double x, y, a, ha;
        ASSERT_EQ(5, std::sscanf(sizeLines[i].c_str(), "%d, %lf, %lf, %lf, %lf", &number, &x, &y, &a, &ha));
        // Fires are numbered from 0 in the order of the lines, so the line after the header is
        // fire 0.
        EXPECT_EQ(static_cast<int>(i - 1), number);
        acres += a;
    }

    const CTheme* probability = Theme("Burn Probability");
    ASSERT_TRUE(probability);
    EXPECT_EQ(39, probability->LayerType);
    EXPECT_EQ(100, probability->Rows);
    double sum = 0;
    for (int r = 0; r < probability->Rows; ++r)
        for (int c = 0; c < probability->Columns; ++c)
            sum += probability->GetCellValue(c, r);
    // A cell's probability is its burns divided by the fires, so the sum over the grid is the mean
    // number of cells burned per fire. Times the acres of a 90 m cell, about 2.0, that is the mean
    // fire size.
    const double cellAcres = 90.0 * 90.0 / 4046.85642;
    // The probability divides by the fires asked for and the mean size here by those completed, so
    // the two agree only when all 12 completed.
    if (completed == 12) {
        EXPECT_NEAR(acres / completed, sum * cellAcres, 1e-3 * acres / completed + 1e-6);
    }

    // The two tables share a layout of one header and one row per cell, with three leading columns
    // before the classes. They differ in the number of classes, 6 and 20.
    for (const auto& [tableName, classes] :
         {std::pair<std::string, int>{"FLP English", 6}, {"FLP Metric", 20}}) {
        const platform::MemFile* table = Table(tableName);
        ASSERT_TRUE(table) << tableName;
        const std::vector<std::string> rows = Lines(table->GetText());
        ASSERT_EQ(static_cast<size_t>(probability->Rows * probability->Columns + 1), rows.size());
        int burnedCells = 0;
        for (size_t i = 1; i < rows.size(); ++i) {
            std::vector<double> values;
            std::istringstream in(rows[i]);
            std::string field;
            while (std::getline(in, field, ','))
                values.push_back(std::stod(field));
            ASSERT_EQ(static_cast<size_t>(3 + classes), values.size());
            double classSum = 0;
            for (int k = 0; k < classes; ++k)
                classSum += values[3 + static_cast<size_t>(k)];
            // The third column tells whether a cell burned. Where it did, the classes are shares
            // of its own burns and add up to 1 apart from the rounding of the text; elsewhere they
            // must all be exactly 0.
            if (values[2] > 0) {
                ++burnedCells;
                EXPECT_NEAR(1.0, classSum, 1e-4) << rows[i];
            } else {
                EXPECT_EQ(0.0, classSum);
            }
        }
        EXPECT_GT(burnedCells, 0);
    }
    ASSERT_TRUE(run.mttPerimeters);
    EXPECT_EQ("MTT Perimeters", run.mttPerimeters->Name);
    EXPECT_EQ(12u, run.mttPerimeters->FireRecords.size());
    EXPECT_TRUE(Theme("Max Spread Direction")) << "the fire-behaviour layers become themes";
}

// Rock with single grass cells in it, and a barrier line (not filled) over one row of them: a fire
// can start only on a grass cell off the line, and burns that cell alone. Every fire asked for burns,
// so the burn probability of a cell is the fires drawn there over the fires asked for.
TEST_F(RandomIgnitionTest, RandomFiresStartOnlyWhereACellCanBurn) {
    quenlortest::TestLandscape land(30, 30);
    land.Fill(3, 99);
    // Rows and columns 1, 4, 7 up to 28 give 100 grass cells, each with rock on all eight sides,
    // so no fire can pass from one to the next.
    for (int r = 1; r < 30; r += 3)
        for (int c = 1; c < 30; c += 3)
            land.Set(3, r, c, 1);
    ASSERT_TRUE(land.WriteLcp(folder.File("patches.lcp")));
    const double west = land.west, north = land.north;
    // 4.5 cells below the north edge is the middle of row 4, and 900 m spans all 30 columns. The
    // line takes out the ten grass cells of that row and leaves 90.
    ASSERT_TRUE(trevassetest::WriteShapes(folder.File("line.shp"), wkbLineString,
                                          {{{west, north - 4.5 * 30}, {west + 900, north - 4.5 * 30}}}));
    link.landscapeFile = folder.File("patches.lcp");
    run.mtt.resolution = 30;
    run.mtt.randomIgnitionCount = 60;
    run.mtt.barrierFile = folder.File("line.shp");
    run.mtt.fillBarriers = 0;
    CRun::SetRandomIgnitionThreads(3);
    ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    EXPECT_NE(std::string::npos, Table("Run Log")->GetText().find("#Number Fires Completed 60\r\n"));
    const std::vector<std::string> sizeLines = Lines(Table("FireSizeList")->GetText());
    ASSERT_EQ(61u, sizeLines.size());
    std::map<std::pair<int, int>, int> fires; // by cell
    for (size_t i = 1; i < sizeLines.size(); ++i) {
        int number;
        double x, y, acres, ha;
        ASSERT_EQ(5,
                  std::sscanf(sizeLines[i].c_str(), "%d, %lf, %lf, %lf, %lf", &number, &x, &y, &acres, &ha));
        // Rows count down from the north edge, so a fire 45 m south of it is in row 1. Points lie
        // inside the grid, so the cast rounds down as needed.
        const int row = static_cast<int>((north - y) / 30), col = static_cast<int>((x - west) / 30);
        EXPECT_TRUE(row % 3 == 1 && col % 3 == 1 && row != 4)
            << "fire " << number << " in cell " << row << ", " << col;
        // One cell of 30 x 30 m is 900 square meters, about 0.2224 acres; a larger size would mean
        // the fire had spread onto rock or across it.
        EXPECT_NEAR(900 / 4046.85642, acres, 1e-6) << "fire " << number;
        ++fires[{row, col}];
    }
    const CTheme* probability = Theme("Burn Probability");
    ASSERT_TRUE(probability);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 30; ++c) {
            const auto it = fires.find({r, c});
            // A cell where 3 fires were drawn must read 3 / 60 = 0.05. The division is done in
            // float so that the result can be compared exactly.
            const float expected = it == fires.end() ? 0.0f : static_cast<float>(it->second) / 60.0f;
            EXPECT_EQ(expected, probability->GetValueAt(west + (c + 0.5) * 30, north - (r + 0.5) * 30))
                << r << ", " << c;
        }
}

TEST_F(RandomIgnitionTest, OneFireListGivesTheSameProbabilityAndClassesOnOneAndEightThreads) {
    run.mtt.ignitionSource = 3;
    std::string list = "FIRE, X, Y\n";
    // Sixteen fires in a 4 x 4 pattern, 450 m apart and starting 1000 m in from the west and north
    // edges. Fire 5 is in the second column and second row, 1450 m from each.
    for (int i = 0; i < 16; ++i)
        list += std::to_string(i) + ", " + std::to_string(sample::Landscape().west + 1000 + 450 * (i % 4)) +
                ", " + std::to_string(sample::Landscape().north - 1000 - 450 * (i / 4)) + ",\n";
    run.mtt.fireListFile = folder.Write("fires.csv", list);
    std::vector<std::vector<float>> grids;
    std::vector<std::string> classTables;
    for (int threads : {1, 8}) {
        CRun::SetRandomIgnitionThreads(threads);
        ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
        const CTheme* probability = Theme("Burn Probability");
        ASSERT_TRUE(probability);
        std::vector<float> cells;
        for (int r = 0; r < probability->Rows; ++r)
            for (int c = 0; c < probability->Columns; ++c)
                cells.push_back(probability->GetCellValue(c, r));
        grids.push_back(cells);
        EXPECT_NE(std::string::npos, Table("Run Log")->GetText().find("#NumFires: 16"));
        // The threads count flame-length classes in one shared set of counts.
        std::string tables;
        for (const char* tableName : {"FLP English", "FLP Metric"}) {
            ASSERT_TRUE(Table(tableName)) << tableName;
            tables += Table(tableName)->GetText();
        }
        classTables.push_back(tables);
    }
    // Exact equality is wanted: the fires are the same on both launches, so the order in which
    // eight threads finish them must leave no trace in the counts.
    EXPECT_EQ(grids[0], grids[1]);
    EXPECT_EQ(classTables[0], classTables[1]);
}

TEST_F(RandomIgnitionTest, ClearMessagesInsteadOfEndlessDrawsOrEmptyLists) {
    run.mtt.ignitionSource = 3;
    // The line at (0, 0) reads well as a fire but lies outside the area, so the list ends up empty
    // without being unreadable.
    run.mtt.fireListFile = folder.Write("empty.txt", "FIRE X Y\n1 0 0\n");
    EXPECT_EQ(0, Launch());
    ASSERT_EQ(1u, ui->Messages().size());
    EXPECT_NE(std::string::npos, ui->Messages()[0].find("holds no fire inside the analysis area"));
    EXPECT_TRUE(run.runLogs.empty());

    run.mtt.ignitionSource = 5;
    EXPECT_EQ(0, Launch());
    // Messages pile up over the three launches, so the later ones are looked for at the end of the
    // list.
    EXPECT_NE(std::string::npos, ui->Messages().back().find("Unknown ignition source 5"));

    run.mtt.ignitionSource = 3;
    run.mtt.fireListFile = folder.File("missing.txt");
    EXPECT_EQ(0, Launch());
    EXPECT_EQ("Error opening " + folder.File("missing.txt"), ui->Messages().back());
}

// A fire list line is a fire only when its three values read whole. A letter typed for a digit, a
// character after the last value or a NUL byte makes the line no fire, and a fire outside the area is
// skipped: the run's log names each with its line and the user is told, none is run at the first
// digits of its number nor dropped unsaid.
TEST_F(RandomIgnitionTest, TheLogNamesFireListLinesThatAreNoFireAndFiresOutsideTheArea) {
    run.mtt.ignitionSource = 3;
    run.mtt.outFlpEnglish = run.mtt.outFlpMetric = 0;
    const std::string fire = "1 606000 4885500\n";
    const std::string notAFire = ": 1 line that is not a fire skipped (the first is line 2).";
    const struct {
        const char* name;
        std::string line;
        std::string named;
    } cases[] = {
        {"a letter O typed for a zero in y", "2 606000 48855O0", notAFire},
        {"letters O typed for zeros in x", "2 6060OO 4885500", notAFire},
        {"a character after y", "2 606000 4885500x", notAFire},
        {"a NUL byte inside y", "2 606000 488" + std::string(1, '\0') + "5500", notAFire},
        {"a fire outside the area", "2 500000 4885500",
         ": 1 fire outside the analysis area (x 600000.00 to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, since four of them expect the same words and a message from the
        // case before would satisfy the check.
        ui->Clear();
        run.mtt.fireListFile = folder.Write("fires.txt", fire + c.line + "\n");
        ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
        const std::string log(Table("Run Log")->GetText());
        // Only the good first line is counted as a fire, so the skipped line does not fail the
        // launch.
        EXPECT_NE(std::string::npos, log.find("#NumFires: 1\r\n")) << log;
        const std::string warning = "#Warning: the fire list " + run.mtt.fireListFile + c.named;
        EXPECT_NE(std::string::npos, log.find(warning)) << log;
        const std::vector<std::string> said = ui->Messages();
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& m) {
            return m.find("the fire list " + run.mtt.fireListFile + c.named) != std::string::npos;
        }));
    }
    const std::string log(Table("Run Log")->GetText());
    // The list of the last case is still in the run, so this log is the one with the fire outside
    // the area.
    EXPECT_NE(std::string::npos, log.find("skipped, not counted (the first on line 2).\r\n"));
    // The warning is a comment to Import Run, which reads the log back without naming it.
    const std::string path = folder.Write("log.txt", log);
    ImportFileLines lines;
    ASSERT_TRUE(lines.Read(path));
    CRun imported;
    // The 6 returned here is passed on to ImportFileNotes below, so the notes are made for the
    // kind of file that was recognized.
    ASSERT_EQ(6, ReadImportSettings(lines, path, imported));
    EXPECT_EQ(3, imported.mtt.ignitionSource);
    for (const std::string& note : ImportFileNotes(lines, log, 6))
        EXPECT_EQ(std::string::npos, note.find("Warning")) << note;
}

// Each fire of a random-ignition or fire-list run takes whole minutes: a simulation time with a
// fraction is refused with the reason, never run as the minutes below it.
TEST_F(RandomIgnitionTest, ASimulationTimeWithAFractionIsRefusedNotCut) {
    run.mtt.outFlpEnglish = run.mtt.outFlpMetric = 0;
    run.mtt.randomIgnitionCount = 2;
    run.mtt.simulationTime = 239.2;
    for (int source : {2, 3}) {
        SCOPED_TRACE(source);
        ui->Clear();
        run.mtt.ignitionSource = source;
        // The list is written for source 2 as well, which does not need it, so the fraction is the
        // only thing either launch can be refused for.
        run.mtt.fireListFile = folder.Write("fires.txt", "1 606000 4885500\n");
        EXPECT_EQ(0, Launch());
        EXPECT_EQ(std::vector<std::string>{"Maximum Simulation Time 239.2 minutes: A random-ignition or "
                                           "fire-list run takes the simulation time in whole minutes."},
                  ui->Messages());
        EXPECT_TRUE(run.runLogs.empty());
    }
    // The loop left the source at 3, so this launch runs the single fire of the list and not the
    // two random ones.
    run.mtt.simulationTime = 239;
    ASSERT_EQ(1, Launch()) << (ui->Messages().empty() ? "" : ui->Messages().back());
    EXPECT_NE(std::string::npos, Table("Run Log")->GetText().find("MTT_SIM_TIME: 239.000000\r\n"));
}

// The bar ends full, as every other run's does, even when the fires are done before the monitor's
// first look.
TEST_F(RandomIgnitionTest, TheProgressBarEndsFull) {
    run.mtt.outFlpEnglish = run.mtt.outFlpMetric = 0;
    run.mtt.randomIgnitionCount = 3;
    std::unique_ptr<RecordingSink> sink;
    ASSERT_EQ(1, LaunchMttRun(run, false, [&](UPDialogThreadData& data) {
                  // Five seconds between looks is meant to be longer than three short fires take,
                  // so the monitor does not see them under way.
                  data.pollInterval = std::chrono::seconds(5);
                  // The sink needs the thread data, which exists only inside this callback, while
                  // its events are read after the launch. The pointer outside keeps it alive until
                  // then.
                  sink = std::make_unique<RecordingSink>(data);
                  return RunWithoutDialog(data);
              }));
    int lastPosition = -1;
    // Only positions sent before the first 'C' event count, and the last of them has to be 100.
    for (const RecordingSink::Event& e : sink->Events()) {
        if (e.kind == 'C')
            break;
        if (e.kind == 'P')
            lastPosition = e.value;
    }
    EXPECT_EQ(100, lastPosition);
}

TEST_F(RandomIgnitionTest, CancelSkipsTheRemainingFiresAndKeepsOnlyTheFireBehaviourThemes) {
    run.mtt.randomIgnitionCount = 400;
    run.mtt.simulationTime = 0;
    CRun::SetRandomIgnitionThreads(2);
    const int result = LaunchMttRun(run, false, [this](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(20);
        // RunWithoutDialog keeps this thread busy until the run is over, so the cancel has to come
        // from another one.
        std::thread canceller([this, &data] {
            // Waits for the first progress so that the cancel lands in the middle of the fires.
            // The second condition ends the wait if the run is over before any progress was seen.
            while (run.randomIgnitionProgress.load() <= 0.0 && !data.completionReported.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            data.RequestCancel();
        });
        const int reported = RunWithoutDialog(data);
        // The canceller holds a reference to data, so it must be finished before this callback
        // returns; a std::thread destroyed unjoined would also end the program.
        canceller.join();
        return reported;
    });
    EXPECT_EQ(0, result); // a cancelled run is not complete
    // Results over only some of the fires would mislead, so no size list, probability, perimeters
    // or run log may remain, while the fire-behaviour theme does not depend on the fires and
    // stays.
    EXPECT_FALSE(Table("FireSizeList"));
    EXPECT_FALSE(Theme("Burn Probability"));
    EXPECT_FALSE(run.mttPerimeters);
    EXPECT_TRUE(run.runLogs.empty());
    EXPECT_TRUE(Theme("Max Spread Direction"));
}

} // namespace
