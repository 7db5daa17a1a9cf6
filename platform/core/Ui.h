#pragma once
// The one door to the user: every message box, question, picker, shell open and program start.
// The wx implementation shows real dialogs; RecordingUi records calls and answers from a script.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgResult { Ok, Cancel, Yes, No, Retry };

// Filters use the "Text (*.ext)|*.ext|All Files (*.*)|*.*||" form; a trailing "||" is allowed.
struct FileRequest {
    std::string title;
    std::string filter;
    std::string defaultExt;  // without the dot
    std::string initialPath; // folder or file
    bool overwritePrompt = true;
    // Extensions (without the dot) of files written beside the chosen one, e.g. a project's data
    // zip: replacing one of them is replacing the file.
    std::vector<std::string> companionExts;
};

// The file a save really writes: the name as chosen, with the default extension added when the
// name has none.
std::string WithDefaultExtension(const std::string& path, const FileRequest& request);

class Ui {
public:
    virtual ~Ui() = default;
    virtual MsgResult Message(const std::string& text, const std::string& caption = "Quenlor6",
                              MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None) = 0;
    virtual std::optional<std::string> OpenFile(const FileRequest& request) = 0;
    virtual std::optional<std::vector<std::string>> OpenFiles(const FileRequest& request) = 0;
    // The save dialog: the chosen name gets its default extension, and when that file or one of
    // its companions exists the user is asked before it is replaced (No shows the dialog again).
    std::optional<std::string> SaveFile(const FileRequest& request);
    virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) = 0;
    // Colours are COLORREF values: 0x00BBGGRR.
    virtual std::optional<uint32_t> ChooseColour(uint32_t initial) = 0;
    // Opens a URL or a document with the desktop's default application.
    virtual bool ShellOpen(const std::string& target) = 0;
    // Whether the desktop has a way to open documents at all (commands that only hand a file to
    // the desktop are greyed without one).
    virtual bool CanOpenDocuments() = 0;
    // Starts a program with an argument array, never through a shell; does not wait.
    virtual bool StartProgram(const std::string& program, const std::vector<std::string>& args) = 0;

protected:
    // The platform's save dialog alone: the name as the user typed or picked it.
    virtual std::optional<std::string> ChooseSaveFile(const FileRequest& request) = 0;
};

// The name this program's own boxes are captioned with: "Quenlor6" unless a download tool, which
// runs as a program of its own, sets its name at start.
void SetProgramName(const std::string& name);
const std::string& ProgramName();

// Opens a URL or a document through the Ui; when the desktop cannot, says so (captioned with the
// program's name). True when opened.
bool ShellOpenOrSay(const std::string& target);

// The process-wide Ui. Until one is installed a RecordingUi that answers Ok/No/nothing is used,
// so code run from tests or tools never blocks on a dialog.
Ui& GetUi();
void SetUi(Ui* ui);

// Records each call; answers come from queues filled by the test (defaults when empty).
class RecordingUi : public Ui {
public:
    struct Call {
        std::string kind; // "Message", "OpenFile", "OpenFiles", "SaveFile", "ChooseFolder",
                          // "ChooseColour", "ShellOpen", "StartProgram"
        std::string text; // message text, title, target or program
        std::string caption;
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        std::vector<std::string> args;
        bool overwritePrompt = false; // SaveFile: the dialog asks before replacing a file
    };

    MsgResult Message(const std::string& text, const std::string& caption, MsgButtons buttons,
                      MsgIcon icon) override;
    std::optional<std::string> OpenFile(const FileRequest& request) override;
    std::optional<std::vector<std::string>> OpenFiles(const FileRequest& request) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial) override;
    bool ShellOpen(const std::string& target) override;
    bool CanOpenDocuments() override { return canOpenDocuments; }
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;

    // Scripted answers, used first in, first out.
    std::deque<MsgResult> messageAnswers;           // default: Ok for Ok/OkCancel, No otherwise
    std::deque<std::optional<std::string>> paths;   // OpenFile, SaveFile, ChooseFolder; default none
    std::deque<std::vector<std::string>> pathLists; // OpenFiles; default none
    std::deque<std::optional<uint32_t>> colours;    // default none
    bool startResult = true;
    bool shellResult = true;
    bool canOpenDocuments = true;

    std::vector<Call> Calls() const;
    std::vector<std::string> Messages() const; // texts of the Message calls, in order
    void Clear();

protected:
    std::optional<std::string> ChooseSaveFile(const FileRequest& request) override;

private:
    void Record(Call call);
    mutable std::mutex mutex;
    std::vector<Call> calls;
};

// Installs a RecordingUi for the lifetime of a scope (tests), restoring the previous one.
class ScopedRecordingUi {
public:
    ScopedRecordingUi();
    ~ScopedRecordingUi();
    ScopedRecordingUi(const ScopedRecordingUi&) = delete;
    ScopedRecordingUi& operator=(const ScopedRecordingUi&) = delete;
    RecordingUi& operator*() { return ui; }
    RecordingUi* operator->() { return &ui; }

private:
    RecordingUi ui;
    Ui* previous;
};

} // namespace platform
