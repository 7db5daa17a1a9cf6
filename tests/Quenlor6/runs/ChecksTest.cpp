/*
 * Exercises the checks made on a run's input files, from single fields up to whole files. Most
 * tests write a small text file, pass it to a CRun method or a file checker, and compare the
 * verdict together with the exact message. The CRun checks report through the user interface, so a
 * recorder collects their messages, while the file checkers return theirs in a FileCheckResult.
 * The weather and wind checkers also hand back the period the file covers. Since the texts are
 * compared literally, a change of wording in a checker has to be repeated here.
 */
#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "StandaloneLink.h"

#include "platform/core/Ui.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using platform::OleDateTime;

namespace {

// Gives each test its own temporary folder. Both suite names, LaunchChecks and FileCheckers, are
// aliases of this class, so they share its behaviour and differ only in how the tests are listed.
class TempFiles : public ::testing::Test {
protected:
    // Returns the path of the written file. Loops over cases use the same name again, so a case
    // must be finished with its file before the next one is written.
    std::string Write(const std::string& text, const std::string& name = "f.txt") {
        return folder.Write(name, text);
    }

    testfiles::TestDir folder{"runs_"};
};

// An address with no object behind it, so nothing may dereference it. It only gives the run a
// non-null area; the fuel models of that area are supplied by the AreaLink in each test.
CQuenlor2WorkArea* FakeChecksArea() {
    return reinterpret_cast<CQuenlor2WorkArea*>(0x2000);
}

std::string Wrap(const std::string& prefix, const std::string& path) {
    return prefix + path;
}

} // namespace

using LaunchChecks = TempFiles;
using FileCheckers = TempFiles;

// A value check alone: model numbers above 256 and moistures below 2 stop the launch with one
// message, whichever moisture column holds the low value. Lines with five numbers are passed over,
// and the model numbers 0 and -4 are accepted.
TEST_F(LaunchChecks, FuelMoistureValues) {
    struct Case {
        const char* text;
        int result;
        // Null means that no message at all may appear.
        const char* message;
    };
    const Case cases[] = {
        {"1 6 7 8 60 90\n1 6 7 8 60\n", 0, nullptr}, // five numbers: skipped
        {"1 6 7 8 60 90 12\r\n", 0, nullptr},        // the program's own seven-number form
        {"300 6 7 8 60 90\n", -1, "Correct Fuel Moisture File Before Proceeding\nError: Model Number>256"},
        {"1 1 7 8 60 90\n", -1, "Correct Before Proceeding\nError: Fuel Moisture < 2"},
        {"1 6 7 1 60 90\n", -1, "Correct Before Proceeding\nError: Fuel Moisture < 2"},
        {"1 6 7 8 60 90 1\n", -1, "Correct Before Proceeding\nError: Fuel Moisture < 2"},
        {"-4 6 7 8 60 90\n0 6 7 8 60 90\n", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new recorder for each case keeps the messages of one file out of the next comparison.
        platform::ScopedRecordingUi ui;
        CRun run;
        run.inputs.fuelMoistureFile = Write(c.text);
        EXPECT_EQ(run.CheckFuelMoistureValues(), c.result);
        EXPECT_EQ(ui->Messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    platform::ScopedRecordingUi ui;
    CRun run;
    // Without a file name, and with a name that cannot be opened, the check fails but says
    // nothing.
    EXPECT_EQ(run.CheckFuelMoistureValues(), -1);
    run.inputs.fuelMoistureFile = (folder / "missing.fms").string();
    EXPECT_EQ(run.CheckFuelMoistureValues(), -1);
    EXPECT_TRUE(ui->Messages().empty());
}

// Checks that every model of the area has moistures, either on its own line or through the default
// line for model 0. Models 91, 93, 98 and 99 need none, and an area without models passes even
// with an empty file.
TEST_F(LaunchChecks, FuelMoistureCoverage) {
    // The missing model numbers follow this text in ascending order, separated by commas without
    // spaces. An area of 1, 2, 14 and 102 with a file for 102 alone ends in "1,2,14".
    const std::string lacking =
        "Error! The following fuel models from the landscape do not have \nfuel moistures "
        "defined in the selected Fuel Moisture file.\nPlease edit this file or select an "
        "appropriate file.\nFuel Models lacking moistures: ";
    struct Case {
        std::vector<int> area;
        const char* text;
        bool result;
        std::string message;
    };
    const Case cases[] = {
        {{1, 14, 102}, "1 6 7 8 60 90\n102 6 7 8 60 90\n", false, lacking + "14"},
        {{1, 2, 14, 102}, "102 6 7 8 60 90\n", false, lacking + "1,2,14"},
        {{1, 14, 102}, "0 6 7 8 60 90\n", true, ""},
        {{1, 14, 102}, "1 6 7 8 60 90\n\n", true, ""}, // a blank line reads as the default line
        {{91, 93, 98, 99}, "1 6 7 8 60 90\n", true, ""},
        {{}, "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::ScopedRecordingUi ui;
        // Supplies the area's fuel models, so it has to exist before the check below asks for
        // them.
        AreaLink link(c.area);
        CRun run;
        run.analysisArea = FakeChecksArea();
        run.inputs.fuelMoistureFile = Write(c.text);
        EXPECT_EQ(run.CheckFuelMoistureCoverage(), c.result);
        EXPECT_EQ(ui->Messages(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    platform::ScopedRecordingUi ui;
    CRun run;
    // A run with neither an area nor a moisture file fails without a message.
    EXPECT_FALSE(run.CheckFuelMoistureCoverage());
    EXPECT_TRUE(ui->Messages().empty());
}

// Takes one run through the ways a landscape's custom models can lack a definition. Of the models
// in this area 14 and 15 are custom; 1, 95 and 102 never appear in the messages.
TEST_F(LaunchChecks, CustomFuelCoverage) {
    platform::ScopedRecordingUi ui;
    AreaLink link({1, 14, 15, 95, 102});
    CRun run;
    run.analysisArea = FakeChecksArea();
    // No custom file is in use yet, so the message asks for one and lists both models.
    EXPECT_FALSE(run.CheckCustomFuelCoverage());
    run.inputs.useCustomFuels = true;
    run.inputs.customFuelsFile = (folder / "missing.fmd").string();
    EXPECT_FALSE(run.CheckCustomFuelCoverage());
    // Defines 14 but not 15, so only 15 is reported missing.
    run.inputs.customFuelsFile =
        Write("METRIC\n14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000\n", "a.fmd");
    EXPECT_FALSE(run.CheckCustomFuelCoverage());
    // The model lines are far too short to be valid and a note stands between them, yet the check
    // passes. It looks only for the model numbers; whether the file reads properly is
    // CheckCustomFuelsFile's task.
    run.inputs.customFuelsFile = Write("14 C14 1\r\nnote\n15 C15 1\n", "b.fmd");
    EXPECT_TRUE(run.CheckCustomFuelCoverage());
    // "Use Custom Fuels" unticked: the file kept on the sheet defines nothing for the run.
    run.inputs.useCustomFuels = false;
    EXPECT_FALSE(run.CheckCustomFuelCoverage());
    const std::string needFile =
        "Error! Custom fuels found in landscape, need custom fuels definition file.\nCustom fuels found: "
        "14, 15";
    // One message for each of the four refusals above, in the order they were made.
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{
                  needFile, Wrap("Error opening ", (folder / "missing.fmd").string()),
                  "Error, custom fuels found in landscape missing from custom fuels file.\nMissing fuels: 15",
                  needFile}));
    run.inputs.useCustomFuels = true;

    // None of these models is custom, so nothing in the area needs a definition.
    AreaLink standardOnly({1, 91, 99, 102});
    ui->Clear();
    EXPECT_TRUE(run.CheckCustomFuelCoverage());
    EXPECT_TRUE(ui->Messages().empty());
}

// The engines read the whole custom fuels file whenever one is in use: a file that does not pass the
// sheet's check is named at the launch, whichever model holds the damage.
TEST_F(LaunchChecks, CustomFuelsFileReadsWhole) {
    // A complete model line, used as the sound first line of both files so that the damage can sit
    // in the second.
    const std::string model = "14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000\n";
    platform::ScopedRecordingUi ui;
    CRun run;
    // A run that uses no custom fuels has no file to check and passes.
    EXPECT_TRUE(run.CheckCustomFuelsFile());
    run.inputs.useCustomFuels = true;
    run.inputs.customFuelsFile = Write(model, "good.fmd");
    EXPECT_TRUE(run.CheckCustomFuelsFile());
    EXPECT_TRUE(ui->Messages().empty());
    run.inputs.customFuelsFile =
        Write(model + "15 C15 1 1 1 0 0 static 2000 0.2x5 1500 1 0.3 8000 8000\n", "c.fmd");
    // A damaged file the user switched off reaches no engine and stops no launch.
    run.inputs.useCustomFuels = false;
    EXPECT_TRUE(run.CheckCustomFuelsFile());
    EXPECT_TRUE(ui->Messages().empty());
    run.inputs.useCustomFuels = true;
    EXPECT_FALSE(run.CheckCustomFuelsFile());
    // The message names the file and then quotes the checker's first error. Fields count from 1:
    // number, name, five loads, the type and 2000 make nine, so 0.2x5 is field 10.
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{
                  "The file:\n" + run.inputs.customFuelsFile +
                  " is not a valid FMD file.\nFirst Error:\n\nModel Data Error Line => 2\nToo "
                  "few fields. Field 10, \"0.2x5\", is not a number."}));
}

TEST(LaunchChecksPeriod, ConditioningPeriodAndOrder) {
    CRun run;
    run.inputs.conditioningStart = OleDateTime(2020, 6, 1, 13, 45, 0);
    run.inputs.conditioningEnd = OleDateTime(2020, 6, 3, 0, 0, 0);
    // Setting the status afterwards leaves the date itself in place. This separates the fields
    // that respect the status from the day of the year, which does not.
    run.inputs.conditioningEnd.SetStatus(OleDateTime::Invalid);
    run.UpdateConditioningPeriod();
    EXPECT_EQ(run.conditioningStartMonth, 6);
    EXPECT_EQ(run.conditioningStartDay, 1);
    // The time is the hour times 100 and the minutes are dropped, so 13:45 becomes 1300.
    EXPECT_EQ(run.conditioningStartTime, 1300);
    // 2020 is a leap year: 31 + 29 + 31 + 30 + 31 days up to the end of May, plus 1, make 153.
    EXPECT_EQ(run.conditioningStartDayOfYear, 153);
    EXPECT_EQ(run.conditioningEndMonth, -1);
    EXPECT_EQ(run.conditioningEndDay, -1);
    // An invalid date gives -1 for its hour, and -1 * 100 is -100.
    EXPECT_EQ(run.conditioningEndTime, -100);
    EXPECT_EQ(run.conditioningEndDayOfYear, 155); // from the stored value

    platform::ScopedRecordingUi ui;
    const OleDateTime end(2020, 6, 1, 12, 0, 0);
    // One second late is enough to be refused. Equal times pass, and so does an invalid start, in
    // both cases without a message.
    EXPECT_FALSE(run.CheckStartBeforeEnd(OleDateTime(2020, 6, 1, 12, 0, 1), end));
    EXPECT_TRUE(run.CheckStartBeforeEnd(end, end));
    EXPECT_TRUE(run.CheckStartBeforeEnd(OleDateTime::MakeInvalid(), end));
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"Error: Start day/time later than end day/time."}));
}

// The run sheet checks a moisture file as its editor does, message and line number included, and
// needs at least one model in it.
TEST_F(FileCheckers, Fms) {
    struct Case {
        const char* text;
        bool passed;
        const char* message; // nullptr: the checking text
    };
    const Case cases[] = {
        {"0 6 7 8 60 90\n1 6 7 8 60 90 12\n", true, nullptr},
        {"0 6 7 8 60 90 0\n", false, "Line 1: Invalid 1000 Hour Fuel Moisture: 0"},
        {"1 6 7 8 60 90 12\r\n300 6 7 8 60 90 12\r\n", false, "Line 2: Invalid fuel model number: 300"},
        {"1 6 7 8 60 90\n\n2 6 0 8 60 90\n", false, "Line 3: Invalid 10 Hour Fuel Moisture: 0"},
        {"1 6 7 8 60\n", false, "Line 1: Wrong number of entries, must be six or seven per line"},
        {"1 6 7 8 60 90 12 4\n", false, "Line 1: Wrong number of entries, must be six or seven per line"},
        // A model repeated, and values outside the editor's ranges.
        {"0 6 7 8 60 90\n14 6 7 8 60 90\n14 5 6 7 60 90\n", false, "Line 3: Duplicate fuel model number: 14"},
        {"0 6 7 8 60 250\n", false, "Line 1: Invalid Live Woody Fuel Moisture: 250"},
        {"0 6 7 8 20 90\n", false, "Line 1: Invalid Live Herbaceous Fuel Moisture: 20"},
        {"0 6 7 8 60 90\n1 6 7x 8 60 90\n", false,
         "Line 2: \"7x\" (entry 3) is not a whole number; each line holds six or seven whole numbers"},
        {"0 6 7 8 60 90\n1 6 7 8 60 90 1O\n", false,
         "Line 2: \"1O\" (entry 7) is not a whole number; each line holds six or seven whole numbers"},
        {"0 6 7 8 60 90 10x\n", false,
         "Line 1: \"10x\" (entry 7) is not a whole number; each line holds six or seven whole numbers"},
        {"\xEF\xBB\xBF"
         "0 6 7 8 60 90\n",
         false, "Line 1: The file begins with a UTF-8 byte-order mark; save it as plain text without one."},
        // The editor lets an empty text be; a run needs a model.
        {"", false,
         "No fuel moisture lines in the file: a line holds a fuel model number and five or six moistures, "
         "as whole numbers."},
        {"\r\n\r\n", false,
         "No fuel moisture lines in the file: a line holds a fuel model number and five or six moistures, "
         "as whole numbers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Write(c.text, "m.fms");
        const FileCheckResult r = CheckFmsFile(path);
        EXPECT_EQ(r.passed, c.passed);
        // A file that passes still carries a text, the checking line with its path.
        EXPECT_EQ(r.message, c.message ? std::string(c.message) : "Checking FMS file: " + path);
    }
    // An empty path fails with an empty message, unlike a named file that is missing.
    EXPECT_FALSE(CheckFmsFile(""));
    EXPECT_EQ(CheckFmsFile("").message, "");
    const std::string missing = (folder / "none.fms").string();
    EXPECT_EQ(CheckFmsFile(missing).message, "Can't open " + missing + ": No such file or directory\n");
    // Something far larger than a fuel file is refused without being loaded.
    const std::string huge = Write("0 6 7 8 60 90\n", "huge.fms");
    // Extends the file to 17 x 1048576 = 17825792 bytes without writing them all out. The first
    // line is a valid record, so the refusal can only come from the size.
    std::filesystem::resize_file(huge, 17u << 20);
    EXPECT_EQ(CheckFmsFile(huge).message, "The file is too large to be an FMS file: 17825792 bytes.");
}

// Each checker names a file it cannot open once, with the system's reason.
TEST_F(FileCheckers, AFileThatDoesNotOpenIsNamedWithTheReason) {
    OleDateTime start, end;
    // Wraps the four checkers in one signature, so that the loop below can treat them alike. The
    // weather and wind checkers also need somewhere to put the period, which plays no part here.
    const std::vector<std::pair<const char*, std::function<FileCheckResult(const std::string&)>>> checkers = {
        {"fmd", [](const std::string& path) { return CheckFmdFile(path); }},
        {"fms", [](const std::string& path) { return CheckFmsFile(path); }},
        {"wtr", [&](const std::string& path) { return CheckWtrFile(path, start, end); }},
        {"wnd", [&](const std::string& path) { return CheckWndFile(path, start, end); }},
    };
    const std::string fifo = (folder / "fifo").string();
    // Opening a FIFO for reading normally blocks until someone opens it for writing. A checker
    // that simply opened the path would hang this test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A missing file and a missing folder give the same system reason, while a folder and a FIFO
    // exist but are refused by their kind.
    const std::vector<std::pair<std::string, std::string>> targets = {
        {(folder / "none").string(), "No such file or directory"},
        {(folder / "none" / "a").string(), "No such file or directory"},
        {folder.string(), "not a regular file"},
        {fifo, "not a regular file"},
    };
    for (const auto& [kind, check] : checkers)
        for (const auto& [path, reason] : targets) {
            SCOPED_TRACE(std::string(kind) + " " + path);
            const FileCheckResult r = check(path);
            EXPECT_FALSE(r.passed);
            EXPECT_EQ(r.message, "Can't open " + path + ": " + reason + "\n");
        }
}

// The custom fuel file too: the editor's check, its message naming the line.
TEST_F(FileCheckers, Fmd) {
    // A model in the newer layout: a name follows the number, the type follows the loads and a
    // description may end the line, 16 fields in all here.
    const std::string good16 = "14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000 Mine\n";
    // The same model in the old layout, 13 plain numbers. The two layouts are checked by different
    // rules and worded differently, so most errors appear below once for each.
    const std::string good13 = "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n";
    struct Case {
        std::string text;
        bool passed;
        const char* message;
    };
    const Case cases[] = {
        {good16 + "\n" + good16, true, nullptr},
        {"METRIC\n14 C 2 2 2 0 0 static 65 65 65 30 0.3 9300 14000\n", true, nullptr},
        {"metrics\n" + good16, false, "Line 1: Invalid number of fields."},
        {"", false, "Line 1: Invalid number of fields."},
        {"95 NB 0 0 0 0 0 static 0 0 0 0 0 0 0\n", true, nullptr},
        // Non-burnable numbers get no pass in the old layout.
        {"95 0 0 0 0 0 0 0 0 0 0 0 0\n", false,
         "Line 1: Invalid fuel model number \"95\", must be from 14 to 50."},
        {"14 C 1 1 1 0 0 static 4000.7 1800 1500 1 0.3 8000 8000\n", true, nullptr},
        {"14 1 1 1 0 0 4000.7 1800 1500 1 0.3 8000 8000\n", false,
         "Line 1: 1 Hour Surface to Volume Ratio (Field 7) must be greater than zero and less than or equal "
         "to "
         "4000."},
        {"14 1 1 1 0 0 2000 5000 1500 1 0.3 8000 8000\n", false,
         "Line 1: Live Herbaceous Surface to Volume Ratio (Field 8) must be greater than zero and less than "
         "or "
         "equal to 4000."},
        // Text after the models no longer ends the list unseen.
        {good16 + "a note about the models\n257 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000\n", false,
         "\nModel Data Error Line => 2\nToo few fields."},
        // An empty line before the first model is nothing, as to the engines.
        {"english\n\n" + good16, true, nullptr},
        {"english\n" + good16 + "\n300 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000\n", false,
         "\nModel Data Error Line => 4\nFuel Model Number >256 or <14"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 1 0 8000 8000\n", false,
         "\nModel Data Error Line => 1\nExtinction Moisture = 0"},
        {"14 C 0 0 0 0 0 static 2000 1800 1500 1 0.3 8000 8000\n", false,
         "\nModel Data Error Line => 1\nFuel Model Has No Dead Fuel"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 0 0.3 8000 8000\n", false,
         "\nModel Data Error Line => 1\nDepth = 0.0"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 3000 5000\n", false,
         "\nModel Data Error Line => 1\nLive Heat Content Too Low"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 3000 8000\n", false,
         "\nModel Data Error Line => 1\nDead Heat Content Too Low"},
        {"14 C 1 1 1 0 0 static 2000 4001 1500 1 0.3 8000 8000\n", false,
         "\nModel Data Error Line => 1\nSAV Ratios Out of Range"},
        {good13 + "15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n", true, nullptr},
        {good13 + good13, false, "Line 2: Duplicate fuel model number: 14"},
        {good13 + "13 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n", false,
         "Line 2: Invalid fuel model number \"13\", must be from 14 to 50."},
        {"14 1 1 1 0 0 2000 1800 1500 1 0 8000 8000\n", false,
         "Line 1: Moisture of Extinction (Field 11) must be greater than zero."},
        {"14 0 0 0 0 0 2000 1800 1500 1 0.3 8000 8000\n", false,
         "Line 1: 1 Hour, 10 Hour, and 100 Hour Fuel Loads must sum to greater than zero."},
        {"14 1 1 1 0 0 2000 1800 1500 0 0.3 8000 8000\n", false,
         "Line 1: Fuel Depth (Field 10) must be greater than zero."},
        {"14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 5000\n", false,
         "Line 1: Live fuel heat content (Field 13) must be greater than or equal to 6000."},
        {"14 1 1 1 0 0 2000 1800 1500 1 0.3 3000 8000\n", false,
         "Line 1: Dead fuel heat content (Field 12) must be greater than or equal to 4000."},
        // A value with a letter after its number, in the last field of the second model.
        {good16 + "15 C15 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000x Mine\n", false,
         "\nModel Data Error Line => 2\nToo few fields. Field 15, \"8000x\", is not a number."},
        // A damaged third line no longer ends the list with the first two taken.
        {good13 +
             "15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n16 0.2x5 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n",
         false, "Line 3: Invalid number of fields, must be 13. Field 2, \"0.2x5\", is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Write(c.text, "c.fmd");
        const FileCheckResult r = CheckFmdFile(path);
        EXPECT_EQ(r.passed, c.passed);
        // On failure the text must match exactly, including the leading line break that some of
        // these messages have.
        EXPECT_EQ(r.message, c.message ? std::string(c.message) : "Checking FMD file: " + path);
    }
}

// Checks the verdict and message for a weather file, and also the first and last date it covers.
TEST_F(FileCheckers, Wtr) {
    struct Case {
        std::string text;
        bool passed;
        const char* message;
        // The expected period. Invalid means that no record was accepted; when a later line fails,
        // both ends stay at what was read before it.
        OleDateTime start, end;
    };
    const Case cases[] = {
        {"english\n12 15 0 600 1500 40 60 80 20 1000\n12 31 0 600 1500 40 60 80 20 1000\n"
         "1 10 0 600 1500 40 60 80 20 1000\n",
         true, nullptr, OleDateTime(2011, 12, 15, 13, 0, 0), OleDateTime(2012, 1, 10, 13, 0, 0)},
        {"2 28 0 600 1500 40 60 80 20 1000\n2 29 0 600 1500 40 60 80 20 1000\n", true, nullptr,
         OleDateTime(2012, 2, 28, 13, 0, 0), OleDateTime(2012, 2, 29, 13, 0, 0)},
        {"12 31 0 600 1500 40 60 80 20 1000\n1 1 0 600 1500 40 60 80 20 1000\n2 29 0 600 1500 40 60 80 20 "
         "1000\n",
         true, nullptr, OleDateTime(2011, 12, 31, 13, 0, 0), OleDateTime(2012, 2, 29, 13, 0, 0)},
        {"7 1 0 600 1500 40 60 80 20 1000 1 1\nno numbers here\n7 2 0 600 1500 40 60 80 20 1000 1\n", false,
         "Line 3: Invalid number of fields, must be 10 or 12.", OleDateTime(2011, 7, 1, 13, 0, 0),
         OleDateTime(2011, 7, 1, 13, 0, 0)},
        {"13 1 0 600 1500 40 60 80 20 1000\n", false, "\nMonth Data Out of Range, Line ->  1",
         OleDateTime::MakeInvalid(), OleDateTime::MakeInvalid()},
        {"metric\n7 0 0 600 1500 40 60 80 20 1000\n", false, "\nDay Data Out of Range, Line ->  2",
         OleDateTime::MakeInvalid(), OleDateTime::MakeInvalid()},
        {"7 1 0 -1 1500 40 60 80 20 1000\n", false, "\nHour Data Out of Range, Line ->  1",
         OleDateTime::MakeInvalid(), OleDateTime::MakeInvalid()},
        {"7 1 0 600 1500 40 60 101 20 1000\n", false, "\nHumid Data Out of Range, Line ->  1",
         OleDateTime::MakeInvalid(), OleDateTime::MakeInvalid()},
        {"7 1 0 600 1500 40 60 80 20 -1\n", false, "\nElevation Too Low, Line ->  1",
         OleDateTime::MakeInvalid(), OleDateTime::MakeInvalid()},
        // Each word read whole, as the runners read the line: never 1500 for "1500x", nor 15 (00:15)
        // for a rain end of "15.5"; the last line and a line longer than a read piece alike.
        {"7 1 0 600 1500x 40 60 80 20 1000\n", false, "Line 1: Field 5, \"1500x\", is not a whole number.",
         OleDateTime::MakeInvalid(), OleDateTime::MakeInvalid()},
        {"7 1 0 600 1500 40 60 80 20 1000\n7 2 25 600 1500 40 60 80 20 1000 1300 15.5", false,
         "Line 2: Field 12, \"15.5\", is not a whole number.", OleDateTime(2011, 7, 1, 13, 0, 0),
         OleDateTime(2011, 7, 1, 13, 0, 0)},
        {"7 1 0 600 1500 40 60 80 20 1000" + std::string(300, ' ') + "1x\n", false,
         "Line 1: Field 11, \"1x\", is not a whole number.", OleDateTime::MakeInvalid(),
         OleDateTime::MakeInvalid()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Write(c.text, "w.wtr");
        // Both start out as valid dates, so a checker that failed without setting them would be
        // caught by the status comparison below.
        OleDateTime start(1.0), end(1.0);
        const FileCheckResult r = CheckWtrFile(path, start, end, 2023);
        EXPECT_EQ(r.passed, c.passed);
        EXPECT_EQ(r.message, c.message ? std::string(c.message) : "Checking WTR file: " + path);
        EXPECT_EQ(start.GetStatus(), c.start.GetStatus());
        EXPECT_EQ(end.GetStatus(), c.end.GetStatus());
        // The dates are compared only where a valid one is expected; for an invalid date the
        // status is all that counts.
        if (c.start.IsValid()) {
            EXPECT_TRUE(start == c.start) << start.Format();
        }
        if (c.end.IsValid()) {
            EXPECT_TRUE(end == c.end) << end.Format();
        }
    }
}

TEST_F(FileCheckers, Wnd) {
    struct Case {
        const char* text;
        bool passed;
        const char* message;
    };
    const Case cases[] = {
        {"metric\n7 1 1300 150 225 0\n", true, nullptr},
        {"7 1 1300 150 225 0\n", false, "\nWind Speed greater than 100 MPH, Line -> 1"},
        {"English\n7 1 1300 150 225 0\n", false, "\nWind Speed greater than 100 MPH, Line -> 2"},
        {"metric\n7 1 1300 301 225 0\n", false, "\nWind Speed greater than 300 km/h, Line -> 2"},
        {"7 1 1300 10 500 0\n", true, nullptr}, // direction is not tested
        {"7 1 1300 10 225 0\n0 1 1300 10 225 0\n", false, "\nMonth Out of Range, Line -> 2"},
        {"7 32 1300 10 225 0\n", false, "\nDay Out of Range, Line -> 1"},
        {"7 1 2400 10 225 0\n", false, "\nHour Out of Range, Line -> 1"},
        {"7 1 1300 10 225 101\n", false, "\nCloud Cover Out of Range, Line -> 1"},
        // Whole numbers, as the runners and the run's file read a wind line: a speed of 5.5 or a
        // "nan" is named with its line, never read as a number or in part.
        {"nan 1 1300 10 225 0\n", false, "Line 1: Field 1, \"nan\", is not a whole number."},
        {"7 nan 1300 10 225 0\n", false, "Line 1: Field 2, \"nan\", is not a whole number."},
        {"7 1 1300 10 225 nan\n", false, "Line 1: Field 6, \"nan\", is not a whole number."},
        {"7 1 1300 10 180 10\n8 1 1300 5.5 180 10", false,
         "Line 2: Field 4, \"5.5\", is not a whole number."},
        {"7 1 1300x 10 225 0\n", false, "Line 1: Field 3, \"1300x\", is not a whole number."},
        {"7 1 1300 10 225\n7 1 1400 10 225 0\n", false, "\nWrong Number of Fields, Line -> 1"},
        // A note between the records does not end them: the writer of the run's file reads on too.
        {"7 1 1300 10 225 0\nend\n7 1 1400 10 225 200\n", false, "\nCloud Cover Out of Range, Line -> 2"},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Write(c.text, "w.wnd");
        OleDateTime start, end;
        const FileCheckResult r = CheckWndFile(path, start, end, 2023);
        EXPECT_EQ(r.passed, c.passed);
        // The empty file is the one case that fails with the ordinary checking text, so passed has
        // to be looked at and not just the message.
        EXPECT_EQ(r.message, c.message ? std::string(c.message) : "Checking WND file: " + path);
    }
    OleDateTime start, end;
    // The year given applies to the first record, and going from December to January moves on to
    // the next one, so the end falls in 2024. The time 0030 is half past midnight, and the blank
    // line between the records is ignored.
    const std::string path = Write("12 31 2330 10 225 0\n\n1 1 0030 10 225 0\n", "y.wnd");
    EXPECT_TRUE(CheckWndFile(path, start, end, 2023));
    EXPECT_TRUE(start == OleDateTime(2023, 12, 31, 23, 30, 0));
    EXPECT_TRUE(end == OleDateTime(2024, 1, 1, 0, 30, 0));
}

// Any content will do, since only opening is tested. A folder is refused like a missing file, and
// each refusal shows one message with the path but without the system's reason.
TEST_F(FileCheckers, Readable) {
    platform::ScopedRecordingUi ui;
    EXPECT_TRUE(CheckFileReadable(Write("anything\n")));
    const std::string missing = (folder / "none").string();
    EXPECT_FALSE(CheckFileReadable(missing));
    EXPECT_FALSE(CheckFileReadable(folder.string()));
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"Error opening " + missing, "Error opening " + folder.string()}));
}
