#pragma once
// What the document reads of the application's preferences: the default legend of each grid layer
// type and the named legends. The application installs its settings at start-up; until then
// (tools, tests) built-in defaults answer.

#include "Quenlor6/document/Preferences.h"

#include <string>

class AppSettings;

// Not owned; null restores the built-in defaults.
void SetDocumentSettings(const AppSettings* settings);
// The installed settings, or null.
const AppSettings* GetDocumentSettings();

// The preference of a layer type (a default record of that type when none is installed).
CThemePreference GetDocThemePreference(int layerType);
// The first named legend of the layer type with exactly that name, else null.
const CPredefinedThemeLegend* FindDocPredefinedLegend(int layerType, const std::string& name);
