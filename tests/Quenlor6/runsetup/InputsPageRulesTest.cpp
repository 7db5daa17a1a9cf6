// The inputs page's rules: loading and applying, conditioning period against the stream, wind
// controls, checks and the file commands.

#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "RunSetupTestSupport.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/FileCheckers.h"
#include "platform/core/TextLines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::OleDateTime;

namespace {

class ScriptedDialogs : public InputsPageDialogs {
public:
    // Empty stands for a cancelled dialog.
    std::optional<FuelMoistureColumns> moistures = FuelMoistureColumns{6, 7, 8, 60, 90, 16};
    bool zephyrionOk = true;
    std::optional<FuelMoistureColumns> AskDefaultMoistures() override { return moistures; }
    // Only the OK or Cancel answer is simulated; the run handed over is left as it is.
    bool ShowZephyrionOptions(CRun&) override { return zephyrionOk; }
};

class InputsPageTest : public RunSetupTest {
protected:
    InputsPageTest() { sheet.SetRun(&run); }
    // The page as shown: a window, then OnInitDialog.
    RunInputsPageRules& Show() {
        // Setting the run again loads its present fields, so a test can change the run and call
        // Show a second time.
        sheet.SetRun(&run);
        // The window and dialogs have to be in place before InitPage, which sets up the controls.
        page().AttachWindow(&window, &dialogs);
        page().InitPage();
        sheet.InitSheet();
        return page();
    }
    RunInputsPageRules& page() { return sheet.inputsPage; }

    RunSheetRules sheet;
    NullWindow window;
    ScriptedDialogs dialogs;
};

} // namespace

// The stored times are held inside the stream by day, then hour, then minute. On the stream's
// first day 04:00 moves to hour 13, while 13:20 already has that hour and has its minute raised to
// 45. 04:00 on the second day lies inside the stream and stays.
TEST_F(InputsPageTest, StartAndEndAreClampedToTheStreamOnOpening) {
    const std::string stream = Write("s.wxs", StreamText(Hourly(2024, 6, 5, 13, 45, 27))); // to 6 June 15:45
    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile = stream;
    struct Case {
        OleDateTime stored;
        OleDateTime shown;
    };
    const Case cases[] = {
        {OleDateTime(2024, 6, 5, 4, 0, 0), OleDateTime(2024, 6, 5, 13, 0, 0)},
        {OleDateTime(2024, 6, 5, 13, 20, 0), OleDateTime(2024, 6, 5, 13, 45, 0)},
        {OleDateTime(2024, 6, 6, 4, 0, 0), OleDateTime(2024, 6, 6, 4, 0, 0)},
        // Only the day of the year is compared.
        {OleDateTime(2023, 6, 6, 10, 0, 0), OleDateTime(2023, 6, 6, 13, 0, 0)}, // 6 June 2023 is day 157 too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.Format());
        run.inputs.conditioningStart = c.stored;
        // The end is past the last record at 15:45. The hour is brought down to 15 and the minutes
        // become 0, so 15:00 is expected and not 15:45.
        run.inputs.conditioningEnd = OleDateTime(2024, 6, 6, 18, 30, 0);
        Show();
        // In the last case the year stays 2023. 6 June 2023 is day 157, as is 5 June in the leap
        // year 2024, so the time is treated as one on the stream's first day and 10:00 becomes
        // 13:00.
        EXPECT_EQ(page().start, c.shown) << page().start.Format();
        EXPECT_EQ(page().end, OleDateTime(2024, 6, 6, 15, 0, 0)) << page().end.Format();
        EXPECT_TRUE(page().controls.pickersEnabled);
        EXPECT_TRUE(page().controls.pickerRangeSet);
    }
}

TEST_F(InputsPageTest, AnUnusableStreamPeriodDisablesThePickers) {
    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = true;
    // One record gives no period, since a first and a last time are both needed.
    run.inputs.weatherStreamFile = Write("one.wxs", StreamText({{2024, 6, 5, 1300}}));
    Show();
    EXPECT_FALSE(page().controls.pickersEnabled);
    const int hour = OleDateTime::GetCurrentTime().GetHour();
    // 30 December 1899 is day zero of OLE dates and marks that no time is set; the hour shown
    // beside it is the current one.
    EXPECT_EQ(page().start, OleDateTime(1899, 12, 30, hour, 0, 0));
    EXPECT_EQ(page().end, OleDateTime(1899, 12, 30, hour, 0, 0));
}

TEST_F(InputsPageTest, InvalidFuelTypesForceFixedMoistures) {
    CQuenlor2WorkArea area;
    area.FuelTypesValid = false;
    run.analysisArea = &area;
    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = true;
    Show();
    // Already in the run, even if the sheet is then cancelled.
    EXPECT_TRUE(run.inputs.noConditioning);
    EXPECT_FALSE(run.inputs.useWeatherStream);
    EXPECT_FALSE(page().controls.streamRadioEnabled);
    EXPECT_TRUE(page().controls.fixedChecked);
    // The area is local to this test while the run belongs to the fixture, so the pointer is
    // cleared before the area goes.
    run.analysisArea = nullptr;
}

TEST_F(InputsPageTest, AllFourSpeedUnitsAreKept) {
    for (int units : {0, 1, 2, 3}) {
        run.inputs.windSpeedUnits = units;
        Show();
        EXPECT_EQ(page().windSpeedUnitsSelection, units);
        page().MarkChanged();
        page().ApplyToRun();
        EXPECT_EQ(run.inputs.windSpeedUnits, units);
    }
    // A value outside 0 to 3 matches no choice, and applying the page then writes -1 for no
    // selection.
    run.inputs.windSpeedUnits = 7;
    Show();
    page().ApplyToRun();
    EXPECT_EQ(run.inputs.windSpeedUnits, -1);
}

// Applying does not need the changed mark: the fields are set directly here and still reach the
// run.
TEST_F(InputsPageTest, ApplyWritesTheRunFields) {
    Show();
    page().name = "Ridge";
    page().windMode = 0;
    page().azimuth = 225;
    page().windSpeed = 15;
    page().foliarMoisture = 95.5;
    page().crownFireMethodSelection = 1;
    page().ApplyToRun();
    EXPECT_EQ(run.name, "Ridge");
    EXPECT_EQ(run.inputs.windDirection, 225);
    // In mode 0 the azimuth goes both to the inputs and to the run's own wind value.
    EXPECT_EQ(run.windDirectionValue, 225.0);
    EXPECT_EQ(run.windSpeedValue, 15.0);
    EXPECT_EQ(run.inputs.foliarMoisture, 95.5);
    EXPECT_EQ(run.outputs.crownFireMethod, 1);
    EXPECT_EQ(run.SetSkipConditioning(-1), 1);
    page().windMode = 1;
    page().ApplyToRun();
    // In mode 1 the run's single wind direction does not apply and becomes -1, although the page
    // still holds 225.
    EXPECT_EQ(run.windDirectionValue, -1.0);
}

// One page goes through the modes in turn, so each click must also undo the mode before it: after
// mode 2, mode 3 has to switch the grid file controls off and the azimuth and speed on again.
TEST_F(InputsPageTest, WindControlsFollowTheMode) {
    struct Case {
        int mode;
        bool azimuth, speed, files, zephyrion;
        const char* label;
    };
    const Case cases[] = {
        {0, true, true, false, false, "Azimuth (Degrees):"},
        {1, true, true, false, false, "Default Wind Azimuth (Degrees):"},
        {2, false, false, true, false, "Azimuth (Degrees):"},
        {3, true, true, false, false, "Default Wind Azimuth (Degrees):"},
        {4, true, true, false, true, "Azimuth (Degrees):"},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        page().OnWindModeClicked(c.mode);
        EXPECT_EQ(page().controls.azimuthEnabled, c.azimuth);
        EXPECT_EQ(page().controls.windSpeedEnabled, c.speed);
        EXPECT_EQ(page().controls.directionFileEnabled, c.files);
        EXPECT_EQ(page().controls.speedFileEnabled, c.files);
        EXPECT_EQ(page().controls.zephyrionEnabled, c.zephyrion);
        EXPECT_EQ(page().controls.azimuthLabel, c.label);
    }
}

TEST_F(InputsPageTest, GriddedWindsNeedBothGrids) {
    // The moisture file and the crown fire method are filled in so that the missing grids are the
    // only reason left for a refusal.
    run.inputs.fuelMoistureFile = Write("m.fms", "0 6 7 8 60 90 16\n");
    run.outputs.crownFireMethod = 0;
    run.inputs.windMode = 2;
    Show();
    EXPECT_FALSE(page().CheckInputs());
    // The run is changed without another Show and CheckInputs sees it, so the grid paths are read
    // from the run and not from the page.
    run.inputs.windSpeedGridFile = "speed.asc";
    EXPECT_FALSE(page().CheckInputs());
    run.inputs.windSpeedGridFile.clear();
    run.inputs.windDirectionGridFile = "direction.asc";
    EXPECT_FALSE(page().CheckInputs());
    run.inputs.windSpeedGridFile = "speed.asc";
    // The test writes neither grid file: this check asks only that both paths are given. What a
    // grid holds is checked when it is chosen.
    EXPECT_TRUE(page().CheckInputs());
}

TEST_F(InputsPageTest, CheckInputsOfConditionedRuns) {
    run.inputs.fuelMoistureFile = Write("m.fms", "0 6 7 8 60 90 16\n");
    run.outputs.crownFireMethod = 0;
    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = true;
    // Six hourly records, 13:00 to 18:00, with the period from 13:00 to 17:00 inside them.
    run.inputs.weatherStreamFile = Write("s.wxs", StreamText(Hourly(2024, 6, 5, 13, 0, 6)));
    run.inputs.conditioningStart = OleDateTime(2024, 6, 5, 13, 0, 0);
    run.inputs.conditioningEnd = OleDateTime(2024, 6, 5, 17, 0, 0);
    Show();
    EXPECT_TRUE(page().CheckInputs());
    // The start is changed on the page alone, so the times compared are the page's and need no
    // apply first. 17:30 is half an hour after the end.
    page().start = OleDateTime(2024, 6, 5, 17, 30, 0);
    EXPECT_FALSE(page().CheckInputs());
    // Comparing the whole list also shows that the successful check before it gave no message.
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error: Start day/time later than end day/time."});

    // An empty moisture path fails without a message.
    ui->Clear();
    page().fuelMoistureFile.clear();
    EXPECT_FALSE(page().CheckInputs());
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(InputsPageTest, WeatherStreamRadio) {
    Show();
    EXPECT_TRUE(page().controls.fixedChecked);
    EXPECT_FALSE(page().controls.pickersEnabled);
    // The one radio button sets two fields, noConditioning off and useWeatherStream on, and the
    // change is marked.
    page().OnWeatherStreamClicked();
    EXPECT_EQ(page().noConditioning, 0);
    EXPECT_EQ(page().useWeatherStream, 1);
    EXPECT_TRUE(page().controls.streamChecked);
    EXPECT_TRUE(page().controls.wxsButtonEnabled);
    EXPECT_TRUE(page().IsChanged());

    // Clicking it again changes nothing.
    page().ApplyToRun();
    page().OnWeatherStreamClicked();
    EXPECT_FALSE(page().IsChanged());

    // Going back to fixed moistures must also grey the stream button and the pickers.
    page().OnFixedMoisturesClicked();
    EXPECT_EQ(page().noConditioning, 1);
    EXPECT_FALSE(page().controls.streamChecked);
    EXPECT_FALSE(page().controls.wxsButtonEnabled);
    EXPECT_FALSE(page().controls.pickersEnabled);
}

TEST_F(InputsPageTest, MenuItemsNeedAPathAndAnEditor) {
    Show();
    EXPECT_FALSE(page().controls.editFmsEnabled);
    EXPECT_FALSE(page().controls.editFmdEnabled);
    EXPECT_FALSE(page().controls.editWxsEnabled);
    // Creating a moisture file needs no editor, because the page can save the default text itself.
    EXPECT_TRUE(page().controls.createFmsEnabled);

    // The hooks are global, so a copy is kept to restore; otherwise the replaced editors would
    // reach the tests that run after this one.
    RunSetupHooks saved = GetRunSetupHooks();
    GetRunSetupHooks().editTextFile = [](const TextEditorRequest&) { return TextEditorResult{}; };
    GetRunSetupHooks().editWeatherStream = [](StreamEditorRequest&) { return StreamEditorResult{}; };
    GetRunSetupHooks().askRecordDates = [] { return std::optional<RecordDates>(); };
    page().UpdateMenuStates();
    // The editor is there now but the path is still empty, and editing needs both. Creating a
    // stream needs no path.
    EXPECT_FALSE(page().controls.editFmsEnabled);
    EXPECT_TRUE(page().controls.createWxsEnabled);
    page().fuelMoistureFile = "a.fms";
    page().customFuelsFile = "a.fmd";
    page().weatherStreamFile = "a.wxs";
    page().UpdateMenuStates();
    EXPECT_TRUE(page().controls.editFmsEnabled);
    EXPECT_TRUE(page().controls.editFmdEnabled);
    EXPECT_TRUE(page().controls.editWxsEnabled);
    // The paths stay set while the hooks go, which leaves the missing editors as the only cause of
    // the grey items below.
    GetRunSetupHooks() = saved;

    // Without the editors their items stay grey whatever the paths.
    page().UpdateMenuStates();
    EXPECT_FALSE(page().controls.editFmsEnabled);
    EXPECT_FALSE(page().controls.createWxsEnabled);
}

TEST_F(InputsPageTest, OpeningMoistureAndFuelFiles) {
    Show();
    // Cancelling the moisture file still marks the page changed; the custom fuels do not.
    page().OpenFmd();
    EXPECT_FALSE(page().IsChanged());
    page().OpenFms();
    EXPECT_TRUE(page().IsChanged());
    // Clears the mark left by the cancelled moisture file.
    page().ApplyToRun();

    // Five entries: a model number and four moistures, one short of the smallest line allowed.
    const std::string bad = Write("bad.fms", "1 6 7 8 60\n");
    ui->paths.push_back(bad);
    page().OpenFms();
    EXPECT_TRUE(page().fuelMoistureFile.empty());
    // ASSERT and not EXPECT, since the next line indexes the list and must not run when it is
    // empty.
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "The file:\n" + bad +
                                     " is not a valid FMS file.\nFirst Error:\n"
                                     "Line 1: Wrong number of entries, must be six or seven per line");

    const std::string good = Write("good.fms", "0 6 7 8 60 90 16\n");
    ui->paths.push_back(good);
    page().OpenFms();
    EXPECT_EQ(page().fuelMoistureFile, good);

    const std::string badFmd = Write("bad.fmd", "nonsense\n");
    ui->Clear();
    ui->paths.push_back(badFmd);
    page().OpenFmd();
    EXPECT_TRUE(page().customFuelsFile.empty());
    ASSERT_EQ(ui->Messages().size(), 1u);
    // Only the beginning is compared, up to where the checker's own wording starts.
    EXPECT_EQ(
        ui->Messages()[0].rfind("The file:\n" + badFmd + " is not a valid FMD file.\nFirst Error:\n", 0), 0u);
}

// The page takes a fuel or moisture file only when the check its editor makes passes, and says
// which line is wrong in the editor's words; the editor is not opened on a refused file.
TEST_F(InputsPageTest, FuelFilesTheirEditorRefusesAreRefused) {
    Show();
    // Counts openings of the editor; it must still be 0 after the refused files.
    int edits = 0;
    RunSetupHooks saved = GetRunSetupHooks();
    GetRunSetupHooks().editTextFile = [&](const TextEditorRequest& request) {
        ++edits;
        return TextEditorResult{request.filePath, true};
    };
    struct Case {
        int command;
        const char* name;
        const char* text;
        const char* firstError;
    };
    const Case cases[] = {
        {ID_OPEN_FMD, "damaged.fmd",
         "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n"
         "15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n"
         "16 1 0.2x5 1 0 0 2000 1800 1500 1 0.3 8000 8000\n",
         "Line 3: Invalid number of fields, must be 13. Field 3, \"0.2x5\", is not a number."},
        {ID_OPEN_FMS, "repeated.fms", "0 6 7 8 60 90\n1 6 7 8 60 90\n1 5 6 7 60 90\n",
         "Line 3: Duplicate fuel model number: 1"},
        {ID_OPEN_FMS, "wet.fms", "0 6 7 8 60 90\n1 6 7 8 60 220\n",
         "Line 2: Invalid Live Woody Fuel Moisture: 220"},
        {ID_OPEN_FMS, "empty.fms", "",
         "No fuel moisture lines in the file: a line holds a fuel model number and five or six moistures, as "
         "whole numbers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        ui->Clear();
        ui->paths.push_back(path);
        // Goes through the menu command, so that the mapping from command to file kind is covered
        // as well.
        page().OnCommand(c.command);
        EXPECT_TRUE(page().customFuelsFile.empty());
        EXPECT_TRUE(page().fuelMoistureFile.empty());
        const bool moisture = c.command == ID_OPEN_FMS;
        EXPECT_EQ(ui->Messages(), std::vector<std::string>{"The file:\n" + path + " is not a valid " +
                                                           (moisture ? "FMS" : "FMD") +
                                                           " file.\nFirst Error:\n" + c.firstError});
    }
    EXPECT_EQ(edits, 0);
    GetRunSetupHooks() = saved;
}

TEST_F(InputsPageTest, OpeningAWeatherStream) {
    Show();
    page().OnWeatherStreamClicked();
    // 27 hourly records from 09:00 end 26 hours later, at 11:00 on the next day. The last argument
    // leaves the elevation out.
    const std::string noElevation = Write("s.wxs", StreamText(Hourly(2024, 7, 1, 9, 0, 27), false));
    ui->paths.push_back(noElevation);
    page().OpenWxs();
    // A missing elevation is only a warning: the stream is still taken, and its first and last
    // records become the period and the range of the pickers.
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Warning!: No elevation field in WXS file."});
    EXPECT_EQ(page().weatherStreamFile, noElevation);
    EXPECT_EQ(page().start, OleDateTime(2024, 7, 1, 9, 0, 0));
    EXPECT_EQ(page().end, OleDateTime(2024, 7, 2, 11, 0, 0));
    EXPECT_EQ(page().controls.rangeLast, OleDateTime(2024, 7, 2, 11, 0, 0));
    EXPECT_TRUE(page().controls.pickersEnabled);

    // A stream without a usable period: No leaves everything, Yes takes it without one.
    const std::string empty = Write("e.wxs", "RAWS_UNITS: English\nRAWS_ELEVATION: 10\n");
    ui->Clear();
    ui->paths.push_back(empty);
    ui->messageAnswers.push_back(platform::MsgResult::No);
    page().OpenWxs();
    EXPECT_EQ(page().weatherStreamFile, noElevation);
    ASSERT_EQ(ui->Messages().size(), 1u);
    const std::string question = ui->Messages()[0];
    const std::string tail =
        "\nThis needs to be fixed before the file can be used in a run.\n\nLoad WXS file anyway?";
    // Needed before substr: with a shorter question the unsigned subtraction would wrap round.
    ASSERT_GE(question.size(), tail.size());
    EXPECT_EQ(question.substr(question.size() - tail.size()), tail);

    ui->paths.push_back(empty);
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    page().OpenWxs();
    EXPECT_EQ(page().weatherStreamFile, empty);
    // The file is taken but has no period, so the pickers that were enabled by the earlier stream
    // go grey again.
    EXPECT_FALSE(page().controls.pickersEnabled);
}

// After "Load WXS file anyway? Yes" the sheet holds no times of the stream (the zero date); once
// the editor saves a stream that reads, or the sheet opens again on it, the sheet takes the
// stream's period.
TEST_F(InputsPageTest, AfterAnywayTheSheetTakesTheStreamsPeriodOnceItReads) {
    Show();
    page().OnWeatherStreamClicked();
    const std::string good = StreamText(Hourly(2024, 7, 1, 9, 0, 27)); // to 2 July 11:00
    std::string damaged = good;
    // Same length, so just one field of the first matching record becomes unreadable and the rest
    // of the stream stays good.
    damaged.replace(damaged.find("0.00"), 4, "0.0x");
    const std::string path = Write("fixed.wxs", damaged);
    const OleDateTime first(2024, 7, 1, 9, 0, 0), last(2024, 7, 2, 11, 0, 0);
    RunSetupHooks saved = GetRunSetupHooks();
    std::vector<StreamEditorRequest> requests;
    // The editor as it works: the times it is given, else its stream's first and last; the user
    // mends the record and saves.
    GetRunSetupHooks().editWeatherStream = [&](StreamEditorRequest& request) {
        // Copied, because the request belongs to the caller and is looked at after the editor has
        // returned.
        requests.push_back(request);
        // Mends the file at the same path before returning, so the page finds a readable stream
        // when it looks at it again.
        Write("fixed.wxs", good);
        StreamEditorResult result;
        result.ok = result.valid = true;
        result.filePath = path;
        result.conditioningStart = request.conditioningStart.IsValid() ? request.conditioningStart : first;
        result.conditioningEnd = request.conditioningEnd.IsValid() ? request.conditioningEnd : last;
        return result;
    };
    ui->paths.push_back(path);
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    page().OpenWxs();
    // Answering Yes opened the editor at once. The page had no period to hand over, so the request
    // carries an invalid start and the editor falls back on the stream's first record.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].conditioningStart.IsValid());
    EXPECT_EQ(page().start, first) << page().start.Format();
    EXPECT_EQ(page().end, last) << page().end.Format();
    EXPECT_TRUE(page().controls.pickersEnabled);

    // A run that kept the zero date opens on the period of its stream, now readable.
    const OleDateTime zero(1899, 12, 30, 10, 0, 0);
    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile = path;
    run.inputs.conditioningStart = zero;
    run.inputs.conditioningEnd = zero;
    // The ordinary clamp keeps a stored time that fits the stream. A zero date has nothing to
    // keep, so start and end go to the first and last records.
    Show();
    EXPECT_EQ(page().start, first) << page().start.Format();
    EXPECT_EQ(page().end, last) << page().end.Format();
    GetRunSetupHooks() = saved;
}

TEST_F(InputsPageTest, NewMoistureFileText) {
    // 91 and 98 are non-burnable fuel models and get no line. A line for model 0 is put first
    // although it is not in the list.
    const std::string text = BuildDefaultFmsText({6, 7, 8, 60, 90, 16}, {1, 13, 91, 98, 101, 204, 256});
    EXPECT_EQ(text, "0 6 7 8 60 90 16\n"
                    "1 6 7 8 60 90 16\n"
                    "13 6 7 8 60 90 16\n"
                    "101 6 7 8 60 90 16\n"
                    "204 6 7 8 60 90 16\n"
                    "256 6 7 8 60 90 16\n");
}

TEST_F(InputsPageTest, CreateMoistureFileWithoutTheEditorSavesIt) {
    Show();
    CQNL4Doc document;
    document.LandscapeFile = "sample.lcp";
    run.document = &document;
    std::string asked;
    // Stands in for reading the landscape's fuel models and records which file the page asked
    // about. 99 must be dropped like 91 and 98 above.
    page().fuelModelValues = [&](const std::string& landscape) {
        asked = landscape;
        return std::vector<int>{1, 2, 99};
    };
    const std::string target = PathOf("new.fms");
    // Without an editor the page asks where to save, and this is the answer.
    ui->paths.push_back(target);
    page().CreateFms();
    EXPECT_EQ(page().fuelMoistureFile, target);
    EXPECT_TRUE(page().IsChanged());
    const auto lines = platform::ReadAllLines(target);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(asked, "sample.lcp");
    EXPECT_EQ(*lines, (std::vector<std::string>{"0 6 7 8 60 90 16", "1 6 7 8 60 90 16", "2 6 7 8 60 90 16"}));
    // ReadAllLines gives lines without their endings, so the bytes are read to see the CR LF: 16
    // characters of text and 2 of line ending make 18.
    EXPECT_EQ(ReadBytes(target).substr(0, 18), "0 6 7 8 60 90 16\r\n");
    // What the page writes must pass the check it makes on a chosen file.
    EXPECT_TRUE(CheckFmsFile(target).passed);

    // Cancelling the moistures dialog does nothing.
    dialogs.moistures.reset();
    // Clears the mark of the first creation, so that a change made by the cancelled one would
    // show.
    page().ApplyToRun();
    page().CreateFms();
    EXPECT_FALSE(page().IsChanged());
    // The document is local to this test and the run outlives it.
    run.document = nullptr;
}

TEST_F(InputsPageTest, ZephyrionOptionsMarkTheChangeOnOk) {
    Show();
    dialogs.zephyrionOk = false;
    page().ZephyrionOptions();
    EXPECT_FALSE(page().IsChanged());
    dialogs.zephyrionOk = true;
    page().ZephyrionOptions();
    EXPECT_TRUE(page().IsChanged());
}

TEST_F(InputsPageTest, EditorsHandBackTheirFiles) {
    Show();
    RunSetupHooks saved = GetRunSetupHooks();
    std::vector<TextEditorRequest> requests;
    // The hook captures this by reference, so each new value below is what the next opening of the
    // editor returns.
    TextEditorResult answer;
    GetRunSetupHooks().editTextFile = [&](const TextEditorRequest& request) {
        requests.push_back(request);
        return answer;
    };
    const std::string fms = Write("edited.fms", "0 6 7 8 60 90 16\n");

    // The moisture file is taken only when the editor says its contents are valid.
    answer = {fms, false};
    page().EditFms();
    EXPECT_TRUE(page().fuelMoistureFile.empty());
    answer = {fms, true};
    page().EditFms();
    EXPECT_EQ(page().fuelMoistureFile, fms);
    EXPECT_TRUE(page().IsChanged());

    // The custom fuels file is taken as the moisture file is: valid in the editor and on disk.
    const std::string fmd = Write("fuels.fmd", "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n");
    answer = {fmd, false};
    page().EditFmd();
    EXPECT_TRUE(page().customFuelsFile.empty());
    EXPECT_EQ(requests.back().fileKind, EditorFileKindFmd);
    answer = {fmd, true};
    page().EditFmd();
    EXPECT_EQ(page().customFuelsFile, fmd);
    // Contents left unsaved in the editor: the file on disk is what the run gets, and it is checked.
    const std::string damaged = Write("damaged.fmd", "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n14 x\n");
    ui->Clear();
    answer = {damaged, true};
    page().EditFmd();
    EXPECT_EQ(page().customFuelsFile, fmd);
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"The file:\n" + damaged +
                                       " is not a valid FMD file.\nFirst Error:\nLine 2: Invalid number of "
                                       "fields, must be 13. Field 2, \"x\", is not a number."});

    // A new moisture file opens unsaved in the editor.
    ui->Clear();
    // An empty answer acts as a closed editor: only the request matters here, the default text
    // with one line for model 0 and one for model 5.
    answer = {};
    page().fuelModelValues = [](const std::string&) { return std::vector<int>{5}; };
    CQNL4Doc document;
    run.document = &document;
    page().CreateFms();
    run.document = nullptr;
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().fileKind, EditorFileKindFms);
    // No path and contentsChanged set: nothing is on disk yet, so the editor must treat the text
    // as unsaved.
    EXPECT_TRUE(requests.back().filePath.empty());
    EXPECT_TRUE(requests.back().contentsChanged);
    EXPECT_EQ(requests.back().contents, "0 6 7 8 60 90 16\n5 6 7 8 60 90 16\n");
    EXPECT_TRUE(ui->Calls().empty()); // no save dialog when the editor is there

    // The stream editor: its period and conditioning times are taken when the file is valid.
    const std::string stream = Write("e.wxs", StreamText(Hourly(2024, 8, 1, 0, 0, 30)));
    GetRunSetupHooks().editWeatherStream = [&](StreamEditorRequest& request) {
        EXPECT_EQ(request.run, &run);
        EXPECT_FALSE(request.burnMode);
        StreamEditorResult result;
        result.ok = true;
        result.filePath = stream;
        result.valid = true;
        result.conditioningStart = OleDateTime(2024, 8, 1, 2, 0, 0);
        result.conditioningEnd = OleDateTime(2024, 8, 1, 20, 0, 0);
        return result;
    };
    page().OnWeatherStreamClicked();
    page().EditWxs();
    EXPECT_EQ(page().weatherStreamFile, stream);
    EXPECT_EQ(page().start, OleDateTime(2024, 8, 1, 2, 0, 0));
    EXPECT_EQ(page().end, OleDateTime(2024, 8, 1, 20, 0, 0));
    EXPECT_TRUE(page().controls.pickersEnabled);
    // The hooks hold references to locals of this test and must be gone before those are.
    GetRunSetupHooks() = saved;
}

TEST_F(InputsPageTest, WindGridsAreCheckedBeforeTheyAreTaken) {
    Show();
    page().OnWindModeClicked(2);
    // Choosing the mode marked the page changed. Applying clears that, so the mark below can come
    // only from the grid commands.
    page().ApplyToRun();
    // A file that cannot be opened is refused with its message.
    ui->paths.push_back(PathOf("none.asc"));
    page().OnCommand(ID_OPEN_WIND_DIRECTION);
    EXPECT_TRUE(page().windDirectionGridFile.empty());
    // A refused file leaves neither a path nor a changed mark.
    EXPECT_FALSE(page().IsChanged());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error opening " + PathOf("none.asc")});

    const std::string grid = Write("speed.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n"
                                                "1 2\n3 4\n");
    ui->paths.push_back(grid);
    page().OnCommand(ID_OPEN_WIND_SPEED);
    // The grid must still open, but without an area its extent is compared with nothing, so this
    // small one passes.
    EXPECT_EQ(page().windSpeedGridFile, grid); // no analysis area to cover
    EXPECT_TRUE(page().IsChanged());
}

// A stream with a letter in one record and one cut short is named line by line before the page
// takes it; a FIFO is named as what it is.
TEST_F(InputsPageTest, AStreamThatDoesNotReadWholeIsNamedBeforeItIsTaken) {
    Show();
    page().OnWeatherStreamClicked();
    std::string text = StreamText(Hourly(2024, 7, 1, 9, 0, 6)); // records on lines 4 to 9
    const size_t line6 = text.find("2024 7 1 1100");
    text.replace(text.find("0.00", line6), 4, "0.0x0");
    // Keeps the 11 characters "2024 7 1 14" and drops the rest of the file, so the last record is
    // cut inside its hour and has no line ending. The position is looked up after the replacement,
    // which made the text one character longer.
    text.erase(text.find("2024 7 1 1400") + 11);
    const std::string damaged = Write("damaged.wxs", text);
    ui->paths.push_back(damaged);
    ui->messageAnswers.push_back(platform::MsgResult::No);
    page().OpenWxs();
    EXPECT_TRUE(page().weatherStreamFile.empty());
    // Both bad lines are named, not just the first, and the count follows: 6 announced less 2
    // unreadable leaves 4.
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{
                                  "Line 6 cannot be read as a record: 2024 7 1 1100 70 40 0.0x0 5 180 10\n"
                                  "Line 9 cannot be read as a record: 2024 7 1 14\n"
                                  "The RAWS: line announces 6 records; 4 could be read." +
                                  std::string(StreamMustBeFixedText) + "\n\nLoad WXS file anyway?"});

    const std::string fifo = PathOf("pipe.wxs");
    // Opening a FIFO for reading waits until something opens it for writing, and nothing here
    // does. The page has to look at the kind of file before reading it, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ui->Clear();
    ui->paths.push_back(fifo);
    ui->messageAnswers.push_back(platform::MsgResult::No);
    page().OpenWxs();
    EXPECT_TRUE(page().weatherStreamFile.empty());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{fifo + " is not a regular file." +
                                                       StreamMustBeFixedText + "\n\nLoad WXS file anyway?"});
}
