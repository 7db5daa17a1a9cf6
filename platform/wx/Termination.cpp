#include "platform/wx/Termination.h"

#include "platform/core/ProgressChannel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <glib-object.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

namespace platform {

namespace {

// Signal to end: the handler does only async-signal-safe work. It wakes a watcher thread, which
// asks the UI thread to end the program and ends the process itself when that has not happened in
// time (a UI thread held in work that never yields). The same signal again ends it at once; another
// one (a closed terminal's hang-up during a log-out's request) changes nothing.
//
// The time given is counted from the request and again from each step long work notes since (a
// theme file saved, a fraction of a run posted), so a save or a run's clean-up that goes on is never
// cut short. It is measured in the UI thread's own processor time: a loaded machine that gives the
// program little time gives it the longer, while a UI thread spinning in work that neither yields
// nor reports is caught after GraceProcessorTime. A UI thread blocked without end uses no processor
// time: the wall-clock bound catches it; work that notes steps for ever, the ceiling.
constexpr std::chrono::seconds GraceProcessorTime{10};
constexpr std::chrono::seconds GraceWithoutProgress{60};
constexpr std::chrono::seconds GraceCeiling{300};
constexpr std::chrono::milliseconds WatchStep{100};
constexpr int EndPollMs = 50;
std::atomic<int> requestedSignal{0};
std::atomic<bool> terminationRequested{false};
int terminationPipe[2] = {-1, -1};
std::function<void()> closeProgramOnRequest;
clockid_t uiThreadClock = CLOCK_MONOTONIC; // the UI thread's processor-time clock once installed

void EndAsTheSignalWould(int number) {
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// The windows shown modally, outermost first; the toolkit's hook sees every one, also the native
// message box, which runs its own loop and is no wxDialog that wx counts as modal.
class ModalWindowTracker : public wxModalDialogHook {
public:
    std::vector<wxDialog*> shown;
    std::vector<wxDialog*> ended;

protected:
    int Enter(wxDialog* dialog) override {
        // Nobody answers a window once the program is ending: it answers Cancel unseen.
        if (terminationRequested.load())
            return wxID_CANCEL;
        shown.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        std::erase(shown, dialog);
        std::erase(ended, dialog);
    }
};

ModalWindowTracker* modalTracker = nullptr;

// The toolkit's development headers are not part of the build: the few calls below (answering a
// native dialog, closing a pop-up menu) are taken from the toolkit already loaded.
void AnswerNativeDialog(wxDialog* dialog) {
    using TypeFunction = GType (*)();
    using ResponseFunction = void (*)(gpointer, gint);
    static const auto dialogType =
        reinterpret_cast<TypeFunction>(::dlsym(RTLD_DEFAULT, "gtk_dialog_get_type"));
    static const auto respond =
        reinterpret_cast<ResponseFunction>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    constexpr gint ResponseCancel = -6; // GTK_RESPONSE_CANCEL, which wx answers as wxID_CANCEL
    auto* widget = static_cast<GTypeInstance*>(static_cast<void*>(dialog->GetHandle()));
    if (dialogType && respond && widget && g_type_check_instance_is_a(widget, dialogType()))
        respond(widget, ResponseCancel);
}

// A pop-up menu runs a loop of its own while it is shown; it is closed as a click outside it does,
// choosing nothing.
void CloseOpenMenu() {
    using WidgetFunction = gpointer (*)();
    using TypeFunction = GType (*)();
    using DeactivateFunction = void (*)(gpointer);
    static const auto grabbing =
        reinterpret_cast<WidgetFunction>(::dlsym(RTLD_DEFAULT, "gtk_grab_get_current"));
    static const auto menuType =
        reinterpret_cast<TypeFunction>(::dlsym(RTLD_DEFAULT, "gtk_menu_shell_get_type"));
    static const auto deactivate =
        reinterpret_cast<DeactivateFunction>(::dlsym(RTLD_DEFAULT, "gtk_menu_shell_deactivate"));
    if (!grabbing || !menuType || !deactivate)
        return;
    auto* widget = static_cast<GTypeInstance*>(grabbing());
    if (widget && g_type_check_instance_is_a(widget, menuType()))
        deactivate(widget);
}

void EndModalWindow(wxDialog* dialog) {
    if (auto* own = dynamic_cast<EndsOnTermination*>(dialog))
        own->EndForTermination();
    else if (dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    else
        AnswerNativeDialog(dialog);
}

// Ends what is still open until the UI thread is back at its main loop's level, then closes the
// program there.
class TerminationPoll : public wxTimer {
public:
    void Notify() override {
        EndModalWindows();
        if (!AtMainLoopLevel()) {
            CloseOpenMenu();
            return;
        }
        Stop();
        if (closeProgramOnRequest)
            closeProgramOnRequest();
        else if (wxTheApp)
            wxTheApp->ExitMainLoop();
    }
};

TerminationPoll* terminationPoll = nullptr;

void BeginTermination() {
    if (terminationPoll)
        return;
    EndModalWindows();
    terminationPoll = new TerminationPoll;
    terminationPoll->Start(EndPollMs);
}

void OnTerminationSignal(int number) {
    int none = 0;
    if (!requestedSignal.compare_exchange_strong(none, number)) {
        if (none == number)
            EndAsTheSignalWould(number);
        return;
    }
    const int savedErrno = errno; // the interrupted code may be reading it
    const char wake = 1;
    if (::write(terminationPipe[1], &wake, 1) != 1)
        EndAsTheSignalWould(number);
    errno = savedErrno;
}

std::chrono::nanoseconds UiThreadTime() {
    timespec now{};
    if (::clock_gettime(uiThreadClock, &now) != 0)
        return {};
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void WatchTerminationRequests() {
    char wake = 0;
    while (::read(terminationPipe[0], &wake, 1) != 1)
        if (errno != EINTR)
            return;
    const int number = requestedSignal.load();
    terminationRequested.store(true);
    // Queued work runs in whatever loop the UI thread is in, nested ones included.
    if (wxTheApp)
        wxTheApp->CallAfter([] { BeginTermination(); });
    using Clock = std::chrono::steady_clock;
    const Clock::time_point requested = Clock::now();
    Clock::time_point since = requested;
    std::chrono::nanoseconds usedBefore = UiThreadTime();
    unsigned long long steps = WorkProgressCount();
    for (;;) {
        std::this_thread::sleep_for(WatchStep);
        const Clock::time_point now = Clock::now();
        if (const unsigned long long noted = WorkProgressCount(); noted != steps) {
            steps = noted;
            since = now;
            usedBefore = UiThreadTime();
        }
        if (UiThreadTime() - usedBefore >= GraceProcessorTime || now - since >= GraceWithoutProgress ||
            now - requested >= GraceCeiling)
            break;
    }
    EndAsTheSignalWould(number);
}

} // namespace

void InstallTerminationHandling(std::function<void()> closeProgram) {
    closeProgramOnRequest = std::move(closeProgram);
    if (!modalTracker) {
        modalTracker = new ModalWindowTracker;
        modalTracker->Register();
    }
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(terminationPipe, O_CLOEXEC) != 0)
            return; // the default action stays: the signal ends the program at once
        if (clockid_t clock{}; ::pthread_getcpuclockid(::pthread_self(), &clock) == 0)
            uiThreadClock = clock;
        std::thread(WatchTerminationRequests).detach();
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // A log-out sends SIGTERM, a closed terminal or a dropped remote session SIGHUP. A signal
        // the program was started with ignored (nohup; SIGINT of a script's background job) was
        // set aside by whoever started it, and stays ignored.
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction inherited {};
            if (::sigaction(number, nullptr, &inherited) == 0 && !(inherited.sa_flags & SA_SIGINFO) &&
                inherited.sa_handler == SIG_IGN)
                continue;
            ::sigaction(number, &action, nullptr);
        }
    });
}

void EndTerminationHandling() {
    delete terminationPoll;
    terminationPoll = nullptr;
    delete modalTracker; // unregisters itself
    modalTracker = nullptr;
    closeProgramOnRequest = nullptr;
}

bool TerminationRequested() {
    return terminationRequested.load();
}

bool AtMainLoopLevel() {
    if (!wxTheApp || (modalTracker && !modalTracker->shown.empty()))
        return false;
    // A dispatch of the toolkit's main context below this call is the main loop's own; a second
    // one is a nested loop: a native box, a pop-up menu, a yield. Without a running loop (start-up,
    // code driven from outside) the caller must be below no dispatch at all.
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (!active)
        return g_main_depth() == 0;
    return active == wxTheApp->GetMainLoop() && !active->IsYielding() && g_main_depth() <= 1;
}

void EndModalWindows() {
    if (!modalTracker)
        return;
    // The innermost only: a toolkit loop asked to end while another runs inside it may miss the
    // request. The next call, once that one has returned, ends the window below it.
    auto& shown = modalTracker->shown;
    auto& ended = modalTracker->ended;
    if (shown.empty() || std::find(ended.begin(), ended.end(), shown.back()) != ended.end())
        return;
    wxDialog* innermost = shown.back();
    ended.push_back(innermost);
    EndModalWindow(innermost);
}

} // namespace platform
