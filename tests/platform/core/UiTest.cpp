#include "platform/core/Ui.h"

#include <gtest/gtest.h>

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
