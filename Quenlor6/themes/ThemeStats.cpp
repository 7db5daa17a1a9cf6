/*
 * Gathers the valid cells of a rectangle of a grid theme and derives its statistics from them.
 * Compute reads the theme row by row, counts missing cells apart and keeps the rest as doubles,
 * because mode and percentiles need them sorted. GetPercentile only looks up the table Compute
 * filled, so Compute must run first.
 */
#include "Quenlor6/themes/ThemeStats.h"

#include "Quenlor6/themes/Theme.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The rectangle includes its last row and column, so rows 2 to 4 are 3 rows. A null legend leaves
// the values in stored units.
void CThemeStats::Compute(const CTheme& theme, const CellRect& rect, const CThemeLegendData* legend) {
    Rows = rect.lastRow - rect.firstRow + 1;
    Columns = rect.lastColumn - rect.firstColumn + 1;
    West = theme.West + rect.firstColumn * theme.CellWidth;
    North = theme.North - rect.firstRow * theme.CellHeight;
    East = West + Columns * theme.CellWidth;
    South = North - Rows * theme.CellHeight;

    ValidCount = NoDataCount = 0;
    Maximum = Minimum = Median = Mode = Mean = Variance = StdDev = 0.0;

    std::vector<double> values;
    double sum = 0.0;
    if (Rows > 0 && Columns > 0) {
        // Only cells inside the grid can hold values.
        values.reserve(std::min(static_cast<size_t>(Rows) * static_cast<size_t>(Columns),
                                static_cast<size_t>(std::max(theme.Rows, 0)) *
                                    static_cast<size_t>(std::max(theme.Columns, 0))));
        std::vector<float> row(static_cast<size_t>(Columns));
        for (int32_t r = rect.firstRow; r <= rect.lastRow; ++r) {
            theme.ReadRow(r, rect.firstColumn, Columns, row.data());
            for (float v : row) {
                // NaN cells carry no value either.
                if (v == theme.NoDataValue || std::isnan(v)) {
                    ++NoDataCount;
                    continue;
                }
                const double value = legend ? theme.GetDisplayValue(v, *legend) : v;
                values.push_back(value);
                sum += value;
            }
        }
    }
    const auto n = static_cast<int64_t>(values.size());
    ValidCount = n;
    if (n > 0) {
        Mean = sum / static_cast<double>(n);
        double sumD = 0.0, sumD2 = 0.0;
        Minimum = Maximum = values[0];
        for (double v : values) {
            Minimum = std::min(Minimum, v);
            Maximum = std::max(Maximum, v);
            const double d = v - Mean;
            sumD += d;
            sumD2 += d * d;
        }
        if (n > 1) {
            // Sample variance, dividing by n - 1. The sumD term would be zero in exact arithmetic
            // and takes out the rounding error of the mean. Values 2, 4 and 6 give 8 / 2 = 4.
            Variance = (sumD2 - sumD * sumD / static_cast<double>(n)) / static_cast<double>(n - 1);
            StdDev = Variance > 0.0 ? std::sqrt(Variance) : 0.0;
            std::sort(values.begin(), values.end());
            // Longest run of equal values; the earlier (smaller) one wins a tie.
            int64_t bestRun = 0, run = 0;
            for (int64_t i = 0; i < n; ++i) {
                run = (i > 0 && values[static_cast<size_t>(i)] == values[static_cast<size_t>(i - 1)])
                          ? run + 1
                          : 1;
                // Strictly greater keeps the first run of a given length: 1, 2, 2, 3, 3 gives 2.
                if (run > bestRun) {
                    bestRun = run;
                    Mode = values[static_cast<size_t>(i)];
                }
            }
            // With 200 values the step is 2, so the first entry is values[2] and the 50th
            // values[100]. The last position reaches 200 and is pulled back to index 199.
            const double step = static_cast<double>(n) / 100.0;
            double position = 0.0;
            for (int k = 0; k < 100; ++k) {
                position += step;
                if (position >= static_cast<double>(n))
                    position = static_cast<double>(n - 1);
                Percentiles[k] = values[static_cast<size_t>(position)];
            }
            Median = Percentiles[49];
            return;
        }
    }
    // Reached with no value or just one. Mean is then 0 or that value, and the remaining figures
    // follow it, with no spread.
    Variance = StdDev = 0.0;
    Minimum = Maximum = Median = Mode = Mean;
    std::fill(std::begin(Percentiles), std::end(Percentiles), Mean);
}

// Out-of-range k is clamped, so 0 gives the first entry and 101 the last; 50 is the entry also
// used as Median.
double CThemeStats::GetPercentile(int k) const {
    return Percentiles[std::clamp(k, 1, 100) - 1];
}
