/*
 * Works out the starting values of the contour dialog from a value range, checks what the user
 * enters, and formats and stores contour properties. The checks return a message, with an empty
 * string meaning accepted, and Store relies on its caller having run the title check first.
 */
#include "Quenlor6/themes/ContourDialogRules.h"

#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/DashedLine.h"

#include "platform/core/CFormat.h"

#include <algorithm>
#include <cmath>

ContourDialogSetup ContourDialogRules::Setup(double smallest, double largest) {
    ContourDialogSetup s;
    const double r = largest - smallest;
    const double b = std::log10(r);
    double interval = 0.01;
    // The interval is a power of ten near the size of the range: 500 has b = 2.7 and gives 100,
    // 200 has b = 2.3 and gives 10, 5 gives 1 and 2 gives 0.1.
    if (b > 1) {
        const double d = std::floor(b);
        interval = b - d < 0.5 ? std::pow(10.0, d - 1) : std::pow(10.0, d);
    } else if (b > 0.5) {
        interval = 1;
    } else if (b > 0) {
        interval = 0.1;
    }
    // Only very small ranges get here with too large an interval: for 0.01 the default 0.01
    // becomes 0.001.
    if (interval >= r / 2)
        interval = r / 10;
    const char* rangeFormat = "%.2f";
    if (interval > 10) {
        interval = std::trunc(interval);
        rangeFormat = "%.0f";
    }
    s.interval = interval;
    s.smallestText = platform::Format(rangeFormat, smallest);
    s.largestText = platform::Format(rangeFormat, largest);
    s.intervalDecimals = interval > 10 ? 0 : 2;
    s.intervalMin = std::max(r / 100, 0.01);
    s.intervalMax = std::max(r / 2, 0.1);
    s.intervalStep = std::max(interval / 10, 0.01);
    s.offsetMin = 0;
    s.offsetMax = r / 2;
    s.offsetStep = 1;
    return s;
}

std::string ContourDialogRules::Check(double interval, double offset, double smallest, double largest) {
    const double r = largest - smallest;
    // The negated comparison also refuses NaN. Half the range itself is still accepted: 50 for
    // values from 0 to 100.
    if (!(interval > 0) || interval > r / 2)
        return "Invalid contour interval!";
    if (offset < 0)
        return "Invalid offset from zero!";
    return {};
}

std::string ContourPropertiesRules::IntervalText(float interval) {
    const double v = interval;
    if (v == std::trunc(v))
        return platform::Format("%.0f", v);
    std::string text = platform::Format("%f", v);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    // 2.5 is cut from "2.500000" to "2.5"; a fraction too small for six decimals leaves "0.",
    // which loses its point here.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string ContourPropertiesRules::Check(const std::string& title) {
    return title.empty() ? "Title can not be blank." : std::string();
}

void ContourPropertiesRules::Store(CContourTheme& theme, const std::string& title, bool visible,
                                   const std::string& widthText, const std::string& styleName,
                                   uint32_t colour) {
    theme.Name = title;
    theme.Visible = visible ? 1 : 0;
    theme.LineWidth = platform::CAtoi(widthText);
    theme.LineStyle = DashStyleFromName(styleName);
    theme.Color = colour;
}
