#pragma once
// A program of the suite started as its user starts it, in a process of its own on the test's
// display, with its folders under a folder of the test; its windows seen and typed into through
// xdotool, as a user sees and types.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace toolprocess {

inline std::string BuildDir() {
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    return build ? build : ".";
}

// Starts build/bin/program with XDG_CONFIG_HOME and XDG_CACHE_HOME under root; its output goes to
// root/output.log.
inline pid_t StartTool(const std::string& program, const std::string& root) {
    const std::string path = BuildDir() + "/bin/" + program;
    const std::string config = root + "/config", cache = root + "/cache", log = root + "/output.log";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// How long a wait for the program goes on before it is taken for hung, in tenths of a second. What
// the program shows or does passes a wait: a loaded machine only makes it come later.
constexpr int HangGuardTenths = 2400;

inline bool Running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// How the process ended within tenths of a second: its exit code, -1 for a signal (a core among
// them), -2 when it had to be killed.
inline int EndOf(pid_t pid, int tenths = HangGuardTenths) {
    int status = 0;
    for (int i = 0; i < tenths; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

// The ids of the windows xdotool finds with the search's options; none when its look was cut: a
// window that goes while xdotool walks the tree ends it with an X error (BadWindow, BadMatch), and
// what it found is then no answer.
inline std::optional<std::vector<std::string>> SearchWindows(const std::string& options) {
    FILE* pipe = popen(("xdotool search " + options + " 2>&1").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::vector<std::string> ids;
    bool cut = false;
    std::array<char, 256> line{};
    while (fgets(line.data(), static_cast<int>(line.size()), pipe)) {
        const std::string text(line.data(), strcspn(line.data(), "\n"));
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(text);
        else
            cut = true;
    }
    pclose(pipe);
    return cut ? std::nullopt : std::optional(ids);
}

// The ids of the windows xdotool finds with the search's options; a look cut by a window coming or
// going is made again, so that none means none.
inline std::vector<std::string> FindWindows(const std::string& options) {
    for (int look = 0; look < HangGuardTenths; ++look) {
        if (auto ids = SearchWindows(options))
            return *ids;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

// The ids of the windows whose title matches title (a pattern, whole), shown ones only when asked.
inline std::vector<std::string> WindowsTitled(const std::string& title, bool shownOnly = true) {
    return FindWindows(std::string(shownOnly ? "--onlyvisible " : "") + "--name '^" + title + "$'");
}

// The ids of the windows shown whose title is exactly title.
inline std::vector<std::string> ShownWindowsTitled(const std::string& title) {
    return WindowsTitled(title);
}

// Waits until at least count windows titled title show, while the process runs.
inline bool WaitForShown(const std::string& title, pid_t pid, size_t count = 1,
                         int tenths = HangGuardTenths) {
    for (int i = 0; i < tenths && Running(pid); ++i) {
        if (ShownWindowsTitled(title).size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The id of a shown window titled title once one shows while the process runs (the first listed);
// empty when none came before the hang guard ended or the process ended. Each look is checked: a
// window list can come back empty between two looks.
inline std::string WaitForShownWindow(const std::string& title, pid_t pid, int tenths = HangGuardTenths) {
    for (int i = 0; i < tenths && Running(pid); ++i) {
        const std::vector<std::string> ids = ShownWindowsTitled(title);
        if (!ids.empty())
            return ids.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Waits until the test holds, while the process runs.
inline bool WaitFor(const std::function<bool()>& test, pid_t pid, int tenths = HangGuardTenths) {
    for (int i = 0; i < tenths && Running(pid); ++i) {
        if (test())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A step the user takes again until the program answers it: the step done, then the answer
// waited for, a little longer at each round (keys sent while start-up still runs are lost, and a
// loaded machine answers late). A step lost or refused counts as no failure: only no answer within
// the hang guard is one.
inline bool RepeatUntil(const std::function<void()>& step, const std::function<bool()>& answered, pid_t pid,
                        int tenths = HangGuardTenths) {
    int waited = 0;
    for (int round = 1; waited < tenths && Running(pid); ++round) {
        step();
        const int wait = std::min(30 * round, 300);
        for (int i = 0; i < wait && waited < tenths; ++i, ++waited) {
            if (answered())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return answered();
}

// A process's parent and name, and the CPU time it has used in clock ticks; false once it cannot
// be read (a process that ends between the open and the read answers ESRCH, on which a stream's
// buffer throws).
inline bool ReadStat(pid_t pid, pid_t& parent, std::string& name, long long& ticks) {
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char chunk[1024];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        text.append(chunk, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    ::close(fd);
    if (got < 0)
        return false;
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = text.substr(open + 1, close - open - 1);
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long user = 0, system = 0;
    // After the name: state is field 3, the parent 4, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 4)
            parent = static_cast<pid_t>(std::stol(field));
        if (i == 14)
            user = std::stoll(field);
        if (i == 15)
            system = std::stoll(field);
    }
    ticks = user + system;
    return true;
}

// The CPU ticks of the process and every process under it (a map's web processes), and whether a
// web process is among them.
inline long long TreeTicks(pid_t pid, bool& webProcess) {
    std::map<pid_t, std::pair<pid_t, long long>> all;
    std::map<pid_t, std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t parent = 0;
        std::string name;
        long long ticks = 0;
        if (ReadStat(static_cast<pid_t>(std::stol(id)), parent, name, ticks)) {
            all[static_cast<pid_t>(std::stol(id))] = {parent, ticks};
            names[static_cast<pid_t>(std::stol(id))] = name;
        }
    }
    webProcess = false;
    long long total = 0;
    for (const auto& [id, info] : all) {
        bool under = false;
        for (pid_t at = id, steps = 0; at > 1 && steps < 64; ++steps) {
            if (at == pid) {
                under = true;
                break;
            }
            const auto found = all.find(at);
            at = found == all.end() ? 0 : found->second.first;
        }
        if (!under)
            continue;
        total += info.second;
        webProcess = webProcess || names[id].rfind("WebKitWebProces", 0) == 0;
    }
    return total;
}

// Waits until the tool is at rest, as a user sees a window once its start-up has settled: its map's
// web process started (when a map shows) and the tool with its web processes using less than a
// fifth of a processor over a second, twice running.
inline bool WaitUntilSettled(pid_t pid, bool mapShown, int seconds = HangGuardTenths / 10) {
    const long long perSecond = sysconf(_SC_CLK_TCK);
    bool web = false;
    long long before = TreeTicks(pid, web);
    int quiet = 0;
    for (int i = 0; i < seconds && Running(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long now = TreeTicks(pid, web);
        quiet = (web || !mapShown) && now - before < perSecond / 5 ? quiet + 1 : 0;
        if (quiet == 2)
            return true;
        before = now;
    }
    return false;
}

// The window of that id given the keyboard's focus (there is no window manager). A window not yet
// mapped refuses it (BadMatch) and one being remapped loses it: it is asked again until the window
// holds it, and such a refusal counts as no failure; false when the window has gone or never took
// it within the tenths.
inline bool Focus(const std::string& window, int tenths = HangGuardTenths) {
    const std::string focus = "timeout 60 xdotool windowfocus --sync " + window + " >/dev/null 2>&1";
    const std::string exists = "xdotool getwindowname " + window + " >/dev/null 2>&1";
    for (int i = 0; i < tenths; ++i) {
        if (std::system(focus.c_str()) == 0)
            return true;
        if (std::system(exists.c_str()) != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Keys typed into the window of that id, focused first; false when it never took the focus or the
// keys could not be sent.
inline bool TypeInto(const std::string& window, const std::string& keys) {
    if (!Focus(window))
        return false;
    const std::string command = "sleep 0.3; xdotool key --delay 100 " + keys;
    return std::system(command.c_str()) == 0;
}

// The end of the tool's output, for a failure's message.
inline std::string LastLines(const std::string& path, size_t bytes = 2000) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// The names of what lies in folder.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace toolprocess
