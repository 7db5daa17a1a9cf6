/*
 * Checks, line by line, the inputs text a run writes for the engine, and the cases in which it
 * refuses to write one. Most tests set fields on a fresh run, build the text in memory and compare
 * it with an expected text kept with LF ends and passed through Crlf; some hand the result to the
 * engine's own keyword check or parser, so that writer and reader cannot drift apart. Weather,
 * wind and moisture files are written to a scratch folder first, because the run reads them while
 * it builds. The last tests write real files into the theme temp folder.
 */
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/Keywords.h"
#include "platform/core/TextLines.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using launchtest::Crlf;
using launchtest::ScratchFolder;
using platform::OleDateTime;

namespace {

const char* Head = "Quenlor-Inputs-File-Version-1\n";
// Holds what NewRun's settings give, including its 4 processors, with no outputs selected. A case
// that changes one of these settings, or adds a line among them, has to spell the block out
// instead.
const char* Tail = "FOLIAR_MOISTURE_CONTENT: 100.000000\n"
                   "CROWN_FIRE_METHOD: ScottReinhardt\n"
                   "NUMBER_PROCESSORS: 4\n"
                   "#SELECTED QUENLOR OUTPUTS\n"
                   "#END SELECTED QUENLOR OUTPUTS\n";
// The wind lines of an untouched run. They come after the moisture, fuel and conditioning blocks
// and before Tail.
const char* Wind0 = "WIND_SPEED: 0\nWIND_DIRECTION: 0\nWIND_SPEED_UNITS: 0 (mph @ 20')\n";

// As the cases below show, mode 1 is uphill, 2 gridded files, 3 downhill, 4 generated winds and 5
// an atmosphere file. Units run from 0 to 3: mph, km/h, m/sec and ft/min.
void SetWinds(CRun& run, int mode, int speed, int direction, int units) {
    run.inputs.windMode = mode;
    run.inputs.windSpeed = speed;
    run.inputs.windDirection = direction;
    run.inputs.windSpeedUnits = units;
}

// One row of the table: setUp changes a fresh run, and may write files into the folder, before the
// text is built. The cases share that folder, so files need names that do not clash.
struct InputsCase {
    const char* name;
    std::function<void(CRun&, const ScratchFolder&)> setUp;
    std::string expected; // LF line ends here; the file has CRLF
};

class InputsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before it is replaced, so that TearDown restores the caller's folder even after a
        // test has set another one itself.
        previousTemp = GetThemeTempFolder();
        SetThemeTempFolder(folder.File("temp"));
    }
    void TearDown() override { SetThemeTempFolder(previousTemp); }

    static std::unique_ptr<CRun> NewRun() {
        auto run = std::make_unique<CRun>();
        // Fixed, so that the NUMBER_PROCESSORS line in the expected texts does not hang on the
        // default.
        run->outputs.processors = 4;
        return run;
    }
    // For runs that should succeed: a refusal fails the test and shows the run's own error, but
    // the test goes on. Tests of a refusal call BuildQuenlorInputsText directly.
    std::string Text(CRun& run) {
        std::string text, error;
        EXPECT_TRUE(run.BuildQuenlorInputsText(text, error)) << error;
        return text;
    }

    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string previousTemp;
};

TEST_F(InputsFileTest, TextForEachKindOfSetting) {
    // The expected texts pin the order of the blocks as well as their content, so a new line in
    // the writer has to be placed in each case it touches.
    const std::vector<InputsCase> cases = {
        {"defaults", [](CRun&, const ScratchFolder&) {}, std::string(Head) + Wind0 + Tail},
        {"moisture file with a model-0 line",
         [](CRun& r, const ScratchFolder& f) {
             // The first line has six numbers and gains a seventh, a copy of its fourth: "0 3 4 5
             // 70 100" becomes "0 3 4 5 70 100 5". The second already has seven and stays as it
             // is.
             r.inputs.fuelMoistureFile = f.Write("a.fms", "0 3 4 5 70 100\r\n1 6 7 8 60 90 5\r\n");
         },
         std::string(Head) + "FUEL_MOISTURES_DATA: 2\n0 3 4 5 70 100 5\n1 6 7 8 60 90 5\n\n" + Wind0 + Tail},
        {"moisture file without a model-0 line; stray lines handed on for the engine to refuse",
         [](CRun& r, const ScratchFolder& f) {
             // With no model-0 line in the file one is put in front, here with the numbers of
             // model 5. The count of 5 takes in that line and the two stray ones, while the line
             // for model 300 is neither written nor counted. The model-2 line gains its fourth
             // number, 8, as a seventh.
             r.inputs.fuelMoistureFile =
                 f.Write("b.fms", "2 0 7 8 60 90\nnot a line\n5 9 10 11 70 100 12\n1 2 3\n300 1 1 1 1 1 1\n");
         },
         std::string(Head) +
             "FUEL_MOISTURES_DATA: 5\n0 9 10 11 70 100 12\n2 0 7 8 60 90 8\nnot a line\n5 9 10 11 70 100 "
             "12\n1 2 3\n\n" +
             Wind0 + Tail},
        {"a later model-0 line wins",
         [](CRun& r, const ScratchFolder& f) {
             // The file's own model-0 line moves to the front, so the count stays at the file's
             // two lines and none is made from model 3.
             r.inputs.fuelMoistureFile = f.Write("c.fms", "3 1 1 1 1 1 1\n0 9 9 9 9 9 9\n");
         },
         std::string(Head) + "FUEL_MOISTURES_DATA: 2\n0 9 9 9 9 9 9\n3 1 1 1 1 1 1\n\n" + Wind0 + Tail},
        {"unreadable moisture file and custom fuels",
         [](CRun& r, const ScratchFolder& f) {
             // A moisture file that cannot be read does not stop the build: its block shrinks to
             // an empty line. The custom fuels line needs both the flag and a name, as the next
             // two cases show by leaving out one of them.
             r.inputs.fuelMoistureFile = f.File("missing.fms");
             r.inputs.customFuelsFile = "/data/custom.fmd";
             r.inputs.useCustomFuels = true;
         },
         std::string(Head) + "\nCUSTOM_FUELS_FILE: /data/custom.fmd\n" + Wind0 + Tail},
        {"custom fuels file kept on the sheet with \"Use Custom Fuels\" unticked",
         [](CRun& r, const ScratchFolder&) { r.inputs.customFuelsFile = "/data/custom.fmd"; },
         std::string(Head) + Wind0 + Tail},
        {"custom fuels flag without a file name",
         [](CRun& r, const ScratchFolder&) { r.inputs.useCustomFuels = true; },
         std::string(Head) + Wind0 + Tail},
        {"uphill", [](CRun& r, const ScratchFolder&) { SetWinds(r, 1, 10, 45, 0); },
         std::string(Head) +
             "WIND_SPEED: 10\nWIND_DIRECTION: -1\nDEFAULT_UPHILL_DOWNHILL_DIRECTION: 45\n"
             "WIND_SPEED_UNITS: 0 (mph @ 20')\n" +
             Tail},
        {"downhill in km/h", [](CRun& r, const ScratchFolder&) { SetWinds(r, 3, 12, 200, 1); },
         std::string(Head) +
             "WIND_SPEED: 12\nWIND_DIRECTION: -2\nDEFAULT_UPHILL_DOWNHILL_DIRECTION: 200\n"
             "WIND_SPEED_UNITS: 1 (km/h @ 10m)\n" +
             Tail},
        {"gridded wind files",
         [](CRun& r, const ScratchFolder&) {
             // The single speed and direction are still written after the two grid files.
             SetWinds(r, 2, 5, 270, 2);
             r.inputs.windSpeedGridFile = "/w/speed.asc";
             r.inputs.windDirectionGridFile = "/w/dir.asc";
         },
         std::string(Head) +
             "GRIDDED_WIND_SPEED_FILE: /w/speed.asc\nGRIDDED_WINDS_DIRECTION_FILE: /w/dir.asc\n"
             "WIND_SPEED: 5\nWIND_DIRECTION: 270\nWIND_SPEED_UNITS: 2 (m/sec @ 10m)\n" +
             Tail},
        {"generated winds with diurnal flows",
         [](CRun& r, const ScratchFolder&) {
             // The time line runs seconds, minutes, hour, so 14:30:20 becomes "20 30 14", and the
             // date line carries the year 2000 for a 2024 date. Generated winds also list the two
             // wind grids among the outputs, though the run selected none.
             SetWinds(r, 4, 15, 225, 3);
             r.inputs.griddedWindResolution = 120;
             r.inputs.diurnal = true;
             r.inputs.diurnalDateTime = OleDateTime(2024, 7, 5, 14, 30, 20);
             r.inputs.diurnalAirTemperature = 80.5;
             r.inputs.diurnalCloudCover = 10;
         },
         std::string(Head) +
             "WIND_SPEED: 15\nWIND_DIRECTION: 225\nWIND_SPEED_UNITS: 3 (ft/min @ 20')\n"
             "GRIDDED_WINDS_GENERATE: Yes\nGRIDDED_WINDS_RESOLUTION: 120\nGRIDDED_WINDS_DIURNAL: Yes\n"
             "GRIDDED_WINDS_DIURNAL_AIRTEMP: 80.500000\nGRIDDED_WINDS_DIURNAL_CLOUDCOVER: 10.000000\n"
             "GRIDDED_WINDS_DIURNAL_DATE:  07 05 2000\nGRIDDED_WINDS_DIURNAL_TIME:  20 30 14\n"
             "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: 4\n"
             "#SELECTED QUENLOR OUTPUTS\nWINDDIRGRID:\nWINDSPEEDGRID:\n#END SELECTED QUENLOR OUTPUTS\n"},
        {"generated winds without diurnal flows",
         [](CRun& r, const ScratchFolder&) { r.inputs.windMode = 4; },
         std::string(Head) + Wind0 +
             "GRIDDED_WINDS_GENERATE: Yes\nGRIDDED_WINDS_RESOLUTION: 90\n"
             "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: 4\n"
             "#SELECTED QUENLOR OUTPUTS\nWINDDIRGRID:\nWINDSPEEDGRID:\n#END SELECTED QUENLOR OUTPUTS\n"},
        {"atmosphere-file winds write no wind lines",
         [](CRun& r, const ScratchFolder&) { r.inputs.windMode = 5; }, std::string(Head) + Tail},
        {"Finney, fixed spread direction, foliar moisture",
         [](CRun& r, const ScratchFolder&) {
             // Method 0 is Finney and 1 ScottReinhardt. The spread direction has a line only when
             // it is fixed, between the method and the processors.
             r.outputs.crownFireMethod = 0;
             r.outputs.fixedSpreadDirection = true;
             r.outputs.spreadDirectionFromNorth = 90;
             r.inputs.foliarMoisture = 87.25;
         },
         std::string(Head) + Wind0 +
             "FOLIAR_MOISTURE_CONTENT: 87.250000\nCROWN_FIRE_METHOD: Finney\nSPREAD_DIRECTION_FROM_NORTH: "
             "90\n"
             "NUMBER_PROCESSORS: 4\n#SELECTED QUENLOR OUTPUTS\n#END SELECTED QUENLOR OUTPUTS\n"},
        {"decimals beyond the usual six are written, not rounded",
         [](CRun& r, const ScratchFolder&) {
             // Six decimals are the least written, not the most: 12.5 is padded to 12.500000,
             // while 87.1234567 keeps its seventh digit, which a plain %f would round away to
             // 87.123457. The time also shows that minutes are padded to two digits and seconds
             // are not: "0 00 14".
             r.inputs.foliarMoisture = 87.1234567;
             r.inputs.windMode = 4;
             r.inputs.diurnal = true;
             r.inputs.diurnalDateTime = OleDateTime(2024, 7, 5, 14, 0, 0);
             r.inputs.diurnalAirTemperature = 80.0000005;
             r.inputs.diurnalCloudCover = 12.5;
         },
         std::string(Head) + Wind0 +
             "GRIDDED_WINDS_GENERATE: Yes\nGRIDDED_WINDS_RESOLUTION: 90\nGRIDDED_WINDS_DIURNAL: Yes\n"
             "GRIDDED_WINDS_DIURNAL_AIRTEMP: 80.0000005\nGRIDDED_WINDS_DIURNAL_CLOUDCOVER: 12.500000\n"
             "GRIDDED_WINDS_DIURNAL_DATE:  07 05 2000\nGRIDDED_WINDS_DIURNAL_TIME:  0 00 14\n"
             "FOLIAR_MOISTURE_CONTENT: 87.1234567\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: 4\n"
             "#SELECTED QUENLOR OUTPUTS\nWINDDIRGRID:\nWINDSPEEDGRID:\n#END SELECTED QUENLOR OUTPUTS\n"},
        {"every output",
         [](CRun& r, const ScratchFolder&) {
             // The output lines keep an order of their own, whatever the order of these
             // assignments. The two vector choices come last, as lines that start with '#', and
             // MAXSPOT stands there once although both the spot grid and the spot vectors ask for
             // it.
             CRunOutputs& o = r.outputs;
             o.flameLength = o.spreadRate = o.intensity = o.heatArea = o.crownState = o.solarRadiation = true;
             o.fuelMoisture1 = o.fuelMoisture10 = o.midflame = o.horizRate = o.maxSpreadDir = true;
             o.ellipseA = o.ellipseB = o.ellipseC = o.spreadVectors = o.crownFractionBurned = true;
             o.fuelMoisture100 = o.fuelMoisture1000 = o.maxSpot = o.maxSpotDir = o.maxSpotDx = true;
             o.maxSpotVectors = true;
             o.crownFireMethod = 1;
         },
         std::string(Head) + Wind0 +
             "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: 4\n"
             "#SELECTED QUENLOR OUTPUTS\nFLAMELENGTH:\nINTENSITY:\nSPREADRATE:\nHEATAREA:\nCROWNSTATE:\n"
             "CROWNFRACTIONBURNED:\nSOLARRADIATION:\nFUELMOISTURE1:\nFUELMOISTURE10:\nFUELMOISTURE100:\n"
             "FUELMOISTURE1000:\nMIDFLAME:\nHORIZRATE:\nMAXSPREADDIR:\nMAXSPOT:\nMAXSPOT_DIR:\nMAXSPOT_DX:\n"
             "ELLIPSEDIM_A:\nELLIPSEDIM_B:\nELLIPSEDIM_C:\n#SPREAD_VECTORS\n#MAX_SPOT_VECTORS\n"
             "#END SELECTED QUENLOR OUTPUTS\n"},
        {"spot vectors alone ask for the spot grid",
         [](CRun& r, const ScratchFolder&) { r.outputs.maxSpotVectors = true; },
         std::string(Head) + Wind0 +
             "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: 4\n"
             "#SELECTED QUENLOR OUTPUTS\nMAXSPOT:\n#MAX_SPOT_VECTORS\n#END SELECTED QUENLOR OUTPUTS\n"},
    };
    for (const InputsCase& c : cases) {
        // Names the case in each failure message below; without it a failed comparison would not
        // tell which row of the table it came from.
        SCOPED_TRACE(c.name);
        auto run = NewRun();
        c.setUp(*run, folder);
        // A new run per case keeps settings from leaking into the next one. EXPECT rather than
        // ASSERT lets the remaining cases run after a mismatch.
        EXPECT_EQ(Crlf(c.expected), Text(*run));
        // Every line the program writes is one an engine reads.
        EXPECT_EQ(std::vector<std::string>(),
                  quenlor::keywords::SharedInputsWarnings(quenlor::SplitInputLines(Text(*run)), 1));
    }
}

TEST_F(InputsFileTest, MemoryOutputsOffAndAnAreaOfItsOwn) {
    // Declared before the run, so it is destroyed after it.
    launchtest::TestLink link;
    auto run = NewRun();
    run->outputs.useMemoryOutputs = false;
    run->document = launchtest::FakeDocument();
    run->analysisArea = launchtest::FakeArea();
    // The order is east, west, north, south, as the expected area lines below show.
    link.bounds[0] = 612000.5;
    link.bounds[1] = 601000;
    link.bounds[2] = 4889000;
    link.bounds[3] = 4881000.25;
    link.boundsKnown = true;
    // These two lines appear only with memory outputs off, which is why Tail has neither of them.
    const std::string tempLines = "USE_MEMORY_OUTPUTS: 0\nTEMP_STORAGE_PATH: " + folder.File("temp") + "\n";
    // The whole landscape writes no area lines.
    EXPECT_EQ(
        Crlf(
            std::string(Head) + Wind0 +
            "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: 4\n" +
            tempLines + "#SELECTED QUENLOR OUTPUTS\n#END SELECTED QUENLOR OUTPUTS\n"),
        Text(*run));
    // The bounds were known all along; it is this flag alone that brings in the four area lines.
    link.defaultArea = false;
    EXPECT_EQ(
        Crlf(
            std::string(Head) + Wind0 +
            "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: 4\n" +
            tempLines +
            "ANALYSIS_AREA_EAST: 612000.500000\nANALYSIS_AREA_WEST: 601000.000000\n"
            "ANALYSIS_AREA_NORTH: 4889000.000000\nANALYSIS_AREA_SOUTH: 4881000.250000\n"
            "#SELECTED QUENLOR OUTPUTS\n#END SELECTED QUENLOR OUTPUTS\n"),
        Text(*run));
}

// Hourly records of 2 and 3 July 2024 at the hours given, second day metric-free English stream.
std::string Stream(const std::vector<std::pair<int, int>>& dayHours) {
    std::string text =
        "RAWS_UNITS: English\nRAWS_ELEVATION: 5250\nRAWS: " + std::to_string(dayHours.size()) + "\n";
    // Each record's values step with its index, so a line tells which record it came from: index 1
    // at hour 11 gives "2024 7 2 1100 61 39 0.01 6 181 1".
    int i = 0;
    for (auto [day, hour] : dayHours) {
        char line[128];
        std::snprintf(line, sizeof line, "2024 7 %d %02d00 %d %d 0.%02d %d %d %d\n", day, hour, 60 + i,
                      40 - i, i, 5 + i, 180 + i, i);
        text += line;
        ++i;
    }
    return text;
}

TEST_F(InputsFileTest, ConditioningFromAWeatherStream) {
    auto run = NewRun();
    run->inputs.noConditioning = false;
    run->inputs.useWeatherStream = true;
    run->inputs.weatherStreamFile =
        folder.Write("s.wxs", Stream({{2, 10}, {2, 11}, {2, 12}, {2, 13}, {2, 14}, {2, 15}}));
    // The start falls between two records. The first one after it is 12:00, so the copy begins one
    // earlier, at 11:00, and runs through 14:00: four of the six records.
    run->inputs.conditioningStart = OleDateTime(2024, 7, 2, 11, 30, 0);
    run->inputs.conditioningEnd = OleDateTime(2024, 7, 2, 14, 0, 0);
    const std::string period = "CONDITIONING_PERIOD_START: 07 02 1130\nCONDITIONING_PERIOD_END: 07 02 1400\n"
                               "RAWS_ELEVATION: 5250\nRAWS_UNITS: English\nRAWS: 4\n";
    // From the record before the first one after the start, through the one at the end.
    const std::string records = "2024 7 2 1100 61 39 0.01 6 181 1 \n2024 7 2 1200 62 38 0.02 7 182 2 \n"
                                "2024 7 2 1300 63 37 0.03 8 183 3 \n2024 7 2 1400 64 36 0.04 9 184 4 \n";
    EXPECT_EQ(Crlf(std::string(Head) + period + records + Wind0 + Tail), Text(*run));

    // Without a record at the end the stream runs to its last record.
    run->inputs.conditioningEnd = OleDateTime(2024, 7, 2, 14, 30, 0);
    std::string text, error;
    ASSERT_TRUE(run->BuildQuenlorInputsText(text, error));
    EXPECT_NE(std::string::npos, text.find("RAWS: 5\r\n"));
    EXPECT_NE(std::string::npos, text.find("2024 7 2 1500 65 35 0.05 10 185 5 \r\n"));

    // A stream that starts after the start, or ends at it, does not cover it: refused.
    for (const OleDateTime& start : {OleDateTime(2024, 7, 2, 9, 0, 0), OleDateTime(2024, 7, 2, 15, 0, 0)}) {
        run->inputs.conditioningStart = start;
        EXPECT_FALSE(run->BuildQuenlorInputsText(text, error));
        EXPECT_EQ("The weather stream does not cover the start of the conditioning period.", error);
    }
    run->inputs.weatherStreamFile = folder.File("none.wxs");
    EXPECT_FALSE(run->BuildQuenlorInputsText(text, error));
}

// A converted stream's thousandths of rain reach the engine as the stream holds them; the engines'
// reader takes them back whole.
TEST_F(InputsFileTest, AStreamsThousandthsOfRainReachTheEngine) {
    auto run = NewRun();
    run->inputs.noConditioning = false;
    run->inputs.useWeatherStream = true;
    // Two of the amounts, 0.004, would vanish if rain were written with two decimals. The units
    // are in lower case here, unlike in the other stream.
    run->inputs.weatherStreamFile =
        folder.Write("t.wxs", "RAWS_ELEVATION: 5250\nRAWS_UNITS: english\nRAWS: 4\n"
                              "2024 7 2 1000 60 40 0.004 5 180 0\n2024 7 2 1100 61 39 0.004 5 180 0\n"
                              "2024 7 2 1200 62 38 0.305 5 180 0\n2024 7 2 1300 63 37 0.000 5 180 0\n");
    run->inputs.conditioningStart = OleDateTime(2024, 7, 2, 10, 30, 0);
    run->inputs.conditioningEnd = OleDateTime(2024, 7, 2, 13, 0, 0);
    const std::string text = Text(*run);
    EXPECT_NE(
        text.find("RAWS: 4\r\n2024 7 2 1000 60 40 0.004 5 180 0 \r\n2024 7 2 1100 61 39 0.004 5 180 0 \r\n"
                  "2024 7 2 1200 62 38 0.305 5 180 0 \r\n2024 7 2 1300 63 37 0.000 5 180 0 \r\n"),
        std::string::npos)
        << text;
    quenlor::Inputs engine;
    std::string detail;
    // ASSERT, because the sums below mean nothing if the engine did not take the text.
    ASSERT_EQ(
        quenlor::ParseInputsText(text, folder.File(""), "Quenlor-Inputs-File-Version-1", engine, detail),
        quenlor::Success)
        << detail;
    ASSERT_EQ(engine.raws.size(), 4u);
    double rain = 0;
    for (const quenlor::WeatherRecord& r : engine.raws)
        rain += r.precipitation;
    // 0.004 + 0.004 + 0.305 + 0.000 = 0.313. The small tolerance only allows for floating-point
    // addition; one lost thousandth would fail.
    EXPECT_NEAR(rain, 0.313, 1e-9);
}

TEST_F(InputsFileTest, ConditioningFromOldDailyFiles) {
    auto run = NewRun();
    run->inputs.noConditioning = false;
    // One line per day, the one for 4 July with two extra numbers that have to come through
    // unchanged.
    run->inputs.weatherFile =
        folder.Write("w.wtr", "ENGLISH\n7 1 0 1400 600 80 60 30 15 4500\n7 2 0 1400 600 81 61 31 16 4500\n"
                              "7 3 0 1400 600 82 62 32 17 4500\n7 4 0 1400 600 83 63 33 18 4500 1 1\n"
                              "7 5 0 1400 600 84 64 34 19 4500\n");
    // Some days have two lines and the units differ from the weather file's, so a count or a unit
    // taken from the wrong file would show.
    run->inputs.windFile =
        folder.Write("w.wnd", "Metric\n7 1 1300 5 180 0\n7 2 1300 6 190 0\n7 2 1400 7 200 0\n"
                              "7 3 1300 8 210 0\n7 4 1300 9 220 0\n7 4 1400 10 230 0\n"
                              "7 5 1300 11 240 0\n");
    // Start and end fall on the same day, so the lines kept are those of 2 to 4 July: three of
    // weather and five of wind. Only the day decides: the 13:00 wind line of 2 July is kept too.
    run->inputs.conditioningStart = OleDateTime(2024, 7, 3, 13, 0, 0);
    run->inputs.conditioningEnd = OleDateTime(2024, 7, 3, 18, 0, 0);
    // The day before the start through the day after the end, each line copied as it is.
    const std::string expected =
        std::string(Head) +
        "CONDITIONING_PERIOD_START: 07 03 1300\nCONDITIONING_PERIOD_END: 07 03 1800\n"
        "\nWEATHER_DATA: 3\n7 2 0 1400 600 81 61 31 16 4500\n"
        "7 3 0 1400 600 82 62 32 17 4500\n7 4 0 1400 600 83 63 33 18 4500 1 1\n"
        "\nWEATHER_DATA_UNITS: English\n"
        "\nWIND_DATA: 5\n7 2 1300 6 190 0\n7 2 1400 7 200 0\n7 3 1300 8 210 0\n"
        "7 4 1300 9 220 0\n7 4 1400 10 230 0\n\nWIND_DATA_UNITS: Metric\n" +
        Wind0 + Tail;
    std::string text = Text(*run);
    EXPECT_EQ(Crlf(expected), text);

    // On the file's first day the count names only the lines written.
    run->inputs.conditioningStart = OleDateTime(2024, 7, 1, 13, 0, 0);
    text = Text(*run);
    EXPECT_NE(std::string::npos, text.find("WEATHER_DATA: 4\r\n7 1 0"));
    // A period the files do not hold is refused.
    run->inputs.conditioningStart = OleDateTime(2024, 8, 1, 13, 0, 0);
    std::string error;
    EXPECT_FALSE(run->BuildQuenlorInputsText(text, error));
    EXPECT_EQ("The weather file does not cover the conditioning period.", error);
    // Back to a period the weather file covers, so that the missing wind file is the reason for
    // the refusal.
    run->inputs.conditioningStart = OleDateTime(2024, 7, 3, 13, 0, 0);
    run->inputs.windFile = folder.File("none.wnd");
    EXPECT_FALSE(run->BuildQuenlorInputsText(text, error));
}

// A daily line the engine would refuse is named with its file and line, never left out of the
// run's file without a word: each word is read whole, as the engine reads it.
TEST_F(InputsFileTest, ADailyLineTheEngineWouldRefuseIsNamedNotLeftOut) {
    const std::string weather = "7 2 0 1400 600 81 61 31 16 4500\n7 3 0 1400 600 82 62 32 17 4500\n"
                                "7 4 0 1400 600 83 63 33 18 4500\n";
    const std::string wind = "ENGLISH\n7 2 1300 6 190 0\n7 3 1300 8 210 0\n7 4 1300 9 220 0\n";
    struct Case {
        std::string weather, wind;
        std::string file;   // named in the error
        std::string reason; // after "FILE, line N: "
    };
    // The bad lines for 1 July and 1 August lie outside the days that would be copied, so the
    // whole file is checked and not only the part in use. The "%s%n" word must come back in the
    // message unchanged, which it would not if the line were used as a format string. The "1500x"
    // line has no line end and must be read all the same.
    const Case cases[] = {
        {weather, wind + "8 1 1300 5.5 180 10\n", "w.wnd",
         "line 5: \"8 1 1300 5.5 180 10\": \"5.5\" is not a whole number."},
        {weather, "7 2 1300 6 190.5 0\n" + wind, "w.wnd",
         "line 1: \"7 2 1300 6 190.5 0\": \"190.5\" is not a whole number."},
        {weather, wind + "7 5 1300 9 220\n", "w.wnd", "line 5: \"7 5 1300 9 220\" does not hold 6 numbers."},
        {weather + "7 5 0 1400 600 84 64 34 19 4500 %s%n\n", wind, "w.wtr",
         "line 4: \"7 5 0 1400 600 84 64 34 19 4500 %s%n\": \"%s%n\" is not a whole number."},
        {weather + "7 5 0 1400 1500x 84 64 34 19 4500", wind, "w.wtr",
         "line 4: \"7 5 0 1400 1500x 84 64 34 19 4500\": \"1500x\" is not a whole number."},
        {"7 1 25 1400 600 80 60 30 15 4500 1300 15.5\n" + weather, wind, "w.wtr",
         "line 1: \"7 1 25 1400 600 80 60 30 15 4500 1300 15.5\": \"15.5\" is not a whole number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        auto run = NewRun();
        run->inputs.noConditioning = false;
        // Both files are written again for each case under the same names, so nothing of the case
        // before remains.
        run->inputs.weatherFile = folder.Write("w.wtr", c.weather);
        run->inputs.windFile = folder.Write("w.wnd", c.wind);
        run->inputs.conditioningStart = OleDateTime(2024, 7, 3, 13, 0, 0);
        run->inputs.conditioningEnd = OleDateTime(2024, 7, 3, 18, 0, 0);
        std::string text, error;
        EXPECT_FALSE(run->BuildQuenlorInputsText(text, error));
        // Compared whole, so the message must begin with the full path of the file at fault and
        // hold nothing more than the reason.
        EXPECT_EQ(error, folder.File(c.file) + ", " + c.reason);
    }
}

// Lines as the engine reads them: a CR or an LF anywhere ends a line.
std::vector<std::string> EngineLines(const std::string& text) {
    // Starts with one empty line so that back() is valid from the first character. A CRLF counts
    // as two ends and leaves an empty line between, which does not matter to a caller that only
    // looks at how lines begin.
    std::vector<std::string> lines(1);
    for (char c : text)
        if (c == '\r' || c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    return lines;
}

TEST_F(InputsFileTest, NoValueCopiedFromAUsersFileOrAPathAddsALine) {
    auto run = NewRun();
    run->inputs.noConditioning = false;
    // A counted line of the weather file hides a lone CR followed by keywords of its own; the wind
    // file's line an LF-less CR too.
    run->inputs.weatherFile =
        folder.Write("crafted.wtr", "ENGLISH\n7 2 0 1400 600 81 61 31 16 4500\n"
                                    "7 3 0 1400 600 82 62 32 17 4500\rNUMBER_PROCESSORS: 64\r"
                                    "CROWN_FIRE_METHOD: Finney\n7 4 0 1400 600 83 63 33 18 4500\n");
    run->inputs.windFile =
        folder.Write("crafted.wnd", "ENGLISH\n7 2 1300 6 190 0\n"
                                    "7 3 1300 8 210 0\rWIND_SPEED: 99\n7 4 1300 9 220 0\n");
    run->inputs.conditioningStart = OleDateTime(2024, 7, 3, 13, 0, 0);
    run->inputs.conditioningEnd = OleDateTime(2024, 7, 3, 18, 0, 0);
    // A lone CR ends the line, as the engines end it: the keywords after it make a line of their own,
    // which no daily line reads, so the file is refused with its line, never copied.
    std::string text, error;
    EXPECT_FALSE(run->BuildQuenlorInputsText(text, error));
    EXPECT_EQ(0u, error.rfind(folder.File("crafted.wtr") + ", line 4", 0)) << error;
    // With a plain weather file the build gets as far as the wind file, whose lone CR is then the
    // one reported.
    run->inputs.weatherFile = folder.Write("plain.wtr", "ENGLISH\n7 2 0 1400 600 81 61 31 16 4500\n"
                                                        "7 3 0 1400 600 82 62 32 17 4500\n"
                                                        "7 4 0 1400 600 83 63 33 18 4500\n");
    EXPECT_FALSE(run->BuildQuenlorInputsText(text, error));
    EXPECT_EQ(0u, error.rfind(folder.File("crafted.wnd") + ", line ", 0)) << error;

    // A path may hold them too (a file name may hold any byte but '/' and NUL).
    run->inputs.noConditioning = true;
    run->inputs.windMode = 2;
    run->inputs.windSpeedGridFile = "/w/speed\nNUMBER_PROCESSORS: 64.asc";
    run->inputs.windDirectionGridFile = "/w/dir\r\nCROWN_FIRE_METHOD: Finney.asc";
    std::string path;
    ASSERT_TRUE(run->WriteQuenlorInputsFile(path));
    platform::MemFile file;
    ASSERT_TRUE(file.LoadFromFile(path));
    // The break in the speed path has become a single space, so the rest of the name stays on the
    // keyword's own line.
    const std::string written(file.GetText());
    EXPECT_NE(std::string::npos,
              written.find("GRIDDED_WIND_SPEED_FILE: /w/speed NUMBER_PROCESSORS: 64.asc\r\n"));
    for (const std::string& line : EngineLines(written)) {
        // The run's own lines read "NUMBER_PROCESSORS: 4" and "CROWN_FIRE_METHOD: ScottReinhardt",
        // so neither matches these beginnings; only a line split off from a path could.
        EXPECT_NE(0u, line.rfind("NUMBER_PROCESSORS: 64", 0)) << line;
        EXPECT_NE(0u, line.rfind("CROWN_FIRE_METHOD: Finney", 0)) << line;
    }
}

TEST_F(InputsFileTest, EachWriteHasAFileOfItsOwn) {
    auto run = NewRun();
    std::string first, second;
    // Nothing changes between the two writes, so the differing names come from the writer itself,
    // while the contents must be equal.
    ASSERT_TRUE(run->WriteQuenlorInputsFile(first));
    ASSERT_TRUE(run->WriteQuenlorInputsFile(second));
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        // Cutting at the last slash shows that the file lies directly in the temp folder, not in a
        // folder below it.
        EXPECT_EQ(folder.File("temp"), path.substr(0, path.rfind('/')));
        EXPECT_EQ(0u, path.rfind(folder.File("temp") + "/Quenlor6_inputs_", 0));
        platform::MemFile file;
        ASSERT_TRUE(file.LoadFromFile(path));
        EXPECT_EQ(Crlf(std::string(Head) + Wind0 + Tail), file.GetText());
    }
    // A folder that cannot hold files: refused.
    SetThemeTempFolder("/proc/quenlor6-no-such-folder");
    std::string path, error;
    EXPECT_FALSE(run->WriteQuenlorInputsFile(path, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
