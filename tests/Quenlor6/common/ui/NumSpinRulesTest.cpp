#include "Quenlor6/common/NumSpinRules.h"

#include <gtest/gtest.h>

namespace {

NumSpinSettings WithDecimals(int decimals, bool trim = true) {
    NumSpinSettings s;
    s.Decimals = decimals;
    s.TrimZeros = trim;
    return s;
}

TEST(NumSpinRules, FormatsByDecimalsAndTrimsZeros) {
    struct Case {
        int decimals;
        bool trim;
        double value;
        const char* text;
    } cases[] = {
        {2, true, 1.5, "1.5"},         {2, true, 2.0, "2"},
        {2, true, 0.126, "0.13"},      {2, true, 0.0000001, "1e-07"},
        {2, false, 0.5, "0.50"},       {0, false, 316, "316"},
        {-1, true, 0.1, "0.1"},        {-1, true, 2500000, "2.5e+06"},
        {2, false, 2.5e6, "2.50e+06"}, {3, true, -0.25, "-0.25"},
        {1, true, 100, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumSpinValue(WithDecimals(c.decimals, c.trim), c.value), c.text)
            << c.decimals << " " << c.value;
}

TEST(NumSpinRules, TrimsOnlyWithTheDecimalPointItLooksFor) {
    // "100" has no decimal point: its zeros are digits, not padding.
    NumSpinSettings s = WithDecimals(0);
    EXPECT_EQ(FormatNumSpinValue(s, 100), "100");
    s.Decimals = 2;
    s.DecimalPoint = ',';
    EXPECT_EQ(FormatNumSpinValue(s, 1.5), "1.50"); // the C runtime printed a '.'
}

TEST(NumSpinRules, FormatTextIsUsedOnlyWhenItPrintsOneNumber) {
    NumSpinSettings s = WithDecimals(1);
    s.FormatText = "%.3f deg";
    EXPECT_EQ(BuddyTextOfValue(s, 1.5), "1.500 deg");
    for (const char* bad : {"%s", "%d", "%f %f", "%n", "no number", "%*f"}) {
        s.FormatText = bad;
        EXPECT_EQ(BuddyTextOfValue(s, 1.5), "1.5") << bad;
    }
    s.FormatText = "100%% %g";
    EXPECT_EQ(BuddyTextOfValue(s, 2), "100% 2");
}

// The arrows grey only at the ends, whatever the size of the range: a typed 10 in a range of
// ten million positions leaves both arrows live.
TEST(NumSpinRules, ArrowPositionGreysOnlyAtTheEnds) {
    NumSpinSettings s;
    s.MinValue = 0;
    s.MaxValue = 1e7;
    s.Step = 1;
    EXPECT_EQ(ArrowPosition(s, 10, false), 1);
    EXPECT_EQ(ArrowPosition(s, 0, false), 0);
    EXPECT_EQ(ArrowPosition(s, -5, false), 0);
    EXPECT_EQ(ArrowPosition(s, 1e7, false), 2);
    EXPECT_EQ(ArrowPosition(s, 2e7, false), 2);
    EXPECT_EQ(ArrowPosition(s, 0, true), 1); // a wrapping spin never greys
    s.MinValue = 0.01;
    s.MaxValue = 1;
    s.Step = 0.01;
    EXPECT_EQ(ArrowPosition(s, 0.01 + 1e-12, false), 0); // rounding at the end counts as the end
    EXPECT_EQ(ArrowPosition(s, 0.3 * 3 + 0.1, false), 2);
    EXPECT_EQ(ArrowPosition(s, 0.5, false), 1);
    s.MinValue = 10; // a reversed range greys the same ends
    s.MaxValue = 0;
    EXPECT_EQ(ArrowPosition(s, 10, false), 2);
    EXPECT_EQ(ArrowPosition(s, 0, false), 0);
}

TEST(NumSpinRules, TextThatIsNoFiniteNumberReadsAsZero) {
    EXPECT_DOUBLE_EQ(ParseNumSpinText("  225abc"), 225);
    for (const char* text : {"", "abc", "nan", "inf", "-infinity"})
        EXPECT_DOUBLE_EQ(ParseNumSpinText(text), 0) << text;
}

TEST(NumSpinRules, ClicksStopOrWrapAtTheEnds) {
    NumSpinSettings s; // 0..100 step 1
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(s, 100, 1, false), 100);
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(s, 100, 1, true), 0);
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(s, 0, -1, false), 0);
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(s, 0, -1, true), 100);
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(s, 41, 1, false), 42);
    // Inside the tolerance a value just past the end is kept, not wrapped.
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(s, 99.00000001, 1, true), 100.00000001);

    NumSpinSettings intensity;
    intensity.MaxValue = 1;
    intensity.Step = 0.01;
    double v = 0.95;
    for (int i = 0; i < 10; ++i)
        v = NumSpinValueAfterDelta(intensity, v, 1, false);
    EXPECT_DOUBLE_EQ(v, 1.0);

    // A value typed outside the range takes its nearest end first, whichever arrow, wrapping or not.
    NumSpinSettings latitude;
    latitude.MaxValue = 90;
    latitude.Step = 0.01;
    for (bool wrapping : {false, true}) {
        EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(latitude, 95, -1, wrapping), 90);
        EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(latitude, 95, 1, wrapping), 90);
        EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(latitude, -3, 1, wrapping), 0);
        EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(latitude, -3, -1, wrapping), 0);
    }

    NumSpinSettings still;
    still.Step = 0;
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(still, 37, 1, false), 37);
}

TEST(NumSpinRules, TextThatStartsNoNumberReadsAsZero) {
    EXPECT_DOUBLE_EQ(ParseNumSpinText("abc"), 0);
    EXPECT_DOUBLE_EQ(ParseNumSpinText(""), 0);
    EXPECT_DOUBLE_EQ(ParseNumSpinText("12.5 deg"), 12.5);
    NumSpinSettings s;
    EXPECT_DOUBLE_EQ(NumSpinValueAfterDelta(s, ParseNumSpinText("abc"), 1, false), s.Step);
}

} // namespace
