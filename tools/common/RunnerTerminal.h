// What the command-line runners share on the terminal: progress, a clean stop on Ctrl-C, the exit
// codes.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace runner {

// Exit codes of every runner.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitInterrupted = 130; // 128 + SIGINT, as shells report it

// The last lines of every runner's --help: progress, interrupts and the exit codes above.
inline constexpr const char* HelpTail =
    "Progress shows on standard error when it is a terminal. Ctrl-C stops the run and removes\n"
    "the outputs it had begun.\n"
    "\n"
    "Exit codes: 0 done, 1 the run or a file failed, 2 wrong arguments, 130 interrupted.\n";

inline std::atomic<bool>& Interrupted() {
    static std::atomic<bool> flag{false};
    return flag;
}

// Ctrl-C (and a polite kill) ask the run to stop; the runner then ends with ExitInterrupted.
inline void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = [](int) { Interrupted().store(true); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// "1 h 02 min", "3 min 05 s", "12 s".
inline std::string Duration(double seconds) {
    const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s % 3600 / 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

// Watches a run from a thread of its own: passes an interrupt on to the phase under way, and shows
// on stderr, when it is a terminal (never into a file or pipe), the share of the whole run done, the
// phase and the time left. Each phase covers its own part of the whole; the time left is shown only
// once the run has gone far enough to tell it, and never while the phase under way stands still.
class Progress {
public:
    Progress() : terminal(isatty(STDERR_FILENO) == 1), start(Clock::now()), watcher([this] { Watch(); }) {
        // Named, so that it is told apart from the threads that compute (ps -L, top -H, /proc).
        pthread_setname_np(watcher.native_handle(), "progress");
    }
    ~Progress() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        wake.notify_all();
        watcher.join();
        if (shown)
            std::fprintf(stderr, "\r\033[K");
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // From now on the run is in this phase, covering the whole's share `from` to `to`; `fraction` tells
    // how far the phase is (0 to 1; none: it cannot tell), `cancel` stops it on an interrupt.
    void Phase(std::string name, double from, double to, std::function<double()> fraction = {},
               std::function<void()> cancel = {}) {
        Phase([name] { return name; }, from, to, std::move(fraction), std::move(cancel));
    }
    // A phase whose name follows the engine's own stages.
    void Phase(std::function<std::string()> name, double from, double to, std::function<double()> fraction,
               std::function<void()> cancel = {}) {
        std::lock_guard lock(mutex);
        phase = {std::move(name), from, to, std::move(fraction), std::move(cancel)};
        cancelled = false;
        Draw();
    }

    // Text of the run's report (standard output) or a warning (standard error), without tearing the
    // progress line.
    void Report(const std::string& text, FILE* to = stdout) {
        std::lock_guard lock(mutex);
        if (shown)
            std::fprintf(stderr, "\r\033[K");
        std::fputs(text.c_str(), to);
        std::fflush(to);
        shown = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct PhaseOf {
        std::function<std::string()> name;
        double from = 0, to = 0;
        std::function<double()> fraction;
        std::function<void()> cancel;
    };

    void Watch() {
        std::unique_lock lock(mutex);
        while (!wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return done; })) {
            if (Interrupted().load() && !cancelled) {
                if (phase.cancel)
                    phase.cancel();
                cancelled = true;
            }
            if (!Interrupted().load())
                Draw();
        }
    }

    // With the lock held.
    void Draw() {
        if (!terminal || !phase.name)
            return;
        const double part = phase.fraction ? std::clamp(phase.fraction(), 0.0, 1.0) : 0.0;
        // The whole never goes back, whatever a phase's own figure does.
        const double f = std::clamp(phase.from + (phase.to - phase.from) * part, whole, 1.0);
        const auto now = Clock::now();
        if (f > whole + 1e-4 || moved.empty()) {
            whole = f;
            moved.push_back({now, f});
        }
        // The pace over the last ten seconds of movement gives the time left.
        while (moved.size() > 2 && now - moved.front().first > std::chrono::seconds(10))
            moved.erase(moved.begin());
        const double elapsed = std::chrono::duration<double>(now - start).count();
        const double span = std::chrono::duration<double>(now - moved.front().first).count();
        const double still = std::chrono::duration<double>(now - moved.back().first).count();
        const double gained = whole - moved.front().second;
        std::string left = "time left unknown";
        if (elapsed >= 2 && whole >= 0.03 && whole < 1 && span >= 1 && gained > 0 && still < 3)
            left = "about " + Duration((1 - whole) * span / gained) + " left";
        std::fprintf(stderr, "\r\033[K%3.0f %%  %s  %s", 100.0 * whole, left.c_str(), phase.name().c_str());
        std::fflush(stderr);
        shown = true;
    }

    const bool terminal;
    const Clock::time_point start;
    std::mutex mutex;
    std::condition_variable wake;
    PhaseOf phase;
    double whole = 0;
    std::vector<std::pair<Clock::time_point, double>> moved;
    bool done = false, shown = false, cancelled = false;
    std::thread watcher;
};

} // namespace runner
