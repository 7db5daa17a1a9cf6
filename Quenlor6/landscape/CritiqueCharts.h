#pragma once
// What the landscape critique counts and draws: a histogram over ascending bounds, the distribution
// of a layer over its legend classes (optionally of one fuel model only), the distribution of the
// fuel models over their distinct values with its frequency order, and the bar chart drawn on a
// canvas. The picture file is made by a maker the toolkit side installs.

#include "Quenlor6/themes/CellRect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Canvas;
class CTheme;
class CThemeLegendData;

// Counts values into bins: a value goes to the first bin whose bound is not below it, else the last.
class ValueHistogram {
public:
    ValueHistogram(int32_t binCount, const double* binBounds, double noData);
    ValueHistogram(const ValueHistogram&) = delete;
    ValueHistogram& operator=(const ValueHistogram&) = delete;

    void AddValue(double x);
    // The bin of a value (what AddValue counts it in); -1 without bins.
    int32_t BinOf(double x) const;

    int32_t BinCount = 0;
    double ValidSum = 0;
    int32_t Count = 0;      // all values
    int32_t ValidCount = 0; // values other than the no-data value
    const double* Bounds = nullptr;
    std::vector<int32_t> Counts;
    double NoData = -9999;
};

struct ClassFrequency {
    int32_t Count = 0;
    int32_t ClassIndex = 0;
};

// Negative when a is more frequent, positive when b is, 0 when equal.
int CompareClassFrequency(const ClassFrequency& a, const ClassFrequency& b);

// A layer over its legend: one bin per class, bin 0 the no-data class.
struct LayerDistribution {
    std::vector<double> bounds;
    std::vector<std::string> labels; // "ND", then the class values with at most 3 decimals
    std::vector<int64_t> counts;
    int64_t count = 0, validCount = 0;
    // count / all values x 100, per bin (0 without values).
    std::vector<double> Percentages() const;
};

// Empty (no bins) when the legend has no classes. With fuelModel >= 0 only the cells whose fuel
// model (fuelTheme's value, truncated) equals it are counted.
LayerDistribution DistributeLayer(const CTheme& theme, const CThemeLegendData& legend, const CellRect& rect,
                                  int fuelModel = -1, const CTheme* fuelTheme = nullptr);

// The fuel models over their distinct values, the no-data value first, and the frequency order.
struct FuelDistribution {
    std::vector<double> values;
    std::vector<int64_t> counts;
    int64_t count = 0, validCount = 0;
    std::vector<ClassFrequency> order; // most frequent first
};

FuelDistribution DistributeFuels(const CTheme& fuelTheme, const CellRect& rect);

// One pass over the rectangle counting every fuel model's cells of a layer at once (the reports
// stay as the per-model distributions give them). Index: position of the model in `models`.
std::vector<LayerDistribution> DistributeLayerByFuel(const CTheme& theme, const CThemeLegendData& legend,
                                                     const CellRect& rect, const CTheme& fuelTheme,
                                                     const std::vector<int>& models);

// The value axis of a chart of percentages.
struct ChartAxis {
    double step = 0.2;
    int top = 1;
};
ChartAxis ComputeChartAxis(double largest);

struct HistogramChart {
    std::vector<double> values; // percentages
    std::vector<std::string> labels;
    std::string title, verticalLabel, horizontalLabel;
};

// Draws the chart on a canvas of width x height pixels (white background, axes, bars, ticks).
void DrawHistogramChart(Canvas& canvas, const HistogramChart& chart, int width, int height);

// Writes a chart picture (format by extension); false when the picture could not be made or
// saved. Installed by the toolkit side; tests install their own.
using ChartImageMaker =
    std::function<bool(const std::string& path, const HistogramChart& chart, int width, int height)>;
void SetChartImageMaker(ChartImageMaker maker);
bool CreateHistogramChartImage(const std::string& path, const HistogramChart& chart, int width, int height);
