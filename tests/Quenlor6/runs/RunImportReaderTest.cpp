#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::OleDateTime;

namespace {

class RunImportReader : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("import_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        path = (folder / "run.txt").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    ImportFileLines Lines(const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        ImportFileLines file;
        EXPECT_TRUE(file.Read(path));
        return file;
    }

    fs::path folder;
    std::string path;
    platform::ScopedRecordingUi ui;
};

std::string RawsBlock(int count, int firstDay = 1) {
    std::string text =
        "RAWS_ELEVATION: 1200\r\nRAWS_UNITS: English\r\nRAWS: " + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i)
        text += "2019 7 " + std::to_string(firstDay + i / 24) + " " + std::to_string((i % 24) * 100) +
                " 70 30 0.00 5 180 10\r\n";
    return text;
}

TEST(RunImportKinds, HeaderLines) {
    EXPECT_EQ(ImportFileKind("Quenlor-Inputs-File-Version-1"), 0);
    EXPECT_EQ(ImportFileKind("#Run Log for Quenlor run: My run"), 4);
    EXPECT_EQ(ImportFileKind("#Run Log for MTT Random Ignitions run: x"), 6);
    EXPECT_EQ(ImportFileKind("#Vantrel Timings File"), 10);
    EXPECT_EQ(ImportFileKind(" #Run Log for Quenlor run:"), -1);
    EXPECT_EQ(ImportFileKind(""), -1);
}

TEST_F(RunImportReader, ValueFormsAndLimits) {
    const ImportFileLines file =
        Lines("WIND_SPEED: 12\nFOLIAR_MOISTURE_CONTENT: 95.5\nCROWN_FIRE_METHOD: finney x\n"
              "CUSTOM_FUELS_FILE:   /a b/c.fmd  \r\nBAD: x12\n" +
              std::string(300, 'K') + ": 5\n" + "LONG: " + std::string(100000, '9') + "\n");
    int i = -1;
    EXPECT_TRUE(file.ReadInt("WIND_SPEED:", i));
    EXPECT_EQ(i, 12);
    double d = 0;
    EXPECT_TRUE(file.ReadNumber("FOLIAR_MOISTURE_CONTENT:", d));
    EXPECT_DOUBLE_EQ(d, 95.5);
    std::string s;
    EXPECT_TRUE(file.ReadWord("CROWN_FIRE_METHOD:", s));
    EXPECT_EQ(s, "finney");
    EXPECT_TRUE(file.ReadText("CUSTOM_FUELS_FILE:", s));
    EXPECT_EQ(s, "/a b/c.fmd");
    i = 7;
    EXPECT_FALSE(file.ReadInt("BAD:", i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(file.ReadInt(std::string(300, 'K'), i)); // a 300-character keyword token
    EXPECT_FALSE(file.ReadInt("LONG:", i));
    EXPECT_FALSE(file.ReadInt("MISSING:", i));
    for (const std::string& line : file.Lines())
        EXPECT_LE(line.size(), 510u);
}

TEST_F(RunImportReader, BasicLogWithAStreamBlock) {
    const ImportFileLines file =
        Lines("#Run Log for Quenlor run: test\r\n"
              "WIND_DIRECTION: -2\r\nDEFAULT_UPHILL_DOWNHILL_DIRECTION: 45\r\n"
              "NUMBER_PROCESSORS: 0\r\nCONDITIONING_PERIOD_END: 7 2 2300\r\n"
              "FUEL_MOISTURES_DATA: 3\r\n0 3 4 5 70 100\r\n%n%s 1 2 3 4 5\r\n1 3 4 5 70 100 %n%s\r\n"
              "FLAMELENGTH:\r\nFUELMOISTURE10:\r\n" +
              RawsBlock(48));
    CRun run;
    ReadBasicImportSettings(file, path, run);
    EXPECT_EQ(run.inputs.windMode, 3);
    EXPECT_EQ(run.inputs.windDirection, 45);
    EXPECT_EQ(run.outputs.processors, 1);
    EXPECT_TRUE(run.outputs.flameLength);
    EXPECT_TRUE(run.outputs.fuelMoisture10);
    EXPECT_FALSE(run.outputs.fuelMoisture1);
    EXPECT_FALSE(run.inputs.noConditioning);
    EXPECT_EQ(run.inputs.fuelMoistureFile, path + ".fms");
    EXPECT_EQ(*platform::ReadAllLines(path + ".fms"),
              (std::vector<std::string>{"0 3 4 5 70 100", "1 3 4 5 70 100 %n%s"}));
    EXPECT_TRUE(run.inputs.useWeatherStream);
    EXPECT_EQ(run.inputs.weatherStreamFile, path + ".wxs");
    WxStream stream;
    EXPECT_EQ(stream.Read(path + ".wxs"), 48);
    EXPECT_EQ(run.inputs.conditioningStart, OleDateTime(2019, 7, 1, 0, 0, 0));
    // The end keyword replaces the last record's time, in the records' year.
    EXPECT_EQ(run.inputs.conditioningEnd, OleDateTime(2019, 7, 2, 23, 0, 0));
}

TEST_F(RunImportReader, ConditioningOffAndHostileCounts) {
    CRun off;
    ReadBasicImportSettings(Lines("Quenlor-Inputs-File-Version-1\n" + RawsBlock(3)), path, off);
    EXPECT_TRUE(off.inputs.noConditioning);
    EXPECT_TRUE(off.inputs.weatherStreamFile.empty());
    EXPECT_FALSE(fs::exists(path + ".wxs"));

    // A count far beyond the lines present reads what is there.
    std::string hostile = "Quenlor-Inputs-File-Version-1\nCONDITIONING_PERIOD_END:\n" + RawsBlock(10);
    hostile.replace(hostile.find("RAWS: 10"), 8, "RAWS: 999999");
    CRun run;
    ReadBasicImportSettings(Lines(hostile), path, run);
    EXPECT_EQ(run.inputs.conditioningEnd, OleDateTime(2019, 7, 1, 9, 0, 0));
    EXPECT_EQ(platform::ReadAllLines(path + ".wxs")->size(), 13u);
}

TEST_F(RunImportReader, EmbeddedDailyWeatherBecomesAStream) {
    const ImportFileLines file = Lines("#Run Log for Quenlor run: daily\n"
                                       "CONDITIONING_PERIOD_END: 7 3 1200\n"
                                       "WEATHER_DATA: 3\n"
                                       "7 1 0 600 1500 50 90 80 20 1500\n"
                                       "7 2 0 600 1500 50 90 80 20 1500\n"
                                       "7 3 0 600 1500 50 90 80 20 1500\n"
                                       "WIND_DATA: 1\n"
                                       "7 1 0 5 270 10\n");
    CRun run;
    ReadBasicImportSettings(file, path, run);
    EXPECT_TRUE(fs::exists(path + ".wtr"));
    EXPECT_TRUE(fs::exists(path + ".wnd"));
    EXPECT_EQ(run.inputs.weatherStreamFile, path + ".wxs");
    EXPECT_TRUE(run.inputs.useWeatherStream);
    EXPECT_TRUE(run.inputs.weatherFile.empty());
    EXPECT_TRUE(run.inputs.windFile.empty());
    WxStream stream;
    EXPECT_EQ(stream.Read(path + ".wxs"), 48);
}

TEST_F(RunImportReader, AnExistingFileIsReplacedOnlyAfterAQuestion) {
    std::ofstream(path + ".fms") << "mine";
    const ImportFileLines file = Lines("FUEL_MOISTURES_DATA: 1\n0 3 4 5 70 100\n");
    ui->messageAnswers = {platform::MsgResult::No};
    EXPECT_EQ(WriteEmbeddedFuelMoistures(file, path + ".fms"), -3);
    std::ifstream kept(path + ".fms");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    ui->messageAnswers = {platform::MsgResult::Yes};
    EXPECT_EQ(WriteEmbeddedFuelMoistures(file, path + ".fms"), 1);
}

} // namespace

namespace {

TEST_F(RunImportReader, TravelTimeAndTreatmentGroups) {
    CRun mtt;
    EXPECT_EQ(
        ReadImportSettings(Lines("#Run Log for MTT run: m\nMTT_RESOLUTION: 60\nMTT_SIM_TIME: 480\n"
                                 "MTT_IGNITION_FILE: /data/my fires.shp\n#MTT_ARRIVAL\n#MTT_EMBER_LIST\n"
                                 "TrevasseNumLat: 8\n"),
                           path, mtt),
        5);
    EXPECT_DOUBLE_EQ(mtt.mtt.resolution, 60);
    EXPECT_DOUBLE_EQ(mtt.mtt.simulationTime, 480);
    EXPECT_EQ(mtt.mtt.ignitionFile, "/data/my fires.shp");
    EXPECT_EQ(mtt.mtt.outArrival, 1);
    EXPECT_EQ(mtt.mtt.outEmberList, 1);
    EXPECT_EQ(mtt.mtt.outRos, 0);
    EXPECT_EQ(mtt.mtt.numLat, 8);

    CRun random;
    EXPECT_EQ(ReadImportSettings(Lines("#Run Log for MTT Random Ignitions run: r\n#NumFires: 250\n"
                                       "#SORVIK_BURN_PROBABILITIES\n"),
                                 path, random),
              6);
    EXPECT_EQ(random.mtt.ignitionSource, 2);
    EXPECT_EQ(random.mtt.randomIgnitionCount, 250);
    EXPECT_EQ(random.mtt.outBurnProbabilities, 1);

    CRun tom;
    EXPECT_EQ(ReadImportSettings(Lines("#Run Log for TOM run: t\nMTT_RESOLUTION: 30\nTREAT_RESOLUTION: 90\n"
                                       "TREAT_IGNITION: /my data/ign.shp\n#TOM_TREATMENT\n"),
                                 path, tom),
              7);
    EXPECT_DOUBLE_EQ(tom.treat.resolution, 90);
    EXPECT_EQ(tom.treat.ignitionFile, "/my data/ign.shp");
    EXPECT_EQ(tom.treat.outTreatment, 1);
    EXPECT_EQ(tom.treat.outOpportunities, 0);
    EXPECT_DOUBLE_EQ(tom.mtt.simulationTime, 0);
}

TEST_F(RunImportReader, FireGrowthSettings) {
    CRun run;
    EXPECT_EQ(ReadImportSettings(Lines("#Run Log for VANTREL run: v\nVANTREL_TIMESTEP: 15\n"
                                       "VANTREL_BURN_PERIODS: 2\n7 15 1000 1959\n7 16 800 2359\n"
                                       "VANTREL_ATM_FILE: /w/winds.atm\n#VANTREL_ARRIVAL\n"
                                       "CONDITIONING_PERIOD_START: 6 1 1200\n" +
                                       RawsBlock(30, 14)),
                                 path, run),
              8);
    EXPECT_TRUE(run.isVantrelRun);
    EXPECT_DOUBLE_EQ(run.vantrel.timeStep, 15);
    ASSERT_EQ(run.vantrel.burnPeriods.size(), 2u);
    EXPECT_EQ(run.vantrel.burnPeriods[0], (BurnPeriod{7, 15, 10, 20}));
    EXPECT_EQ(run.vantrel.burnPeriods[1], (BurnPeriod{7, 16, 8, 24}));
    EXPECT_EQ(run.inputs.windMode, 5);
    EXPECT_EQ(run.vantrel.atmFile, "/w/winds.atm");
    EXPECT_EQ(run.vantrel.outArrival, 1);
    // The stream block wins over the start keyword.
    EXPECT_EQ(run.inputs.conditioningStart, OleDateTime(2019, 7, 14, 0, 0, 0));
    EXPECT_EQ(run.inputs.conditioningEnd, OleDateTime(2019, 7, 15, 5, 0, 0));

    CRun hostile;
    ReadImportSettings(Lines("#Run Log for VANTREL run: v\nVANTREL_BURN_PERIODS: 2000000000\n7 15 1000 1959\n"
                             "7 16 1000 1959\n7 17 1000 1959\n"),
                       path, hostile);
    EXPECT_EQ(hostile.vantrel.burnPeriods.size(), 3u);
}

} // namespace

namespace {

// Runs written as the basic engine's inputs file read back to the same settings.
TEST_F(RunImportReader, BasicInputsFileRoundTrip) {
    std::ofstream(folder / "w.wxs") << RawsBlock(48);
    std::ofstream(folder / "m.fms") << "0 3 4 5 70 100\n";
    struct Case {
        const char* name;
        std::function<void(CRun&)> setUp;
    } cases[] = {
        {"fixed wind", [](CRun& r) { r.inputs.windSpeed = 10, r.inputs.windDirection = 45; }},
        {"uphill", [](CRun& r) { r.inputs.windMode = 1, r.inputs.windDirection = 30; }},
        {"downhill", [](CRun& r) { r.inputs.windMode = 3, r.inputs.windDirection = 90; }},
        {"outputs and processors",
         [](CRun& r) {
             r.outputs.flameLength = r.outputs.spreadRate = r.outputs.intensity = r.outputs.crownState = true;
             r.outputs.fuelMoisture1000 = r.outputs.maxSpot = r.outputs.crownFractionBurned = true;
             r.outputs.processors = 6;
             r.inputs.foliarMoisture = 90;
             r.inputs.customFuelsFile = "/data/custom fuels.fmd";
         }},
        {"conditioning from a stream",
         [this](CRun& r) {
             r.inputs.noConditioning = false;
             r.inputs.useWeatherStream = true;
             r.inputs.weatherStreamFile = (folder / "w.wxs").string();
             r.inputs.fuelMoistureFile = (folder / "m.fms").string();
             r.inputs.conditioningStart = OleDateTime(2019, 7, 1, 3, 0, 0);
             r.inputs.conditioningEnd = OleDateTime(2019, 7, 2, 13, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        CRun original;
        original.outputs.processors = 4;
        c.setUp(original);
        std::string text, error;
        ASSERT_TRUE(original.BuildQuenlorInputsText(text, error)) << c.name << ": " << error;
        CRun imported;
        ui->messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::Yes};
        ASSERT_EQ(ReadImportSettings(Lines(text), path, imported), 0) << c.name;
        const CRunInputs& a = original.inputs;
        const CRunInputs& b = imported.inputs;
        EXPECT_EQ(b.windMode, a.windMode) << c.name;
        EXPECT_EQ(b.windDirection, a.windDirection) << c.name;
        EXPECT_EQ(b.windSpeed, a.windSpeed) << c.name;
        EXPECT_DOUBLE_EQ(b.foliarMoisture, a.foliarMoisture) << c.name;
        EXPECT_EQ(b.customFuelsFile, a.customFuelsFile) << c.name;
        EXPECT_EQ(b.noConditioning, a.noConditioning) << c.name;
        EXPECT_EQ(b.conditioningStart, a.conditioningStart) << c.name;
        EXPECT_EQ(b.conditioningEnd, a.conditioningEnd) << c.name;
        EXPECT_EQ(b.useWeatherStream, a.useWeatherStream) << c.name;
        const CRunOutputs& x = original.outputs;
        const CRunOutputs& y = imported.outputs;
        EXPECT_EQ(y.flameLength, x.flameLength) << c.name;
        EXPECT_EQ(y.spreadRate, x.spreadRate) << c.name;
        EXPECT_EQ(y.crownState, x.crownState) << c.name;
        EXPECT_EQ(y.fuelMoisture1000, x.fuelMoisture1000) << c.name;
        EXPECT_EQ(y.maxSpot, x.maxSpot) << c.name;
        EXPECT_EQ(y.crownFractionBurned, x.crownFractionBurned) << c.name;
        EXPECT_EQ(y.processors, x.processors) << c.name;
        if (!a.noConditioning) {
            EXPECT_EQ(b.weatherStreamFile, path + ".wxs");
            WxStream stream;
            EXPECT_GT(stream.Read(b.weatherStreamFile), 0);
            EXPECT_EQ(b.fuelMoistureFile, path + ".fms");
        }
    }
}

} // namespace

namespace {

TEST_F(RunImportReader, FireEffectsSettingsAndOutputKeywords) {
    EXPECT_EQ(SpatialZelomInputs::GetOutputKeyword(0), "ZELOM_FLAMING_CO2");
    EXPECT_EQ(SpatialZelomInputs::GetOutputKeyword(111), "ZELOM_MINERAL_SOIL_EXPOSED");
    EXPECT_EQ(SpatialZelomInputs::GetOutputKeyword(112), "Unknown");
    CRun run;
    EXPECT_EQ(
        ReadImportSettings(Lines("#Run Log for SpatialZelom run: z\nFCCS_Layer_File: /g/fccs grid.tif\n"
                                 "FCCS_Layer_Number: 2\nZELOM_Duff_FM: 40.00\nZELOM_Duff_File: /g/duff.tif\n"
                                 "ZELOM_Duff_Layer_Number: 3\nZELOM_1000_Hour_Layer_Number: 5\n"
                                 "ZELOM_Use_Expanded_Emissions: 0\nZELOM_TOTAL_PM10:\nZELOM_FLAMING_CO2:\n"
                                 "#STATS_CSV: 1\n"),
                           path, run),
        9);
    EXPECT_TRUE(run.isSpatialZelomRun);
    EXPECT_EQ(run.zelom.fuelbedFile, "/g/fccs grid.tif");
    EXPECT_EQ(run.zelom.fuelbedBand, 1);
    EXPECT_DOUBLE_EQ(run.zelom.duffMoisture, 40);
    EXPECT_EQ(run.zelom.duffBand, 2);
    EXPECT_EQ(run.zelom.thousandHourBand, -1); // no file line, so its layer line is not read
    EXPECT_TRUE(run.zelom.useExpandedEmissions);
    EXPECT_TRUE(run.zelom.statisticsTable);
    // In code order; "ZELOM_FLAMING_CO2:" does not select "ZELOM_FLAMING_CO".
    EXPECT_EQ(run.zelom.outputCodes, (std::vector<int>{0, 20}));
}

} // namespace
