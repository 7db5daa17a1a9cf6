#pragma once
// What the project file's writer and reader share: the overlay kinds of the draw order, the shape
// groups of a style line and the display values of a wind-vector overlay.

#include "Quenlor6/document/QNL4Doc.h"

#include <cstdint>
#include <string>

namespace projectfile {

constexpr int VectorKind = 0;
constexpr int ContourKind = 1;
constexpr int WindKind = 2;

struct PriorityItem {
    void* overlay = nullptr;
    int drawIndex = 0;
    int kind = VectorKind;
};

inline long Colour(uint32_t c) {
    return static_cast<long>(c);
}

inline bool IsPointShape(int type) {
    return type == 1 || type == 8 || type == 11 || type == 18 || type == 21 || type == 28;
}
inline bool IsPolygonShape(int type) {
    return type == 5 || type == 15 || type == 25;
}

inline std::string ProjectionFor(const CQNL4Doc& doc) {
    return doc.HasProjection() ? doc.Projection : std::string();
}

// The display values of a wind-vector overlay and its legend.
struct WindDisplay {
    int visible = 0, label = 0, automatic = 1, fontSize = 8, decimals = 0, skip = 0, lineWidth = 1,
        targetSize = 35;
    double minimum = 0, maximum = 0, extent[4] = {0, 0, 0, 0};
    int classCount = 0, drawIndex = -1, units = 0;
};

} // namespace projectfile
