#pragma once
// The legend of one grid theme: class 0 is the no-data class, the others are ranges up to their
// value (or single values) in ascending order, each with a COLORREF colour.

#include "Quenlor6/themes/ColorRamp.h"
#include "Quenlor6/themes/LegendEntry.h"

#include <cstdint>
#include <string>
#include <vector>

class CTheme;

class CThemeLegendData {
public:
    CThemeLegendData() = default;
    virtual ~CThemeLegendData();
    CThemeLegendData(const CThemeLegendData&) = default;
    CThemeLegendData& operator=(const CThemeLegendData&) = default;

    // Colour of a display value: -9999 and the theme's no-data value give class 0; otherwise the
    // first class from 1 whose value is not below it, the last class above all of them.
    uint32_t GetColor(double value) const;

    // Adds a copy in sorted position, the no-data classes first.
    void InsertClass(const CLegendEntry& entry);
    void ClearClasses();
    // Classes, unique-values flag, decimals and units index; not the theme, minimum or maximum.
    void CopyFrom(const CThemeLegendData& other);

    // Changes the display units and re-expresses the class values (needs a theme).
    void SetUnits(int16_t unitsIndex);
    void SetUnitsIndex(int16_t unitsIndex) { units = unitsIndex; }
    int16_t GetUnitsIndex() const { return units; }
    // Label of the display units for the theme's layer type (needs a theme).
    std::string GetUnitsName() const;

    // Colours classes 1 to count - 1; an empty ramp gives random colours.
    void ApplyColorRamp(const CColorRamp& ramp);
    // n colour steps from first to last, as the legend creators use them.
    static void InterpolateColors(uint32_t first, uint32_t last, int n, uint32_t* out);

    int32_t IsUniqueValues() const { return uniqueValues; }
    int32_t SetUniqueValues(int32_t flag);

    double GetMin() const { return minimum; }
    void SetMin(double v) { minimum = v; }
    double GetMax() const { return maximum; }
    void SetMax(double v) { maximum = v; }
    CTheme* GetTheme() const { return theme; }
    void SetTheme(CTheme* t) { theme = t; }

    int32_t GetDecimals() const { return decimals; }
    void SetDecimals(int32_t d) { decimals = d; }

    int32_t GetClassCount() const { return static_cast<int32_t>(classes.size()); }
    CLegendEntry& GetClass(int32_t i) { return classes.at(static_cast<size_t>(i)); }
    const CLegendEntry& GetClass(int32_t i) const { return classes.at(static_cast<size_t>(i)); }
    const std::vector<CLegendEntry>& GetClasses() const { return classes; }

private:
    float NoDataValue() const;

    int32_t decimals = 0;
    int32_t uniqueValues = 0;
    std::vector<CLegendEntry> classes;
    CTheme* theme = nullptr; // not owned
    int16_t units = 0;
    double minimum = 0.0;
    double maximum = 0.0;
};
