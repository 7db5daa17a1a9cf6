/*
 * Drives BulkEditRules the way an editor dialog would: choose a target, give a constant or an
 * expression, add conditions, then apply the change to a weather stream. A recording Ui stands in
 * for the message boxes, supplying the Yes or No answers and keeping each text for comparison.
 * Apply counts the matching records and asks before it writes, so an answer must be queued before
 * any call that finds a match.
 */
#include "Quenlor6/weather/BulkEditRules.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <climits>

using platform::MsgResult;

namespace {

WxStream Stream(std::initializer_list<std::pair<int, double>> temperatureAndRain) {
    WxStream s;
    for (const auto& [t, p] : temperatureAndRain) {
        WxRecord r;
        r.temperature = t;
        r.relativeHumidity = 30;
        r.precipitation = p;
        r.windSpeed = 5;
        s.records.push_back(r);
    }
    return s;
}

std::vector<std::string> Messages(const platform::RecordingUi& ui) {
    std::vector<std::string> texts;
    for (const auto& c : ui.Calls())
        texts.push_back(c.text);
    return texts;
}

// Condition values are trimmed, and a blank value or an index of -1 is refused without adding a
// clause. In expression mode with no operator chosen, the statement leaves the assignment empty,
// hence the two blanks before IF.
TEST(BulkEdit, StatementText) {
    BulkEditRules rules;
    EXPECT_EQ(rules.BuildStatement(), "");
    rules.target = 0;
    rules.constantText = "80";
    EXPECT_TRUE(rules.AddCondition(0, 4, " 90 "));
    EXPECT_TRUE(rules.AddCondition(1, 0, "20"));
    EXPECT_FALSE(rules.AddCondition(1, 0, "  "));
    EXPECT_FALSE(rules.AddCondition(-1, 0, "3"));
    EXPECT_FALSE(rules.AddCondition(1, -1, "3"));
    EXPECT_EQ(rules.BuildStatement(), "Set Temperature = 80 IF Temperature > 90\r\n\tAND RH < 20\r\n");
    rules.expressionMode = true;
    rules.expressionText = "2.6";
    EXPECT_EQ(rules.BuildStatement().substr(0, 16), "Set Temperature ");
    EXPECT_EQ(rules.BuildStatement(), "Set Temperature  IF Temperature > 90\r\n\tAND RH < 20\r\n");
    rules.operatorIndex = 1;
    rules.conditions.clear();
    EXPECT_EQ(rules.BuildStatement(), "Set Temperature = Temperature - 2.6\r\n");
}

// Each step cures one fault so that the next message appears. In expression mode the empty
// constant no longer matters, and the value is checked before the operator.
TEST(BulkEdit, ChecksComeInOrder) {
    BulkEditRules rules;
    EXPECT_EQ(rules.ValidateAssignment(), "A Target Variable must be selected");
    rules.target = 3;
    EXPECT_EQ(rules.ValidateAssignment(), "A Constant Value must be entered");
    rules.expressionMode = true;
    EXPECT_EQ(rules.ValidateAssignment(), "An Expression Value must be entered");
    rules.expressionText = " 2 ";
    EXPECT_EQ(rules.ValidateAssignment(), "An Expression Operator must be selected");
    rules.operatorIndex = 0;
    EXPECT_EQ(rules.ValidateAssignment(), "");
}

// Temperature is whole, so results are cut, not rounded: 85 + 2.6 = 87.6 gives 87. Products beyond
// the int range stop at its ends, operator 2 with 0 leaves 85 alone, and text without a number
// counts as 0. Precipitation keeps its fraction.
TEST(BulkEdit, ExpressionsAndConstants) {
    struct Case {
        int target;
        bool expression;
        int op;
        const char* value;
        double old;
        double expected;
    } cases[] = {
        {0, true, 0, "2.6", 85, 87},         {0, true, 1, "2.6", 85, 82},
        {2, true, 3, "3", 0.1, 0.3},         {0, true, 2, "0", 85, 85},
        {0, true, 3, "1e12", 85, INT32_MAX}, {0, true, 3, "-1e12", 85, INT32_MIN},
        {0, false, -1, "71.9", 85, 71},      {2, false, -1, "0.25", 0, 0.25},
        {0, false, -1, "abc", 85, 0},
    };
    for (const Case& c : cases) {
        platform::ScopedRecordingUi ui;
        ui->messageAnswers = {MsgResult::Yes};
        WxStream stream = Stream({{0, 0}});
        // Both fields get the old value, so one table serves the whole-number and the fractional
        // target.
        stream.records[0].temperature = static_cast<int>(c.old);
        stream.records[0].precipitation = c.old;
        BulkEditRules rules;
        rules.stream = &stream;
        rules.target = c.target;
        rules.expressionMode = c.expression;
        rules.operatorIndex = c.op;
        (c.expression ? rules.expressionText : rules.constantText) = c.value;
        EXPECT_EQ(rules.Apply(false), 1) << c.value;
        const double now = c.target == 2 ? stream.records[0].precipitation : stream.records[0].temperature;
        // 0.1 * 3 is not exactly 0.3 in binary, so a tolerance is needed.
        EXPECT_NEAR(now, c.expected, 1e-12) << c.value;
        EXPECT_EQ(stream.records[0].windSpeed, 5);
        EXPECT_EQ(Messages(*ui).back(), "1 records were updated");
    }
}

TEST(BulkEdit, ConditionsChooseTheRecords) {
    platform::ScopedRecordingUi ui;
    WxStream stream = Stream({{85, 0.0}, {95, 0.1}, {100, 0.0}, {60, 0.0}});
    BulkEditRules rules;
    rules.stream = &stream;
    int refills = 0;
    rules.refillEditor = [&] { ++refills; };
    rules.target = 3; // Wind Speed, whatever the combo's order
    rules.constantText = "9";
    rules.AddCondition(2, 2, "0");
    rules.AddCondition(0, 3, "x90"); // no digits: 0
    // Tests the first clause alone; the temperature clause plays no part in this count.
    rules.TestCondition(0);
    EXPECT_EQ(Messages(*ui).back(), "3 records pass condition clause Precipitation = 0\r\n");

    ui->messageAnswers = {MsgResult::No};
    // Declining returns 0 and changes nothing. The count of 3 also shows that "x90" became 0,
    // since all four temperatures pass and only the rainy record drops out.
    EXPECT_EQ(rules.Apply(false), 0);
    EXPECT_EQ(Messages(*ui).back(), "3 records will be modified. Apply changes?");
    EXPECT_EQ(stream.records[0].windSpeed, 5);

    rules.DeleteCondition(1);
    rules.AddCondition(0, 4, "90");
    ui->messageAnswers = {MsgResult::Yes};
    // Only the record with 100 degrees is both dry and above 90; the one with 95 has rain.
    EXPECT_EQ(rules.Apply(false), 1);
    EXPECT_EQ(stream.records[2].windSpeed, 9);
    EXPECT_EQ(stream.records[1].windSpeed, 5);
    // The editor is refilled after a real change only, not after the declined one.
    EXPECT_EQ(refills, 1);

    // The selection alone; nothing selected does nothing and says nothing.
    const size_t calls = ui->Calls().size();
    EXPECT_EQ(rules.Apply(true), 0);
    EXPECT_EQ(ui->Calls().size(), calls);
    rules.selection = {0, 3};
    // The selected records have 85 and 60 degrees, so the condition above 90 still rejects both.
    EXPECT_EQ(rules.Apply(true), 0);
    EXPECT_EQ(Messages(*ui).back(), "No records satisfy the conditions.");
    rules.conditions.clear();
    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(rules.Apply(true), 2);
    EXPECT_EQ(stream.records[3].windSpeed, 9);

    WxStream empty;
    rules.stream = &empty;
    EXPECT_EQ(rules.Apply(false), 0);
    EXPECT_EQ(Messages(*ui).back(), "No records satisfy the conditions.");
}

} // namespace
