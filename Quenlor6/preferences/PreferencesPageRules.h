#pragma once
// Rules of the theme and vector pages of the preferences sheet, apart from their controls: what a
// page shows for its record, the enabling rule and what OK writes back.

#include "Quenlor6/document/Preferences.h"

#include <cstdint>
#include <string>
#include <vector>

class AppSettings;

// What the controls of a grid theme page hold (one CThemePreference).
struct ThemePageState {
    int usePredefined = 0;                // the page's own switch
    bool predefinedAvailable = false;     // radio 1029 enabled
    std::vector<std::string> legendNames; // combo 1130, sorted
    int legendSelection = -1;
    std::vector<const CColorRamp*> ramps; // drop-down 1111: the application's, then maybe the record's own
    int rampSelection = -1;
    uint32_t noDataColour = 0;
    std::vector<std::string> unitNames; // combo 1091, position = units index
    int unitsSelection = -1;
    int decimals = 0;   // combo 1101, "0" to "9"
    int classCount = 2; // spin 1116, 2 to 100
    uint32_t contourColour = 0;
    int contourStyle = 0; // combo 1084 position = line-style code
    int contourWidth = 1; // combo 1085 position + 1
};

class CThemePreferencesRules {
public:
    CThemePreferencesRules(const AppSettings& settings, CThemePreference& record);

    ThemePageState Open() const;
    // Legend combo only with the switch on; the ramp, no-data, units, decimals and classes only off.
    static bool LegendEnabled(const ThemePageState& state) { return state.usePredefined == 1; }
    static bool RampControlsEnabled(const ThemePageState& state) { return state.usePredefined == 0; }
    // OK and Apply: the record takes the page's values.
    void Apply(const ThemePageState& state) const;
    const CThemePreference& Record() const { return record; }

private:
    const AppSettings& settings;
    CThemePreference& record;
};

// "Vector Themes": list positions and colours of CVectorPreferences.
struct VectorPageState {
    int pointShape = 0; // 1117
    uint32_t pointColour = 0;
    int pointWidth = 0; // 1119, position = width - 1
    int lineStyle = 0;  // 1084
    uint32_t lineColour = 0;
    int lineWidth = 0;    // 1085
    int polygonStyle = 0; // 1086
    uint32_t polygonColour = 0;
    int polygonWidth = 0; // 1087
};

VectorPageState OpenVectorPage(const CVectorPreferences& prefs);
void ApplyVectorPage(const VectorPageState& state, CVectorPreferences& prefs);

// "Wind Vectors", "Spread Vectors" and "Max Spot Vectors" (dialog 277): one CWindVectorPreferences.
// The density flag means automatic when 1, as new legends read it, so "Auto" shows a stored 1.
struct WindVectorPageState {
    int usePredefined = 0;
    bool predefinedAvailable = false;
    std::vector<std::string> legendNames; // combo 1130, sorted
    int legendSelection = -1;
    std::vector<const CColorRamp*> ramps; // 1111
    int rampSelection = -1;
    std::vector<std::string> unitNames; // 1091
    int unitsSelection = 0;
    int classCount = 5;     // spin 1116
    int lineWidthIndex = 0; // 1085, width - 1
    int autoDensity = 0;    // radios 1227 "Auto" (1) / 1031 "Manual" (0)
    bool densityEnabled = true;
    int skip = 0;        // 0 to 200
    int targetSize = 32; // 10 to 200
    int fontIndex = 4;   // 1218, size - 4
    int labelFlag = 0;   // 1040
    int decimals = 0;    // 1101
};

class CWindVectorPreferencesRules {
public:
    CWindVectorPreferencesRules(const AppSettings& settings, CWindVectorPreferences& record);

    WindVectorPageState Open() const;
    void Apply(const WindVectorPageState& state) const;
    const CWindVectorPreferences& Record() const { return record; }

private:
    const AppSettings& settings;
    CWindVectorPreferences& record;
};
