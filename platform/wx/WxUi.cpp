/*
 * Shows wx dialogs and starts programs for code that may be running on a thread other than the UI
 * thread. Apart from CanOpenDocuments, which just searches PATH, the public operations hand a
 * lambda to RunOnUiThread; it writes the answer into a local variable of the caller, which is
 * returned once the lambda has run. That wait is what makes capturing the locals by reference
 * valid. Text crosses the boundary as UTF-8, and in the choosers an empty optional means the user
 * did not confirm.
 */
#include "platform/wx/WxUi.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include <wx/app.h>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/thread.h>
#include <wx/txtstrm.h>
#include <wx/utils.h>

namespace platform {

namespace {
// The string is read up to its first NUL, and bytes that are not valid UTF-8 give an empty
// wxString.
wxString ToWx(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
std::string FromWx(const wxString& s) {
    return std::string(s.utf8_str());
}
} // namespace

// With no wxTheApp there is no event queue to post to, so fn then runs on the calling thread,
// whichever that is.
void RunOnUiThread(const std::function<void()>& fn) {
    if (wxIsMainThread() || !wxTheApp) {
        fn();
        return;
    }
    // These three live on the blocked caller's stack and the queued lambda refers to them, so this
    // function must not return before done is set.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    wxTheApp->CallAfter([&] {
        fn();
        // Notifying while the mutex is held keeps the waiter from waking, returning and destroying
        // cv before notify_one has finished.
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    // The predicate covers both a lambda that finished before the wait began, whose notification
    // nobody heard, and a spurious wake-up.
    cv.wait(lock, [&] { return done; });
}

// wx takes description and pattern pairs without a terminator, so one closing bar is removed as
// well as two. A filter made only of bars becomes empty.
wxString ToWxWildcard(const std::string& filter) {
    std::string f = filter;
    while (!f.empty() && f.back() == '|')
        f.pop_back();
    return ToWx(f);
}

WxUi::WxUi(std::function<wxWindow*()> provider) : parentProvider(std::move(provider)) {}

wxWindow* WxUi::Parent() const {
    // Calling an empty std::function would throw, so a missing provider means a dialog without a
    // parent. The callers ask from inside their RunOnUiThread lambda, which keeps the provider on
    // the UI thread.
    return parentProvider ? parentProvider() : nullptr;
}

MsgResult WxUi::Message(const std::string& text, const std::string& caption, MsgButtons buttons,
                        MsgIcon icon) {
    MsgResult result = MsgResult::Ok;
    RunOnUiThread([&] {
        long style = 0;
        switch (buttons) {
        case MsgButtons::Ok:
            style = wxOK;
            break;
        case MsgButtons::OkCancel:
            style = wxOK | wxCANCEL;
            break;
        case MsgButtons::YesNo:
            style = wxYES_NO;
            break;
        case MsgButtons::YesNoCancel:
            style = wxYES_NO | wxCANCEL;
            break;
        case MsgButtons::RetryCancel:
            // Retry is built from the OK button, which is relabelled below and translated back to
            // MsgResult::Retry after the dialog closes.
            style = wxOK | wxCANCEL;
            break;
        }
        switch (icon) {
        case MsgIcon::None:
            break;
        case MsgIcon::Information:
            style |= wxICON_INFORMATION;
            break;
        case MsgIcon::Warning:
            style |= wxICON_WARNING;
            break;
        case MsgIcon::Error:
            style |= wxICON_ERROR;
            break;
        case MsgIcon::Question:
            style |= wxICON_QUESTION;
            break;
        }
        wxMessageDialog dialog(Parent(), ToWx(text), ToWx(caption), style);
        if (buttons == MsgButtons::RetryCancel)
            dialog.SetOKCancelLabels("&Retry", wxID_CANCEL);
        switch (dialog.ShowModal()) {
        case wxID_YES:
            result = MsgResult::Yes;
            break;
        case wxID_NO:
            result = MsgResult::No;
            break;
        case wxID_CANCEL:
            result = MsgResult::Cancel;
            break;
        default:
            // wxID_OK arrives here for the Ok, OkCancel and RetryCancel sets, so only the
            // requested buttons can tell Retry from Ok.
            result = buttons == MsgButtons::RetryCancel ? MsgResult::Retry : MsgResult::Ok;
            break;
        }
    });
    return result;
}

std::optional<std::string> WxUi::OpenFile(const FileRequest& request) {
    std::optional<std::string> result;
    RunOnUiThread([&] {
        wxFileDialog dialog(Parent(), ToWx(request.title.empty() ? "Open" : request.title), wxEmptyString,
                            ToWx(request.initialPath), ToWxWildcard(request.filter),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            result = FromWx(dialog.GetPath());
    });
    return result;
}

std::optional<std::vector<std::string>> WxUi::OpenFiles(const FileRequest& request) {
    // Stays empty on Cancel, so callers can tell that from a list of chosen paths.
    std::optional<std::vector<std::string>> result;
    RunOnUiThread([&] {
        wxFileDialog dialog(Parent(), ToWx(request.title.empty() ? "Open" : request.title), wxEmptyString,
                            ToWx(request.initialPath), ToWxWildcard(request.filter),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
        if (dialog.ShowModal() == wxID_OK) {
            wxArrayString paths;
            dialog.GetPaths(paths);
            std::vector<std::string> list;
            for (const wxString& p : paths)
                list.push_back(FromWx(p));
            result = std::move(list);
        }
    });
    return result;
}

std::optional<std::string> WxUi::ChooseSaveFile(const FileRequest& request) {
    std::optional<std::string> result;
    RunOnUiThread([&] {
        // No toolkit overwrite question: it would ask about the name before its extension is added.
        wxFileDialog dialog(Parent(), ToWx(request.title.empty() ? "Save As" : request.title), wxEmptyString,
                            ToWx(request.initialPath), ToWxWildcard(request.filter), wxFD_SAVE);
        if (dialog.ShowModal() == wxID_OK)
            result = FromWx(dialog.GetPath());
    });
    return result;
}

std::optional<std::string> WxUi::ChooseFolder(const std::string& title, const std::string& start) {
    std::optional<std::string> result;
    RunOnUiThread([&] {
        wxDirDialog dialog(Parent(), ToWx(title), ToWx(start), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            result = FromWx(dialog.GetPath());
    });
    return result;
}

std::optional<uint32_t> WxUi::ChooseColour(uint32_t initial) {
    std::optional<uint32_t> result;
    RunOnUiThread([&] {
        wxColourData data;
        // The colour is packed with red in the lowest byte: 0x123456 gives red 0x56, green 0x34
        // and blue 0x12. Bits above the lower 24 are ignored.
        data.SetColour(wxColour(initial & 0xff, (initial >> 8) & 0xff, (initial >> 16) & 0xff));
        data.SetChooseFull(true);
        wxColourDialog dialog(Parent(), &data);
        if (dialog.ShowModal() == wxID_OK) {
            wxColour c = dialog.GetColourData().GetColour();
            // Packs in the same order as above, leaving the top byte zero. Each channel is widened
            // before its shift so the shift is done in 32 unsigned bits.
            result = uint32_t(c.Red()) | (uint32_t(c.Green()) << 8) | (uint32_t(c.Blue()) << 16);
        }
    });
    return result;
}

namespace {

// The first line a program prints, run with an argument array and waited for; empty on failure.
wxString FirstLineOf(std::initializer_list<wxString> words) {
    // Holds pointers into the strings of words, which live until the call returns; the nullptr
    // added last marks the end of the array for wxExecute.
    std::vector<const wchar_t*> argv;
    for (const wxString& word : words)
        argv.push_back(word.wc_str());
    argv.push_back(nullptr);
    wxProcess process;
    // Redirection has to be asked for before the start, otherwise there is no input stream to read
    // the output from.
    process.Redirect();
    // A synchronous run returns the exit code, or -1 when the program could not be started, so
    // both kinds of failure end here. wxEXEC_NODISABLE leaves the program's windows enabled during
    // the wait.
    if (wxExecute(argv.data(), wxEXEC_SYNC | wxEXEC_NODISABLE, &process) != 0 || !process.GetInputStream())
        return {};
    wxTextInputStream text(*process.GetInputStream());
    return text.ReadLine().Strip(wxString::both);
}

// xdg-open starts, and reports success, even where nothing on the desktop opens the file's type
// (a fresh machine): ask for the type's application first.
bool DesktopOpensFile(const wxString& path) {
    // An empty type ends the check at once, without a second program run.
    const wxString type = FirstLineOf({"xdg-mime", "query", "filetype", path});
    return !type.empty() && !FirstLineOf({"xdg-mime", "query", "default", type}).empty();
}

} // namespace

bool WxUi::ShellOpen(const std::string& target) {
    bool ok = false;
    RunOnUiThread([&] {
        // Anything without "://" is handled as a file path and must first pass DesktopOpensFile;
        // if that fails, the launch is not tried and the result is false.
        bool isUrl = target.find("://") != std::string::npos;
        ok = isUrl ? wxLaunchDefaultBrowser(ToWx(target))
                   : DesktopOpensFile(ToWx(target)) && wxLaunchDefaultApplication(ToWx(target));
    });
    return ok;
}

bool WxUi::CanOpenDocuments() {
    // wxLaunchDefaultApplication hands documents to xdg-open and has no other way on this desktop.
    wxString path;
    // Receives the full path of xdg-open, but only whether the search succeeded matters.
    wxString found;
    return wxGetEnv("PATH", &path) && wxFindFileInPath(&found, path, "xdg-open");
}

bool WxUi::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    bool ok = false;
    RunOnUiThread([&] {
        // An argument array, never a shell string.
        std::vector<wxString> owned;
        // All strings are stored before any pointer is taken, because a growing vector moves its
        // strings and could leave earlier pointers dangling.
        owned.push_back(ToWx(program));
        for (const std::string& a : args)
            owned.push_back(ToWx(a));
        std::vector<const wchar_t*> argv;
        for (const wxString& s : owned)
            argv.push_back(s.wc_str());
        argv.push_back(nullptr);
        // An asynchronous start returns the process id, or 0 on failure. True therefore means the
        // program was started, not that it succeeded.
        ok = wxExecute(argv.data(), wxEXEC_ASYNC) > 0;
    });
    return ok;
}

} // namespace platform
