/*
 * Does the arithmetic of a numeric spin control with plain functions that keep no state. For an
 * arrow click, the buddy's text goes through ParseNumSpinText, NumSpinValueAfterDelta and
 * BuddyTextOfValue, and ArrowPosition then says which arrow stays live. The range checks share one
 * tolerance, so stepping and greying agree on where an end lies. Printing and parsing follow the C
 * runtime's locale, so DecimalPoint in the settings must match that locale or trailing zeros stay.
 */
#include "Quenlor6/common/NumSpinRules.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char CurrentDecimalPoint() {
    const lconv* conv = std::localeconv();
    return conv && conv->decimal_point && conv->decimal_point[0] ? conv->decimal_point[0] : '.';
}

namespace {

// Rounding at the ends of a range must neither grey an arrow early nor leave it live.
double EndTolerance(double value, double limit) {
    // The slack is a billionth of the larger operand but at least 1e-9, so an end at 0 has some
    // too. At 5000 it is 0.000005.
    return std::max(1e-9, std::fabs(std::max(value, limit)) * 1e-9);
}

} // namespace

int ArrowPosition(const NumSpinSettings& s, double value, bool wrap) {
    if (wrap || std::isnan(value))
        return 1;
    const double low = std::min(s.MinValue, s.MaxValue);
    const double high = std::max(s.MinValue, s.MaxValue);
    // A value beyond an end counts as being at it. The low test comes first, so a range whose ends
    // coincide gives 0.
    if (value - low <= EndTolerance(value, low))
        return 0;
    if (high - value <= EndTolerance(value, high))
        return ArrowPositionCount;
    return 1;
}

namespace {

std::string Print(const char* format, double value) {
    char buffer[512];
    // Longer output, such as from a format with width 600, is cut to the buffer.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

void CutTrailingZeros(std::string& text, char decimalPoint) {
    // Without a decimal point the zeros carry value: "100" must not become "1", while "2.500"
    // becomes "2.5" and "3.000" becomes "3".
    if (text.find(decimalPoint) == std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == decimalPoint)
        text.pop_back();
}

} // namespace

std::string FormatNumSpinValue(const NumSpinSettings& s, double value) {
    if (s.Decimals < 0)
        return Print("%g", value);
    const int decimals = std::min(s.Decimals, 60);
    // "%g" decides the notation and Decimals the digits: 1234567 with 2 decimals has an exponent
    // under "%g", so it prints as "1.23e+06".
    const bool exponent = Print("%g", value).find('e') != std::string::npos;
    const std::string format = std::string("%.") + std::to_string(decimals) + (exponent ? "e" : "f");
    std::string text = Print(format.c_str(), value);
    if (!s.TrimZeros)
        return text;
    if (exponent) {
        const size_t e = text.find('e');
        // Trimming the whole text would eat the exponent's zeros; this way "1.50e+10" becomes
        // "1.5e+10".
        std::string mantissa = text.substr(0, e);
        const std::string tail = e == std::string::npos ? std::string() : text.substr(e);
        CutTrailingZeros(mantissa, s.DecimalPoint);
        return mantissa + tail;
    }
    CutTrailingZeros(text, s.DecimalPoint);
    return text;
}

bool IsSingleNumberFormat(const std::string& format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]))
            ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        // A '*' width or precision also ends here, since it would take a second argument that
        // Print does not pass.
        if (i >= format.size() || !std::strchr("feEgG", format[i]))
            return false;
        ++conversions;
    }
    return conversions == 1 && format.size() < 256;
}

std::string BuddyTextOfValue(const NumSpinSettings& s, double value) {
    // The format comes from code, but one with a wrong conversion would read garbage: such a
    // format falls back to the decimals rule.
    if (!s.FormatText.empty() && IsSingleNumberFormat(s.FormatText))
        return Print(s.FormatText.c_str(), value);
    return FormatNumSpinValue(s, value);
}

double ParseNumSpinText(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    // "nan" and "inf" are no value an arrow could step from.
    return std::isfinite(value) ? value : 0.0;
}

double NumSpinValueAfterDelta(const NumSpinSettings& s, double current, int delta, bool wrap) {
    // A typed value outside the range first comes back to its nearest end: a step from there
    // would go further out.
    const double low = std::min(s.MinValue, s.MaxValue), high = std::max(s.MinValue, s.MaxValue);
    if (low - current > EndTolerance(current, low))
        return low;
    if (current - high > EndTolerance(current, high))
        return high;
    double value = current + delta * s.Step;
    if (delta < 0) {
        // A result within the tolerance is kept as it is. In 0 to 100 with step 1, going up from
        // 99.5 gives 100.5, which becomes 100, or 0 when wrapping.
        if (s.MinValue - value > EndTolerance(value, s.MinValue))
            value = wrap ? s.MaxValue : s.MinValue;
    } else {
        if (value - s.MaxValue > EndTolerance(value, s.MaxValue))
            value = wrap ? s.MinValue : s.MaxValue;
    }
    return value;
}
