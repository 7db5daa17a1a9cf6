/*
 * Drives the weather text editor's rules without a real dialog: a fake window stands in for the
 * controls, and a recording Ui logs messages and hands back queued answers. The fixture attaches
 * the window first; a test then sets the kind and a path or contents, calls OnInit, and plays the
 * user by changing window.text and calling OnTextChanged. Answers and paths must be queued before
 * the call that asks for them. Files live in a temporary folder, so saved bytes can be compared
 * exactly. The splitting of text into print pages is tested apart, without the fixture.
 */
#include "Quenlor6/weather/TextEditorRules.h"

#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The dialog as the rules see it: the text control, title and Save button.
struct FakeEditorWindow : TextEditorWindow {
    // Assigning this directly is how a test types; it tells the rules nothing, so OnTextChanged
    // has to follow where the change should be noticed.
    std::string text;
    std::string title;
    bool saveEnabled = true;
    std::string GetText() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    void SetTitle(const std::string& t) override { title = t; }
    void EnableSave(bool enable) override { saveEnabled = enable; }
};

class TextEditorTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests within one process get the same name, so TearDown has to empty it between them.
        folder = fs::temp_directory_path() / ("text-editor-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        rules.Attach(&window);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        // Binary mode keeps "\r\n" and single Latin-1 bytes as given. The unnamed stream closes at
        // the end of the statement, so the bytes are on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
    platform::ScopedRecordingUi ui;
    // Declared before the rules, which are given its address, so it is destroyed after them.
    FakeEditorWindow window;
    TextEditorRules rules;
};

// Six numbers a line, with the bare "\n" the window's text uses; on disk the same lines end in
// "\r\n".
constexpr const char* GoodFms = "1 6 7 8 60 90\n2 6 7 8 60 90\n";

} // namespace

TEST(TextFileKinds, TableByKind) {
    struct Row {
        int kind;
        const char* extension;
        int topic;
        bool hasValidator;
    };
    // Kinds 9 and 0 lie outside 1 to 5 and fall back to plain text: "txt", topic 0 and no
    // validator.
    for (const Row& r :
         {Row{1, "fms", 10, true}, Row{2, "fmd", 11, true}, Row{3, "wtr", 12, true}, Row{4, "wnd", 13, true},
          Row{5, "adj", 14, true}, Row{9, "txt", 0, false}, Row{0, "txt", 0, false}}) {
        const TextFileKind kind = GetTextFileKind(r.kind);
        EXPECT_EQ(kind.extension, r.extension) << r.kind;
        EXPECT_EQ(kind.helpTopic, r.topic) << r.kind;
        EXPECT_EQ(kind.validator != nullptr, r.hasValidator) << r.kind;
    }
}

TEST_F(TextEditorTest, GeneratedTextWithoutPathAsksAndCancelledSaveAsKeepsItOpen) {
    rules.fileKind = TextKindFms;
    rules.contents = GoodFms;
    // Marking the contents changed before OnInit does not enable Save; below, that takes
    // OnTextChanged.
    rules.contentsChanged = true;
    rules.OnInit();
    EXPECT_EQ(window.title, "New FMS file");
    EXPECT_FALSE(window.saveEnabled);
    EXPECT_TRUE(rules.contentsValid);
    EXPECT_TRUE(ui->Messages().empty());

    window.text += "3 6 7 8 60 90\n";
    rules.OnTextChanged();
    EXPECT_TRUE(window.saveEnabled);

    // Yes sends Close on to saving, and with no path yet that means asking for one. The cancelled
    // path makes Close return false and leaves the change pending.
    ui->messageAnswers = {platform::MsgResult::Yes};
    ui->paths.push_back(std::nullopt); // the user cancels Save As
    EXPECT_FALSE(rules.Close());
    ASSERT_EQ(ui->Messages(), std::vector<std::string>{"File has been changed. Would you like to save it?"});
    const auto calls = ui->Calls();
    EXPECT_EQ(calls.back().kind, "SaveFile");
    EXPECT_TRUE(rules.contentsChanged);
    EXPECT_TRUE(rules.filePath.empty());

    // Save As to a file: the path and title follow, the editor may close.
    const std::string path = (folder / "new.fms").string();
    ui->paths.push_back(path);
    EXPECT_TRUE(rules.SaveAs());
    EXPECT_EQ(rules.filePath, path);
    EXPECT_EQ(window.title, path);
    EXPECT_FALSE(window.saveEnabled);
    EXPECT_EQ(Bytes(path), "1 6 7 8 60 90\r\n2 6 7 8 60 90\r\n3 6 7 8 60 90\r\n");
    // No answer is queued here: the text is saved and valid, so Close succeeds without one.
    EXPECT_TRUE(rules.Close());
}

TEST_F(TextEditorTest, BadThirdLineIsReportedAtOnceAndStaysInvalid) {
    const std::string path = Write("bad.fms", "1 6 7 8 60 90\r\n2 6 7 8 60 90\r\n3 6 7\r\n");
    rules.fileKind = TextKindFms;
    rules.filePath = path;
    rules.OnInit();
    EXPECT_EQ(window.title, path);
    ASSERT_EQ(ui->Messages().size(), 1u);
    // rfind with position 0 tests only the start of the message, leaving the validator's wording
    // after the line number free.
    EXPECT_EQ(ui->Messages()[0].rfind("Line 3: ", 0), 0u) << ui->Messages()[0];
    EXPECT_FALSE(rules.contentsValid);
    // Text that fails validation is still loaded, so the user can correct it in the window.
    EXPECT_EQ(window.text, "1 6 7 8 60 90\n2 6 7 8 60 90\n3 6 7\n");

    // Close asks about the format; No keeps it open, Yes closes.
    ui->Clear();
    ui->messageAnswers = {platform::MsgResult::No};
    EXPECT_FALSE(rules.Close());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Not a valid FMS format. Close anyway?"});
    ui->messageAnswers = {platform::MsgResult::Yes};
    EXPECT_TRUE(rules.Close());
    // Agreeing to close does not turn the contents valid.
    EXPECT_FALSE(rules.contentsValid);

    // Fixing the text makes it valid.
    window.text = GoodFms;
    // window.text was assigned without OnTextChanged, so this passes only if validation takes the
    // text from the window afresh.
    EXPECT_TRUE(rules.ValidateContents(false));
}

TEST_F(TextEditorTest, PlainTextKindIsAlwaysValidAndHelpsWithTopicZero) {
    // Starts at -1 so that the 0 checked below can only have come from the callback.
    int topic = -1;
    rules.fileKind = 9;
    rules.showHelp = [&](int t) { topic = t; };
    rules.contents = "anything at all\n";
    rules.OnInit();
    EXPECT_EQ(window.title, "New TXT file");
    EXPECT_TRUE(rules.contentsValid);
    EXPECT_EQ(rules.FileFilter(), "TXT files (*.txt)|*.txt|All Files (*.*)|*.*||");
    rules.Help();
    EXPECT_EQ(topic, 0);
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(TextEditorTest, FailedWriteReportsTheCountAndKeepsTheOldFile) {
    const std::string old = "1 6 7 8 60 90\r\nold contents\r\n";
    const std::string path = Write("keep.fms", old);
    rules.fileKind = TextKindFms;
    rules.filePath = path;
    rules.OnInit();
    ui->Clear();

    // A writer that writes into the real temporary file and fails on the 11th character.
    struct FailingSink : TextFileSink {
        std::unique_ptr<TextFileSink> real = MakeFileSink();
        int left = 10;
        bool Open(const std::string& p) override { return real->Open(p); }
        // With left at 10, calls one to ten go through and the eleventh finds 0 and fails. In "2 6
        // 7 8 60 90" that leaves "2 6 7 8 60" written, hence the 10 in the message.
        bool Put(char c) override { return left-- > 0 && real->Put(c); }
        bool Commit() override { return real->Commit(); }
        void Abandon() override { real->Abandon(); }
    };
    rules.makeSink = [] { return std::make_unique<FailingSink>(); };
    window.text = "2 6 7 8 60 90\nchanged\n";
    rules.OnTextChanged();
    EXPECT_FALSE(rules.Save());
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Error writing to " + path + "\n 10 characters written."});
    // The edit stays pending and Save stays enabled, so the user can try again.
    EXPECT_TRUE(rules.contentsChanged);
    EXPECT_TRUE(window.saveEnabled);
    EXPECT_EQ(Bytes(path), old);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A folder that cannot be written: the open message, then the file and the system's reason.
    ui->Clear();
    rules.makeSink = MakeFileSink;
    // The parent folder does not exist, so this fails on opening, before a character is written.
    rules.filePath = (folder / "missing" / "x.fms").string();
    EXPECT_FALSE(rules.Save());
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Error opening " + rules.filePath + "\n" + rules.filePath +
                                       " could not be written: No such file or directory."});
}

TEST_F(TextEditorTest, OpenTakesPathOnlyAfterReadingAndNewAsksFirst) {
    const std::string first = Write("a.fms", GoodFms);
    rules.fileKind = TextKindFms;
    rules.filePath = first;
    rules.OnInit();

    // An unreadable choice leaves path, title and text.
    ui->paths.push_back((folder / "none.fms").string());
    rules.Open();
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Unable to open file " + (folder / "none.fms").string()});
    EXPECT_EQ(rules.filePath, first);
    EXPECT_EQ(window.title, first);
    EXPECT_EQ(window.text, GoodFms);

    // A readable one: CRLF and Latin-1 come in as "\n" and UTF-8.
    const std::string second = Write("b.txt", "caf\xe9\r\nline\r\n");
    ui->paths.push_back(second);
    rules.Open();
    EXPECT_EQ(rules.filePath, second);
    EXPECT_EQ(window.text, "caf\xc3\xa9\nline\n");
    EXPECT_FALSE(rules.contentsChanged);

    // New after an edit asks; No drops it.
    ui->Clear();
    window.text += "more";
    rules.OnTextChanged();
    ui->messageAnswers = {platform::MsgResult::No};
    rules.New();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Content has been changed. Save file first?"});
    EXPECT_EQ(window.text, "");
    EXPECT_EQ(rules.filePath, "");
    EXPECT_EQ(window.title, "New FMS file");
    EXPECT_FALSE(rules.contentsChanged);
    // New empties the editor only; the file that was open keeps its bytes, without the dropped
    // edit.
    EXPECT_EQ(Bytes(second), "caf\xe9\r\nline\r\n");
}

TEST(PrintPages, Split) {
    struct Case {
        std::string text;
        int rows;
        int columns;
        // The number of printed rows expected on each page, so its length is the page count.
        std::vector<size_t> pageSizes;
    };
    std::string lines130;
    for (int i = 1; i <= 130; ++i)
        lines130 += "line " + std::to_string(i) + "\n";
    // Empty text still gives one page, with no rows, and a final "\n" opens no further row. At 10
    // columns, 25 characters take rows of 10, 10 and 5; adding the "y" line makes four rows, two
    // pages of two. Zero columns means no cutting.
    const std::vector<Case> cases = {
        {"", 50, 80, {0}},
        {"\n", 50, 80, {1}},
        {"one", 50, 80, {1}},
        {"one\ntwo\n", 1, 80, {1, 1}},
        {lines130, 50, 80, {50, 50, 30}},
        {lines130, 65, 80, {65, 65}},
        {std::string(25, 'x'), 50, 10, {3}},
        {std::string(25, 'x') + "\n" + std::string(5, 'y'), 2, 10, {2, 2}},
        {std::string(25, 'x'), 50, 0, {1}},
    };
    for (const Case& c : cases) {
        const auto pages = SplitPrintPages(c.text, c.rows, c.columns);
        std::vector<size_t> sizes;
        for (const auto& page : pages)
            sizes.push_back(page.size());
        EXPECT_EQ(sizes, c.pageSizes) << c.text.substr(0, 20) << " rows " << c.rows;
    }
    const auto pages = SplitPrintPages(lines130, 50, 80);
    EXPECT_EQ(pages[1].front(), "line 51");
    // A cut keeps characters whole.
    EXPECT_EQ(SplitPrintPages("\xc3\xa9\xc3\xa9\xc3\xa9", 5, 2)[0],
              (std::vector<std::string>{"\xc3\xa9\xc3\xa9", "\xc3\xa9"}));
}
