/*
 * Allocates, frees and fills the pixel store, setting the size after a successful allocation, so a
 * refused or failed picture is left empty with zero width and height.
 */
#include "Quenlor6/document/RgbImage.h"

#include <new>

bool RgbImage::Create(int newWidth, int newHeight) {
    Destroy();
    // A picture larger than this is a caller's mistake, not something to allocate.
    constexpr long long maxPixels = 1LL << 28;
    // The product is taken as long long, so 65536 by 65536 is compared as 4294967296 and refused
    // instead of wrapping to 0.
    if (newWidth <= 0 || newHeight <= 0 || static_cast<long long>(newWidth) * newHeight > maxPixels)
        return false;
    try {
        bytes.assign(static_cast<size_t>(newWidth) * newHeight * 3, 0);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return false;
    }
    width = newWidth;
    height = newHeight;
    return true;
}

void RgbImage::Destroy() {
    bytes.clear();
    bytes.shrink_to_fit();
    width = 0;
    height = 0;
}

void RgbImage::Fill(uint32_t colour) {
    const uint8_t r = static_cast<uint8_t>(RedOf(colour));
    const uint8_t g = static_cast<uint8_t>(GreenOf(colour));
    const uint8_t b = static_cast<uint8_t>(BlueOf(colour));
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        bytes[i] = r;
        bytes[i + 1] = g;
        bytes[i + 2] = b;
    }
}
