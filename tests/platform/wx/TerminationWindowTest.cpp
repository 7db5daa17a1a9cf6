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
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A program with the termination handling, started by the test below (never on its own: hence
// disabled). It talks over descriptor 3: "ready" once its main loop runs with its window shown,
// "alive" for each byte it is sent, "closed" when a termination request closes it.
void Say(const char* text) {
    [[maybe_unused]] const ssize_t sent = ::send(3, text, std::char_traits<char>::length(text), MSG_NOSIGNAL);
}

class AnswerEachByte : public wxTimer {
public:
    AnswerEachByte() { Start(20); }
    void Notify() override {
        char byte = 0;
        while (::recv(3, &byte, 1, MSG_DONTWAIT) == 1)
            Say("alive\n");
    }
};

TEST(TerminationChild, DISABLED_RunsUntilATerminationRequestClosesIt) {
    static int argc = 1;
    static char name[] = "termination-child";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv));
    delete wxLog::SetActiveTarget(new wxLogStderr);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "termination child");
    platform::InstallTerminationHandling([frame] {
        Say("closed\n");
        frame->Destroy();
    });
    frame->Show();
    {
        AnswerEachByte answers;
        wxTheApp->CallAfter([] { Say("ready\n"); });
        wxTheApp->OnRun();
    }
    platform::EndTerminationHandling();
    wxEntryCleanup();
}

// The program's end of a conversation with the child above.
class ChildProgram {
public:
    // Started with the given signals ignored, as nohup or a script's background job starts it.
    explicit ChildProgram(const std::vector<int>& ignored) {
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        std::string self(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
        self.resize(length > 0 ? static_cast<size_t>(length) : 0);
        std::string filter = "--gtest_filter=TerminationChild.DISABLED_RunsUntilATerminationRequestClosesIt";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* args[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid = ::fork();
        if (pid == 0) {
            // Only what is safe between fork and exec.
            ::dup2(ends[1], 3); // dup2 clears close-on-exec on the copy
            // The others as a fresh terminal gives them, whatever the test itself was started with.
            for (const int number : {SIGTERM, SIGINT, SIGHUP})
                ::signal(number, std::find(ignored.begin(), ignored.end(), number) != ignored.end()
                                     ? SIG_IGN
                                     : SIG_DFL);
            ::execv(args[0], args);
            ::_exit(127);
        }
        ::close(ends[1]);
        talk = ends[0];
    }
    ~ChildProgram() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (talk >= 0)
            ::close(talk);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return pid > 0 && talk >= 0; }
    // The child's next line; empty when it has ended (or said nothing for two minutes: a hang).
    std::string NextLine() {
        for (;;) {
            if (const size_t end = heard.find('\n'); end != std::string::npos) {
                const std::string line = heard.substr(0, end);
                heard.erase(0, end + 1);
                return line;
            }
            pollfd wait{talk, POLLIN, 0};
            if (::poll(&wait, 1, 120000) != 1)
                return {};
            char buffer[256];
            const ssize_t got = ::recv(talk, buffer, sizeof buffer, 0);
            if (got <= 0)
                return {};
            heard.append(buffer, static_cast<size_t>(got));
        }
    }
    void Ask() { [[maybe_unused]] const ssize_t sent = ::send(talk, "?", 1, MSG_NOSIGNAL); }
    void Send(int number) { ::kill(pid, number); }
    // The line of /proc/<pid>/status that starts with the key, as a signal mask.
    unsigned long long Mask(const std::string& key) const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key + ":", 0) == 0)
                return std::stoull(line.substr(key.size() + 1), nullptr, 16);
        return 0;
    }
    // How it ended: "exit N" or "signal N".
    std::string Ending() {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return "not reaped";
        reaped = true;
        return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                 : "signal " + std::to_string(WTERMSIG(status));
    }

private:
    pid_t pid = -1;
    int talk = -1;
    bool reaped = false;
    std::string heard;
};

unsigned long long Bit(int number) {
    return 1ULL << (number - 1);
}

// nohup leaves the hang-up of a closed terminal aside, and a script's background job the
// interrupt of Ctrl+C: the program keeps both aside and goes on; a termination request still
// closes it as the user would. Not ignored, the same signal closes it so.
TEST(InheritedSignals, ASignalStartedIgnoredStaysIgnoredAndTheOthersStillClose) {
    struct Case {
        const char* what;
        std::vector<int> ignored;
        int sent;
        bool keepsRunning;
    };
    const std::vector<Case> cases = {
        {"started under nohup, then a hang-up", {SIGHUP}, SIGHUP, true},
        {"a background job of a script, then an interrupt", {SIGINT}, SIGINT, true},
        {"nothing ignored, then a hang-up", {}, SIGHUP, false},
        {"nothing ignored, then an interrupt", {}, SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProgram child(c.ignored);
        ASSERT_TRUE(child.Started());
        ASSERT_EQ(child.NextLine(), "ready");
        // What the system holds for the program: the signals it was started with ignored are so
        // still; the others end it through its own handling.
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            const bool ignored = std::find(c.ignored.begin(), c.ignored.end(), number) != c.ignored.end();
            EXPECT_EQ((child.Mask("SigIgn") & Bit(number)) != 0, ignored) << "signal " << number;
            EXPECT_EQ((child.Mask("SigCgt") & Bit(number)) != 0, !ignored) << "signal " << number;
        }
        child.Send(c.sent);
        if (c.keepsRunning) {
            // Still answering after the signal, then closed by a log-out's request.
            child.Ask();
            EXPECT_EQ(child.NextLine(), "alive");
            child.Send(SIGTERM);
        }
        EXPECT_EQ(child.NextLine(), "closed");
        EXPECT_EQ(child.Ending(), "exit 0");
    }
}

} // namespace
