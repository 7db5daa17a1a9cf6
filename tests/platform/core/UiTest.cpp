#include "platform/core/Ui.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

TEST(RecordingUi, RecordsCallsAndAnswersFromScript) {
    ScopedRecordingUi ui;
    ui->messageAnswers.push_back(MsgResult::Yes);
    EXPECT_EQ(GetUi().Message("Delete run?", "Quenlor6", MsgButtons::YesNo), MsgResult::Yes);
    EXPECT_EQ(GetUi().Message("Again?", "Quenlor6", MsgButtons::YesNo), MsgResult::No);
    EXPECT_EQ(GetUi().Message("Done.", "Quenlor6"), MsgResult::Ok);
    ui->paths.push_back(std::string("/tmp/a.lcp"));
    EXPECT_EQ(GetUi().OpenFile({}).value(), "/tmp/a.lcp");
    EXPECT_FALSE(GetUi().OpenFile({}).has_value());
    EXPECT_TRUE(GetUi().StartProgram("/opt/Skyfetch", {"35", "-120", "36", "-119"}));
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"Delete run?", "Again?", "Done."}));
    auto calls = ui->Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.back().kind, "StartProgram");
    EXPECT_EQ(calls.back().args.size(), 4u);
}

TEST(RecordingUi, ScopeRestoresPreviousUi) {
    Ui* outer = &GetUi();
    {
        ScopedRecordingUi ui;
        EXPECT_EQ(&GetUi(), &*ui);
    }
    EXPECT_EQ(&GetUi(), outer);
}

// The save dialog's answer is the file really written: its default extension added, and asked
// about before an existing file, or an existing companion of it, is replaced.
TEST(SaveDialog, AsksAboutTheFileThatWillReallyBeWritten) {
    testing_core::TempDir dir;
    for (const char* name : {"victim.qnl", "zipped.qzp", "notes.txt"})
        std::ofstream(dir / name) << "kept";
    struct Case {
        const char* typed;
        bool prompt;
        const char* asked; // the existing file named in the question, "" when none
        const char* written;
    } cases[] = {
        {"victim", true, "victim.qnl", "victim.qnl"}, // extension added before the question
        {"victim.qnl", true, "victim.qnl", "victim.qnl"},
        {"zipped", true, "zipped.qzp", "zipped.qnl"}, // the companion data file counts
        {"fresh", true, "", "fresh.qnl"},
        {"notes.txt", true, "notes.txt", "notes.txt"}, // a name with an extension keeps it
        {"victim", false, "", "victim.qnl"},           // dialogs without the question
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScopedRecordingUi ui;
        FileRequest request;
        request.title = "Save As";
        request.defaultExt = "qnl";
        request.companionExts = {"qzp"};
        request.overwritePrompt = c.prompt;
        ui->paths.push_back(dir / c.typed);
        ui->messageAnswers.push_back(MsgResult::Yes);
        EXPECT_EQ(GetUi().SaveFile(request), dir / c.written);
        if (*c.asked) {
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_EQ(ui->Messages()[0], dir / c.asked + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(ui->Calls().back().buttons, MsgButtons::YesNo);
        } else {
            EXPECT_TRUE(ui->Messages().empty());
        }
    }
}

TEST(SaveDialog, NoShowsTheDialogAgainAndCancelWritesNothing) {
    testing_core::TempDir dir;
    std::ofstream(dir / "victim.qnl") << "kept";
    ScopedRecordingUi ui;
    FileRequest request;
    request.defaultExt = "qnl";
    ui->paths.push_back(dir / "victim");
    ui->paths.push_back(dir / "other");
    ui->messageAnswers.push_back(MsgResult::No);
    EXPECT_EQ(GetUi().SaveFile(request), dir / "other.qnl");
    // Asked, refused, then the dialog again; the second name is new.
    std::vector<std::string> kinds;
    for (const RecordingUi::Call& call : ui->Calls())
        kinds.push_back(call.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"SaveFile", "Message", "SaveFile"}));

    ui->Clear();
    ui->paths.push_back(dir / "victim");
    ui->messageAnswers.push_back(MsgResult::No);
    EXPECT_FALSE(GetUi().SaveFile(request).has_value()); // the second dialog is cancelled
}
