// Import Run reads the data blocks of a file as the runners read them (blank lines inside a block
// skipped, a line that does not read named), and names every value it does not take.

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"
#include "engines/quenlor/Quenlor.h"
#include "engines/spatialzelom/SpatialZelom.h"
#include "engines/vantrel/Vantrel.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/RunnerRefusal.h"
#include "tests/support/TestDir.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::OleDateTime;

namespace {

std::vector<std::string> Split(const std::string& text) {
    return quenlor::SplitInputLines(text);
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The text with an empty (or blank-only) line put after the first line that begins with each of
// the given texts, offset lines further on.
std::string WithBlankLines(const std::string& text, const std::vector<std::pair<std::string, int>>& places) {
    std::vector<std::string> lines = Split(text);
    for (const auto& [begins, offset] : places) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(begins, 0) == 0; });
        EXPECT_NE(at, lines.end()) << begins;
        if (at != lines.end())
            lines.insert(at + 1 + offset, offset % 2 ? " \t" : "");
    }
    return Join(lines);
}

class RunImportBlocks : public ::testing::Test {
protected:
    // The file imported; its notes (what the box before the sheet names) in notes.
    int Import(const std::string& name, const std::string& text, CRun& run) {
        const std::string file = folder.Write(name, text);
        ImportFileLines lines;
        EXPECT_TRUE(lines.Read(file));
        const int kind = ReadImportSettings(lines, file, run);
        notes = ImportFileNotes(lines, text, kind);
        return kind;
    }
    std::vector<std::string> Written(const std::string& name) {
        const auto lines = platform::ReadAllLines(folder.File(name));
        return lines ? *lines : std::vector<std::string>{"(none)"};
    }

    // The shipped growth sample's text, with the shapes it names and the sample landscape beside it.
    std::string GrowthSample() {
        const char* source = std::getenv("QUENLOR_SOURCE_DIR");
        EXPECT_NE(source, nullptr) << "QUENLOR_SOURCE_DIR names the source tree";
        if (!source)
            return {};
        const fs::path shipped = fs::path(source) / "data" / "samples";
        std::string text, error;
        EXPECT_TRUE(quenlor::text::ReadTextFile((shipped / "fire-growth.input").string(), text));
        for (const char* name : {"sample-ignition.geojson", "sample-barrier.geojson"})
            fs::copy_file(shipped / name, folder / name, fs::copy_options::overwrite_existing);
        GDALAllRegister();
        EXPECT_TRUE(sample::WriteSamples(folder, 1, error)) << error;
        return text;
    }

    // A shipped sample's text.
    static std::string Sample(const char* name) {
        const char* source = std::getenv("QUENLOR_SOURCE_DIR");
        std::string text;
        EXPECT_TRUE(source && quenlor::text::ReadTextFile(
                                  (fs::path(source) / "data" / "samples" / name).string(), text))
            << name;
        return text;
    }

    // The growth sample (its text given) imported as written and with blank lines in its blocks, under
    // the two names: both make the same run, which writes the inputs file of both and burns as the runner
    // burns the file imported.
    void GrowthSampleImportsAsTheRunnerReadsIt(const std::string& sample, const std::string& asWritten,
                                               const std::string& blankedFile);

    testfiles::TestDir folder{"import_blocks_"};
    platform::ScopedRecordingUi ui;
    std::vector<std::string> notes;
};

// The shipped growth sample with a blank line inside each of its blocks (moistures, burn periods,
// weather stream) imports to the run of the sample as written, and that run's own inputs file runs
// in the growth engine as the runner runs the file imported, cell for cell: as shipped, and with a
// time step or a foliar moisture a float cannot hold (30.1, 95.7).
TEST_F(RunImportBlocks, TheGrowthSampleWithBlankLinesInItsBlocksImportsAsTheRunnerReadsIt) {
    const std::string shipped = GrowthSample();
    ASSERT_FALSE(shipped.empty());
    const struct {
        std::string from, to, name;
    } settings[] = {{"", "", "shipped"},
                    {"VANTREL_TIMESTEP: 30\n", "VANTREL_TIMESTEP: 30.1\n", "step"},
                    {"FOLIAR_MOISTURE_CONTENT: 100.000000\n", "FOLIAR_MOISTURE_CONTENT: 95.7\n", "foliar"}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        std::string sample = shipped;
        if (!setting.from.empty()) {
            ASSERT_NE(sample.find(setting.from), std::string::npos) << setting.from;
            sample.replace(sample.find(setting.from), setting.from.size(), setting.to);
        }
        // Files of their own, so that the files the import writes beside them are new.
        const std::string asWritten = setting.name + "-as-written.input",
                          blankedFile = setting.name + ".input";
        GrowthSampleImportsAsTheRunnerReadsIt(sample, asWritten, blankedFile);
    }
}

void RunImportBlocks::GrowthSampleImportsAsTheRunnerReadsIt(const std::string& sample,
                                                            const std::string& asWritten,
                                                            const std::string& blankedFile) {
    const std::string blanked = WithBlankLines(
        sample, {{"FUEL_MOISTURES_DATA:", 0}, {"VANTREL_BURN_PERIODS:", 1}, {"RAWS:", 1}, {"RAWS:", 40}});
    ASSERT_EQ(Split(blanked).size(), Split(sample).size() + 4);

    CRun asShipped, imported;
    ASSERT_EQ(Import(asWritten, sample, asShipped), 3);
    ASSERT_EQ(Import(blankedFile, blanked, imported), 3);
    EXPECT_EQ(notes, std::vector<std::string>());
    EXPECT_EQ(imported.vantrel.burnPeriods, (std::vector<BurnPeriod>{{8, 12, 10, 20}, {8, 13, 10, 20}}));
    EXPECT_EQ(imported.vantrel.burnPeriods, asShipped.vantrel.burnPeriods);
    EXPECT_EQ(imported.inputs.conditioningStart, asShipped.inputs.conditioningStart);
    EXPECT_EQ(imported.inputs.conditioningEnd, asShipped.inputs.conditioningEnd);
    EXPECT_EQ(Written(blankedFile + ".fms"), Written(asWritten + ".fms"));
    const std::vector<std::string> stream = Written(blankedFile + ".wxs");
    EXPECT_EQ(stream, Written(asWritten + ".wxs"));
    ASSERT_EQ(stream.size(), 75u);
    EXPECT_EQ(stream[2], "RAWS: 72");

    // Block for block what the runners read of the file: its moistures and records.
    quenlor::Inputs runner, fromImport;
    std::string detail, fmsText, wxsText;
    // The growth engine takes its burn periods before the shared reader reads the rest.
    std::vector<std::string> shared = Split(blanked);
    shared.erase(std::remove_if(shared.begin(), shared.end(),
                                [](const std::string& l) { return l.rfind("8 1", 0) == 0; }),
                 shared.end());
    ASSERT_EQ(quenlor::Success, quenlor::ParseInputsText(Join(shared), folder.string(),
                                                         "Vantrel-Inputs-File-Version-1", runner, detail))
        << detail;
    ASSERT_TRUE(quenlor::text::ReadTextFile(imported.inputs.fuelMoistureFile, fmsText));
    ASSERT_TRUE(quenlor::text::ReadTextFile(imported.inputs.weatherStreamFile, wxsText));
    ASSERT_EQ(quenlor::Success,
              quenlor::ParseInputsText("Vantrel-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: " +
                                           std::to_string(Split(fmsText).size()) + "\n" + fmsText + wxsText,
                                       "", "Vantrel-Inputs-File-Version-1", fromImport, detail))
        << detail;
    const quenlor::MoistureLine &m = runner.defaultMoisture, &n = fromImport.defaultMoisture;
    EXPECT_TRUE(m.m1 == n.m1 && m.m10 == n.m10 && m.m100 == n.m100 && m.herb == n.herb &&
                m.woody == n.woody && m.m1000 == n.m1000);
    EXPECT_EQ(fromImport.moistures.size(), runner.moistures.size());
    ASSERT_EQ(fromImport.raws.size(), runner.raws.size());
    for (size_t i = 0; i < runner.raws.size(); ++i) {
        const quenlor::WeatherRecord &a = runner.raws[i], &b = fromImport.raws[i];
        EXPECT_TRUE(a.day == b.day && a.hhmm == b.hhmm && a.temperature == b.temperature &&
                    a.windSpeed == b.windSpeed && a.windDirection == b.windDirection &&
                    a.precipitation == b.precipitation)
            << "record " << i;
    }

    // The imported run's inputs file is the one the sample as written gives, and it burns as the runner
    // burns the file imported.
    std::string written, writtenShipped, error;
    ASSERT_TRUE(imported.BuildVantrelInputsText(written, error)) << error;
    ASSERT_TRUE(asShipped.BuildVantrelInputsText(writtenShipped, error)) << error;
    EXPECT_EQ(written, writtenShipped);
    const auto burn = [&](const std::string& inputs, std::vector<double>& arrival) {
        CVantrel engine;
        ASSERT_NE(engine.SetLandscapeFile(folder.File("sample.lcp").c_str()), 0);
        const int loaded = engine.LoadVantrelInputs(inputs.c_str());
        ASSERT_EQ(loaded, VANTREL_OK) << engine.CommandFileError(loaded);
        const int launched = engine.LaunchVantrel();
        ASSERT_EQ(launched, VANTREL_OK) << engine.CommandFileError(launched);
        const double* grid = engine.GetArrivalTimeGrid();
        ASSERT_NE(grid, nullptr);
        arrival.assign(grid, grid + static_cast<size_t>(engine.GetNumRows()) * engine.GetNumCols());
    };
    std::vector<double> byRunner, byImport;
    burn(folder.File(blankedFile), byRunner);
    burn(folder.Write("written.input", written), byImport);
    EXPECT_GT(std::count_if(byRunner.begin(), byRunner.end(), [](double t) { return t >= 0; }), 1000);
    EXPECT_TRUE(byImport == byRunner);
}

} // namespace

namespace {

// Daily weather and wind blocks with blank lines inside: the same days and winds as without them, as
// many as the runner reads; on to the stream made of them.
TEST_F(RunImportBlocks, DailyBlocksWithBlankLinesKeepEveryLine) {
    const std::string clean = "Quenlor-Inputs-File-Version-1\r\n"
                              "CONDITIONING_PERIOD_START: 07 01 1300\r\n"
                              "CONDITIONING_PERIOD_END: 07 03 1300\r\n"
                              "\r\nWEATHER_DATA: 3\r\n"
                              "7 1 0 600 1500 50 90 80 20 1500\r\n"
                              "7 2 0 600 1500 52 91 80 22 1500\r\n"
                              "7 3 0 600 1500 54 92 80 24 1500\r\n"
                              "\r\nWEATHER_DATA_UNITS: English\r\n"
                              "\r\nWIND_DATA: 3\r\n"
                              "7 1 0 5 270 10\r\n"
                              "7 2 1200 8 200 10\r\n"
                              "7 3 1200 12 180 20\r\n"
                              "\r\nWIND_DATA_UNITS: English\r\n";
    const std::string blanked = WithBlankLines(clean, {{"WEATHER_DATA:", 0}, {"WIND_DATA:", 1}});
    CRun asWritten, imported;
    ui->messageAnswers.assign(4, platform::MsgResult::Yes);
    ASSERT_EQ(Import("clean.input", clean, asWritten), 0);
    ASSERT_EQ(Import("blanked.input", blanked, imported), 0);
    EXPECT_EQ(notes, std::vector<std::string>());
    EXPECT_EQ(Written("blanked.input.wtr"), Written("clean.input.wtr"));
    const std::vector<std::string> winds = Written("blanked.input.wnd");
    EXPECT_EQ(winds, Written("clean.input.wnd"));
    EXPECT_EQ(Written("blanked.input.wxs"), Written("clean.input.wxs"));
    EXPECT_EQ(imported.inputs.conditioningStart, asWritten.inputs.conditioningStart);
    EXPECT_EQ(imported.inputs.conditioningEnd, asWritten.inputs.conditioningEnd);
    quenlor::Inputs runner;
    std::string detail;
    ASSERT_EQ(quenlor::Success,
              quenlor::ParseInputsText(blanked, "", "Quenlor-Inputs-File-Version-1", runner, detail))
        << detail;
    EXPECT_EQ(Written("blanked.input.wtr").size(), runner.dailyWeather.size());
    ASSERT_EQ(winds.size(), runner.dailyWinds.size());
    EXPECT_EQ(winds.back(), "7 3 1200 12 180 20");
}

// A block line the runners do not read is named with its line and left out; so is a count beyond the
// lines that follow it. The rest of each block is read, a record's rain as written.
TEST_F(RunImportBlocks, BlockLinesThatDoNotReadAreNamed) {
    const std::string text = "Vantrel-Inputs-File-Version-1\n"
                             "FUEL_MOISTURES_DATA: 2\n"
                             "0 6 7 8 60 90 10\n"
                             "1 6 7 8 60 9O 10\n"
                             "VANTREL_BURN_PERIODS: 2\n"
                             "8 12 1000 1959\n"
                             "8 13 1000\n"
                             "RAWS_ELEVATION: 5250\n"
                             "RAWS: 3\n"
                             "2025 8 12 1000 69 26 0.125 6 212 6\n"
                             "\n"
                             "2025 8 12 1100 75 22 0.0x 10 231 8\n";
    CRun run;
    ASSERT_EQ(Import("damaged.input", text, run), 3);
    EXPECT_EQ(
        notes,
        (std::vector<std::string>{
            "Line 4: \"1 6 7 8 60 9O 10\" does not read as a fuel-moisture line; the line is not used.",
            "Line 7: \"8 13 1000\" does not read as a burn period; the line is not used.",
            "Line 9: RAWS: \"3\" counts more lines than follow it; the block holds 1.",
            "Line 12: \"2025 8 12 1100 75 22 0.0x 10 231 8\" does not read as a weather record; the line "
            "is not used."}));
    EXPECT_EQ(run.vantrel.burnPeriods, (std::vector<BurnPeriod>{{8, 12, 10, 20}}));
    EXPECT_EQ(Written("damaged.input.fms"), std::vector<std::string>{"0 6 7 8 60 90 10"});
    EXPECT_EQ(Written("damaged.input.wxs"),
              (std::vector<std::string>{"RAWS_ELEVATION: 5250", "RAWS_UNITS: English", "RAWS: 1",
                                        "2025 8 12 1000 69 26 0.125 6 212 6"}));
}

// A value the runners refuse (or the run cannot hold) is named with its line, key and value, and the
// setting keeps the new run's value; the same number written whole is read.
TEST_F(RunImportBlocks, ValuesThatDoNotReadAreNamedNotTakenForDefaults) {
    const std::string basic = "Quenlor-Inputs-File-Version-1\n";
    const std::string travel = "ShortTerm-Inputs-File-Version-1\n";
    const std::string growth = "Vantrel-Inputs-File-Version-1\n";
    const std::string effects = "#Run Log for SpatialZelom run: z\n";
    const std::string whole = " is not a whole number; the line is not used.";
    const CRun fresh;
    const struct {
        std::string text, note;
        std::function<bool(const CRun&)> kept;
    } cases[] = {
        {basic + "WIND_SPEED: 4 0\n", "Line 2: WIND_SPEED: \"4 0\"" + whole,
         [&](const CRun& r) { return r.inputs.windSpeed == fresh.inputs.windSpeed; }},
        {basic + "WIND_SPEED: 15mph\n", "Line 2: WIND_SPEED: \"15mph\"" + whole,
         [&](const CRun& r) { return r.inputs.windSpeed == fresh.inputs.windSpeed; }},
        {basic + "FOLIAR_MOISTURE_CONTENT: 90 %\n",
         "Line 2: FOLIAR_MOISTURE_CONTENT: \"90 %\" is not a number; the line is not used.",
         [&](const CRun& r) { return r.inputs.foliarMoisture == fresh.inputs.foliarMoisture; }},
        {basic + "wind_direction : +-5\n", "Line 2: wind_direction: \"+-5\"" + whole,
         [&](const CRun& r) { return r.inputs.windDirection == fresh.inputs.windDirection; }},
        {basic + "CROWN_FIRE_METHOD: Finny\n",
         "Line 2: CROWN_FIRE_METHOD: \"Finny\" is neither Finney nor ScottReinhardt; the line is not used.",
         [&](const CRun& r) { return r.outputs.crownFireMethod == fresh.outputs.crownFireMethod; }},
        {basic + "GRIDDED_WINDS_GENERATE: maybe\n",
         "Line 2: GRIDDED_WINDS_GENERATE: \"maybe\" is neither Yes nor No; the line is not used.",
         [](const CRun& r) { return r.inputs.windMode == 0; }},
        {basic + "CONDITIONING_PERIOD_END: 7 2\n",
         "Line 2: CONDITIONING_PERIOD_END: \"7 2\" is not 3 whole numbers; the line is not used.",
         [&](const CRun& r) { return r.inputs.conditioningEnd == fresh.inputs.conditioningEnd; }},
        {travel + "MTT_SPOT_DELAY: 30.5\n", "Line 2: MTT_SPOT_DELAY: \"30.5\"" + whole,
         [&](const CRun& r) { return r.mtt.spotDelay == fresh.mtt.spotDelay; }},
        {travel + "MTT_SPOT_DELAY: 30.0\n", "Line 2: MTT_SPOT_DELAY: \"30.0\"" + whole,
         [&](const CRun& r) { return r.mtt.spotDelay == fresh.mtt.spotDelay; }},
        {travel + "MTT_SPOT_DELAY: 3e1\n", "Line 2: MTT_SPOT_DELAY: \"3e1\"" + whole,
         [&](const CRun& r) { return r.mtt.spotDelay == fresh.mtt.spotDelay; }},
        {travel + "MTT_SPOT_DELAY: 30\n", "", [](const CRun& r) { return r.mtt.spotDelay == 30; }},
        {travel + "MTT_SPOT_DELAY: +30\n", "", [](const CRun& r) { return r.mtt.spotDelay == 30; }},
        {growth + "VANTREL_SPOT_IGNITION_DELAY: 4.\n", "Line 2: VANTREL_SPOT_IGNITION_DELAY: \"4.\"" + whole,
         [&](const CRun& r) { return r.vantrel.spotIgnitionDelay == fresh.vantrel.spotIgnitionDelay; }},
        {growth + "VANTREL_BURN_PERIODS: 1.5\n8 12 1000 1959\n",
         "Line 2: VANTREL_BURN_PERIODS: \"1.5\"" + whole,
         [&](const CRun& r) { return r.vantrel.burnPeriods == fresh.vantrel.burnPeriods; }},
        {effects + "ZELOM_Percent_Foliage_Branch_Consumed: 50x\n",
         "Line 2: ZELOM_Percent_Foliage_Branch_Consumed: \"50x\"" + whole,
         [&](const CRun& r) {
             return r.zelom.percentFoliageBranchConsumed == fresh.zelom.percentFoliageBranchConsumed;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CRun run;
        ASSERT_GE(Import("values.input", c.text, run), 0);
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>() : std::vector<std::string>{c.note});
        EXPECT_TRUE(c.kept(run));
    }
}

// A value that reads but that the runners refuse is named with its line, key and value and the runners'
// reason, every such line of the file and not the first alone, in any kind of file that carries it.
TEST_F(RunImportBlocks, ValuesTheRunnersRefuseAreNamedEveryOne) {
    const std::string speed = "is refused by the runners: the wind speed in the inputs file is invalid.";
    const std::string direction =
        "is refused by the runners: the wind direction in the inputs file is invalid.";
    const std::string winds = "is refused by the runners: the gridded winds cannot be generated.";
    const std::string growth = "is refused by the runners: the growth runner does not take this value.";
    const std::string travel = "is refused by the runners: the minimum travel time inputs file holds a value "
                               "that is missing or out of range.";
    const struct {
        std::string text;
        std::vector<std::string> notes;
    } cases[] = {
        {"Quenlor-Inputs-File-Version-1\nWIND_SPEED: -5\nWIND_DIRECTION: 400\n",
         {"Line 2: WIND_SPEED: \"-5\" " + speed, "Line 3: WIND_DIRECTION: \"400\" " + direction}},
        {"#Run Log for Quenlor run: r\n#Landscape File: a.lcp\nGRIDDED_WINDS_GENERATE: Yes\n"
         "GRIDDED_WINDS_DIURNAL: Yes\nGRIDDED_WINDS_DIURNAL_CLOUDCOVER: 120\nFOLIAR_MOISTURE_CONTENT: 0\n",
         {"Line 5: GRIDDED_WINDS_DIURNAL_CLOUDCOVER: \"120\" " + winds,
          "Line 6: FOLIAR_MOISTURE_CONTENT: \"0\" is refused by the runners: the foliar moisture content in "
          "the inputs file is invalid."}},
        // After a block with a line that does not read, and in a growth file, whose periods are its own.
        {"Vantrel-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 9O 10\nVANTREL_BURN_PERIODS: 1\n"
         "8 12 1000 1959\nwind_direction : -3\n",
         {"Line 3: \"0 6 7 8 60 9O 10\" does not read as a fuel-moisture line; the line is not used.",
          "Line 6: wind_direction: \"-3\" " + direction}},
        // The growth runner's own settings, by its reader.
        {"Vantrel-Inputs-File-Version-1\nVANTREL_TIMESTEP: 0\nVANTREL_SPOT_PROBABILITY: 1.5\n"
         "VANTREL_DISTANCE_RES: -30\nVANTREL_START_TIME: 13 1 1000\nVANTREL_END_TIME: 8 13 2000\n"
         "VANTREL_BURN_PERIODS: 1\n8 13 1000\nVANTREL_PERIMETER_RES: 0\n",
         {"Line 2: VANTREL_TIMESTEP: \"0\" is refused by the runners: the time step must be greater than 0 "
          "minutes.",
          "Line 3: VANTREL_SPOT_PROBABILITY: \"1.5\" " + growth,
          "Line 4: VANTREL_DISTANCE_RES: \"-30\" " + growth,
          "Line 5: VANTREL_START_TIME: \"13 1 1000\" " + growth,
          "Line 8: \"8 13 1000\" does not read as a burn period; the line is not used.",
          "Line 9: VANTREL_PERIMETER_RES: \"0\" " + growth}},
        // The travel-time runners' own settings, by their reader.
        {"ShortTerm-Inputs-File-Version-1\nWIND_SPEED: -5\nMTT_SPOT_PROBABILITY: 1.5\n",
         {"Line 2: WIND_SPEED: \"-5\" " + speed,
          "Line 3: MTT_SPOT_PROBABILITY: \"1.5\" is refused by the runners: the minimum travel time inputs "
          "file holds a value that is missing or out of range."}},
        {"#Run Log for TOM run: t\nTREAT_ITERATIONS: 0\n",
         {"Line 2: TREAT_ITERATIONS: \"0\" is refused by the runners: the minimum travel time inputs file "
          "holds a value that is missing or out of range."}},
        // Every one of them, not the first alone; a setting the runners take between them is not named.
        {"ShortTerm-Inputs-File-Version-1\nMTT_SPOT_DELAY: -5\nMTT_RESOLUTION: 30\nMTT_SIM_TIME: -1\n"
         "TREAT_FRACTION: 2\n",
         {"Line 2: MTT_SPOT_DELAY: \"-5\" " + travel, "Line 4: MTT_SIM_TIME: \"-1\" " + travel,
          "Line 5: TREAT_FRACTION: \"2\" " + travel}},
        // The runners' own rule: what they take is not named.
        {"Quenlor-Inputs-File-Version-1\nWIND_SPEED: 0\nWIND_DIRECTION: -2\nWIND_SPEED_UNITS: 3 (ft/min)\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CRun run;
        ASSERT_GE(Import("refused.input", c.text, run), 0);
        EXPECT_EQ(notes, c.notes);
    }
}

// A burn-period line is named by the import exactly when the growth runner refuses the file for it.
TEST_F(RunImportBlocks, ABurnPeriodIsNamedWhereTheRunnerRefusesIt) {
    const std::string sample = GrowthSample();
    ASSERT_FALSE(sample.empty());
    const std::string periods = "VANTREL_BURN_PERIODS: 2\n8 12 1000 1959\n8 13 1000 1959\n";
    ASSERT_NE(sample.find(periods), std::string::npos);
    for (const std::string line :
         {"8 13 1000 1959", "8 13 0 2400", "+8 13 1000 1959", "8 13 1000", "8 13 1000 1959 5",
          "8 13 10O0 1959", "13 1 1000 1200", "8 13 1000.0 1959", "8 13 -5 1959", "8 13 1000 1959x"}) {
        SCOPED_TRACE(line);
        std::string text = sample;
        text.replace(text.find(periods), periods.size(),
                     "VANTREL_BURN_PERIODS: 2\n8 12 1000 1959\n" + line + "\n");
        CRun run;
        ASSERT_EQ(Import("periods.input", text, run), 3);
        CVantrel engine;
        ASSERT_NE(engine.SetLandscapeFile(folder.File("sample.lcp").c_str()), 0);
        const bool runnerReads = engine.LoadVantrelInputs(folder.File("periods.input").c_str()) == VANTREL_OK;
        EXPECT_EQ(notes.empty(), runnerReads) << (notes.empty() ? "" : notes[0]);
        EXPECT_EQ(run.vantrel.burnPeriods.size(), runnerReads ? 2u : 1u);
    }
}

// Every line the runner refuses the file for is named by the import, where it stands and with the
// runner's words: a setting without its colon, a stray word, a line beyond a block's count (whose count
// is named too), a wind speed the run sheet would refuse. Never a default in its place without a word.
TEST_F(RunImportBlocks, EveryLineTheRunnerRefusesIsNamedWithTheRunnersWords) {
    const std::string growth = GrowthSample(), basic = Sample("basic.input");
    ASSERT_FALSE(growth.empty());
    ASSERT_FALSE(basic.empty());
    const struct {
        const std::string& sample;
        std::string from, to;
        size_t line;          // named, from 1
        std::string runner;   // the runner's words, named by the import too
        size_t countLine = 0; // a block's count named as short of its lines
    } cases[] = {
        {basic, "WIND_SPEED: 15", "WIND_SPEED 25", 5, "Unexpected line 5: \"WIND_SPEED 25\""},
        {basic, "WIND_SPEED: 15", "WIND_SPEED: 15\nwindy", 6, "Unexpected line 6: \"windy\""},
        {basic, "0 6 7 8 60 90 10", "0 6 7 8 60 90 10\n1 6 7 8 60 90 10", 4,
         "Unexpected line 4: \"1 6 7 8 60 90 10\"", 2},
        {basic, "WIND_SPEED: 15", "WIND_SPEED: 15.5", 5, ""},
        {basic, "WIND_SPEED: 15", "WIND_SPEED: 15.0", 5, ""},
        {basic, "WIND_SPEED: 15", "WIND_SPEED: 3e1", 5, ""},
        {basic, "WIND_SPEED: 15", "WIND_SPEED: 181", 5, ""},
        {basic, "WIND_SPEED: 15", "WIND_SPEED: 2147483648", 5, ""},
        {basic, "WIND_DIRECTION: 225", "WIND_DIRECTION: 360", 6, ""},
        {growth, "VANTREL_SPOT_PROBABILITY: 0.000", "VANTREL_SPOT_PROBABILITY 0.5", 9,
         "Unexpected line 9: \"VANTREL_SPOT_PROBABILITY 0.5\""},
        // The runner misses the time step before it comes to the line.
        {growth, "VANTREL_TIMESTEP: 30", "VANTREL_TIMESTEP 60", 5, ""},
        {growth, "VANTREL_BURN_PERIODS: 2", "VANTREL_BURN_PERIODS: 1", 16,
         "Unexpected line 16: \"8 13 1000 1959\"", 14},
        {growth, "RAWS: 72", "RAWS: 71", 98, "Unexpected line 98", 26},
        {growth, "0 6 7 8 60 90 10", "0 6 7 8 60 90 10\n1 6 7 8 60 90 10", 4, "Unexpected line 4", 2},
    };
    const auto runnerRefusal = [&](const std::string& path, bool isGrowth) {
        return launchtest::RunnerRefusal(folder.File("sample.lcp"), path, isGrowth);
    };
    for (const std::string* sample : {&basic, &growth}) {
        CRun run;
        ASSERT_GE(Import("as-shipped.input", *sample, run), 0);
        EXPECT_EQ(notes, std::vector<std::string>());
        EXPECT_EQ(runnerRefusal(folder.File("as-shipped.input"), sample == &growth), "");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = c.sample;
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        CRun run;
        ASSERT_GE(Import("refused.input", text, run), 0);
        const std::string refusal = runnerRefusal(folder.File("refused.input"), &c.sample == &growth);
        EXPECT_NE(refusal, "");
        EXPECT_NE(refusal.find(c.runner), std::string::npos) << refusal;
        const std::string at = "Line " + std::to_string(c.line) + ": ";
        const auto named = std::find_if(notes.begin(), notes.end(),
                                        [&](const std::string& n) { return n.rfind(at, 0) == 0; });
        ASSERT_NE(named, notes.end()) << ::testing::PrintToString(notes);
        EXPECT_NE(named->find(c.runner), std::string::npos) << *named;
        if (c.countLine) {
            const std::string count = "Line " + std::to_string(c.countLine) + ": ";
            EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
                return n.rfind(count, 0) == 0 &&
                       n.find("counts fewer lines than follow it") != std::string::npos;
            })) << ::testing::PrintToString(notes);
        }
    }
    // A version line that is not the first line as it stands: a file of no kind for the import, and
    // refused by the runner alike.
    for (const std::string lead : {" ", "\t", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(lead));
        CRun run;
        EXPECT_EQ(Import("indented.input", lead + basic, run), -1);
        EXPECT_NE(runnerRefusal(folder.File("indented.input"), false), "");
        EXPECT_EQ(Import("indented.input", lead + growth, run), -1);
        EXPECT_NE(runnerRefusal(folder.File("indented.input"), true), "");
    }
    // A version line with a tail is another first line: a file of no kind for the import, refused by each
    // runner with its own first line. Blanks after it are no tail, for either; a tail beyond the first 510
    // characters of the line is one.
    const auto tailed = [](std::string text, const std::string& tail) {
        return text.insert(text.find_first_of("\r\n"), tail);
    };
    int number = 0;
    const std::vector<std::string> tails = {
        "x", "1", " x", ".0", "\tVersion-2", std::string(490, ' ') + "x", " ", " \t", std::string(600, ' ')};
    for (const std::string& tail : tails) {
        SCOPED_TRACE(::testing::PrintToString(tail.substr(0, 12)) + " of " + std::to_string(tail.size()));
        const bool blanks = tail.find_first_not_of(" \t") == std::string::npos;
        for (const std::string* sample : {&basic, &growth}) {
            const bool isGrowth = sample == &growth;
            // A file of its own, so that the files the import writes beside it are new.
            const std::string name = "tailed-" + std::to_string(++number) + ".input";
            CRun run;
            EXPECT_EQ(Import(name, tailed(*sample, tail), run), blanks ? (isGrowth ? 3 : 0) : -1);
            const std::string refusal = runnerRefusal(folder.File(name), isGrowth);
            if (blanks)
                EXPECT_EQ(refusal, "");
            else
                EXPECT_NE(refusal.find(isGrowth ? "does not start with Vantrel-Inputs-File-Version-1."
                                                : "does not start with Quenlor-Inputs-File-Version-1."),
                          std::string::npos)
                    << refusal;
        }
    }
}

// Every value of a fire-effects run log that the runner refuses for its range or its word is named
// where it stands, with the runner's reason.
TEST_F(RunImportBlocks, EveryFireEffectsValueTheRunnerRefusesIsNamed) {
    const std::string sample = Sample("fire-effects.input");
    ASSERT_EQ(sample.rfind("#SpatialZelom-Inputs-File-Version-1\n", 0), 0u);
    const std::string body = sample.substr(sample.find('\n') + 1);
    const struct {
        std::string from, to;
        size_t line;
    } cases[] = {
        {"FCCS_Layer_Number: 1", "FCCS_Layer_Number: 0", 3},
        {"ZELOM_Region: InteriorWest", "ZELOM_Region: Mars", 5},
        {"ZELOM_Season: Summer", "ZELOM_Season: Monsoon", 6},
        {"ZELOM_10_Hour_FM: 8.00", "ZELOM_10_Hour_FM: -1", 7},
        {"ZELOM_1000_Hour_FM: 15.00", "ZELOM_1000_Hour_FM: -0.5", 8},
        {"ZELOM_Duff_FM: 40.00", "ZELOM_Duff_FM: -5", 9},
        {"ZELOM_Percent_Foliage_Branch_Consumed: 50", "ZELOM_Percent_Foliage_Branch_Consumed: 101", 10},
        {"ZELOM_Moisture_Precision: 1", "ZELOM_Moisture_Precision: 10", 15},
        {"ZELOM_Moisture_Precision: 1",
         "ZELOM_Moisture_Precision: 1\nZELOM_Duff_File: duff.tif\n"
         "ZELOM_Duff_Layer_Number: 0",
         17},
    };
    // Without a refused value the runner comes as far as the fuelbed raster, which is not there.
    const auto load = [&](const std::string& text) {
        CSpatialZelom engine;
        return engine.LoadInputsFile(folder.Write("effects.input", text).c_str());
    };
    ASSERT_EQ(load(sample), SZ_ERR_FUELBED_FILE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = body;
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        const int rc = load("#SpatialZelom-Inputs-File-Version-1\n" + text);
        EXPECT_NE(rc, SZ_ERR_FUELBED_FILE);
        EXPECT_NE(rc, SPATIALZELOM_OK);
        CRun run;
        ASSERT_EQ(Import("effects-log.txt", "#Run Log for SpatialZelom run: z\n" + text, run), 9);
        ASSERT_EQ(notes.size(), 1u) << ::testing::PrintToString(notes);
        EXPECT_EQ(notes[0].rfind("Line " + std::to_string(c.line) + ": ", 0), 0u) << notes[0];
        EXPECT_NE(notes[0].find("is refused by the runners"), std::string::npos) << notes[0];
    }
}

} // namespace
