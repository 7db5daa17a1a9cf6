/*
 * Checks the statistics of small grids, the handling of rectangles inside and beyond a grid, and
 * the sorting of cells into legend classes with their areas. Compute and CountThemeClasses both
 * walk an inclusive rectangle of a theme's cells and set no-data cells apart from the values. The
 * expected numbers come from grids of at most twelve cells, so each can be checked by hand.
 */
#include "ThemeTestSupport.h"

#include "Quenlor6/themes/ThemeClassCounts.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeStats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float ND = -9999.0f;
}

TEST(ThemeStats, TableOfSmallGrids) {
    ScopedThemeFolder folder;
    struct Case {
        const char* what;
        int rows, columns;
        std::vector<float> cells;
        int64_t valid, noData;
        double min, max, mean, variance, median, mode;
        double p1, p10, p100;
    };
    // Variance divides by n - 1 and is 0 for a single value. The median is a cell value, not an
    // average, even for an even count: 5 for one to ten, but 3 for one to four. Ties for the mode
    // go to the lowest value, so 2 wins over 3 when both occur twice. With no valid cell every
    // figure is 0, so ValidCount must be read to tell this from real zeros.
    const Case cases[] = {
        {"one to ten", 2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 0, 1, 10, 5.5, 82.5 / 9.0, 5, 1, 1, 1, 10},
        {"mode of ties", 2, 3, {3, 2, ND, 5, 3, 2}, 5, 1, 2, 5, 3, 1.5, 3, 2, 2, 2, 5},
        {"one value", 2, 2, {ND, 7, ND, ND}, 1, 3, 7, 7, 7, 0, 7, 7, 7, 7, 7},
        {"only no-data", 2, 2, {ND, ND, ND, ND}, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"one to four", 1, 4, {4, 3, 2, 1}, 4, 0, 1, 4, 2.5, 1.6666666666666667, 3, 1, 1, 1, 4},
        {"all negative", 2, 2, {-5, -1, -3, -2}, 4, 0, -5, -1, -2.75, 8.75 / 3.0, -2, -5, -5, -5, -1},
    };
    for (const Case& c : cases) {
        auto theme = MakeGrid(c.rows, c.columns, c.cells);
        CThemeStats stats;
        stats.Compute(*theme, CellRect{0, 0, c.columns - 1, c.rows - 1});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stats.ValidCount, c.valid);
        EXPECT_EQ(stats.NoDataCount, c.noData);
        EXPECT_EQ(stats.Minimum, c.min);
        EXPECT_EQ(stats.Maximum, c.max);
        EXPECT_DOUBLE_EQ(stats.Mean, c.mean);
        EXPECT_DOUBLE_EQ(stats.Variance, c.variance);
        EXPECT_DOUBLE_EQ(stats.StdDev, std::sqrt(c.variance));
        EXPECT_EQ(stats.Median, c.median);
        EXPECT_EQ(stats.Mode, c.mode);
        EXPECT_EQ(stats.GetPercentile(1), c.p1);
        EXPECT_EQ(stats.GetPercentile(10), c.p10);
        EXPECT_EQ(stats.GetPercentile(100), c.p100);
        // Percentiles outside 1 to 100 are brought to the nearer end.
        EXPECT_EQ(stats.GetPercentile(0), stats.GetPercentile(1));
        EXPECT_EQ(stats.GetPercentile(101), stats.GetPercentile(100));
    }
}

TEST(ThemeStats, RectangleExtentAndCellsOutsideTheGrid) {
    ScopedThemeFolder folder;
    // 3 x 4 cells of 10 m from (1000, 2000).
    auto theme = MakeGrid(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CThemeStats stats;
    // Row 0 is the northern one, so this picks 6, 7, 10 and 11. The grid's north edge is 2000 + 3
    // * 10 = 2030, and leaving out one row gives 2020.
    stats.Compute(*theme, CellRect{1, 1, 2, 2});
    EXPECT_EQ(stats.Rows, 2);
    EXPECT_EQ(stats.Columns, 2);
    EXPECT_DOUBLE_EQ(stats.West, 1010.0);
    EXPECT_DOUBLE_EQ(stats.East, 1030.0);
    EXPECT_DOUBLE_EQ(stats.North, 2020.0);
    EXPECT_DOUBLE_EQ(stats.South, 2000.0);
    EXPECT_EQ(stats.ValidCount, 4);
    EXPECT_DOUBLE_EQ(stats.Mean, 8.5);
    EXPECT_DOUBLE_EQ(stats.StdDev, std::sqrt(17.0 / 3.0));

    stats.Compute(*theme, CellRect{3, 2, 4, 3}); // reaches past the south-east corner
    // Only the cell with 12 lies inside; the three positions beyond the edge count as no-data.
    // Reusing stats also shows that Compute starts afresh.
    EXPECT_EQ(stats.ValidCount, 1);
    EXPECT_EQ(stats.NoDataCount, 3);
    EXPECT_EQ(stats.Maximum, 12.0);
}

TEST(ThemeClassCounts, NoDataClassByEqualityOthersFromClassOne) {
    ScopedThemeFolder folder;
    // A byte raster's no-data 255 lies above every class value.
    auto theme = MakeGrid(2, 3, {1, 5, 255, 10, 20, 7}, 255.0f);
    CThemeLegendData legend;
    legend.SetTheme(theme.get());
    legend.InsertClass(CLegendEntry(255.0f, 0));
    legend.InsertClass(CLegendEntry(5.0f, 1));
    legend.InsertClass(CLegendEntry(10.0f, 2));
    const ThemeClassCounts counts = CountThemeClasses(*theme, legend, CellRect{0, 0, 2, 1});
    EXPECT_EQ(counts.classValues, (std::vector<float>{255, 5, 10}));
    // The class of 5 takes 1 and 5; the class of 10 takes 7, 10 and also 20, which lies above the
    // last class. 255 must be matched by equality first, or it would land in the class of 10 as
    // well.
    EXPECT_EQ(counts.cellCounts, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(counts.exactMatches, (std::vector<int64_t>{1, 1, 1}));

    CThemeLegendData empty;
    EXPECT_TRUE(CountThemeClasses(*theme, empty, CellRect{0, 0, 2, 1}).cellCounts.empty());
}

TEST(ThemeClassCounts, AreaUnits) {
    EXPECT_NEAR(ClassArea(100, 30, 30, 0, 0), 9.00, 0.005);
    EXPECT_NEAR(ClassArea(100, 30, 30, 0, 1), 22.24, 0.005);
    EXPECT_NEAR(ClassArea(10, 100, 100, 1, 1), 2.30, 0.005);
    EXPECT_NEAR(ClassArea(10, 100, 100, 1, 0), 0.93, 0.005);
    // A length unit of 7 is neither metres nor feet. The divisor is then 107,639, the square feet
    // in a hectare, even though area unit 1 asks for acres elsewhere.
    EXPECT_DOUBLE_EQ(ClassArea(1, 1, 107639, 7, 1), 1.0);
}
