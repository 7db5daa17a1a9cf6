// The whole way from the program: the sample landscape opens, a new run's sheet is filled as a
// user would (moisture file, crown fire method, weather stream, flame length), Launch runs the real
// engine under the progress dialog, "Ok" closes it, and the map shows the flame-length theme. The
// travel-time, treatment and fire-growth launches go the same way.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/ui/MttPages.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/runsetup/ui/VantrelFbInputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelOutputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelPages.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/tree/TreeModel.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runsetup/ui/SheetProgramSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TreePopup.h"
#include "tests/support/UserInput.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Send;

// Layer types are the numbers FindTheme looks a run's output grids up by. The same type also
// indexes app->ThemePrefs in the layer pictures test, so a wrong number there would compare
// against another layer's no-data colour.
constexpr int FlameLengthLayerType = 11;
constexpr int CrownFireActivityLayerType = 15;

using wxtest::ChoosePopupEntry;
using wxtest::Pump;
using wxtest::TreePopupOf;

// The inputs every run of the samples needs: moisture file and crown fire method.
void FillInputs(CRunSheet& sheet, platform::RecordingUi& ui, const std::string& root) {
    // The path goes into ui.paths before the menu command is sent, because the command takes its
    // file name from there while it runs. When Send returns, the page already holds the file; the
    // first test checks rules.fuelMoistureFile right after such a call.
    CRunInputsPage* page = sheet.inputsPage;
    ui.paths.push_back(root + "/samples/sample.fms");
    Send(page, wxEVT_MENU, ID_OPEN_FMS);
    // SetSelection changes a wxChoice without raising an event, so the choice event is sent by
    // hand; without it the page would show the method but its handler would never run.
    page->crownFireMethod->SetSelection(0);
    Send(page->crownFireMethod, wxEVT_CHOICE, page->crownFireMethod->GetId());
}

// Reported, never checked: the run's time from Launch to its themes.
void PrintLaunchToThemes(const CRun& run, const CTheme& grid) {
    // The three clocks are read as milliseconds: a difference of 2500 prints as 2.500 s. The first
    // figure runs from the start to the themes being ready, the second from the same start to the
    // engine's end, so the gap between them is the time spent turning results into themes.
    std::printf("Launch to themes: %.3f s (engine %.3f s) for %d x %d cells\n",
                (run.themesReadyClock - run.runStartClock) / 1000.0,
                (run.runEndClock - run.runStartClock) / 1000.0, grid.Rows, grid.Columns);
}

// Ticks a box the way its handler expects: SetValue alone raises no event, so the checkbox event
// follows it with 1 for the ticked state. Unlike wxtest::ClickOn this does not toggle, so calling
// it on a box that is already ticked leaves it ticked.
void Check(wxCheckBox* box) {
    box->SetValue(true);
    Send(box, wxEVT_CHECKBOX, box->GetId(), 1);
}

using sheettest::EditorCloser;

// The launches of the sample end within minutes; the first run's finished dialog is kept as a picture.
class ProgressWatcher : public sheettest::ProgressWatcher {
public:
    ProgressWatcher() : sheettest::ProgressWatcher(std::chrono::minutes(8), "run-progress.png") {}
};

// The program is started once for the whole suite and the document lives on between tests, so runs
// pile up from one test to the next. A test therefore finds its own run as Runs.back(), and
// several compare the number of runs before and after the command instead of expecting a fixed
// count.
class ProgramLaunchTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-launch")); }

    // Both handlers are cleared before the program stops. They hold lambdas that refer to locals
    // of the test that set them, and an ASSERT that returns early from a test can skip that test's
    // own clearing.
    static void TearDownTestSuite() {
        SetRunSheetShownHandler(nullptr);
        SetVantrelRunSheetShownHandler(nullptr);
        Stop();
    }

    // Looks the document and its frame up afresh for each test, since GoogleTest builds a new
    // fixture object each time. A failed ASSERT here keeps the test body from running, so the
    // bodies use doc and child without checking them.
    void SetUp() override {
        doc = app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        child = app->GetMainFrame()->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
    }

    // The user's New Run; the sheet's shown handler scripts the sheet it opens.
    void NewRun() {
        // The tests rely on this call returning after the sheet has closed: right afterwards they
        // clear the handler and read the locals that the sheet's script filled through references.
        // A script must therefore end by closing its sheet with OK or Cancel.
        Send(child, wxEVT_MENU, WxId(doccmd::NewQuenlorRun));
        Pump();
    }

    // The user's New Run: the sheet gets the sample's inputs and `pages` sets the rest; then Launch
    // under the watcher, `launched` reads the sheet as it stands after the run, and OK closes it.
    void LaunchNewRun(ProgressWatcher& watcher, const std::function<void(CRunSheet&)>& pages,
                      const std::function<void(CRunSheet&)>& launched = nullptr) {
        // Runs beside the whole script, since loading a moisture or weather file opens an editor
        // that has to be closed before the command that opened it can return.
        EditorCloser closer;
        closer.Start(50);
        // The handler itself only queues the script. CallAfter runs it from the event loop once
        // the handler has returned, so the sheet is completely shown before its pages are driven.
        // The captures are references to this method's locals and arguments, which stay alive
        // because NewRun does not return before the sheet closes.
        SetRunSheetShownHandler([&](CRunSheet& sheet) {
            sheet.CallAfter([&] {
                FillInputs(sheet, ui, root);
                pages(sheet);
                // An ASSERT inside `pages` returns from that lambda alone, so the failure has to
                // be asked for here; otherwise a half-filled sheet would still be launched.
                if (HasFatalFailure())
                    return;
                // The launch event does not return until the run is over and its progress dialog
                // has closed. A timer is what can still act in the meantime, so the watcher has to
                // be started before the event and stopped after it, and `launched` then sees the
                // sheet with the results in place.
                watcher.Start(200);
                Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
                watcher.Stop();
                if (launched)
                    launched(sheet);
                Send(&sheet, wxEVT_BUTTON, wxID_OK);
            });
        });
        NewRun();
        // The handler refers to the closer, the watcher and the two callbacks of this call, so it
        // must not outlive the method.
        SetRunSheetShownHandler(nullptr);
    }

    // The texts of the tree items under the run, as the project tree shows them.
    std::vector<std::string> ItemsUnderRun(const CRun& run) {
        // Reaches the project tree through two casts, from the frame's view to its tree. If either
        // fails, a failure is recorded and the list comes back empty, so a caller's search for an
        // item fails in the normal way instead of using a null pointer.
        std::vector<std::string> items;
        auto* view = dynamic_cast<CQNL4WxView*>(child->GetView());
        auto* tree = view ? dynamic_cast<CQNL4View*>(view->Tree) : nullptr;
        EXPECT_NE(tree, nullptr);
        if (tree)
            for (TreeItemHandle item : tree->Tree().Control().GetChildren(run.treeItem))
                items.push_back(tree->Tree().Control().GetText(item));
        return items;
    }

    // Both belong to the program, not to the fixture; SetUp fills them before every test.
    CQNL4Doc* doc = nullptr;
    CChildFrame* child = nullptr;
};

} // namespace

TEST_F(ProgramLaunchTest, NewRunLaunchesTheEngineAndShowsFlameLength) {
    ASSERT_TRUE(doc->IsLandscapeLoaded());

    ProgressWatcher watcher;
    std::string statusAfter;
    bool launchShown = false;
    // Taken before the command so that the ASSERT below can tell a new run from an older one left
    // by another test; without it Runs.back() could silently be the wrong run.
    const size_t runsBefore = doc->ActiveArea->Runs.size();
    LaunchNewRun(
        watcher,
        [&](CRunSheet& sheet) {
            CRunInputsPage* page = sheet.inputsPage;
            page->streamRadio->SetValue(true);
            Send(page->streamRadio, wxEVT_RADIOBUTTON, page->streamRadio->GetId());
            ui.paths.push_back(root + "/samples/sample.wxs");
            Send(page, wxEVT_MENU, ID_OPEN_WXS);
            // Two files have been opened by now, the moistures in FillInputs and the stream just
            // above. Checking both names shows that each command took the path queued for it and
            // that the second did not replace the first.
            EXPECT_EQ(page->rules.fuelMoistureFile, root + "/samples/sample.fms");
            EXPECT_EQ(page->rules.weatherStreamFile, root + "/samples/sample.wxs");

            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
            Check(sheet.outputsPage->boxes[OutFlameLength]);
            launchShown = sheet.launchButton->IsShown() && sheet.launchButton->IsEnabled();
        },
        [&](CRunSheet& sheet) {
            // The three status texts are joined with bars so that one comparison covers the
            // inputs, the number of outputs and the state of the results. They are read after the
            // launch, since the third text depends on the run having finished.
            statusAfter = sheet.Rules().GetStatus()[0] + "|" + sheet.Rules().GetStatus()[1] + "|" +
                          sheet.Rules().GetStatus()[2];
        });
    ASSERT_EQ(doc->ActiveArea->Runs.size(), runsBefore + 1) << "the New Run command made no run";
    CRun* run = doc->ActiveArea->Runs.back();

    EXPECT_TRUE(launchShown);
    EXPECT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    EXPECT_EQ(statusAfter, "Inputs OK|1 outputs selected|Existing outputs up to date");
    CTheme* flame = run->FindTheme(FlameLengthLayerType);
    ASSERT_NE(flame, nullptr);
    PrintLaunchToThemes(*run, *flame);
    // The engine object must be gone from the run once its themes exist; the results have to stand
    // without it.
    EXPECT_EQ(run->GetQuenlor(), nullptr);

    // The user shows the new theme and its legend.
    doc->SetVisibleTheme(flame);
    // The hook is a function object that may be empty, so it is tested before the call.
    if (const auto& toggle = GetDocDialogHooks().ToggleLegendWindow)
        toggle(*doc);
    doc->UpdateAllViews(HintListsChanged);
    Pump(60);
    EXPECT_EQ(doc->GetVisibleTheme(), flame);
    EXPECT_NE(doc->GetVisibleThemeLegend(), nullptr);
    wxtest::Screenshot("run-flame-length.png");
}

// Three outputs ticked on "Fire Behavior Options" and not applied: a round trip to "Inputs"
// reloads the page from the run, and the status counts what the page then shows.
TEST_F(ProgramLaunchTest, TheOutputsCountFollowsThePageReloadedAfterATabRoundTrip) {
    std::string ticked, reloaded;
    int shown = -1;
    SetRunSheetShownHandler([&](CRunSheet& sheet) {
        sheet.CallAfter([&] {
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
            Pump(5);
            CRunOutputsPage* page = sheet.outputsPage;
            // A click toggles, so boxes that are already ticked are left alone; clicking them
            // would untick them and the page would no longer show all three outputs as chosen.
            for (int box : {OutFlameLength, OutSpreadRate, OutHeatArea})
                if (!page->boxes[box]->GetValue())
                    wxtest::ClickOn(page->boxes[box]);
            ticked = sheet.statusBar->GetStatusText(1).utf8_string();
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Inputs));
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
            Pump(5);
            // The count starts at -1 and becomes 0 only here, after the round trip. A sheet that
            // never opened, or a script that stopped at an ASSERT, thus stays distinguishable from
            // a reloaded page with nothing ticked.
            shown = 0;
            for (wxCheckBox* box : page->boxes)
                shown += box->IsEnabled() && box->GetValue() ? 1 : 0;
            // Read from the status bar after the reload and compared below with the boxes counted
            // above. With two enabled boxes ticked it has to be "2 outputs selected", and with
            // none the separate wording "No outputs selected". The expected number is not fixed,
            // because what the run holds decides it.
            reloaded = sheet.statusBar->GetStatusText(1).utf8_string();
            Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
        });
    });
    NewRun();
    SetRunSheetShownHandler(nullptr);
    EXPECT_NE(ticked, "No outputs selected");
    ASSERT_GE(shown, 0) << "the sheet did not open";
    EXPECT_EQ(reloaded,
              shown == 0 ? std::string("No outputs selected") : std::to_string(shown) + " outputs selected");
}

TEST_F(ProgramLaunchTest, GeneratedWindsGiveTheWindGridThemes) {
    ProgressWatcher watcher;
    LaunchNewRun(watcher, [](CRunSheet& sheet) {
        // Radio button 4 stands for generated winds, and the same number is expected in the run's
        // windMode afterwards. SetValue raises no event, so the radio event is sent as well to let
        // the page react to the change.
        wxRadioButton* generate = sheet.inputsPage->windRadios[4];
        ASSERT_NE(generate, nullptr);
        generate->SetValue(true);
        Send(generate, wxEVT_RADIOBUTTON, generate->GetId());
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
        Check(sheet.outputsPage->boxes[OutFlameLength]);
    });
    CRun* run = doc->ActiveArea->Runs.back();
    EXPECT_EQ(run->inputs.windMode, 4);
    EXPECT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    // "Running Zephyrion..." is checked with a fast monitor in the runs' tests: the dialog's monitor
    // polls once a second, and the sample's winds may be solved sooner.

    // The wind grid over the area at the run's resolution, rows and columns rounded up.
    const int resolution = run->inputs.griddedWindResolution;
    // The resolution divides the area's extent below, so a zero must end the test here.
    ASSERT_GT(resolution, 0);
    const CQuenlor2WorkArea& area = *doc->ActiveArea;
    // The tiny 1e-9 keeps rounding noise from adding a row. An area 3000 high at a resolution of
    // 30 needs 100 rows, and a quotient of 100.00000000001 would otherwise be rounded up to 101. A
    // real remainder still counts: 3010 / 30 is 100.33 and gives 101 rows.
    const int rows = static_cast<int>(std::ceil((area.North - area.South) / resolution - 1e-9));
    const int columns = static_cast<int>(std::ceil((area.East - area.West) / resolution - 1e-9));
    for (const CTheme* wind : {run->windDirectionGridTheme, run->windSpeedGridTheme}) {
        ASSERT_NE(wind, nullptr);
        SCOPED_TRACE(wind->Name);
        EXPECT_EQ(wind->Rows, rows);
        EXPECT_EQ(wind->Columns, columns);
        EXPECT_DOUBLE_EQ(wind->CellWidth, resolution);
        EXPECT_DOUBLE_EQ(wind->West, area.West);
        // The grid hangs from the area's north-west corner, so the surplus of a rounded-up row
        // falls to the south. With a height of 3010 and 101 rows of 30, the southern edge lies
        // 3030 below North, 20 beyond the area's own South.
        EXPECT_DOUBLE_EQ(wind->South, area.North - rows * resolution);
    }
}

namespace {

// Tells whether the map draws this overlay, by comparing addresses with the vector and contour
// theme of every item. The pointer must not be null, since a null would match an item that leaves
// one of the two unset; callers assert the overlay first. Wind vectors sit in a third member that
// is not looked at here.
bool DrawOrderHolds(const CQNL4Doc& doc, const void* overlay) {
    for (const CVectorThemeItem* item : doc.DrawOrder)
        if (item->VectorTheme == overlay || item->ContourTheme == overlay)
            return true;
    return false;
}

} // namespace

TEST_F(ProgramLaunchTest, LaunchMttShowsTheArrivalTimeAndItsContour) {
    sample::Landscape land;
    const std::string ignition =
        sheettest::WritePoint(root + "/ignition.shp", land.west + 3000.0, land.north - 3000.0);

    ProgressWatcher watcher;
    bool launchEnabled = false;
    LaunchNewRun(watcher, [&](CRunSheet& sheet) {
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Mtt));
        CTrevassePage* page = sheet.mttPage;
        // The ignition file is queued only now, after LaunchNewRun has filled the inputs, so the
        // moisture file's path has already been used and the next file command finds this one.
        ui.paths.push_back(ignition);
        Send(page, wxEVT_MENU, CmdOpenIgnitionFile);
        Check(page->boxes[MttArrival]);
        Check(page->boxes[MttContour]);
        Check(page->boxes[MttFlowPaths]);
        // The launch button keeps one id, RunSheetLaunchId, for the basic and the travel-time run;
        // which of them it starts depends on the selected page. The label is the visible sign that
        // the Mtt page has taken it over.
        EXPECT_EQ(sheet.launchButton->GetLabel(), "Launch MTT");
        launchEnabled = sheet.launchButton->IsShown() && sheet.launchButton->IsEnabled();
    });
    CRun* run = doc->ActiveArea->Runs.back();
    EXPECT_TRUE(launchEnabled);
    EXPECT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    EXPECT_EQ(run->mtt.ignitionFile, ignition);
    // A fire-growth run's arrival time is also found under type 37, so the name is checked as well
    // to tell the two apart.
    const CTheme* arrival = run->FindTheme(37);
    ASSERT_NE(arrival, nullptr);
    EXPECT_EQ(arrival->Name, "MTT Arrival Time");
    ASSERT_TRUE(run->arrivalContour);
    EXPECT_EQ(run->arrivalContour->Name, "MTT Arrival Contour");
    EXPECT_TRUE(DrawOrderHolds(*doc, run->arrivalContour.get()));
    ASSERT_TRUE(run->mttFlowPaths);
    EXPECT_TRUE(DrawOrderHolds(*doc, run->mttFlowPaths.get()));
    EXPECT_EQ(run->GetMinTravelTime(), nullptr);
    EXPECT_TRUE(run->mttOutputsCurrent);

    doc->SetVisibleTheme(const_cast<CTheme*>(arrival));
    doc->UpdateAllViews(HintListsChanged);
    Pump(60);
    EXPECT_EQ(doc->GetVisibleTheme(), arrival);
    wxtest::Screenshot("run-mtt-arrival.png");
}

TEST_F(ProgramLaunchTest, RandomIgnitionsGiveBurnProbabilityAndPerimeters) {
    ProgressWatcher watcher;
    // Longer than the monitor's pause: a late report would show by then.
    watcher.settle = std::chrono::milliseconds(2500);
    LaunchNewRun(watcher, [](CRunSheet& sheet) {
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Mtt));
        CTrevassePage* page = sheet.mttPage;
        page->randomRadio->SetValue(true);
        Send(page->randomRadio, wxEVT_RADIOBUTTON, page->randomRadio->GetId());
        // Checks the simulation time the page offers before anything is typed; the test leaves it
        // alone, so the run uses it.
        EXPECT_EQ(page->simulationTime->GetText(), "60");
        // The fire count set here returns in every later check: 200 perimeter records, 200
        // ignition points and 200 polygons in the saved shapefile. Change it and those have to
        // follow.
        page->randomCount->edit->SetValue("200");
        page->resolution->edit->SetValue("90");
        Check(page->boxes[MttBurnProbabilities]);
        Check(page->boxes[MttPerimeters]);
    });
    CRun* run = doc->ActiveArea->Runs.back();
    EXPECT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    // The window shows the run's end, not the monitor's first word.
    EXPECT_EQ(watcher.lastStatus.find("Execution complete. Run time: "), 0u) << watcher.lastStatus;
    const CTheme* probability = run->FindTheme(39);
    ASSERT_NE(probability, nullptr);
    EXPECT_EQ(probability->Name, "Burn Probability");
    PrintLaunchToThemes(*run, *probability);
    EXPECT_NE(run->FindLegendData(39), nullptr);
    ASSERT_TRUE(run->mttPerimeters);
    EXPECT_EQ(run->mttPerimeters->FireRecords.size(), 200u);

    // The points the run drew are its ignition overlay: one a fire, where the fire's record says it
    // started, in the map's draw order and under the run in the project tree.
    ASSERT_TRUE(run->mttIgnitionPoints);
    const CVectorTheme& points = *run->mttIgnitionPoints.get();
    EXPECT_EQ(points.Name, "Random Ignitions");
    ASSERT_EQ(points.GetShapeCount(), 200);
    for (const VectorThemePoint& fire : run->mttPerimeters->FireRecords) {
        // The fire number serves as an index into the points, so a negative one has to end the
        // test before the cast to size_t turns it into a huge value. Looking points up by number
        // also means the records may stand in any order.
        ASSERT_GE(fire.FireNumber, 0);
        const VectorShape& shape = *points.Shapes[static_cast<size_t>(fire.FireNumber)];
        // The coordinates are compared exactly, without a tolerance: the overlay has to hold the
        // very values the fire's record carries. at(0) throws for a shape with no points instead
        // of reading past its end.
        EXPECT_EQ(shape.X.at(0), fire.IgnitionX);
        EXPECT_EQ(shape.Y.at(0), fire.IgnitionY);
    }
    EXPECT_TRUE(DrawOrderHolds(*doc, &points));
    const std::vector<std::string> items = ItemsUnderRun(*run);
    EXPECT_NE(std::find(items.begin(), items.end(), "Random Ignitions"), items.end());

    // Saved as a shapefile, the perimeters open elsewhere as one polygon a fire.
    const std::string saved = root + "/perimeters.shp";
    ASSERT_EQ(1, run->mttPerimeters->SaveShapefile(saved, doc->Projection));
    // GDAL finds no driver for the shapefile until its drivers are registered, so this has to come
    // before GDALOpenEx.
    GDALAllRegister();
    GDALDataset* data =
        static_cast<GDALDataset*>(GDALOpenEx(saved.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetLayer(0)->GetFeatureCount(), 200);
    // The dataset is closed before the command-line tool opens the same file.
    GDALClose(data);
    // The count is confirmed a second time by a separate program. The exit status of the pipeline
    // is that of grep, so std::system returns 0 only when the expected line was found; ogrinfo has
    // to be on the search path.
    const std::string count = "ogrinfo -so -al " + saved + " | grep -q 'Feature Count: 200'";
    EXPECT_EQ(0, std::system(count.c_str()));

    doc->SetVisibleTheme(const_cast<CTheme*>(probability));
    if (const auto& toggle = GetDocDialogHooks().ToggleLegendWindow)
        toggle(*doc);
    doc->UpdateAllViews(HintListsChanged);
    Pump(60);
    wxtest::Screenshot("run-burn-probability.png");
}

// The first view of a Select All run: vector arrows thinned by their drawn size over a readable
// flame length, and spread directions in degrees (pictures kept beside the build's test outputs).
TEST_F(ProgramLaunchTest, SelectAllRunShowsItsResultUnderThinnedVectors) {
    ProgressWatcher watcher;
    LaunchNewRun(watcher, [](CRunSheet& sheet) {
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
        Send(sheet.outputsPage->selectAllButton, wxEVT_BUTTON, 1060);
    });
    ASSERT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    CRun* run = doc->ActiveArea->Runs.back();
    // Both overlays of a Select All run are checked: each must exist, have a legend in the
    // document, and have that legend still set to automatic, which is the state a user meets on
    // first opening the map.
    for (CWindVectorTheme* vectors : {run->spreadVectorTheme.get(), run->maxSpotVectorTheme.get()}) {
        ASSERT_NE(vectors, nullptr);
        const CWVLegendData* legend = doc->GetWindVectorLegend(vectors);
        ASSERT_NE(legend, nullptr);
        EXPECT_EQ(legend->AutomaticFlag, 1);
    }
    CTheme* flame = run->FindTheme(FlameLengthLayerType);
    ASSERT_NE(flame, nullptr);
    doc->SetVisibleTheme(flame);
    if (const auto& toggle = GetDocDialogHooks().ToggleLegendWindow)
        toggle(*doc);
    doc->UpdateAllViews(HintListsChanged);
    Pump(60);
    // Without this variable no picture is taken. The result of the picture command is ignored too,
    // so a machine that lacks the tool still passes the test.
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    if (build)
        std::system(
            ("import -window root " + std::string(build) + "/tests/select-all-flame-length.png").c_str());

    constexpr int MaxSpreadDirectionLayerType = 21;
    CTheme* direction = run->FindTheme(MaxSpreadDirectionLayerType);
    ASSERT_NE(direction, nullptr);
    doc->SetVisibleTheme(direction);
    doc->UpdateAllViews(HintListsChanged);
    Pump(60);
    const CThemeLegendData* legend = doc->GetVisibleThemeLegend();
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->GetUnitsName(), "Degrees");
    // Class values a reader can tell apart: no two the same once shown without decimals.
    std::set<long> shown;
    // Class 0 is left out, which is why the set is compared with the class count minus one. Each
    // value is rounded to a whole number first: 44.6 and 45.2 both become 45, the set then holds
    // one entry too few, and the check fails.
    for (int32_t i = 1; i < legend->GetClassCount(); ++i)
        shown.insert(std::lround(legend->GetClass(i).GetValue()));
    EXPECT_EQ(static_cast<int32_t>(shown.size()), legend->GetClassCount() - 1);
    // A full circle is about 6.28 in radians, which rounds to 6, so a largest class above 6 can
    // only come from degrees.
    EXPECT_GT(*shown.rbegin(), 6); // degrees, not radians
    if (build)
        std::system(
            ("import -window root " + std::string(build) + "/tests/select-all-spread-direction.png").c_str());
}

// The user cancels a random-ignition run as soon as its progress shows: the sheet does not claim
// its outputs are up to date, and Launch is offered again.
TEST_F(ProgramLaunchTest, ACancelledRandomIgnitionRunAsksForALaunch) {
    // Cancel first, then Ok once the run has stopped.
    struct CancelWatcher : wxTimer {
        // `cancelled` is set before the click is sent, so a tick arriving while the click is being
        // handled does not cancel a second time.
        bool cancelled = false, closed = false;
        void Notify() override {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CUPDialog*>(window);
                if (!dialog || !dialog->IsShown())
                    continue;
                wxButton* button = dialog->GetCancelButton();
                // The button may be disabled for a while; the tick is then passed over and a later
                // one tries again.
                if (!button->IsEnabled())
                    continue;
                // One button serves both steps and its label tells them apart. While it does not
                // say "Ok" the run is still going and the click cancels; once it does, the click
                // closes the dialog. A run that finishes before the first tick goes straight to
                // the second branch, `cancelled` stays false, and the test fails for never having
                // cancelled.
                if (!cancelled && button->GetLabel() != "Ok") {
                    cancelled = true;
                    Send(button, wxEVT_BUTTON, button->GetId());
                } else if (button->GetLabel() == "Ok") {
                    closed = true;
                    Send(button, wxEVT_BUTTON, button->GetId());
                }
            }
        }
    } watcher;
    EditorCloser closer;
    closer.Start(50);
    std::string statusAfter;
    bool launchOffered = false;
    SetRunSheetShownHandler([&](CRunSheet& sheet) {
        sheet.CallAfter([&] {
            FillInputs(sheet, ui, root);
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Mtt));
            CTrevassePage* page = sheet.mttPage;
            page->randomRadio->SetValue(true);
            Send(page->randomRadio, wxEVT_RADIOBUTTON, page->randomRadio->GetId());
            // The run has to be still going when the watcher first finds its button enabled. This
            // count is 250 times that of the finished random-ignition test, and the watcher looks
            // every 20 ms instead of every 200.
            page->randomCount->edit->SetValue("50000");
            Check(page->boxes[MttBurnProbabilities]);
            watcher.Start(20);
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            watcher.Stop();
            Pump(5);
            // Read from the status bar after the dialog has closed and pending events are handled.
            // The check below only rules out the up-to-date wording; which other text appears is
            // left open.
            statusAfter = sheet.statusBar->GetStatusText(2).utf8_string();
            launchOffered = sheet.launchButton->IsShown() && sheet.launchButton->IsEnabled();
            Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
        });
    });
    NewRun();
    SetRunSheetShownHandler(nullptr);
    EXPECT_TRUE(watcher.cancelled);
    EXPECT_NE(statusAfter, "Existing outputs up to date");
    EXPECT_TRUE(launchOffered);
}

// The sample's layers as a user first sees them: pictures of elevation, fuel model, flame length
// and crown fire activity (kept beside the build's test outputs, never compared), ordered legend
// colours none of which is the no-data colour, and a flame length read to two decimals.
TEST_F(ProgramLaunchTest, LayerPicturesAndTheFlameLengthValue) {
    ProgressWatcher watcher;
    LaunchNewRun(watcher, [](CRunSheet& sheet) {
        sheet.inputsPage->windSpeed->edit->SetValue("25");
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
        for (int box : {OutFlameLength, OutCrownState})
            Check(sheet.outputsPage->boxes[box]);
    });
    ASSERT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    CRun* run = doc->ActiveArea->Runs.back();

    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    // An empty path means that no pictures are wanted. The legend checks in the loop run either
    // way.
    const std::string pictures = build ? std::string(build) + "/tests/pictures" : std::string();
    if (!pictures.empty())
        fs::create_directories(pictures);
    // Elevation and fuel model belong to the landscape and come from the document, the other two
    // from the run just made. Any lookup may give null, which is checked inside the loop so that
    // the failure names the layer.
    const std::vector<std::pair<CTheme*, const char*>> layers = {
        {doc->GetThemeByType(0), "elevation"},
        {doc->GetThemeByType(3), "fuel-model"},
        {run->FindTheme(FlameLengthLayerType), "flame-length"},
        {run->FindTheme(CrownFireActivityLayerType), "crown-fire-activity"}};
    auto* map = dynamic_cast<CMapView*>(doc->GetMapView());
    ASSERT_NE(map, nullptr);
    for (const auto& [theme, name] : layers) {
        SCOPED_TRACE(name);
        ASSERT_NE(theme, nullptr);
        doc->SetVisibleTheme(theme);
        auto* legendWindow = dynamic_cast<wxWindow*>(doc->LegendDialog);
        // The hook toggles the legend window, so it is called only while the window is missing or
        // hidden. Calling it for every layer would close the window again on each second one.
        if (!legendWindow || !legendWindow->IsShown()) {
            if (const auto& toggle = GetDocDialogHooks().ToggleLegendWindow)
                toggle(*doc);
        }
        doc->UpdateAllViews(HintListsChanged);
        Pump(40);
        const CThemeLegendData* legend = doc->GetVisibleThemeLegend();
        ASSERT_NE(legend, nullptr);
        ASSERT_GE(legend->GetClassCount(), 2);
        std::set<uint32_t> colours;
        const CLegendEntry* previous = nullptr;
        for (const CLegendEntry& entry : legend->GetClasses()) {
            // Skipped before both checks: this class is allowed to have the no-data colour, and
            // its value need not fit the ascending order of the others.
            if (entry.GetValue() == theme->NoDataValue)
                continue; // the no-data class itself
            colours.insert(entry.GetColor());
            EXPECT_NE(entry.GetColor(), app->ThemePrefs[theme->LayerType].NoDataColor) << entry.GetValue();
            // Only legends of ranges have to ascend strictly. One of unique values lists separate
            // codes, so its order is not tested.
            if (previous && !legend->IsUniqueValues()) {
                EXPECT_GT(entry.GetValue(), previous->GetValue());
            }
            // Only reached for real classes, so the next comparison steps over a no-data class in
            // between. The pointer stays valid because it refers to an entry of the legend, not to
            // a copy.
            previous = &entry;
        }
        EXPECT_GE(colours.size(), 2u);
        if (!pictures.empty())
            std::system(("import -window root " + pictures + "/" + name + ".png").c_str());
    }

    // Flame length under the mouse: the first burning cell of a walk over the map.
    doc->SetVisibleTheme(run->FindTheme(FlameLengthLayerType));
    doc->UpdateAllViews(HintListsChanged);
    Pump();
    const wxSize size = map->GetClientSize();
    std::string shown;
    // Walks a coarse grid of points an eighth of the window apart. For a window 800 high y takes
    // 100, 200 and so on up to 700, so the border is never touched. The outer loop also stops as
    // soon as a value has been found, since the break below leaves only the inner one.
    for (int y = size.GetHeight() / 8; y < size.GetHeight() && shown.empty(); y += size.GetHeight() / 8) {
        for (int x = size.GetWidth() / 8; x < size.GetWidth(); x += size.GetWidth() / 8) {
            // The mouse position is written straight into the map, and the frame is then asked to
            // refresh its state, which puts the value under that point into status field 4.
            // Reading the field without the refresh would give the text of the previous point.
            map->MousePoint = wxPoint(x, y);
            app->GetMainFrame()->UpdateFrameState();
            const std::string text = app->GetMainFrame()->GetStatusBar()->GetStatusText(4).utf8_string();
            // "NA" marks a point without a value, and zero is a cell that did not burn, so the
            // walk goes on past both.
            if (text != "NA" && map->GetValueAtMouse() > 0) {
                shown = text;
                break;
            }
        }
    }
    ASSERT_FALSE(shown.empty()) << "no burning cell under the walk";
    const size_t dot = shown.find('.');
    // Needed before the arithmetic below: with no point in the text, dot + 3 would wrap around. In
    // "0.28 (...)" the point is at index 1 and the first space at 4, which leaves exactly two
    // decimals.
    ASSERT_NE(dot, std::string::npos) << shown;
    EXPECT_EQ(shown.find(' '), dot + 3) << shown; // "0.28 (...)"
}

TEST_F(ProgramLaunchTest, LaunchVantrelGrowsTheFireAndShowsItsOutputs) {
    // The ignition is placed from the landscape's size. With cells 30 units wide, columns * 15 is
    // half the width, so the point lies in the middle of the landscape. Rows are counted down from
    // north in the same way.
    const sample::Landscape land = sample::BuildLandscape(3);
    const std::string ignition = sheettest::WritePoint(
        root + "/vantrel-ignition.shp", land.west + land.columns * 15.0, land.north - land.rows * 15.0);
    const sample::WeatherRecord first = sample::BuildWeather(3).front();

    ProgressWatcher watcher;
    EditorCloser closer;
    closer.Start(50);
    bool launchEnabled = false;
    std::string caption, statusAfter;
    std::vector<std::string> tabs, outputsShown;
    std::string statusBefore;
    // Starts as true although false is expected, so a script that never reaches the outputs page
    // fails the check.
    bool launchBeforeTicks = true;
    SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
        sheet.CallAfter([&] {
            caption = sheet.GetTitle().utf8_string();
            for (size_t i = 0; i < sheet.notebook->GetPageCount(); ++i)
                tabs.push_back(sheet.notebook->GetPageText(i).utf8_string());
            CVantrelFbInputsPage* page = sheet.inputsPage;
            ui.paths.push_back(root + "/samples/sample.fms");
            Send(page, wxEVT_MENU, ID_OPEN_FMS);
            EXPECT_EQ(page->rules.fuelMoistureFile, root + "/samples/sample.fms");
            // The stream's first afternoon burns from 13:00 to 16:00.
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::WeatherStream));
            CVantrelWxBpPage* stream = sheet.streamPage;
            ui.paths.push_back(root + "/samples/sample.wxs");
            Send(stream, wxEVT_MENU, CmdOpenWxs);
            // Adding a burn period gives one row, and its month is later compared with the first
            // weather record. Only the hours are then typed over, so the test also shows that the
            // day offered comes from the start of the stream.
            Send(stream->addButton, wxEVT_BUTTON, stream->addButton->GetId());
            ASSERT_EQ(stream->grid->GetNumberRows(), 1);
            for (const auto& [col, text] : {std::pair{BpColStart, "13"}, std::pair{BpColEnd, "16"}}) {
                stream->grid->SetGridCursor(0, col);
                stream->grid->SetCellValue(0, col, text);
                // SetCellValue changes the text without telling anyone, so the event that follows
                // a user's edit is built by hand for the same cell. Without it the page would not
                // learn of the new hour.
                wxGridEvent typed(stream->grid->GetId(), wxEVT_GRID_CELL_CHANGED, stream->grid, 0, col);
                stream->grid->GetEventHandler()->ProcessEvent(typed);
            }
            // The ignition point and the crown fire method.
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::ModelSettings));
            CVantrelPage* model = sheet.modelPage;
            ui.paths.push_back(ignition);
            Send(model, wxEVT_MENU, CmdOpenIgnitionFile);
            model->crownMethod->SetSelection(0);
            Send(model->crownMethod, wxEVT_CHOICE, model->crownMethod->GetId());

            // Three outputs ticked with clicks: the status and Launch follow without an Apply.
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::Outputs));
            sheet.Raise();
            Pump(20);
            // Collects the status once before any click and once after each, four texts in all, so
            // the count is seen to follow every single tick and not just the last. The window is
            // raised first because ClickOn works with the pointer.
            outputsShown.push_back(sheet.statusBar->GetStatusText(1).utf8_string());
            launchBeforeTicks = sheet.launchButton->IsEnabled();
            for (int box : {VOutArrival, VOutPerimeters, VOutWindVectors}) {
                wxtest::ClickOn(sheet.outputsPage->boxes[box]);
                outputsShown.push_back(sheet.statusBar->GetStatusText(1).utf8_string());
            }
            statusBefore = sheet.statusBar->GetStatusText(0).utf8_string();
            EXPECT_EQ(sheet.launchButton->GetLabel(), "Launch Vantrel");
            launchEnabled = sheet.launchButton->IsShown() && sheet.launchButton->IsEnabled();
            watcher.Start(200);
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            watcher.Stop();
            statusAfter = sheet.statusBar->GetStatusText(1).utf8_string() + "|" +
                          sheet.statusBar->GetStatusText(2).utf8_string();
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });
    const size_t runsBefore = doc->ActiveArea->Runs.size();
    Send(child, wxEVT_MENU, WxId(doccmd::NewVantrelRun));
    Pump();
    closer.Stop();
    SetVantrelRunSheetShownHandler(nullptr);
    ASSERT_EQ(doc->ActiveArea->Runs.size(), runsBefore + 1) << "New Vantrel Run made no run";
    CRun* run = doc->ActiveArea->Runs.back();
    EXPECT_TRUE(run->isVantrelRun);
    EXPECT_EQ(caption, " Vantrel Run : " + run->name);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Weather Inputs", "Weather Stream and Burn Periods",
                                              "Model Settings", "Outputs"}));
    EXPECT_EQ(statusBefore, "Inputs OK");
    EXPECT_FALSE(launchBeforeTicks);
    EXPECT_EQ(outputsShown, (std::vector<std::string>{"No outputs selected", "1 outputs selected",
                                                      "2 outputs selected", "3 outputs selected"}));
    EXPECT_TRUE(launchEnabled);
    EXPECT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    EXPECT_EQ(statusAfter, "3 outputs selected|Existing outputs up to date");
    EXPECT_EQ(run->vantrel.ignitionFile, ignition);
    // Must hold before the next lines read burnPeriods[0].
    ASSERT_EQ(run->vantrel.burnPeriods.size(), 1u);
    EXPECT_EQ(run->vantrel.burnPeriods[0].month, first.month);
    EXPECT_EQ(run->vantrel.burnPeriods[0].startHour, 13);
    EXPECT_EQ(run->vantrel.burnPeriods[0].endHour, 16);
    EXPECT_EQ(run->GetVantrel(), nullptr);

    const CTheme* arrival = run->FindTheme(37);
    ASSERT_NE(arrival, nullptr);
    EXPECT_EQ(arrival->Name, "Vantrel Arrival Time");
    PrintLaunchToThemes(*run, *arrival);
    ASSERT_TRUE(run->vantrelPerimeters);
    EXPECT_EQ(run->vantrelPerimeters->Name, "Vantrel Perimeters");
    EXPECT_TRUE(DrawOrderHolds(*doc, run->vantrelPerimeters.get()));
    ASSERT_TRUE(run->vantrelWindVectorTheme);
    EXPECT_EQ(run->vantrelWindVectorTheme->Name, "Vantrel Wind Vectors");
    // Wind arrows are held in an item's WindVectorTheme, which DrawOrderHolds does not compare, so
    // the draw order is searched here directly.
    bool windShown = false;
    for (const CVectorThemeItem* item : doc->DrawOrder)
        windShown = windShown || item->WindVectorTheme == run->vantrelWindVectorTheme.get();
    EXPECT_TRUE(windShown);

    // The report is an item under the run in the project tree.
    const std::vector<std::string> items = ItemsUnderRun(*run);
    EXPECT_NE(std::find(items.begin(), items.end(), "Fire Growth Report"), items.end())
        << "items under the run: " << items.size();

    doc->SetVisibleTheme(const_cast<CTheme*>(arrival));
    doc->UpdateAllViews(HintListsChanged);
    // Closer in, so the perimeters and the wind arrows stand out on the arrival grid.
    auto* map = dynamic_cast<CMapView*>(doc->GetMapView());
    ASSERT_NE(map, nullptr);
    // The zoom is done step by step with the events handled in between, and a longer pump
    // afterwards gives the map time to finish drawing before the picture.
    for (int step = 0; step < 12; ++step) {
        map->ZoomIn();
        Pump(5);
    }
    Pump(60);
    EXPECT_EQ(doc->GetVisibleTheme(), arrival);
    if (const char* build = std::getenv("QUENLOR_BUILD_DIR")) {
        const std::string pictures = std::string(build) + "/tests/pictures";
        fs::create_directories(pictures);
        std::system(("import -window root " + pictures + "/vantrel-arrival-perimeters-wind.png").c_str());
    }
}

// A launched run's log saved with "&Save As..." of its tree item, imported with "&Import" of the
// area's runs, and launched again: the same flame lengths, cell for cell.
TEST_F(ProgramLaunchTest, AnImportedRunLogLaunchesToTheSameFlameLengths) {
    auto* view = dynamic_cast<CQNL4WxView*>(child->GetView());
    ASSERT_NE(view, nullptr);
    auto* tree = dynamic_cast<CQNL4View*>(view->Tree);
    ASSERT_NE(tree, nullptr);
    // Empties what earlier tests left behind. The check for no messages at the end is meant for
    // this test alone, and a leftover path would be taken by the first file command in place of
    // the one queued for it.
    ui.Clear();
    ui.paths.clear();

    ProgressWatcher watcher;
    EditorCloser closer;
    closer.Start(50);
    // Started here and not inside the script, because two launches follow and the second happens
    // within the import command. One watcher, one closer and one handler serve both sheets.
    watcher.Start(100);
    CRun* shown = nullptr;
    SetRunSheetShownHandler([&](CRunSheet& sheet) {
        sheet.CallAfter([&] {
            shown = sheet.GetRun();
            // Tells the two sheets apart. A new run has neither a log nor a moisture file and gets
            // filled in; an imported one arrives with its moisture file and skips this block, so
            // it is launched with nothing but what the import read.
            if (shown->runLogs.empty() && shown->inputs.fuelMoistureFile.empty()) {
                // The original: moisture file, crown fire method, conditioning from the sample stream.
                FillInputs(sheet, ui, root);
                CRunInputsPage* page = sheet.inputsPage;
                page->windSpeed->edit->SetValue("15");
                page->streamRadio->SetValue(true);
                Send(page->streamRadio, wxEVT_RADIOBUTTON, page->streamRadio->GetId());
                ui.paths.push_back(root + "/samples/sample.wxs");
                Send(page, wxEVT_MENU, ID_OPEN_WXS);
                ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
                for (int box : {OutFlameLength, OutSpreadRate})
                    Check(sheet.outputsPage->boxes[box]);
            }
            // The imported run is launched as the import left it, from its outputs page.
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
            EXPECT_TRUE(sheet.launchButton->IsShown() && sheet.launchButton->IsEnabled());
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });
    NewRun();
    CRun* original = doc->ActiveArea->Runs.back();
    // Also proves that the script ran at all, since shown stays null until a sheet has opened.
    ASSERT_EQ(shown, original);
    ASSERT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    ASSERT_EQ(original->runLogs.size(), 1u);
    ASSERT_FALSE(original->inputs.noConditioning);
    doc->UpdateAllViews(HintListsChanged);
    Pump();

    // "&Save As..." (104) on the run log's item.
    const ProjectTree& projectTree = tree->Tree();
    // The item is recognised by its kind and by the address of the log it stands for, so logs of
    // other runs in the same tree cannot be picked by mistake.
    TreeItemHandle logItem = projectTree.FindItem([&](const CTreeItem& d) {
        return d.Kind == treekind::TextOutput && d.TextOutput == original->runLogs[0].get();
    });
    ASSERT_NE(logItem, nullptr);
    const std::string folder = root + "/import";
    fs::create_directories(folder);
    const std::string log = folder + "/run.txt";
    ui.paths.push_back(log);
    ASSERT_TRUE(ChoosePopupEntry(*tree, TreePopupOf(*tree, logItem), "&Save As..."));
    Pump();
    ASSERT_TRUE(fs::exists(log));

    // "&Import" of the area's runs reaches "Import Run".
    TreeItemHandle runsItem = projectTree.FindItem(
        [&](const CTreeItem& d) { return d.Kind == treekind::RunsGroup && d.Area == doc->ActiveArea; });
    ASSERT_NE(runsItem, nullptr);
    const size_t runsBefore = doc->ActiveArea->Runs.size();
    shown = nullptr;
    // The watcher has already seen one run through. Its start time is moved up so that the second
    // launch gets the full time limit, and sawOk is cleared so that the check below speaks for the
    // imported run.
    watcher.started = std::chrono::steady_clock::now();
    watcher.sawOk = false;
    ui.paths.push_back(log);
    ASSERT_TRUE(ChoosePopupEntry(*tree, TreePopupOf(*tree, runsItem), "&Import"));
    Pump();
    watcher.Stop();
    closer.Stop();
    SetRunSheetShownHandler(nullptr);
    ASSERT_EQ(doc->ActiveArea->Runs.size(), runsBefore + 1);
    CRun* imported = doc->ActiveArea->Runs.back();
    EXPECT_EQ(shown, imported) << "the imported run's sheet did not open";
    EXPECT_NE(projectTree.FindItem(
                  [&](const CTreeItem& d) { return d.Kind == treekind::Run && d.Run == imported; }),
              nullptr);
    // Saving the log also writes its input files beside it, named after the log: run.txt comes
    // with run.txt.fms and run.txt.wxs. The imported run has to use these copies and not the
    // sample files the original was made from.
    EXPECT_EQ(imported->inputs.fuelMoistureFile, log + ".fms");
    EXPECT_EQ(imported->inputs.weatherStreamFile, log + ".wxs");
    EXPECT_EQ(imported->inputs.conditioningStart, original->inputs.conditioningStart);
    EXPECT_EQ(imported->inputs.conditioningEnd, original->inputs.conditioningEnd);
    // The text after << is only evaluated when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;

    const CTheme* first = original->FindTheme(FlameLengthLayerType);
    const CTheme* second = imported->FindTheme(FlameLengthLayerType);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Equal dimensions are required before the rows are compared, because both buffers are sized
    // from the first grid.
    ASSERT_EQ(second->Rows, first->Rows);
    ASSERT_EQ(second->Columns, first->Columns);
    EXPECT_DOUBLE_EQ(second->West, first->West);
    EXPECT_DOUBLE_EQ(second->South, first->South);
    std::vector<float> a(static_cast<size_t>(first->Columns)), b(a.size());
    int differing = 0, burning = 0;
    for (int32_t row = 0; row < first->Rows; ++row) {
        first->ReadRow(row, 0, first->Columns, a.data());
        second->ReadRow(row, 0, second->Columns, b.data());
        for (size_t c = 0; c < a.size(); ++c) {
            // Exact comparison without tolerance: the same inputs have to give the same bits, so
            // even a small loss of precision in the saved log would show if it reached the flame
            // length.
            differing += a[c] != b[c] ? 1 : 0;
            burning += a[c] > 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // Guards the comparison above, which two grids without any fire would pass as well.
    EXPECT_GT(burning, 0);
}

// Analysis Area > Import Run of the shipped fire-growth sample, the program's working folder
// elsewhere: the file's relative ignition and barrier names are read beside it, as its runner reads
// them, and both become the run's overlays without an error box.
TEST_F(ProgramLaunchTest, AnImportedGrowthFileFindsItsShapesBesideIt) {
    const fs::path shipped = fs::path(app->Folders.DataFolder) / "samples";
    const fs::path folder = fs::path(root) / "shipped";
    fs::create_directories(folder);
    // The file and the shapes it names, as the samples ship them (the program reads the shapefile
    // beside a named GeoJSON).
    fs::copy_file(shipped / "fire-growth.input", folder / "fire-growth.input",
                  fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        // Accepts names that begin with one of the two stems, the dot included, so every companion
        // of a shapefile comes along: sample-ignition.shp, .shx and .dbf match, while
        // sample-ignitions.shp would not.
        if (name.rfind("sample-ignition.", 0) == 0 || name.rfind("sample-barrier.", 0) == 0)
            fs::copy_file(entry.path(), folder / name, fs::copy_options::overwrite_existing);
    }
    const fs::path elsewhere = fs::path(root) / "elsewhere";
    fs::create_directories(elsewhere);
    // The working folder belongs to the whole process, so it is remembered here and put back
    // before the imported run is examined. In between it points to an empty folder, where a
    // relative name resolved against it would find nothing.
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere);
    ui.Clear();
    ui.paths.clear();

    bool sheetShown = false;
    SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
        sheet.CallAfter([&] {
            sheetShown = true;
            // The sheet is only opened and cancelled. The run is expected to stay all the same, as
            // the import has already added it and its overlays.
            Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
        });
    });
    // The entry of the Analysis Area menu, enabled, chosen.
    wxMenuBar* bar = child->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int menu = bar->FindMenu("&Analysis Area");
    ASSERT_NE(menu, wxNOT_FOUND);
    const int id = bar->GetMenu(static_cast<size_t>(menu))->FindItem("&Import Run");
    ASSERT_EQ(id, WxId(doccmd::ImportRun));
    // Asks for the menu entry's state as wxWidgets does before showing a menu. An entry that no
    // handler has an opinion on stays enabled, so the check passes when nothing set the state or
    // when it was set to enabled.
    wxUpdateUIEvent state(id);
    state.SetEventObject(bar->GetMenu(static_cast<size_t>(menu)));
    app->GetMainFrame()->GetEventHandler()->ProcessEvent(state);
    EXPECT_TRUE(!state.GetSetEnabled() || state.GetEnabled());
    const size_t runsBefore = doc->ActiveArea->Runs.size();
    ui.paths.push_back((folder / "fire-growth.input").string());
    Send(child, wxEVT_MENU, id);
    Pump();
    SetVantrelRunSheetShownHandler(nullptr);
    fs::current_path(before);

    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_EQ(doc->ActiveArea->Runs.size(), runsBefore + 1);
    const CRun* imported = doc->ActiveArea->Runs.back();
    EXPECT_TRUE(sheetShown);
    EXPECT_TRUE(imported->isVantrelRun);
    // The run must store the full path beside the imported file, although the file itself gives
    // only a relative name.
    EXPECT_EQ(imported->vantrel.ignitionFile, (folder / "sample-ignition.geojson").string());
    EXPECT_EQ(imported->vantrel.barrierFile, (folder / "sample-barrier.geojson").string());
    ASSERT_NE(imported->vantrelIgnitionsTheme.get(), nullptr);
    ASSERT_NE(imported->vantrelBarriersTheme.get(), nullptr);
    const auto drawn = [&](const CVectorTheme* theme) {
        return std::any_of(doc->DrawOrder.begin(), doc->DrawOrder.end(),
                           [&](const CVectorThemeItem* item) { return item->VectorTheme == theme; });
    };
    EXPECT_TRUE(drawn(imported->vantrelIgnitionsTheme.get()));
    EXPECT_TRUE(drawn(imported->vantrelBarriersTheme.get()));
}

// "Use Custom Fuels" ticked, a fuel model file opened, the file damaged afterwards and the box
// unticked: the launch of either sheet runs without it, the file's name stays on the sheet for the
// box ticked again, and the run log has no CUSTOM_FUELS_FILE. The growth sheet's time step typed
// as 30.5 reaches the engine as 30.5.
TEST_F(ProgramLaunchTest, AnUntickedCustomFuelsFileReachesNoRunOfEitherSheet) {
    const std::string fuels = root + "/switched-off.fmd";
    // Ticked, opened (its editor closed unchanged), damaged on the disk, unticked.
    const auto openThenUntick = [&](FuelFileRows& rows, wxWindow* page) {
        // Both inputs pages are passed twice, once as the rows that hold the check box and once as
        // the window that receives the menu command. The box has to start unticked, since each
        // click toggles it.
        wxtest::ClickOn(rows.customFuelsCheck);
        EXPECT_TRUE(rows.customFuelsCheck->GetValue());
        // The stream is a temporary, destroyed at the end of the statement, so the file is
        // complete and closed before the command opens it.
        std::ofstream(fuels) << "14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000\n";
        ui.paths.push_back(fuels);
        Send(page, wxEVT_MENU, ID_OPEN_FMD);
        // Replaces the whole file with the same model, but its last value, 8000x, is no longer a
        // number. A run that still read the file would trip over it, so a clean finish shows that
        // it was left alone.
        std::ofstream(fuels) << "14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000x\n";
        wxtest::ClickOn(rows.customFuelsCheck);
        EXPECT_FALSE(rows.customFuelsCheck->GetValue());
    };
    // Finds the run's own log among its text outputs and gives an empty string when there is none.
    const auto logText = [](const CRun& run) {
        for (const auto& log : run.runLogs)
            if (log->GetFilePath() == "Run Log")
                return std::string(log->GetText());
        return std::string();
    };
    ui.Clear();

    ProgressWatcher basicWatcher;
    LaunchNewRun(basicWatcher, [&](CRunSheet& sheet) {
        sheet.Raise();
        Pump(20);
        openThenUntick(*sheet.inputsPage, sheet.inputsPage);
        ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
        Check(sheet.outputsPage->boxes[OutFlameLength]);
    });
    CRun* basic = doc->ActiveArea->Runs.back();
    EXPECT_TRUE(basicWatcher.sawOk) << "last progress text: " << basicWatcher.lastStatus;
    EXPECT_EQ(basic->inputs.customFuelsFile, fuels);
    EXPECT_FALSE(basic->inputs.useCustomFuels);
    // Has to stand beside the next check: an empty or missing log would also lack
    // CUSTOM_FUELS_FILE, so the version line first proves that a real log was found.
    EXPECT_NE(logText(*basic).find("Quenlor-Inputs-File-Version-1"), std::string::npos);
    EXPECT_EQ(logText(*basic).find("CUSTOM_FUELS_FILE"), std::string::npos);

    const sample::Landscape land = sample::BuildLandscape(3);
    const std::string ignition = sheettest::WritePoint(
        root + "/unticked-ignition.shp", land.west + land.columns * 15.0, land.north - land.rows * 15.0);
    ProgressWatcher growthWatcher;
    EditorCloser closer;
    closer.Start(50);
    SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
        sheet.CallAfter([&] {
            sheet.Raise();
            Pump(20);
            CVantrelFbInputsPage* page = sheet.inputsPage;
            ui.paths.push_back(root + "/samples/sample.fms");
            Send(page, wxEVT_MENU, ID_OPEN_FMS);
            openThenUntick(*page, page);
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::WeatherStream));
            CVantrelWxBpPage* stream = sheet.streamPage;
            ui.paths.push_back(root + "/samples/sample.wxs");
            Send(stream, wxEVT_MENU, CmdOpenWxs);
            Send(stream->addButton, wxEVT_BUTTON, stream->addButton->GetId());
            ASSERT_EQ(stream->grid->GetNumberRows(), 1);
            wxtest::TypeIntoCell(stream->grid, 0, BpColStart, "13");
            wxtest::TypeIntoCell(stream->grid, 0, BpColEnd, "16");
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::ModelSettings));
            CVantrelPage* model = sheet.modelPage;
            ui.paths.push_back(ignition);
            Send(model, wxEVT_MENU, CmdOpenIgnitionFile);
            model->crownMethod->SetSelection(0);
            Send(model->crownMethod, wxEVT_CHOICE, model->crownMethod->GetId());
            // Typed over as a user would, not set directly, so the value passes through the
            // field's own handling of input with its decimal part.
            wxtest::TypeOver(model->timeStep->edit, "30.5");
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::Outputs));
            Pump(20);
            wxtest::ClickOn(sheet.outputsPage->boxes[VOutArrival]);
            growthWatcher.Start(200);
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            growthWatcher.Stop();
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
            // A page that refuses its values keeps the sheet open: the test goes on.
            if (sheet.IsModal())
                sheet.EndModal(wxID_CANCEL);
        });
    });
    Send(child, wxEVT_MENU, WxId(doccmd::NewVantrelRun));
    Pump();
    closer.Stop();
    SetVantrelRunSheetShownHandler(nullptr);
    CRun* growth = doc->ActiveArea->Runs.back();
    ASSERT_TRUE(growth->isVantrelRun);
    EXPECT_TRUE(growthWatcher.sawOk) << "last progress text: " << growthWatcher.lastStatus;
    EXPECT_EQ(growth->inputs.customFuelsFile, fuels);
    EXPECT_EQ(growth->vantrel.timeStep, 30.5);
    const std::string log = logText(*growth);
    // The line breaks on both sides make this match the whole line, so a value written as 30 or
    // 30.50 fails.
    EXPECT_NE(log.find("\r\nVANTREL_TIMESTEP: 30.5\r\n"), std::string::npos);
    EXPECT_EQ(log.find("CUSTOM_FUELS_FILE"), std::string::npos);
    for (const std::string& message : ui.Messages())
        EXPECT_EQ(message.find("FMD"), std::string::npos) << message;

    // The run's sheet again: the page shows what the run holds, and OK stores it unchanged.
    growth->vantrel.spotProbability = 0.0125;
    std::string timeStepShown, spotShown;
    // Starts as true so that the expected false can only come from the sheet having opened and
    // shown an unticked box.
    bool boxShown = true;
    SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
        sheet.CallAfter([&] {
            boxShown = sheet.inputsPage->customFuelsCheck->GetValue();
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::ModelSettings));
            timeStepShown = sheet.modelPage->timeStep->GetText();
            spotShown = sheet.modelPage->spotProbability->GetValue().utf8_string();
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
            if (sheet.IsModal())
                sheet.EndModal(wxID_CANCEL);
        });
    });
    // Opens the sheet of the existing run instead of making a new one, so its pages are filled
    // from the values stored by the launch and from the spot probability set above.
    OnRunProperties(*growth);
    Pump();
    SetVantrelRunSheetShownHandler(nullptr);
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(timeStepShown, "30.5");
    EXPECT_EQ(spotShown, "0.0125");
    EXPECT_EQ(growth->vantrel.timeStep, 30.5);
    // The value has gone from the run to the text field and back through OK. A field that showed
    // fewer decimals, say 0.01, would have stored that shortened number in the run.
    EXPECT_EQ(growth->vantrel.spotProbability, 0.0125);
}
