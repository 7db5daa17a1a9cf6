#pragma once
// Numbers that came from files on their way into int: NaN, infinities and values beyond the
// type's range are clamped rather than converted (which would be undefined).

#include <cmath>
#include <cstdint>
#include <limits>

// Truncated toward zero and clamped to [low, high]; NaN gives nanValue.
inline int32_t ClampToInt32(double v, int32_t low = std::numeric_limits<int32_t>::min(),
                            int32_t high = std::numeric_limits<int32_t>::max(), int32_t nanValue = 0) {
    if (std::isnan(v))
        return nanValue;
    if (v <= static_cast<double>(low))
        return low;
    if (v >= static_cast<double>(high))
        return high;
    return static_cast<int32_t>(v);
}

// A grid cell size or corner a reader can accept.
inline bool IsUsableCellSize(double v) {
    return std::isfinite(v) && v > 0.0;
}
inline bool IsUsableCoordinate(double v) {
    // Far beyond any projected or geographic coordinate, and still exact to well under a metre.
    return std::isfinite(v) && std::fabs(v) < 1e12;
}
