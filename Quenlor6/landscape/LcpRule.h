#pragma once
// Landscape edit rules: set one landscape layer to a constant, or to another layer combined with a
// value, in the cells whose fuel model is listed and where every clause holds. The document keeps
// them as an ordered list of owned rules and applies them to its landscape bands.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTheme;
class CVectorTheme;

// The grid theme of a raster clause.
struct LcpRuleThemeRef {
    int32_t LayerType = 3;
    std::string Title = "Fuel Model";
    std::string FilePath;    // only for generic grids
    CTheme* Theme = nullptr; // not owned
};

// The vector theme of a vector clause.
struct LcpRuleVectorRef {
    std::string Title;
    std::string FilePath;          // the shapefile
    CVectorTheme* Theme = nullptr; // not owned
};

// One ring of a vector clause's polygon cache.
struct LcpRulePolygon {
    std::vector<double> x, y;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// One AND clause: a value range on a grid theme, or the inside of a vector theme's polygons.
class LcpRuleClause {
public:
    LcpRuleClause() = default;
    // Copies the flag, the bounds and the reference of the clause's kind; never the cache.
    LcpRuleClause(const LcpRuleClause& other);
    LcpRuleClause& operator=(const LcpRuleClause&) = delete;
    ~LcpRuleClause() = default;

    std::string GetDescription() const;
    // x, y: map coordinates of a cell centre. A vector clause passes the raster test.
    bool TestRaster(double x, double y) const;
    // The last cached ring containing the point decides: clockwise (outer) rings pass, holes fail.
    bool TestVector(double x, double y);
    // Fills the polygon cache (one ring per shape part, in theme order); the vector theme's
    // owner calls it on the first vector test.
    void SetPolygonCache(std::vector<LcpRulePolygon> rings);
    bool HasPolygonCache() const { return cacheBuilt; }

    bool Raster = true;
    LcpRuleThemeRef RasterRef;
    std::string Minimum;
    std::string Maximum;
    LcpRuleVectorRef VectorRef;

private:
    std::vector<LcpRulePolygon> polygons;
    bool cacheBuilt = false;
};

class LcpRule {
public:
    LcpRule();
    // Deep: the filter and each clause copied one by one, the description built anew.
    LcpRule(const LcpRule& other);
    LcpRule& operator=(const LcpRule&) = delete;
    ~LcpRule() = default;

    // Stores and returns the rule's description.
    std::string BuildDescription();
    // The cell test: fuel filter on the fuel theme's cell, then every clause at the target cell's centre.
    bool AppliesToCell(const CTheme& targetTheme, const CTheme* fuelTheme, int32_t row, int32_t col);

    bool Constant = true;
    int32_t TargetLayer = 3;
    std::string ConstantValue;
    int32_t ExpressionLayer = 3;
    std::string ExpressionOperator;
    std::string ExpressionValue;
    std::vector<int32_t> FuelFilter;
    std::vector<std::unique_ptr<LcpRuleClause>> Clauses;
    std::string Description;
};

// A number typed into a rule: leading blanks skipped, the longest leading decimal number taken,
// the rest ignored, 0 without a number. Always the C locale.
double ParseRuleNumber(const std::string& text);

// Scale from stored landscape values to their units: 0.1 for stand height and canopy base
// height, 0.01 for canopy bulk density, 1 otherwise.
double LandscapeLayerScale(int32_t layerType);
