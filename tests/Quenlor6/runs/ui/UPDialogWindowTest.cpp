// The progress dialog on real wx windows: posts from a run thread, work handed to the UI thread,
// "Ok" after completion and Cancel during a run.

#include "Quenlor6/runs/ui/UPDialog.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"
#include "platform/wx/Termination.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

void FailOnAssert(const wxString& file, int line, const wxString&, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " at " << file.utf8_string() << ":" << line
                  << " " << msg.utf8_string();
}

// Polls the dialog on the UI thread and acts when asked.
class Driver : public wxEvtHandler {
public:
    explicit Driver(std::function<bool()> action) : step(std::move(action)), timer(this) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (this->step())
                timer.Stop();
        });
        timer.Start(20);
    }
    std::function<bool()> step;
    wxTimer timer;
};

void Click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

std::thread::id uiThread;
std::atomic<bool> handedOverOnUi{false};

int CompletingRun(UPDialogThreadData* data) {
    data->SendStatus("Fire Behavior...");
    data->SendPosition(40);
    data->OnUiThread([] { handedOverOnUi.store(std::this_thread::get_id() == uiThread); });
    data->ReportCompletion(1);
    return 1;
}

int EndlessRun(UPDialogThreadData* data) {
    data->SendStatus("Working");
    while (data->Pause(std::chrono::milliseconds(10000))) {
    }
    data->ReportCompletion(0);
    return 1;
}

class UPDialogWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "updialog";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxSetAssertHandler(FailOnAssert);
        wxLog::SetActiveTarget(new wxLogStderr);
        uiThread = std::this_thread::get_id();
        // A modal dialog must never hang the test run; the bound leaves a loaded machine its time.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(600));
            std::fprintf(stderr, "progress dialog window test timed out\n");
            std::_Exit(3);
        }).detach();
    }
};

TEST_F(UPDialogWindowTest, CompletionTurnsCancelIntoOkWithTheRunTime) {
    CUPDialog dialog(nullptr, CompletingRun, nullptr, "Quenlor Progress...", true);
    std::string statusAtOk;
    int gaugeAtOk = -1;
    Driver driver([&] {
        if (dialog.GetCancelButton()->GetLabel() != "Ok")
            return false;
        statusAtOk = dialog.GetStatusText()->GetLabel().utf8_string();
        gaugeAtOk = dialog.GetGauge()->GetValue();
        Click(dialog.GetCancelButton());
        return true;
    });
    EXPECT_EQ(UPDialogEndOk, dialog.DoModal());
    EXPECT_EQ("Quenlor Progress...", dialog.GetTitle().utf8_string());
    EXPECT_EQ(0u, statusAtOk.rfind("Execution complete. Run time: ", 0)) << statusAtOk;
    EXPECT_EQ(40, gaugeAtOk);
    EXPECT_TRUE(handedOverOnUi.load());
    EXPECT_TRUE(dialog.GetThreadData().finished.load());
}

TEST_F(UPDialogWindowTest, CancelWaitsForTheRunAndEndsTerminated) {
    CUPDialog dialog(nullptr, EndlessRun, nullptr, "Quenlor Progress...", true);
    bool pressed = false;
    Driver driver([&] {
        if (dialog.GetStatusText()->GetLabel() != "Working")
            return false;
        Click(dialog.GetCancelButton());
        pressed = true;
        return true;
    });
    EXPECT_EQ(UPDialogEndTerminated, dialog.DoModal());
    EXPECT_TRUE(pressed);
    EXPECT_EQ("Termination Initiated... Please wait", dialog.GetStatusText()->GetLabel().utf8_string());
    EXPECT_FALSE(dialog.GetCancelButton()->IsEnabled());
}

// A run that hands work to the UI thread once it is asked to stop: ending the dialog's loop before
// the run has ended would leave that work waiting for ever.
std::atomic<bool> lastWordShown{false};
int RunWithALastWordOnTheUi(UPDialogThreadData* data) {
    data->SendStatus("Working");
    while (data->Pause(std::chrono::milliseconds(10000))) {
    }
    data->OnUiThread([] { lastWordShown.store(true); });
    data->ReportCompletion(0);
    return 1;
}

// The program ending ends the dialog as its Cancel does: the run is asked to stop and waited for
// with the loop running, and only then does the dialog end.
TEST_F(UPDialogWindowTest, TheProgramEndingCancelsTheRunAndWaitsForIt) {
    platform::InstallTerminationHandling([] {}); // tracks the modal windows; no signal is sent
    CUPDialog dialog(nullptr, RunWithALastWordOnTheUi, nullptr, "Quenlor Progress...", true);
    Driver driver([&] {
        if (dialog.GetStatusText()->GetLabel() != "Working")
            return false;
        platform::EndModalWindows();
        return true;
    });
    EXPECT_EQ(UPDialogEndTerminated, dialog.DoModal());
    EXPECT_TRUE(lastWordShown.load());
    EXPECT_TRUE(dialog.GetThreadData().finished.load());
    platform::EndTerminationHandling();
}

// The sheet's launch under the real dialog: outputs arrive on the UI thread, the engine goes after
// every thread has ended.
TEST_F(UPDialogWindowTest, BasicLaunchUnderTheDialog) {
    launchtest::ScratchFolder folder("dialog_launch");
    const std::string previousTemp = GetThemeTempFolder();
    SetThemeTempFolder(folder.File("temp"));
    platform::ScopedRecordingUi ui;
    launchtest::TestLink link;
    launchtest::EngineProbe probe;
    CRun run;
    run.document = launchtest::FakeDocument();
    run.analysisArea = launchtest::FakeArea();
    run.outputs.flameLength = run.outputs.spreadRate = true;
    run.quenlorEngine = Owned<QuenlorEngine>(new launchtest::FakeEngine(probe));
    Driver driver([] {
        // Presses "Ok" on whatever progress dialog is showing once its run has completed.
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CUPDialog*>(window);
            if (dialog && dialog->GetCancelButton()->GetLabel() == "Ok") {
                Click(dialog->GetCancelButton());
                return true;
            }
        }
        return false;
    });
    EXPECT_EQ(UPDialogEndOk, LaunchBasicRunWithDialog(nullptr, run));
    EXPECT_EQ(2u, run.themes.size());
    EXPECT_EQ(1u, run.runLogs.size());
    EXPECT_EQ(0, link.offUiCalls);
    EXPECT_TRUE(probe.deleted.load());
    EXPECT_EQ(0, probe.callsAfterDelete.load());
    EXPECT_TRUE(ui->Messages().empty());
    SetThemeTempFolder(previousTemp);
}

} // namespace
