// Every reader of a file holds it to one reading: the runners' readers (the engines'), the sheets'
// checks, Import Run's lines and the writer that hands a file on to an engine give the same values
// for a file whatever ends its lines, or refuse the same line. A new reader of these files joins the
// tables here.
#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/InputsFileBlocks.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/weather/InputFileValidators.h"
#include "Quenlor6/weather/TextEditorRules.h"
#include "Quenlor6/weather/WxStream.h"
#include "engines/firescience/FmdFile.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/Inputs.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using launchtest::ScratchFolder;

namespace {

const char* Version = "Quenlor-Inputs-File-Version-1";

// The lines of a file joined by one kind of line end, with or without one after the last line.
struct LineEnds {
    const char* name;
    const char* end;
    bool afterLast;
};
const LineEnds Variants[] = {{"LF", "\n", true},
                             {"CRLF", "\r\n", true},
                             {"CR", "\r", true},
                             {"LF, last unended", "\n", false},
                             {"CRLF, last unended", "\r\n", false},
                             {"CR, last unended", "\r", false}};

std::string Join(const std::vector<std::string>& lines, const LineEnds& v) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() || v.afterLast ? v.end : "");
    return text;
}

// A moisture file as a run gets it: the writer's block, read back by the engines' reader. The models
// and their six moistures, or the engines' refusal.
std::string MoisturesAsRun(const std::string& path, std::map<int, std::vector<int>>& models) {
    std::string text = std::string(Version) + "\r\n";
    inputsfile::AppendFuelMoistures(text, path);
    quenlor::Inputs in;
    std::string detail;
    if (quenlor::ParseInputsText(text, "", Version, in, detail) != quenlor::Success)
        return detail.empty() ? "refused" : detail;
    models[0] = {in.defaultMoisture.m1,   in.defaultMoisture.m10,   in.defaultMoisture.m100,
                 in.defaultMoisture.herb, in.defaultMoisture.woody, in.defaultMoisture.m1000};
    for (const quenlor::MoistureLine& m : in.moistures)
        models[m.model] = {m.m1, m.m10, m.m100, m.herb, m.woody, m.m1000};
    return {};
}

// The .adj check as the growth sheet runs it on a file, and the growth engine's reader.
ValidationResult CheckAdjFile(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadEditorFile(path, text));
    return ValidateAdjLines(SplitEditorText(text));
}
std::string AdjustAsRun(const std::string& path, std::map<int, double>& factors) {
    std::string text, refusal;
    EXPECT_TRUE(quenlor::text::ReadTextFile(path, text));
    return quenlor::ReadAdjustText(text, "", factors, refusal) ? std::string() : refusal;
}

class OneReading : public ::testing::Test {
protected:
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

} // namespace

// The same lines with LF, CRLF or a lone CR (old Macintosh exports), with or without an end after the
// last: every reader takes the same values as from the LF file, the last line's included.
TEST_F(OneReading, EveryLineEndGivesEveryReaderTheSameValues) {
    const std::vector<std::string> fms = {"0 6 7 8 60 90", "1 5 6 7 70 100 9", "189 2 3 4 30 60 5"};
    const std::vector<std::string> fmd = {
        "english", "14 MYGR 0.1 0 0 1.0 0 dynamic 2000 1800 1500 1.0 15 8000 8000 A",
        "164 MYSH 0.5 0.2 0 0 1.5 static 1800 1500 1500 2.0 25 8000 8000 B"};
    const std::vector<std::string> adj = {"# factors", "7 1.5", "189 0.25"};
    const std::vector<std::string> inputs = {Version, "WIND_SPEED: 25", "WIND_DIRECTION: 270",
                                             "FOLIAR_MOISTURE_CONTENT: 90", "NUMBER_PROCESSORS: 2"};
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        // Fuel moistures: the sheet's check, then the writer and the engines' reader.
        const std::string fmsPath = folder.Write("m.fms", Join(fms, v));
        const FileCheckResult fmsCheck = CheckFmsFile(fmsPath);
        EXPECT_TRUE(fmsCheck.passed) << fmsCheck.message;
        std::map<int, std::vector<int>> moistures;
        EXPECT_EQ(MoisturesAsRun(fmsPath, moistures), "");
        EXPECT_EQ(moistures,
                  (std::map<int, std::vector<int>>{
                      {0, {6, 7, 8, 60, 90, 8}}, {1, {5, 6, 7, 70, 100, 9}}, {189, {2, 3, 4, 30, 60, 5}}}));

        // Custom fuel models: the sheet's check and the engines' reader, both models.
        const std::string fmdPath = folder.Write("c.fmd", Join(fmd, v));
        const FileCheckResult fmdCheck = CheckFmdFile(fmdPath);
        EXPECT_TRUE(fmdCheck.passed) << fmdCheck.message;
        const firescience::FmdParseResult models = firescience::ReadFmdFile(fmdPath);
        ASSERT_TRUE(models.ok) << models.error;
        ASSERT_EQ(models.models.size(), 2u);
        EXPECT_EQ(models.models[1].number, 164);
        EXPECT_DOUBLE_EQ(models.models[1].depthFt, 2.0);

        // Spread-rate adjustments: the check and the growth engine's reader.
        const std::string adjPath = folder.Write("r.adj", Join(adj, v));
        const ValidationResult adjCheck = CheckAdjFile(adjPath);
        EXPECT_TRUE(adjCheck.valid) << adjCheck.message;
        std::map<int, double> factors;
        EXPECT_EQ(AdjustAsRun(adjPath, factors), "");
        EXPECT_EQ(factors, (std::map<int, double>{{7, 1.5}, {189, 0.25}}));

        // An inputs file: the runners' reader and Import Run's lines and values.
        const std::string inputsPath = folder.Write("in.txt", Join(inputs, v));
        quenlor::Inputs in;
        std::string detail;
        EXPECT_EQ(quenlor::ReadInputsFile(inputsPath, in, detail), quenlor::Success) << detail;
        EXPECT_EQ(in.windSpeed, 25);
        EXPECT_EQ(in.processors, 2);
        ImportFileLines import;
        ASSERT_TRUE(import.Read(inputsPath));
        EXPECT_EQ(import.Lines(), inputs);
        int speed = 0, processors = 0;
        EXPECT_TRUE(import.ReadInt("WIND_SPEED:", speed));
        EXPECT_TRUE(import.ReadInt("NUMBER_PROCESSORS:", processors));
        EXPECT_EQ(speed, 25);
        EXPECT_EQ(processors, 2);
    }
}

// A line one reader refuses, every reader refuses, the last line as any other and whatever ends it:
// the check names its number, the engines' reader its number or its text.
TEST_F(OneReading, ALineOneReaderRefusesEveryReaderRefuses) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        size_t bad; // 0-based line every reader refuses
    };
    const std::string m14 = "14 MYGR 0.1 0 0 1.0 0 dynamic 2000 1800 1500 1.0 15 8000 8000 A";
    const std::string m15 = "15 1 0 0 0 0 2000 1800 1500 1 15 8000 8000";
    const Case fmsCases[] = {
        {"a letter for a digit, last line", {"0 6 7 8 60 90", "l89 2 3 4 30 60 5"}, 1},
        {"a tail after a number", {"0 6 7 8 60 90", "1 5 6 7 70 100 9x", "2 5 6 7 70 100 9"}, 1},
        {"a decimal where a whole number goes", {"0 6 7 8 60 90", "1 5 6.5 7 70 100 9"}, 1},
        {"a number too many", {"0 6 7 8 60 90", "1 5 6 7 70 100 9 4"}, 1},
        {"a number too few", {"0 6 7 8 60 90", "1 5 6 7 70"}, 1},
    };
    const Case fmdCases[] = {
        {"a word for the last line", {m15, "x"}, 1},
        {"a tail after a number",
         {m14, "20 MYGR 0.1 0 0 1.0 0 dynamic 2000 1800 1500 1.0 15 8000 8000x A"},
         1},
        {"a decimal where a whole number goes",
         {"14.0 MYGR 0.1 0 0 1.0 0 dynamic 2000 1800 1500 1 15 8000 8000"},
         0},
        {"a field missing", {m15, "16 1 0 0 0 0 2000 1800 1500 1 15 8000"}, 1},
    };
    const Case adjCases[] = {
        {"a tail after a number", {"7 1.5x", "8 1"}, 0},
        {"a word for the last line", {"7 1.5", "fast"}, 1},
        {"a decimal where a whole number goes", {"7.0 1.5"}, 0},
        {"a number too many", {"7 1.5", "8 1 2"}, 1},
    };
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        const auto lineTag = [](size_t bad) { return "Line " + std::to_string(bad + 1) + ":"; };
        for (const Case& c : fmsCases) {
            SCOPED_TRACE(c.name);
            const std::string path = folder.Write("m.fms", Join(c.lines, v));
            const FileCheckResult check = CheckFmsFile(path);
            EXPECT_FALSE(check.passed);
            EXPECT_EQ(check.message.rfind(lineTag(c.bad), 0), 0u) << check.message;
            std::map<int, std::vector<int>> moistures;
            const std::string refusal = MoisturesAsRun(path, moistures);
            EXPECT_NE(refusal.find("\"" + c.lines[c.bad] + "\""), std::string::npos) << refusal;
        }
        for (const Case& c : fmdCases) {
            SCOPED_TRACE(c.name);
            const std::string path = folder.Write("c.fmd", Join(c.lines, v));
            const FileCheckResult check = CheckFmdFile(path);
            EXPECT_FALSE(check.passed);
            const std::string number = std::to_string(c.bad + 1);
            EXPECT_TRUE(check.message.rfind(lineTag(c.bad), 0) == 0 ||
                        check.message.rfind("\nModel Data Error Line => " + number + "\n", 0) == 0)
                << check.message;
            const firescience::FmdParseResult engine = firescience::ReadFmdFile(path);
            EXPECT_FALSE(engine.ok);
            EXPECT_EQ(engine.error.rfind("line " + number + ":", 0), 0u) << engine.error;
        }
        for (const Case& c : adjCases) {
            SCOPED_TRACE(c.name);
            const std::string path = folder.Write("r.adj", Join(c.lines, v));
            const ValidationResult check = CheckAdjFile(path);
            EXPECT_FALSE(check.valid);
            EXPECT_EQ(check.message.rfind(lineTag(c.bad), 0), 0u) << check.message;
            std::map<int, double> factors;
            EXPECT_EQ(AdjustAsRun(path, factors).rfind(lineTag(c.bad), 0), 0u);
        }
    }
}

// A weather-stream record is read by one grammar: the program's stream reader and the engines'
// read the same values, the rain alone with decimals, and refuse the same record.
TEST(OneReadingStream, TheProgramAndTheEnginesReadARecordAlike) {
    const struct {
        const char* record;
        bool reads;
    } cases[] = {
        {"2024 7 1 1100 70 40 0.125 5 180 10", true},    {"2024 7 1 1100 70 40 0.125 5 180 10 calm", true},
        {"2024 7 1 1100 7.6 40 0.00 5 180 10", false},   {"2024 7 1 1100 70 40.5 0.00 5 180 10", false},
        {"2024 7 1 1100 70 40 0.00 5.5 180 10", false},  {"2024 7 1 1100 70 40 0.00 5 180.0 10", false},
        {"2024 7 1 1100 70 40 0.00 5 180 1e1", false},   {"2024 7 1 1100 70 40 0.0x 5 180 10", false},
        {"2024 7 1 1100 70 40 0.00 5 180 10 12", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        WxStream stream;
        stream.ReadLines({"RAWS_UNITS: English", "RAWS: 1", c.record});
        quenlor::Inputs in;
        std::string detail;
        const int rc = quenlor::ParseInputsText(std::string(Version) + "\nRAWS_UNITS: English\nRAWS: 1\n" +
                                                    c.record + "\n",
                                                "", Version, in, detail);
        EXPECT_EQ(rc == quenlor::Success, c.reads) << detail;
        EXPECT_EQ(stream.records.size() == 1, c.reads);
        EXPECT_EQ(stream.unreadLines.empty(), c.reads);
        if (!c.reads || stream.records.empty() || in.raws.empty())
            continue;
        const WxRecord& p = stream.records[0];
        const quenlor::WeatherRecord& e = in.raws[0];
        EXPECT_EQ(p.temperature, e.temperature);
        EXPECT_EQ(p.relativeHumidity, e.humidity);
        EXPECT_EQ(p.precipitation, e.precipitation);
        EXPECT_EQ(p.windSpeed, e.windSpeed);
        EXPECT_EQ(p.windDirection, e.windDirection);
        EXPECT_EQ(p.cloudCover, e.cloudCover);
    }
}
