/*
 * Turns the code held in a cell value into a class name and joins that name to the formatted
 * value. Crown fire names are built in, while fuel model names come from a function that must be
 * installed first; until then those classes show their value alone.
 */
#include "Quenlor6/themes/ThemeClassNames.h"

#include <cmath>

namespace {

constexpr int FuelModelLayer = 3;
constexpr int CrownFireActivityLayer = 15;

std::function<std::string(int)>& FuelModelNamer() {
    static std::function<std::string(int)> namer;
    return namer;
}

} // namespace

void SetFuelModelClassNamer(std::function<std::string(int code)> namer) {
    FuelModelNamer() = std::move(namer);
}

std::string ThemeClassName(int layerType, float value) {
    // The negated comparison also turns away NaN, and the upper limit keeps the cast to int in
    // range.
    if (!(value >= 0.0f) || value != std::floor(value) || value > 100000.0f)
        return {};
    const int code = static_cast<int>(value);
    if (layerType == CrownFireActivityLayer) {
        static const char* const names[] = {"Unburned", "Surface Fire", "Passive Crown Fire",
                                            "Active Crown Fire"};
        return code <= 3 ? names[code] : std::string();
    }
    if (layerType == FuelModelLayer && FuelModelNamer())
        return FuelModelNamer()(code);
    return {};
}

std::string ThemeClassLabel(int layerType, float value, const std::string& valueText) {
    const std::string name = ThemeClassName(layerType, value);
    if (name.empty())
        return valueText;
    std::string text = valueText;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + " " + name;
}
