#pragma once
// Statistics of a grid theme's cells inside a cell rectangle, in the theme's stored units or, given
// a legend, in its display units.

#include "Quenlor6/themes/CellRect.h"

#include <cstdint>

class CTheme;
class CThemeLegendData;

class CThemeStats {
public:
    CThemeStats() = default;
    virtual ~CThemeStats() = default;

    // With a legend every valid cell is turned into its display value first, so the mean and the
    // standard deviation are those of the shown values (a slope in percent, a converted offset).
    void Compute(const CTheme& theme, const CellRect& rect, const CThemeLegendData* legend = nullptr);
    // Percentile k from 1 to 100; k is clamped to that range.
    double GetPercentile(int k) const;

    int64_t ValidCount = 0;
    int64_t NoDataCount = 0;
    int32_t Rows = 0, Columns = 0;
    double Percentiles[100] = {};
    double Maximum = 0.0, Minimum = 0.0;
    double Median = 0.0, Mode = 0.0, Mean = 0.0;
    double Variance = 0.0, StdDev = 0.0;
    double East = 0.0, West = 0.0, North = 0.0, South = 0.0;
};
