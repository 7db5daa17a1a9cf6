/*
 * Formats and parses numbers so that '.' is the decimal point whatever locale the process uses.
 * The printf and scanf calls end in FormatV and CScanV, which switch the calling thread to the C
 * locale for the length of one call. Whole-text parsing goes through ParseWhole and
 * std::from_chars, which never consults a locale, while the atof-like calls hand the C locale to
 * the strto functions directly.
 */
#include "platform/core/CFormat.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace platform {

namespace {

// Created on the first call and kept for the life of the process, so a scope on any thread can use
// it without freeing it.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// uselocale is per thread, so this never disturbs other threads or the UI's locale.
class CLocaleScope {
public:
    CLocaleScope() : previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous); }
    // A copy would put the previous locale back a second time, possibly in the middle of another
    // scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous;
};

// A fixed set, unlike isspace, so the result depends on no locale and a negative char is harmless.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

template <typename T> bool ParseWhole(std::string_view text, T& value) {
    text = Trim(text);
    // from_chars rejects a leading '+', so it is removed here. The second test keeps "+-5" from
    // then being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return false;
    }
    if (text.empty())
        return false;
    T parsed{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Both trailing text ("12abc") and a number out of range (3000000000 for an int) fail here,
    // before value is touched.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

std::string FormatV(const char* fmt, va_list args) {
    CLocaleScope scope;
    char small[256];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (length < 0)
        return {};
    // The length leaves out the terminating zero: 255 characters still fit in the 256 bytes, 256
    // take the heap buffer.
    if (static_cast<size_t>(length) < sizeof small)
        return std::string(small, static_cast<size_t>(length));
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string result = FormatV(fmt, args);
    va_end(args);
    return result;
}

int CScanV(const char* text, const char* fmt, va_list args) {
    CLocaleScope scope;
    return std::vsscanf(text, fmt, args);
}

int CScan(const std::string& text, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int result = CScanV(text.c_str(), fmt, args);
    va_end(args);
    return result;
}

int CScan(const char* text, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int result = CScanV(text, fmt, args);
    va_end(args);
    return result;
}

std::string ExactDecimal(double value) {
    // The longest fixed form of a double (about 330 characters) fits.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (error != std::errc())
        return Format("%.17g", value);
    return std::string(text, end);
}

// With "%.0f", 30 stays "30", but 30.5 reads back as a different number and so becomes "30.5". NaN
// never equals itself, hence the separate test for values that are not finite.
std::string FormatExact(const char* fmt, double value) {
    const std::string text = Format(fmt, value);
    double back = 0;
    if (!std::isfinite(value) || (ToDouble(text, back) && back == value))
        return text;
    return ExactDecimal(value);
}

bool ToDouble(std::string_view text, double& value) {
    return ParseWhole(text, value);
}

bool ToInt(std::string_view text, int& value) {
    return ParseWhole(text, value);
}

bool ToInt64(std::string_view text, long long& value) {
    return ParseWhole(text, value);
}

double CAtof(std::string_view text) {
    // A string_view need not end in a zero, which strtod_l relies on, so the text is copied first.
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

int CAtoi(std::string_view text) {
    std::string copy(text);
    // Where long is wider than int, a plain cast would wrap; clamping turns "3000000000" into
    // INT_MAX.
    long value = strtol_l(copy.c_str(), nullptr, 10, CLocale());
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int ScanDoubles(std::string_view text, double* values, int maxCount) {
    int count = 0;
    while (count < maxCount) {
        while (!text.empty() && IsSpace(text.front()))
            text.remove_prefix(1);
        size_t end = 0;
        while (end < text.size() && !IsSpace(text[end]))
            ++end;
        // A token must be a number as a whole: "1 2 3x" gives 2, and values[2] is left as it was.
        if (end == 0 || !ToDouble(text.substr(0, end), values[count]))
            break;
        ++count;
        text.remove_prefix(end);
    }
    return count;
}

} // namespace platform
