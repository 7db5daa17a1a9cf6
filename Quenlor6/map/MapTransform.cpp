/*
 * Converts between landscape coordinates, the scroll plane and client pixels, and changes scale
 * and scroll position for zooming. Adding PosX or PosY to a client pixel gives a plane pixel;
 * dividing by Scale gives a landscape distance from the area's west or north edge. The zoom
 * functions work on a shared MapGeometry in a fixed order: new scale, new extent, new position,
 * then the clamp, which needs the new extent. Scale and the area's width and height are divisors
 * and must not be zero.
 */
#include "Quenlor6/map/MapTransform.h"

#include "Quenlor6/document/WorkArea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

MapExtent MapExtent::Of(const CQuenlor2WorkArea& area) {
    return MapExtent{area.North, area.East, area.South, area.West};
}

PixelRect PixelRect::Normalized() const {
    return PixelRect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                     std::max(top, bottom)};
}

MapWindow ComputeMapWindow(const MapExtent& area, const MapGeometry& geometry, int clientWidth,
                           int clientHeight) {
    MapWindow window;
    window.West = geometry.PosX / geometry.Scale + area.West;
    window.North = area.North - geometry.PosY / geometry.Scale;
    // The extra pixel must match the clientWidth + 1 in WorldToClient; together they make its
    // ratio equal to distance times Scale.
    window.East = window.West + (clientWidth + 1) / geometry.Scale;
    window.South = window.North - (clientHeight + 1) / geometry.Scale;
    return window;
}

dPoint ClientToWorld(const MapExtent& area, const MapGeometry& geometry, double cx, double cy) {
    return dPoint{(cx + geometry.PosX) / geometry.Scale + area.West,
                  area.North - (cy + geometry.PosY) / geometry.Scale};
}

IntPoint WorldToClient(const MapWindow& window, const MapGeometry& geometry, int clientWidth,
                       int clientHeight, const dPoint& point) {
    const double x =
        (point.x - window.West) / (window.East - window.West) * (clientWidth + 1) + geometry.PosX;
    const double y =
        (window.North - point.y) / (window.North - window.South) * (clientHeight + 1) + geometry.PosY;
    // The position is added before truncating and taken off after, so pixels are cut on the scroll
    // plane. With PosX 100, a point half a pixel left of the window gives 99.5, then 99, then -1;
    // cutting -0.5 directly would give 0.
    return IntPoint{static_cast<int>(x) - geometry.PosX, static_cast<int>(y) - geometry.PosY};
}

namespace {

int CeilToInt(double value) {
    const double c = std::ceil(value);
    // A runaway zoom must not overflow the scroll extent.
    return c > 1e9 ? 1000000000 : static_cast<int>(c);
}

} // namespace

void SetExtentForScale(const MapExtent& area, MapGeometry& geometry) {
    geometry.TotalWidth = CeilToInt((area.East - area.West) * geometry.Scale);
    geometry.TotalHeight = CeilToInt((area.North - area.South) * geometry.Scale);
}

void ClampScrollPosition(MapGeometry& geometry, int clientWidth, int clientHeight) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires; an
    // extent smaller than the client gives position 0.
    geometry.PosX = std::clamp(geometry.PosX, 0, std::max(0, geometry.TotalWidth - clientWidth));
    geometry.PosY = std::clamp(geometry.PosY, 0, std::max(0, geometry.TotalHeight - clientHeight));
}

void FitFullView(const MapExtent& area, MapGeometry& geometry, int clientWidth, int clientHeight) {
    const double sx = (clientWidth + 1) / (area.East - area.West);
    const double sy = (clientHeight + 1) / (area.North - area.South);
    // The smaller scale lets both axes fit. An area of 1000 by 500 in a client of 499 by 499 gives
    // 0.5 and 1.0, so Scale is 0.5, the height becomes 250 and the width stays 499, which leaves
    // nothing to scroll.
    geometry.Scale = std::min(sx, sy);
    geometry.TotalWidth = clientWidth;
    geometry.TotalHeight = clientHeight;
    if (sy > sx)
        geometry.TotalHeight = static_cast<int>((area.North - area.South) * geometry.Scale);
    else if (sx > sy)
        geometry.TotalWidth = static_cast<int>((area.East - area.West) * geometry.Scale);
    geometry.PosX = 0;
    geometry.PosY = 0;
}

void ZoomAboutPixel(const MapExtent& area, MapGeometry& geometry, double factor, bool zoomIn, int cx, int cy,
                    int clientWidth, int clientHeight) {
    // Read before SetExtentForScale overwrites them; the position is scaled by the ratio of new to
    // old extent.
    const double oldW = geometry.TotalWidth, oldH = geometry.TotalHeight;
    geometry.Scale = zoomIn ? geometry.Scale * factor : geometry.Scale / factor;
    SetExtentForScale(area, geometry);
    const auto axis = [](int pos, int c, double oldSize, int newSize) {
        // Keeps the point under the cursor in place: position 100, cursor 200 and an extent
        // growing from 1000 to 2000 give 300 / 1000 * 2000 - 200 = 400.
        int p = oldSize > 0 ? static_cast<int>((pos + c) / oldSize * newSize - c) : 0;
        if (p <= 0)
            p = 0;
        if (p > newSize)
            p = newSize;
        return p;
    };
    int x = axis(geometry.PosX, cx, oldW, geometry.TotalWidth);
    int y = axis(geometry.PosY, cy, oldH, geometry.TotalHeight);
    if (zoomIn) {
        if (geometry.TotalWidth <= clientWidth)
            x = 0;
        if (geometry.TotalHeight <= clientHeight)
            y = 0;
    }
    geometry.PosX = x;
    geometry.PosY = y;
    ClampScrollPosition(geometry, clientWidth, clientHeight);
}

bool ZoomToRectangle(const MapExtent& area, MapGeometry& geometry, const PixelRect& rect, int clientWidth,
                     int clientHeight) {
    const PixelRect r = rect.Normalized();
    const int w = r.Width(), h = r.Height();
    if (w <= 1 || h <= 1)
        return false;
    // The smaller ratio keeps the whole rectangle visible: 200 by 100 in a client of 800 by 600
    // gives 4 and 6, so 4 is used.
    const double k = std::min(static_cast<double>(clientWidth) / w, static_cast<double>(clientHeight) / h);
    geometry.Scale *= k;
    SetExtentForScale(area, geometry);
    // The old position is still needed here: left 50 at PosX 30 is plane pixel 80, which moves to
    // 320 at k = 4. The clamp may then shift the view near the area's edge.
    geometry.PosX = static_cast<int>((r.left + geometry.PosX) * k);
    geometry.PosY = static_cast<int>((r.top + geometry.PosY) * k);
    ClampScrollPosition(geometry, clientWidth, clientHeight);
    return true;
}

std::optional<MapExtent> RectangleToArea(const MapExtent& area, const MapGeometry& geometry,
                                         const PixelRect& rect) {
    const PixelRect r = rect.Normalized();
    if (r.Width() < 2 || r.Height() < 2)
        return std::nullopt;
    MapExtent bounds;
    // Pixel y grows downwards while North is the larger value, so the top edge is subtracted to
    // give the north bound.
    bounds.North = area.North - (r.top + geometry.PosY) / geometry.Scale;
    bounds.East = (r.right + geometry.PosX) / geometry.Scale + area.West;
    bounds.South = area.North - (r.bottom + geometry.PosY) / geometry.Scale;
    bounds.West = (r.left + geometry.PosX) / geometry.Scale + area.West;
    return bounds;
}

double ComputeScaleDenominator(int clientWidth, double scale, double dotsPerInch) {
    if (scale <= 0 || dotsPerInch <= 0)
        return -1.0;
    const double d = clientWidth / scale;
    // Screen width in metres, at 0.0254 metres per inch. The client width cancels out in d / l:
    // scale 0.1 at 96 dots per inch gives about 37795. A width of 0 ends in -1.
    const double l = clientWidth / dotsPerInch * 0.0254;
    return (d * d > 0 && l > 0) ? d / l : -1.0;
}

std::string FormatScaleDenominator(double denominator) {
    // Written as a negated test so that NaN is caught along with 0 and the -1 of
    // ComputeScaleDenominator.
    if (!(denominator > 0))
        return "Undefined";
    char text[64];
    std::snprintf(text, sizeof text, "Scale: 1 : %.0f", denominator);
    return text;
}

ViewState MakeViewState(const MapGeometry& geometry, CQuenlor2WorkArea* area, CTheme* theme) {
    return ViewState{static_cast<double>(geometry.PosX), static_cast<double>(geometry.PosY), geometry.Scale,
                     area, theme};
}

void ApplyViewState(const ViewState& state, const MapExtent& area, MapGeometry& geometry) {
    geometry.Scale = state.Scale;
    SetExtentForScale(area, geometry);
    // The stored position is restored without a clamp, as no client size is known here.
    geometry.PosX = static_cast<int>(state.ScrollX);
    geometry.PosY = static_cast<int>(state.ScrollY);
}
