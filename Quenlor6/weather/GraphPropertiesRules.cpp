/*
 * Translates the weather-graph settings into list texts and colours, and back again. Loading turns
 * each stored code into a name and picks the list item that fits it; applying looks the texts up
 * in the same name tables and replaces automatic colours with the defaults kept in the settings.
 */
#include "Quenlor6/weather/GraphPropertiesRules.h"

#include "Quenlor6/common/WeatherEditorTables.h"
#include "platform/core/CFormat.h"

#include <strings.h>

namespace {

// The array size is deduced from the table, so a new table entry appears in its list without a
// change here.
template <std::size_t N> std::vector<std::string> Names(const CodeName (&list)[N]) {
    std::vector<std::string> names;
    for (const CodeName& entry : list)
        names.emplace_back(entry.name);
    return names;
}

// An empty text means no selection and is stored as width 1. A stored width of 7 has no list item,
// so it loads as "" and becomes 1 when applied.
int WidthOf(const std::string& text) {
    return text.empty() ? 1 : platform::CAtoi(text);
}

// White, 0xFFFFFF, still counts as a chosen colour; only larger values select the automatic one.
uint32_t ColourOf(uint32_t chosen, uint32_t automatic) {
    return chosen > 0xFFFFFF ? automatic : chosen;
}

} // namespace

std::vector<std::string> GraphWidthItems() {
    return {"1", "2", "3", "4", "5"};
}
std::vector<std::string> GraphLineStyleItems() {
    return Names(GraphLineStyleNames);
}
std::vector<std::string> GraphHatchItems() {
    return Names(HatchStyleNames);
}
std::vector<std::string> GraphVerticalLineItems() {
    return Names(VerticalLineOptionNames);
}

// Only as many characters as the text has are compared. An empty text therefore takes the first
// item, while "12" finds nothing among the widths.
std::string SelectGraphListText(const std::vector<std::string>& items, const std::string& text) {
    for (const std::string& item : items)
        if (strncasecmp(item.c_str(), text.c_str(), text.size()) == 0)
            return item;
    return {};
}

GraphPropertiesState LoadGraphProperties(const CWxGraphSettings& s) {
    GraphPropertiesState state;
    for (int i = 0; i < 5; ++i) {
        // A code without a name is shown as "Solid", so applying the untouched state then stores
        // the code of "Solid".
        std::string style = NameOfCode(GraphLineStyleNames, s.HLineStyle[i]);
        state.styleText[i] = SelectGraphListText(GraphLineStyleItems(), style.empty() ? "Solid" : style);
        state.varColor[i] = s.VarColor[i];
        state.hLineColor[i] = s.HLineColor[i];
    }
    const std::string hatch = NameOfCode(HatchStyleNames, s.PrecipHatch);
    state.hatchText = SelectGraphListText(GraphHatchItems(), hatch.empty() ? "Solid" : hatch);
    // There are four widths against five colours and line styles, so this loop has its own bound.
    for (int i = 0; i < 4; ++i)
        state.widthText[i] = SelectGraphListText(GraphWidthItems(), platform::Format("%d", s.VarWidth[i]));
    const std::string option = NameOfCode(VerticalLineOptionNames, s.VLineOption);
    state.vLineOptionText =
        SelectGraphListText(GraphVerticalLineItems(), option.empty() ? "Each Record" : option);
    state.vLineColor = s.VLineColor;
    state.vLineWidthText = SelectGraphListText(GraphWidthItems(), platform::Format("%d", s.VLineWidth));
    return state;
}

void ApplyGraphProperties(const GraphPropertiesState& state, CWxGraphSettings& s) {
    for (int i = 0; i < 5; ++i)
        s.VarColor[i] = ColourOf(state.varColor[i], s.DefaultVarColor[i]);
    s.PrecipHatch = CodeOfName(HatchStyleNames, state.hatchText, -1);
    for (int i = 0; i < 4; ++i)
        s.VarWidth[i] = WidthOf(state.widthText[i]);
    for (int i = 0; i < 5; ++i) {
        s.HLineColor[i] = ColourOf(state.hLineColor[i], s.DefaultHLineColor[i]);
        s.HLineStyle[i] = CodeOfName(GraphLineStyleNames, state.styleText[i], 0);
    }
    s.VLineOption = CodeOfName(VerticalLineOptionNames, state.vLineOptionText, 1);
    s.VLineWidth = WidthOf(state.vLineWidthText);
    s.VLineColor = ColourOf(state.vLineColor, s.DefaultVLineColor);
}
