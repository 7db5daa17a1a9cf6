/*
 * Keeps a selected theme type, the legends listed for it and a selected row, and adds, edits or
 * deletes legends in the application's settings. SelectType must run first: it fills Items with
 * raw pointers to legends that the settings lists own, and it clears the selection, so the caller
 * sets Selection before Edit or Delete. AddNew and Edit finish by calling SelectType again to
 * rebuild the rows from the lists, while Delete removes its row itself.
 */
#include "Quenlor6/preferences/PredefinedLegendsRules.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <memory>

namespace {

void Say(const char* text) {
    platform::GetUi().Message(text);
}

} // namespace

PredefinedLegendsRules::PredefinedLegendsRules(DocumentSettings& appSettings) : settings(appSettings) {}

std::vector<std::pair<std::string, int>> PredefinedLegendsRules::ThemeTypes() {
    // Gives 52 entries: 51 grid types less two, plus three vector kinds. The stable sort leaves
    // types with equal names in number order.
    std::vector<std::pair<std::string, int>> types;
    for (int type = 0; type <= 50; ++type)
        if (type != 29 && type != 30)
            types.emplace_back(GetLayerTypeName(type), type);
    types.emplace_back("Wind Vectors", 51);
    types.emplace_back("Spread Vectors", 52);
    types.emplace_back("Spot Vectors", 53);
    std::stable_sort(types.begin(), types.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return types;
}

// Types above 50 are vector kinds stored from 0, so 52 lists the legends of Kind 1. A negative
// type leaves the list empty.
void PredefinedLegendsRules::SelectType(int type) {
    Type = type;
    Items.clear();
    Selection = -1;
    if (type > 50) {
        for (const auto& legend : settings.PredefinedWVLegends)
            if (legend && legend->Kind + 51 == type)
                Items.push_back({1, nullptr, legend.get(), legend->Name});
    } else if (type >= 0) {
        for (const auto& legend : settings.PredefinedLegends)
            if (legend && legend->LayerType == type)
                Items.push_back({0, legend.get(), nullptr, legend->Name});
    }
}

bool PredefinedLegendsRules::AddNew(const Editors& editors) {
    if (Type < 0) {
        Say(SelectThemeTypeError);
        return false;
    }
    bool added = false;
    if (Type <= 50) {
        auto legend = std::make_unique<CPredefinedThemeLegend>();
        legend->LayerType = Type;
        CTheme blank;
        blank.LayerType = Type;
        // A cancelled name prompt goes back to the editor with the same legend object; cancelling
        // the editor ends the loop, and the legend is destroyed with its pointer. The break is
        // required after the move, because legend is then null.
        while (editors.EditGrid && editors.EditGrid(blank, *legend)) {
            if (const std::optional<std::string> name = editors.AskName ? editors.AskName() : std::nullopt) {
                legend->Name = *name;
                settings.PredefinedLegends.push_back(std::move(legend));
                added = true;
                break;
            }
        }
    } else {
        auto legend = std::make_unique<CPredefinedWVThemeLegend>();
        legend->Kind = Type - 51;
        CWindVectorTheme blank;
        blank.Kind = Type - 51;
        while (editors.EditWind && editors.EditWind(blank, *legend)) {
            if (const std::optional<std::string> name = editors.AskName ? editors.AskName() : std::nullopt) {
                legend->Name = *name;
                settings.PredefinedWVLegends.push_back(std::move(legend));
                added = true;
                break;
            }
        }
    }
    SelectType(Type);
    return added;
}

bool PredefinedLegendsRules::Edit(const Editors& editors) {
    if (!EditEnabled()) {
        Say(SelectLegendError);
        return false;
    }
    // A copy, because SelectType below clears Items. The editor works through the pointer on the
    // stored legend itself.
    const PredefinedLegendItem item = Items[static_cast<size_t>(Selection)];
    bool ok = false;
    if (item.Grid) {
        CTheme blank;
        blank.LayerType = item.Grid->LayerType;
        ok = editors.EditGrid && editors.EditGrid(blank, *item.Grid);
    } else if (item.Wind) {
        CWindVectorTheme blank;
        blank.Kind = item.Wind->Kind;
        ok = editors.EditWind && editors.EditWind(blank, *item.Wind);
    }
    SelectType(Type);
    return ok;
}

bool PredefinedLegendsRules::Delete() {
    if (!EditEnabled()) {
        Say(SelectLegendError);
        return false;
    }
    const PredefinedLegendItem item = Items[static_cast<size_t>(Selection)];
    if (platform::GetUi().Message(platform::Format("Delete legend \"%s\"?", item.Name.c_str()), "Quenlor6",
                                  platform::MsgButtons::YesNo,
                                  platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return false;
    // Matches by address, so another legend with the same name and type stays. Erasing destroys
    // the legend, so the row holding its pointer must go too.
    if (item.Grid)
        std::erase_if(settings.PredefinedLegends, [&](const auto& p) { return p.get() == item.Grid; });
    else
        std::erase_if(settings.PredefinedWVLegends, [&](const auto& p) { return p.get() == item.Wind; });
    Items.erase(Items.begin() + Selection);
    Selection = -1;
    return true;
}
