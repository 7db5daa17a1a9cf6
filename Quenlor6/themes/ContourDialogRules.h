#pragma once
// The rules of the two contour dialogs, apart from their controls: the contour dialog's default
// interval, ranges and checks, and the properties dialog's texts and checks.

#include <cstdint>
#include <string>

class CContourTheme;

// "Contouring": the interval and offset fields of a value range (display units).
struct ContourDialogSetup {
    double interval = 0;
    std::string smallestText, largestText; // read-only range fields
    int intervalDecimals = 2;
    double intervalMin = 0, intervalMax = 0, intervalStep = 0;
    double offsetMin = 0, offsetMax = 0, offsetStep = 1; // 2 decimals
};

class ContourDialogRules {
public:
    // smallest and largest are the theme's values in display units.
    static ContourDialogSetup Setup(double smallest, double largest);
    // The message that keeps the dialog open, or empty when the values are accepted.
    static std::string Check(double interval, double offset, double smallest, double largest);
};

// "Contour Properties".
class ContourPropertiesRules {
public:
    // "%f" without its trailing zeros when the value has a fraction, else "%.0f".
    static std::string IntervalText(float interval);
    // The message that keeps the dialog open, or empty.
    static std::string Check(const std::string& title);
    // Stores the dialog's values into the theme (after a successful Check).
    static void Store(CContourTheme& theme, const std::string& title, bool visible,
                      const std::string& widthText, const std::string& styleName, uint32_t colour);
};
