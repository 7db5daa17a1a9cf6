// The "Minimum Travel Time" and "Treatment Optimization Model" pages' rules and their launches
// from the sheet, without a display.

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "RunSetupTestSupport.h"
#include "engines/trevasse/MttInputs.h"
#include "tests/Quenlor6/runsetup/PointShapefile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Fixture for both pages. The four numbers passed to the base set the area that files are checked
// against: the tests use (2000, 3000) as a point inside it and (100, 100) as one outside, so
// changing them means moving those points too.
class MttPageTest : public AreaRunTest {
protected:
    // The sheet gets the run before InitSheet. Tests that then edit the run's records either call
    // SetRun again or attach a window and call InitPage, so that the pages work from the edited
    // values.
    MttPageTest() : AreaRunTest(1000, 2000, 4000, 5000) {
        sheet.SetRun(&run);
        sheet.InitSheet();
    }
    // Members die in reverse order, so window goes before sheet. Detaching here, while both still
    // exist, keeps the pages from holding a pointer to a destroyed window. The overlays are
    // released here too, while the base fixture that supplies the run is still whole.
    ~MttPageTest() override {
        sheet.mttPage.AttachWindow(nullptr);
        sheet.treatPage.AttachWindow(nullptr);
        run.mttIgnitionsTheme.reset();
        run.mttBarriersTheme.reset();
        run.treatIgnitionsTheme.reset();
    }

    // A point shapefile with one point.
    std::string WritePoints(const std::string& name, double x, double y) {
        // The returned string serves both as the answer to the file dialog and as the value
        // expected in the page and the run, so it has to be the exact path of the written file.
        return WritePointShapefile((folder / name).string(), x, y);
    }

    RunSheetRules sheet;
    NullWindow window;
};

} // namespace

// Checks IsComplete against two truth tables, one for each page. The fields are set directly,
// without clicks, so each row tests the rule alone and not the handlers that normally keep the
// fields consistent.
TEST_F(MttPageTest, CompleteOnlyWithTheSourcesNeeds) {
    TrevassePageRules& page = sheet.mttPage;
    page.AttachWindow(&window);
    page.InitPage();
    struct Case {
        int source;
        bool singleOutput, multiOutput, ignitionTheme, fireList;
        bool complete;
    };
    // Source 0 needs a single-fire output and an ignition theme, source 2 a multi-fire output, and
    // source 3 a multi-fire output and a fire list. An output of the wrong kind does not count:
    // source 0 with just burn probabilities is incomplete. Source 1 is incomplete even with
    // everything supplied.
    const Case cases[] = {
        {0, true, false, true, false, true},   {0, false, true, true, false, false},
        {0, true, false, false, false, false}, {2, false, true, false, false, true},
        {2, true, false, false, false, false}, {3, false, true, false, true, true},
        {3, false, true, false, false, false}, {1, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        page.ignitionSource = c.source;
        // The page is reused for every row, so an output left over from the row before would make
        // an incomplete case look complete.
        for (int& box : page.boxes)
            box = 0;
        page.boxes[MttArrival] = c.singleOutput;
        page.boxes[MttBurnProbabilities] = c.multiOutput;
        page.ignitionFile = c.ignitionTheme ? "/x/ign.shp" : "";
        // An ignition is both a file name on the page and an overlay on the run, so the row sets
        // or clears the two together. An empty theme is enough, because the test loads no file.
        if (c.ignitionTheme)
            run.mttIgnitionsTheme = Owned<CVectorTheme>(new CVectorTheme);
        else
            run.mttIgnitionsTheme.reset();
        page.fireListFile = c.fireList ? "/x/fires.txt" : "";
        EXPECT_EQ(c.complete, page.IsComplete());
    }

    TreatPageRules& treat = sheet.treatPage;
    treat.AttachWindow(&window);
    struct TreatCase {
        bool treatment, opportunities, ideal, ignition, complete;
    };
    // Treatment needs the ideal landscape and an ignition file, while opportunities needs just the
    // ideal landscape. The last row has both files but neither output, and stays incomplete.
    for (const TreatCase& c :
         {TreatCase{true, false, true, true, true}, TreatCase{true, false, true, false, false},
          TreatCase{false, true, true, false, true}, TreatCase{false, true, false, true, false},
          TreatCase{false, false, true, true, false}}) {
        // The other boxes start checked, then the two that matter are overwritten. This way the
        // last row also proves that no other output can stand in for treatment or opportunities.
        for (int& box : treat.boxes)
            box = 1;
        treat.boxes[TreatTreatment] = c.treatment;
        treat.boxes[TreatOpportunities] = c.opportunities;
        treat.idealLandscape = c.ideal ? "/x/ideal.lcp" : "";
        treat.ignitionFile = c.ignition ? "/x/ign.shp" : "";
        EXPECT_EQ(c.complete, treat.IsComplete());
    }
}

// No window is attached here, so there are no page fields filled from a display and ValidatePage
// has to answer from the run's own records.
TEST_F(MttPageTest, PagesNeverShownAnswerFromTheRecords) {
    run.mtt.ignitionSource = 2;
    run.mtt.outBurnProbabilities = 1;
    run.inputs.fuelMoistureFile = Write("m.fms", "0 6 7 8 60 90 16\n");
    run.outputs.crownFireMethod = 0;
    sheet.SetRun(&run);
    EXPECT_FALSE(sheet.mttPage.HasWindow());
    // The expected value is the record's own IsReady, not a fixed true or false. The test holds
    // the two answers together and leaves the readiness rule itself to be tested elsewhere.
    EXPECT_EQ(run.mtt.IsReady(), sheet.ValidatePage(RunSheetPage::Mtt));
    EXPECT_EQ(run.treat.IsReady(), sheet.ValidatePage(RunSheetPage::Treatment));
}

TEST_F(MttPageTest, SavingSwitchesBasicOutputsOnNeverOff) {
    TrevassePageRules& page = sheet.mttPage;
    page.AttachWindow(&window);
    // Set on the run directly and not through a box, so that its survival after the saves shows
    // that saving adds outputs without replacing what was there.
    run.outputs.flameLength = true;
    run.mttOutputsCurrent = true;
    page.InitPage();
    page.SaveToRun(); // unchanged: the outputs stay current
    EXPECT_TRUE(run.mttOutputsCurrent);
    // Saving switches these outputs on even though the user changed nothing, and doing so does not
    // make the travel-time outputs stale.
    EXPECT_TRUE(run.outputs.maxSpreadDir && run.outputs.ellipseA && run.outputs.ellipseB &&
                run.outputs.ellipseC && run.outputs.maxSpot);
    EXPECT_FALSE(run.outputs.intensity);
    EXPECT_TRUE(run.outputs.flameLength);

    // Intensity depends on rate of spread, and the link works both ways: checking intensity checks
    // rate of spread, and unchecking rate of spread further down unchecks intensity.
    page.OnBoxClicked(MttIntensity, true); // checks the rate of spread too
    EXPECT_EQ(1, page.boxes[MttRos]);
    page.SaveToRun();
    // This time a box changed, so the save marks the earlier results as out of date.
    EXPECT_FALSE(run.mttOutputsCurrent);
    EXPECT_TRUE(run.outputs.intensity && run.outputs.spreadRate);
    EXPECT_EQ(1, run.mtt.outRos);
    page.OnBoxClicked(MttRos, false);
    EXPECT_EQ(0, page.boxes[MttIntensity]);
    page.SaveToRun();
    EXPECT_TRUE(run.outputs.intensity) << "saving never switches a basic output off";
}

TEST_F(MttPageTest, RandomAndFireListSetASimulationTimeAndTheResolutionFollowsTheLandscape) {
    document.LandscapeLoaded = true;
    // The document's list holds a plain pointer, so the test keeps ownership and has to delete the
    // theme itself.
    auto* fuel = new CTheme;
    fuel->LayerType = 3;
    fuel->CellWidth = fuel->CellHeight = 30.7;
    document.GridThemes.push_back(fuel);
    // A resolution finer than the landscape's 30.7 cells. InitPage replaces the 10 with 30.7 in
    // the run itself, with no SaveToRun call, while the page's minimum becomes the whole number
    // 30.
    run.mtt.resolution = 10;
    TrevassePageRules& page = sheet.mttPage;
    page.AttachWindow(&window);
    page.InitPage();
    EXPECT_DOUBLE_EQ(30.7, run.mtt.resolution);
    EXPECT_EQ(30, page.minimumResolution);
    // A time of 0 becomes 60 when random ignitions are chosen. A time already set is kept: the 45
    // below survives the switch to the fire list.
    page.simulationTime = 0;
    page.OnSourceClicked(2);
    EXPECT_EQ(60, page.simulationTime);
    EXPECT_TRUE(page.enabling.randomControls);
    EXPECT_FALSE(page.enabling.singleFireOutputs);
    page.simulationTime = 45;
    page.OnSourceClicked(3);
    EXPECT_EQ(45, page.simulationTime);
    EXPECT_TRUE(page.enabling.fireListControls);
    EXPECT_FALSE(page.enabling.randomControls);
    page.OnSourceClicked(0);
    EXPECT_TRUE(page.enabling.ignitionMenu);
    EXPECT_TRUE(page.enabling.singleFireOutputs);
    // Select All touches the outputs of the source only.
    page.SelectAll();
    // Source 0 is selected at this point, so the ember list is checked and the fire size list,
    // which belongs to the many-fire sources, stays unchecked.
    EXPECT_EQ(1, page.boxes[MttEmberList]);
    EXPECT_EQ(0, page.boxes[MttFireSizeList]);
    // The list is emptied before the delete so the document is not left with a dangling pointer.
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this cleanup.
    document.GridThemes.clear();
    delete fuel;
}

// Each path pushed to the test interface is the answer to the next file dialog. A file that is
// refused leaves the page's name and the run's overlay as they were; one that is accepted sets
// both at once.
TEST_F(MttPageTest, IgnitionAndBarrierFilesNeedTheAreaAndStayWithTheRun) {
    TrevassePageRules& page = sheet.mttPage;
    page.AttachWindow(&window);
    page.InitPage();
    const std::string outside = WritePoints("outside.shp", 100, 100);
    const std::string inside = WritePoints("inside.shp", 2000, 3000);
    ui->paths.push_back(outside);
    page.OnCommand(CmdOpenIgnitionFile);
    EXPECT_EQ(std::vector<std::string>{IgnitionOverlapText}, ui->Messages());
    EXPECT_TRUE(page.ignitionFile.empty());
    EXPECT_FALSE(run.mttIgnitionsTheme);

    // A GeoJSON file (its point inside the area) is not read: the message says so and names it,
    // for ignitions and barriers alike.
    const std::string geojson = PathOf("ignition.geojson");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the page tries to open the file.
    std::ofstream(geojson)
        << "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
           "\"properties\":{},\"geometry\":{\"type\":\"Point\",\"coordinates\":[2000,3000]}}]}";
    for (const auto& [command, text] : {std::pair{CmdOpenIgnitionFile, IgnitionUnreadableText},
                                        std::pair{CmdOpenBarrierFile, BarrierUnreadableText}}) {
        ui->paths.push_back(geojson);
        page.OnCommand(command);
        EXPECT_EQ(std::string(text) + geojson, ui->Messages().back());
    }
    EXPECT_TRUE(page.ignitionFile.empty());
    EXPECT_TRUE(page.barrierFile.empty());
    EXPECT_FALSE(run.mttIgnitionsTheme);

    ui->paths.push_back(inside);
    page.OnCommand(CmdOpenIgnitionFile);
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_TRUE(run.mttIgnitionsTheme);
    EXPECT_EQ("Minimum Travel Time Ignitions", run.mttIgnitionsTheme->Name);
    EXPECT_EQ(inside, page.ignitionFile);
    // Nothing has called SaveToRun: the open command writes the name to the run straight away, so
    // that the file and its overlay cannot disagree. The clear commands below work the same way.
    EXPECT_EQ(inside, run.mtt.ignitionFile) << "the run keeps the file its overlay shows";
    EXPECT_TRUE(page.enabling.clearIgnition);

    ui->paths.push_back(outside);
    page.OnCommand(CmdOpenBarrierFile);
    EXPECT_EQ(BarrierOverlapText, ui->Messages().back());
    ui->paths.push_back(inside);
    page.OnCommand(CmdOpenBarrierFile);
    ASSERT_TRUE(run.mttBarriersTheme);
    EXPECT_EQ(inside, run.mtt.barrierFile);
    page.OnCommand(CmdClearBarrierFile);
    EXPECT_FALSE(run.mttBarriersTheme);
    EXPECT_TRUE(run.mtt.barrierFile.empty());
    page.OnCommand(CmdClearIgnitionFile);
    EXPECT_FALSE(run.mttIgnitionsTheme);
    EXPECT_TRUE(run.mtt.ignitionFile.empty());
    EXPECT_FALSE(page.enabling.loadCurrentShape) << "no drawn shapes";
}

TEST_F(MttPageTest, FireListQuestionCountsTheFiresInTheArea) {
    TrevassePageRules& page = sheet.mttPage;
    page.AttachWindow(&window);
    page.InitPage();
    // Rows may separate their numbers with blanks or commas, and a trailing comma is accepted. The
    // third fire, at (100, 100), lies outside the area, which is why the question reports 2 fires
    // and not 3.
    const std::string list = Write("fires.txt", "1 1500 2500\n2, 3000, 4000,\n3 100 100\n");
    ui->paths.push_back(list);
    // The answer is queued before the command, because the question is asked while the command
    // runs. No leaves the page without a file; the same list is then offered again and taken with
    // Yes.
    ui->messageAnswers.push_back(platform::MsgResult::No);
    page.OnCommand(CmdOpenFireListFile);
    ASSERT_EQ(1u, ui->Messages().size());
    EXPECT_EQ("Found 2 fires in " + list + "\n\nUse this fire list file?", ui->Messages()[0]);
    EXPECT_TRUE(page.fireListFile.empty());
    ui->paths.push_back(list);
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    page.OnCommand(CmdOpenFireListFile);
    EXPECT_EQ(list, page.fireListFile);
    EXPECT_TRUE(page.enabling.clearFireList);
    // A file that cannot be opened gives an error and no question, so no answer is queued for it.
    ui->paths.push_back((folder / "missing.txt").string());
    page.OnCommand(CmdOpenFireListFile);
    EXPECT_EQ("Error opening " + (folder / "missing.txt").string(), ui->Messages().back());
}

TEST_F(MttPageTest, TreatmentPageIdealLandscapeComparedExactly) {
    TreatPageRules& page = sheet.treatPage;
    page.AttachWindow(&window);
    run.treat.idealLandscapeFile = (folder / "Ideal.lcp").string();
    page.InitPage();
    // The two names differ just in the case of one letter. A comparison that ignored case would
    // see no change and leave the old path in the run.
    page.idealLandscape = (folder / "ideal.lcp").string(); // another file on Linux
    page.SaveToRun();
    EXPECT_EQ((folder / "ideal.lcp").string(), run.treat.idealLandscapeFile);
    // An empty path has to be saved like any other value, or a cleared landscape would come back
    // from the run.
    page.OnCommand(CmdClearIdealLandscape);
    page.SaveToRun();
    EXPECT_TRUE(run.treat.idealLandscapeFile.empty());
    page.OnBoxClicked(TreatIntensity, true);
    EXPECT_EQ(1, page.boxes[TreatRos]);
    page.OnBoxClicked(TreatRos, false);
    EXPECT_EQ(0, page.boxes[TreatIntensity]);
}

// The engine takes these settings with decimals: an imported 30.5 stays 30.5 through the pages
// (an edit on them included) and reaches the engine's own reader as it was, never cut to 30.
TEST_F(MttPageTest, DecimalSettingsReachTheEngineUncut) {
    // Apart from 0.0125, these values have exact binary forms, so the exact comparisons below are
    // sound. For 0.0125 the final check also requires the text written for the engine to read back
    // as the same double.
    run.mtt.resolution = 30.5;
    run.mtt.simulationTime = 90.25;
    run.mtt.travelPathInterval = 250.125;
    run.mtt.spotProbability = 0.0125;
    run.treat.resolution = 45.5;
    run.treat.treatmentDimension = 150.75;
    run.treat.treatmentFraction = 0.125;
    sheet.SetRun(&run);
    TrevassePageRules& page = sheet.mttPage;
    TreatPageRules& treat = sheet.treatPage;
    page.AttachWindow(&window);
    treat.AttachWindow(&window);
    page.InitPage();
    treat.InitPage();
    EXPECT_EQ(30.5, page.resolution);
    EXPECT_EQ(90.25, page.simulationTime);
    EXPECT_EQ(250.125, page.travelPathInterval);
    EXPECT_EQ(45.5, treat.resolution);
    EXPECT_EQ(150.75, treat.treatmentDimension);
    // An edit elsewhere on each page writes the whole page back.
    page.OnBoxClicked(MttArrival, true);
    treat.OnBoxClicked(TreatArrival, true);
    // Both records go back to their defaults, so the values found after the saves can have come
    // just from the pages.
    run.mtt = MttInputs();
    run.treat = TreatInputs();
    page.SaveToRun();
    treat.SaveToRun();
    EXPECT_EQ(30.5, run.mtt.resolution);
    EXPECT_EQ(90.25, run.mtt.simulationTime);
    EXPECT_EQ(250.125, run.mtt.travelPathInterval);
    EXPECT_EQ(45.5, run.treat.resolution);
    EXPECT_EQ(150.75, run.treat.treatmentDimension);
    EXPECT_EQ(0.125, run.treat.treatmentFraction);

    trevasse::MttSettings mtt, tom;
    std::string detail;
    // The block is written to a real file and read by the engine's own reader, which returns 1 on
    // success. Its detail text is printed if it fails.
    ASSERT_EQ(1, trevasse::ReadMttSettings(Write("mtt.txt", run.BuildMttInputsBlock()), mtt, detail))
        << detail;
    ASSERT_EQ(1, trevasse::ReadMttSettings(Write("tom.txt", run.BuildTomInputsBlock()), tom, detail))
        << detail;
    EXPECT_EQ(30.5, mtt.resolution);
    EXPECT_EQ(90.25, mtt.simTime);
    EXPECT_EQ(250.125, mtt.travelPathInterval);
    EXPECT_EQ(0.0125, mtt.spotProbability);
    EXPECT_EQ(45.5, tom.resolution);
    // The treatment page has one resolution, and it reaches the engine as both the general and the
    // treatment resolution.
    EXPECT_EQ(45.5, tom.treatResolution);
    EXPECT_EQ(150.75, tom.treatDimension);
    EXPECT_EQ(0.125, tom.treatFraction);
    // This was set on the travel-time record alone, so the treatment run takes its path interval
    // from there.
    EXPECT_EQ(250.125, tom.travelPathInterval);
}

TEST_F(MttPageTest, LaunchBranchesApplyValidateAndRaiseTheWindResolution) {
    run.inputs.fuelMoistureFile = Write("m.fms", "0 6 7 8 60 90 16\n");
    run.outputs.crownFireMethod = 0;
    // Finer than the 60.5 of the run below. The launch raises it to 60, the resolution without its
    // fraction, and the treatment launch later raises it again, from 60 to 90.
    run.inputs.griddedWindResolution = 30;
    run.mtt.resolution = 60.5;
    run.mtt.ignitionSource = 2;
    run.mtt.outBurnProbabilities = 1;
    RecordingLaunch steps;
    sheet.SetRun(&run);
    // The active page decides which engine the launch runs.
    sheet.SetActivePage(RunSheetPage::Mtt);
    ASSERT_TRUE(sheet.OnLaunch(steps)) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    EXPECT_EQ(60, run.inputs.griddedWindResolution);
    // The order matters: old outputs are cleared before the engine runs, and BeginLaunch and
    // EndLaunch enclose the work.
    const std::vector<std::string> expected = {"BeginLaunch", "ClearOutputs", "MTT", "EndLaunch"};
    EXPECT_EQ(expected, steps.calls);
    EXPECT_TRUE(run.mttOutputsCurrent);
    // Everything current: nothing to launch.
    steps.calls.clear();
    EXPECT_FALSE(sheet.OnLaunch(steps));
    EXPECT_EQ(std::vector<std::string>{OutputsUpToDateText}, ui->Messages());

    // Opportunities with an ideal landscape is complete without an ignition file, so this is the
    // smallest setup that can launch.
    run.treat.idealLandscapeFile = "/x/ideal.lcp";
    run.treat.outOpportunities = 1;
    run.treat.resolution = 90;
    sheet.SetRun(&run);
    sheet.SetActivePage(RunSheetPage::Treatment);
    steps.calls.clear();
    ASSERT_TRUE(sheet.OnLaunch(steps));
    EXPECT_EQ(90, run.inputs.griddedWindResolution);
    // The engine call is third, after BeginLaunch and ClearOutputs.
    EXPECT_EQ("TOM", steps.calls[2]);
}

// Random ignitions and a fire list give each fire whole minutes: choosing either while the page holds
// a time with a fraction says so at once and keeps the time as typed, never cut.
TEST_F(MttPageTest, ChoosingManyFiresWithAFractionOfAMinuteSaysSo) {
    run.mtt.simulationTime = 90.25;
    TrevassePageRules& page = sheet.mttPage;
    page.AttachWindow(&window);
    page.InitPage();
    const std::string refusal = "A random-ignition or fire-list run takes the simulation time in whole "
                                "minutes. Please enter an integer between 0 and 10000.";
    // Source 0 sits between the two many-fire sources. It shows that a single fire takes 90.25
    // without a message, and it makes the choice of 3 a fresh change.
    for (int source : {2, 0, 3}) {
        SCOPED_TRACE(source);
        // Drops the messages of the previous pass, so each source is judged by its own.
        ui->Clear();
        page.OnSourceClicked(source);
        EXPECT_EQ(source == 0 ? std::vector<std::string>() : std::vector<std::string>{refusal},
                  ui->Messages());
        EXPECT_EQ(90.25, page.simulationTime);
    }
    ui->Clear();
    // With a whole number of minutes the same choice raises no message.
    page.simulationTime = 90;
    page.OnSourceClicked(2);
    EXPECT_EQ(std::vector<std::string>(), ui->Messages());
}

// A value the travel-time page refuses stops its launch: the run does not go with the value it held
// before in its place.
TEST_F(MttPageTest, ALaunchStopsAtAValueThePageRefuses) {
    run.inputs.fuelMoistureFile = Write("m.fms", "0 6 7 8 60 90 16\n");
    run.outputs.crownFireMethod = 0;
    run.mtt.ignitionSource = 2;
    run.mtt.simulationTime = 60;
    run.mtt.outBurnProbabilities = 1;
    sheet.SetRun(&run);
    CountingWindow refusing;
    // Makes the window turn down what it holds, as it would for a typed value out of range.
    refusing.accept = false;
    TrevassePageRules& page = sheet.mttPage;
    page.AttachWindow(&refusing);
    page.InitPage();
    // Reports an edit, so the launch has a pending value to take from the window.
    page.OnValueChanged();
    sheet.SetActivePage(RunSheetPage::Mtt);
    RecordingLaunch steps;
    EXPECT_FALSE(sheet.OnLaunch(steps));
    // Not even BeginLaunch was recorded, so the refusal comes before any launch step and leaves no
    // outputs cleared.
    EXPECT_EQ(std::vector<std::string>(), steps.calls);
    EXPECT_FALSE(run.mttOutputsCurrent);
    // Nothing else changes before the second try, so the refused value was the one thing holding
    // the launch back.
    refusing.accept = true;
    ASSERT_TRUE(sheet.OnLaunch(steps)) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    EXPECT_EQ("MTT", steps.calls[2]);
}
