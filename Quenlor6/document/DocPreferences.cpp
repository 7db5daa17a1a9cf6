/*
 * Answers preference and named-legend lookups through one atomic pointer to settings that the
 * application owns and must keep alive while they are in use.
 */
#include "Quenlor6/document/DocPreferences.h"

#include <atomic>

namespace {
std::atomic<const DocumentSettings*> currentSettings{nullptr};
}

void SetDocumentSettings(const DocumentSettings* settings) {
    currentSettings = settings;
}

const DocumentSettings* GetDocumentSettings() {
    return currentSettings.load();
}

CThemePreference GetDocThemePreference(int layerType) {
    const DocumentSettings* settings = currentSettings.load();
    // Types 0 to 50 index the table; others, such as -1 or 51, get a default record carrying the
    // requested type.
    if (settings && layerType >= 0 && layerType < static_cast<int>(std::size(settings->ThemePrefs)))
        return settings->ThemePrefs[layerType];
    CThemePreference pref;
    pref.LayerType = layerType;
    return pref;
}

const CPredefinedThemeLegend* FindDocPredefinedLegend(int layerType, const std::string& name) {
    // Loaded once, so the whole search uses the same settings even if another thread installs new
    // ones. The legend returned still belongs to them.
    const DocumentSettings* settings = currentSettings.load();
    if (!settings)
        return nullptr;
    for (const auto& legend : settings->PredefinedLegends)
        if (legend && legend->LayerType == layerType && legend->Name == name)
            return legend.get();
    return nullptr;
}
