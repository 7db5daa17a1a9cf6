/*
 * Tests a channel that carries progress from a worker thread to the thread that shows it. The
 * worker posts positions, status texts and an end code; a wake callback tells the other side that
 * something waits, and Drain returns the current values with flags for what changed. Wakes are
 * merged, so one drain may cover many posts. Cancelling runs the other way: the worker polls for
 * the request and then posts its end code.
 */
#include "platform/core/ProgressChannel.h"

#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {
// A stand-in for the UI event loop: wake calls queue an event, the test thread handles them.
class EventQueue {
public:
    void Post() {
        std::lock_guard lock(mutex);
        // pending is what WaitOne still has to take; posted never goes down, so total wakes can be
        // compared with drains.
        ++pending;
        ++posted;
        signal.notify_one();
    }
    bool WaitOne(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        // The predicate lets a post made before the wait count at once and ignores spurious
        // wake-ups; only a timeout with nothing pending gives false.
        if (!signal.wait_for(lock, timeout, [&] { return pending > 0; }))
            return false;
        --pending;
        return true;
    }
    int Posted() {
        std::lock_guard lock(mutex);
        return posted;
    }

private:
    std::mutex mutex;
    std::condition_variable signal;
    int pending = 0;
    int posted = 0;
};
} // namespace

TEST(ProgressChannel, WorkerPostsAndTheUiDrainsAcrossThreads) {
    ProgressChannel channel;
    EventQueue events;
    channel.SetWake([&] { events.Post(); });

    constexpr int steps = 20000;
    std::thread worker([&] {
        ProgressSink& sink = channel;
        for (int i = 1; i <= steps; ++i) {
            // The last step gives 20000 / 20000, exactly 1.0, so the final position can be
            // compared without a tolerance.
            sink.PostPosition(double(i) / steps);
            if (i % 1000 == 0)
                sink.PostStatus("Step " + std::to_string(i));
        }
        sink.PostStatus("Done");
        sink.PostCompletion(1);
    });

    double lastPosition = 0;
    int completions = 0, drains = 0;
    ProgressChannel::Update final;
    while (completions == 0) {
        ASSERT_TRUE(events.WaitOne(10s)) << "no wake after " << drains << " drains";
        ProgressChannel::Update update = channel.Drain();
        ++drains;
        EXPECT_GE(update.position, lastPosition); // positions never go back
        lastPosition = update.position;
        if (update.completed) {
            ++completions;
            final = update;
        }
    }
    worker.join();
    // Completion comes with the final position and status.
    EXPECT_EQ(final.position, 1.0);
    EXPECT_EQ(final.percent, 100);
    EXPECT_EQ(final.status, "Done");
    EXPECT_EQ(final.endCode, 1);
    // Later drains still show the end code but never complete again.
    ProgressChannel::Update after = channel.Drain();
    EXPECT_FALSE(after.completed);
    EXPECT_FALSE(after.positionChanged);
    EXPECT_EQ(after.endCode, 1);
    // Posts between two drains wake the UI only once.
    EXPECT_LE(events.Posted(), drains + 1);
    // The worker makes 20000 position posts, 20 step texts, "Done" and the completion, 20022 in
    // all, so one wake per post would fail here.
    EXPECT_LT(events.Posted(), steps);
}

TEST(ProgressChannel, CancelStopsTheWorker) {
    ProgressChannel channel;
    std::atomic<int> done{0};
    std::thread worker([&] {
        while (!channel.CancelRequested()) {
            channel.PostPercent(++done % 100);
            std::this_thread::sleep_for(100us);
        }
        channel.PostCompletion(-2);
    });
    while (done < 10)
        std::this_thread::sleep_for(1ms);
    // The worker leaves its loop only after a cancel request, so this check cannot race with
    // completion.
    EXPECT_FALSE(channel.IsComplete());
    channel.RequestCancel();
    EXPECT_TRUE(channel.WaitForCompletion(10s));
    worker.join();
    EXPECT_EQ(channel.GetEndCode(), -2);
}

TEST(ProgressChannel, ValuesWithoutWakeAndLateWakeRegistration) {
    ProgressChannel channel;
    EXPECT_FALSE(channel.WaitForCompletion(1ms));
    channel.PostPercent(42);
    channel.PostStatus("Reading landscape");
    channel.PostPosition(7.0); // clamped
    EXPECT_EQ(channel.GetPercent(), 100);
    // A lower position is accepted after a higher one: the percentage falls from 100 to 42.
    channel.PostPosition(0.42);
    EXPECT_EQ(channel.GetPercent(), 42);
    EXPECT_EQ(channel.GetStatus(), "Reading landscape");

    int wakes = 0;
    channel.SetWake([&] { ++wakes; });
    EXPECT_EQ(wakes, 1); // posts made before the callback still reach the UI
    ProgressChannel::Update update = channel.Drain();
    EXPECT_TRUE(update.positionChanged);
    EXPECT_TRUE(update.statusChanged);
    EXPECT_FALSE(update.completed);
    EXPECT_FALSE(channel.Drain().statusChanged);

    // Clearing the callback stops the wakes only; the completion still reaches the next drain.
    channel.SetWake(nullptr);
    channel.PostCompletion(0);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(channel.Drain().completed);
}
