/*
 * Runs a text editor's document logic: loading, checking, saving, the questions on closing, and
 * the split into printed pages. Loading turns line breaks into LF and Latin-1 bytes into UTF-8
 * before the text goes to contents and on to the window. An attached window holds the live text,
 * which Save and SaveAs copy back into contents before WriteTo sends it byte by byte to a sink.
 * Without a window the same steps work on contents alone. OnInit has to run first, because it
 * derives the extension that the titles and file dialogs use from fileKind.
 */
#include "Quenlor6/weather/TextEditorRules.h"

#include "Quenlor6/weather/InputFileValidators.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace {

class CrlfFileSink : public TextFileSink {
public:
    bool Open(const std::string& path) override {
        return writer.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit);
    }
    // Reports the writer's state after each byte, so WriteTo can stop at the byte that failed and
    // count what came before it. The view points at the parameter c and is valid only during this
    // call.
    bool Put(char c) override {
        writer.Write(std::string_view(&c, 1));
        return writer.Good();
    }
    bool Commit() override { return writer.Commit(); }
    void Abandon() override { writer.Abandon(); }
    std::string FailureText() const override { return writer.FailureText(); }

private:
    platform::CrlfWriter writer;
};

// Checks each lead byte and the number of continuation bytes (10xxxxxx) it calls for. C3 A9 passes
// as one character, but a lone E9 from a Latin-1 file asks for two more bytes and fails unless two
// continuation bytes follow. Plain ASCII and empty text pass.
bool IsUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // Catches a sequence cut off by the end of the text, which also keeps the loop below from
        // reading past the last byte.
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // A Latin-1 byte equals its code point, so two UTF-8 bytes are enough: E9 gives C0 | 3
            // = C3 and 80 | 29 = A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Counts characters, not the bytes of their UTF-8 form.
size_t CharCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::unique_ptr<TextFileSink> MakeFileSink() {
    return std::make_unique<CrlfFileSink>();
}

TextFileKind GetTextFileKind(int kind) {
    switch (kind) {
    case TextKindFms:
        return {"fms", &ValidateFms, 10};
    case TextKindFmd:
        return {"fmd", &ValidateFmd, 11};
    case TextKindWtr:
        return {"wtr", &ValidateWtr, 12};
    case TextKindWnd:
        return {"wnd", &ValidateWnd, 13};
    case TextKindAdj:
        return {"adj", &ValidateAdj, 14};
    // An unknown kind gets a null validator, which ValidateContents must test for before calling;
    // it then takes the text as valid.
    default:
        return {"txt", nullptr, 0};
    }
}

// On failure it returns false and leaves the caller's text untouched, because text is assigned
// only after the whole file was read.
bool ReadEditorFile(const std::string& path, std::string& text) {
    std::ifstream in;
    platform::OpenRegularStream(in, path);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::string lines;
    lines.reserve(bytes.size());
    // A CR followed by LF is taken as one break and a lone CR as a break of its own, so
    // "a\r\nb\rc" becomes "a\nb\nc".
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            lines += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            lines += bytes[i];
        }
    }
    text = IsUtf8(lines) ? std::move(lines) : Latin1ToUtf8(lines);
    return true;
}

std::string TextEditorRules::UpperExtension() const {
    std::string upper = extension;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string TextEditorRules::FileFilter() const {
    // Pairs of label and pattern separated by bars, closed by a double bar. For "fms" this gives
    // "FMS files (*.fms)|*.fms|All Files (*.*)|*.*||".
    return platform::Format("%s files (*.%s)|*.%s|All Files (*.*)|*.*||", UpperExtension().c_str(),
                            extension.c_str(), extension.c_str());
}

// Edits live in the window and reach contents only when Save or SaveAs copies them, so code that
// needs what the user sees must read the text through here.
std::string TextEditorRules::CurrentText() const {
    return window ? window->GetText() : contents;
}

void TextEditorRules::ShowContents() {
    if (window)
        window->SetText(contents);
}

void TextEditorRules::SetSaveEnabled(bool enable) {
    saveEnabled = enable;
    if (window)
        window->EnableSave(enable);
}

void TextEditorRules::SetTitleText(const std::string& text) {
    title = text;
    if (window)
        window->SetTitle(text);
}

void TextEditorRules::OnInit() {
    extension = GetTextFileKind(fileKind).extension;
    SetSaveEnabled(false);
    if (!filePath.empty()) {
        SetTitleText(filePath);
        std::string text;
        if (!ReadEditorFile(filePath, text)) {
            platform::GetUi().Message(platform::Format("Unable to open file %s", filePath.c_str()));
            ShowContents();
            return;
        }
        contents += text;
    } else {
        SetTitleText(platform::Format("New %s file", UpperExtension().c_str()));
    }
    ShowContents();
    if (window)
        window->FocusText();
    // With report set the validators announce a valid text as well, so a silent pass comes first
    // and the reporting one runs only for a text with an error. A valid file therefore opens
    // without a message box.
    if (!ValidateContents(false))
        ValidateContents(true);
}

void TextEditorRules::OnTextChanged() {
    contentsChanged = true;
    SetSaveEnabled(true);
}

bool TextEditorRules::WriteTo(const std::string& path) {
    if (window)
        window->SetBusy(true);
    // Ends the busy state in its destructor, so each return below, early ones included, restores
    // the window.
    struct BusyEnd {
        TextEditorWindow* window;
        ~BusyEnd() {
            if (window)
                window->SetBusy(false);
        }
    } busyEnd{window};

    std::unique_ptr<TextFileSink> sink = makeSink();
    // The fixed text, then the system's reason when the sink has one.
    auto withReason = [&sink](std::string text) {
        const std::string why = sink ? sink->FailureText() : std::string();
        return why.empty() ? text : text + "\n" + why;
    };
    if (!sink || !sink->Open(path)) {
        platform::GetUi().Message(withReason(platform::Format("Error opening %s", path.c_str())));
        return false;
    }
    for (size_t i = 0; i < contents.size(); ++i) {
        if (!sink->Put(contents[i])) {
            // The message is built before Abandon, while the sink still has the failure's reason.
            // The count covers the bytes before i in characters: if the write fails right after
            // "aé", three bytes have gone out but 2 is shown.
            const std::string text = withReason(
                platform::Format("Error writing to %s\n %ld characters written.", path.c_str(),
                                 static_cast<long>(CharCount(std::string_view(contents).substr(0, i)))));
            sink->Abandon();
            platform::GetUi().Message(text);
            return false;
        }
    }
    // Accepting every byte is not yet success; the commit can still fail, and then the count shown
    // is that of the whole text.
    if (!sink->Commit()) {
        const std::string text =
            withReason(platform::Format("Error writing to %s\n %ld characters written.", path.c_str(),
                                        static_cast<long>(CharCount(contents))));
        sink->Abandon();
        platform::GetUi().Message(text);
        return false;
    }
    return true;
}

bool TextEditorRules::Save() {
    contents = CurrentText();
    if (filePath.empty())
        return SaveAs();
    // A failed write leaves contentsChanged set and the Save button as it was. Close relies on
    // this to see that the text is still unsaved.
    if (!WriteTo(filePath))
        return false;
    contentsChanged = false;
    SetSaveEnabled(false);
    return true;
}

std::optional<std::string> TextEditorRules::AskFile(bool saving) const {
    platform::FileRequest request;
    request.filter = FileFilter();
    request.defaultExt = extension;
    request.initialPath = filePath;
    request.overwritePrompt = saving;
    return saving ? platform::GetUi().SaveFile(request) : platform::GetUi().OpenFile(request);
}

bool TextEditorRules::SaveAs() {
    const std::optional<std::string> path = AskFile(true);
    if (!path)
        return false;
    contents = CurrentText();
    if (!WriteTo(*path))
        return false;
    // The new path and title are taken over only after the write succeeded, so a cancelled dialog
    // or a failed write leaves the editor on its former file.
    filePath = *path;
    SetTitleText(filePath);
    contentsChanged = false;
    SetSaveEnabled(false);
    return true;
}

bool TextEditorRules::AskSaveFirst() {
    if (!contentsChanged)
        return true;
    if (platform::GetUi().Message("Content has been changed. Save file first?", "Quenlor6",
                                  platform::MsgButtons::YesNo) == platform::MsgResult::Yes)
        Save();
    return true;
}

void TextEditorRules::New() {
    AskSaveFirst();
    contents.clear();
    filePath.clear();
    ShowContents();
    SetTitleText(platform::Format("New %s file", UpperExtension().c_str()));
    // Reset after ShowContents, so that a change notification raised while the window's text is
    // being set cannot leave the new text marked as edited.
    contentsChanged = false;
    SetSaveEnabled(false);
}

void TextEditorRules::Open() {
    AskSaveFirst();
    const std::optional<std::string> path = AskFile(false);
    if (!path)
        return;
    std::string text;
    // The path and title change only once the file was read, so a later Save cannot write the
    // old text over the chosen file.
    if (!ReadEditorFile(*path, text)) {
        platform::GetUi().Message(platform::Format("Unable to open file %s", path->c_str()));
        return;
    }
    filePath = *path;
    SetTitleText(filePath);
    contents = std::move(text);
    ShowContents();
    contentsChanged = false;
    SetSaveEnabled(false);
}

bool TextEditorRules::ValidateContents(bool report) {
    const TextFileKind kind = GetTextFileKind(fileKind);
    // Checks the live text, unsaved edits included, and not the copy in contents.
    contentsValid = kind.validator ? kind.validator(SplitEditorText(CurrentText()), report) : true;
    return contentsValid;
}

void TextEditorRules::Help() {
    if (showHelp)
        showHelp(GetTextFileKind(fileKind).helpTopic);
}

// Returns false when the editor has to stay open. The question about an invalid format comes
// first, and declining it skips the one about saving.
bool TextEditorRules::Close() {
    if (!ValidateContents(false) &&
        platform::GetUi().Message(
            platform::Format("Not a valid %s format. Close anyway?", UpperExtension().c_str()), "Quenlor6",
            platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return false;
    if (contentsChanged) {
        switch (platform::GetUi().Message("File has been changed. Would you like to save it?", "Quenlor6",
                                          platform::MsgButtons::YesNoCancel)) {
        case platform::MsgResult::Yes:
            Save();
            // Save may have failed or its file dialog may have been cancelled; the flag is then
            // still set, and closing would lose the text.
            if (contentsChanged)
                return false;
            break;
        case platform::MsgResult::No:
            break;
        default:
            return false;
        }
    }
    return true;
}

// Wraps lines into rows of at most columns characters, then groups the rows into pages. With 2
// rows and 3 columns, "abcdefg\n\nx" gives the rows "abc", "def", "g", "" and "x" on three pages.
// A final line break adds no empty row.
std::vector<std::vector<std::string>> SplitPrintPages(const std::string& text, int rowsPerPage, int columns) {
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A column count of zero or less turns wrapping off. An empty line is added here because
        // the cutting loop below would produce no row for it.
        if (columns <= 0 || line.empty()) {
            rows.push_back(std::move(line));
        } else {
            // Cut at character boundaries.
            size_t pieceStart = 0;
            while (pieceStart < line.size()) {
                size_t pos = pieceStart;
                int chars = 0;
                while (pos < line.size() && chars < columns) {
                    ++pos;
                    // Takes the continuation bytes along with their lead byte, so a multi-byte
                    // character counts as one column and is not split between rows.
                    while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80)
                        ++pos;
                    ++chars;
                }
                rows.push_back(line.substr(pieceStart, pos - pieceStart));
                pieceStart = pos;
            }
        }
        start = end + 1;
    }
    std::vector<std::vector<std::string>> pages;
    // At least one row per page, since a step of zero would keep the loop below from ending.
    const size_t perPage = static_cast<size_t>(std::max(1, rowsPerPage));
    for (size_t i = 0; i < rows.size(); i += perPage)
        pages.emplace_back(rows.begin() + static_cast<long>(i),
                           rows.begin() + static_cast<long>(std::min(rows.size(), i + perPage)));
    // Empty text still gives one page without rows, so the result has at least one page.
    if (pages.empty())
        pages.emplace_back();
    return pages;
}
