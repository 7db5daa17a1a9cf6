/*
 * Carries progress from working threads to a reader that drains it. Each post stores its value,
 * marks it changed and calls Wake, which calls the wake function once until the next Drain,
 * however many posts arrive. Drain collects the latest values and clears the change marks, so
 * intermediate positions and texts may be skipped. A process-wide counter also rises with position
 * and status posts.
 */
#include "platform/core/ProgressChannel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {

namespace {
std::atomic<unsigned long long> workSteps{0};
} // namespace

void NoteWorkProgress() {
    // Relaxed is enough: the count orders no other data.
    workSteps.fetch_add(1, std::memory_order_relaxed);
}

unsigned long long WorkProgressCount() {
    return workSteps.load(std::memory_order_relaxed);
}

void ProgressChannel::PostPosition(double fraction) {
    // NaN would pass through clamp unchanged, so such values are dropped and the last position
    // stays.
    if (!std::isfinite(fraction))
        return;
    position.store(std::clamp(fraction, 0.0, 1.0), std::memory_order_release);
    positionDirty.store(true, std::memory_order_release);
    NoteWorkProgress();
    Wake();
}

void ProgressChannel::PostStatus(const std::string& text) {
    {
        std::lock_guard lock(statusMutex);
        status = text;
        statusDirty = true;
    }
    NoteWorkProgress();
    Wake();
}

void ProgressChannel::PostCompletion(int code) {
    {
        std::lock_guard lock(completionMutex);
        // The code is stored before the flag, so whoever sees complete also sees the code. Holding
        // the mutex keeps a waiter from missing the signal between its check and its sleep.
        endCode.store(code, std::memory_order_release);
        complete.store(true, std::memory_order_release);
    }
    completionSignal.notify_all();
    Wake();
}

void ProgressChannel::SetWake(std::function<void()> wake) {
    std::lock_guard lock(wakeMutex);
    wakeFunction = std::move(wake);
    // Posts that came before the callback existed are still waiting for a Drain.
    if (wakeFunction && wakePending.load(std::memory_order_acquire))
        wakeFunction();
}

void ProgressChannel::Wake() {
    if (wakePending.exchange(true, std::memory_order_acq_rel))
        return; // the UI has not drained the previous wake yet
    // The function runs under this mutex, so SetWake on another thread waits until a running call
    // has ended.
    std::lock_guard lock(wakeMutex);
    if (wakeFunction)
        wakeFunction();
}

ProgressChannel::Update ProgressChannel::Drain() {
    // Cleared first, so a post racing with this Drain wakes the UI again.
    wakePending.store(false, std::memory_order_release);
    Update update;
    // Read before the position and status: if it is true, what the completing thread posted
    // earlier is in this update too.
    bool done = complete.load(std::memory_order_acquire);
    update.positionChanged = positionDirty.exchange(false, std::memory_order_acq_rel);
    update.position = position.load(std::memory_order_acquire);
    update.percent = static_cast<int>(std::lround(update.position * 100.0));
    {
        std::lock_guard lock(statusMutex);
        update.statusChanged = statusDirty;
        statusDirty = false;
        update.status = status;
    }
    if (done) {
        // True in one Drain only; later ones still carry the end code.
        update.completed = !completionDrained.exchange(true, std::memory_order_acq_rel);
        update.endCode = endCode.load(std::memory_order_acquire);
    }
    return update;
}

int ProgressChannel::GetPercent() const {
    return static_cast<int>(std::lround(GetPosition() * 100.0));
}

std::string ProgressChannel::GetStatus() const {
    std::lock_guard lock(statusMutex);
    return status;
}

bool ProgressChannel::WaitForCompletion(std::chrono::milliseconds timeout) {
    std::unique_lock lock(completionMutex);
    // Returns at once if already complete, false on timeout, and does not use up the completion
    // that Drain reports.
    return completionSignal.wait_for(lock, timeout, [this] { return complete.load(); });
}

} // namespace platform
