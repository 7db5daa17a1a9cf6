/*
 * Builds the sheet's page table once, on the first call, and hands out the same list afterwards,
 * so the returned reference stays valid while the program runs.
 */
#include "Quenlor6/preferences/PreferencesSheetPages.h"

#include "Quenlor6/settings/AppServices.h"

const std::vector<PreferencesPageInfo>& PreferencesSheetPages() {
    static const std::vector<PreferencesPageInfo> pages = [] {
        std::vector<PreferencesPageInfo> list = {
            {PreferencesPageKind::Application, 0, "Application"},
            {PreferencesPageKind::Theme, 10, "Generic Grid"},
            {PreferencesPageKind::Vector, 0, "Vector Themes"},
            {PreferencesPageKind::WindVector, 0, "Wind Vectors"},
            {PreferencesPageKind::WindVector, 1, "Spread Vectors"},
            {PreferencesPageKind::WindVector, 2, "Max Spot Vectors"},
        };
        // Types 0 to 50 less the three left out give 48 pages after the six fixed ones; type 10
        // already stands second in the list.
        for (int type = 0; type <= 50; ++type)
            if (type != 10 && type != 29 && type != 30)
                list.push_back({PreferencesPageKind::Theme, type, AppServices::GetThemeTypeName(type)});
        return list;
    }();
    return pages;
}
