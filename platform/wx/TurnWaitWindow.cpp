#include "platform/wx/TurnWaitWindow.h"

#include "platform/core/WorkFiles.h"
#include "platform/wx/Termination.h"

#include <atomic>
#include <cerrno>
#include <memory>

#include <glib-object.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace platform {

namespace {

// What the waiting code and the window share; the window may close after the wait has ended.
struct WaitState {
    std::atomic<bool> cancelled{false};
    wxDialog* window = nullptr; // touched on the UI thread only
};

// A window the window manager has just put on the screen takes the keyboard, so Escape and the
// keys of its Cancel reach it. Asked earlier (a window shown while the program starts, before the
// manager has taken it on), the request is lost and the keyboard stays with the main window.
gboolean TakeKeyboardOnceShown(GTypeInstance*, gpointer, gpointer data) {
    auto* window = static_cast<wxDialog*>(data);
    window->Raise();
    if (wxWindow* cancel = window->FindWindow(wxID_CANCEL))
        cancel->SetFocus();
    return FALSE;
}

wxDialog* MakeWaitWindow(const std::string& text, const std::shared_ptr<WaitState>& state) {
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* window = new wxDialog(parent, wxID_ANY, "Quenlor6", wxDefaultPosition, wxDefaultSize,
                                wxCAPTION | wxSTAY_ON_TOP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(window, wxID_ANY, wxString::FromUTF8(text)), 0, wxALL, 12);
    auto* cancel = new wxButton(window, wxID_CANCEL, "Cancel");
    sizer->Add(cancel, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    window->SetSizerAndFit(sizer);
    window->CentreOnParent();
    const std::weak_ptr<WaitState> weak = state;
    const auto giveUp = [weak](wxCommandEvent&) {
        if (const auto shared = weak.lock())
            shared->cancelled = true;
    };
    cancel->Bind(wxEVT_BUTTON, giveUp);
    window->Bind(wxEVT_CLOSE_WINDOW, [weak](wxCloseEvent&) {
        if (const auto shared = weak.lock())
            shared->cancelled = true;
    });
    g_signal_connect(window->GetHandle(), "map-event", G_CALLBACK(TakeKeyboardOnceShown), window);
    window->Show();
    return window;
}

void CloseWaitWindow(WaitState& state) {
    if (state.window)
        state.window->Destroy();
    state.window = nullptr;
}

// On the UI thread the wait keeps the window answering, as the progress window does: every other
// window is disabled meanwhile, so nothing else changes what is being saved or opened. From a worker the
// window is shown and closed through the UI thread.
class TurnWaitWindow : public TurnWaitNotice {
public:
    explicit TurnWaitWindow(const std::string& text) : state(std::make_shared<WaitState>()) {
        if (wxIsMainThread()) {
            state->window = MakeWaitWindow(text, state);
            disabler = std::make_unique<wxWindowDisabler>(state->window);
        } else {
            wxTheApp->CallAfter([shared = state, text] { shared->window = MakeWaitWindow(text, shared); });
        }
    }
    ~TurnWaitWindow() override {
        // The wait's caller reads errno after the notice has gone (ECANCELED when the user gave
        // up); closing a window may set it.
        const int savedErrno = errno;
        if (wxIsMainThread()) {
            disabler.reset();
            CloseWaitWindow(*state);
        } else {
            wxTheApp->CallAfter([shared = state] { CloseWaitWindow(*shared); });
        }
        errno = savedErrno;
    }
    TurnWaitWindow(const TurnWaitWindow&) = delete;
    TurnWaitWindow& operator=(const TurnWaitWindow&) = delete;

    bool Cancelled() override {
        if (wxIsMainThread())
            wxTheApp->Yield(true);
        // A termination request gives the wait up as Cancel does, so the program can end.
        return state->cancelled || TerminationRequested();
    }

private:
    std::shared_ptr<WaitState> state;
    std::unique_ptr<wxWindowDisabler> disabler;
};

std::unique_ptr<TurnWaitNotice> MakeTurnWaitWindow(const std::string& text) {
    // Without the program's windows (a command-line runner), or from a worker before its events
    // run, the wait is said in the log.
    if (!wxTheApp || (!wxIsMainThread() && !wxTheApp->IsMainLoopRunning()))
        return nullptr;
    return std::make_unique<TurnWaitWindow>(text);
}

} // namespace

void InstallTurnWaitWindow() {
    SetTurnWaitNotice(MakeTurnWaitWindow);
}

} // namespace platform
