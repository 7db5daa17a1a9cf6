#pragma once
// A rectangle of grid cells, all bounds inclusive; the leading part of an analysis area's
// theme rectangle.

#include <cstdint>

struct CellRect {
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
};
