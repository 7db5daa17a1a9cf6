// Import Run reads an inputs file as the runners read it, whatever ends its lines: a file they load
// imports without a note and gives the same run; every line they refuse the file for is named where it
// stands, with the text they quote.
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/GrowthSettings.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"
#include "engines/quenlor/Quenlor.h"
#include "engines/vantrel/Vantrel.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LineEndVariants.h"
#include "tests/Quenlor6/runs/RunnerRefusal.h"
#include "tests/support/TestDir.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lineends::Join;
using lineends::LineEnds;
using lineends::Variants;

namespace {

class OneReadingImport : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("QUENLOR_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "QUENLOR_SOURCE_DIR names the source tree";
        const fs::path shipped = fs::path(source) / "data" / "samples";
        for (const char* name : {"basic.input", "fire-growth.input"}) {
            std::string text;
            ASSERT_TRUE(quenlor::text::ReadTextFile((shipped / name).string(), text)) << name;
            (name == std::string("basic.input") ? basic : growth) = text;
        }
        for (const char* name : {"sample-ignition.geojson", "sample-barrier.geojson"})
            fs::copy_file(shipped / name, folder / name, fs::copy_options::overwrite_existing);
        GDALAllRegister();
        std::string error;
        ASSERT_TRUE(sample::WriteSamples(folder, 1, error)) << error;
    }

    // The runner's refusal of the file at path, empty when it loads.
    std::string RunnerRefusal(const std::string& path, bool isGrowth) {
        return launchtest::RunnerRefusal(folder.File("sample.lcp"), path, isGrowth);
    }

    // What Import Run names of the file at path before the run's sheet opens.
    std::vector<std::string> ImportNotes(const std::string& path, const std::string& text, CRun& run) {
        ImportFileLines lines;
        EXPECT_TRUE(lines.Read(path));
        const int kind = ReadImportSettings(lines, path, run);
        return ImportFileNotes(lines, text, kind);
    }

    // A sample's lines joined by v.
    static std::string Joined(const std::string& text, const LineEnds& v) {
        std::vector<std::string> lines = quenlor::SplitInputLines(text);
        if (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return Join(lines, v);
    }
    // The sample with from replaced by to, its lines joined by v.
    static std::string Variant(std::string text, const std::string& from, const std::string& to,
                               const LineEnds& v) {
        EXPECT_NE(text.find(from), std::string::npos) << from;
        if (const size_t at = text.find(from); at != std::string::npos)
            text.replace(at, from.size(), to);
        return Joined(text, v);
    }

    testfiles::TestDir folder{"one_reading_import_"};
    platform::ScopedRecordingUi ui;
    std::string basic, growth;
};

} // namespace

// Both samples with LF, CRLF or a lone CR, with or without an end after the last line: the runner loads
// each, the import names nothing and makes the run it makes of the LF file, to the inputs file it writes.
TEST_F(OneReadingImport, EveryLineEndImportsTheRunTheRunnerLoads) {
    for (const bool isGrowth : {false, true}) {
        std::string ofLf;
        for (const LineEnds& v : Variants) {
            SCOPED_TRACE(std::string(isGrowth ? "growth, " : "basic, ") + v.name);
            const std::string text = Joined(isGrowth ? growth : basic, v);
            // A file of its own, so that the files the import writes beside it are new.
            const std::string path = folder.Write(std::string("run, ") + v.name + ".input", text);
            EXPECT_EQ(RunnerRefusal(path, isGrowth), "");
            CRun run;
            EXPECT_EQ(ImportNotes(path, text, run), std::vector<std::string>());
            std::string written, error;
            ASSERT_TRUE(isGrowth ? run.BuildVantrelInputsText(written, error)
                                 : run.BuildQuenlorInputsText(written, error))
                << error;
            EXPECT_NE(written.find(isGrowth ? "\r\nRAWS: 72\r\n" : "\r\nWIND_SPEED: 15\r\n"),
                      std::string::npos)
                << written;
            if (ofLf.empty())
                ofLf = written;
            EXPECT_EQ(written, ofLf);
        }
    }
}

// Every line the runner refuses is named by the import at its number with the text the runner quotes,
// whatever ends the lines: a missing colon, a count one short of its lines or one over, a decimal where
// a whole number goes, a tail after a number. A count short of its lines, or one the file ends before,
// is named at the count too.
TEST_F(OneReadingImport, EveryLineTheRunnerRefusesTheImportNames) {
    const struct {
        bool isGrowth;
        std::string from, to;
        size_t line;      // refused by the runner and named by the import, from 1; 0: the runner names none
        size_t countLine; // a block's count the import names as not its lines'; 0: none
    } cases[] = {
        // A missing colon.
        {false, "WIND_SPEED: 15", "WIND_SPEED 25", 5, 0},
        {true, "VANTREL_SPOT_PROBABILITY: 0.000", "VANTREL_SPOT_PROBABILITY 0.5", 9, 0},
        // A count one short of its lines, and one over.
        {false, "0 6 7 8 60 90 10", "0 6 7 8 60 90 10\n1 6 7 8 60 90 10", 4, 2},
        {true, "VANTREL_BURN_PERIODS: 2", "VANTREL_BURN_PERIODS: 1", 16, 14},
        {true, "RAWS: 72", "RAWS: 71", 98, 26},
        {false, "FUEL_MOISTURES_DATA: 1", "FUEL_MOISTURES_DATA: 2", 5, 0},
        {true, "VANTREL_BURN_PERIODS: 2", "VANTREL_BURN_PERIODS: 3", 17, 0},
        {true, "RAWS: 72", "RAWS: 73", 0, 26},
        // A decimal where a whole number goes: a setting, a block's line, a daily wind line.
        {false, "WIND_SPEED: 15", "WIND_SPEED: 15.5", 5, 0},
        {true, "VANTREL_SPOT_IGNITION_DELAY: 0", "VANTREL_SPOT_IGNITION_DELAY: 0.5", 10, 0},
        {false, "0 6 7 8 60 90 10", "0 6 7 8.5 60 90 10", 3, 0},
        {true, "8 13 1000 1959", "8 13 1000.5 1959", 16, 0},
        {false, "NUMBER_PROCESSORS: 4",
         "NUMBER_PROCESSORS: 4\nCONDITIONING_PERIOD_START: 07 02 1300\nCONDITIONING_PERIOD_END: 07 02 1800\n"
         "WEATHER_DATA: 1\n7 2 0 600 1500 50 90 80 20 1500\nWIND_DATA: 1\n7 2 1300 5.5 90 20",
         16, 0},
        // A tail after a number.
        {false, "NUMBER_PROCESSORS: 4", "NUMBER_PROCESSORS: 4x", 10, 0},
        {true, "VANTREL_TIMESTEP: 30", "VANTREL_TIMESTEP: 30x", 5, 0},
        {true, "2025 \t8 \t14 \t2300", "2025 \t8 \t14 \t2300x", 98, 0},
    };
    const auto namedAt = [](const std::vector<std::string>& notes, size_t line) {
        return std::find_if(notes.begin(), notes.end(), [&](const std::string& n) {
            return n.rfind("Line " + std::to_string(line) + ": ", 0) == 0;
        });
    };
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.to);
            const std::string text = Variant(c.isGrowth ? growth : basic, c.from, c.to, v);
            const std::string path = folder.Write("refused.input", text);
            const std::string refusal = RunnerRefusal(path, c.isGrowth);
            ASSERT_NE(refusal, "");
            CRun run;
            const std::vector<std::string> notes = ImportNotes(path, text, run);
            if (c.line) {
                // "..., line 5: WIND_SPEED: "15.5"", "Unexpected line 5: "WIND_SPEED 25"": the text the
                // runner quotes first after the line's number.
                const std::string place = "line " + std::to_string(c.line) + ": ";
                const size_t at = refusal.find(place);
                ASSERT_NE(at, std::string::npos) << refusal;
                const size_t open = refusal.find('"', at);
                const size_t close = open == std::string::npos ? open : refusal.find('"', open + 1);
                ASSERT_NE(close, std::string::npos) << refusal;
                const auto named = namedAt(notes, c.line);
                ASSERT_NE(named, notes.end()) << ::testing::PrintToString(notes);
                EXPECT_NE(named->find(refusal.substr(open, close - open + 1)), std::string::npos)
                    << *named << "\n"
                    << refusal;
            }
            if (c.countLine) {
                const auto named = namedAt(notes, c.countLine);
                ASSERT_NE(named, notes.end()) << ::testing::PrintToString(notes);
                EXPECT_NE(named->find("\" counts "), std::string::npos) << *named;
            }
        }
    }
}

// A value of a file the runner loads is handed on as the runner reads it: a decimal a float cannot hold
// (95.7, 30.1, 0.1, 1e-3) with every digit, an uphill or downhill wind without its default direction
// from the engine's default, never an azimuth of -1 the sheet refuses. The import names nothing, the run
// holds the value, and the inputs file the run writes loads in the runner, which reads it as it reads the
// file imported.
TEST_F(OneReadingImport, EveryValueTheRunnerLoadsIsHandedOnAsTheRunnerReadsIt) {
    const struct {
        bool isGrowth;
        std::string from, to;
        std::vector<std::string> written; // lines of the inputs file the run writes
    } cases[] = {
        {false,
         "FOLIAR_MOISTURE_CONTENT: 100.000000",
         "FOLIAR_MOISTURE_CONTENT: 95.7",
         {"FOLIAR_MOISTURE_CONTENT: 95.700000"}},
        {false,
         "FOLIAR_MOISTURE_CONTENT: 100.000000",
         "FOLIAR_MOISTURE_CONTENT: 87.3",
         {"FOLIAR_MOISTURE_CONTENT: 87.300000"}},
        {false,
         "WIND_DIRECTION: 225",
         "WIND_DIRECTION: -1",
         {"WIND_DIRECTION: -1", "DEFAULT_UPHILL_DOWNHILL_DIRECTION: 0"}},
        {false,
         "WIND_DIRECTION: 225",
         "WIND_DIRECTION: -2",
         {"WIND_DIRECTION: -2", "DEFAULT_UPHILL_DOWNHILL_DIRECTION: 0"}},
        {false,
         "WIND_DIRECTION: 225",
         "WIND_DIRECTION: -2\nDEFAULT_UPHILL_DOWNHILL_DIRECTION: 45",
         {"WIND_DIRECTION: -2", "DEFAULT_UPHILL_DOWNHILL_DIRECTION: 45"}},
        {true, "VANTREL_TIMESTEP: 30", "VANTREL_TIMESTEP: 30.1", {"VANTREL_TIMESTEP: 30.1"}},
        {true,
         "FOLIAR_MOISTURE_CONTENT: 100.000000",
         "FOLIAR_MOISTURE_CONTENT: 95.7",
         {"FOLIAR_MOISTURE_CONTENT: 95.700000"}},
        {true,
         "VANTREL_SPOT_PROBABILITY: 0.000",
         "VANTREL_SPOT_PROBABILITY: 0.1",
         {"VANTREL_SPOT_PROBABILITY: 0.100"}},
        {true,
         "VANTREL_SPOT_PROBABILITY: 0.000",
         "VANTREL_SPOT_PROBABILITY: 1e-3",
         {"VANTREL_SPOT_PROBABILITY: 0.001"}},
    };
    // What the runners read of a file: the shared settings, and the growth runner's own.
    const auto runnersRead = [](const std::string& text, bool isGrowth) {
        std::vector<std::string> lines = quenlor::SplitInputLines(text);
        std::vector<double> read;
        if (isGrowth) {
            quenlor::GrowthSettings g;
            EXPECT_EQ(quenlor::ReadGrowthSettings(lines, "", g).refusal, quenlor::GrowthRefusal::None);
            read = {g.timeStep, g.spotProbability, g.distanceRes, g.perimeterRes};
        }
        std::string rebuilt, detail;
        for (const std::string& line : lines)
            rebuilt += line + "\n";
        quenlor::Inputs in;
        EXPECT_EQ(quenlor::ParseInputsText(rebuilt, "", lines[0].c_str(), in, detail), quenlor::Success)
            << detail;
        read.insert(read.end(), {in.foliarMoisture, in.windSpeed, static_cast<double>(in.windDirection),
                                 static_cast<double>(in.defaultUpDownDirection)});
        return read;
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string text = Variant(c.isGrowth ? growth : basic, c.from, c.to, Variants[0]);
        // A file of its own, so that the files the import writes beside it are new.
        const std::string path = folder.Write("given-" + std::to_string(++number) + ".input", text);
        ASSERT_EQ(RunnerRefusal(path, c.isGrowth), "");
        CRun run;
        EXPECT_EQ(ImportNotes(path, text, run), std::vector<std::string>());
        // The sheet's azimuth range.
        EXPECT_GE(run.inputs.windDirection, 0);
        EXPECT_LE(run.inputs.windDirection, quenlor::MaxAzimuth);
        std::string written, error;
        ASSERT_TRUE(c.isGrowth ? run.BuildVantrelInputsText(written, error)
                               : run.BuildQuenlorInputsText(written, error))
            << error;
        for (const std::string& line : c.written)
            EXPECT_NE(written.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << written;
        const std::string launched = folder.Write("written.input", written);
        EXPECT_EQ(RunnerRefusal(launched, c.isGrowth), "");
        EXPECT_EQ(runnersRead(written, c.isGrowth), runnersRead(text, c.isGrowth));
    }
}
