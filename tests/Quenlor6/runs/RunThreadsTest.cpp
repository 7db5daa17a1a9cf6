/*
 * Runs whole launches against a fake engine and checks what the progress dialog, the message
 * recorder and the run hold afterwards. The fixture's Launch gives LaunchBasicRun a callback that
 * puts a recording sink on the thread block and then lets UiLoop play the dialog on the test's own
 * thread, serving the worker's UI calls until the rules say the dialog may end. The UPDialogRules
 * tests start no threads: they set the block's flags and post to it by hand, so the order of
 * events is fixed. The last two tests call the output collection directly with a cancel already
 * requested.
 */
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunOverlays.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>

using namespace launchtest;
using namespace std::chrono_literals;

namespace {

// Stands in for the dialog's window thread: runs handed-over work, takes the run's posts and
// presses "Ok" once the run completed (or Cancel at the given moment).
struct UiLoop {
    std::function<bool(UPDialogRules&)> pressCancel; // asked on every turn while running
    // The text shown after each turn that took updates; posts that arrive within one turn leave
    // only the last text here, so the complete list has to come from the sink.
    std::vector<std::string> statusesSeen;
    int endCode = 0;
    std::string buttonAtEnd;
    std::string statusAtEnd;

    // Plays the dialog on the calling thread. Each turn first runs queued work, then takes posts,
    // then presses the button if it is time, and leaves only when the rules are ready to end. An
    // early return for a thread that did not start leaves the AtEnd members and endCode as they
    // were.
    int Run(UPDialogThreadData& data) {
        std::mutex mutex;
        std::condition_variable signal;
        struct Item {
            // Points at the caller's function without copying it; this holds because the caller
            // stays blocked until done is set.
            const std::function<void()>* work;
            bool done;
        };
        // Holds addresses of Items on the stacks of the waiting threads, so an entry may be used
        // only until its done flag is set and the mutex released.
        std::deque<Item*> queue;
        // Blocks the calling thread until the loop below has run the work, which gives the worker
        // a synchronous call. Calling it from the loop's own thread would wait forever, since that
        // thread is the one that empties the queue.
        data.runOnUiThread = [&](const std::function<void()>& work) {
            Item item{&work, false};
            std::unique_lock lock(mutex);
            queue.push_back(&item);
            signal.notify_all();
            // One condition variable serves both directions, new work and finished work, so each
            // waiter tests its own predicate and both sides use notify_all.
            signal.wait(lock, [&] { return item.done; });
        };
        UPDialogRules rules(data, "Quenlor Progress...", true);
        rules.Start();
        UPDialogThread thread;
        if (!thread.Start(data))
            return UPDialogEndCancel;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                // Only handed-over work signals this variable. The 5 ms limit makes the loop go on
                // to look at posts, the cancel condition and the end of the run even when no work
                // arrives.
                signal.wait_for(lock, 5ms, [&] { return !queue.empty(); });
                while (!queue.empty()) {
                    Item* item = queue.front();
                    queue.pop_front();
                    // The work runs without the lock, so other threads can queue their items
                    // meanwhile.
                    lock.unlock();
                    (*item->work)();
                    lock.lock();
                    // Set under the lock, as the waiting thread reads it under the lock too. Once
                    // the lock is released that thread may return and its Item is gone, so nothing
                    // touches the item after this block.
                    item->done = true;
                    signal.notify_all();
                }
            }
            if (rules.TakeUpdates())
                statusesSeen.push_back(rules.GetStatus());
            // Checked after TakeUpdates, so a completion taken in this turn is answered in the
            // same turn. The same Cancel call means "Ok" in the Completed state and a termination
            // request in the Running state.
            if (rules.GetState() == UPDialogRules::State::Completed)
                rules.Cancel(); // the user's "Ok"
            else if (rules.GetState() == UPDialogRules::State::Running && pressCancel && pressCancel(rules))
                rules.Cancel();
            // The loop goes on serving the queue after the button press: a worker still waiting in
            // runOnUiThread could otherwise never return, and the run would never count as
            // finished.
            if (rules.ReadyToEnd())
                break;
        }
        // Joined while mutex, signal and queue still exist, because runOnUiThread captured them by
        // reference.
        thread.Join(data);
        data.dialogWindow.store(false);
        buttonAtEnd = rules.GetButtonText();
        statusAtEnd = rules.GetStatus();
        return endCode = rules.GetEndCode();
    }
};

class RunThreadsTest : public ::testing::Test {
protected:
    // Redirects the theme temp folder to the scratch folder and keeps the former one for TearDown,
    // since the setting outlives the fixture. The run owns the engine; the raw pointer is kept
    // only to script the engine before a launch.
    void SetUp() override {
        previousTemp = GetThemeTempFolder();
        SetThemeTempFolder(folder.File("temp"));
        run.document = FakeDocument();
        run.analysisArea = FakeArea();
        run.outputs.processors = 2;
        engine = new FakeEngine(probe);
        run.quenlorEngine = Owned<QuenlorEngine>(engine);
    }
    void TearDown() override { SetThemeTempFolder(previousTemp); }

    // A launch as the sheet makes it, with a recorder on the thread block.
    int Launch(std::chrono::milliseconds poll = 20ms) {
        // The callback takes the dialog's place. The sink is made before the loop starts, so that
        // the first posts are recorded too, and its records are copied into the fixture before the
        // callback returns.
        return LaunchBasicRun(run, [&](UPDialogThreadData& data) {
            data.pollInterval = poll;
            sink = std::make_unique<RecordingSink>(data);
            const int code = ui.Run(data);
            events = sink->Events();
            statuses = sink->Statuses();
            completions = sink->Completions();
            return code;
        });
    }
    std::vector<std::string> ThemeNames() const { return launchtest::ThemeNames(run); }

    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string previousTemp;
    platform::ScopedRecordingUi recordingUi;
    TestLink link;
    // Declared before the run and so destroyed after it: an engine that dies with the run can
    // still write to its probe.
    EngineProbe probe;
    FakeEngine* engine = nullptr; // owned by the run until the launch ends
    CRun run;
    UiLoop ui;
    std::unique_ptr<RecordingSink> sink;
    std::vector<RecordingSink::Event> events;
    std::vector<std::string> statuses;
    std::vector<int> completions;
};

TEST_F(RunThreadsTest, SuccessfulLaunchReportsInOrderAndHandsOutputsOverOnTheUiThread) {
    run.outputs.flameLength = run.outputs.intensity = true;
    // Pairs of engine state and progress. States 1, 3 and 4 come twice each, so six steps must
    // give just three state texts; the second step of a pair changes only the progress.
    engine->steps = {{1, 0.0}, {1, 0.0}, {3, 0.25}, {3, 0.5}, {4, 0.75}, {4, 0.9}};
    engine->stepMs = 80;
    engine->holdUntilRead = true; // the monitor sees every state, however busy the machine
    EXPECT_EQ(UPDialogEndOk, Launch());

    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ("Initializing..", statuses.front());
    // State texts in the engine's order, each only when the state changed.
    std::vector<std::string> stateTexts;
    // Picks the texts that end in three dots. "Initializing.." has two and drops out. The size
    // test comes first because size() - 3 would wrap for a shorter text and compare would throw.
    for (const std::string& s : statuses)
        if (s.size() > 3 && s.compare(s.size() - 3, 3, "...") == 0)
            stateTexts.push_back(s);
    EXPECT_EQ((std::vector<std::string>{"Loading inputs...", "Fuel Conditioning...", "Fire Behavior..."}),
              stateTexts);
    EXPECT_EQ((std::vector<int>{1}), completions);
    // Starts at -1 so that a run without position events cannot pass. The last scripted progress
    // is 0.9, so the final 100 has to come from the completion and not from a step.
    int lastPosition = -1;
    for (const RecordingSink::Event& e : events)
        if (e.kind == 'P')
            lastPosition = e.value;
    EXPECT_EQ(100, lastPosition);
    EXPECT_EQ("Ok", ui.buttonAtEnd);
    // rfind with position 0 matches only at the start, which makes this a prefix test; the
    // measured time after it differs from run to run.
    EXPECT_EQ(0u, ui.statusAtEnd.rfind("Execution complete. Run time: ", 0)) << ui.statusAtEnd;

    EXPECT_EQ((std::vector<std::string>{"Flame Length", "Fireline Intensity"}), ThemeNames());
    EXPECT_EQ(2u, run.legends.size());
    ASSERT_EQ(1u, run.runLogs.size());
    EXPECT_EQ("Run Log", run.runLogs[0]->GetFilePath());
    // The document and the area changed only on the UI thread.
    EXPECT_EQ(0, link.offUiCalls);
    EXPECT_EQ(2u, link.areaThemes.size());

    // The engine went with the dialog, after every thread had ended.
    EXPECT_EQ(nullptr, run.GetQuenlor());
    EXPECT_TRUE(probe.deleted.load());
    // Three times the 20 ms poll interval: a monitor that was still polling would call the deleted
    // engine in this time and show up in callsAfterDelete.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(0, probe.callsAfterDelete.load());
    EXPECT_EQ(0, probe.cancels.load());
    EXPECT_EQ(nullptr, run.progressData);
    // The engine read the inputs file of the launch; the file went afterwards.
    EXPECT_NE(std::string::npos, probe.loadedText.find("FLAMELENGTH:\r\nINTENSITY:\r\n"));
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("temp")))
        EXPECT_NE(0u, entry.path().filename().string().rfind("Quenlor6_inputs_", 0)) << entry.path();
    EXPECT_TRUE(recordingUi->Messages().empty());
}

TEST_F(RunThreadsTest, CancelReachesTheEngineWithinOnePoll) {
    run.outputs.flameLength = true;
    engine->steps = {{4, 0.5}};
    // One step of 20 s, far above the 8 s limit checked below, so the launch can meet the limit
    // only if the cancel cuts the step short.
    engine->stepMs = 20000;
    int64_t pressedAt = -1;
    // Waits for both the engine's state and the text on the dialog, so the press falls into the
    // step and after a poll. If that moment never came, pressedAt would stay -1 and the ASSERT_GE
    // below would report it.
    ui.pressCancel = [&](UPDialogRules&) {
        // Once the engine is at work and the monitor has shown it.
        if (engine->state.load() != 4 || ui.statusesSeen.empty() ||
            ui.statusesSeen.back() != "Fire Behavior...")
            return false;
        pressedAt = ProcessClockMs();
        return true;
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(UPDialogEndTerminated, Launch(1000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    ASSERT_GE(pressedAt, 0);
    EXPECT_EQ(1, probe.cancels.load());
    // The bound is the poll interval given to Launch: a press at 1200 ms has to reach the engine
    // before 2200 ms.
    EXPECT_LT(probe.cancelAtMs.load() - pressedAt, 1000);
    EXPECT_EQ("Termination Initiated... Please wait", ui.statusAtEnd);
    EXPECT_EQ("Cancel", ui.buttonAtEnd);
    // The worker still shows the engine's text and reports its failure, which the dialog ignores.
    EXPECT_EQ((std::vector<std::string>{"The run was cancelled."}), recordingUi->Messages());
    EXPECT_EQ((std::vector<int>{0}), completions);
    EXPECT_EQ(statuses.end(), std::find(statuses.begin(), statuses.end(), "Unable to run Quenlor"));
    EXPECT_TRUE(run.themes.empty());
    EXPECT_TRUE(run.runLogs.empty());
    EXPECT_EQ(0, probe.callsAfterDelete.load());
}

TEST_F(RunThreadsTest, ACancelAtAnyStageEndsAsCancelledWithoutOutputs) {
    // The engine stops at the cancel, or finishes its last rows and answers success anyway.
    for (const bool ignoreCancel : {false, true}) {
        SCOPED_TRACE(ignoreCancel ? "engine ignores the cancel" : "engine stops");
        recordingUi->Clear();
        // The launch of the first pass took its engine with it, so the second pass needs a new
        // one; the first pass uses the engine from SetUp.
        if (!run.GetQuenlor()) {
            engine = new FakeEngine(probe);
            run.quenlorEngine = Owned<QuenlorEngine>(engine);
        }
        run.outputs.flameLength = run.outputs.spreadVectors = true;
        run.outputs.maxSpreadDir = run.outputs.ellipseB = true;
        engine->ignoreCancel = ignoreCancel;
        // The press comes as soon as state 4 is seen, normally in the first of three 300 ms steps.
        // With ignoreCancel the engine still goes through the others and answers success, and the
        // launch must end as terminated all the same.
        engine->steps = {{4, 0.5}, {4, 0.6}, {4, 0.7}};
        engine->stepMs = 300;
        ui.pressCancel = [&](UPDialogRules&) { return engine->state.load() == 4; };
        EXPECT_EQ(UPDialogEndTerminated, Launch());
        EXPECT_EQ((std::vector<std::string>{"The run was cancelled."}), recordingUi->Messages());
        EXPECT_EQ((std::vector<int>{0}), completions);
        EXPECT_EQ("Termination Initiated... Please wait", ui.statusAtEnd);
        // Nothing of the cancelled launch is taken as current.
        EXPECT_TRUE(run.themes.empty());
        EXPECT_TRUE(run.legends.empty());
        EXPECT_TRUE(run.runLogs.empty());
        EXPECT_FALSE(run.spreadVectorTheme);
        EXPECT_FALSE(run.basicOutputsCurrent);
        EXPECT_TRUE(link.areaThemes.empty());
        EXPECT_EQ(0, link.offUiCalls);
    }
}

TEST(UPDialogRulesTest, ASuccessReportedBeforeTheCancelStands) {
    // The worker's success and the user's press cross: whichever came first decides.
    UPDialogThreadData first;
    UPDialogRules rules(first, "Quenlor Progress...", true);
    rules.Start();
    // Reporting the success and requesting the cancel compete for one decision. Here the report
    // wins, so the later Cancel acts as "Ok" and the end code is UPDialogEndOk.
    ASSERT_TRUE(first.ReportSuccessUnlessCancelled());
    rules.Cancel(); // before the dialog took the completion
    // Stands for the return of the worker thread, which ReadyToEnd waits for in addition to the
    // button press.
    first.finished.store(true);
    ASSERT_TRUE(rules.ReadyToEnd());
    EXPECT_EQ(UPDialogEndOk, rules.GetEndCode());

    UPDialogThreadData second;
    UPDialogRules late(second, "Quenlor Progress...", true);
    late.Start();
    late.Cancel();
    EXPECT_FALSE(second.ReportSuccessUnlessCancelled());
    // The refused report leaves done at 0, so the run does not look successful to a later reader
    // of the flag.
    EXPECT_EQ(0, second.done.load());
    second.finished.store(true);
    ASSERT_TRUE(late.ReadyToEnd());
    EXPECT_EQ(UPDialogEndTerminated, late.GetEndCode());
}

TEST_F(RunThreadsTest, FailuresShowTheirTextThenUnableToRun) {
    // One way for a launch to fail. A result of 1 means success for both engine calls, so each row
    // breaks exactly one stage; message is the start of the expected text, not the whole of it.
    struct Case {
        const char* name;
        int loadResult;
        int launchResult;
        bool badFolder;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"inputs file rejected", 11, 1, false, "Inputs file: bad keyword."},
        {"launch failed", 1, 5, false, "Engine error."},
        {"inputs file cannot be written", 1, 1, true, "Error building Quenlor inputs file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordingUi->Clear();
        if (!run.GetQuenlor()) {
            engine = new FakeEngine(probe);
            run.quenlorEngine = Owned<QuenlorEngine>(engine);
        }
        // The engine of the case before left the flag set; it has to speak of the new engine.
        probe.deleted.store(false);
        engine->loadResult = c.loadResult;
        engine->launchResult = c.launchResult;
        engine->steps = {{4, 0.5}};
        run.outputs.flameLength = true;
        // No folder can be created under /proc, so writing the inputs file fails before the engine
        // gets to load it.
        SetThemeTempFolder(c.badFolder ? "/proc/quenlor6-no-such-folder" : folder.File("temp"));
        // "Ok" after the failure ends the dialog with 1 and ends the monitor, which kept polling.
        EXPECT_EQ(UPDialogEndOk, Launch());
        ASSERT_EQ(1u, recordingUi->Messages().size());
        EXPECT_EQ(0u, recordingUi->Messages()[0].rfind(c.message, 0)) << recordingUi->Messages()[0];
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ("Unable to run Quenlor", statuses.back());
        EXPECT_EQ("Unable to run Quenlor", ui.statusAtEnd); // no run-time text after a failure
        EXPECT_EQ("Ok", ui.buttonAtEnd);
        EXPECT_EQ((std::vector<int>{0}), completions);
        EXPECT_TRUE(run.themes.empty());
        EXPECT_TRUE(run.runLogs.empty());
        EXPECT_EQ(0, probe.callsAfterDelete.load());
    }
}

// Overlays stand in as probes: the overlay classes belong to the map's module.
struct OverlayProbe {
    // Empty until SetName is called; the deleter logs it, which tells the overlays apart.
    std::string name;
    // The themes in the order of the builder's arguments, compared by address only.
    std::vector<const CTheme*> sources;
};
// Shared by the whole file and never emptied on its own, so a test clears it before the step it
// wants to check.
std::vector<std::string> overlayLog;
// Passes a probe off as an overlay. The pointer is only an address in disguise: reading it as a
// CWindVectorTheme would be invalid, so the deleter casts it back before it deletes.
Owned<CWindVectorTheme> MakeOverlay(std::vector<const CTheme*> sources) {
    return Owned<CWindVectorTheme>(
        reinterpret_cast<CWindVectorTheme*>(new OverlayProbe{"", std::move(sources)}),
        [](CWindVectorTheme* o) {
            auto* p = reinterpret_cast<OverlayProbe*>(o);
            // Logged before the delete, as the name lives in the probe.
            overlayLog.push_back("delete " + p->name);
            delete p;
        });
}
// Valid only for overlays that came from MakeOverlay.
OverlayProbe* AsProbe(const Owned<CWindVectorTheme>& o) {
    return reinterpret_cast<OverlayProbe*>(o.get());
}

// Registers itself as the overlay builder for as long as it lives, so a test keeps one as a local
// across its launches. The destructor sets the builder to null instead of the former one, so two
// of them must not be nested.
class ProbeBuilder : public RunOverlayBuilder {
public:
    ProbeBuilder() { SetRunOverlayBuilder(this); }
    ~ProbeBuilder() override { SetRunOverlayBuilder(nullptr); }
    Owned<CWindVectorTheme> CreateWindVectors(CTheme* d, CTheme* s, const CancelCheck&) override {
        return MakeOverlay({d, s});
    }
    Owned<CWindVectorTheme> CreateSpreadVectors(CTheme* m, CTheme* b, CTheme* c,
                                                const CancelCheck&) override {
        return MakeOverlay({m, b, c});
    }
    Owned<CWindVectorTheme> CreateSpotVectors(CTheme* m, const CancelCheck&) override {
        return MakeOverlay({m});
    }
    void SetName(CWindVectorTheme* o, const char* name) override {
        reinterpret_cast<OverlayProbe*>(o)->name = name;
    }
};

TEST_F(RunThreadsTest, SlotsGeometryReferencesAndOverlays) {
    ProbeBuilder builder;
    link.cellX = 30;
    link.cellY = 25;
    run.inputs.windMode = 4;
    run.outputs.maxSpreadDir = true;
    run.outputs.ellipseB = true;
    run.outputs.maxSpotVectors = true;
    run.outputs.spreadVectors = true;
    engine->grids[12] = {}; // no ellipse b grid: a message, and no spread vectors
    // A missing output grid does not fail the launch: it gives a message, and the other outputs
    // are still made.
    EXPECT_EQ(UPDialogEndOk, Launch());
    EXPECT_EQ((std::vector<std::string>{"Error retrieving Quenlor output layer Elliptical Dimension b"}),
              recordingUi->Messages());
    EXPECT_EQ((std::vector<std::string>{"Max Spread Direction", "MAXSPOT (Combined)", "Wind Direction",
                                        "Wind Speed"}),
              ThemeNames());
    std::vector<int> types;
    for (const CTheme* t : run.themes)
        types.push_back(t->LayerType);
    EXPECT_EQ((std::vector<int>{21, 25, 33, 34}), types);
    for (const CTheme* t : run.themes) {
        SCOPED_TRACE(t->Name);
        EXPECT_EQ(-9999.0f, t->NoDataValue);
        EXPECT_EQ(0, t->UnitsIndex);
        // Layer types 33 and 34 are the wind grids, which keep their own geometry of 2 by 2 cells
        // of 60. The other themes take the cell size of the link.
        if (t->LayerType >= 33) {
            EXPECT_EQ(2, t->Rows);
            EXPECT_EQ(2, t->Columns);
            EXPECT_DOUBLE_EQ(60, t->CellWidth);
            EXPECT_DOUBLE_EQ(60, t->CellHeight);
            EXPECT_DOUBLE_EQ(990, t->West);
            EXPECT_DOUBLE_EQ(1980, t->South);
        } else {
            EXPECT_EQ(3, t->Rows);
            EXPECT_EQ(4, t->Columns);
            EXPECT_DOUBLE_EQ(30, t->CellWidth);
            EXPECT_DOUBLE_EQ(25, t->CellHeight);
            EXPECT_DOUBLE_EQ(1000, t->West);
            EXPECT_DOUBLE_EQ(2000, t->South);
            // South plus rows times cell height: 2000 + 3 * 25 = 2075. The unequal cell sizes 30
            // and 25 would reveal width and height being swapped.
            EXPECT_DOUBLE_EQ(2075, t->North);
        }
    }
    EXPECT_FLOAT_EQ(14 * 100 + 5, run.maxSpotTheme->GetCellValue(1, 1));
    // The named references must be the very objects in the list, not copies, so addresses are
    // compared.
    EXPECT_EQ(run.themes[0], run.maxSpreadDirTheme);
    EXPECT_EQ(run.themes[1], run.maxSpotTheme);
    EXPECT_EQ(run.themes[2], run.windDirectionGridTheme);
    EXPECT_EQ(run.themes[3], run.windSpeedGridTheme);
    EXPECT_EQ(nullptr, run.ellipseBTheme);

    ASSERT_TRUE(run.windVectorTheme);
    EXPECT_EQ("Wind Vectors", AsProbe(run.windVectorTheme)->name);
    EXPECT_EQ((std::vector<const CTheme*>{run.windDirectionGridTheme, run.windSpeedGridTheme}),
              AsProbe(run.windVectorTheme)->sources);
    ASSERT_TRUE(run.maxSpotVectorTheme);
    EXPECT_EQ("Max Spot Vectors", AsProbe(run.maxSpotVectorTheme)->name);
    EXPECT_FALSE(run.spreadVectorTheme);
    // Two overlays reach the display, wind and max spot. The spread vectors would need the ellipse
    // b theme, which was not made.
    EXPECT_EQ(2, std::count(link.log.begin(), link.log.end(), "AddWindVectorThemeToDisplay"));
    EXPECT_EQ(0, link.offUiCalls);
}

TEST_F(RunThreadsTest, ClearingAndReplacingOutputsLeavesNoListWithADeletedTheme) {
    ProbeBuilder builder;
    run.outputs.spreadRate = run.outputs.intensity = run.outputs.maxSpreadDir = true;
    run.outputs.ellipseB = run.outputs.spreadVectors = true;
    Launch();
    // Five outputs are selected but only four are themes; the spread vectors are an overlay and
    // have their own member.
    ASSERT_EQ(4u, run.themes.size());
    ASSERT_TRUE(run.spreadVectorTheme);
    CTheme* oldSpread = run.maxSpreadDirTheme;
    CTheme* extra = new CTheme; // an output of another kind (layer type 40) stays only while current
    extra->LayerType = 40;
    // Put on both lists, so the clear has to take it off both; the count goes from five back to
    // four.
    run.themes.push_back(extra);
    link.areaThemes.push_back(extra);

    // Still current: the basic themes, references and spread vectors stay; the rest goes.
    run.basicOutputsCurrent = true;
    run.ClearOutputs();
    EXPECT_EQ(4u, run.themes.size());
    EXPECT_EQ(oldSpread, run.maxSpreadDirTheme);
    EXPECT_TRUE(run.spreadVectorTheme);
    EXPECT_TRUE(run.runLogs.empty());

    // A later collection replaces the kept themes: each layer type once, and only live themes listed.
    engine = new FakeEngine(probe);
    probe.deleted.store(false);
    run.quenlorEngine = Owned<QuenlorEngine>(engine);
    // The sheet's state decision may still keep them.
    LaunchBasicRun(run, [&](UPDialogThreadData& data) {
        data.pollInterval = 20ms;
        return UiLoop().Run(data);
    });
    // Still four and not eight: the new themes take the places of the kept ones.
    EXPECT_EQ(4u, run.themes.size());
    EXPECT_EQ(4u, run.legends.size());
    EXPECT_EQ(4u, link.areaThemes.size());
    // A pointer left over from a deleted theme would be found in no live list. The check compares
    // addresses and does not read the theme, so it also works for a stale pointer.
    for (const CThemeLegendData* legend : run.legends)
        EXPECT_NE(run.themes.end(), std::find(run.themes.begin(), run.themes.end(), legend->GetTheme()));
    for (const CTheme* t : link.areaThemes)
        EXPECT_NE(run.themes.end(), std::find(run.themes.begin(), run.themes.end(), t));
    EXPECT_EQ(run.FindTheme(21), run.maxSpreadDirTheme);
    EXPECT_EQ(1u, run.runLogs.size());

    // Not current: everything goes, and the map shows the fuel model instead of a cleared theme.
    CTheme fuel;
    link.fuelTheme = &fuel;
    // Makes a theme that is about to go the visible one, so the clear has to move the map off it
    // first.
    link.visible = run.themes[1];
    run.basicOutputsCurrent = false;
    // Drops what earlier replacements logged, so the log below holds only the deletions of this
    // clear.
    overlayLog.clear();
    run.ClearOutputs();
    EXPECT_TRUE(run.themes.empty());
    EXPECT_TRUE(run.legends.empty());
    EXPECT_TRUE(link.areaThemes.empty());
    EXPECT_EQ(&fuel, link.visible);
    EXPECT_EQ(nullptr, run.maxSpreadDirTheme);
    EXPECT_EQ(nullptr, run.ellipseBTheme);
    EXPECT_FALSE(run.spreadVectorTheme);
    EXPECT_EQ((std::vector<std::string>{"delete Spread Vectors"}), overlayLog);
    EXPECT_TRUE(run.runLogs.empty());
}

TEST(UPDialogRulesTest, RunTimeTexts) {
    // The limits are exclusive: exactly 60 s stays in seconds and exactly 3600 s stays in minutes.
    // Above them the rest is split, as in 3725 = 1 * 3600 + 2 * 60 + 5.
    const std::pair<double, const char*> cases[] = {
        {59.5, "Execution complete. Run time: 59.500 seconds"},
        {60.0, "Execution complete. Run time: 60.000 seconds"},
        {61.25, "Execution complete. Run time: 1 mins, 1.250 seconds"},
        {3600.0, "Execution complete. Run time: 60 mins, 0.000 seconds"},
        {3725.0, "Execution complete. Run time: 1 hours, 2 mins, 5.000 seconds"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(text, UPDialogRules::RunTimeText(seconds)) << seconds;
}

TEST(UPDialogRulesTest, CompletionAndCancelWithoutARun) {
    UPDialogThreadData data;
    // A caption of 300 characters is cut to 255. The last argument false disables Cancel, yet the
    // button keeps its text.
    UPDialogRules rules(data, std::string(300, 'c'), false);
    EXPECT_EQ(255u, rules.GetCaption().size());
    rules.Start();
    EXPECT_FALSE(rules.IsCancelEnabled());
    EXPECT_EQ("Cancel", rules.GetButtonText());
    data.SendStatus("Fire Behavior...");
    data.SendPosition(40);
    ASSERT_TRUE(rules.TakeUpdates());
    EXPECT_EQ("Fire Behavior...", rules.GetStatus());
    EXPECT_EQ(40, rules.GetPosition());

    // Completion with 0 as its word: "Ok", and the last status stays.
    UPDialogThreadData quiet;
    UPDialogRules quietRules(quiet, "Quenlor Progress...", true);
    quietRules.Start();
    quiet.SendStatus("Fire Behavior...");
    quiet.done.store(1);
    // The posted word chooses the text: 0 keeps the last status, 1 shows the run time. The flag
    // and the post are made separately here to reach a completed run with word 0.
    quiet.channel.PostCompletion(0);
    quietRules.TakeUpdates();
    EXPECT_EQ("Ok", quietRules.GetButtonText());
    EXPECT_EQ("Fire Behavior...", quietRules.GetStatus());

    // A monitor's status or position that arrives after the end changes nothing shown.
    quiet.SendStatus("Running Random Ignitions...");
    quiet.SendPosition(10);
    EXPECT_FALSE(quietRules.TakeUpdates());
    EXPECT_EQ("Fire Behavior...", quietRules.GetStatus());

    // A success shows its run time, whatever comes after it in the same or a later update.
    UPDialogThreadData random;
    UPDialogRules randomRules(random, "MTT Progress...", true);
    randomRules.Start();
    random.done.store(1);
    // The status that follows is posted before the next TakeUpdates, so one update holds the
    // completion and a later text, and the completion has to win.
    random.channel.PostCompletion(1);
    random.SendStatus("Running Random Ignitions...");
    randomRules.TakeUpdates();
    random.SendStatus("Running Random Ignitions...");
    randomRules.TakeUpdates();
    EXPECT_EQ(0u, randomRules.GetStatus().find("Execution complete. Run time: ")) << randomRules.GetStatus();
    EXPECT_EQ("Ok", randomRules.GetButtonText());

    // "Ok" pressed: no termination text; the dialog ends with 1 once the run's thread returned.
    quietRules.Cancel();
    EXPECT_EQ("Fire Behavior...", quietRules.GetStatus());
    // The press alone is not enough; the finished flag is still false, as if the worker had not
    // returned.
    EXPECT_FALSE(quietRules.ReadyToEnd());
    quiet.finished.store(true);
    EXPECT_TRUE(quietRules.ReadyToEnd());
    EXPECT_EQ(UPDialogEndOk, quietRules.GetEndCode());

    // Cancel while running: the termination text, no more sends, and 65538 at the end.
    UPDialogThreadData busy;
    UPDialogRules busyRules(busy, "Quenlor Progress...", true);
    busyRules.Start();
    busyRules.Cancel();
    EXPECT_EQ("Termination Initiated... Please wait", busyRules.GetStatus());
    EXPECT_FALSE(busyRules.IsCancelEnabled());
    busy.SendStatus("late");
    // A completion after the cancel must not turn the button into "Ok" or replace the termination
    // text.
    busy.ReportCompletion(0);
    busyRules.TakeUpdates();
    EXPECT_EQ("Termination Initiated... Please wait", busyRules.GetStatus());
    EXPECT_EQ("Cancel", busyRules.GetButtonText());
    busy.finished.store(true);
    EXPECT_TRUE(busyRules.ReadyToEnd());
    EXPECT_EQ(UPDialogEndTerminated, busyRules.GetEndCode());
}

} // namespace

namespace {

TEST_F(RunThreadsTest, CollectionAfterACancelKeepsOutputsButNoLog) {
    UPDialogThreadData data;
    // Points at a local of this test, so it is set back to null before the local goes and the run
    // outlives it.
    run.progressData = &data;
    // Nothing selected: no theme, and the log is still kept.
    EXPECT_EQ(1, run.CollectQuenlorOutputs());
    EXPECT_TRUE(run.themes.empty());
    EXPECT_EQ(1u, run.runLogs.size());
    // A cancel requested while collecting: every output is made, the log is dropped.
    run.outputs.flameLength = run.outputs.crownState = true;
    data.RequestCancel();
    EXPECT_EQ(1, run.CollectQuenlorOutputs());
    EXPECT_EQ((std::vector<std::string>{"Flame Length", "Crown Fire Activity"}), ThemeNames());
    // This is the log of the first collection; the cancelled one added none.
    EXPECT_EQ(1u, run.runLogs.size());
    run.progressData = nullptr;
}

// The launch's own collection ends at a cancel: nothing more is made and no log is kept.
TEST_F(RunThreadsTest, TheLaunchsCollectionEndsAtACancel) {
    // With a builder registered, a missing spread overlay can only be due to the cancel.
    ProbeBuilder builder;
    UPDialogThreadData data;
    run.progressData = &data;
    run.outputs.flameLength = run.outputs.maxSpreadDir = run.outputs.ellipseB = true;
    run.outputs.spreadVectors = true;
    data.RequestCancel();
    // The argument true makes the collection stop at a cancel, where the call without it in the
    // test above goes on. The result is 1 in both cases, so it does not tell a caller that outputs
    // were left out.
    EXPECT_EQ(1, run.CollectQuenlorOutputs(true));
    EXPECT_TRUE(ThemeNames().empty());
    EXPECT_FALSE(run.spreadVectorTheme);
    EXPECT_TRUE(run.runLogs.empty());
    run.progressData = nullptr;
}

} // namespace
