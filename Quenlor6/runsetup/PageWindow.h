#pragma once
// What the rules of a sheet page need of the page's window. A page's window is built the first
// time the page is shown; until then the rules answer from the run's stored settings.

#include "platform/core/CFormat.h"

#include <string>

class PageWindow {
public:
    virtual ~PageWindow() = default;
    // Controls into the page values; false after a value was refused (its message shown).
    virtual bool ExchangeIn() = 0;
    // Page values and control states into the controls.
    virtual void ExchangeOut() = 0;
};

// Messages of the typed-value checks, the same on every page.
inline constexpr const char* EnterIntegerText = "Please enter an integer.";
inline constexpr const char* EnterNumberText = "Please enter a number.";
// "Please enter an integer between %d and %d."
inline constexpr const char* IntegerRangeFormat = "Please enter an integer between %d and %d.";
inline constexpr const char* NumberRangeFormat = "Please enter a number between %g and %g.";

// A decimal field refused a fraction where a run takes it whole: why, then the integer range.
inline std::string WholeRangeText(const char* why, int minimum, int maximum) {
    return std::string(why) + " " + platform::Format(IntegerRangeFormat, minimum, maximum);
}
