#pragma once
// The user's display preferences: default styles of new vector themes, defaults of new wind,
// spread and max-spot vector themes, one default legend per grid layer type, named legends and
// the weather-graph settings. Colours are COLORREF values 0x00BBGGRR.

#include "Quenlor6/themes/ColorRamp.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/weather/WxGraphSettings.h"

#include <cstdint>
#include <string>
#include <vector>

// Default styles of new vector themes.
struct CVectorPreferences {
    int PointShape = 0; // 0 circle, 1 triangle, 2 square
    uint32_t PointColor = 0;
    int PointWidth = 3;
    int LineStyle = 0; // line-style code (LineStyleName)
    uint32_t LineColor = 0;
    int LineWidth = 1;
    int PolygonStyle = 0;
    uint32_t PolygonColor = 0;
    int PolygonWidth = 1;

    bool operator==(const CVectorPreferences&) const = default;
};

// Vector kinds of the wind-vector preferences and predefined vector legends.
enum WindVectorKind { WindVectorKindWind = 0, WindVectorKindSpread = 1, WindVectorKindMaxSpot = 2 };
inline constexpr int WindVectorKindCount = 3;

// Defaults of new wind (0), spread (1) and max-spot (2) vector themes.
struct CWindVectorPreferences {
    CColorRamp Ramp;
    int Kind = 0;
    int LineWidth = 1;
    std::string PredefinedLegendName;
    int UsePredefinedLegend = 0;
    int Decimals = 0;
    int ClassCount = 5;
    int ShowSpeedLabels = 0;
    int LabelFontSize = 8;
    int SkipCells = 1;
    int AutoDensity = 0; // 1: arrow spacing from TargetSize, 0: from SkipCells
    int TargetSize = 32;
    int UnitsIndex = 0;

    bool operator==(const CWindVectorPreferences&) const = default;
};

// Most classes a legend preference can ask for (the preferences page's limit). The preferences
// reader clamps to it, and legends built from a preference clamp again: preferences also come
// from elsewhere than that file.
inline constexpr int MaxPreferenceClasses = 100;

// Default legend of new grid themes of one layer type.
struct CThemePreference {
    CColorRamp Ramp;
    int LayerType = 10;
    uint32_t NoDataColor = 16777215;
    int UnitsIndex = 0;
    int Decimals = 0;
    int ClassCount = 10;
    uint32_t ContourColor = 0;
    int ContourLineStyle = 0;
    int ContourLineWidth = 1;
    int UsePredefinedLegend = 0;
    std::string PredefinedLegendName;

    bool operator==(const CThemePreference&) const = default;
};

// A named grid legend for one layer type.
class CPredefinedThemeLegend : public CThemeLegendData {
public:
    // Decimals 0, the no-data class (white) and one class at 1 (black).
    CPredefinedThemeLegend();
    ~CPredefinedThemeLegend() override = default;
    CPredefinedThemeLegend(const CPredefinedThemeLegend&) = default;
    CPredefinedThemeLegend& operator=(const CPredefinedThemeLegend&) = default;

    std::string Name;
    int LayerType = 10;
};

// A named vector legend for one vector kind: the settings and classes a new wind-vector legend
// copies, under a name.
class CPredefinedWVThemeLegend : public CWVLegendData {
public:
    // One class (value 1, black, relative length 1); no automatic density.
    CPredefinedWVThemeLegend();

    std::string Name;
    int Kind = 0;
};

// The main window's placement: show command and normal rectangle.
struct WindowPlacement {
    int ShowCmd = 0;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const WindowPlacement&) const = default;
};
