#pragma once
// The cell rectangle of an analysis area on one grid theme: first and last column and row, all
// inclusive, on the theme's own grid. {0, 0, 1, 1} stands for no rectangle.

#include "Quenlor6/themes/CellRect.h"

class CTheme;

struct CThemeRect : CellRect {
    CTheme* Theme = nullptr; // not owned

    static CThemeRect None() {
        CThemeRect rect;
        rect.firstColumn = 0;
        rect.firstRow = 0;
        rect.lastColumn = 1;
        rect.lastRow = 1;
        return rect;
    }
};
