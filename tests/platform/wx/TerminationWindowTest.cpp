// The windows a termination request ends, on real toolkit windows: the native message box (which
// runs a loop of the toolkit's own, not a wx modal loop), the file chooser and a dialog shown
// modally over another. Each ends as its Cancel would and the code that showed it goes on; the
// UI thread is at its main loop's level only once all have returned.

#include "platform/wx/Termination.h"
#include "platform/wx/WxUi.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

void FailOnWxAssert(const wxString& file, int line, const wxString&, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " at " << file.utf8_string() << ":" << line
                  << " " << msg.utf8_string();
}

// Ends the modal windows, innermost first, once the innermost shows, noting the level seen then.
class EndWhenOpen : public wxTimer {
public:
    explicit EndWhenOpen(std::function<bool()> ready) : isReady(std::move(ready)) { Start(50); }
    void Notify() override {
        if (!isReady())
            return;
        if (!seen)
            levelWhileOpen = platform::AtMainLoopLevel();
        seen = true;
        platform::EndModalWindows();
    }
    std::function<bool()> isReady;
    bool seen = false;
    bool levelWhileOpen = true;
};

class TerminationWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "termination";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxSetAssertHandler(FailOnWxAssert);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // Only the tracking of modal windows is used here: no signal is ever sent.
        platform::InstallTerminationHandling([] {});
        // A modal window left open must never hang the test run.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(300));
            std::fprintf(stderr, "termination window test timed out\n");
            std::_Exit(3);
        }).detach();
    }
    static void TearDownTestSuite() {
        platform::EndTerminationHandling();
        wxEntryCleanup();
    }
};

// Runs its work once from the loop that is running then.
class RunOnce : public wxTimer {
public:
    explicit RunOnce(std::function<void()> job) : work(std::move(job)) { StartOnce(50); }
    void Notify() override { work(); }
    std::function<void()> work;
};

// Set just before the innermost window of a case is shown.
bool innermostShown = false;

TEST_F(TerminationWindowTest, EveryKindOfModalWindowEndsAsItsCancelWould) {
    platform::WxUi ui;
    struct Case {
        const char* what;
        std::function<std::string()> show; // what the code that showed the window was answered
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"a native message box",
         [&] {
             innermostShown = true;
             return ui.Message("Replace it?", "Quenlor6", platform::MsgButtons::YesNo,
                               platform::MsgIcon::Question) == platform::MsgResult::Cancel
                        ? std::string("cancelled")
                        : std::string("answered");
         },
         "cancelled"},
        {"a file chooser",
         [&] {
             platform::FileRequest request;
             request.title = "Open";
             innermostShown = true;
             return ui.OpenFile(request).value_or("none");
         },
         "none"},
        {"a dialog over a dialog, with a message box over both",
         [&] {
             wxDialog outer(nullptr, wxID_ANY, "Outer");
             std::string inner;
             RunOnce showInner([&] {
                 wxDialog dialog(&outer, wxID_ANY, "Inner");
                 RunOnce showBox([&] {
                     wxMessageDialog box(&dialog, "Go on?", "Quenlor6", wxOK | wxCANCEL);
                     innermostShown = true;
                     inner = box.ShowModal() == wxID_CANCEL ? "box cancelled, " : "box answered, ";
                 });
                 inner += dialog.ShowModal() == wxID_CANCEL ? "inner cancelled, " : "inner answered, ";
             });
             const int outerAnswer = outer.ShowModal();
             return inner + (outerAnswer == wxID_CANCEL ? "outer cancelled" : "outer answered");
         },
         "box cancelled, inner cancelled, outer cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        innermostShown = false;
        EndWhenOpen ender([] { return innermostShown; });
        EXPECT_EQ(c.show(), c.answer);
        EXPECT_TRUE(ender.seen) << "the window was never seen";
        EXPECT_FALSE(ender.levelWhileOpen);
        ender.Stop();
    }
}

} // namespace
