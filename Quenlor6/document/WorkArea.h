#pragma once
// An analysis area: a named rectangle of the landscape on cell edges, with one legend and one
// cell rectangle per grid theme of the document (parallel to CQNL4Doc::GridThemes), its runs and
// the fuel models found inside it.

#include "Quenlor6/document/ThemeRect.h"

#include <cstdint>
#include <string>
#include <vector>

class CQNL4Doc;
class CRun;
class CTheme;
class CThemeLegendData;

class CQuenlor2WorkArea {
public:
    CQuenlor2WorkArea();
    // Frees the legends, then the runs (each takes its outputs along), then the rectangles.
    virtual ~CQuenlor2WorkArea();
    CQuenlor2WorkArea(const CQuenlor2WorkArea&) = delete;
    CQuenlor2WorkArea& operator=(const CQuenlor2WorkArea&) = delete;

    std::vector<CRun*> Runs;                     // owned, in creation order
    std::vector<CThemeLegendData*> ThemeLegends; // owned, one per document grid theme
    CQNL4Doc* Document = nullptr;
    double North = 0, East = 0, South = 0, West = 0;
    std::string Name;
    std::vector<CThemeRect*> ThemeRects; // owned, one per document grid theme
    int32_t FuelModels[256];
    int32_t GroundFuelModels[256];
    int32_t FuelModelCount = 0;
    int32_t GroundFuelModelCount = 0;
    bool NeedsCustomFuels = false;
    bool FuelTypesValid = true;
    bool GroundFuelTypesValid = true;

    // Cell rectangles.
    void AddThemeRect(CTheme* theme);
    CThemeRect GetThemeRect(const CTheme* theme) const;
    void RemoveThemeRect(const CTheme* theme);
    // The rectangle on the first landscape band theme; {0, 0, 1, 1} without a landscape.
    CThemeRect FindLandscapeCellRect() const;

    // Lookups through the document's grid-theme list.
    CTheme* GetThemeByType(int layerType) const;
    CThemeLegendData* GetLegendDataByType(int layerType) const;
    double GetLegendMinByType(int layerType) const;
    double GetLegendMaxByType(int layerType) const;
    // The legend at the theme's position in the document's list, else null.
    CThemeLegendData* GetThemeLegend(const CTheme* theme) const;

    // A new default legend of the theme over the area; values (optional) is the theme's whole
    // grid, row-major, used in place of reading cells. The caller appends the result.
    CThemeLegendData* CreateThemeLegendData(CTheme* theme, const float* values = nullptr) const;
    // Legends of every grid theme from the landscape header's ranges (the first area).
    void BuildLandscapeLegends();
    void CheckFuelTypes();

    // Removes and deletes one run; the Fuel Model theme is shown instead of its outputs.
    void DeleteRun(CRun* run);

    // The theme clipped to the area. Return 0 on success, -1 after a message.
    int SaveThemeAsAsciiGrid(CTheme* theme, const std::string& path);
    int SaveThemeAsGeoTiff(CTheme* theme, const std::string& path);

private:
    int SaveClipped(CTheme* theme, const std::string& path, bool ascii);
    CThemeLegendData* NewLegendFromPreference(CTheme* theme, double minimum, double maximum,
                                              const std::vector<float>* uniqueValues, bool tooMany,
                                              bool landscapeDefaults, int32_t low, int32_t high) const;
};
