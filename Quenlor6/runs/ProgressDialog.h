#pragma once
// The progress dialog's thread block and its rules, without the toolkit. The dialog's private
// window messages become posts to a ProgressChannel: a worker never blocks on the dialog, and the
// dialog keeps handling events while it waits for the run's threads, which are never killed.

#include "platform/core/ProgressChannel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The dialog's messages; kept for the run code that names them.
enum UPDialogMessage : int {
    UPDM_DISABLECANCEL = 0x8D2,
    UPDM_END = 0x8D3,
    UPDM_SETPOS = 0x8D4,
    UPDM_SETSTATUS = 0x8D5,
    UPDM_CANCEL = 0x8D6,
    UPDM_COMPLETED = 0x8D7,
    UPDM_SETRANGE = 0x8D8,
};

// End codes of the dialog.
inline constexpr int UPDialogEndOk = 1;
inline constexpr int UPDialogEndCancel = 2;         // the thread could not be started
inline constexpr int UPDialogEndCompleted = 65537;  // UPDM_END after completion
inline constexpr int UPDialogEndTerminated = 65538; // closed before the run completed

// Milliseconds of a steady clock since the process first asked, for run times.
int64_t ProcessClockMs();

// Shared by the dialog's window thread, the dialog's thread and the run's threads.
struct UPDialogThreadData {
    using Function = int (*)(UPDialogThreadData*);

    UPDialogThreadData() = default;
    UPDialogThreadData(const UPDialogThreadData&) = delete;
    UPDialogThreadData& operator=(const UPDialogThreadData&) = delete;

    platform::ProgressChannel channel;
    // Where the run's sends go: the channel, or a test's recorder that passes them on.
    platform::ProgressSink* sink = &channel;
    void* userData = nullptr;              // the run
    std::atomic<bool> dialogWindow{false}; // the dialog is showing
    std::atomic<bool> running{false};      // the function is executing
    std::atomic<bool> cancelRequested{false};
    // The run's result just before it reports completion, then 1 once the function returned.
    std::atomic<int> done{0};
    std::atomic<bool> completed{false};
    // The dialog's thread has returned: every thread of the run has ended.
    std::atomic<bool> finished{false};
    // Set by ReportCompletion whether or not the dialog took it.
    std::atomic<bool> completionReported{false};
    std::atomic<int> reportedResult{-1};
    int64_t startClock = 0;
    Function function = nullptr;
    // Poll period of the monitors, and the pause before the engine loads its inputs.
    std::chrono::milliseconds pollInterval{1000};
    // Runs work on the UI thread and waits for it; null runs it where it is called (headless).
    std::function<void(const std::function<void()>&)> runOnUiThread;

    // Sets cancelRequested and wakes threads that wait in Pause.
    void RequestCancel();
    // Waits; returns early when poked or cancelled, false once a cancel was requested.
    bool Pause(std::chrono::milliseconds duration);
    bool Pause() { return Pause(pollInterval); }
    // Wakes a monitor in Pause for an early poll (the engine has returned).
    void Poke();
    // The monitor's last act; the worker may wait for it so that the final position comes
    // before the completion.
    void MonitorEnded();
    void WaitForMonitor(std::chrono::milliseconds timeout);
    void ResetMonitor();

    // To send: only while the dialog shows and no cancel was requested.
    void SendStatus(const std::string& text);
    void SendPosition(int position);
    void SetRange(int maximum);
    int GetRange() const { return range.load(); }
    // done = result, then UPDM_COMPLETED with the result while the dialog shows.
    void ReportCompletion(int result);
    // ReportCompletion(1) unless a cancel was requested, decided under the cancel's lock so that
    // a cancel is either seen here or comes after the success; false when cancelled.
    bool ReportSuccessUnlessCancelled();
    // Hands work to the UI thread (see runOnUiThread).
    void OnUiThread(const std::function<void()>& work);

private:
    std::atomic<int> range{100};
    bool poked = false;
    bool monitorEnded = false;
    std::mutex waitMutex;
    std::condition_variable waitSignal;
};

// Runs the dialog's thread without a window, as a user would who presses "Ok" as soon as the
// run completes. Returns the result the run reported, -1 when it reported none.
int RunWithoutDialog(UPDialogThreadData& data);

// The dialog's thread: sets running, calls the function unless a cancel came first, clears
// running, sets done, then finished.
int UPDialogThreadProc(UPDialogThreadData* data);

// Starts and joins the dialog's thread. Joining never kills: it waits until the run has ended.
class UPDialogThread {
public:
    UPDialogThread() = default;
    ~UPDialogThread();
    UPDialogThread(const UPDialogThread&) = delete;
    UPDialogThread& operator=(const UPDialogThread&) = delete;

    // False when no thread could be started.
    bool Start(UPDialogThreadData& data);
    // Requests a cancel when the run has not finished, then waits for the thread.
    void Join(UPDialogThreadData& data);
    bool Joinable() const { return thread.joinable(); }

private:
    std::thread thread;
};

// The rules of the progress dialog, shared by the wx dialog and the tests.
class UPDialogRules {
public:
    enum class State { Running, Cancelling, Completed, Ended };

    UPDialogRules(UPDialogThreadData& data, const std::string& caption, bool canCancel);

    // Start of the dialog: caption, empty status, position 0, Cancel greyed unless cancelling is allowed.
    void Start();
    // What the run posted since the last call; true when something shown changed.
    bool TakeUpdates();
    // The Cancel ("Ok") button or the window's Close command.
    void Cancel();
    // UPDM_END: ends with 65537 after completion, else with the given code.
    void End(int code);
    // While cancelling or after "Ok": true once the dialog may end (the run's threads have
    // ended); EndCode then holds the code.
    bool ReadyToEnd();

    const std::string& GetCaption() const { return caption; }
    const std::string& GetStatus() const { return status; }
    const std::string& GetButtonText() const { return buttonText; }
    bool IsCancelEnabled() const { return cancelEnabled; }
    int GetPosition() const { return position; }
    int GetRange() const { return range; }
    State GetState() const { return state; }
    int GetEndCode() const { return endCode; }
    // The dialog waits for the run to end; true when it wants to be polled again.
    bool IsWaiting() const { return state == State::Cancelling; }

    // The run-time text of a completion after seconds.
    static std::string RunTimeText(double seconds);

private:
    void OnCompleted(int result);

    UPDialogThreadData& data;
    std::string caption;
    bool canCancel;
    std::string status;
    std::string buttonText = "Cancel";
    bool cancelEnabled = true;
    int position = 0;
    int range = 100;
    State state = State::Running;
    int endCode = 0;
};
