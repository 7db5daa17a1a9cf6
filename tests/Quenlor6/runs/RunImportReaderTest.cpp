/*
 * Tests the import of run settings: each text is written to a scratch file, split into lines and
 * read into a CRun, whose fields are then checked. The header line decides the kind number that
 * ReadImportSettings returns, and the kind decides which groups of keywords are read. Data blocks
 * inside the text are written out beside the imported file, under its path plus .fms, .wtr, .wnd
 * or .wxs. Tests that run several cases on one path therefore have to mind what an earlier case
 * left there. Warnings are checked as whole sentences, with the line numbers of the imported text.
 */
#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/RunImportCompare.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::OleDateTime;

namespace {

// Shared ground of the import tests. GoogleTest builds a new object for each test, so the path,
// the recorded messages and the prepared answers do not carry over from one test to the next,
// though they do between the cases of one test.
class RunImportReader : public ::testing::Test {
protected:
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before Read opens it. Binary mode keeps \r\n and \n as the test wrote them. Each call
    // overwrites the same path, so only the latest text is on disk.
    ImportFileLines Lines(const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        ImportFileLines file;
        EXPECT_TRUE(file.Read(path));
        return file;
    }

    // Must stay declared before path: members are initialised in the order of declaration, and the
    // initialiser of path calls folder.File.
    testfiles::TestDir folder{"import_"};
    std::string path = folder.File("run.txt");
    // Stands in for the user: it records the messages shown and gives the answers a test puts in
    // messageAnswers.
    platform::ScopedRecordingUi ui;
};

// Builds a stream block of hourly records from midnight of the given day in July 2019. The hour is
// written as hhmm: record 47 of RawsBlock(48) is day 2, hour 2300. The day is not carried into
// August, so firstDay + (count - 1) / 24 must not pass 31. Three header lines come before the
// records, which the line counts in the tests below rely on.
std::string RawsBlock(int count, int firstDay = 1) {
    std::string text =
        "RAWS_ELEVATION: 1200\r\nRAWS_UNITS: English\r\nRAWS: " + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i)
        text += "2019 7 " + std::to_string(firstDay + i / 24) + " " + std::to_string((i % 24) * 100) +
                " 70 30 0.00 5 180 10\r\n";
    return text;
}

// The header has to match from its first character: the same log header with a blank before it
// gives -1, as an empty line does. The run name after the colon plays no part.
TEST(RunImportKinds, HeaderLines) {
    EXPECT_EQ(ImportFileKind("Quenlor-Inputs-File-Version-1"), 0);
    EXPECT_EQ(ImportFileKind("#Run Log for Quenlor run: My run"), 4);
    EXPECT_EQ(ImportFileKind("#Run Log for MTT Random Ignitions run: x"), 6);
    EXPECT_EQ(ImportFileKind("#Vantrel Timings File"), 10);
    EXPECT_EQ(ImportFileKind(" #Run Log for Quenlor run:"), -1);
    EXPECT_EQ(ImportFileKind(""), -1);
}

// Covers the typed readers one by one. They return false for a value they cannot read as well as
// for a keyword that is not there.
TEST_F(RunImportReader, ValueFormsAndLimits) {
    // The line ends are mixed on purpose of the test: the CUSTOM_FUELS_FILE line ends in blanks
    // and \r\n, the others in \n alone. Two lines are far longer than the length at which lines
    // are kept.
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
    // ReadWord stops at the first blank, so "finney x" gives "finney".
    EXPECT_TRUE(file.ReadWord("CROWN_FIRE_METHOD:", s));
    EXPECT_EQ(s, "finney");
    // ReadText takes the rest of the line: the blank inside "/a b/c.fmd" stays, while the blanks
    // around the value and the \r are dropped.
    EXPECT_TRUE(file.ReadText("CUSTOM_FUELS_FILE:", s));
    EXPECT_EQ(s, "/a b/c.fmd");
    // A known value is put in first, to show that a failed read leaves the caller's variable
    // untouched. The import depends on this to keep a default when a line cannot be read.
    i = 7;
    EXPECT_FALSE(file.ReadInt("BAD:", i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(file.ReadInt(std::string(300, 'K'), i)); // a 300-character keyword token
    // Even after the line is cut, its digits are far too many for an int; the read fails and does
    // not return a wrapped or clipped number.
    EXPECT_FALSE(file.ReadInt("LONG:", i));
    EXPECT_FALSE(file.ReadInt("MISSING:", i));
    for (const std::string& line : file.Lines())
        EXPECT_LE(line.size(), 510u);
}

// A file name inside the imported file is read beside that file, whatever the working folder; one
// from a root or a drive stays as it is.
TEST_F(RunImportReader, RelativeNamesAreBesideTheImportedFile) {
    // Five forms of name: relative, relative with a backslash, from a root, from a drive, and
    // empty.
    const ImportFileLines file =
        Lines("VANTREL_IGNITION_FILE: fire.shp\nVANTREL_BARRIER_FILE: shapes\\line.shp\n"
              "ROS_ADJUST_FILE: /data/a.adj\nVANTREL_ATM_FILE: C:\\w\\x.atm\n"
              "CUSTOM_FUELS_FILE:\n");
    std::string name;
    // The expected folder is taken from path itself, so the test holds wherever the scratch folder
    // lies.
    const std::string beside = fs::path(path).parent_path().string();
    EXPECT_TRUE(file.ReadPath("VANTREL_IGNITION_FILE:", name));
    EXPECT_EQ(name, beside + "/fire.shp");
    EXPECT_TRUE(file.ReadPath("VANTREL_BARRIER_FILE:", name));
    // In a name joined to the folder the backslash becomes a slash; the drive name below keeps its
    // backslashes, since it is not joined.
    EXPECT_EQ(name, beside + "/shapes/line.shp");
    EXPECT_TRUE(file.ReadPath("ROS_ADJUST_FILE:", name));
    EXPECT_EQ(name, "/data/a.adj");
    EXPECT_TRUE(file.ReadPath("VANTREL_ATM_FILE:", name));
    EXPECT_EQ(name, "C:\\w\\x.atm");
    // An empty value is read with success and stays empty. Joining it would give the folder itself
    // as the name of a fuels file.
    EXPECT_TRUE(file.ReadPath("CUSTOM_FUELS_FILE:", name));
    EXPECT_EQ(name, "");
    // The same rule seen through the whole import: the vantrel settings receive the joined name,
    // not the bare one in the text.
    CRun run;
    ASSERT_EQ(ReadImportSettings(Lines("Vantrel-Inputs-File-Version-1\nVANTREL_IGNITION_FILE: fire.shp\n"),
                                 path, run),
              3);
    EXPECT_EQ(run.vantrel.ignitionFile, beside + "/fire.shp");
}

// One log that brings several special values together: a negative wind direction, a processor
// count of zero, a moisture block with a bad line in it, and an embedded weather stream.
TEST_F(RunImportReader, BasicLogWithAStreamBlock) {
    const ImportFileLines file =
        Lines("#Run Log for Quenlor run: test\r\n"
              "WIND_DIRECTION: -2\r\nDEFAULT_UPHILL_DOWNHILL_DIRECTION: 45\r\n"
              "NUMBER_PROCESSORS: 0\r\nCONDITIONING_PERIOD_END: 7 2 2300\r\n"
              "FUEL_MOISTURES_DATA: 3\r\n0 3 4 5 70 100\r\n%n%s 1 2 3 4 5\r\n1 3 4 5 70 100 7\r\n"
              "FLAMELENGTH:\r\nFUELMOISTURE10:\r\n" +
              RawsBlock(48));
    CRun run;
    ReadBasicImportSettings(file, path, run);
    // A WIND_DIRECTION of -2 is a code and not an angle: it selects wind mode 3, and the direction
    // of 45 then comes from DEFAULT_UPHILL_DOWNHILL_DIRECTION.
    EXPECT_EQ(run.inputs.windMode, 3);
    EXPECT_EQ(run.inputs.windDirection, 45);
    // The file says 0 processors; the import raises it to 1.
    EXPECT_EQ(run.outputs.processors, 1);
    EXPECT_TRUE(run.outputs.flameLength);
    EXPECT_TRUE(run.outputs.fuelMoisture10);
    // FUELMOISTURE10 begins with the letters of FUELMOISTURE1, so this checks that keywords are
    // compared whole and not by their beginning.
    EXPECT_FALSE(run.outputs.fuelMoisture1);
    // The log has no keyword that says conditioning is on. The import infers it from
    // CONDITIONING_PERIOD_END; the next test shows the same kind of block without that line.
    EXPECT_FALSE(run.inputs.noConditioning);
    EXPECT_EQ(run.inputs.fuelMoistureFile, path + ".fms");
    // The block announces 3 lines and the unreadable one counts as one of them, so two are
    // written. The last keeps its seventh number: extra values after the six do not make a line
    // unreadable.
    EXPECT_EQ(*platform::ReadAllLines(path + ".fms"),
              (std::vector<std::string>{"0 3 4 5 70 100", "1 3 4 5 70 100 7"}));
    // The line that does not read is named as it stands, never taken for a format.
    EXPECT_EQ(file.UnreadLines(),
              std::vector<std::string>{
                  "Line 8: \"%n%s 1 2 3 4 5\" does not read as a fuel-moisture line; the line is not used."});
    EXPECT_TRUE(run.inputs.useWeatherStream);
    EXPECT_EQ(run.inputs.weatherStreamFile, path + ".wxs");
    WxStream stream;
    EXPECT_EQ(stream.Read(path + ".wxs"), 48);
    // The period starts at the first record of the stream.
    EXPECT_EQ(run.inputs.conditioningStart, OleDateTime(2019, 7, 1, 0, 0, 0));
    // The end keyword replaces the last record's time, in the records' year.
    EXPECT_EQ(run.inputs.conditioningEnd, OleDateTime(2019, 7, 2, 23, 0, 0));
}

// Covers the two ends of reading a stream block: one that is not used at all, and one whose count
// cannot be believed.
TEST_F(RunImportReader, ConditioningOffAndHostileCounts) {
    // Without CONDITIONING_PERIOD_END the stream block has no effect: conditioning stays off, no
    // stream is named and no file is written beside the import.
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
    // The end keyword is there but empty, so it turns conditioning on without giving a time. The
    // end is then the last record read: ten hourly records from midnight end at 09:00.
    EXPECT_EQ(run.inputs.conditioningEnd, OleDateTime(2019, 7, 1, 9, 0, 0));
    // Thirteen lines are the three header lines and the ten records present, whatever the count
    // claimed.
    EXPECT_EQ(platform::ReadAllLines(path + ".wxs")->size(), 13u);
}

// Embedded daily data go through two steps: the blocks are written as .wtr and .wnd files, and
// these are converted to one hourly stream. The run then names the stream alone.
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
    // The daily names are emptied once the stream exists, so the run does not name two sources of
    // weather.
    EXPECT_TRUE(run.inputs.weatherFile.empty());
    EXPECT_TRUE(run.inputs.windFile.empty());
    WxStream stream;
    // Three daily records give 48 hourly ones, two full days, and not 72. A change in the number
    // of days in the text has to be carried over to this figure.
    EXPECT_EQ(stream.Read(path + ".wxs"), 48);
}

// A conversion of named daily files that fails says which file and the system's reason.
TEST_F(RunImportReader, AFailedDailyWeatherConversionNamesTheFileAndTheReason) {
    // One good pair of daily files; each case below replaces one of the two, so the failure has a
    // single cause.
    const std::string wtr = folder.File("d.wtr"), wnd = folder.File("d.wnd");
    std::ofstream(wtr) << "7 1 0 600 1500 50 90 80 20 1500\n7 2 0 600 1500 50 90 80 20 1500\n";
    std::ofstream(wnd) << "7 1 0 5 270 10\n";
    const std::string missing = folder.File("none.wtr");
    const std::string fixedText =
        "Error creating WXS file from WTR and WND files or embedded data. Run weather data needs to be set.";
    struct Case {
        std::string weather, wind, reason;
    };
    // The first case names a weather file that does not exist, the second gives a folder as the
    // wind file. The folder exists but cannot be read as a file, so the reason differs.
    const Case cases[] = {
        {missing, wnd, missing + ": No such file or directory"},
        {wtr, folder.string(), folder.string() + ": not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The recorder is shared by the cases. Without this the second comparison would also see
        // the message of the first.
        ui->Clear();
        const ImportFileLines file = Lines(
            "#Run Log for Quenlor run: daily\nCONDITIONING_PERIOD_END: 7 2 1200\nWEATHER_FILE: " + c.weather +
            "\nWIND_FILE: " + c.wind + "\n");
        CRun run;
        ReadBasicImportSettings(file, path, run);
        // After a failed conversion the run must not name a stream that was not made.
        EXPECT_TRUE(run.inputs.weatherStreamFile.empty());
        // Compares the whole list, so it also proves that one message is shown and not one for
        // each daily file. The fixed text comes first, then a blank line, then the file and the
        // reason.
        EXPECT_EQ(ui->Messages(), std::vector<std::string>{fixedText + "\n\n" + c.reason});
    }
}

// Calls the writer of the moisture block directly, with a file already at its target.
TEST_F(RunImportReader, AnExistingFileIsReplacedOnlyAfterAQuestion) {
    std::ofstream(path + ".fms") << "mine";
    const ImportFileLines file = Lines("FUEL_MOISTURES_DATA: 1\n0 3 4 5 70 100\n");
    // The answer has to be in place before the call that asks the question.
    ui->messageAnswers = {platform::MsgResult::No};
    // A refusal returns -3, which is distinct from a count of lines written.
    EXPECT_EQ(WriteEmbeddedFuelMoistures(file, path + ".fms"), -3);
    std::ifstream kept(path + ".fms");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    ui->messageAnswers = {platform::MsgResult::Yes};
    // On Yes the result is the number of moisture lines written, here 1.
    EXPECT_EQ(WriteEmbeddedFuelMoistures(file, path + ".fms"), 1);
}

} // namespace

namespace {

// Three related kinds of log. They share the mtt keywords in part, so the test also checks what
// each kind leaves alone.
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
    // The outputs of these groups are ints and not bools: 1 where the marker line is present, 0
    // where it is not. The leading # does not make such a line a comment.
    EXPECT_EQ(mtt.mtt.outArrival, 1);
    EXPECT_EQ(mtt.mtt.outEmberList, 1);
    EXPECT_EQ(mtt.mtt.outRos, 0);
    EXPECT_EQ(mtt.mtt.numLat, 8);

    CRun random;
    EXPECT_EQ(ReadImportSettings(Lines("#Run Log for MTT Random Ignitions run: r\n#NumFires: 250\n"
                                       "#SORVIK_BURN_PROBABILITIES\n"),
                                 path, random),
              6);
    // The header for random ignitions sets the source to 2. When the log also names a fire list
    // the source is 3, as the kind 6 case further down shows.
    EXPECT_EQ(random.mtt.ignitionSource, 2);
    EXPECT_EQ(random.mtt.randomIgnitionCount, 250);
    EXPECT_EQ(random.mtt.outBurnProbabilities, 1);

    CRun tom;
    EXPECT_EQ(ReadImportSettings(Lines("#Run Log for TOM run: t\nMTT_RESOLUTION: 30\nTREAT_RESOLUTION: 90\n"
                                       "TREAT_IGNITION: /my data/ign.shp\n#TOM_TREATMENT\n"),
                                 path, tom),
              7);
    // Both MTT_RESOLUTION: 30 and TREAT_RESOLUTION: 90 are in the text; the treatment group takes
    // its own keyword.
    EXPECT_DOUBLE_EQ(tom.treat.resolution, 90);
    EXPECT_EQ(tom.treat.ignitionFile, "/my data/ign.shp");
    EXPECT_EQ(tom.treat.outTreatment, 1);
    EXPECT_EQ(tom.treat.outOpportunities, 0);
    EXPECT_DOUBLE_EQ(tom.mtt.simulationTime, 0);
}

// Burn periods, wind and conditioning of a fire growth log, followed by counts that do not fit the
// lines below them.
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
    // Times in the file are hhmm, while BurnPeriod holds whole hours. An end with minutes goes up
    // to the next hour: 1959 becomes 20 and 2359 becomes 24. Starts on the hour are simply
    // divided: 1000 becomes 10 and 800 becomes 8.
    EXPECT_EQ(run.vantrel.burnPeriods[0], (BurnPeriod{7, 15, 10, 20}));
    EXPECT_EQ(run.vantrel.burnPeriods[1], (BurnPeriod{7, 16, 8, 24}));
    // No wind mode is written in the log; naming an atm file selects mode 5.
    EXPECT_EQ(run.inputs.windMode, 5);
    EXPECT_EQ(run.vantrel.atmFile, "/w/winds.atm");
    EXPECT_EQ(run.vantrel.outArrival, 1);
    // The stream block wins over the start keyword.
    EXPECT_EQ(run.inputs.conditioningStart, OleDateTime(2019, 7, 14, 0, 0, 0));
    // Thirty hourly records from midnight of 14 July end at 05:00 on the 15th. The end follows the
    // stream even though the last burn period runs to the end of the 16th.
    EXPECT_EQ(run.inputs.conditioningEnd, OleDateTime(2019, 7, 15, 5, 0, 0));

    // A count far beyond the lines present reads what is there and says so; one beyond what the
    // runners take as a count is named and not read.
    CRun beyond;
    const ImportFileLines counted = Lines("#Run Log for VANTREL run: v\nVANTREL_BURN_PERIODS: 900000000\n"
                                          "7 15 1000 1959\n7 16 1000 1959\n7 17 1000 1959\n");
    ReadImportSettings(counted, path, beyond);
    EXPECT_EQ(beyond.vantrel.burnPeriods.size(), 3u);
    EXPECT_EQ(counted.UnreadLines(),
              std::vector<std::string>{"Line 2: VANTREL_BURN_PERIODS: \"900000000\" counts "
                                       "more lines than follow it; the block holds 3."});
    // 2000000000 still fits in a 32-bit int, so it is a limit on counts that refuses it and not
    // the conversion. Unlike the count above, it leaves the block empty even though three good
    // lines follow.
    CRun hostile;
    ReadImportSettings(Lines("#Run Log for VANTREL run: v\nVANTREL_BURN_PERIODS: 2000000000\n7 15 1000 1959\n"
                             "7 16 1000 1959\n7 17 1000 1959\n"),
                       path, hostile);
    EXPECT_EQ(hostile.vantrel.burnPeriods.size(), 0u);
}

} // namespace

namespace {

// An hourly stream of count records from the given time.
std::string HourlyStream(const OleDateTime& first, int count) {
    // Writes the same layout as RawsBlock, but works the dates out by date arithmetic, so a stream
    // can cross the end of a month or a year.
    std::string text =
        "RAWS_ELEVATION: 1200\r\nRAWS_UNITS: English\r\nRAWS: " + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i) {
        // The offset is given wholly in hours, past 24 as well: from 31 December 2019 at midnight,
        // i = 24 gives 1 January 2020 at 00:00.
        const OleDateTime t = first + platform::OleDateTimeSpan(0, i, 0, 0);
        text += std::to_string(t.GetYear()) + " " + std::to_string(t.GetMonth()) + " " +
                std::to_string(t.GetDay()) + " " + std::to_string(t.GetHour() * 100) +
                " 70 30 0.00 5 180 10\r\n";
    }
    return text;
}

// Runs written as the basic engine's inputs file read back to the same settings.
TEST_F(RunImportReader, BasicInputsFileRoundTrip) {
    // The source files have names of their own in the folder, so the files the import writes as
    // path plus a suffix never overwrite them.
    std::ofstream(folder / "w.wxs") << RawsBlock(48);
    std::ofstream(folder / "year.wxs") << HourlyStream(OleDateTime(2019, 12, 31, 0, 0, 0), 48);
    std::ofstream(folder / "m.fms") << "0 3 4 5 70 100\n";
    // Five days of daily weather, of which the case below uses a period from 2 to 4 July, so there
    // are records on both sides of the period.
    std::ofstream(folder / "d.wtr")
        << "ENGLISH\n7 1 0 600 1500 50 90 80 20 1500\n7 2 0 600 1500 52 92 80 20 1500\n"
           "7 3 0 600 1500 54 94 80 20 1500\n7 4 0 600 1500 56 96 80 20 1500\n"
           "7 5 0 600 1500 58 98 80 20 1500\n";
    std::string wind = "ENGLISH\n";
    // Two wind lines a day, at 0 and 1200, ten in all for the same five days as the weather.
    for (int day = 1; day <= 5; ++day)
        for (int hour : {0, 1200})
            wind += "7 " + std::to_string(day) + " " + std::to_string(hour) + " 6 250 10\n";
    std::ofstream(folder / "d.wnd") << wind;
    // Shared by the two stream cases. Those cases capture this lambda by reference, so it has to
    // live until the loop at the end of the test has run.
    auto stream = [this](CRun& r, const char* file, const OleDateTime& start, const OleDateTime& end) {
        r.inputs.noConditioning = false;
        r.inputs.useWeatherStream = true;
        r.inputs.weatherStreamFile = (folder / file).string();
        r.inputs.fuelMoistureFile = (folder / "m.fms").string();
        r.inputs.conditioningStart = start;
        r.inputs.conditioningEnd = end;
    };
    // A case changes only what it is about; the other settings keep the values the loop gives
    // them.
    struct Case {
        const char* name;
        std::function<void(CRun&)> setUp;
    } cases[] = {
        {"fixed wind", [](CRun& r) { r.inputs.windSpeed = 10, r.inputs.windDirection = 45; }},
        {"uphill", [](CRun& r) { r.inputs.windMode = 1, r.inputs.windDirection = 30; }},
        {"gridded wind files",
         [](CRun& r) {
             r.inputs.windMode = 2;
             // The names contain blanks, so they come back whole only if the import reads the rest
             // of the line and not its first word.
             r.inputs.windSpeedGridFile = "/data/wind speed.asc";
             r.inputs.windDirectionGridFile = "/data/wind direction.asc";
             r.inputs.windSpeedUnits = 2;
         }},
        {"downhill", [](CRun& r) { r.inputs.windMode = 3, r.inputs.windDirection = 90; }},
        {"generated diurnal winds",
         [](CRun& r) {
             r.inputs.windMode = 4;
             r.inputs.windSpeed = 12;
             r.inputs.windDirection = 200;
             r.inputs.windSpeedUnits = 1;
             r.inputs.griddedWindResolution = 120;
             r.inputs.diurnal = true;
             // The 2019 in this date does not come back; ExpectImportedLike allows for that.
             r.inputs.diurnalDateTime = OleDateTime(2019, 8, 20, 15, 30, 0);
             r.inputs.diurnalAirTemperature = 82.5;
             r.inputs.diurnalCloudCover = 35;
         }},
        {"generated winds without diurnal",
         [](CRun& r) { r.inputs.windMode = 4, r.inputs.griddedWindResolution = 60; }},
        {"outputs, custom fuels and processors",
         [](CRun& r) {
             // Between them these lines set each flag that ExpectImportedLike walks through except
             // useMemoryOutputs. A flag that the writer or the import lost would come back false
             // and be reported by its index.
             r.outputs.flameLength = r.outputs.spreadRate = r.outputs.intensity = r.outputs.crownState = true;
             r.outputs.heatArea = r.outputs.solarRadiation = r.outputs.fuelMoisture1 = true;
             r.outputs.fuelMoisture10 = r.outputs.fuelMoisture100 = r.outputs.fuelMoisture1000 = true;
             r.outputs.midflame = r.outputs.horizRate = r.outputs.maxSpreadDir = true;
             r.outputs.maxSpot = r.outputs.maxSpotDir = r.outputs.maxSpotDx = r.outputs.maxSpotVectors = true;
             r.outputs.ellipseA = r.outputs.ellipseB = r.outputs.ellipseC = r.outputs.spreadVectors = true;
             r.outputs.crownFractionBurned = true;
             r.outputs.fixedSpreadDirection = true;
             r.outputs.spreadDirectionFromNorth = 135;
             r.outputs.processors = 6;
             // The loop starts each run with method 1, so 0 here gives a file with the other
             // method.
             r.outputs.crownFireMethod = 0;
             r.inputs.foliarMoisture = 90;
             r.inputs.useCustomFuels = true;
             r.inputs.customFuelsFile = "/data/custom fuels.fmd";
         }},
        {"conditioning from a stream",
         [&](CRun& r) {
             // The import takes the start from the first record, so 03:00 comes back only if the
             // written block begins there and not at the midnight where the source stream starts.
             stream(r, "w.wxs", OleDateTime(2019, 7, 1, 3, 0, 0), OleDateTime(2019, 7, 2, 13, 0, 0));
         }},
        {"conditioning across a new year",
         [&](CRun& r) {
             // The end keyword holds month, day and hour but no year. With the year of the first
             // record, 1 January would fall in 2019, before the start, so the import has to find
             // 2020 from the records.
             stream(r, "year.wxs", OleDateTime(2019, 12, 31, 6, 0, 0), OleDateTime(2020, 1, 1, 13, 0, 0));
         }},
        {"conditioning from daily files",
         [this](CRun& r) {
             r.inputs.noConditioning = false;
             r.inputs.useWeatherStream = false;
             r.inputs.weatherFile = (folder / "d.wtr").string();
             r.inputs.windFile = (folder / "d.wnd").string();
             r.inputs.fuelMoistureFile = (folder / "m.fms").string();
             // Daily lines hold no year. The year here is 2018, the same that the import gives to
             // embedded daily data in the kind 3 case further down.
             r.inputs.conditioningStart = OleDateTime(2018, 7, 2, 13, 0, 0);
             r.inputs.conditioningEnd = OleDateTime(2018, 7, 4, 18, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRun original;
        // Set before setUp so that a case can replace them: the outputs case ends with 6
        // processors and method 0.
        original.outputs.processors = 4;
        original.outputs.crownFireMethod = 1;
        c.setUp(original);
        std::string text, error;
        ASSERT_TRUE(original.BuildQuenlorInputsText(text, error)) << error;
        CRun imported;
        // Enough answers for up to three questions about replacing a file, should the import ask
        // them.
        ui->messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::Yes, platform::MsgResult::Yes};
        const ImportFileLines file = Lines(text);
        // Kind 0 is the basic inputs file. ASSERT leaves the test here, since comparing a run that
        // was not read would only add noise.
        ASSERT_EQ(ReadImportSettings(file, path, imported), 0);
        ExpectImportedLike(original, imported, path);
        // Every line the program writes is read as written.
        EXPECT_EQ(ImportFileNotes(file, text, 0), std::vector<std::string>());
        // What was read back is ready to launch: its own inputs file is written again.
        EXPECT_TRUE(imported.BuildQuenlorInputsText(text, error)) << error;
        // Comes last because the comparison and the second build use these files. Leaving them
        // would let the next case find the files of this one, which could raise a question about
        // replacing them or hide that nothing was written.
        for (const char* extension : {".fms", ".wxs", ".wtr", ".wnd"})
            fs::remove(path + extension);
    }
}

} // namespace

namespace {

// Covers the output codes and their keywords, and the settings that the import stores in another
// form than the file gives.
TEST_F(RunImportReader, FireEffectsSettingsAndOutputKeywords) {
    EXPECT_EQ(SpatialZelomInputs::GetOutputKeyword(0), "ZELOM_FLAMING_CO2");
    EXPECT_EQ(SpatialZelomInputs::GetOutputKeyword(111), "ZELOM_MINERAL_SOIL_EXPOSED");
    // Codes run from 0 to 111. The first one beyond them gives a fixed word and does not read past
    // the table.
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
    // Layer numbers in the file count from 1 and bands in the run count from 0, so layer 2 is
    // stored as band 1 and the duff layer 3 as band 2.
    EXPECT_EQ(run.zelom.fuelbedBand, 1);
    EXPECT_DOUBLE_EQ(run.zelom.duffMoisture, 40);
    EXPECT_EQ(run.zelom.duffBand, 2);
    EXPECT_EQ(run.zelom.thousandHourBand, -1); // no file line, so its layer line is not read
    // The sense is turned round: the file says whether expanded emissions are used, the run stores
    // whether the legacy ones are. A 0 in the file therefore gives true.
    EXPECT_TRUE(run.zelom.useLegacyEmissions);
    EXPECT_TRUE(run.zelom.writeStatisticsCsv);
    // In code order; "ZELOM_FLAMING_CO2:" does not select "ZELOM_FLAMING_CO".
    EXPECT_EQ(run.zelom.selectedOutputs, (std::vector<int>{0, 20}));
}

} // namespace

namespace {

// One small file per header kind, with the keywords its groups read, fills the settings expected.
TEST_F(RunImportReader, EveryHeaderKindFillsItsGroups) {
    // The kind is both the value ReadImportSettings must return and the one given to
    // ImportFileWarnings. A check that needs path captures the fixture.
    struct Case {
        int kind;
        std::string text;
        std::function<void(const CRun&)> check;
    } cases[] = {
        {1,
         "ShortTerm-Inputs-File-Version-1\nWIND_SPEED: 7\nMTT_RESOLUTION: 45\nMTT_SIM_TIME: 300\n"
         "MTT_TRAVEL_PATH_INTERVAL: 250\nMTT_SPOT_PROBABILITY: 0.25\nMTT_SPOT_DELAY: 10\nTrevasseNumVert: 5\n"
         "MTT_FILL_BARRIERS: 0\nMTT_BARRIER_FILE: /b/my barriers.shp\n#MTT_ROS\n#MTT_MAJORPATHS\n",
         [](const CRun& r) {
             // The short-term kind sets neither flag, although it carries a whole group of mtt
             // settings.
             EXPECT_FALSE(r.isVantrelRun || r.isSpatialZelomRun);
             EXPECT_EQ(r.inputs.windSpeed, 7);
             EXPECT_DOUBLE_EQ(r.mtt.resolution, 45);
             EXPECT_DOUBLE_EQ(r.mtt.simulationTime, 300);
             EXPECT_DOUBLE_EQ(r.mtt.travelPathInterval, 250);
             EXPECT_FLOAT_EQ(static_cast<float>(r.mtt.spotProbability), 0.25f);
             EXPECT_EQ(r.mtt.spotDelay, 10);
             EXPECT_EQ(r.mtt.numVert, 5);
             EXPECT_EQ(r.mtt.fillBarriers, 0);
             EXPECT_EQ(r.mtt.barrierFile, "/b/my barriers.shp");
             // The text marks two outputs. Adding a third that is not marked shows in one line
             // that the two are 1 and the other is 0.
             EXPECT_EQ(r.mtt.outRos + r.mtt.outMajorPaths + r.mtt.outArrival, 2);
         }},
        {2,
         "VANTREL INPUTS FILE VERSION 1.0\nVANTREL_DISTANCE_RES: 60\nVANTREL_PERIMETER_RES: 45\n"
         "VANTREL_SPOT_GRID_RESOLUTION: 20\nVANTREL_SPOT_PROBABILITY: 0.5\nVANTREL_SPOT_IGNITION_DELAY: 5\n"
         "VANTREL_MINIMUM_SPOT_DISTANCE: 90\nVANTREL_ACCELERATION_ON: 0\nVANTREL_FILL_BARRIERS: 0\n"
         "ROS_ADJUST_FILE: /a/rate adjust.adj\nFOLIAR_MOISTURE_CONTENT: 110\nCROWN_FIRE_METHOD: Finney\n"
         "CUSTOM_FUELS_FILE: /c/custom.fmd\nVANTREL_IGNITION_FILE: /i/ign.shp\nVANTREL_BARRIER_FILE: "
         "/i/bar.shp\n"
         "#VANTREL_FLAMELENGTH\n#VANTREL_CROWN_FIRE\n",
         [](const CRun& r) {
             EXPECT_TRUE(r.isVantrelRun);
             EXPECT_FALSE(r.isSpatialZelomRun);
             // The text has no weather and no conditioning line, yet conditioning is on: this kind
             // of run does not wait for a keyword as the basic one does.
             EXPECT_FALSE(r.inputs.noConditioning);
             EXPECT_DOUBLE_EQ(r.vantrel.distanceResolution, 60);
             EXPECT_DOUBLE_EQ(r.vantrel.perimeterResolution, 45);
             EXPECT_DOUBLE_EQ(r.vantrel.spotGridResolution, 20);
             EXPECT_DOUBLE_EQ(r.vantrel.spotProbability, 0.5);
             EXPECT_EQ(r.vantrel.spotIgnitionDelay, 5);
             EXPECT_DOUBLE_EQ(r.vantrel.minimumSpotDistance, 90);
             EXPECT_EQ(r.vantrel.accelerationOn, 0);
             EXPECT_EQ(r.vantrel.fillBarriers, 0);
             EXPECT_EQ(r.vantrel.rosAdjustFile, "/a/rate adjust.adj");
             EXPECT_DOUBLE_EQ(r.inputs.foliarMoisture, 110);
             EXPECT_EQ(r.outputs.crownFireMethod, 0);
             EXPECT_EQ(r.inputs.customFuelsFile, "/c/custom.fmd");
             // No separate line says that custom fuels are used; a file name is enough to turn
             // them on.
             EXPECT_TRUE(r.inputs.useCustomFuels);
             EXPECT_EQ(r.vantrel.ignitionFile, "/i/ign.shp");
             EXPECT_EQ(r.vantrel.barrierFile, "/i/bar.shp");
             EXPECT_EQ(r.vantrel.outFlameLength + r.vantrel.outCrownFire + r.vantrel.outArrival, 2);
         }},
        {3,
         "Vantrel-Inputs-File-Version-1\nGRIDDED_WINDS_GENERATE: yes\nGRIDDED_WINDS_RESOLUTION: 150\n"
         "GRIDDED_WINDS_DIURNAL: YES\nVANTREL_BURN_PERIODS: 1\n7 15 1300 1800\n"
         "CONDITIONING_PERIOD_START: 7 14 1400\nWEATHER_DATA: 3\n7 14 0 600 1500 50 90 80 20 1500\n"
         "7 15 0 600 1500 50 90 80 20 1500\n7 16 0 600 1500 50 90 80 20 1500\nWEATHER_DATA_UNITS: English\n"
         "WIND_DATA: 3\n7 14 1200 5 270 10\n7 15 1200 5 270 10\n7 16 1200 5 270 10\n",
         [this](const CRun& r) {
             // Generated winds are mode 4. The answers are written "yes" and "YES" in the text,
             // and both are taken.
             EXPECT_EQ(r.inputs.windMode, 4);
             EXPECT_EQ(r.inputs.griddedWindResolution, 150);
             EXPECT_TRUE(r.inputs.diurnal);
             EXPECT_EQ(r.vantrel.burnPeriods, (std::vector<BurnPeriod>{{7, 15, 13, 18}}));
             // The daily data end as one stream, and the period ends with the last burn period.
             EXPECT_EQ(r.inputs.weatherStreamFile, path + ".wxs");
             EXPECT_TRUE(r.inputs.weatherFile.empty());
             // With daily data the start keyword is used, 7 14 1400, whereas an embedded stream
             // replaces it with its first record. The year 2018 comes from the import, as the text
             // gives none.
             EXPECT_EQ(r.inputs.conditioningStart, OleDateTime(2018, 7, 14, 14, 0, 0));
             EXPECT_EQ(r.inputs.conditioningEnd, OleDateTime(2018, 7, 15, 18, 0, 0));
         }},
        {5, "#Run Log for MTT run: m\nMTT_IGNITION_FILE: /i/one fire.shp\n#MTT_CONTOUR\n",
         [](const CRun& r) {
             // An ignition file gives source 0; the random kinds give 2 or 3.
             EXPECT_EQ(r.mtt.ignitionSource, 0);
             EXPECT_EQ(r.mtt.ignitionFile, "/i/one fire.shp");
             EXPECT_EQ(r.mtt.outContour, 1);
         }},
        {6,
         "#Run Log for MTT Random Ignitions run: r\n#FireListFile: /f/fire list.txt\n#NumFires: 40\n"
         "MTT_SIM_TIME: 240\n#SORVIK_PERIMETERS\n#SORVIK_FLP_METRIC\n#SORVIK_FIRE_SIZE_LIST\n",
         [](const CRun& r) {
             // The fire list decides the source, but the number of fires is still read and kept
             // beside it.
             EXPECT_EQ(r.mtt.ignitionSource, 3);
             EXPECT_EQ(r.mtt.fireListFile, "/f/fire list.txt");
             EXPECT_EQ(r.mtt.randomIgnitionCount, 40);
             EXPECT_DOUBLE_EQ(r.mtt.simulationTime, 240);
             EXPECT_EQ(r.mtt.outPerimeters + r.mtt.outFlpMetric + r.mtt.outFireSizeList, 3);
             // The metric marker must not select its English counterpart.
             EXPECT_EQ(r.mtt.outBurnProbabilities + r.mtt.outFlpEnglish, 0);
         }},
        {7,
         "#Run Log for TOM run: t\nMTT_SIM_TIME: 500\nTREAT_FRACTION: 0.25\nTREAT_DIMENSION: 150\n"
         "TREAT_ITERATIONS: 3\nTREAT_IDEAL_LANDSCAPE: /l/ideal land.lcp\n#TOM_OPPORTUNITIES\n#TOM_CONTOUR\n",
         [](const CRun& r) {
             // The text does give MTT_SIM_TIME: 500. It is not read for this kind, so the field
             // keeps its default of 0.
             EXPECT_DOUBLE_EQ(r.mtt.simulationTime, 0);
             EXPECT_DOUBLE_EQ(r.treat.treatmentFraction, 0.25);
             EXPECT_DOUBLE_EQ(r.treat.treatmentDimension, 150);
             EXPECT_EQ(r.treat.iterations, 3);
             EXPECT_EQ(r.treat.idealLandscapeFile, "/l/ideal land.lcp");
             EXPECT_EQ(r.treat.outOpportunities + r.treat.outContour + r.treat.outTreatment, 2);
         }},
        {8, "#Run Log for VANTREL run: v\nRAWS_FILE: /w/my stream.wxs\n#VANTREL_SPOT_LIST\n",
         [](const CRun& r) {
             EXPECT_TRUE(r.isVantrelRun);
             // A stream given by name is used where it is, and the run does not get a copy under
             // path plus .wxs.
             EXPECT_EQ(r.inputs.weatherStreamFile, "/w/my stream.wxs");
             EXPECT_TRUE(r.inputs.useWeatherStream);
             EXPECT_EQ(r.vantrel.outSpotList, 1);
         }},
        {9,
         "#Run Log for SpatialZelom run: z\nZELOM_Fuelbeds_File: /z/fuelbeds.csv\nZELOM_Region: Pacific "
         "West\n"
         "ZELOM_Season: Summer\nZELOM_Percent_Foliage_Branch_Consumed: 50\nZELOM_10_Hour_FM: 12.5\n"
         "ZELOM_1000_Hour_FM: 30\nZELOM_10_Hour_File: /z/ten.tif\nZELOM_10_Hour_Layer_Number: 2\n"
         "ZELOM_Limiting_Shapefile: /z/limit area.shp\nZELOM_Use_Expanded_Emissions: 1\n"
         "ZELOM_Duff_1000_Hour_x_3: 1\nZELOM_Moisture_Precision: 2\nZELOM_10_Percent_Duff_Moisture: 1\n"
         "ZELOM_Use_Consumption_Equations: 1\nZELOM_FLAMING_CO:\n#WARNINGS_LOG: 1\n",
         [](const CRun& r) {
             EXPECT_TRUE(r.isSpatialZelomRun);
             EXPECT_FALSE(r.isVantrelRun);
             const SpatialZelomInputs& z = r.zelom;
             EXPECT_EQ(z.fuelbedDefinitionFile, "/z/fuelbeds.csv");
             // The region holds a blank, so it has to be read as the rest of the line.
             EXPECT_EQ(z.region, "Pacific West");
             EXPECT_EQ(z.season, "Summer");
             EXPECT_EQ(z.percentFoliageBranchConsumed, 50);
             EXPECT_DOUBLE_EQ(z.tenHourMoisture, 12.5);
             EXPECT_DOUBLE_EQ(z.thousandHourMoisture, 30);
             EXPECT_EQ(z.tenHourFile, "/z/ten.tif");
             EXPECT_EQ(z.tenHourBand, 1);
             EXPECT_EQ(z.limitingShapefile, "/z/limit area.shp");
             // The opposite of the 0 in the test above: a 1 in the file turns the legacy emissions
             // off.
             EXPECT_FALSE(z.useLegacyEmissions);
             EXPECT_TRUE(z.duffFromThousandHour && z.duffTenPercentMinimum && z.useConsumptionEquations);
             EXPECT_EQ(z.moisturePrecision, 2);
             // ZELOM_FLAMING_CO is the beginning of ZELOM_FLAMING_CO2, and yet exactly one output
             // is selected.
             EXPECT_EQ(z.selectedOutputs.size(), 1u);
             EXPECT_TRUE(z.writeWarningsLog);
             EXPECT_FALSE(z.writeStatisticsCsv);
         }},
        {10, "#Vantrel Timings File\nVANTREL_TIMESTEP: 20\nVANTREL_BARRIER_FILE: /b/line.shp\n",
         [](const CRun& r) {
             EXPECT_TRUE(r.isVantrelRun);
             EXPECT_DOUBLE_EQ(r.vantrel.timeStep, 20);
             EXPECT_EQ(r.vantrel.barrierFile, "/b/line.shp");
         }},
    };
    // Files are not removed between these cases. That holds while kind 3 is the only one with data
    // blocks; a second one would find the .wtr, .wnd and .wxs files of the first.
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        CRun run;
        ASSERT_EQ(ReadImportSettings(Lines(c.text), path, run), c.kind);
        c.check(run);
        // Every line of these files is read.
        EXPECT_EQ(ImportFileWarnings(c.text, c.kind), std::vector<std::string>());
    }
}

// The import finds a setting's line by the engines' rule: any letters, blanks before the colon,
// indentation, and of two lines the last, which its warning names; a number is read alone, as the
// engines read it. A fire-effects file keeps its keys' letters and allows the same blanks.
TEST_F(RunImportReader, SettingsAreFoundAndReadAsTheEnginesReadThem) {
    const std::string basic = "Quenlor-Inputs-File-Version-1\nNUMBER_PROCESSORS: 2\n";
    const std::string growth = "Vantrel-Inputs-File-Version-1\nVANTREL_DISTANCE_RES: 60\n";
    const std::string effects = "#Run Log for SpatialZelom run: z\nZELOM_Region: InteriorWest\n";
    const struct {
        std::string name, text;
        std::function<void(const CRun&)> check;
        std::vector<std::string> warnings;
    } cases[] = {
        {"blank before the colon",
         basic + "WIND_SPEED : 15\n",
         [](const CRun& r) { EXPECT_EQ(r.inputs.windSpeed, 15); },
         {}},
        {"other letters",
         basic + "wind_speed: 15\n",
         [](const CRun& r) { EXPECT_EQ(r.inputs.windSpeed, 15); },
         {}},
        {"indented",
         basic + "  WIND_SPEED: 15\n",
         [](const CRun& r) { EXPECT_EQ(r.inputs.windSpeed, 15); },
         {}},
        {"tab, letters, no blank after the colon",
         basic + "\tWind_Speed :15\n",
         [](const CRun& r) { EXPECT_EQ(r.inputs.windSpeed, 15); },
         {}},
        {"such a line, then the line as written",
         basic + "WIND_SPEED : 15\nWIND_SPEED: 40\n",
         [](const CRun& r) { EXPECT_EQ(r.inputs.windSpeed, 40); },
         {"Line 4: \"WIND_SPEED: 40\" gives a setting line 3 gave already; line 4 is used."}},
        {"the line as written, then such a line",
         basic + "WIND_SPEED: 40\nwind_speed : 15\n",
         [](const CRun& r) { EXPECT_EQ(r.inputs.windSpeed, 15); },
         {"Line 4: \"wind_speed : 15\" gives a setting line 3 gave already; line 4 is used."}},
        {"outputs and markers in other letters, indented",
         basic + "  flamelength:\n Intensity :\n  #spread_vectors\n",
         [](const CRun& r) {
             // Output keywords and # markers follow the same loose matching as settings do:
             // letters, indentation and a blank before the colon make no difference.
             EXPECT_TRUE(r.outputs.flameLength);
             EXPECT_TRUE(r.outputs.intensity);
             EXPECT_TRUE(r.outputs.spreadVectors);
             EXPECT_FALSE(r.outputs.spreadRate);
         },
         {}},
        {"units with their name, a word in other letters",
         basic + "wind_speed_units: 1 (km/h @ 10m)\n crown_fire_method : Finney\n",
         [](const CRun& r) {
             // Words after the number, here the name of the unit in brackets, do not spoil it. A
             // second number does, as the next case shows.
             EXPECT_EQ(r.inputs.windSpeedUnits, 1);
             EXPECT_EQ(r.outputs.crownFireMethod, 0);
         },
         {}},
        // Refused by every runner, so not read here either: the sheet keeps its default.
        {"a number with another after it",
         basic + "WIND_SPEED: 4 0\nFOLIAR_MOISTURE_CONTENT: 90 5\n",
         [](const CRun& r) {
             // 0 and 100 are the values of a new CRun. Reading only the first number would give 4
             // and 90, where 40 may have been meant.
             EXPECT_EQ(r.inputs.windSpeed, 0);
             EXPECT_DOUBLE_EQ(r.inputs.foliarMoisture, 100);
         },
         {}},
        {"two signs",
         basic + "WIND_DIRECTION: +-1\nFOLIAR_MOISTURE_CONTENT: +-90\n",
         [](const CRun& r) {
             // The mode is checked as well as the direction, because a negative direction can be a
             // code that changes the mode, as -2 does in the basic log test.
             EXPECT_EQ(r.inputs.windDirection, 0);
             EXPECT_EQ(r.inputs.windMode, 0);
             EXPECT_DOUBLE_EQ(r.inputs.foliarMoisture, 100);
         },
         {}},
        {"fire growth",
         growth + "vantrel_timestep : 60\n  VANTREL_Perimeter_Res: 45\n",
         [](const CRun& r) {
             EXPECT_DOUBLE_EQ(r.vantrel.timeStep, 60);
             EXPECT_DOUBLE_EQ(r.vantrel.perimeterResolution, 45);
         },
         {}},
        {"fire effects: blanks before the colon and indentation",
         effects + "ZELOM_Season : Winter\n  ZELOM_Percent_Foliage_Branch_Consumed: 40\n ZELOM_TOTAL_CO :\n",
         [](const CRun& r) {
             // The keys are written here in their own letters; only the blanks vary.
             EXPECT_EQ(r.zelom.season, "Winter");
             EXPECT_EQ(r.zelom.percentFoliageBranchConsumed, 40);
             EXPECT_EQ(r.zelom.selectedOutputs, std::vector<int>{5});
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRun run;
        const ImportFileLines file = Lines(c.text);
        // The cases use three different headers, so any kind will do; a header that is not known
        // would give -1.
        ASSERT_GE(ReadImportSettings(file, path, run), 0);
        c.check(run);
        // Runs for the cases without a warning too: an empty list there proves that a loosely
        // written line is accepted without comment.
        EXPECT_EQ(ImportFileWarnings(c.text, ImportFileKind(file.Lines().front())), c.warnings);
    }
}

// A data block given twice, which the runners refuse: the import reads the last, as it reads the
// last line of a setting, and its warning says which.
TEST_F(RunImportReader, ADataBlockGivenTwiceIsReadFromItsLastLineAndSaidSo) {
    const std::string growth = "Vantrel-Inputs-File-Version-1\nVANTREL_TIMESTEP: 30\n";
    // The end line is what makes the import use a stream block at all; without it the weather case
    // would write no .wxs file.
    const std::string basic = "Quenlor-Inputs-File-Version-1\nCONDITIONING_PERIOD_END: 7 5 2300\n";
    const struct {
        std::string name, text;
        std::function<void(const CRun&)> check;
        std::string warning;
    } cases[] = {
        {"burn periods",
         growth + "VANTREL_BURN_PERIODS: 1\n8 12 1000 1959\nVANTREL_BURN_PERIODS: 1\n8 13 1000 1959\n",
         [](const CRun& r) {
             // The period of 12 August from the first block is dropped, not joined to the second:
             // one entry is left.
             EXPECT_EQ(r.vantrel.burnPeriods, (std::vector<BurnPeriod>{{8, 13, 10, 20}}));
         },
         "Line 5: \"VANTREL_BURN_PERIODS: 1\" gives a data block line 3 gave already; the import reads the "
         "block of line 5, and the runners refuse the file."},
        {"weather stream",
         basic + RawsBlock(2, 1) +
             "RAWS: 2\n2019 7 5 0 70 30 0.00 5 180 10\n2019 7 5 100 70 30 0.00 5 180 10\n",
         [this](const CRun& r) {
             // The first block starts on 1 July, so a start on 5 July shows that the second was
             // read.
             EXPECT_EQ(r.inputs.conditioningStart, OleDateTime(2019, 7, 5, 0, 0, 0));
             const auto written = platform::ReadAllLines(path + ".wxs");
             ASSERT_TRUE(written);
             // Three header lines and two records. The second block begins at its RAWS line
             // without an elevation or units line, yet the stream written has all three header
             // lines, which puts the first record at index 3.
             ASSERT_EQ(written->size(), 5u);
             EXPECT_EQ((*written)[3], "2019 7 5 0 70 30 0.00 5 180 10");
         },
         "Line 8: \"RAWS: 2\" gives a data block line 5 gave already; the import reads the block of line 8, "
         "and the runners refuse the file."},
        {"fuel moistures",
         basic + "FUEL_MOISTURES_DATA: 1\n0 3 4 5 70 100\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90\n",
         [this](const CRun& r) {
             EXPECT_EQ(r.inputs.fuelMoistureFile, path + ".fms");
             // The file holds one line, so the first block was neither written before it nor added
             // to it.
             EXPECT_EQ(*platform::ReadAllLines(path + ".fms"), std::vector<std::string>{"0 6 7 8 60 90"});
         },
         "Line 5: \"FUEL_MOISTURES_DATA: 1\" gives a data block line 3 gave already; the import reads the "
         "block of line 5, and the runners refuse the file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Done before each case, so that a check cannot pass on a file from an earlier case and
        // the import finds nothing to ask about. Removing a file that is not there is no error.
        fs::remove(path + ".wxs");
        fs::remove(path + ".fms");
        CRun run;
        const ImportFileLines file = Lines(c.text);
        ASSERT_GE(ReadImportSettings(file, path, run), 0);
        c.check(run);
        // Expects exactly one warning: the records of the dropped block are not named one by one
        // as lines that nothing reads.
        EXPECT_EQ(ImportFileWarnings(c.text, ImportFileKind(file.Lines().front())),
                  std::vector<std::string>{c.warning});
    }
}

// What the import passes over is named as the engines name it: a keyword neither an engine nor the
// import reads, an output given again or with a value; in a fire-effects log, what its engine would
// refuse.
TEST(RunImportWarnings, LinesNotReadAsWrittenAreNamedWithTheirNumbers) {
    const struct {
        // Given directly, since these cases need neither a file on disk nor a run.
        int kind;
        // Matching differs by kind. In the basic file "wind_speed : 40" counts as a second
        // WIND_SPEED, while in the fire-effects log ZELOM_Duff_Fm is not ZELOM_Duff_FM and is
        // named as no setting. ZELOM_TOTAL_C02, with a zero for the letter, is no output either.
        std::string text;
        std::vector<std::string> warnings;
    } cases[] = {
        {0,
         "Quenlor-Inputs-File-Version-1\r\nWIND_SPEDE: 40\r\nFLAMELENGTH:\r\nFLAMELENGTH: 1\r\n"
         "MAXSPOT: yes\r\nWIND_SPEED: 15\r\nwind_speed : 40\r\n",
         {"Line 2: \"WIND_SPEDE: 40\" names nothing an engine reads; the line is not used.",
          "Line 4: \"FLAMELENGTH: 1\" selects an output line 3 selected already.",
          "Line 5: \"MAXSPOT: yes\" gives an output a value; the value is not read and the output is "
          "selected.",
          // The import takes a setting's last line, as the engines do.
          "Line 7: \"wind_speed : 40\" gives a setting line 6 gave already; line 7 is used."}},
        // Log lines are comments; weather files by name are the import's own keywords.
        {4,
         "#Run Log for Quenlor run: r\n#Landscape File: a.lcp\nRAWS_FILE: a.wxs\nWEATHER_FILE: a.wtr\n"
         "WIND_FILE: a.wnd\nRAWS: 1\n2019 7 1 1300 70 30 0.00 5 180 10\nMTT_RESOLUTIN: 30\n",
         {"Line 8: \"MTT_RESOLUTIN: 30\" names nothing an engine reads; the line is not used."}},
        {3,
         "Vantrel-Inputs-File-Version-1\nVANTREL_BURN_PERIODS: 1\n7 15 1300 1800\nVANTREL_TIME_STEP: 30\n",
         {"Line 4: \"VANTREL_TIME_STEP: 30\" names nothing an engine reads; the line is not used."}},
        {9,
         "#Run Log for SpatialZelom run: z\n#Run Completed: today\nZELOM_Duff_Fm: 150.00\nZELOM_Regoin: X\n"
         "ZELOM_TOTAL_CO:\nZELOM_TOTAL_CO:\nZELOM_TOTAL_CO2: 1\nZELOM_TOTAL_C02:\n#STATS_CSV:\n"
         "ZELOM_Season: Summer\nZELOM_Season : Winter\n",
         {"Line 3: \"ZELOM_Duff_Fm: 150.00\" names no setting of the fire-effects inputs file",
          "Line 4: \"ZELOM_Regoin: X\" names no setting of the fire-effects inputs file",
          "Line 6: \"ZELOM_TOTAL_CO:\" selects an output line 5 selected already",
          "Line 7: \"ZELOM_TOTAL_CO2: 1\" gives an output a value",
          "Line 8: \"ZELOM_TOTAL_C02:\" names no output of the run",
          "Line 11: \"ZELOM_Season : Winter\" gives a setting line 10 gave already; line 11 is used."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compares whole lists, so a missing, an extra or a misplaced warning fails. The order is
        // that of the lines in the text.
        EXPECT_EQ(ImportFileWarnings(c.text, c.kind), c.warnings);
    }
}

} // namespace
