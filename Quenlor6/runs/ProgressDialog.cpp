/*
 * Carries a run's progress, completion and cancelling between its worker threads and a dialog,
 * with the toolkit left out. Workers post status, position and result through UPDialogThreadData
 * to a sink; the UI side drains them in UPDialogRules::TakeUpdates, which turns them into the
 * text, button and state to show. Cancelling goes the other way, as a flag plus a condition
 * variable that wakes waiting threads. The order at the end matters: a result is reported first,
 * `finished` is set as the thread's last step, and the dialog closes from cancelling only after
 * that. RunWithoutDialog goes through the same steps with no window.
 */
#include "Quenlor6/runs/ProgressDialog.h"

#include "platform/core/CFormat.h"

#include <cmath>
#include <system_error>

int64_t ProcessClockMs() {
    // From the first use in the process, as the processor clock counts from the start.
    using namespace std::chrono;
    // A local static is set once, even when several threads ask first together; later calls
    // measure from that moment.
    static const steady_clock::time_point origin = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - origin).count();
}

void UPDialogThreadData::RequestCancel() {
    {
        // The flag is set under the mutex that Pause waits with. Otherwise a cancel could fall
        // between Pause's test and its sleep, and the thread would sleep out its whole period.
        std::lock_guard lock(waitMutex);
        cancelRequested.store(true);
    }
    channel.RequestCancel();
    waitSignal.notify_all();
}

bool UPDialogThreadData::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(waitMutex);
    // A poke sent before the wait began still counts, since the flag is tested first. It is used
    // up below, while a cancel stays set and ends every later Pause at once.
    waitSignal.wait_for(lock, duration, [this] { return cancelRequested.load() || poked; });
    poked = false;
    return !cancelRequested.load();
}

void UPDialogThreadData::Poke() {
    {
        std::lock_guard lock(waitMutex);
        poked = true;
    }
    waitSignal.notify_all();
}

void UPDialogThreadData::MonitorEnded() {
    {
        std::lock_guard lock(waitMutex);
        monitorEnded = true;
    }
    waitSignal.notify_all();
}

void UPDialogThreadData::WaitForMonitor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(waitMutex);
    // Gives up quietly after the timeout, so a stuck monitor cannot hold the worker for ever.
    waitSignal.wait_for(lock, timeout, [this] { return monitorEnded; });
}

void UPDialogThreadData::ResetMonitor() {
    // Needed before another monitor starts: a leftover monitorEnded would let WaitForMonitor
    // return at once, and a leftover poke would cut the first Pause short.
    std::lock_guard lock(waitMutex);
    monitorEnded = false;
    poked = false;
}

void UPDialogThreadData::SendStatus(const std::string& text) {
    if (dialogWindow.load() && !cancelRequested.load())
        sink->PostStatus(text);
}

void UPDialogThreadData::SendPosition(int position) {
    if (dialogWindow.load() && !cancelRequested.load()) {
        // Read once, so the zero test and the division use the same value. Position 25 of 100 is
        // posted as 0.25.
        const int maximum = range.load();
        sink->PostPosition(maximum > 0 ? static_cast<double>(position) / maximum : 0.0);
    }
}

void UPDialogThreadData::SetRange(int maximum) {
    // Keeps the low 16 bits: 65535 is the largest range, and 70000 would become 4464.
    range.store(maximum & 0xFFFF);
}

bool UPDialogThreadData::ReportSuccessUnlessCancelled() {
    {
        // RequestCancel sets its flag under the same lock, so test and success cannot be split by
        // a cancel. The post to the sink follows after the lock is released.
        std::lock_guard lock(waitMutex);
        if (cancelRequested.load())
            return false;
        done.store(1);
        reportedResult.store(1);
    }
    ReportCompletion(1);
    return true;
}

void UPDialogThreadData::ReportCompletion(int result) {
    done.store(result);
    reportedResult.store(result);
    // Set after the result, so a thread that sees this flag finds the result already stored.
    completionReported.store(true);
    if (dialogWindow.load())
        sink->PostCompletion(result);
}

void UPDialogThreadData::OnUiThread(const std::function<void()>& work) {
    if (runOnUiThread)
        runOnUiThread(work);
    else
        work();
}

int RunWithoutDialog(UPDialogThreadData& data) {
    data.running.store(false);
    data.cancelRequested.store(false);
    data.done.store(0);
    data.completed.store(false);
    data.finished.store(false);
    data.completionReported.store(false);
    data.reportedResult.store(-1);
    data.startClock = ProcessClockMs();
    data.dialogWindow.store(true);
    UPDialogThread thread;
    if (!thread.Start(data)) {
        data.dialogWindow.store(false);
        return -1;
    }
    // Ends on either sign: a run may report completion while its thread still works, or return
    // without reporting at all.
    while (!data.finished.load() && !data.completionReported.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // "Ok": ends a monitor that still waits for an engine that failed.
    data.RequestCancel();
    // The result is read after the join, when no thread can change it; a run that never reported
    // leaves the -1 set above.
    thread.Join(data);
    data.dialogWindow.store(false);
    return data.reportedResult.load();
}

int UPDialogThreadProc(UPDialogThreadData* data) {
    data->running.store(true);
    if (!data->cancelRequested.load() && data->function)
        data->function(data);
    data->running.store(false);
    data->done.store(1);
    // Must stay the last store, as ReadyToEnd lets the dialog close once it is seen. The
    // function's own return value is dropped; results travel through ReportCompletion.
    data->finished.store(true);
    return 0;
}

UPDialogThread::~UPDialogThread() {
    // Only reached with a live thread when the dialog never showed its end; wait, never kill.
    if (thread.joinable())
        thread.join();
}

bool UPDialogThread::Start(UPDialogThreadData& data) {
    try {
        thread = std::thread(UPDialogThreadProc, &data);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void UPDialogThread::Join(UPDialogThreadData& data) {
    if (!thread.joinable())
        return;
    // The cancel wakes threads sleeping in Pause; without it the join could last as long as the
    // run.
    if (!data.finished.load())
        data.RequestCancel();
    thread.join();
}

UPDialogRules::UPDialogRules(UPDialogThreadData& threadData, const std::string& dialogCaption,
                             bool cancelAllowed)
    : data(threadData), caption(dialogCaption.substr(0, 255)), canCancel(cancelAllowed) {}

void UPDialogRules::Start() {
    data.running.store(false);
    data.cancelRequested.store(false);
    data.done.store(0);
    data.completed.store(false);
    data.finished.store(false);
    data.startClock = ProcessClockMs();
    cancelEnabled = canCancel;
    status.clear();
    position = 0;
    buttonText = "Cancel";
    state = State::Running;
    data.dialogWindow.store(true);
}

bool UPDialogRules::TakeUpdates() {
    const platform::ProgressChannel::Update update = data.channel.Drain();
    bool changed = false;
    // Once the run has ended the window shows its end: a monitor's report that arrives late
    // (its pause cut short by the end of the run) changes nothing.
    const bool ended = state != State::Running;
    if (update.statusChanged && !ended) {
        status = update.status;
        changed = true;
    }
    range = data.GetRange();
    if (update.positionChanged && !ended) {
        // Turns the posted fraction back into steps of the current range: 0.25 with range 100
        // gives 25.
        position = static_cast<int>(std::lround(update.position * range));
        changed = true;
    }
    // Once cancelling, the dialog no longer takes the run's completion.
    if (update.completed && (state == State::Running || state == State::Completed)) {
        OnCompleted(update.endCode);
        changed = true;
    }
    return changed;
}

void UPDialogRules::OnCompleted(int result) {
    buttonText = "Ok";
    // A result whose low 16 bits are 0 keeps the last status on screen, for instance a failure's
    // text, instead of a run time.
    if (data.done.load() == 1 && (result & 0xFFFF) != 0)
        status = RunTimeText(static_cast<double>(ProcessClockMs() - data.startClock) / 1000.0);
    // Set after a failure as well. Cancel then sees that no run is going and shows no termination
    // text when the user presses "Ok".
    data.done.store(1);
    data.completed.store(true);
    if (state == State::Running)
        state = State::Completed;
}

std::string UPDialogRules::RunTimeText(double t) {
    // Both limits are strict: 3725.5 gives 1 hours, 2 mins, 5.500 seconds, while exactly 60 is
    // still shown as 60.000 seconds.
    if (t > 3600.0) {
        const double hours = std::floor(t / 3600.0);
        const double rest = t - hours * 3600.0;
        const double minutes = std::floor(rest / 60.0);
        return platform::Format("Execution complete. Run time: %.0lf hours, %.0lf mins, %.3lf seconds", hours,
                                minutes, rest - minutes * 60.0);
    }
    if (t > 60.0) {
        const double minutes = std::floor(t / 60.0);
        return platform::Format("Execution complete. Run time: %.0lf mins, %.3lf seconds", minutes,
                                t - minutes * 60.0);
    }
    return platform::Format("Execution complete. Run time: %.3lf seconds", t);
}

void UPDialogRules::Cancel() {
    if (state == State::Ended || state == State::Cancelling)
        return;
    // Read before asking: a run woken by the cancel may finish at once and set done itself.
    const bool runGoing = data.done.load() == 0;
    data.RequestCancel();
    // A success reported before this cancel stands: the run's outputs are whole and current.
    if (data.done.load() == 1 && data.reportedResult.load() == 1)
        data.completed.store(true);
    if (runGoing)
        status = "Termination Initiated... Please wait";
    cancelEnabled = false;
    state = State::Cancelling;
}

void UPDialogRules::End(int code) {
    endCode = data.completed.load() ? UPDialogEndCompleted : code;
    state = State::Ended;
}

bool UPDialogRules::ReadyToEnd() {
    if (state == State::Ended)
        return true;
    // A completed run does not end the dialog by itself: the user's "Ok" goes through Cancel,
    // which moves the state to Cancelling, and the close then waits for the thread.
    if (state != State::Cancelling || !data.finished.load())
        return false;
    endCode = data.completed.load() ? UPDialogEndOk : UPDialogEndTerminated;
    state = State::Ended;
    return true;
}
