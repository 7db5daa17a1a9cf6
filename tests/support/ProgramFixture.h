#pragma once
// The main program as a window test meets it: started once per test suite through its own start-up
// on a landscape written for the suite, a recording Ui in place of the message boxes, windows
// found by type and commands sent as the menus and controls send them.

#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "platform/core/Ui.h"
#include "platform/wx/MenuButton.h"
#include "platform/wx/MenuIds.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace wxtest {

// A command event as a control or menu of the window sends it.
inline void Send(wxWindow* window, wxEventType type, int id, int value = 0) {
    wxCommandEvent event(type, id);
    event.SetEventObject(window);
    event.SetInt(value);
    window->GetEventHandler()->ProcessEvent(event);
}

// A button of the dialog pressed.
inline void Press(wxWindow* dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog->FindWindow(id));
    dialog->GetEventHandler()->ProcessEvent(event);
}

// A menu command as the window's menu sends it.
inline void SendMenu(wxWindow* window, int id) {
    Send(window, wxEVT_MENU, id);
}

// The first shown top-level window of the type.
template <typename T> T* FindShown() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<T*>(window); found && found->IsShown())
            return found;
    return nullptr;
}

// Runs `fn` once a window of type T is shown (modal dialogs open after the call that shows them).
template <typename T> class WhenShown : public wxTimer {
public:
    explicit WhenShown(std::function<void(T*)> action) : fn(std::move(action)) { Start(50); }
    void Notify() override {
        if (T* window = FindShown<T>()) {
            Stop();
            fn(window);
        }
    }

private:
    std::function<void(T*)> fn;
};

// Runs `inside` in the window of type T that `open` shows, then closes it as its user would:
// Cancel for a modal dialog, Close for the others. False when none opened within `rounds` pumps.
template <typename T>
bool InShownWindow(const std::function<void()>& open, const std::function<void(T*)>& inside, int rounds) {
    bool seen = false;
    WhenShown<T> watcher([&](T* window) {
        seen = true;
        Pump(10);
        if (inside)
            inside(window);
        auto* dialog = dynamic_cast<wxDialog*>(static_cast<wxWindow*>(window));
        if (dialog && dialog->IsModal()) {
            if (dialog->FindWindow(wxID_CANCEL))
                Send(dialog, wxEVT_BUTTON, wxID_CANCEL);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        } else if (window->IsShown()) {
            window->Close();
        }
    });
    open();
    for (int round = 0; round < rounds && !seen; ++round)
        Pump(5);
    watcher.Stop();
    Pump(5);
    return seen;
}

// The entry of that label chosen from the menu of the button (found by id) in `window`.
inline void ChooseFromMenuButton(wxWindow* window, int button, const std::string& label) {
    auto* menuButton = dynamic_cast<MenuButton*>(window->FindWindow(button));
    ASSERT_NE(menuButton, nullptr) << "no menu button " << button;
    PopupMenuChooser = [label](wxWindow&, wxMenu& menu) {
        const int item = menu.FindItem(label);
        EXPECT_TRUE(item != wxNOT_FOUND && menu.IsEnabled(item)) << label << " missing or greyed";
        return item != wxNOT_FOUND && menu.IsEnabled(item) ? item : int(wxID_NONE);
    };
    Send(menuButton, wxEVT_BUTTON, button);
    PopupMenuChooser = nullptr;
}

// The screen into <build>/tests/<name>, for looking at a failure afterwards.
inline void Screenshot(const std::string& name) {
    if (const char* build = std::getenv("QUENLOR_BUILD_DIR"))
        std::system(
            ("import -window root " + std::string(build) + "/tests/" + name + " 2>/dev/null").c_str());
}

class ProgramTest : public testing::Test {
protected:
    // The samples (landscape, weather, fuel moistures, ignitions) of the variant written to
    // <root>/samples and the program started on its landscape. Wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    static void StartOnSamples(const std::string& prefix, int variant = 3) {
        ASSERT_NO_FATAL_FAILURE(StartOn(prefix, [variant](const std::string& folder, std::string& error) {
            std::filesystem::create_directories(folder + "/samples");
            return sample::WriteSamples(folder + "/samples", variant, error) ? folder + "/samples/sample.lcp"
                                                                             : std::string();
        }));
        Pump();
    }

    // The program started on the landscape `write` puts into the suite's folder (its path; empty
    // with an error on failure). Wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void
    StartOn(const std::string& prefix,
            const std::function<std::string(const std::string& folder, std::string& error)>& write) {
        root = MakeTestRoot(prefix);
        ASSERT_FALSE(root.empty());
        std::string error;
        landscape = write(root, error);
        ASSERT_FALSE(landscape.empty()) << error;
        ASSERT_NO_FATAL_FAILURE(StartApp(root, landscape, app));
        platform::SetUi(&ui);
    }

    // A writer for StartOn: the sample landscape of the variant as <folder>/<name>.
    static std::function<std::string(const std::string&, std::string&)>
    SampleLandscape(int variant = 1, const std::string& name = "sample.lcp") {
        return [variant, name](const std::string& folder, std::string& error) {
            const std::string path = folder + "/" + name;
            return sample::WriteLandscape(sample::BuildLandscape(variant), path, error) ? path
                                                                                        : std::string();
        };
    }
    // The sample landscape alone written to <root>/sample.lcp and the program started on it, its
    // main window 1400 x 1000. Wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void StartOnLandscape(const std::string& prefix) {
        ASSERT_NO_FATAL_FAILURE(StartOn(prefix, SampleLandscape()));
        SizeMainWindow();
    }

    // The main window moved to the screen's corner in the size, and settled.
    static void SizeMainWindow(int width = 1400, int height = 1000) {
        app->GetMainFrame()->SetSize(0, 0, width, height);
        Pump(40);
    }

    static void Stop() {
        platform::SetUi(nullptr);
        wxEntryCleanup();
        std::filesystem::remove_all(root);
    }

    // A command as the menu or the toolbar sends it to the main window.
    static void Command(int id) {
        Send(app->GetMainFrame(), wxEVT_MENU, WxId(id));
        Pump(5);
    }

    inline static std::string root;
    inline static std::string landscape;
    inline static CQNL4App* app = nullptr;
    inline static platform::RecordingUi ui;
};

} // namespace wxtest
