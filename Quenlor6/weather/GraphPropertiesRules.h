#pragma once
// The rules of the "WXS Graph Properties" dialog without its window: what its lists and colour
// buttons show of the weather-graph settings, and what Apply stores from them.

#include "Quenlor6/weather/WxGraphSettings.h"

#include <cstdint>
#include <string>
#include <vector>

struct GraphPropertiesState {
    // Colour buttons: a colour, or a value above 0xFFFFFF for the automatic entry.
    uint32_t varColor[5] = {};
    uint32_t hLineColor[5] = {};
    uint32_t vLineColor = 0;
    // The texts shown in the edit fields of the combo boxes ("" without a selection).
    std::string widthText[4];
    std::string styleText[5];
    std::string hatchText;
    std::string vLineOptionText;
    std::string vLineWidthText;
};

// The items of the lists, in table order.
std::vector<std::string> GraphWidthItems();
std::vector<std::string> GraphLineStyleItems();
std::vector<std::string> GraphHatchItems();
std::vector<std::string> GraphVerticalLineItems();

// The first item that begins with the text, ignoring case; "" when none does.
std::string SelectGraphListText(const std::vector<std::string>& items, const std::string& text);

GraphPropertiesState LoadGraphProperties(const CWxGraphSettings& settings);
void ApplyGraphProperties(const GraphPropertiesState& state, CWxGraphSettings& settings);
