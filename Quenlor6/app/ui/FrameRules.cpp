/*
 * Works out the texts and rectangles that the frames show, without using any toolkit window.
 * ComputeStatusPanes gathers the pane texts from the document and the map through the small
 * formatting functions. The two placement functions deal with saved window rectangles: one repairs
 * or replaces the saved one, the other fits a rectangle into the work area.
 */
#include "Quenlor6/app/ui/FrameRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Paths.h"

#include <algorithm>
#include <cstdio>
#include <utility>

const char* StatusPaneInitialText(int pane) {
    static const char* const texts[StatusPaneCount] = {"",
                                                       "Map Mode For Map View Tool Mode",
                                                       "New Analysis Area (No Name)",
                                                       "Visible Theme (None)",
                                                       "Theme Point Value",
                                                       "Coordinates   (x, y)",
                                                       "Scale: 1 : XXXXXXX"};
    return pane >= 0 && pane < StatusPaneCount ? texts[pane] : "";
}

// A mode without its own case, 3 among them, reads as Identify.
std::string MapModePaneText(int toolMode) {
    switch (toolMode) {
    case 0:
        return "Map Mode: Zoom In";
    case 1:
        return "Map Mode: Zoom Out";
    case 2:
        return "Map Mode: Pan";
    case 4:
        return "Map Mode: Create Points";
    case 5:
        return "Map Mode: Create Lines";
    case 6:
        return "Map Mode: Create Polygons";
    case 7:
        return "Map Mode: Measure Lines";
    case 8:
        return "Map Mode: Measure Polygons";
    default:
        return "Map Mode: Identify";
    }
}

// No-data is recognised by exact equality with the theme's value. With one decimal, 12.34 gives
// "12.3" followed by the units name in brackets.
std::string ValuePaneText(double value, double noDataValue, const CThemeLegendData* legend) {
    if (value == noDataValue || !legend)
        return "NA";
    // The legend's decimals and units name make the format; the units name goes in as text,
    // never as part of a format.
    const int decimals = std::clamp(legend->GetDecimals(), 0, 30);
    // Room enough for the longest double: 309 digits, a sign, a point and at most 30 decimals.
    char number[512];
    std::snprintf(number, sizeof number, "%.*f", decimals, value);
    return std::string(number) + " (" + legend->GetUnitsName() + ")";
}

std::string CoordinatesPaneText(double x, double y) {
    char text[128];
    std::snprintf(text, sizeof text, "%.0f, %.0f", x, y);
    return text;
}

std::string ScalePaneText(double scaleDenominator) {
    // Written as a negated test so that NaN is caught along with zero and negative scales.
    if (!(scaleDenominator > 0))
        return "Undefined";
    char text[128];
    std::snprintf(text, sizeof text, "Scale: 1 : %.0f", scaleDenominator);
    return text;
}

// Fills the panes as far as its sources allow. Without a document all stay empty; without a
// visible theme panes 3 to 6 do; with a theme but no map only its name is added.
std::array<std::string, StatusPaneCount> ComputeStatusPanes(const CQNL4Doc* doc, const MapStatusSource* map) {
    std::array<std::string, StatusPaneCount> panes;
    if (!doc)
        return panes;
    if (map)
        panes[1] = MapModePaneText(map->GetToolMode());
    if (doc->ActiveArea)
        panes[2] = doc->ActiveArea->Name;
    const CTheme* theme = doc->GetVisibleTheme();
    if (!theme)
        return panes;
    panes[3] = theme->Name;
    if (!map)
        return panes;
    panes[4] = ValuePaneText(map->GetValueAtMouse(), theme->NoDataValue, doc->GetVisibleThemeLegend());
    double x = 0, y = 0;
    map->GetMouseWorldPoint(x, y);
    panes[5] = CoordinatesPaneText(x, y);
    panes[6] = ScalePaneText(map->GetScaleDenominator());
    return panes;
}

WindowPlacement RestoreMainWindowPlacement(WindowPlacement& saved, const WindowPlacement& current,
                                           const ScreenRect& workArea) {
    if (saved.Left > saved.Right)
        std::swap(saved.Left, saved.Right);
    if (saved.Top > saved.Bottom)
        std::swap(saved.Top, saved.Bottom);
    const ScreenRect rect{saved.Left, saved.Top, saved.Right, saved.Bottom};
    // The fallback also overwrites the caller's saved placement, so the unusable rectangle is not
    // kept.
    if (!rect.Intersects(workArea))
        saved = current;
    WindowPlacement applied = saved;
    // Set on the copy only; saved keeps its own show state.
    applied.ShowCmd = 1; // normal for this call; the start-up show state comes later
    return applied;
}

// The size is cut first, so the upper limit given to clamp cannot fall below the lower one. In a
// work area from 0 to 1280, a window from 1000 to 1800 keeps its width of 800 and moves to 480 to
// 1280.
WindowPlacement FitToWorkArea(WindowPlacement placement, const ScreenRect& workArea) {
    const int width = std::min(placement.Right - placement.Left, workArea.Right - workArea.Left);
    const int height = std::min(placement.Bottom - placement.Top, workArea.Bottom - workArea.Top);
    placement.Left = std::clamp(placement.Left, workArea.Left, workArea.Right - width);
    placement.Top = std::clamp(placement.Top, workArea.Top, workArea.Bottom - height);
    placement.Right = placement.Left + width;
    placement.Bottom = placement.Top + height;
    return placement;
}

std::string ChildFrameCaption(const std::string& title, bool landscapeLoaded,
                              const std::string& landscapeFile, int windowNumber) {
    std::string caption = title;
    if (landscapeLoaded && !landscapeFile.empty()) {
        const size_t dot = caption.rfind('.');
        // "Fire.abc" with the landscape "C:\data\hill.lcp" becomes "Fire - hill.lcp"; a title such
        // as ".abc" is left whole.
        if (dot != std::string::npos && dot > 0)
            caption.erase(dot);
        caption += " - " + GetFileNameFromPath(landscapeFile);
    }
    if (windowNumber > 0)
        caption += ":" + std::to_string(windowNumber);
    return caption;
}

std::string GetFileNameFromPath(const std::string& path) {
    return platform::GetFileNameFromPath(path);
}
