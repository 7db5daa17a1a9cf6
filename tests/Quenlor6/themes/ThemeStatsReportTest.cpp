/*
 * Checks the text made from a theme's statistics: the full report, the table of class rows and its
 * CSV form. CThemeStats is computed over an inclusive cell rectangle in the legend's display
 * units, and the report then formats those numbers with the legend's decimals. The class rows take
 * their cell counts from the theme and legend together, while their area text can be recalculated
 * later without counting again. Expected figures are small enough to work out by hand.
 */
#include "ThemeTestSupport.h"

#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeStats.h"
#include "Quenlor6/themes/ThemeStatsReport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float ReportNoData = -9999.0f;

// Splits at CR LF and keeps blank lines as empty strings. Text after the last CR LF is not
// returned; the check that start has reached the end of the text reports it instead.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}
} // namespace

TEST(ThemeStatsReport, ReportOfASmallTheme) {
    ScopedThemeFolder folder;
    auto theme = MakeGrid(2, 3, {1, 2, ReportNoData, 3, 4, 4}, ReportNoData, 10, 30.0, 500.0, 1000.0);
    theme->Name = "Small";
    CThemeLegendData legend;
    legend.SetTheme(theme.get());
    legend.SetDecimals(2);
    CThemeStats stats;
    // Left, top, right, bottom, counted from 0 with both ends included: columns 0 to 2 and rows 0
    // to 1 cover the grid.
    const CellRect rect{0, 0, 2, 1};
    stats.Compute(*theme, rect, &legend);
    const std::vector<std::string> lines = Lines(ThemeStatsReport(*theme, legend, stats));
    // 17 heading lines and one line per percentile. ASSERT, because the indexing below would run
    // past the end of a shorter list.
    ASSERT_EQ(lines.size(), 17u + 100u);
    // The valid cells are 1, 2, 3, 4 and 4, so the mean is 14 / 5 = 2.80. The squared deviations
    // add up to 6.8, and dividing by 5 - 1 gives a deviation of sqrt(1.7) = 1.30. North is 1000 +
    // 2 rows * 30 = 1060.
    const std::vector<std::string> head = {"Theme: Small",
                                           "Units: " + legend.GetUnitsName(),
                                           "West UTM: 500.000000",
                                           "North UTM: 1060.000000",
                                           "Number of cells N-S: 2",
                                           "Number of cells E-W: 3",
                                           "Cell Resolution: 30.000000",
                                           "Number of valid cells: 5",
                                           "Mean:  \t\t2.80",
                                           "StdDev:\t\t1.30",
                                           "Min:   \t\t1.00",
                                           "Max:   \t\t4.00",
                                           "Median:\t\t3.00",
                                           "Mode:   \t\t4.00",
                                           "No Data Count:\t1",
                                           "",
                                           "Percentiles:"};
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << i;
    EXPECT_EQ(lines[17], "  1%\t\t1.00");
    EXPECT_EQ(lines[17 + 49], " 50%\t\t3.00");
    EXPECT_EQ(lines[17 + 99], "100%\t\t4.00");
}

TEST(ThemeStatsReport, SlopeInPercentIsAveragedInPercent) {
    ScopedThemeFolder folder;
    // Slope stored in degrees, shown in percent: the mean of tan() is not tan() of the mean.
    auto theme = MakeGrid(1, 3, {10, 30, 45}, ReportNoData, 1, 30.0, 0, 0, 0);
    CThemeLegendData legend;
    legend.SetTheme(theme.get());
    legend.SetUnitsIndex(1);
    CThemeStats stats;
    stats.Compute(*theme, CellRect{0, 0, 2, 0}, &legend);
    std::vector<double> percent;
    for (float degrees : {10.0f, 30.0f, 45.0f})
        percent.push_back(theme->GetDisplayValue(degrees, legend));
    const double mean = (percent[0] + percent[1] + percent[2]) / 3;
    double squares = 0;
    for (double p : percent)
        squares += (p - mean) * (p - mean);
    EXPECT_NEAR(stats.Mean, mean, 1e-4);
    // Divided by n - 1 = 2, the sample form, as in the report above.
    EXPECT_NEAR(stats.StdDev, std::sqrt(squares / 2), 1e-4);
    EXPECT_NEAR(stats.Maximum, percent[2], 1e-4);
    // The mean of the percents is about 58.5, while the mean angle of 28.3 degrees shows as about
    // 53.9. A mean taken in degrees and converted afterwards would fail here.
    EXPECT_GT(std::abs(stats.Mean - theme->GetDisplayValue(static_cast<float>(85.0 / 3), legend)), 1.0);
}

TEST(ThemeStatsReport, ClassRowsAreasAndCsv) {
    ScopedThemeFolder folder;
    std::vector<float> cells(100, 5.0f);
    auto metres = MakeGrid(10, 10, cells, ReportNoData, 0, 30.0);
    metres->Name = "Elevation";
    CThemeLegendData legend;
    legend.SetTheme(metres.get());
    legend.SetDecimals(1);
    legend.InsertClass(CLegendEntry(ReportNoData, 0xFFFFFF));
    legend.InsertClass(CLegendEntry(5.0f, 0x0000FF));
    legend.InsertClass(CLegendEntry(10.0f, 0x00FF00));
    // The last two arguments are the unit of the cell size (0 metres, 1 feet) and the unit of area
    // (0 hectares, 1 acres).
    std::vector<ThemeClassRow> rows = ThemeClassRows(*metres, legend, CellRect{0, 0, 9, 9}, 0, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value, "No Data");
    EXPECT_EQ(rows[1].value, "5.0");
    EXPECT_EQ(rows[1].colour, 0x0000FFu);
    EXPECT_EQ(rows[1].cells, 100);
    EXPECT_EQ(rows[1].exactMatches, 100);
    // 100 cells * 30 * 30 = 90,000 square metres, or 9 hectares.
    EXPECT_EQ(rows[1].area, "9.00");
    SetClassAreas(rows, *metres, 0, 1);
    EXPECT_EQ(rows[1].area, "22.24");
    // Back to hectares before the CSV is made: its heading uses the unit names passed in, so the
    // area text in the rows has to agree with them.
    SetClassAreas(rows, *metres, 0, 0);
    EXPECT_EQ(ThemeClassesCsv(metres->Name, "Meters", "Hectares", rows),
              "Elevation-Meters, Frequency, Exact Matches, Hectares\r\n"
              "No Data, 0, 0, 0.00\r\n"
              "5.0, 100, 100, 9.00\r\n"
              "10.0, 0, 0, 0.00\r\n");

    auto feet = MakeGrid(2, 5, std::vector<float>(10, 7.0f), ReportNoData, 0, 100.0);
    // The classes stay in the legend when its theme is replaced, so row 2 is still the class of
    // 10.
    legend.SetTheme(feet.get());
    rows = ThemeClassRows(*feet, legend, CellRect{0, 0, 4, 1}, 1, 1);
    // 7 lies above 5 and not above 10, so all ten cells count in the class of 10, but none equals
    // it.
    EXPECT_EQ(rows[2].cells, 10);
    EXPECT_EQ(rows[2].exactMatches, 0);
    // 10 * 100 * 100 = 100,000 square feet, and 100,000 / 43,560 = 2.30 acres.
    EXPECT_EQ(rows[2].area, "2.30");
    SetClassAreas(rows, *feet, 1, 0);
    EXPECT_EQ(rows[2].area, "0.93");
}
