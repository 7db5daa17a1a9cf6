#pragma once
// The map picture: 24-bit RGB, rows from the top, no padding. The wx side wraps the bytes in a
// wxImage without copying their layout; tests read exact pixels.

#include "Quenlor6/themes/OverlayGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Colours are COLORREF values, 0x00BBGGRR, as everywhere else in the program.
inline constexpr uint32_t MakeColorRef(int red, int green, int blue) {
    return static_cast<uint32_t>(red & 0xFF) | (static_cast<uint32_t>(green & 0xFF) << 8) |
           (static_cast<uint32_t>(blue & 0xFF) << 16);
}
inline constexpr int RedOf(uint32_t colour) {
    return static_cast<int>(colour & 0xFF);
}
inline constexpr int GreenOf(uint32_t colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
inline constexpr int BlueOf(uint32_t colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

// Inclusive pixel rectangle of the view's client area.
using ClientRect = OverlayRect;

class RgbImage {
public:
    // Drops the old picture and makes a new one; false when the size is unusable or too big.
    bool Create(int width, int height);
    void Destroy();
    bool IsNull() const { return bytes.empty(); }

    int Width() const { return width; }
    int Height() const { return height; }
    int Pitch() const { return width * 3; }
    uint8_t* Bits() { return bytes.data(); }
    const uint8_t* Bits() const { return bytes.data(); }

    void Fill(uint32_t colour);
    void SetPixel(int x, int y, uint32_t colour) {
        uint8_t* p = bytes.data() + (static_cast<size_t>(y) * width + x) * 3;
        p[0] = static_cast<uint8_t>(RedOf(colour));
        p[1] = static_cast<uint8_t>(GreenOf(colour));
        p[2] = static_cast<uint8_t>(BlueOf(colour));
    }
    uint32_t GetPixel(int x, int y) const {
        const uint8_t* p = bytes.data() + (static_cast<size_t>(y) * width + x) * 3;
        return MakeColorRef(p[0], p[1], p[2]);
    }

private:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};
