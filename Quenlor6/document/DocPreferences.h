#pragma once
// What the document reads of the application's preferences: the default legend of each grid layer
// type and the named legends. The application installs its settings at start-up; until then
// (tools, tests) built-in defaults answer.

#include "Quenlor6/document/Preferences.h"

#include <memory>
#include <string>
#include <vector>

// The part of the application's settings the document reads (the application's settings are
// one of these).
struct DocumentSettings {
    double VectorExaggeration = 1.0; // not stored
    CVectorPreferences VectorPrefs;
    CWindVectorPreferences WindVectorPrefs[WindVectorKindCount];
    CThemePreference ThemePrefs[51];
    std::vector<std::unique_ptr<CPredefinedThemeLegend>> PredefinedLegends;
    std::vector<std::unique_ptr<CPredefinedWVThemeLegend>> PredefinedWVLegends;
};

// Not owned; null restores the built-in defaults.
void SetDocumentSettings(const DocumentSettings* settings);
// The installed settings, or null.
const DocumentSettings* GetDocumentSettings();

// The preference of a layer type (a default record of that type when none is installed).
CThemePreference GetDocThemePreference(int layerType);
// The first named legend of the layer type with exactly that name, else null.
const CPredefinedThemeLegend* FindDocPredefinedLegend(int layerType, const std::string& name);
