// Every reader of a file holds it to one reading: the runners' readers (the engines'), the sheets'
// checks, Import Run's lines and the writer that hands a file on to an engine give the same values
// for a file whatever ends its lines, or refuse the same line. A new reader of these files joins the
// tables here.
#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/InputsFileBlocks.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/weather/InputFileValidators.h"
#include "Quenlor6/weather/TextEditorRules.h"
#include "Quenlor6/weather/WtrWndConversion.h"
#include "Quenlor6/weather/WxStream.h"
#include "engines/firescience/FmdFile.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/Inputs.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tests/Quenlor6/runs/LineEndVariants.h"

#include <gtest/gtest.h>

#include <map>

using launchtest::ScratchFolder;
using lineends::Join;
using lineends::LineEnds;
using lineends::Variants;

namespace {

const char* Version = "Quenlor-Inputs-File-Version-1";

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

// A daily weather and a daily wind file, each under its units word.
const std::vector<std::string> Wtr = {"ENGLISH", "7 1 0 600 1500 50 90 80 20 1500",
                                      "7 2 25 600 1500 52 91 81 21 1500 1300 1500",
                                      "7 3 0 600 1500 54 92 82 22 1500"};
const std::vector<std::string> Wnd = {"METRIC", "7 1 0 5 270 10", "7 2 1300 9 90 20", "7 3 1200 12 180 0"};

// Every value a run takes from the daily lines: the weather lines', then the wind lines'.
using DailyValues = std::vector<std::vector<double>>;
DailyValues Values(const quenlor::Inputs& in) {
    DailyValues values;
    for (const quenlor::DailyWeather& d : in.dailyWeather)
        values.push_back({1.0 * d.month, 1.0 * d.day, d.precipitation, 1.0 * d.minTimeHhmm,
                          1.0 * d.maxTimeHhmm, d.minTemperature, d.maxTemperature, d.maxHumidity,
                          d.minHumidity, 1.0 * d.elevation, 1.0 * d.rainStart, 1.0 * d.rainEnd});
    for (const quenlor::DailyWind& w : in.dailyWinds)
        values.push_back({1.0 * w.month, 1.0 * w.day, 1.0 * w.hhmm, w.speed, w.direction, w.cloudCover});
    return values;
}

// The engines' daily blocks holding the data lines of both files, joined by v: their values, or the
// engines' refusal.
std::string DailyBlocksAsRun(const std::vector<std::string>& wtr, const std::vector<std::string>& wnd,
                             const LineEnds& v, DailyValues& values) {
    std::vector<std::string> lines = {Version, "WEATHER_DATA_UNITS: English", "WIND_DATA_UNITS: Metric",
                                      "WEATHER_DATA: " + std::to_string(wtr.size() - 1)};
    lines.insert(lines.end(), wtr.begin() + 1, wtr.end());
    lines.push_back("WIND_DATA: " + std::to_string(wnd.size() - 1));
    lines.insert(lines.end(), wnd.begin() + 1, wnd.end());
    quenlor::Inputs in;
    std::string detail;
    if (quenlor::ParseInputsText(Join(lines, v), "", Version, in, detail) != quenlor::Success)
        return detail.empty() ? "refused" : detail;
    values = Values(in);
    return {};
}

// A basic or a growth run conditioned from the daily files over 2 July.
void SetDailyFiles(CRun& run, const std::string& wtr, const std::string& wnd) {
    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = false;
    run.inputs.weatherFile = wtr;
    run.inputs.windFile = wnd;
    run.inputs.conditioningStart = platform::OleDateTime(2024, 7, 2, 13, 0, 0);
    run.inputs.conditioningEnd = platform::OleDateTime(2024, 7, 2, 18, 0, 0);
    run.vantrel.burnPeriods = {{7, 2, 13, 18}};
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
        // Blank lines and a blank after the units word change no line's number.
        {"a field missing after an empty line", {m15, "", "16 1 0 0 0 0 2000 1800 1500 1 15 8000"}, 2},
        {"a tail after a number after a line of blanks and a tab",
         {m14, " \t ", "20 MYGR 0.1 0 0 1.0 0 dynamic 2000 1800 1500 1.0 15 8000 8000x A"},
         2},
        {"a word for the last line, under a units word with a blank after it", {"ENGLISH ", m15, "x"}, 2},
        // A model on the units line is no model: it would be lost without a word.
        {"a model after the units word on its line", {"ENGLISH " + m15, m14}, 0},
        // The editor shows 508 characters of a line; the runners read it whole.
        {"a word past the editor's 508 characters",
         {m15, "16" + m15.substr(2) + std::string(600, ' ') + "x"},
         1},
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

// A custom fuel-model file the runners take, every check takes: the editor's, the sheets' and the
// launch's. Lines without a word are nothing to any of them, wherever they stand, and the units word
// is the first word of the first line that holds one.
TEST_F(OneReading, AFuelModelFileTheRunnersTakeEveryCheckTakes) {
    const std::string m13a = "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000",
                      m13b = "15 1 0 0 0 0 2000 1800 1500 1 15 8000 8000",
                      m15a = "14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000",
                      m15b = "15 C15 0.5 0.2 0 0 1.5 dynamic 1800 1500 1500 2.0 25 8000 8000";
    const struct {
        const char* name;
        std::vector<std::string> lines;
        size_t models;
    } cases[] = {
        {"13 fields, an empty line between two models", {m13a, "", m13b}, 2},
        {"13 fields, an empty line after the last model", {m13a, m13b, ""}, 2},
        {"15 fields, a line of blanks and one of a tab between models", {m15a, "   ", "\t", m15b}, 2},
        {"15 fields, a line of blanks after the last model", {m15a, m15b, "  "}, 2},
        {"13 fields, a blank after the units word", {"ENGLISH ", m13a, m13b}, 2},
        {"13 fields, the units word after an empty line, a tab before it, an empty line after it",
         {"", "\tmetric", "", "14 2 2 2 0 0 65 65 65 30 0.3 9300 14000"},
         1},
    };
    platform::ScopedRecordingUi ui;
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string path = folder.Write("c.fmd", Join(c.lines, v));
            const firescience::FmdParseResult engine = firescience::ReadFmdFile(path);
            EXPECT_TRUE(engine.ok) << engine.error;
            EXPECT_EQ(engine.models.size(), c.models);

            std::string text;
            ASSERT_TRUE(ReadEditorFile(path, text));
            const ValidationResult editor = ValidateFmdLines(SplitEditorText(text));
            EXPECT_TRUE(editor.valid) << editor.message;
            EXPECT_EQ(static_cast<size_t>(editor.dataLines), c.models);
            const FileCheckResult sheets = CheckFmdFile(path);
            EXPECT_TRUE(sheets.passed) << sheets.message;
            CRun run;
            run.inputs.useCustomFuels = true;
            run.inputs.customFuelsFile = path;
            ui->Clear();
            EXPECT_TRUE(run.CheckCustomFuelsFile());
            EXPECT_TRUE(ui->Messages().empty());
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

// A daily weather and a wind file with LF, CRLF or a lone CR, with or without an end after the last
// line: the run's checks, the editor's, the writers of both runs' files, the engines' daily blocks and
// the conversion to a stream read the same lines, the last included, and the same values.
TEST_F(OneReading, EveryLineEndGivesEveryDailyReaderTheSameLines) {
    using platform::OleDateTime;
    std::string streamOfLf;
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        const std::string wtr = folder.Write("d.wtr", Join(Wtr, v)),
                          wnd = folder.Write("d.wnd", Join(Wnd, v));
        OleDateTime start, end;
        const FileCheckResult wtrCheck = CheckWtrFile(wtr, start, end, 2024);
        EXPECT_TRUE(wtrCheck.passed) << wtrCheck.message;
        EXPECT_EQ(start, OleDateTime(2011, 7, 1, 13, 0, 0));
        EXPECT_EQ(end, OleDateTime(2011, 7, 3, 13, 0, 0));
        const FileCheckResult wndCheck = CheckWndFile(wnd, start, end, 2024);
        EXPECT_TRUE(wndCheck.passed) << wndCheck.message;
        EXPECT_EQ(start, OleDateTime(2024, 7, 1, 0, 0, 0));
        EXPECT_EQ(end, OleDateTime(2024, 7, 3, 12, 0, 0));
        for (const ValidationResult& editor : {ValidateWtrLines(SplitEditorText(Join(Wtr, v))),
                                               ValidateWndLines(SplitEditorText(Join(Wnd, v)))}) {
            EXPECT_TRUE(editor.valid) << editor.message;
            EXPECT_EQ(editor.dataLines, 3);
        }

        // The lines the writers copy, and the run the engines read from the basic run's file.
        for (const auto& [path, lines, metric] : {std::tuple{wtr, Wtr, false}, std::tuple{wnd, Wnd, true}}) {
            std::vector<inputsfile::DailyLine> copied;
            bool isMetric = !metric;
            ASSERT_TRUE(inputsfile::ReadDailyFile(path, path == wtr, copied, isMetric));
            EXPECT_EQ(isMetric, metric);
            ASSERT_EQ(copied.size(), 3u);
            for (size_t i = 0; i < copied.size(); ++i)
                EXPECT_EQ(copied[i].text, lines[i + 1]);
        }
        CRun basic, growth;
        SetDailyFiles(basic, wtr, wnd);
        SetDailyFiles(growth, wtr, wnd);
        std::string basicText, growthText, error;
        ASSERT_TRUE(basic.BuildQuenlorInputsText(basicText, error)) << error;
        ASSERT_TRUE(growth.BuildVantrelInputsText(growthText, error)) << error;
        const size_t blocks = basicText.find("\r\nWEATHER_DATA: ");
        const size_t blocksEnd = basicText.find("WIND_DATA_UNITS: Metric\r\n");
        ASSERT_LT(blocks, blocksEnd);
        EXPECT_NE(growthText.find(basicText.substr(blocks, blocksEnd - blocks)), std::string::npos)
            << growthText;
        quenlor::Inputs asRun;
        ASSERT_EQ(quenlor::ParseInputsText(basicText, "", Version, asRun, error), quenlor::Success) << error;
        const DailyValues written = Values(asRun);
        ASSERT_EQ(written.size(), 6u);
        EXPECT_EQ(written[1], (std::vector<double>{7, 2, 25, 600, 1500, 52, 91, 81, 21, 1500, 1300, 1500}));
        EXPECT_EQ(written[5], (std::vector<double>{7, 3, 1200, 12, 180, 0}));
        DailyValues blocksRead;
        EXPECT_EQ(DailyBlocksAsRun(Wtr, Wnd, v, blocksRead), "");
        EXPECT_EQ(blocksRead, written);

        // The conversion: 13:00 of the first day to 12:00 of the last, the stream of the LF files.
        const std::string stream = folder.File("d.wxs");
        EXPECT_EQ(ConvertWtrWndToWxs(wtr, wnd, stream, 2021), 48) << WtrWndFileFailure();
        std::string streamText;
        ASSERT_TRUE(quenlor::text::ReadTextFile(stream, streamText));
        if (streamOfLf.empty())
            streamOfLf = streamText;
        EXPECT_EQ(streamText, streamOfLf);
    }
}

// A daily line one reader refuses, every reader refuses, the last line as any other and whatever ends
// it: the checks, the writers and the conversion name its number, the engines' blocks its text.
TEST_F(OneReading, ADailyLineOneReaderRefusesEveryReaderRefuses) {
    const struct {
        const char* name;
        bool wind;
        size_t bad; // the line every reader refuses, from 0 (the units line)
        std::string line;
    } cases[] = {
        {"a tail after a number", false, 2, "7 2 25 600 1500x 52 91 81 21 1500 1300 1500"},
        {"a decimal where a whole number goes, last line", false, 3,
         "7 3 25 600 1500 54 92 82 22 1500 1300 15.5"},
        {"a number too many", false, 1, "7 1 0 600 1500 50 90 80 20 1500 1300"},
        {"a number too few, last line", false, 3, "7 3 0 600 1500 54 92 82 22"},
        {"a decimal where a whole number goes", true, 2, "7 2 1300 5.5 90 20"},
        {"a tail after a number, last line", true, 3, "7 3 1200x 12 180 0"},
        {"a number too many", true, 1, "7 1 0 5 270 10 4"},
        {"a number too few, last line", true, 3, "7 3 1200 12 180"},
    };
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.wind ? "wind: " : "weather: ") + c.name);
            std::vector<std::string> wtrLines = Wtr, wndLines = Wnd;
            (c.wind ? wndLines : wtrLines)[c.bad] = c.line;
            const std::string wtr = folder.Write("d.wtr", Join(wtrLines, v));
            const std::string wnd = folder.Write("d.wnd", Join(wndLines, v));
            const std::string path = c.wind ? wnd : wtr, n = std::to_string(c.bad + 1);

            platform::OleDateTime start, end;
            const FileCheckResult check =
                c.wind ? CheckWndFile(wnd, start, end, 2024) : CheckWtrFile(wtr, start, end, 2024);
            EXPECT_FALSE(check.passed);
            EXPECT_TRUE(check.message.rfind("Line " + n + ":", 0) == 0 ||
                        check.message == "\nWrong Number of Fields, Line -> " + n)
                << check.message;
            const ValidationResult editor = c.wind ? ValidateWndLines(SplitEditorText(Join(wndLines, v)))
                                                   : ValidateWtrLines(SplitEditorText(Join(wtrLines, v)));
            EXPECT_FALSE(editor.valid);
            EXPECT_EQ(editor.message.rfind("Line " + n + ":", 0), 0u) << editor.message;

            // The writers of both runs' files name the line as the reader of the daily files does.
            std::vector<inputsfile::DailyLine> copied;
            bool metric = false;
            std::string error;
            EXPECT_FALSE(inputsfile::ReadDailyFile(path, !c.wind, copied, metric, &error));
            EXPECT_EQ(error.rfind(path + ", line " + n + ": \"" + c.line + "\"", 0), 0u) << error;
            CRun basic, growth;
            SetDailyFiles(basic, wtr, wnd);
            SetDailyFiles(growth, wtr, wnd);
            std::string text, basicError, growthError;
            EXPECT_FALSE(basic.BuildQuenlorInputsText(text, basicError));
            EXPECT_EQ(basicError, error);
            EXPECT_FALSE(growth.BuildVantrelInputsText(text, growthError));
            EXPECT_EQ(growthError, error);

            DailyValues values;
            const std::string refusal = DailyBlocksAsRun(wtrLines, wndLines, v, values);
            EXPECT_NE(refusal.find("\"" + c.line + "\""), std::string::npos) << refusal;

            ClearWtrWndFileFailure();
            EXPECT_EQ(ConvertWtrWndToWxs(wtr, wnd, folder.File("d.wxs"), 2021), 0);
            const std::string failure = WtrWndFileFailure();
            EXPECT_EQ(failure.rfind(path + ", ", 0), 0u) << failure;
            EXPECT_NE(failure.find(c.wind ? "(line " + n + "): " : ", line " + n + ": "), std::string::npos)
                << failure;
        }
    }
}

// A day written after the units word ("ENGLISH 6 30 ...") is a day of the file to every reader: the
// checks, the editor's, the writers (without the word) and the conversion.
TEST_F(OneReading, ADayAfterTheUnitsWordIsADayToEveryDailyReader) {
    using platform::OleDateTime;
    std::vector<std::string> wtrLines = Wtr, wndLines = Wnd;
    wtrLines[0] = "ENGLISH 6 30 0 600 1500 48 89 79 19 1500";
    wndLines[0] = "METRIC\t6 30 1300 4 90 5";
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        const std::string wtr = folder.Write("d.wtr", Join(wtrLines, v)),
                          wnd = folder.Write("d.wnd", Join(wndLines, v));
        OleDateTime start, end;
        const FileCheckResult wtrCheck = CheckWtrFile(wtr, start, end, 2024);
        EXPECT_TRUE(wtrCheck.passed) << wtrCheck.message;
        EXPECT_EQ(start, OleDateTime(2011, 6, 30, 13, 0, 0));
        const FileCheckResult wndCheck = CheckWndFile(wnd, start, end, 2024);
        EXPECT_TRUE(wndCheck.passed) << wndCheck.message;
        EXPECT_EQ(start, OleDateTime(2024, 6, 30, 13, 0, 0));
        for (const ValidationResult& editor : {ValidateWtrLines(SplitEditorText(Join(wtrLines, v))),
                                               ValidateWndLines(SplitEditorText(Join(wndLines, v)))}) {
            EXPECT_TRUE(editor.valid) << editor.message;
            EXPECT_EQ(editor.dataLines, 4);
        }
        for (const auto& [path, day, metric] : {std::tuple{wtr, "6 30 0 600 1500 48 89 79 19 1500", false},
                                                std::tuple{wnd, "6 30 1300 4 90 5", true}}) {
            std::vector<inputsfile::DailyLine> copied;
            bool isMetric = !metric;
            ASSERT_TRUE(inputsfile::ReadDailyFile(path, path == wtr, copied, isMetric));
            EXPECT_EQ(isMetric, metric);
            ASSERT_EQ(copied.size(), 4u);
            EXPECT_EQ(copied[0].text, day);
        }
        CRun basic;
        SetDailyFiles(basic, wtr, wnd);
        basic.inputs.conditioningStart = OleDateTime(2024, 7, 1, 13, 0, 0);
        std::string text, error;
        ASSERT_TRUE(basic.BuildQuenlorInputsText(text, error)) << error;
        quenlor::Inputs asRun;
        ASSERT_EQ(quenlor::ParseInputsText(text, "", Version, asRun, error), quenlor::Success) << error;
        const DailyValues written = Values(asRun);
        ASSERT_EQ(written.size(), 8u);
        EXPECT_EQ(written[0], (std::vector<double>{6, 30, 0, 600, 1500, 48, 89, 79, 19, 1500, 0, 0}));
        EXPECT_EQ(written[4], (std::vector<double>{6, 30, 1300, 4, 90, 5}));

        // 13:00 of 30 June to 12:00 of 3 July.
        EXPECT_EQ(ConvertWtrWndToWxs(wtr, wnd, folder.File("d.wxs"), 2021), 72) << WtrWndFileFailure();
    }
}

// A day given twice would add up its rain in the engines and keep one line's in the conversion:
// both refuse it naming the two lines.
TEST_F(OneReading, ADayGivenTwiceIsRefusedNamingBothLines) {
    std::vector<std::string> wtrLines = Wtr;
    wtrLines[3] = "7 2 50 600 1500 54 92 82 22 1500 1300 1500";
    for (const LineEnds& v : Variants) {
        SCOPED_TRACE(v.name);
        DailyValues values;
        EXPECT_EQ(DailyBlocksAsRun(wtrLines, Wnd, v, values),
                  "Line 7: lines 6 and 7 both give the weather of 7/2; a day has one line.");
        const std::string wtr = folder.Write("d.wtr", Join(wtrLines, v)),
                          wnd = folder.Write("d.wnd", Join(Wnd, v));
        ClearWtrWndFileFailure();
        EXPECT_EQ(ConvertWtrWndToWxs(wtr, wnd, folder.File("d.wxs"), 2021), 0);
        EXPECT_NE(WtrWndFileFailure().find("lines 3 and 4 both give the weather of 7/2"), std::string::npos)
            << WtrWndFileFailure();
    }
    // A day of the next year is no day given twice: the month going back turns the year.
    std::vector<std::string> nextYear = Wtr;
    nextYear[2] = "1 1 0 600 1500 52 91 81 21 1500";
    nextYear[3] = "7 1 0 600 1500 54 92 82 22 1500";
    DailyValues values;
    EXPECT_EQ(DailyBlocksAsRun(nextYear, Wnd, Variants[0], values), "");
}
