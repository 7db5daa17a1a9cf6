/*
 * Turns theme statistics and class counts into display text and grid rows. The report only formats
 * numbers the caller has already computed, so CThemeStats::Compute must have run with the same
 * legend for values and units to agree. Class rows are counted here through CountThemeClasses,
 * SetClassAreas then fills their area column, and the CSV text is built from the finished rows.
 * Nothing is kept between calls; the rows carry the state from one step to the next.
 */
#include "Quenlor6/themes/ThemeStatsReport.h"

#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeClassCounts.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeStats.h"

#include "platform/core/CFormat.h"

#include <algorithm>

using platform::Format;

namespace {

// The clamp keeps the precision passed to the format between 0 and 20, so -1 decimals prints whole
// numbers and 30 decimals prints 20 places.
std::string ValueText(double value, int decimals) {
    return Format("%.*f", std::clamp(decimals, 0, 20), value);
}

} // namespace

std::string ThemeStatsReport(const CTheme& theme, const CThemeLegendData& legend, const CThemeStats& stats) {
    const int d = legend.GetDecimals();
    std::string text;
    text += Format("Theme: %s\r\nUnits: %s\r\n", theme.Name.c_str(), legend.GetUnitsName().c_str());
    text += Format("West UTM: %f\r\n", stats.West);
    text += Format("North UTM: %f\r\n", stats.North);
    text += Format("Number of cells N-S: %ld\r\n", static_cast<long>(stats.Rows));
    text += Format("Number of cells E-W: %ld\r\n", static_cast<long>(stats.Columns));
    text += Format("Cell Resolution: %f\r\n", theme.CellWidth);
    text += Format("Number of valid cells: %ld\r\n", static_cast<long>(stats.ValidCount));
    text += Format("Mean:  \t\t%s\r\n", ValueText(stats.Mean, d).c_str());
    text += Format("StdDev:\t\t%s\r\n", ValueText(stats.StdDev, d).c_str());
    text += Format("Min:   \t\t%s\r\n", ValueText(stats.Minimum, d).c_str());
    text += Format("Max:   \t\t%s\r\n", ValueText(stats.Maximum, d).c_str());
    text += Format("Median:\t\t%s\r\n", ValueText(stats.Median, d).c_str());
    text += Format("Mode:   \t\t%s\r\n", ValueText(stats.Mode, d).c_str());
    text += Format("No Data Count:\t%ld\r\n", static_cast<long>(stats.NoDataCount));
    text += "\r\nPercentiles:\r\n";
    for (int k = 1; k <= 100; ++k)
        text += Format("%3d%%\t\t%s\r\n", k, ValueText(stats.GetPercentile(k), d).c_str());
    return text;
}

std::vector<ThemeClassRow> ThemeClassRows(const CTheme& theme, const CThemeLegendData& legend,
                                          const CellRect& rect, int linearUnit, int areaUnits) {
    std::vector<ThemeClassRow> rows;
    const ThemeClassCounts counts = CountThemeClasses(theme, legend, rect);
    for (size_t i = 0; i < counts.cellCounts.size(); ++i) {
        ThemeClassRow row;
        // Index 0 is the no-data class: it gets a fixed label, and counts.classValues[0] is not
        // read.
        row.value = i == 0 ? std::string("No Data") : ValueText(counts.classValues[i], legend.GetDecimals());
        row.colour = legend.GetClass(static_cast<int32_t>(i)).GetColor();
        row.cells = counts.cellCounts[i];
        row.exactMatches = counts.exactMatches[i];
        rows.push_back(std::move(row));
    }
    // The areas come last because they are worked out from row.cells, which the loop has just set.
    SetClassAreas(rows, theme, linearUnit, areaUnits);
    return rows;
}

// Rewrites only the area text, from the cell counts already in the rows, so a change of area units
// needs no new count over the grid.
void SetClassAreas(std::vector<ThemeClassRow>& rows, const CTheme& theme, int linearUnit, int areaUnits) {
    for (ThemeClassRow& row : rows)
        row.area =
            Format("%.2f", ClassArea(row.cells, theme.CellWidth, theme.CellHeight, linearUnit, areaUnits));
}

std::string ThemeClassesCsv(const std::string& themeName, const std::string& unitsName,
                            const std::string& areaUnitsName, const std::vector<ThemeClassRow>& rows) {
    std::string text = Format("%s-%s, Frequency, Exact Matches, %s\r\n", themeName.c_str(), unitsName.c_str(),
                              areaUnitsName.c_str());
    for (const ThemeClassRow& row : rows)
        text += Format("%s, %ld, %ld, %s\r\n", row.value.c_str(), static_cast<long>(row.cells),
                       static_cast<long>(row.exactMatches), row.area.c_str());
    return text;
}
