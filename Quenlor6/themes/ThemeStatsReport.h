#pragma once
// The texts of the statistics sheet apart from its controls: the General Statistics report, the
// rows of the Classes grid and the CSV file of that grid.

#include "Quenlor6/themes/CellRect.h"

#include <cstdint>
#include <string>
#include <vector>

class CTheme;
class CThemeLegendData;
class CThemeStats;

// The report of statistics computed in the legend's display units, lines ended by CR LF.
std::string ThemeStatsReport(const CTheme& theme, const CThemeLegendData& legend, const CThemeStats& stats);

inline constexpr const char* AreaUnitNames[2] = {"Hectares", "Acres"};

struct ThemeClassRow {
    std::string value; // "No Data" for class 0
    uint32_t colour = 0;
    int64_t cells = 0;
    int64_t exactMatches = 0;
    std::string area;
};

// One row per legend class (none without classes); areas in hectares (0) or acres (1) of a
// landscape in metres (linearUnit 0) or feet (1).
std::vector<ThemeClassRow> ThemeClassRows(const CTheme& theme, const CThemeLegendData& legend,
                                          const CellRect& rect, int linearUnit, int areaUnits);
// The area column again for other area units.
void SetClassAreas(std::vector<ThemeClassRow>& rows, const CTheme& theme, int linearUnit, int areaUnits);

// "<theme>-<units>, Frequency, Exact Matches, <area units>" and one line per row; CR LF line ends,
// as a text-mode file of the original platform has them.
std::string ThemeClassesCsv(const std::string& themeName, const std::string& unitsName,
                            const std::string& areaUnitsName, const std::vector<ThemeClassRow>& rows);
