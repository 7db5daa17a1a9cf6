#pragma once
// The factory preferences the program installs as "defaults.cfg".

#include "Quenlor6/settings/AppSettings.h"

// The settings data/defaults.cfg is written from: built-in defaults, no placement, no folders.
void SetFactoryPreferences(AppSettings& settings);
