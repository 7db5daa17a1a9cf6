#pragma once
// Progress of work on a worker thread, reported to the UI thread.
// The worker posts position, status text and completion, and polls the cancel flag; the UI drains
// what changed. A wake callback (the wx layer queues a CallAfter with it) tells the UI that
// something is waiting; several posts before the next Drain wake it only once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// Long work notes each step it makes (a fraction or a status posted, a file written or packed): a
// termination request then waits for work that goes on and ends only work that is stuck. Any
// thread; lock-free, so a signal's watcher may read it.
void NoteWorkProgress();
// The steps noted so far.
unsigned long long WorkProgressCount();

// What a worker or an engine sees of its progress reporting.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Fraction of the work done, 0 to 1.
    virtual void PostPosition(double fraction) = 0;
    virtual void PostStatus(const std::string& text) = 0;
    // The work ended with this code; posted once, last.
    virtual void PostCompletion(int endCode) = 0;
    virtual bool CancelRequested() const = 0;
    void PostPercent(int percent) { PostPosition(percent / 100.0); }
};

class ProgressChannel : public ProgressSink {
public:
    struct Update {
        bool positionChanged = false;
        bool statusChanged = false;
        bool completed = false; // true in exactly one Drain, the first after completion
        double position = 0.0;
        int percent = 0;
        std::string status;
        int endCode = 0;
    };

    ProgressChannel() = default;
    ProgressChannel(const ProgressChannel&) = delete;
    ProgressChannel& operator=(const ProgressChannel&) = delete;

    // Worker side; any thread.
    void PostPosition(double fraction) override;
    void PostStatus(const std::string& text) override;
    void PostCompletion(int endCode) override;
    bool CancelRequested() const override { return cancel.load(std::memory_order_acquire); }

    // UI side.
    void RequestCancel() { cancel.store(true, std::memory_order_release); }
    // Called from the posting thread, so it must only queue work for the UI thread. Calls are
    // serialised with SetWake: once SetWake(nullptr) returns no wake call is running or will run.
    void SetWake(std::function<void()> wake);
    // Everything that changed since the last Drain. Reading completion first means the position
    // and status seen with it are the final ones.
    Update Drain();

    // Current values, any thread.
    double GetPosition() const { return position.load(std::memory_order_acquire); }
    int GetPercent() const;
    std::string GetStatus() const;
    bool IsComplete() const { return complete.load(std::memory_order_acquire); }
    int GetEndCode() const { return endCode.load(std::memory_order_acquire); }
    // For threads that may block (not the UI thread): waits for completion, false on timeout.
    bool WaitForCompletion(std::chrono::milliseconds timeout);

private:
    void Wake();

    std::atomic<double> position{0.0};
    std::atomic<bool> positionDirty{false};
    std::atomic<bool> complete{false};
    std::atomic<bool> completionDrained{false};
    std::atomic<int> endCode{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> wakePending{false};

    mutable std::mutex statusMutex;
    std::string status;
    bool statusDirty = false;

    std::mutex wakeMutex;
    std::function<void()> wakeFunction;

    std::mutex completionMutex;
    std::condition_variable completionSignal;
};

} // namespace platform
