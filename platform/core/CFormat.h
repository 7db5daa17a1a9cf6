#pragma once
// printf/scanf and number conversions in the C locale, whatever locale the UI runs in:
// every number in a file uses '.' as the decimal point and no grouping.

#include <cstdarg>
#include <string>
#include <string_view>

namespace platform {

// printf-style formatting in the C locale.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// A number with as many digits as read back to the same value, never in exponent form: "30.5",
// "30", "0.0000001".
std::string ExactDecimal(double value);
// The number by fmt (one double conversion, such as "%.0f") when that reads back to the same value,
// else ExactDecimal: a file keeps its usual look and never a value rounded on the way.
std::string FormatExact(const char* fmt, double value);

// sscanf in the C locale; returns the number of fields assigned (EOF when the text ended first).
int CScan(const std::string& text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
int CScan(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
int CScanV(const char* text, const char* fmt, va_list args) __attribute__((format(scanf, 2, 0)));

// Whole-text conversions: leading and trailing white space is allowed, anything else is not.
// On failure the value is left unchanged and false is returned.
bool ToDouble(std::string_view text, double& value);
bool ToInt(std::string_view text, int& value);
bool ToInt64(std::string_view text, long long& value);

// atof/atoi in the C locale: the longest leading number, 0 when there is none.
double CAtof(std::string_view text);
int CAtoi(std::string_view text);

// Reads up to maxCount white-space separated numbers from the start of text; returns how many
// were read before the first token that is not a number.
int ScanDoubles(std::string_view text, double* values, int maxCount);

} // namespace platform
