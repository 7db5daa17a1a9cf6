// The run sheet's rules without a display: status texts, Apply, OK, Cancel, the Launch button,
// the launch sequence, and pages that were never shown.

#include "Quenlor6/runsetup/RunSheetRules.h"
#include "RunSetupTestSupport.h"

#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

namespace {

// Drives the run sheet's rules with no display: counting windows stand in for page controls, and a
// recording object takes the launch steps. The run is a fixture member the sheet reaches by
// pointer, so a test can edit either the run itself (applied settings) or a page's fields (edits
// not yet applied) and see which one the rules follow. Results are read from three status texts
// (missing inputs, selected outputs, existing outputs), from the Launch button and from the run's
// "current" flags. A test prepares the run first, then calls SetRun, attaches and initialises
// pages, and calls InitSheet; launching also needs an active page other than the inputs page.
class RunSheetTest : public RunSetupTest {
protected:
    // A run the outputs page may launch: moisture file, crown fire method, flame length.
    void MakeLaunchable() {
        run.inputs.fuelMoistureFile = Write("m.fms", "0 6 7 8 60 90 16\n");
        // Zero is a real choice of method; -1 stands for none, as the Launch button test sets it.
        // Leaving a new run's value alone gives "Set Crown Fire Method".
        run.outputs.crownFireMethod = 0;
        run.outputs.flameLength = true;
    }
    // The sheet on the run with its inputs page shown, and its outputs page where a window is given.
    void ShowPages(RunSheetRules& sheet, CountingWindow& inputsWindow,
                   CountingWindow* outputsWindow = nullptr) {
        // SetRun comes before the pages are initialised, so the run must already hold its settings
        // when this is called. InitSheet is left to the caller, because the travel-time page may
        // still have to be attached in between.
        sheet.SetRun(&run);
        sheet.inputsPage.AttachWindow(&inputsWindow, nullptr);
        sheet.inputsPage.InitPage();
        // With no outputs window given, the outputs page stays unshown and keeps answering from
        // the run, which some tests rely on.
        if (outputsWindow) {
            sheet.outputsPage.AttachWindow(outputsWindow);
            sheet.outputsPage.InitPage();
        }
    }
};

} // namespace

// Each case changes a new run in one way and checks which text the sheet picks. The first text
// names a single missing item, so a case sets up everything except the item it is about.
TEST_F(RunSheetTest, StatusTextsFollowTheRunState) {
    const std::string fms = Write("m.fms", "0 6 7 8 60 90 16\n");
    // The two records, 13:00 and 14:00 on one day, are the hours the conditioning cases below use:
    // 13 to 14 is accepted, 14 to 13 is refused as a period.
    const std::string stream = Write("s.wxs", StreamText({{2024, 6, 5, 1300}, {2024, 6, 5, 1400}}));
    // The file exists but its second line is no record, which separates "invalid" from the text
    // for an empty file name.
    const std::string bad = Write("bad.wxs", "RAWS_UNITS: English\nnot a record\n");
    struct Case {
        const char* name;
        std::function<void(CRun&)> set;
        const char* part0;
        const char* part1;
    };
    auto ready = [&](CRun& r) {
        r.inputs.fuelMoistureFile = fms;
        r.outputs.crownFireMethod = 0;
    };
    auto gridded = [&](CRun& r, const char* direction, const char* speed) {
        ready(r);
        // Wind mode 2 is what makes the grid files required. The cases leave one name empty and
        // fill in the other, so the text must name the right one.
        r.inputs.windMode = 2;
        r.inputs.windDirectionGridFile = direction;
        r.inputs.windSpeedGridFile = speed;
    };
    // Moistures conditioned by the stream file over a period of hours of its day.
    auto streamed = [&](CRun& r, const std::string& file, int startHour = 0, int endHour = 0) {
        ready(r);
        r.inputs.noConditioning = false;
        r.inputs.useWeatherStream = true;
        r.inputs.weatherStreamFile = file;
        // Leaving both hours at 0 keeps the run's own default period. The missing and invalid
        // stream cases do that, so they also show that the file is reported whatever that period
        // is.
        if (startHour || endHour) {
            r.inputs.conditioningStart = platform::OleDateTime(2024, 6, 5, startHour, 0, 0);
            r.inputs.conditioningEnd = platform::OleDateTime(2024, 6, 5, endHour, 0, 0);
        }
    };
    const Case cases[] = {
        {"new run", [](CRun&) {}, "Need Fuel Moisture File", "No outputs selected"},
        {"no crown method", [&](CRun& r) { r.inputs.fuelMoistureFile = fms; }, "Set Crown Fire Method",
         "No outputs selected"},
        {"ready", ready, "Inputs OK", "No outputs selected"},
        {"two outputs",
         [&](CRun& r) {
             ready(r);
             r.outputs.flameLength = r.outputs.intensity = true;
             r.outputs.ellipseA = r.outputs.fixedSpreadDirection = true; // not outputs of their own
         },
         "Inputs OK", "2 outputs selected"},
        {"no direction grid", [&](CRun& r) { gridded(r, "", "speed.asc"); }, "Need Wind Direction file",
         "No outputs selected"},
        {"no speed grid", [&](CRun& r) { gridded(r, "dir.asc", ""); }, "Need Wind Speed file",
         "No outputs selected"},
        {"no stream", [&](CRun& r) { streamed(r, ""); }, "Need a Weather Stream file", "No outputs selected"},
        {"bad stream", [&](CRun& r) { streamed(r, bad); }, "Weather Stream file invalid",
         "No outputs selected"},
        {"start after end", [&](CRun& r) { streamed(r, stream, 14, 13); }, "Set FM Conditioning Period",
         "No outputs selected"},
        {"stream fine", [&](CRun& r) { streamed(r, stream, 13, 14); }, "Inputs OK", "No outputs selected"},
        {"mtt without ignition file",
         [&](CRun& r) {
             // An arrival output is asked for but has no ignition file. The first text then asks
             // for the file, and the second still reports no outputs.
             ready(r);
             r.mtt.outArrival = 1;
         },
         "Need Ignition File", "No outputs selected"},
        {"treatment without ideal landscape",
         [&](CRun& r) {
             ready(r);
             r.treat.outOpportunities = 1;
         },
         "Need Ideal Landscape", "No outputs selected"},
        {"mtt ready adds its outputs",
         [&](CRun& r) {
             // With the ignition file named, the travel-time outputs join the count: flame length
             // gives 1, arrival and rate of spread add 2, so the text says 3.
             ready(r);
             r.outputs.flameLength = true;
             r.mtt.outArrival = r.mtt.outRos = 1;
             r.mtt.ignitionFile = "ign.shp";
         },
         "Inputs OK", "3 outputs selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run for each case, because the setters only add settings; one shared run would
        // carry a stream file or a wind mode into the next case.
        CRun fresh;
        c.set(fresh);
        RunSheetRules sheet;
        sheet.SetRun(&fresh);
        sheet.InitSheet();
        EXPECT_EQ(sheet.GetStatus()[0], c.part0);
        EXPECT_EQ(sheet.GetStatus()[1], c.part1);
        EXPECT_EQ(sheet.GetStatus()[2], "No existing outputs");
    }

    // The custom-fuel text needs an area that asks for custom fuels.
    CQuenlor2WorkArea area;
    area.NeedsCustomFuels = true;
    CRun withArea;
    ready(withArea);
    withArea.analysisArea = &area;
    RunSheetRules sheet;
    sheet.SetRun(&withArea);
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[0], "Need FMD File");
    // A file kept with "Use Custom Fuels" unticked is none for the run; ticked again, it is.
    withArea.inputs.customFuelsFile = "/f/custom.fmd";
    // The run was edited directly, not through a page, so it is set again and InitSheet works out
    // the texts anew before they are read.
    sheet.SetRun(&withArea);
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[0], "Need FMD File");
    withArea.inputs.useCustomFuels = true;
    sheet.SetRun(&withArea);
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[0], "Inputs OK");
    // The area is a local of this test, so the run lets go of it before either is destroyed, as
    // AreaRunTest does in its destructor.
    withArea.analysisArea = nullptr;
}

TEST_F(RunSheetTest, ExistingOutputsTextFollowsChanges) {
    MakeLaunchable();
    CTheme* theme = MakeTheme(12);
    // One theme in the run is enough to move the third text away from "No existing outputs", which
    // the new runs above get.
    run.themes.push_back(theme);
    RunSheetRules sheet;
    sheet.SetRun(&run);
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs up to date");
    // No field differs from the run here; the change mark alone puts the existing outputs out of
    // date.
    sheet.inputsPage.MarkChanged();
    sheet.UpdateStatus();
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs out of date");
}

TEST_F(RunSheetTest, LaunchButtonOnEachPage) {
    MakeLaunchable();
    RunSheetRules sheet;
    sheet.SetRun(&run);
    // Before the button exists nothing changes.
    sheet.ShowLaunch(1);
    EXPECT_FALSE(sheet.GetLaunchButton().shown);

    sheet.InitSheet();
    EXPECT_EQ(sheet.GetLaunchButton().text, "Launch");
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
    EXPECT_FALSE(sheet.GetLaunchButton().shown);

    // With no display to switch pages, the test does both halves itself: the sheet is told which
    // page is active, then the page's own handler sets the button's text and state.
    sheet.SetActivePage(RunSheetPage::Outputs);
    sheet.outputsPage.OnSetActive();
    EXPECT_EQ(sheet.GetLaunchButton().text, "Launch Basic FB");
    EXPECT_TRUE(sheet.GetLaunchButton().shown);
    EXPECT_TRUE(sheet.GetLaunchButton().enabled);

    sheet.SetActivePage(RunSheetPage::Inputs);
    sheet.inputsPage.OnSetActive();
    EXPECT_EQ(sheet.GetLaunchButton().text, "Launch");
    EXPECT_FALSE(sheet.GetLaunchButton().shown);
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
    // The run is launchable, yet the inputs page does not validate for launching, which is why its
    // button stays grey.
    EXPECT_FALSE(sheet.ValidatePage(RunSheetPage::Inputs));
    // Apply on the inputs page leaves Launch disabled.
    sheet.OnApply();
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);

    // Without a crown fire method the outputs page cannot launch.
    run.outputs.crownFireMethod = -1;
    sheet.SetRun(&run);
    sheet.SetActivePage(RunSheetPage::Outputs);
    sheet.outputsPage.OnSetActive();
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
}

TEST_F(RunSheetTest, NeverShownPagesAnswerFromTheRun) {
    MakeLaunchable();
    run.outputs.intensity = true;
    RunSheetRules sheet;
    sheet.SetRun(&run);
    sheet.InitSheet();
    EXPECT_FALSE(sheet.inputsPage.HasWindow());
    EXPECT_FALSE(sheet.outputsPage.HasWindow());
    EXPECT_TRUE(sheet.ValidatePage(RunSheetPage::Outputs));
    EXPECT_EQ(sheet.GetStatus()[0], "Inputs OK");
    EXPECT_EQ(sheet.GetStatus()[1], "2 outputs selected");

    // Apply and OK write no page that was never shown.
    run.basicOutputsCurrent = true;
    // The field is filled on a page without a window. If Apply or OK wrote hidden pages, this name
    // would replace "New Run" and the current flag would be lost.
    sheet.inputsPage.name = "edited while hidden";
    sheet.OnApply();
    sheet.OnOK();
    EXPECT_EQ(run.name, "New Run");
    EXPECT_TRUE(run.basicOutputsCurrent);

    run.outputs.flameLength = run.outputs.intensity = false;
    // The run was changed without another SetRun, and the hidden outputs page sees it at once
    // because it reads the run rather than a copy.
    EXPECT_FALSE(sheet.ValidatePage(RunSheetPage::Outputs));
    sheet.UpdateStatus();
    EXPECT_EQ(sheet.GetStatus()[1], "No outputs selected");
}

TEST_F(RunSheetTest, ApplyAfterAChangeClearsTheOutputState) {
    MakeLaunchable();
    CountingWindow inputsWindow, outputsWindow;
    RunSheetRules sheet;
    ShowPages(sheet, inputsWindow, &outputsWindow);
    sheet.InitSheet();

    // Apply clears these flags, so they are raised again before a step that checks whether they
    // survive.
    auto setAll = [&] {
        run.basicOutputsCurrent = run.mttOutputsCurrent = true;
        run.tomOpportunitiesCurrent = run.tomOutputsCurrent = true;
    };
    setAll();
    sheet.OnApply(); // nothing changed
    EXPECT_TRUE(run.basicOutputsCurrent && run.mttOutputsCurrent && run.tomOutputsCurrent);

    sheet.inputsPage.name = "Renamed";
    // Assigning the field tells the sheet nothing; MarkChanged does. Without it Apply would find
    // nothing changed, as in the step above.
    sheet.inputsPage.MarkChanged();
    EXPECT_TRUE(sheet.IsChanged());
    EXPECT_TRUE(sheet.IsAnyPageModified());
    sheet.OnApply();
    EXPECT_EQ(run.name, "Renamed");
    EXPECT_FALSE(run.basicOutputsCurrent || run.mttOutputsCurrent || run.tomOpportunitiesCurrent ||
                 run.tomOutputsCurrent);
    EXPECT_FALSE(sheet.IsAnyPageModified());

    // The outputs page: the processor count alone keeps the outputs current.
    setAll();
    sheet.outputsPage.processors = 1;
    sheet.outputsPage.OnProcessorsChanged();
    sheet.OnApply();
    EXPECT_TRUE(run.basicOutputsCurrent);
    EXPECT_EQ(run.outputs.processors, 1);
    // Unlike the processor count, the spread direction affects the results, so applying it clears
    // the basic flag.
    sheet.outputsPage.OnDirectionClicked(true);
    sheet.OnApply();
    EXPECT_FALSE(run.basicOutputsCurrent);
    EXPECT_TRUE(run.outputs.fixedSpreadDirection);
    EXPECT_EQ(run.reservedInt3, 1);
}

TEST_F(RunSheetTest, CancelLeavesTheRunAsItWas) {
    MakeLaunchable();
    CountingWindow window;
    RunSheetRules sheet;
    ShowPages(sheet, window);
    sheet.InitSheet();
    sheet.inputsPage.name = "Edited";
    sheet.inputsPage.windSpeed = 20;
    sheet.inputsPage.MarkChanged();
    // Edits live in the page's fields until Apply, so cancelling leaves the run with its default
    // name and a wind speed of 0.
    sheet.OnCancel();
    EXPECT_EQ(run.name, "New Run");
    EXPECT_EQ(run.inputs.windSpeed, 0);
}

TEST_F(RunSheetTest, LaunchRunsOnceAndAnUnchangedRelaunchIsRefused) {
    MakeLaunchable();
    CountingWindow inputsWindow, outputsWindow;
    RunSheetRules sheet;
    ShowPages(sheet, inputsWindow, &outputsWindow);
    sheet.InitSheet();

    RecordingLaunch launch;
    // The inputs page launches nothing.
    EXPECT_FALSE(sheet.OnLaunch(launch));
    EXPECT_TRUE(launch.calls.empty());

    sheet.SetActivePage(RunSheetPage::Outputs);
    sheet.outputsPage.OnBoxClicked(OutIntensity, true);
    EXPECT_TRUE(sheet.OnLaunch(launch));
    const std::vector<std::string> order = {"NewEngine",         "BeginLaunch",  "ClearOutputs",
                                            "RunProgressDialog", "DeleteEngine", "EndLaunch"};
    EXPECT_EQ(launch.calls, order);
    // OnApply was not called: the launch itself applied the pending box click, then cleared the
    // change mark and flagged the outputs as current.
    EXPECT_TRUE(run.outputs.intensity);
    EXPECT_EQ(sheet.IsChanged(), 0);
    EXPECT_TRUE(run.basicOutputsCurrent);

    launch.calls.clear();
    // Earlier messages are dropped so that the comparison below sees just what the refused launch
    // says.
    ui->Clear();
    EXPECT_FALSE(sheet.OnLaunch(launch));
    EXPECT_TRUE(launch.calls.empty());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"All outputs up to date."});

    // A change makes the next launch run again; a run that did not complete stays out of date.
    sheet.outputsPage.OnBoxClicked(OutFlameLength, false);
    launch.completes = false;
    // True means that the launch sequence ran, not that it completed. The engine is still deleted
    // and EndLaunch still called after a cancelled dialog, so the recorded order is the same.
    EXPECT_TRUE(sheet.OnLaunch(launch));
    EXPECT_EQ(launch.calls, order);
    EXPECT_FALSE(run.basicOutputsCurrent);
}

TEST_F(RunSheetTest, LaunchStopsOnAFailedCheck) {
    MakeLaunchable();
    CountingWindow inputsWindow;
    RunSheetRules sheet;
    ShowPages(sheet, inputsWindow);
    sheet.InitSheet();
    sheet.SetActivePage(RunSheetPage::Outputs);
    RecordingLaunch launch;

    // A page that does not validate stops silently.
    sheet.inputsPage.crownFireMethodSelection = -1;
    // The run still holds method 0, so the refusal comes from the shown page's unapplied
    // selection.
    EXPECT_FALSE(sheet.OnLaunch(launch));
    EXPECT_TRUE(launch.calls.empty());
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(RunSheetTest, WindDirectionCopiesOnlyInFixedDirectionMode) {
    RunSheetRules sheet;
    sheet.SetRun(&run);
    // The azimuth goes straight into the travel-time and treatment copies, with no Apply in
    // between.
    sheet.inputsPage.OnAzimuthChanged(45);
    EXPECT_EQ(run.mtt.windDirectionCopy, 45.0);
    EXPECT_EQ(run.treat.windDirectionCopy, 45.0);
    // The run's applied mode decides, whatever radio the page shows.
    run.inputs.windMode = 1;
    sheet.inputsPage.OnWindModeClicked(0);
    sheet.inputsPage.OnAzimuthChanged(90);
    // 45 is left from the first call; 90 would appear here if the page's radio button decided.
    EXPECT_EQ(run.mtt.windDirectionCopy, 45.0);
}

// The panes follow what the pages hold as they change, before any Apply; random ignitions say
// what keeps Launch grey; a cancelled travel-time run asks for another launch.
TEST_F(RunSheetTest, PanesFollowThePagesAndACancelledRandomRunAsksForALaunch) {
    MakeLaunchable();
    run.inputs.noConditioning = true;
    run.themes.push_back(MakeTheme(12));
    CountingWindow inputsWindow, outputsWindow, mttWindow;
    RunSheetRules sheet;
    ShowPages(sheet, inputsWindow, &outputsWindow);
    sheet.mttPage.AttachWindow(&mttWindow);
    sheet.mttPage.InitPage();
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs up to date");

    // Removing the moisture file shows at once; so does putting it back.
    const std::string fms = sheet.inputsPage.fuelMoistureFile;
    sheet.inputsPage.fuelMoistureFile.clear();
    sheet.inputsPage.MarkChanged();
    // No UpdateStatus call is needed: marking the change refreshes the texts at once.
    EXPECT_EQ(sheet.GetStatus()[0], "Need Fuel Moisture File");
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs out of date");
    sheet.inputsPage.fuelMoistureFile = fms;
    sheet.inputsPage.MarkChanged();
    EXPECT_EQ(sheet.GetStatus()[0], "Inputs OK");

    // Random ignitions: single-fire outputs greyed out are cleared, the missing output is named.
    sheet.SetActivePage(RunSheetPage::Mtt);
    sheet.mttPage.OnBoxClicked(MttArrival, true);
    sheet.mttPage.OnSourceClicked(2);
    // Arrival was ticked before the source changed, so a 0 here shows that switching to source 2
    // cleared it.
    EXPECT_EQ(sheet.mttPage.boxes[MttArrival], 0);
    EXPECT_EQ(sheet.GetStatus()[0], "Select Burn Probability Outputs");
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
    sheet.mttPage.OnBoxClicked(MttBurnProbabilities, true);
    EXPECT_EQ(sheet.GetStatus()[0], "Inputs OK");
    EXPECT_EQ(sheet.GetStatus()[1], "2 outputs selected"); // flame length and burn probabilities
    EXPECT_TRUE(sheet.GetLaunchButton().enabled);
    sheet.mttPage.OnSourceClicked(3);
    EXPECT_EQ(sheet.GetStatus()[0], "Need Fire List File");
    // Back to source 2, whose needs are met; source 3 still lacks its fire list file.
    sheet.mttPage.OnSourceClicked(2);

    RecordingLaunch launch;
    launch.completes = false; // the user cancelled
    // An assertion that ends the test, because taking the last of an empty list of calls on the
    // next line would be undefined.
    ASSERT_TRUE(sheet.OnLaunch(launch));
    EXPECT_EQ(launch.calls.back(), "EndLaunch");
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs out of date");
    EXPECT_FALSE(run.mttOutputsCurrent);
    // The next launch runs rather than answering "All outputs up to date."
    launch.calls.clear();
    launch.completes = true;
    ui->Clear();
    EXPECT_TRUE(sheet.OnLaunch(launch));
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs up to date");
}
