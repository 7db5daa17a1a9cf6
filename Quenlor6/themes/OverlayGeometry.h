#pragma once
// The pixel rectangle overlays draw into and the mapping of world points onto it.

#include <cmath>

// Inclusive pixel rectangle of the map picture.
struct OverlayRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// A pixel position truncated toward zero. Vertices come from files and can lie anywhere (or be
// NaN); far outside the picture they only need to stay outside, within what int can hold.
inline int ToPixel(double v) {
    constexpr double limit = 1 << 29;
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::trunc(std::fmax(-limit, std::fmin(limit, v))));
}

// A world window (west, north, east, south) over a pixel rectangle. Positions are relative to the
// rectangle's size only; its left and top are not added.
struct OverlayMapping {
    double west = 0, north = 0, east = 0, south = 0;
    OverlayRect rect;

    bool IsUsable() const { return east != west && north != south && rect.Width() > 0 && rect.Height() > 0; }
    double X(double x) const { return (x - west) / (east - west) * rect.Width(); }
    double Y(double y) const { return (north - y) / (north - south) * rect.Height(); }
    // Truncated toward zero, as every pixel handed to drawing is.
    int PixelX(double x) const { return ToPixel(X(x)); }
    int PixelY(double y) const { return ToPixel(Y(y)); }
};
