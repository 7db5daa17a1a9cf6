/*
 * Decides cell by cell whether a landscape edit rule holds, and words the rule as a readable
 * sentence. AppliesToCell checks the fuel filter first, then hands the cell centre to the raster
 * or vector test of each clause. Bounds stay as typed text and are parsed on each test, so text
 * and test read the same strings. Vector clauses depend on a ring cache that has to be filled
 * through SetPolygonCache before the first test.
 */
#include "Quenlor6/landscape/LcpRule.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/themes/Theme.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

std::string Trim(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    size_t last = text.size();
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// Landscape layers take their name from the table; the range check keeps other types from indexing
// past it and sends them to the general lookup.
std::string LayerName(int32_t layer) {
    if (layer >= 0 && layer < LandscapeLayerCount)
        return LandscapeLayerNames[layer];
    return GetLayerTypeName(layer);
}

// Signed shoelace area; negative for clockwise rings.
double SignedArea(const LcpRulePolygon& p) {
    double sum = 0;
    const size_t n = p.x.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        sum += p.x[i] * p.y[j] - p.x[j] * p.y[i];
    }
    return sum / 2;
}

// Point in ring by summing the turning of the bearing from the point to each vertex.
bool IsPointInside(const LcpRulePolygon& p, double x, double y) {
    const size_t n = p.x.size();
    if (n < 3)
        return false;
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double a1 = std::atan2(p.y[i] - y, p.x[i] - x);
        const double a2 = std::atan2(p.y[j] - y, p.x[j] - x);
        // A bearing step across the ±pi seam has to be wrapped, or it would count as nearly a full
        // turn the wrong way: from 170 to -170 degrees is -340 raw, but +20 after wrapping.
        double d = a2 - a1;
        while (d > std::numbers::pi)
            d -= 2 * std::numbers::pi;
        while (d < -std::numbers::pi)
            d += 2 * std::numbers::pi;
        total += d;
    }
    // The steps add up to a full turn of 2 pi, in either direction, around an inside point and to
    // about 0 around an outside one. Half a turn separates the two and absorbs rounding.
    return std::fabs(total) > std::numbers::pi;
}

} // namespace

double ParseRuleNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // std::from_chars accepts a minus sign but no plus sign, so "+5" would otherwise read as 0.
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return 0;
    return value;
}

double LandscapeLayerScale(int32_t layerType) {
    if (layerType == 5 || layerType == 6)
        return 0.1;
    if (layerType == 7)
        return 0.01;
    return 1.0;
}

LcpRuleClause::LcpRuleClause(const LcpRuleClause& other)
    : Raster(other.Raster), Minimum(other.Minimum), Maximum(other.Maximum) {
    // Only the active reference is copied, and its theme pointer is shared. The copy starts with
    // cacheBuilt false, so a copied vector clause fails its test until it gets a cache of its own.
    if (Raster)
        RasterRef = other.RasterRef;
    else
        VectorRef = other.VectorRef;
}

std::string LcpRuleClause::GetDescription() const {
    if (!Raster)
        return VectorRef.Title.empty() ? std::string() : "Landscape intersects " + VectorRef.Title;
    const std::string title = Trim(RasterRef.Title);
    const std::string low = Trim(Minimum);
    const std::string high = Trim(Maximum);
    if (title.empty() || (low.empty() && high.empty()))
        return {};
    if (!low.empty() && !high.empty()) {
        // Bounds are compared as numbers, since as text "9" would sort after "10". A reversed
        // range yields no description.
        if (ParseRuleNumber(low) > ParseRuleNumber(high))
            return {};
        return title + " >= " + low + " AND " + title + " <= " + high;
    }
    if (!low.empty())
        return title + " >= " + low;
    return title + " <= " + high;
}

bool LcpRuleClause::TestRaster(double x, double y) const {
    if (!Raster)
        return true;
    if (!RasterRef.Theme)
        return false;
    const float v = RasterRef.Theme->GetValueAt(x, y);
    if (v == -9999.0f)
        return false;
    // Both sides are narrowed to float so that a bound equal to the cell still matches. A stored 3
    // at scale 0.1 is 0.30000000000000004 as a double, above a typed 0.3, but the two are equal as
    // floats.
    const float scaled = static_cast<float>(v * LandscapeLayerScale(RasterRef.Theme->LayerType));
    if (!Minimum.empty() && scaled < static_cast<float>(ParseRuleNumber(Minimum)))
        return false;
    if (!Maximum.empty() && scaled > static_cast<float>(ParseRuleNumber(Maximum)))
        return false;
    return true;
}

void LcpRuleClause::SetPolygonCache(std::vector<LcpRulePolygon> rings) {
    for (auto& ring : rings) {
        // An empty ring has no smallest element to dereference. It keeps its zero bounds and is
        // later rejected by IsPointInside for having fewer than three points.
        if (ring.x.empty())
            continue;
        ring.minX = *std::min_element(ring.x.begin(), ring.x.end());
        ring.maxX = *std::max_element(ring.x.begin(), ring.x.end());
        ring.minY = *std::min_element(ring.y.begin(), ring.y.end());
        ring.maxY = *std::max_element(ring.y.begin(), ring.y.end());
    }
    polygons = std::move(rings);
    // Set even for an empty list, so a theme without shapes counts as cached and simply contains
    // no point.
    cacheBuilt = true;
}

bool LcpRuleClause::TestVector(double x, double y) {
    if (!cacheBuilt)
        return false;
    bool inside = false;
    for (const auto& ring : polygons) {
        // The bounding box cheaply spares most rings the arctangent work per vertex.
        if (x < ring.minX || x > ring.maxX || y < ring.minY || y > ring.maxY)
            continue;
        if (IsPointInside(ring, x, y))
            inside = SignedArea(ring) < 0;
    }
    return inside;
}

LcpRule::LcpRule() {
    BuildDescription();
}

LcpRule::LcpRule(const LcpRule& other)
    : Constant(other.Constant), TargetLayer(other.TargetLayer), ConstantValue(other.ConstantValue),
      ExpressionLayer(other.ExpressionLayer), ExpressionOperator(other.ExpressionOperator),
      ExpressionValue(other.ExpressionValue), FuelFilter(other.FuelFilter) {
    for (const auto& clause : other.Clauses)
        Clauses.push_back(std::make_unique<LcpRuleClause>(*clause));
    BuildDescription();
}

// Description is a snapshot: after changing a rule's fields, call this again. A filter of 1 and 2
// gives "IF Fuel Model = (1 OR 2)", and clauses follow with AND.
std::string LcpRule::BuildDescription() {
    std::string head;
    if (Constant)
        head = "Set " + LayerName(TargetLayer) + " = " + ConstantValue + " ";
    else
        head = "Set " + LayerName(TargetLayer) + " = " + LayerName(ExpressionLayer) + " " +
               ExpressionOperator + " " + ExpressionValue + " ";
    std::string fuels;
    for (size_t i = 0; i < FuelFilter.size(); ++i) {
        if (i > 0)
            fuels += " OR ";
        fuels += std::to_string(FuelFilter[i]);
    }
    std::string tail;
    if (!fuels.empty())
        tail = "IF Fuel Model = (" + fuels + ")";
    for (const auto& clause : Clauses) {
        tail += tail.empty() ? "IF " : " AND ";
        tail += clause->GetDescription();
    }
    Description = head + tail;
    return Description;
}

bool LcpRule::AppliesToCell(const CTheme& targetTheme, const CTheme* fuelTheme, int32_t row, int32_t col) {
    if (!FuelFilter.empty()) {
        if (!fuelTheme)
            return false;
        // A NaN or huge cell of a landscape file is no fuel model (and must not become an int).
        const float cell = fuelTheme->GetCellValue(col, row);
        if (!(std::fabs(cell) < 1e9f))
            return false;
        // Truncates toward zero before the lookup.
        const int fuel = static_cast<int>(cell);
        if (std::find(FuelFilter.begin(), FuelFilter.end(), fuel) == FuelFilter.end())
            return false;
    }
    if (Clauses.empty())
        return true;
    double x = 0, y = 0;
    targetTheme.GetCellCenter(row, col, x, y);
    for (const auto& clause : Clauses) {
        const bool holds = clause->Raster ? clause->TestRaster(x, y) : clause->TestVector(x, y);
        if (!holds)
            return false;
    }
    return true;
}
