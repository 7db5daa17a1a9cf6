#pragma once
// The job procedure run on the progress dialog's worker thread, and the block it shares with the
// dialog. The worker reports through a ProgressChannel and waits on a condition that a cancel
// wakes at once; the thread is joined, never killed.

#include "platform/core/ProgressChannel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CLandscapeJob;

// End codes of the progress dialog.
inline constexpr int JobEndSubmitted = 1;    // the procedure returned true
inline constexpr int JobEndNotSubmitted = 2; // it returned false
inline constexpr int JobEndNoThread = 3;     // the worker could not be started
inline constexpr int JobEndCancelled = 0x10002;

// What a job leaves to do when it ends (telling the service of a cancel, removing a partial
// download), done in order on a thread of its own so the progress box need not wait for it. The
// tasks need nothing of the job or the dialog. The destructor finishes the queue and joins.
class JobCleanup {
public:
    JobCleanup() = default;
    ~JobCleanup();
    JobCleanup(const JobCleanup&) = delete;
    JobCleanup& operator=(const JobCleanup&) = delete;

    // Queues a task; run at once, on the caller's thread, when no thread can be started.
    void Add(std::function<void()> task);
    // Waits until every task queued so far is done.
    void Finish();

private:
    void Run();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

struct LandscapeJobThreadData {
    LandscapeJobThreadData() = default;
    LandscapeJobThreadData(const LandscapeJobThreadData&) = delete;
    LandscapeJobThreadData& operator=(const LandscapeJobThreadData&) = delete;

    CLandscapeJob* job = nullptr;
    platform::ProgressChannel channel;
    std::atomic<bool> running{false};
    // The caption the dialog should show, set by the worker ("Retrieving Landscape").
    std::atomic<bool> retrieving{false};
    std::chrono::milliseconds pollInterval{1000};
    std::chrono::milliseconds downloadDelay{2000};
    // Where the job's leftovers go; null: the worker does them itself before it ends.
    JobCleanup* cleanup = nullptr;
    // How long after a stop the worker waits for the service's answer to the cancel before it
    // ends; an answer still coming is left to the clean-up.
    std::chrono::milliseconds cancelAnswerWait{1000};

    // Cancel and close: sets the flag (the job's transfers poll it) and wakes a waiting worker.
    void RequestStop();
    bool StopRequested() const { return channel.CancelRequested(); }
    // Sleeps; returns false at once when a stop is requested.
    bool Pause(std::chrono::milliseconds duration);
    // Tells the dialog a status text, unless a stop was requested.
    void Tell(const std::string& status);
    // Hands a task to the clean-up, or runs it now when there is none.
    void Defer(std::function<void()> task);
    // Until when the worker waits for the answer to a cancel.
    std::chrono::steady_clock::time_point CancelAnswerDeadline();

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::chrono::steady_clock::time_point stopTime{};
};

// Submit, poll once a second, then download or cancel. True once the submit was answered.
bool RunLandscapeJob(LandscapeJobThreadData& data);

// The dialog's worker thread: running while the procedure runs, then the end code as completion.
class LandscapeJobThread {
public:
    LandscapeJobThread() = default;
    ~LandscapeJobThread(); // requests a stop and joins
    LandscapeJobThread(const LandscapeJobThread&) = delete;
    LandscapeJobThread& operator=(const LandscapeJobThread&) = delete;

    bool Start(LandscapeJobThreadData& data);
    // Waits for the worker to end (it ends soon after a stop: transfers abort, waits wake).
    void Join();
    bool Joinable() const { return thread.joinable(); }

private:
    std::thread thread;
    LandscapeJobThreadData* data = nullptr;
};
