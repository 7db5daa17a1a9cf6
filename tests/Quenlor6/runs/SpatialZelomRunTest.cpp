/*
 * Runs the fire-effects launch and the collection of its results against an engine whose answers
 * the test sets. The fixture gives the run a fake document and area, a temporary folder of its own
 * and recorders for messages and progress; its launch helper hands the engine to the run and goes
 * through the real launch procedure without a dialog. Tests then look at the themes, the logs, the
 * messages and the files left behind. One test starts the run thread itself, to follow progress
 * and a cancel while the engine is still working. The launch deletes the engine, so what a test
 * wants from it must be read before that or kept elsewhere.
 */
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/runs/SpatialZelomEngine.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using launchtest::ScratchFolder;

namespace {

// A fire-effects engine whose results are set by the test; each output grid holds its code.
class ScriptedZelom : public SpatialZelomEngine {
public:
    // A result of 1 is success; the failure tests put other numbers here to stop the launch at the
    // load or at the run.
    int loadResult = 1, runResult = 1;
    // The run call can block until a cancel comes, and that can only come from another thread, so
    // these fields are atomic.
    std::atomic<double> progress{1.0};
    std::atomic<bool> blockUntilCancel{false};
    std::atomic<int> cancels{0};
    std::string loadedText;
    // The launch deletes its engine; a test that asks afterwards whether a load happened counts here.
    int* loads = nullptr;
    // Map entries do not move when others are added, so the pointer given out for one layer stays
    // good while the next is fetched.
    std::map<int, std::vector<float>> grids;

    int LoadInputsFile(const char* path) override {
        std::ifstream in(path, std::ios::binary);
        loadedText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (loads)
            ++*loads;
        return loadResult;
    }
    int RunSpatialZelom() override {
        // Only a cancel ends this wait; a test that sets the flag must ask for one, or the run
        // thread never returns.
        while (blockUntilCancel.load() && cancels.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A cancel wins over the scripted result, and its code 17 has a text of its own below.
        return cancels.load() ? 17 : runResult;
    }
    const char* GetErrorMessage(int code) override {
        return code == 17 ? "The fire-effects run was cancelled." : "Unknown region: Mars";
    }
    double GetProgress() override { return progress.load(); }
    // Calls are counted, not just noted, so a test can tell one cancel from two.
    void CancelSpatialZelom() override { ++cancels; }
    double GetResolution() override { return 30; }
    double GetSouth() override { return 1000; }
    double GetWest() override { return 500; }
    int GetNumberRows() override { return 2; }
    int GetNumberCols() override { return 3; }
    const float* GetOutputLayer(int code) override {
        auto& grid = grids[code];
        // Six cells are the 2 rows by 3 columns reported above; the three have to change together.
        grid.assign(6, static_cast<float>(code));
        return grid.data();
    }
    int WriteStatisticsCSV(const char* path) override {
        std::ofstream(path, std::ios::binary) << "Output,Minimum\r\nTotal CO2,2\r\n";
        return 1;
    }
    int WriteWarningsLogFile(const char* path) override {
        std::ofstream(path, std::ios::binary) << "Fuelbed 9999 not found\r\n";
        return 1;
    }
};

class SpatialZelomRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousTemp = GetThemeTempFolder();
        // The temporary folder is a setting outside the fixture, so the earlier value is kept and
        // put back in TearDown.
        SetThemeTempFolder(folder.File("temp"));
        run.name = "Effects";
        run.isSpatialZelomRun = true;
        run.zelom.fuelbedFile = "/d/fccs.tif";
        run.zelom.fuelbedBand = 0;
        run.document = launchtest::FakeDocument();
        run.analysisArea = launchtest::FakeArea();
    }
    void TearDown() override {
        run.document = nullptr;
        run.analysisArea = nullptr;
        SetThemeTempFolder(previousTemp);
    }
    const platform::MemFile* Log(const std::string& name) const { return launchtest::FindRunLog(run, name); }
    std::vector<std::string> ThemeNames() const { return launchtest::ThemeNames(run); }
    // A launch through the run procedure without a dialog; the engine is the run's.
    int Launch(ScriptedZelom*& engine, const std::function<void(ScriptedZelom&)>& script = {}) {
        // The raw pointer is taken before the move, and the script is applied before the run owns
        // the engine. The pointer must not be followed once the launch has returned.
        auto scripted = std::make_unique<ScriptedZelom>();
        engine = scripted.get();
        if (script)
            script(*engine);
        run.NewSpatialZelom(std::move(scripted));
        return LaunchSpatialZelomRun(run, [&](UPDialogThreadData& data) {
            data.pollInterval = std::chrono::milliseconds(5);
            // Each launch gets a new sink, so the statuses and completions are those of the last
            // launch only. It is a member so that it can still be read afterwards.
            sink = std::make_unique<launchtest::RecordingSink>(data);
            return RunWithoutDialog(data);
        });
    }

    // Members are destroyed from the last to the first: the run goes while its link, the Ui and
    // the folder still exist.
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string previousTemp;
    platform::ScopedRecordingUi ui;
    launchtest::TestLink link;
    std::unique_ptr<launchtest::RecordingSink> sink;
    CRun run;
};

TEST_F(SpatialZelomRunTest, ThemesInListOrderWithTypesLegendsTablesAndLog) {
    ScriptedZelom engine;
    // The codes are out of numeric order on purpose: the themes must follow the selection, giving
    // types 47, 45 and 48.
    run.zelom.selectedOutputs = {110, 2, 93};
    run.zelom.writeStatisticsCsv = true;
    run.zelom.writeWarningsLog = true;
    // The engine stays on the test's stack here; collecting only reads from it, and it serves the
    // second collection below as well.
    EXPECT_EQ(1, run.CollectSpatialZelomOutputs(&engine));
    // Two outputs of one layer type would not replace each other either.
    EXPECT_EQ(ThemeNames(), (std::vector<std::string>{"Percent Reduced Duff Depth", "Total CO2",
                                                      "Preburn Litter Carbon Loading"}));
    ASSERT_EQ(run.themes.size(), 3u);
    EXPECT_EQ(run.themes[0]->LayerType, 47);
    EXPECT_EQ(run.themes[1]->LayerType, 45);
    EXPECT_EQ(run.themes[2]->LayerType, 48);
    EXPECT_EQ(run.legends.size(), 3u);
    EXPECT_EQ(link.areaThemes.size(), 3u);
    EXPECT_NE(std::find(link.log.begin(), link.log.end(), "CreateThemeLegendData Total CO2"), link.log.end());
    EXPECT_EQ(Log("Statistics CSV")->GetText(), "Output,Minimum\r\nTotal CO2,2\r\n");
    EXPECT_EQ(Log("Warnings Log")->GetText(), "Fuelbed 9999 not found\r\n");
    const std::string log(Log("Run Log")->GetText());
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(log.rfind("#Run Log for SpatialZelom run: Effects\r\n#Run Completed: ", 0), 0u);
    EXPECT_NE(log.find("#Run Time (Seconds): "), std::string::npos);
    EXPECT_NE(log.find("\r\n\r\n#SpatialZelom-Inputs-File-Version-1\r\n"), std::string::npos);
    // The log must end with the keyword of the last selected output, code 93, and then the two
    // table lines as comments.
    const std::string end = "ZELOM_LITTER_CARBON_PREBURN:\r\n\r\n#STATS_CSV:\r\n\r\n#WARNINGS_LOG:\r\n";
    EXPECT_EQ(log.substr(log.size() - end.size()), end);

    // A cancel before the collection: the grids stay, the tables and the log go.
    run.ClearOutputs();
    UPDialogThreadData data;
    run.progressData = &data;
    data.RequestCancel();
    // The result is still 1 after the cancel; what differs is which outputs are kept.
    EXPECT_EQ(1, run.CollectSpatialZelomOutputs(&engine));
    EXPECT_EQ(run.themes.size(), 3u);
    EXPECT_TRUE(run.runLogs.empty());
    // The data is local to the test and the run outlives it, so the pointer is taken back.
    run.progressData = nullptr;
}

TEST_F(SpatialZelomRunTest, LaunchWritesItsOwnInputsFileAndEndsOk) {
    run.zelom.selectedOutputs = {2, 110};
    // Another launch's inputs file is never taken or removed.
    std::filesystem::create_directories(folder.File("temp"));
    // The name has the same form as the launch's own files, so the launch has to find another one.
    const std::string other = folder.Write("temp/Quenlor6_inputs_2.txt", "other run");
    ScriptedZelom* engine = nullptr;
    EXPECT_EQ(1, Launch(engine));
    EXPECT_EQ(sink->Completions(), std::vector<int>{1});
    EXPECT_EQ(ThemeNames(), (std::vector<std::string>{"Total CO2", "Percent Reduced Duff Depth"}));
    EXPECT_EQ(run.GetSpatialZelom(), nullptr);
    EXPECT_TRUE(ui->Messages().empty());
    const auto statuses = sink->Statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Initializing..");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Creating Legend for Total CO2"), statuses.end());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("temp")))
        files += entry.path().filename().string().rfind("Quenlor6_inputs_", 0) == 0;
    // The one file left is the other run's; the launch has removed its own.
    EXPECT_EQ(files, 1);
    std::ifstream kept(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "other run");
}

TEST_F(SpatialZelomRunTest, FailuresShowOnlyTheirOwnText) {
    run.zelom.selectedOutputs = {2};
    ScriptedZelom* engine = nullptr;
    // Any code but 17 gives the region text, so the message shown must have been asked of the
    // engine.
    EXPECT_EQ(0, Launch(engine, [](ScriptedZelom& e) { e.loadResult = 7; }));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Unknown region: Mars"});
    EXPECT_EQ(sink->Statuses().back(), "Unable to run SpatialZelom");
    EXPECT_EQ(sink->Completions(), std::vector<int>{0});
    EXPECT_TRUE(run.themes.empty());
    EXPECT_TRUE(run.runLogs.empty());

    ui->Clear();
    // This time the load succeeds and the run itself fails, with the same outcome for the user.
    EXPECT_EQ(0, Launch(engine, [](ScriptedZelom& e) { e.runResult = 4; }));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Unknown region: Mars"});
    EXPECT_TRUE(run.themes.empty());

    // No inputs file can be made: the temporary folder is a file.
    ui->Clear();
    // A plain file under the folder's name means nothing can be created below it.
    std::filesystem::remove_all(folder.File("temp"));
    folder.Write("temp", "not a folder");
    // The engine is gone when the launch returns, so it counts into this variable of the test.
    int loads = 0;
    EXPECT_EQ(0, Launch(engine, [&](ScriptedZelom& e) { e.loads = &loads; }));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error building Spatial Zelom inputs file."});
    EXPECT_EQ(loads, 0);
}

TEST_F(SpatialZelomRunTest, FirstProgressComesBeforeAPollIntervalAndCancelReachesTheEngine) {
    run.zelom.selectedOutputs = {2};
    auto scripted = std::make_unique<ScriptedZelom>();
    ScriptedZelom* engine = scripted.get();
    engine->blockUntilCancel = true;
    engine->progress = 0.4;
    run.NewSpatialZelom(std::move(scripted));
    // Stays -1 if the runner below is never called, which the check for exactly one cancel would
    // show.
    int cancelsSeen = -1;
    std::vector<launchtest::RecordingSink::Event> before;
    const int result = LaunchSpatialZelomRun(run, [&](UPDialogThreadData& data) {
        // An interval far longer than the test: only the early first poll can send 40.
        data.pollInterval = std::chrono::minutes(10);
        launchtest::RecordingSink recorder(data);
        data.dialogWindow = true;
        UPDialogThread thread;
        EXPECT_TRUE(thread.Start(data));
        // At most 6000 waits of 10 ms, about a minute. The events are copied as soon as progress
        // 0.4 shows up as 40.
        for (int i = 0; i < 6000 && before.empty(); ++i) {
            for (const auto& e : recorder.Events())
                if (e.kind == 'P' && e.value == 40)
                    before = recorder.Events();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The engine waits for this cancel, so without it the join would not return.
        data.RequestCancel();
        thread.Join(data);
        EXPECT_TRUE(data.finished.load());
        // Read here, inside the runner, because the engine no longer exists after the launch
        // procedure.
        cancelsSeen = engine->cancels.load();
        return 0;
    });
    ASSERT_FALSE(before.empty());
    // The 40 is the newest event in the copy, so the one before it must be the status that
    // announces the run.
    EXPECT_EQ(before[before.size() - 2].text, "Running SpatialZelom...");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cancelsSeen, 1);
    EXPECT_EQ(run.GetSpatialZelom(), nullptr);
    EXPECT_TRUE(run.themes.empty());
}

} // namespace
