// A basic run's overlays through the document's own run link: drawn with their legends, shown in
// the project tree, hidden for other runs, and replaced by a relaunch without a stale tree item.
#include "DocFixtures.h"

#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/tree/TreeModel.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The project tree in memory, as the document's tree view.
class MemoryTreeView : public TreeViewHost {
public:
    explicit MemoryTreeView(ProjectTree& t) : tree(t) {}
    void SetItemText(TreeItemHandle item, const std::string& text) override { tree.SetItemText(item, text); }
    void DeleteItem(TreeItemHandle item) override { tree.DeleteItem(item); }
    // The host call carries a whole list of themes while the tree removes the items of one theme
    // per call, so the list is walked here.
    void DeleteThemeChildItems(TreeItemHandle runItem, const std::vector<const CTheme*>& themes) override {
        for (const CTheme* theme : themes)
            tree.DeleteThemeChildItems(runItem, theme, nullptr);
    }
    void DeleteRunOutputChildItems(TreeItemHandle runItem) override {
        tree.DeleteRunOutputChildItems(runItem);
    }
    void DeleteOverlayChildItem(TreeItemHandle runItem, const void* overlay) override {
        tree.DeleteOverlayChildItem(runItem, overlay);
    }

private:
    ProjectTree& tree;
};

// Keeps the base host's handling of an update and then refreshes the project tree from the
// document, so the tests read the tree as it stands after each command.
class TreeHost : public FakeDocumentHost {
public:
    void UpdateAllViews(int hint) override {
        FakeDocumentHost::UpdateAllViews(hint);
        // The pointer stays null until SetUp has loaded the landscape, and the tree counts as
        // built only later, so an update sent during the load must not reach it.
        if (projectTree && projectTree->IsBuilt())
            projectTree->OnUpdate();
    }
    ProjectTree* projectTree = nullptr;
};

class RunOverlays : public ::testing::Test {
protected:
    // The order matters: the run link is installed before any run exists, the landscape is loaded
    // before the tree is first filled from the document, and both host pointers are set before
    // that first fill.
    void SetUp() override {
        InstallRunDocumentLink();
        ASSERT_EQ(doc.LoadLandscape(WriteLcpIn(folder, {.rows = 8, .columns = 10}, FuelStripes)), 0);
        host.tree = &treeView;
        host.projectTree = &projectTree;
        projectTree.OnInitialUpdate();
    }

    CRun* NewRun() {
        CRun* run = OnNewRun(doc, NewRunKind::Basic);
        run->outputs.processors = 1;
        run->outputs.flameLength = run->outputs.maxSpreadDir = run->outputs.ellipseB = true;
        run->outputs.ellipseC = run->outputs.maxSpot = true;
        run->outputs.spreadVectors = run->outputs.maxSpotVectors = true;
        run->inputs.windMode = 2; // gridded winds: the run's wind grids give its wind vectors
        return run;
    }

    // Gives the run a fresh fake engine and launches it without a dialog. The engine's grid has
    // the same 8 rows and 10 columns as the landscape from SetUp, so change both together.
    int Launch(CRun& run) {
        auto* engine = new launchtest::FakeEngine(probe);
        engine->rows = 8;
        engine->columns = 10;
        engine->west = 1000;
        // Eight rows of 30 below the north edge at 9000 put the south edge at 8760.
        engine->south = 9000 - 8 * 30;
        engine->windRows = 4;
        engine->windColumns = 5;
        engine->windWest = 1000;
        // The wind grid is coarser but covers the same ground: 4 rows of 60 make 240 and 5 columns
        // of 60 make 300, just as 8 rows and 10 columns of 30 do.
        engine->windSouth = 9000 - 4 * 60;
        engine->stepMs = 5;
        // The run owns the engine from here on, so the raw pointer must not be deleted here.
        run.quenlorEngine = Owned<QuenlorEngine>(engine);
        return LaunchBasicRun(run, [](UPDialogThreadData& data) {
            data.pollInterval = std::chrono::milliseconds(10);
            return RunWithoutDialog(data);
        });
    }

    std::vector<std::string> ChildTexts(const CRun& run) {
        std::vector<std::string> texts;
        for (TreeItemHandle child : control.GetChildren(run.treeItem))
            texts.push_back(control.GetText(child));
        return texts;
    }

    // Every item under the run shows an object the run holds now.
    void ExpectNoStaleItem(const CRun& run) {
        // An overlay the run lacks enters this list as null. That cannot hide a stale item,
        // because only items with a non-null pointer are looked up.
        const std::vector<const void*> overlays = {run.windVectorTheme.get(), run.spreadVectorTheme.get(),
                                                   run.maxSpotVectorTheme.get()};
        for (TreeItemHandle child : control.GetChildren(run.treeItem)) {
            const CTreeItem* data = control.GetData(child);
            // A failed assertion returns from this helper only; the calling test goes on with its
            // next line.
            ASSERT_NE(data, nullptr);
            SCOPED_TRACE(control.GetText(child));
            if (data->WindVectorTheme) {
                EXPECT_NE(std::find(overlays.begin(), overlays.end(), data->WindVectorTheme), overlays.end());
            }
            if (data->GridTheme) {
                EXPECT_NE(std::find(run.themes.begin(), run.themes.end(), data->GridTheme), run.themes.end());
            }
            if (data->TextOutput) {
                EXPECT_TRUE(std::any_of(run.runLogs.begin(), run.runLogs.end(),
                                        [&](const auto& log) { return log.get() == data->TextOutput; }));
            }
        }
        // The draw order and the legends name live overlays only.
        for (const CVectorThemeItem* item : doc.DrawOrder) {
            // Entries that carry no wind vector theme are skipped, since the list can hold other
            // kinds of items.
            if (item->WindVectorTheme) {
                EXPECT_TRUE(IsLiveOverlay(item->WindVectorTheme));
            }
        }
        for (const CWVLegendData* legend : doc.WindVectorLegends)
            EXPECT_TRUE(IsLiveOverlay(legend->Theme));
    }

    // Compares addresses and never reads through the argument, so a pointer to a freed overlay can
    // be passed in. It searches the runs of every area, so the hidden overlays of an earlier run
    // still count as live.
    bool IsLiveOverlay(const CWindVectorTheme* overlay) const {
        for (const CQuenlor2WorkArea* area : doc.AnalysisAreas)
            for (const CRun* run : area->Runs)
                for (const CWindVectorTheme* live : {run->windVectorTheme.get(), run->spreadVectorTheme.get(),
                                                     run->maxSpotVectorTheme.get()})
                    if (live == overlay)
                        return true;
        return false;
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // Declared before the document, which takes its address, and so destroyed after it.
    TreeHost host;
    CQNL4Doc doc{&host};
    MemoryTreeControl control;
    // Holds on to the control and the document, so it has to be declared after both.
    ProjectTree projectTree{control, doc};
    MemoryTreeView treeView{projectTree};
    launchtest::EngineProbe probe;
};

} // namespace

TEST_F(RunOverlays, VectorsAreDrawnWithLegendsAndARelaunchLeavesNoStaleItem) {
    CRun* run = NewRun();
    // The first recorded message is printed on failure; the check for an empty list keeps the
    // index valid when the launch failed without one.
    ASSERT_EQ(UPDialogEndOk, Launch(*run)) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
    ASSERT_TRUE(run->windVectorTheme);
    ASSERT_TRUE(run->spreadVectorTheme);
    ASSERT_TRUE(run->maxSpotVectorTheme);
    for (const CWindVectorTheme* overlay :
         {run->windVectorTheme.get(), run->spreadVectorTheme.get(), run->maxSpotVectorTheme.get()}) {
        SCOPED_TRACE(overlay->Name);
        EXPECT_TRUE(overlay->Visible);
        EXPECT_NE(doc.GetWindVectorLegend(overlay), nullptr);
        EXPECT_EQ(
            1, std::count_if(doc.DrawOrder.begin(), doc.DrawOrder.end(),
                             [overlay](const CVectorThemeItem* i) { return i->WindVectorTheme == overlay; }));
    }
    const std::vector<std::string> first = ChildTexts(*run);
    for (const char* text : {"Wind Vectors", "Spread Vectors", "Max Spot Vectors", "Run Log"})
        EXPECT_EQ(1, std::count(first.begin(), first.end(), text)) << text;
    ExpectNoStaleItem(*run);

    // Changed inputs: a relaunch replaces every output.
    run->inputs.windSpeed += 5;
    // The inputs are changed by writing the field directly, so the flag that calls the outputs
    // current is cleared by hand as well.
    run->basicOutputsCurrent = false;
    // Marked rather than compared by address: a new theme can land where the freed one was.
    run->spreadVectorTheme->SourcePath = "built by the first launch";
    ASSERT_EQ(UPDialogEndOk, Launch(*run));
    ASSERT_TRUE(run->spreadVectorTheme);
    // The mark was set on the old object, so its absence proves that the theme was built anew and
    // not kept.
    EXPECT_NE(run->spreadVectorTheme->SourcePath, "built by the first launch");
    const std::vector<std::string> second = ChildTexts(*run);
    for (const char* text : {"Wind Vectors", "Spread Vectors", "Max Spot Vectors", "Run Log"})
        EXPECT_EQ(1, std::count(second.begin(), second.end(), text)) << text;
    ExpectNoStaleItem(*run);
    // One legend and one draw entry for each of the three overlays; six would mean that those of
    // the first launch had stayed behind.
    EXPECT_EQ(3u, doc.WindVectorLegends.size());
    EXPECT_EQ(3u, doc.DrawOrder.size());

    // Launching another run hides the first run's overlays.
    CRun* other = NewRun();
    // The second run is launched while the first keeps its outputs, so the checks below tell
    // hiding from deleting.
    ASSERT_EQ(UPDialogEndOk, Launch(*other));
    EXPECT_FALSE(run->windVectorTheme->Visible);
    EXPECT_FALSE(run->spreadVectorTheme->Visible);
    EXPECT_FALSE(run->maxSpotVectorTheme->Visible);
    EXPECT_TRUE(other->spreadVectorTheme->Visible);
    ExpectNoStaleItem(*other);
    // Hidden overlays keep their legends: three of the first run and three of the second.
    EXPECT_EQ(6u, doc.WindVectorLegends.size());
}

TEST_F(RunOverlays, ACancelledLaunchLeavesNoOutputOrItem) {
    CRun* run = NewRun();
    // A complete launch comes first, so the empty lists at the end show that the old outputs were
    // removed, not merely that none were made.
    ASSERT_EQ(UPDialogEndOk, Launch(*run));
    auto* engine = new launchtest::FakeEngine(probe);
    engine->ignoreCancel = true;
    // Both steps carry 4, the state the pressing thread waits for, and 200 ms a step instead of
    // the usual 5 leaves time for the request to arrive during the calculation.
    engine->steps = {{4, 0.5}, {4, 0.7}};
    engine->stepMs = 200;
    // The run owns the engine now; the local pointer stays in use only so that the thread below
    // can watch its state.
    run->quenlorEngine = Owned<QuenlorEngine>(engine);
    run->basicOutputsCurrent = false;
    const int code = LaunchBasicRun(*run, [&](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(10);
        // Plays the user pressing cancel from a second thread, because RunWithoutDialog occupies
        // this one. The wait has no time limit, so the steps above must reach state 4 or the join
        // never returns.
        std::thread press([&] {
            while (engine->state.load() != 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            data.RequestCancel();
        });
        const int result = RunWithoutDialog(data);
        // The thread uses data and engine by reference and must end before they go; destroying a
        // thread that is still joinable would also terminate the program.
        press.join();
        return result;
    });
    EXPECT_EQ(0, code);
    // The whole list is compared, so this also shows that the first launch gave no message.
    EXPECT_EQ((std::vector<std::string>{"The run was cancelled."}), ui->Messages());
    EXPECT_TRUE(run->themes.empty());
    EXPECT_TRUE(run->runLogs.empty());
    EXPECT_FALSE(run->spreadVectorTheme);
    EXPECT_TRUE(doc.DrawOrder.empty());
    EXPECT_TRUE(doc.WindVectorLegends.empty());
    EXPECT_TRUE(ChildTexts(*run).empty());
}
