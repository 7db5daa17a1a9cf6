/*
 * Reads a rectangle of a theme row by row, turns each cell into its display value and puts it in
 * exactly one class. CountThemeClasses takes the bounds from the legend, with the theme's no-data
 * value standing in for class 0, and passes them to CountThemeClassBounds, which does the
 * counting. ClassArea turns a cell count into an area on its own.
 */
#include "Quenlor6/themes/ThemeClassCounts.h"

#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"

ThemeClassCounts CountThemeClasses(const CTheme& theme, const CThemeLegendData& legend,
                                   const CellRect& rect) {
    const int32_t classCount = legend.GetClassCount();
    if (classCount == 0)
        return {};
    std::vector<float> bounds(static_cast<size_t>(classCount));
    bounds[0] = theme.NoDataValue;
    for (int32_t i = 1; i < classCount; ++i)
        bounds[static_cast<size_t>(i)] = legend.GetClass(i).GetValue();
    return CountThemeClassBounds(theme, legend, bounds, rect);
}

ThemeClassCounts CountThemeClassBounds(const CTheme& theme, const CThemeLegendData& legend,
                                       const std::vector<float>& bounds, const CellRect& rect) {
    ThemeClassCounts counts;
    if (bounds.empty())
        return counts;
    const size_t classCount = bounds.size();
    counts.cellCounts.assign(classCount, 0);
    counts.exactMatches.assign(classCount, 0);
    counts.classValues = bounds;

    const int32_t columns = rect.lastColumn - rect.firstColumn + 1;
    if (columns <= 0)
        return counts;
    std::vector<float> row(static_cast<size_t>(columns));
    const size_t last = classCount - 1;
    for (int32_t r = rect.firstRow; r <= rect.lastRow; ++r) {
        theme.ReadRow(r, rect.firstColumn, columns, row.data());
        for (float cell : row) {
            const float e = theme.GetDisplayValue(cell, legend);
            // The no-data class by equality only: a positive no-data value (255 of byte rasters)
            // would otherwise take every smaller value.
            if (e == counts.classValues[0]) {
                ++counts.exactMatches[0];
                ++counts.cellCounts[0];
                continue;
            }
            // A value above every bound stays in the last class. With bounds -9999, 10 and 20, the
            // value 10 goes to class 1 as an exact match, 15 goes to class 2, and 25 also ends in
            // class 2.
            size_t target = last;
            for (size_t i = 1; i < counts.classValues.size(); ++i) {
                if (counts.classValues[i] == e)
                    ++counts.exactMatches[i];
                if (!(counts.classValues[i] < e)) {
                    target = i;
                    break;
                }
            }
            ++counts.cellCounts[target];
        }
    }
    return counts;
}

double ClassArea(int64_t cellCount, double cellWidth, double cellHeight, int linearUnit, int areaUnits) {
    // Square units of the landscape per area unit: 100 cells of 30 by 30 metres give 100 * 900 /
    // 10000 = 9 hectares.
    double divisor = 107639.0;
    if (linearUnit == 0)
        divisor = areaUnits == 1 ? 4046.8564224 : 10000.0;
    else if (linearUnit == 1)
        divisor = areaUnits == 1 ? 43560.0 : 107639.0;
    return static_cast<double>(cellCount) * (cellHeight * cellWidth / divisor);
}
