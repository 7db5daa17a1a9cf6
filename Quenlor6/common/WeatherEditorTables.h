#pragma once
// Choices of the weather-stream editor's bulk edit and graph.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* ArithmeticOperatorNames[4] = {"+", "-", "/", "*"};

inline constexpr const char* ComparisonOperatorNames[5] = {"<", "<=", "=", ">=", ">"};

inline constexpr const char* WeatherVariableNames[6] = {
    "Temperature", "RH", "Precipitation", "Wind Speed", "Wind Direction", "Cloud Cover"};

struct CodeName {
    int32_t code;
    const char* name;
};

// Hatch codes are hatch-brush styles; -1 is a solid brush. Position and code differ for the last two.
inline constexpr CodeName HatchStyleNames[7] = {
    {-1, "Solid"},         {0, "Horizontal Hatch"},     {1, "Vertical Hatch"}, {2, "Upward Hatch"},
    {3, "Downward Hatch"}, {5, "Diagonal Cross Hatch"}, {4, "Cross Hatch"}};

// Pen styles.
inline constexpr CodeName GraphLineStyleNames[5] = {
    {0, "Solid"}, {1, "Dash"}, {2, "Dot"}, {3, "DashDot"}, {4, "DashDotDot"}};

inline constexpr CodeName VerticalLineOptionNames[3] = {{0, "None"}, {1, "Each Record"}, {2, "Daily"}};

// Name of a code in a list; empty when the list has no such code.
template <std::size_t N> std::string NameOfCode(const CodeName (&list)[N], int32_t code) {
    for (const CodeName& entry : list)
        if (entry.code == code)
            return entry.name;
    return {};
}

// Code of a name (compared exactly); fallback when the list has no such name.
template <std::size_t N>
int32_t CodeOfName(const CodeName (&list)[N], std::string_view name, int32_t fallback = -1) {
    for (const CodeName& entry : list)
        if (name == entry.name)
            return entry.code;
    return fallback;
}

// Axis captions of the graph panes, by quantity and unit system.
enum class WxGraphQuantity { Temperature, RelativeHumidity, WindSpeed, CloudCover, Precipitation };

struct WxGraphCaption {
    WxGraphQuantity quantity;
    const char* english;
    const char* metric;
};

inline constexpr WxGraphCaption WxGraphCaptions[5] = {
    {WxGraphQuantity::Temperature, "Temperature (F)", "Temperature (C)"},
    {WxGraphQuantity::RelativeHumidity, "RH", "RH"},
    {WxGraphQuantity::WindSpeed, "Wind Speed (mph)", "Wind Speed (km/h)"},
    {WxGraphQuantity::CloudCover, "Cloud Cover", "Cloud Cover"},
    {WxGraphQuantity::Precipitation, "Precipitation (in)", "Precipitation (mm)"},
};

// Caption for a quantity; unit code 1 is Metric, anything else English.
inline const char* WxGraphCaptionFor(WxGraphQuantity quantity, int32_t units) {
    for (const WxGraphCaption& caption : WxGraphCaptions)
        if (caption.quantity == quantity)
            return units == 1 ? caption.metric : caption.english;
    return "";
}
