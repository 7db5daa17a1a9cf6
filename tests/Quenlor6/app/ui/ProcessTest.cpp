// The Quenlor6 program as the user starts it: a second instance leaves the first one's grid files
// alone, a termination request still writes the preferences and layouts (also with a message box,
// a file chooser or a progress window open), a file on the command line that cannot be opened
// leaves the program open after its message, a landscape named by a relative path is kept by its
// whole path, and a FIFO named like the preferences file is named at start and left at exit.

#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using toolprocess::BuildDir;
using toolprocess::EndOf;
using toolprocess::HangGuardTenths;
using toolprocess::RepeatUntil;
using toolprocess::Running;

namespace {

int CountMainWindows() {
    FILE* pipe = popen("xwininfo -root -tree 2>/dev/null", "r");
    if (!pipe)
        return 0;
    int count = 0;
    std::array<char, 4096> line{};
    while (fgets(line.data(), static_cast<int>(line.size()), pipe))
        if (std::string(line.data()).find("\"Quenlor 6") != std::string::npos)
            ++count;
    pclose(pipe);
    return count;
}

bool WaitForWindows(int count) {
    for (int i = 0; i < HangGuardTenths; ++i) {
        if (CountMainWindows() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

pid_t Start(const std::string& config, const std::string& cache, const std::string& file,
            const std::string& folder = {}) {
    const std::string program = BuildDir() + "/bin/Quenlor6";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The id of the first top-level window whose title is exactly title (shown on screen when
// visible); empty when none.
std::string FindWindowTitled(const std::string& title, bool visible = false) {
    const std::vector<std::string> ids = toolprocess::WindowsTitled(title, visible);
    return ids.empty() ? std::string() : ids.front();
}

// The program's main window once it shows; empty when it did not.
std::string MainWindow(pid_t pid) {
    return toolprocess::WaitForShownWindow("Quenlor 6.*", pid);
}

int Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < HangGuardTenths; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

// A folder of the test's own for one started program's settings and cache: root, config, cache.
std::tuple<std::string, std::string, std::string> NewProgramFolders() {
    char pattern[] = "/tmp/quenlor6-process-XXXXXX";
    const std::string root = mkdtemp(pattern);
    return {root, root + "/config", root + "/cache"};
}

TEST(Quenlor6Process, SecondInstanceKeepsGridFilesAndClosingWritesTheFiles) {
    const std::string sample = BuildDir() + "/share/quenlor6/samples/sample.lcp";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    const auto [root, config, cache] = NewProgramFolders();
    fs::create_directories(cache + "/quenlor6");
    std::ofstream(cache + "/quenlor6/1.qnb") << "left from an old run";

    const pid_t first = Start(config, cache, sample);
    ASSERT_TRUE(WaitForWindows(1));
    EXPECT_FALSE(fs::exists(cache + "/quenlor6/1.qnb"));
    std::ofstream(cache + "/quenlor6/2.qnb") << "in use by the first";

    const pid_t second = Start(config, cache, sample);
    const bool secondUp = WaitForWindows(2);
    EXPECT_TRUE(secondUp);
    EXPECT_TRUE(fs::exists(cache + "/quenlor6/2.qnb"));

    EXPECT_EQ(Stop(second), 0);
    EXPECT_EQ(Stop(first), 0);
    EXPECT_TRUE(fs::exists(config + "/quenlor6/Quenlor6.cfg"));
    EXPECT_TRUE(fs::exists(config + "/quenlor6/layouts.json"));
    fs::remove_all(root);
}

// A termination request while a run sheet is open (a modal window, living on the stack of the
// command that opened it) ends the sheet first, then the program as the user would: no crash, the
// preferences written.
TEST(Quenlor6Process, ATerminationRequestWithARunSheetOpenEndsTheProgramAsTheUserWould) {
    const std::string sample = BuildDir() + "/share/quenlor6/samples/sample.lcp";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    const auto [root, config, cache] = NewProgramFolders();

    const pid_t pid = Start(config, cache, sample);
    const std::string main = MainWindow(pid);
    ASSERT_FALSE(main.empty()) << "the main window did not show";
    // Analysis Area > New Quenlor/MTT/TOM Run from the keyboard: F10 opens the menu bar's first
    // menu, Analysis Area is the fifth. Keys sent while start-up still runs may be lost: the
    // window is focused and the keys sent again until the sheet shows.
    const bool sheet = RepeatUntil(
        [&] { toolprocess::TypeInto(main, "Escape Escape F10 Right Right Right Right Down Down Return"); },
        [] { return !FindWindowTitled("Run : New Run").empty(); }, pid);
    EXPECT_TRUE(sheet) << "the run sheet did not open";
    EXPECT_EQ(Stop(pid), 0);
    EXPECT_TRUE(fs::exists(config + "/quenlor6/Quenlor6.cfg"));
    fs::remove_all(root);
}

// The message outlasts the splash screen's own display time; start-up then must not touch the
// splash that already closed itself, and the program goes on with a new project.
TEST(Quenlor6Process, AFileThatCannotBeOpenedLeavesTheProgramOpen) {
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    const auto [root, config, cache] = NewProgramFolders();
    const std::string project = root + "/damaged.qnl";
    std::ofstream(project) << "not a project header\n1\n";

    const pid_t pid = Start(config, cache, project);
    const std::string message = toolprocess::WaitForShownWindow("Quenlor6", pid);
    ASSERT_FALSE(message.empty()) << "no message about the damaged file";
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ASSERT_TRUE(Running(pid));
    // No window manager here: the focus is set directly, then the key typed; again until the message
    // has gone, as the focus may reach it late on a loaded machine.
    // The new project's window follows the answer.
    const bool answered = RepeatUntil(
        [&] { toolprocess::TypeInto(message, "Return"); },
        [] { return FindWindowTitled("Quenlor6", true).empty() && CountMainWindows() >= 1; }, pid);
    EXPECT_TRUE(answered) << "no main window after the message was answered";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(Running(pid));
    EXPECT_EQ(Stop(pid), 0);
    fs::remove_all(root);
}

// True when the process ended within the bound (it is killed otherwise); how it ended is not
// asked: start-up held by a message that nobody answers is ended after the grace time.
bool EndsAfterTermination(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < HangGuardTenths; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// A termination request ends the program at any time: while start-up waits on a message about the
// file on its command line, and with a FIFO named as the project (which is refused, not waited on).
TEST(Quenlor6Process, ATerminationRequestEndsTheProgramDuringStartUp) {
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    const auto [root, config, cache] = NewProgramFolders();
    const std::string damaged = root + "/damaged.qnl", fifo = root + "/fifo.qnl";
    std::ofstream(damaged) << "not a project header\n1\n";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string& project : {damaged, fifo}) {
        const pid_t pid = Start(config, cache, project);
        const std::string message = toolprocess::WaitForShownWindow("Quenlor6", pid);
        EXPECT_FALSE(message.empty()) << "no message about " << project;
        EXPECT_TRUE(Running(pid)) << project;
        EXPECT_TRUE(EndsAfterTermination(pid)) << project;
    }
    fs::remove_all(root);
}

// A FIFO named like the preferences file is the user's: the start says so in a message and does
// not wait on it, and the exit saves the layouts and leaves the FIFO as it was.
TEST(Quenlor6Process, AFifoForThePreferencesIsNamedAtStartAndLeftAtExit) {
    const std::string sample = BuildDir() + "/share/quenlor6/samples/sample.lcp";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    const auto [root, config, cache] = NewProgramFolders();
    const std::string preferences = config + "/quenlor6/Quenlor6.cfg";
    fs::create_directories(config + "/quenlor6");
    ASSERT_EQ(mkfifo(preferences.c_str(), 0600), 0);

    const pid_t pid = Start(config, cache, sample);
    const std::string message = toolprocess::WaitForShownWindow("Quenlor6", pid);
    ASSERT_FALSE(message.empty()) << "no message about the FIFO";
    // The splash may take the focus back: Return is typed until the message is gone.
    EXPECT_TRUE(RepeatUntil([&] { toolprocess::TypeInto(message, "Return"); },
                            [] { return FindWindowTitled("Quenlor6", true).empty(); }, pid))
        << "the message did not go";
    EXPECT_TRUE(WaitForWindows(1));
    EXPECT_EQ(Stop(pid), 0);
    EXPECT_TRUE(fs::is_fifo(preferences));
    EXPECT_TRUE(fs::is_regular_file(config + "/quenlor6/layouts.json"));
    fs::remove_all(root);
}

// The commands run once the window of that id holds the focus (there is no window manager); false
// when it never took it or the commands failed. A refused focus is asked again, not a failure.
bool TypeInto(const std::string& window, const std::string& commands) {
    return toolprocess::Focus(window) && std::system(commands.c_str()) == 0;
}

// Waits for a window of that title on the screen; its id, or empty.
std::string WaitForWindowTitled(const std::string& title, pid_t pid, int tenths = HangGuardTenths) {
    return toolprocess::WaitForShownWindow(title, pid, tenths);
}

// The keys typed into the main window again until a window of that title shows; its id, or empty.
std::string ShowFromTheMainWindow(pid_t pid, const std::string& keys, const std::string& title) {
    const std::string main = MainWindow(pid);
    if (main.empty())
        return {};
    std::string shown;
    RepeatUntil([&] { TypeInto(main, "xdotool key --delay 100 " + keys); },
                [&] { return !(shown = FindWindowTitled(title, true)).empty(); }, pid);
    return shown;
}

// File > Open from the keyboard; the chooser's id. Keys sent while start-up still runs may be
// lost: they are sent again until the chooser shows.
std::string OpenTheFileChooser(pid_t pid) {
    return ShowFromTheMainWindow(pid, "Escape ctrl+o", "Open");
}

// A path typed into the chooser and taken with Return: in an open chooser "/" opens its location
// field, in a save chooser the name field, selected first, takes it.
void ChooseInTheFileChooser(const std::string& chooser, const std::string& path, bool save = false) {
    const bool typed =
        TypeInto(chooser, std::string(save ? "xdotool key ctrl+a && " : "") +
                              "xdotool type --delay 20 / && sleep 0.5 && xdotool type --delay 10 '" +
                              path.substr(1) + "' && sleep 0.5 && xdotool key Return");
    EXPECT_TRUE(typed) << "the path was not typed into the chooser";
}

// The number of top-level windows shown (a pop-up menu is one, without a title).
int CountShownWindows() {
    return static_cast<int>(toolprocess::FindWindows("--onlyvisible --maxdepth 1 --name ''").size());
}

// The map's pop-up menu from a right click; "menu" once more windows show, else empty.
std::string OpenTheMapMenu(pid_t pid) {
    const std::string main = MainWindow(pid);
    if (main.empty())
        return {};
    const int before = CountShownWindows();
    const bool shown =
        RepeatUntil([&] { TypeInto(main, "xdotool mousemove --window " + main + " 800 400 click 3"); },
                    [&] { return CountShownWindows() > before; }, pid);
    return shown ? "menu" : "";
}

// The bytes of a file; empty when it cannot be read.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// File > Save As from the keyboard once the open project has settled, the path typed into the
// chooser and the question whether to replace the project there answered Yes. Empty once the
// chooser took the path and the question went; else the step that did not come. A loaded machine
// is given the hang guard's time at every step.
std::string SaveAsFromTheMenu(pid_t pid, const std::string& path) {
    if (!toolprocess::WaitUntilSettled(pid, false))
        return "the opened project did not settle";
    const std::string chooser =
        ShowFromTheMainWindow(pid, "Escape F10 Down Down Down Down Down Return", "Save As");
    if (chooser.empty())
        return "the Save As chooser did not show";
    ChooseInTheFileChooser(chooser, path, true);
    // The chooser goes; the question shows in a window of the same title.
    if (!toolprocess::WaitFor([&] { return FindWindowTitled("Save As", true) != chooser; }, pid))
        return "the chooser did not go";
    // Answered until it has gone: a key may be lost on a loaded machine.
    const std::string question = WaitForWindowTitled("Save As", pid);
    if (question.empty())
        return "the question whether to replace the project did not show";
    const bool answered = RepeatUntil([&] { TypeInto(question, "xdotool key Return"); },
                                      [] { return FindWindowTitled("Save As", true).empty(); }, pid);
    return answered ? std::string() : "the question did not go";
}

// A termination request (SIGTERM as a log-out sends, SIGHUP as a closed terminal or a dropped remote
// session sends) ends the program as the user would whatever it shows: a message box (at start-up
// and from a command, where answering the box later ran on freed windows), the file chooser, a
// pop-up menu, the progress window of a project being opened, and a Save As of a large project, whose
// progress window keeps the program answering. Each time the program exits with 0, writes its
// preferences, and leaves the project it was saving whole, old or new. Started as the user starts
// it, also on a loaded machine, where the program gets little processor time: it is never ended by
// its fallback while it works towards its end.
TEST(Quenlor6Process, ATerminationRequestWithAnyWindowOpenEndsTheProgramAndWritesThePreferences) {
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    const auto [root, config, cache] = NewProgramFolders();
    const std::string damaged = root + "/damaged.qnl";
    std::ofstream(damaged) << "not a project header\n1\n";
    // Large enough that writing its theme files alone takes many seconds.
    const std::string large = root + "/large";
    const std::string make = BuildDir() + "/bin/make-large-project " + large + " 600 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string sample = large + "/sample.lcp";
    // The project the Save As replaces: a small one of its own.
    const std::string small = root + "/small", saved = root + "/saved";
    ASSERT_EQ(std::system((BuildDir() + "/bin/make-large-project " + small + " 2 >/dev/null").c_str()), 0);
    fs::create_directories(saved);
    fs::copy_file(small + "/large.qnl", saved + "/saved.qnl");
    fs::copy_file(small + "/large.qzp", saved + "/saved.qzp");
    const std::string oldProject = FileBytes(saved + "/saved.qnl"), oldData = FileBytes(saved + "/saved.qzp");

    struct Case {
        const char* what;
        std::string commandLine;
        std::function<std::string(pid_t)> open; // the id of the window shown, or empty
        int signal = SIGTERM;
    };
    const std::vector<Case> cases = {
        {"a message box at start-up", damaged,
         [](pid_t pid) { return WaitForWindowTitled("Quenlor6", pid); }},
        {"a message box from File > Open", sample,
         [&](pid_t pid) {
             const std::string chooser = OpenTheFileChooser(pid);
             if (chooser.empty())
                 return std::string();
             ChooseInTheFileChooser(chooser, damaged);
             return WaitForWindowTitled("Quenlor6", pid);
         }},
        {"the file chooser", sample, [](pid_t pid) { return OpenTheFileChooser(pid); }},
        {"the file chooser, on a hang-up", sample, [](pid_t pid) { return OpenTheFileChooser(pid); }, SIGHUP},
        {"a pop-up menu", sample, [](pid_t pid) { return OpenTheMapMenu(pid); }},
        {"the progress window", sample,
         [&](pid_t pid) {
             const std::string chooser = OpenTheFileChooser(pid);
             if (chooser.empty())
                 return std::string();
             ChooseInTheFileChooser(chooser, large + "/large.qnl");
             return WaitForWindowTitled("Extracting Files", pid);
         }},
        // A log-out a second into the save, while its theme files are being written: the save has
        // begun once its set of new files stands in the folder.
        {"Save As of a large project", large + "/large.qnl",
         [&](pid_t pid) {
             const std::string missed = SaveAsFromTheMenu(pid, saved + "/saved.qnl");
             if (!missed.empty()) {
                 ADD_FAILURE() << missed;
                 return std::string();
             }
             const auto begun = [&] {
                 for (const std::string& name : toolprocess::FolderEntries(saved))
                     if (name.rfind(".save~tmp", 0) == 0)
                         return true;
                 return false;
             };
             if (!toolprocess::WaitFor(begun, pid)) {
                 ADD_FAILURE() << "the save's set of new files did not show";
                 return std::string();
             }
             std::this_thread::sleep_for(std::chrono::seconds(1));
             return std::string("the save");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(config);
        const pid_t pid = Start(config, cache, c.commandLine);
        if (c.commandLine != damaged) {
            EXPECT_TRUE(WaitForWindows(1));
        }
        const std::string shown = c.open(pid);
        EXPECT_FALSE(shown.empty()) << "the window did not show";
        const auto requested = std::chrono::steady_clock::now();
        kill(pid, c.signal);
        // Beyond the time the program gives itself before its fallback ends it by the signal.
        EXPECT_EQ(EndOf(pid, 1500), 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - requested;
        std::printf("%s: ended %.1f s after the request\n", c.what, took.count());
        EXPECT_TRUE(fs::exists(config + "/quenlor6/Quenlor6.cfg"));
    }
    // The project saved over is whole: the old pair, or the new one, and nothing of the save beside it.
    const std::string project = FileBytes(saved + "/saved.qnl"), data = FileBytes(saved + "/saved.qzp");
    const bool old = project == oldProject && data == oldData;
    const bool whole = project != oldProject && data != oldData && data.size() > 100'000'000;
    EXPECT_TRUE(old || whole) << project.size() << " " << data.size();
    std::vector<std::string> entries = toolprocess::FolderEntries(saved);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"saved.qnl", "saved.qzp"}));
    fs::remove_all(root);
}

// A landscape named by a path from the current folder is kept by its whole path: the project saved
// from it names the landscape so, and opens again from another folder.
TEST(Quenlor6Process, ALandscapeNamedByARelativePathIsSavedByItsWholePath) {
    const std::string samples = BuildDir() + "/share/quenlor6/samples";
    ASSERT_TRUE(fs::exists(samples + "/sample.lcp"));
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    const auto [root, config, cache] = NewProgramFolders();
    fs::create_directories(root + "/work/data");
    fs::create_directories(root + "/elsewhere");
    for (const auto& entry : fs::directory_iterator(samples))
        if (entry.path().stem() == "sample")
            fs::copy_file(entry.path(), root + "/work/data/" + entry.path().filename().string());
    const std::string project = root + "/saved.qnl";

    pid_t pid = Start(config, cache, "data/sample.lcp", root + "/work");
    const std::string chooser = ShowFromTheMainWindow(pid, "Escape ctrl+s", "Save As");
    ASSERT_FALSE(chooser.empty()) << "File > Save showed no chooser";
    ChooseInTheFileChooser(chooser, project, true);
    ASSERT_TRUE(toolprocess::WaitFor([&] { return fs::exists(project); }, pid));
    EXPECT_EQ(Stop(pid), 0);
    std::ifstream in(project);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(root + "/work/data/sample.lcp"), std::string::npos) << text.substr(0, 300);

    // Opened from another folder (with new settings), the project is taken: the program comes to
    // its main loop without a message (File > Open answers) and keeps the project among its recent
    // files, which only an open that succeeded adds.
    fs::remove_all(config);
    pid = Start(config, cache, project, root + "/elsewhere");
    ASSERT_TRUE(WaitForWindows(1));
    EXPECT_FALSE(OpenTheFileChooser(pid).empty()) << "the program did not come to its main loop";
    EXPECT_EQ(Stop(pid), 0);
    std::ifstream recent(config + "/quenlor6/recent-files.ini");
    const std::string files((std::istreambuf_iterator<char>(recent)), std::istreambuf_iterator<char>());
    EXPECT_NE(files.find(project), std::string::npos) << files;
    fs::remove_all(root);
}

} // namespace
