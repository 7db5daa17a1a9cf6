#pragma once
// Rules of the text-file editor (dialog 199 "Edit File"): the kind table, the title, Save
// enabling, New, Open, Save, Save As, Check Valid, Help and Close with their questions, and the
// page split of printing. The window only binds controls (TextEditorWindow).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Kinds the callers use: 1 moisture, 2 custom fuels, 5 spread-rate adjustment.
inline constexpr int TextKindFms = 1;
inline constexpr int TextKindFmd = 2;
inline constexpr int TextKindWtr = 3;
inline constexpr int TextKindWnd = 4;
inline constexpr int TextKindAdj = 5;

struct TextFileKind {
    std::string extension; // "fms", ..., "txt" for any other kind
    bool (*validator)(const std::vector<std::string>& lines, bool report); // null: always valid
    int helpTopic;
};
TextFileKind GetTextFileKind(int kind);

// Where a save goes, one character at a time (tests give one that fails).
class TextFileSink {
public:
    virtual ~TextFileSink() = default;
    virtual bool Open(const std::string& path) = 0;
    virtual bool Put(char c) = 0;
    // True when the whole text is in the file; without it the old file stays as it was.
    virtual bool Commit() = 0;
    virtual void Abandon() = 0;
    // After a failed Open, Put or Commit: "<path> could not be written: <reason>.", or empty.
    virtual std::string FailureText() const { return {}; }
};
// CRLF line ends, written beside the target and renamed over it only when complete.
std::unique_ptr<TextFileSink> MakeFileSink();

// What the rules need of the dialog.
class TextEditorWindow {
public:
    virtual ~TextEditorWindow() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0; // without a change notification
    virtual void SetTitle(const std::string& title) = 0;
    virtual void EnableSave(bool enable) = 0;
    virtual void FocusText() {}
    virtual void SetBusy(bool) {}
    virtual void Print() {}
};

// A file's text for the editor: line ends become "\n"; bytes that are not UTF-8 are read as
// Latin-1. Nothing when the file cannot be read.
bool ReadEditorFile(const std::string& path, std::string& text);

class TextEditorRules {
public:
    int fileKind = 0;
    std::string contents;
    std::string filePath;
    std::string extension;
    bool contentsValid = false;
    bool contentsChanged = false;

    // State the window mirrors.
    std::string title;
    bool saveEnabled = false;

    std::function<void(int topic)> showHelp;
    std::function<std::unique_ptr<TextFileSink>()> makeSink = MakeFileSink;

    void Attach(TextEditorWindow* editorWindow) { window = editorWindow; }

    // Dialog start: extension, Save disabled, the file (or the caller's contents), the check.
    void OnInit();
    void OnTextChanged();
    // False when nothing was saved (no path chosen, or the write failed).
    bool Save();
    bool SaveAs();
    void New();
    void Open();
    bool ValidateContents(bool report);
    void Help();
    // The questions of closing; true when the dialog may close.
    bool Close();

    std::string UpperExtension() const;
    std::string FileFilter() const;

private:
    // The file question of Save As (saving) and Open: the editor's file type, from its file.
    std::optional<std::string> AskFile(bool saving) const;
    std::string CurrentText() const;
    void ShowContents();
    void SetSaveEnabled(bool enable);
    void SetTitleText(const std::string& text);
    bool WriteTo(const std::string& path);
    bool AskSaveFirst();
    TextEditorWindow* window = nullptr;
};

// The printed rows of a text page by page: each line is cut into pieces of at most `columns`
// characters (0: no cut) and every page holds up to `rowsPerPage` rows. A final line end adds no
// row; an empty text is one empty page.
std::vector<std::vector<std::string>> SplitPrintPages(const std::string& text, int rowsPerPage, int columns);
