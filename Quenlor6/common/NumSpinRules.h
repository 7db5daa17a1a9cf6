#pragma once
// The arithmetic of the numeric spin control: integer positions of a real-valued range, the
// text of a value and the value after an arrow click. The wx control only binds these.

#include <string>

struct NumSpinSettings {
    double MinValue = 0.0;
    double MaxValue = 100.0;
    double Step = 1.0;
    int Decimals = -1; // -1: "%g"
    std::string FormatText;
    bool TrimZeros = true;
    char DecimalPoint = '.';
};

// The decimal point of the C runtime's current locale (its first character).
char CurrentDecimalPoint();

// The value lives in the buddy's text, never in the arrows' integer position: the arrows only
// run 0..2 so the toolkit greys "-" at the lowest value (0) and "+" at the highest (2), and
// leaves both live in between (1). An arrow step starts from the typed text, so ranges of any
// size and any step work alike.
inline constexpr int ArrowPositionCount = 2;
int ArrowPosition(const NumSpinSettings& settings, double value, bool wrap);

// Text of a value by the decimals rule (FormatText is not looked at).
std::string FormatNumSpinValue(const NumSpinSettings& settings, double value);
// Text the buddy shows: FormatText when it is a usable format for one number, else the rule.
std::string BuddyTextOfValue(const NumSpinSettings& settings, double value);
// A printf format with exactly one floating conversion (f, e, E, g, G) and nothing else to fill.
bool IsSingleNumberFormat(const std::string& format);

// The buddy's text as a number: the longest leading number, 0 when the text starts none.
double ParseNumSpinText(const std::string& text);

// The value after a click with position change delta, kept in range (or wrapped) with a
// relative tolerance so rounding at the ends does not wrap or stop early.
double NumSpinValueAfterDelta(const NumSpinSettings& settings, double current, int delta, bool wrap);
