/*
 * Holds the process's current Ui and the logic shared by its implementations: naming a saved file
 * and asking before it is replaced. GetUi() gives the installed Ui or a shared RecordingUi that
 * shows nothing. RecordingUi notes a call under its mutex, then takes the next scripted answer or
 * a default. ScopedRecordingUi swaps one in and puts the earlier one back.
 */
#include "platform/core/Ui.h"

#include <atomic>
#include <filesystem>

namespace platform {

namespace {
RecordingUi& FallbackUi() {
    static RecordingUi fallback;
    return fallback;
}
std::atomic<Ui*> current{nullptr};
std::string& ProgramNameText() {
    static std::string name = "Quenlor6";
    return name;
}
} // namespace

void SetProgramName(const std::string& name) {
    ProgramNameText() = name;
}

const std::string& ProgramName() {
    return ProgramNameText();
}

Ui& GetUi() {
    Ui* ui = current.load();
    return ui ? *ui : FallbackUi();
}

// Only the pointer is kept, so the object must stay alive while it is installed. Null brings the
// fallback back.
void SetUi(Ui* ui) {
    current.store(ui);
}

bool ShellOpenOrSay(const std::string& target) {
    Ui& ui = GetUi();
    if (ui.ShellOpen(target))
        return true;
    ui.Message("The system could not open\n" + target +
                   "\nNo application is set up to open it, or it could not be started.",
               ProgramName(), MsgButtons::Ok, MsgIcon::Warning);
    return false;
}

// Only a dot after the last slash counts as an extension: with txt, /a.b/plan has its name at
// index 5 and becomes /a.b/plan.txt, while plan.old and .plan stay as they are. A path that is
// empty or ends in a slash has no name to extend.
std::string WithDefaultExtension(const std::string& path, const FileRequest& request) {
    const size_t name = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    if (request.defaultExt.empty() || path.size() == name || path.find('.', name) != std::string::npos)
        return path;
    return path + "." + request.defaultExt;
}

// Loops until a name is free, the user agrees to replace, or the dialog is given up. ask differs
// from request only in its start path, the refused name. A RecordingUi with no answers left says
// No and then picks nothing, which ends the loop.
std::optional<std::string> Ui::SaveFile(const FileRequest& request) {
    FileRequest ask = request;
    for (;;) {
        std::optional<std::string> chosen = ChooseSaveFile(ask);
        if (!chosen || chosen->empty())
            return chosen;
        const std::string path = WithDefaultExtension(*chosen, request);
        if (!request.overwritePrompt)
            return path;
        std::string existing;
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            existing = path;
        } else {
            // Reached only when the chosen file is not found: for /p/plan.dat and the companion
            // zip this looks for /p/plan.zip. A path that cannot be examined counts as absent.
            const std::string stem = std::filesystem::path(path).replace_extension().string();
            for (const std::string& ext : request.companionExts)
                if (std::filesystem::exists(stem + "." + ext, error)) {
                    existing = stem + "." + ext;
                    break;
                }
        }
        if (existing.empty())
            return path;
        const std::string question = existing + " already exists.\nDo you want to replace it?";
        if (Message(question, request.title.empty() ? "Save As" : request.title, MsgButtons::YesNo,
                    MsgIcon::Warning) == MsgResult::Yes)
            return path;
        ask.initialPath = path;
    }
}

void RecordingUi::Record(Call call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
}

std::vector<RecordingUi::Call> RecordingUi::Calls() const {
    std::lock_guard lock(mutex);
    return calls;
}

std::vector<std::string> RecordingUi::Messages() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> texts;
    for (const Call& c : calls)
        if (c.kind == "Message")
            texts.push_back(c.text);
    return texts;
}

void RecordingUi::Clear() {
    std::lock_guard lock(mutex);
    calls.clear();
}

MsgResult RecordingUi::Message(const std::string& text, const std::string& caption, MsgButtons buttons,
                               MsgIcon icon) {
    // Record takes the mutex itself, and one thread cannot lock a std::mutex twice, so the call is
    // noted before the lock below.
    Record({"Message", text, caption, buttons, icon, {}});
    std::lock_guard lock(mutex);
    if (!messageAnswers.empty()) {
        MsgResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    return (buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel) ? MsgResult::Ok : MsgResult::No;
}

namespace {
// A queued empty value plays a cancelled dialog and uses up its place; an empty queue gives the
// same answer.
template <class T> std::optional<T> Pop(std::deque<std::optional<T>>& queue, std::mutex& mutex) {
    std::lock_guard lock(mutex);
    if (queue.empty())
        return std::nullopt;
    std::optional<T> r = queue.front();
    queue.pop_front();
    return r;
}
} // namespace

std::optional<std::string> RecordingUi::OpenFile(const FileRequest& request) {
    Record({"OpenFile", request.title, request.filter, MsgButtons::Ok, MsgIcon::None, {}});
    return Pop(paths, mutex);
}

std::optional<std::vector<std::string>> RecordingUi::OpenFiles(const FileRequest& request) {
    Record({"OpenFiles", request.title, request.filter, MsgButtons::Ok, MsgIcon::None, {}});
    std::lock_guard lock(mutex);
    if (pathLists.empty())
        return std::nullopt;
    std::vector<std::string> r = pathLists.front();
    pathLists.pop_front();
    return r;
}

std::optional<std::string> RecordingUi::ChooseSaveFile(const FileRequest& request) {
    // One entry per dialog shown, so a refused replacement leaves SaveFile, Message, SaveFile.
    // paths also serves OpenFile and ChooseFolder: queue its answers in the order of the calls.
    Record({"SaveFile",
            request.title,
            request.filter,
            MsgButtons::Ok,
            MsgIcon::None,
            {},
            request.overwritePrompt});
    return Pop(paths, mutex);
}

std::optional<std::string> RecordingUi::ChooseFolder(const std::string& title, const std::string& start) {
    Record({"ChooseFolder", title, start, MsgButtons::Ok, MsgIcon::None, {}});
    return Pop(paths, mutex);
}

std::optional<uint32_t> RecordingUi::ChooseColour(uint32_t initial) {
    Record({"ChooseColour", std::to_string(initial), "", MsgButtons::Ok, MsgIcon::None, {}});
    return Pop(colours, mutex);
}

bool RecordingUi::ShellOpen(const std::string& target) {
    Record({"ShellOpen", target, "", MsgButtons::Ok, MsgIcon::None, {}});
    return shellResult;
}

bool RecordingUi::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    Record({"StartProgram", program, "", MsgButtons::Ok, MsgIcon::None, args});
    return startResult;
}

// previous is read before SetUi changes current; a null is kept too and restores the fallback.
// Nested scopes must end in reverse order.
ScopedRecordingUi::ScopedRecordingUi() : previous(current.load()) {
    SetUi(&ui);
}
ScopedRecordingUi::~ScopedRecordingUi() {
    SetUi(previous);
}

} // namespace platform
