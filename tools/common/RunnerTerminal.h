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

// Watches a launch from a thread of its own: passes an interrupt on to the engine, and shows the
// percentage done and the time left on stderr when stderr is a terminal (never into a file or pipe).
class Progress {
public:
    Progress(std::function<double()> fractionDone, std::function<void()> cancelRun)
        : fraction(std::move(fractionDone)), cancel(std::move(cancelRun)),
          terminal(isatty(STDERR_FILENO) == 1), start(std::chrono::steady_clock::now()),
          watcher([this] { Watch(); }) {}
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

private:
    void Watch() {
        std::unique_lock lock(mutex);
        bool cancelled = false;
        while (!wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return done; })) {
            if (Interrupted().load() && !cancelled) {
                cancel();
                cancelled = true;
            }
            if (!terminal || cancelled)
                continue;
            const double f = fraction();
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::string left = "time left unknown";
            if (f > 0.01 && f < 1.0)
                left = "about " + Duration(elapsed * (1.0 - f) / f) + " left";
            std::fprintf(stderr, "\r\033[K%3.0f %%  %s", 100.0 * std::clamp(f, 0.0, 1.0), left.c_str());
            std::fflush(stderr);
            shown = true;
        }
    }

    std::function<double()> fraction;
    std::function<void()> cancel;
    const bool terminal;
    const std::chrono::steady_clock::time_point start;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false, shown = false;
    std::thread watcher;
};

} // namespace runner
