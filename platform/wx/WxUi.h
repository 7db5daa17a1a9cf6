#pragma once
// The Ui seam shown with real wx dialogs. Calls from worker threads are run on the UI thread and
// the worker waits for the answer.

#include "platform/core/Ui.h"

#include <functional>

#include <wx/string.h>

class wxWindow;

namespace platform {

class WxUi : public Ui {
public:
    // parentProvider gives the window dialogs belong to (the main frame); may return nullptr.
    explicit WxUi(std::function<wxWindow*()> parentProvider = {});

    MsgResult Message(const std::string& text, const std::string& caption, MsgButtons buttons,
                      MsgIcon icon) override;
    std::optional<std::string> OpenFile(const FileRequest& request) override;
    std::optional<std::vector<std::string>> OpenFiles(const FileRequest& request) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial) override;
    bool ShellOpen(const std::string& target) override;
    bool CanOpenDocuments() override;
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;

protected:
    std::optional<std::string> ChooseSaveFile(const FileRequest& request) override;

private:
    wxWindow* Parent() const;
    std::function<wxWindow*()> parentProvider;
};

// "Text (*.a)|*.a|All Files (*.*)|*.*||" -> the wx wildcard form (no empty trailing pairs).
wxString ToWxWildcard(const std::string& filter);

// Runs fn on the UI thread and waits for it; runs it at once when already there.
void RunOnUiThread(const std::function<void()>& fn);

} // namespace platform
