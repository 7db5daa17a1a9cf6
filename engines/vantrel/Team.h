// Threads kept for a growth launch.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel {

// Threads kept for a launch, so each sub-step can share its parts among them without waking a new
// team for each part. A job must not throw before its last barrier (the others would wait for it).
class Team {
public:
    explicit Team(int threads) : size_(std::max(1, threads)), left_(size_) {
        for (int t = 1; t < size_; ++t)
            workers_.emplace_back([this, t] { Work(t); });
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;
    ~Team() {
        stop_.store(true);
        Start();
        for (std::thread& w : workers_)
            w.join();
    }
    int Size() const { return size_; }
    // Runs job(thread) on every thread of the team, this one as thread 0, and returns when all are
    // done; the first exception a thread threw is thrown again here.
    template <class F> void Run(F&& job) {
        job_ = [](void* f, int t) { (*static_cast<std::remove_reference_t<F>*>(f))(t); };
        jobArg_ = &job;
        Start();
        Call(0);
        Barrier();
        if (failed_) {
            std::exception_ptr e = std::exchange(failed_, nullptr);
            std::rethrow_exception(e);
        }
    }
    // Inside a job: returns when every thread of the team has come here.
    void Barrier() {
        if (size_ == 1)
            return;
        const uint32_t phase = phase_.load(std::memory_order_acquire);
        if (left_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            left_.store(size_, std::memory_order_relaxed);
            phase_.store(phase + 1, std::memory_order_release);
            phase_.notify_all();
            return;
        }
        Await(phase_, phase);
    }
    // Thread t's share [first, last) of n items among the first threads of the team.
    static std::pair<long, long> Share(long n, int t, int threads) {
        const long q = n / threads, r = n % threads, first = t * q + std::min<long>(t, r);
        return {first, first + q + (t < r ? 1 : 0)};
    }

private:
    // Waits through the short gaps between the parts of a sub-step without sleeping (waking a sleeping
    // thread costs more than a part), but gives the processor away as it waits: a thread spinning flat
    // out takes the time slice the thread it waits for needs. Past a millisecond it sleeps.
    static void Await(const std::atomic<uint32_t>& a, uint32_t old) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; a.load(std::memory_order_acquire) == old; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (i % 64 != 0)
                continue;
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1)) {
                while (a.load(std::memory_order_acquire) == old)
                    a.wait(old, std::memory_order_acquire);
                return;
            }
            std::this_thread::yield();
        }
    }
    void Start() {
        start_.fetch_add(1, std::memory_order_acq_rel);
        start_.notify_all();
    }
    void Work(int t) {
        for (uint32_t seen = 0;;) {
            Await(start_, seen);
            seen = start_.load(std::memory_order_acquire);
            if (stop_.load())
                return;
            Call(t);
            Barrier();
        }
    }
    void Call(int t) {
        try {
            job_(jobArg_, t);
        } catch (...) {
            std::lock_guard lock(failMutex_);
            if (!failed_)
                failed_ = std::current_exception();
        }
    }
    const int size_;
    std::atomic<int> left_;
    std::atomic<uint32_t> phase_{0}, start_{0};
    std::atomic<bool> stop_{false};
    void (*job_)(void*, int) = nullptr;
    void* jobArg_ = nullptr;
    std::mutex failMutex_;
    std::exception_ptr failed_;
    std::vector<std::thread> workers_;
};

} // namespace vantrel
