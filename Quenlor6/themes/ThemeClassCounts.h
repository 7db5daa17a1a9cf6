#pragma once
// How many cells of a rectangle fall into each legend class, and how many match a class value
// exactly; the classes page of the statistics sheet lists them.

#include "Quenlor6/themes/CellRect.h"

#include <cstdint>
#include <vector>

class CTheme;
class CThemeLegendData;

struct ThemeClassCounts {
    std::vector<int64_t> cellCounts;   // one per legend class
    std::vector<float> classValues;    // class 0 holds the theme's no-data value
    std::vector<int64_t> exactMatches; // cells whose display value equals the class value
};

// Empty when the legend has no classes. Cells are turned into display values first; the
// no-data class takes only cells equal to its value, the others are searched from class 1.
ThemeClassCounts CountThemeClasses(const CTheme& theme, const CThemeLegendData& legend, const CellRect& rect);
// The same over class bounds in any order (bound 0 the no-data value); the legend gives the
// display units only.
ThemeClassCounts CountThemeClassBounds(const CTheme& theme, const CThemeLegendData& legend,
                                       const std::vector<float>& bounds, const CellRect& rect);

// Area of a number of cells: metres or feet of the landscape to hectares (0) or acres (1).
double ClassArea(int64_t cellCount, double cellWidth, double cellHeight, int linearUnit, int areaUnits);
