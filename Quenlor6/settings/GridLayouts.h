#pragma once
// Column widths and font sizes of the editable grids, and for three of them the rectangle of
// their dialog, kept in "layouts.json" in the application folder.

#include <string>
#include <vector>

struct GridLayout {
    bool Loaded = false; // holds a layout (from the file or set by its grid); only such are written
    std::vector<int> ColWidths;
    int FontSize = 14;

    bool operator==(const GridLayout&) const = default;
};

struct GridWindowLayout {
    bool Loaded = false;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    std::vector<int> ColWidths;
    int FontSize = 14;

    bool operator==(const GridWindowLayout&) const = default;
};

// The eleven records of the application, in the order the file is read and written.
struct GridLayouts {
    GridWindowLayout WxLayout;         // "WxCUG_Layout"
    GridWindowLayout QuenlorWxLayout;  // "QuenlorWxCUG_Layout"
    GridWindowLayout LcpRuleLayout;    // "LcpRuleCUG_Layout"
    GridLayout AtmLayout;              // "AtmCUG_Layout"
    GridLayout BpLayout;               // "BpCUG_Layout"
    GridLayout ZelomConsumptionLayout; // "CZELOMConsumptionCUG_Layout"
    GridLayout ZelomEmissionsLayout;   // "CZELOMEmissionsCUG_Layout"
    GridLayout ZelomCarbonLayout;      // "CZELOMCarbonCUG_Layout"
    GridLayout ConditionLayout;        // "ConditionCUG_Layout"
    GridLayout ClauseLayout;           // "ClauseCUG_Layout"
    GridLayout ThemeClassesLayout;     // "ThemeClassesCUG_Layout"

    bool operator==(const GridLayouts&) const = default;
};

// Reads the file into the records. A missing file, a file that is not valid JSON or whose value
// is neither null nor an object, and members that cannot be read, leave records as they were.
void ReadLayoutsFile(const std::string& path, GridLayouts& layouts);
// Reads a JSON text the same way (the file reader's core).
void ReadLayoutsText(const std::string& text, GridLayouts& layouts);

// The loaded records as one compact JSON value ("null" when none is loaded).
std::string LayoutsToJson(const GridLayouts& layouts);
// Writes the loaded records, replacing the old file only once the new one is complete.
// False when the file cannot be written; the old file is then left in place.
// On failure, failure (when given) says which file could not be written and why.
bool WriteLayoutsFile(const std::string& path, const GridLayouts& layouts, std::string* failure = nullptr);
