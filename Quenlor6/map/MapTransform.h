#pragma once
// Geometry of the map view without the window: the scroll plane puts the active area's north-west
// corner at pixel (0, 0), y downwards, at Scale pixels per landscape unit. Client sizes are the
// client rectangle's right - left and bottom - top.

#include "Quenlor6/document/DocTypes.h"

#include <optional>
#include <string>

class CQuenlor2WorkArea;

struct MapExtent {
    double North = 0, East = 0, South = 0, West = 0;
    static MapExtent Of(const CQuenlor2WorkArea& area);
};

struct MapGeometry {
    double Scale = 1.0; // screen pixels per landscape unit
    int PosX = 0;       // scroll position
    int PosY = 0;
    int TotalWidth = 1; // scroll extent
    int TotalHeight = 1;
};

// Landscape rectangle the client area shows (one pixel more than the client on each axis).
struct MapWindow {
    double West = 0, North = 0, East = 0, South = 0;
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    // Left <= right and top <= bottom.
    PixelRect Normalized() const;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

MapWindow ComputeMapWindow(const MapExtent& area, const MapGeometry& geometry, int clientWidth,
                           int clientHeight);
dPoint ClientToWorld(const MapExtent& area, const MapGeometry& geometry, double cx, double cy);

// Client pixel of a landscape point through the view window, truncated as the overlays draw it.
struct IntPoint {
    int x = 0, y = 0;
};
IntPoint WorldToClient(const MapWindow& window, const MapGeometry& geometry, int clientWidth,
                       int clientHeight, const dPoint& point);

// Scroll extent of the whole area at a scale, up to the next whole pixel.
void SetExtentForScale(const MapExtent& area, MapGeometry& geometry);

// Keeps the position inside what the scroll bars allow.
void ClampScrollPosition(MapGeometry& geometry, int clientWidth, int clientHeight);

// Fits the area into the client area; position (0, 0).
void FitFullView(const MapExtent& area, MapGeometry& geometry, int clientWidth, int clientHeight);

// One zoom step about client pixel (cx, cy): scale times factor to zoom in, divided to zoom out.
void ZoomAboutPixel(const MapExtent& area, MapGeometry& geometry, double factor, bool zoomIn, int cx, int cy,
                    int clientWidth, int clientHeight);

// Zooms so the client rectangle fills the window. False (nothing changed) when the rectangle is
// not more than one pixel on either side.
bool ZoomToRectangle(const MapExtent& area, MapGeometry& geometry, const PixelRect& rect, int clientWidth,
                     int clientHeight);

// Landscape bounds of a client rectangle; empty when it is under two pixels on either side.
std::optional<MapExtent> RectangleToArea(const MapExtent& area, const MapGeometry& geometry,
                                         const PixelRect& rect);

// Landscape distance per unit of screen distance; -1 when undefined.
double ComputeScaleDenominator(int clientWidth, double scale, double dotsPerInch);
// The status bar's scale text: "Scale: 1 : %.0f", or "Undefined".
std::string FormatScaleDenominator(double denominator);

// The view state of a geometry, and the geometry a state restores (extent of the state's area).
ViewState MakeViewState(const MapGeometry& geometry, CQuenlor2WorkArea* area, CTheme* theme);
void ApplyViewState(const ViewState& state, const MapExtent& area, MapGeometry& geometry);
