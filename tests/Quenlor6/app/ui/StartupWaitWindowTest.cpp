// A project named on the command line whose folder another Quenlor6 is saving in: the start waits
// in its waiting window, and the user's Cancel ends the wait. The project is not opened, the user
// is told so, and the program goes on with its main window whole and a new project.

#include "Quenlor6/document/ui/ProgressDialog.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/WorkFiles.h"
#include "tests/support/UserInput.h"
#include "tests/support/WxTestApp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

// Last: Xlib's names (None, Status) would stand in for the program's own.
#include "tests/support/ScreenFrame.h"

namespace fs = std::filesystem;

namespace {

// Holds the turn of a folder as another Quenlor6's commit there does: the lock of the folder in the
// record of saves.
class FolderTurnHeld {
public:
    explicit FolderTurnHeld(const std::string& folder) {
        struct stat info {};
        const std::string records = platform::WorkRecordFolder();
        if (records.empty() || ::stat(folder.c_str(), &info) != 0)
            return;
        const std::string lock =
            records + "/" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + ".lock";
        fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~FolderTurnHeld() { Release(); }
    FolderTurnHeld(const FolderTurnHeld&) = delete;
    FolderTurnHeld& operator=(const FolderTurnHeld&) = delete;
    bool Held() const { return fd >= 0; }
    void Release() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd = -1;
};

// The messages the program shows, read and answered OK (nobody else answers them here).
class MessageReader : public wxModalDialogHook {
public:
    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            texts.push_back(box->GetMessage().utf8_string());
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// The user at the screen: each time the waiting window shows, its Cancel is clicked (again after a
// second while the window stays: under a window manager the first click may only bring it to the
// front). The start runs no main loop yet: the wait's own loop runs this timer.
class CancelEachWait : public wxTimer {
public:
    int windows = 0; // the waiting windows clicked
    // Watching from now on; a window seen before has gone by now.
    void Begin() {
        lastClicked = nullptr;
        sinceClick = 0;
        Start(50);
    }
    void Notify() override {
        // A window once clicked and gone: the next one may come at its address.
        if (lastClicked && wxTopLevelWindows.Find(lastClicked) == nullptr)
            lastClicked = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (!dialog || !dialog->IsShown() || dialog->IsModal() || dialog->GetTitle() != "Quenlor6")
                continue;
            wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
            if (!cancel || !cancel->IsShownOnScreen() || (dialog == lastClicked && ++sinceClick < 20))
                continue;
            const wxRect rect = cancel->GetScreenRect();
            wxUIActionSimulator user;
            user.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
            user.MouseClick();
            if (dialog != lastClicked)
                ++windows;
            lastClicked = dialog;
            sinceClick = 0;
            return;
        }
    }

private:
    wxDialog* lastClicked = nullptr;
    int sinceClick = 0;
};

// The user at the screen who gives up on the start-up wait once, through the display as a person
// does (xdotool): the pointer moved onto Cancel and clicked, or moved there and Escape pressed. No
// second try: a click or key the window lets pass is a fault. Should the wait go on regardless,
// the other program's save is let finish after a long while, so the start ends and the test
// fails instead of hanging.
class GiveUpOnce : public wxTimer {
public:
    enum class Way { Click, Escape };
    GiveUpOnce(Way how, FolderTurnHeld& heldTurn) : way(how), turn(heldTurn) { Start(50); }
    bool acted = false;       // the click or key was given
    bool hadKeyboard = false; // the window had it when the user answered
    bool letGo = false;       // the wait outlasted the user's answer: the turn was given up
    std::string command;      // what the user did

    void Notify() override {
        wxDialog* dialog = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* candidate = dynamic_cast<wxDialog*>(window);
            if (candidate && candidate->IsShown() && !candidate->IsModal() &&
                candidate->GetTitle() == "Quenlor6")
                dialog = candidate;
        }
        if (acted) {
            // Counted in the wait's own rounds: a loaded machine gives them later, not fewer.
            if (dialog && ++roundsSince == 400 && !letGo) {
                letGo = true;
                turn.Release();
            }
            return;
        }
        wxWindow* cancel = dialog ? dialog->FindWindow(wxID_CANCEL) : nullptr;
        if (!cancel || !cancel->IsShownOnScreen()) {
            seen = wxRect();
            return;
        }
        // The user answers a window that is there to answer: one that has the keyboard (a window
        // that never gets it is answered all the same, after a long while).
        if (!dialog->IsActive() && ++roundsInactive < 200)
            return;
        // Where a window manager puts the window comes after it is shown: the user aims once the
        // button stays where it is.
        const wxRect rect = cancel->GetScreenRect();
        if (rect != seen) {
            seen = rect;
            return;
        }
        const wxPoint middle = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
        command = "xdotool mousemove --sync " + std::to_string(middle.x) + " " + std::to_string(middle.y) +
                  (way == Way::Click ? " click 1" : " key Escape");
        hadKeyboard = dialog->IsActive();
        acted = true; // once, whatever came of it: a failed xdotool lets the wait run out too
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            ADD_FAILURE() << command << " failed";
    }

private:
    Way way;
    FolderTurnHeld& turn;
    wxRect seen;
    int roundsInactive = 0;
    int roundsSince = 0;
};

// A large project made in root's "fire" folder, for the program to be started on.
std::string MakeLargeProject(const std::string& root) {
    const std::string folder = root + "/fire";
    const std::string make =
        std::string(std::getenv("QUENLOR_BUILD_DIR")) + "/bin/make-large-project " + folder + " 2 >/dev/null";
    return std::system(make.c_str()) == 0 ? folder + "/large.qnl" : std::string();
}

// The toolkit started as the program starts on the project, with the test's own folders under root.
CQNL4App* StartOn(const std::string& project, const std::string& root, bool splash) {
    static int argc = 2;
    static std::string arg0 = "Quenlor6", arg1;
    arg1 = project;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    if (!wxEntryStart(argc, argv))
        return nullptr;
    CQNL4App* app = &wxGetApp();
    app->Folders.ProgramFolder = platform::ProgramFolder();
    app->Folders.DataFolder = std::string(std::getenv("QUENLOR_BUILD_DIR")) + "/share/quenlor6";
    app->Folders.AppFolder = root + "/app";
    app->Folders.TempFolder = root + "/temp";
    app->FoldersGiven = true;
    app->ShowSplash = splash;
    wxSetAssertHandler(wxtest::FailOnAssert);
    return app;
}

// The program started on a project whose folder another instance is saving in; the user gives up
// on the wait at once. The start goes on with a new project and says the file was not opened.
void GiveUpOnTheWaitAtStart(GiveUpOnce::Way way) {
    const std::string root = wxtest::MakeTestRoot("quenlor6-startgiveup");
    ASSERT_FALSE(root.empty());
    ASSERT_NE(std::getenv("QUENLOR_BUILD_DIR"), nullptr);
    const std::string project = MakeLargeProject(root);
    ASSERT_FALSE(project.empty());
    const std::string folder = root + "/fire";

    FolderTurnHeld turn(folder);
    ASSERT_TRUE(turn.Held());
    MessageReader messages;
    messages.Register();
    // The splash stays up while the wait begins, as it does for the user.
    CQNL4App* app = StartOn(project, root, true);
    ASSERT_NE(app, nullptr);
    auto user = std::make_unique<GiveUpOnce>(way, turn);
    const bool started = wxTheApp->CallOnInit();
    user->Stop();
    turn.Release();
    messages.Unregister();
    ASSERT_TRUE(started);
    wxtest::Pump(20);

    EXPECT_TRUE(user->acted) << "the waiting window was never seen";
    // A click reaches the window with or without the keyboard; keys the user types meanwhile go to
    // the window that has it, which must be the one that asks.
    EXPECT_TRUE(user->hadKeyboard) << "the waiting window never took the keyboard";
    EXPECT_FALSE(user->letGo) << "the wait went on after: " << user->command;
    EXPECT_EQ(messages.texts, std::vector<std::string>{platform::OpenCancelledText(project)});
    wxDocManager* documents = app->GetDocManager();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->GetDocumentsVector().size(), 1u);
    for (wxDocument* document : documents->GetDocumentsVector())
        EXPECT_NE(document->GetFilename().utf8_string(), project);

    user.reset();
    wxEntryCleanup();
    fs::remove_all(root);
}

// Each start in a process of its own (the toolkit starts once per process).
TEST(StartupWait, AClickOnCancelEndsTheWaitAtStart) {
    GiveUpOnTheWaitAtStart(GiveUpOnce::Way::Click);
}

TEST(StartupWait, EscapeEndsTheWaitAtStart) {
    GiveUpOnTheWaitAtStart(GiveUpOnce::Way::Escape);
}

TEST(StartupWait, ACancelledWaitAtStartOpensNoProjectAndSaysSo) {
    const std::string root = wxtest::MakeTestRoot("quenlor6-startwait");
    ASSERT_FALSE(root.empty());
    ASSERT_NE(std::getenv("QUENLOR_BUILD_DIR"), nullptr);
    const std::string project = MakeLargeProject(root);
    ASSERT_FALSE(project.empty());
    const std::string folder = root + "/fire";

    FolderTurnHeld turn(folder);
    ASSERT_TRUE(turn.Held());
    MessageReader messages;
    messages.Register();
    CQNL4App* app = StartOn(project, root, false);
    ASSERT_NE(app, nullptr);
    // Made once the application is: the timer needs it.
    auto user = std::make_unique<CancelEachWait>();
    user->Begin();
    // What the toolkit says meanwhile: drawing the main window before it had its size gave
    // "Invalid rectangle" lines.
    const std::string said = root + "/stderr.txt";
    std::fflush(stderr);
    const int console = ::dup(2);
    if (const int file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); file >= 0) {
        ::dup2(file, 2);
        ::close(file);
    }
    const bool started = wxTheApp->CallOnInit();
    std::fflush(stderr);
    ::dup2(console, 2);
    ::close(console);
    user->Stop();
    turn.Release();
    messages.Unregister();
    ASSERT_TRUE(started);
    wxtest::Pump(20);

    EXPECT_EQ(user->windows, 1) << "one wait, ended by one Cancel";
    EXPECT_EQ(messages.texts, std::vector<std::string>{platform::OpenCancelledText(project)});
    // A new project in its place, and none from the file.
    wxDocManager* documents = app->GetDocManager();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->GetDocumentsVector().size(), 1u);
    for (wxDocument* document : documents->GetDocumentsVector())
        EXPECT_NE(document->GetFilename().utf8_string(), project);
    std::ifstream in(said);
    const std::string toolkit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fputs(toolkit.c_str(), stderr);
    EXPECT_EQ(toolkit.find("Invalid rectangle"), std::string::npos);
    // The main window has its own size, not what it had before its first layout.
    const wxSize size = app->GetMainFrame()->GetSize();
    EXPECT_GE(size.GetWidth(), 1000);
    EXPECT_GE(size.GetHeight(), 600);

    // The new project saved into that folder while another instance's save holds it: the user
    // cancels the wait, and is told the save was cancelled and nothing changed.
    FolderTurnHeld again(folder);
    ASSERT_TRUE(again.Held());
    messages.texts.clear();
    messages.Register();
    user->Begin();
    wxDocument* fresh = documents->GetDocumentsVector().front();
    const std::string target = folder + "/new.qnl";
    const bool saved = fresh->OnSaveDocument(wxString::FromUTF8(target));
    user->Stop();
    again.Release();
    messages.Unregister();
    EXPECT_FALSE(saved);
    EXPECT_EQ(user->windows, 2);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(
        messages.texts.front().find("Cancelled while another Quenlor6 was saving in the folder; nothing "
                                    "was changed"),
        std::string::npos)
        << messages.texts.front();
    EXPECT_FALSE(fs::exists(target));

    // A text file saved there the same way (weather, rules, history): its reason says so too.
    FolderTurnHeld third(folder);
    ASSERT_TRUE(third.Held());
    const std::string text = folder + "/notes.txt";
    std::ofstream(text) << "the user's own\n";
    user->Begin();
    platform::CrlfWriter writer;
    ASSERT_TRUE(writer.Open(text, platform::CrlfWriter::Mode::ReplaceOnCommit));
    writer.WriteLine("changed");
    const bool written = writer.Commit();
    user->Stop();
    third.Release();
    EXPECT_FALSE(written);
    EXPECT_EQ(user->windows, 3);
    EXPECT_EQ(writer.FailureText(),
              text + " could not be written: Cancelled while another Quenlor6 was saving in the folder; "
                     "nothing was changed.");
    std::ifstream kept(text);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
              "the user's own\n");

    user.reset();
    wxEntryCleanup();
    fs::remove_all(root);
}

// The user at the screen while the project named on the command line opens: once the progress
// window and the main window are both on the screen and Cancel stays where it is, where the windows
// lie is read from the X server and Cancel is clicked through the display (xdotool). The open waits
// meanwhile, as on a slow drive, the toolkit's events running.
class CancelTheOpen : public wxTimer {
public:
    bool clicked = false;
    bool cancelled = false; // the click reached the window
    std::optional<int> progressPlace, mainPlace;
    std::string command;

    void Notify() override {
        CProgressDialog* dialog = ProgressDialogWindow::Current();
        if (done || !dialog)
            return;
        done = true;
        Stop();
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        wxtest::ScreenFrames frames;
        wxRect seen;
        int steady = 0;
        // Counted in rounds: a loaded machine gives them later, not fewer.
        for (int round = 0; round < 4000 && !cancelled; ++round) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            wxMilliSleep(5);
            cancelled = dialog->IsCancelled();
            if (clicked || !cancel->IsShownOnScreen())
                continue;
            const wxRect rect = cancel->GetScreenRect();
            const std::string mainTitle = wxTheApp->GetTopWindow()->GetLabel().utf8_string();
            if (rect != seen || !frames.StackPlace(mainTitle)) {
                seen = rect;
                steady = 0;
                continue;
            }
            if (++steady < 40)
                continue;
            progressPlace = frames.StackPlace(dialog->GetTitle().utf8_string());
            mainPlace = frames.StackPlace(mainTitle);
            const wxPoint middle = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
            command = "xdotool mousemove --sync " + std::to_string(middle.x) + " " +
                      std::to_string(middle.y) + " click 1";
            clicked = true;
            if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
                ADD_FAILURE() << command << " failed";
        }
    }

private:
    bool done = false;
};

// A project opened at start shows its progress above the main window, which the window manager
// takes on only after it: Cancel is there to click, and the click stops the open.
TEST(StartupOpen, TheProgressStaysAboveTheMainWindowAndACancelClickStopsTheOpen) {
    const std::string root = wxtest::MakeTestRoot("quenlor6-startopen");
    ASSERT_FALSE(root.empty());
    ASSERT_NE(std::getenv("QUENLOR_BUILD_DIR"), nullptr);
    const std::string project = MakeLargeProject(root);
    ASSERT_FALSE(project.empty());

    MessageReader messages;
    messages.Register();
    CQNL4App* app = StartOn(project, root, false);
    ASSERT_NE(app, nullptr);
    auto user = std::make_unique<CancelTheOpen>();
    user->Start(20);
    const bool started = wxTheApp->CallOnInit();
    user->Stop();
    messages.Unregister();
    ASSERT_TRUE(started);
    wxtest::Pump(20);

    ASSERT_TRUE(user->clicked) << "the progress window's Cancel was never seen with the main window";
    ASSERT_TRUE(user->progressPlace && user->mainPlace) << "the windows were not found on the screen";
    EXPECT_GT(*user->progressPlace, *user->mainPlace) << "the progress window lay under the main window";
    EXPECT_TRUE(user->cancelled) << "the click did not reach Cancel: " << user->command;
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Opening the project " + project + " was cancelled."});
    wxDocManager* documents = app->GetDocManager();
    ASSERT_NE(documents, nullptr);
    for (wxDocument* document : documents->GetDocumentsVector())
        EXPECT_NE(document->GetFilename().utf8_string(), project);

    user.reset();
    wxEntryCleanup();
    fs::remove_all(root);
}

} // namespace
