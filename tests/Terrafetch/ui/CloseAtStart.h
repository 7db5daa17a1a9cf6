#pragma once
// A download tool started as its user starts it and its window closed by the user at a moment of
// its start, the map's making and loading among them: under a window manager by the manager's close
// key (Alt+F4) on the window made active, without one by the message a manager's close sends the
// window (WM_DELETE_WINDOW). The tool must end by itself with 0 and leave its folder as it was.

#include "tests/support/ToolProcess.h"

// Before Xlib, whose None and Status macros would otherwise rename GoogleTest's own.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace closeatstart {

// Whether a window manager runs on the display: it names its check window on the root window.
inline bool WindowManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool runs = false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (check != None && XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                            XA_WINDOW, &type, &format, &count, &after, &data) == Success) {
        runs = data && count == 1;
        if (data)
            XFree(data);
    }
    XCloseDisplay(display);
    return runs;
}

// The message a window manager's close sends the window. A window gone already takes it as no error.
inline void SendDeleteWindow(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

// The window closed as its user closes it, again until the tool has ended (a close key sent
// before the manager made the window active is lost); how the tool ended: its exit code, -1 for a
// signal (a crash), -2 when it had not ended within the hang guard and was killed.
inline int CloseUntilEnded(const std::string& window, pid_t pid) {
    const bool manager = WindowManagerRuns();
    int status = 0;
    int waited = 0;
    for (int round = 1; waited < toolprocess::HangGuardTenths; ++round) {
        if (manager) {
            [[maybe_unused]] const int sent = std::system(
                ("timeout 60 xdotool windowactivate --sync " + window + " key alt+F4 >/dev/null 2>&1")
                    .c_str());
        } else {
            SendDeleteWindow(window);
        }
        const int wait = std::min(30 * round, 300);
        for (int i = 0; i < wait && waited < toolprocess::HangGuardTenths; ++i, ++waited) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

// The files of a folder with what they hold.
inline std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : toolprocess::FolderEntries(folder)) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// The tool started in a folder of its own, prepared by prepare (its user's files), and its window,
// titled as the program, closed 0.3, 1 and 2 seconds after it shows, twice each: it ends with 0 and
// its user folder (config/folder under the test's folder) holds what it held at the start, byte for
// byte.
inline void CloseAtMomentsOfTheStart(const std::string& program, const std::string& folder,
                                     const std::function<void(const std::string& userFolder)>& prepare) {
    namespace fs = std::filesystem;
    for (const int milliseconds : {300, 1000, 2000}) {
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("closed " + std::to_string(milliseconds) + " ms after the window showed, round " +
                         std::to_string(round));
            std::string pattern = (fs::temp_directory_path() / (folder + "-close-XXXXXX")).string();
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            const std::string root = pattern, userFolder = root + "/config/" + folder;
            fs::create_directories(userFolder);
            prepare(userFolder);
            const auto before = FolderFiles(userFolder);

            const pid_t pid = toolprocess::StartTool(program, root);
            const std::string window = toolprocess::WaitForShownWindow(program, pid);
            if (window.empty()) {
                toolprocess::EndOf(pid, 1);
                FAIL() << "the tool did not show: " << toolprocess::LastLines(root + "/output.log");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            EXPECT_EQ(CloseUntilEnded(window, pid), 0) << toolprocess::LastLines(root + "/output.log");
            EXPECT_EQ(FolderFiles(userFolder), before);
            // The map's web processes may still be writing their cache as they end.
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }
}

} // namespace closeatstart
