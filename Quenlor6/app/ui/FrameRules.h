#pragma once
// The rules of the frames that need no toolkit: status-pane texts, the main window's placement,
// the child frame's caption. The wx frames only show what these give.

#include "Quenlor6/document/MapStatusSource.h"
#include "Quenlor6/document/Preferences.h"

#include <array>
#include <string>

class CQNL4Doc;
class CThemeLegendData;

// Status panes 2 to 7 (pane 1 is the message pane).
inline constexpr int StatusPaneCount = 7;
inline constexpr std::array<int, StatusPaneCount> StatusIndicators = {0, 106, 134, 132, 133, 131, 130};
// Initial texts: they also give the panes their widths.
const char* StatusPaneInitialText(int pane);

std::string MapModePaneText(int toolMode);
// "NA" over no-data or without a legend.
std::string ValuePaneText(double value, double noDataValue, const CThemeLegendData* legend);
std::string CoordinatesPaneText(double x, double y);
std::string ScalePaneText(double scaleDenominator);

// Texts of panes 2 to 7 (index 1 to 6; index 0 stays empty) for the active project and its map
// view; both may be null.
std::array<std::string, StatusPaneCount> ComputeStatusPanes(const CQNL4Doc* doc, const MapStatusSource* map);

// Screen rectangles, right and bottom exclusive.
struct ScreenRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Intersects(const ScreenRect& other) const {
        return Left < other.Right && other.Left < Right && Top < other.Bottom && other.Top < Bottom;
    }
};

// The placement the main window opens with: the saved one with left/right and top/bottom put in
// order (and stored back so), or the current one when the saved rectangle lies wholly outside
// the work area.
WindowPlacement RestoreMainWindowPlacement(WindowPlacement& saved, const WindowPlacement& current,
                                           const ScreenRect& workArea);

// The placement shrunk to the work area and moved into it, so the default size on a small screen,
// or a window saved on a larger one, opens whole.
WindowPlacement FitToWorkArea(WindowPlacement placement, const ScreenRect& workArea);

// "title - landscape.lcp" with the title cut at its last dot (not a leading one) when the
// project has a landscape; ":n" for a second window on the same project.
std::string ChildFrameCaption(const std::string& title, bool landscapeLoaded,
                              const std::string& landscapeFile, int windowNumber);

// The part of a path after its last separator ('\' or '/'), or the whole path.
std::string GetFileNameFromPath(const std::string& path);
