/*
 * Counts the theme cells of a rectangle into bins and draws bar charts of such figures. The layer
 * functions take their bins from the legend classes, with bin 0 for no data, and can split or
 * limit the count by fuel model; the fuel function takes one bin per distinct value and also ranks
 * the bins by count. Cells are read a row at a time, so the buffers stay one row long. Charts are
 * drawn on a Canvas, while making an image at a path is left to a maker that must be installed
 * first.
 */
#include "Quenlor6/landscape/CritiqueCharts.h"

#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include "platform/core/CFormat.h"
#include "platform/core/Canvas.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#ifdef _OPENMP
#include <omp.h>
#endif

// Histogram ---------------------------------------------------------------------------------

ValueHistogram::ValueHistogram(int32_t binCount, const double* binBounds, double noData)
    : BinCount(binCount), Bounds(binBounds), NoData(noData) {
    // The bounds stay in the caller's array, which must outlive the histogram; without bins Counts
    // is empty.
    if (binCount > 0)
        Counts.assign(static_cast<size_t>(binCount), 0);
}

// Bounds are inclusive upper limits in ascending order, and larger values fall in the last bin.
// With bounds -9999, 10, 20, the value 10 goes to bin 1, and 10.5 and 25 both go to bin 2.
int32_t ValueHistogram::BinOf(double x) const {
    if (BinCount <= 0)
        return -1;
    for (int32_t i = 0; i < BinCount; ++i)
        if (x <= Bounds[i])
            return i;
    return BinCount - 1;
}

void ValueHistogram::AddValue(double x) {
    ++Count;
    const int32_t bin = BinOf(x);
    if (bin >= 0)
        ++Counts[static_cast<size_t>(bin)];
    // A no-data value still counts in Count and in its bin; only the valid count and sum leave it
    // out.
    if (x != NoData) {
        ++ValidCount;
        ValidSum += x;
    }
}

int CompareClassFrequency(const ClassFrequency& a, const ClassFrequency& b) {
    if (a.Count > b.Count)
        return -1;
    if (a.Count < b.Count)
        return 1;
    return 0;
}

// Distributions -----------------------------------------------------------------------------

std::vector<double> LayerDistribution::Percentages() const {
    std::vector<double> percentages;
    // Shares are of all counted cells, no-data ones included: 3 of 12 gives 25. Without cells each
    // share is 0, which avoids dividing by zero.
    for (int64_t c : counts)
        percentages.push_back(count > 0 ? static_cast<double>(c) / static_cast<double>(count) * 100.0 : 0.0);
    return percentages;
}

namespace {

constexpr double HistogramNoData = -9999.0;

// Makes one bin per legend class with zero counts. Bin 0 takes the theme's NoDataValue as its
// bound, not the legend's value. Without classes bounds stays empty, which the callers test.
LayerDistribution EmptyLayerDistribution(const CTheme& theme, const CThemeLegendData& legend) {
    LayerDistribution d;
    const int32_t n = legend.GetClassCount();
    if (n <= 0)
        return d;
    d.bounds.resize(static_cast<size_t>(n));
    d.bounds[0] = theme.NoDataValue;
    d.labels.push_back("ND");
    const int decimals = std::min(legend.GetDecimals(), 3);
    for (int32_t i = 1; i < n; ++i) {
        d.bounds[static_cast<size_t>(i)] = legend.GetClass(i).GetValue();
        d.labels.push_back(platform::Format("%.*f", std::max(decimals, 0), d.bounds[static_cast<size_t>(i)]));
    }
    d.counts.assign(static_cast<size_t>(n), 0);
    return d;
}

// Same rule as ValueHistogram::BinOf, but bounds must not be empty, since size() - 1 would wrap
// round; DistributeLayerByFuel returns before that can happen.
size_t BinOf(const std::vector<double>& bounds, double x) {
    for (size_t i = 0; i < bounds.size(); ++i)
        if (x <= bounds[i])
            return i;
    return bounds.size() - 1;
}

int Columns(const CellRect& rect) {
    return rect.lastColumn - rect.firstColumn + 1;
}

} // namespace

LayerDistribution DistributeLayer(const CTheme& theme, const CThemeLegendData& legend, const CellRect& rect,
                                  int fuelModel, const CTheme* fuelTheme) {
    LayerDistribution d = EmptyLayerDistribution(theme, legend);
    if (d.bounds.empty())
        return d;
    const bool oneModel = fuelModel >= 0 && fuelTheme;
    ValueHistogram histogram(static_cast<int32_t>(d.bounds.size()), d.bounds.data(), HistogramNoData);
    const int columns = Columns(rect);
    if (columns > 0) {
        std::vector<float> row(static_cast<size_t>(columns)), fuels(static_cast<size_t>(columns));
        for (int r = rect.firstRow; r <= rect.lastRow; ++r) {
            theme.ReadRow(r, rect.firstColumn, columns, row.data());
            if (oneModel)
                fuelTheme->ReadRow(r, rect.firstColumn, columns, fuels.data());
            for (int c = 0; c < columns; ++c) {
                if (oneModel && static_cast<int>(fuels[static_cast<size_t>(c)]) != fuelModel)
                    continue;
                histogram.AddValue(theme.GetDisplayValue(row[static_cast<size_t>(c)], legend));
            }
        }
    }
    for (size_t i = 0; i < d.counts.size(); ++i)
        d.counts[i] = histogram.Counts[i];
    d.count = histogram.Count;
    d.validCount = histogram.ValidCount;
    return d;
}

std::vector<LayerDistribution> DistributeLayerByFuel(const CTheme& theme, const CThemeLegendData& legend,
                                                     const CellRect& rect, const CTheme& fuelTheme,
                                                     const std::vector<int>& models) {
    const LayerDistribution empty = EmptyLayerDistribution(theme, legend);
    std::vector<LayerDistribution> result(models.size(), empty);
    if (empty.bounds.empty() || models.empty())
        return result;
    std::unordered_map<int, size_t> modelIndex;
    // emplace keeps the first index of a repeated model: for 8, 8 the cells go to entry 0 and
    // entry 1 stays at zero.
    for (size_t i = 0; i < models.size(); ++i)
        modelIndex.emplace(models[i], i);
    const size_t bins = empty.bounds.size();
    const int columns = Columns(rect);
    if (columns <= 0)
        return result;
    // Per model: the bins, then the count of all values and of valid ones.
    const size_t stride = bins + 2;
    // With 5 bins the stride is 7, so model 2 starts at 14, with its count at 19 and its valid
    // count at 20.
    std::vector<int64_t> totals(models.size() * stride, 0);
#pragma omp parallel
    {
        // Each thread counts into its own array, so the cell loop needs no locks. ReadRow and
        // GetDisplayValue run on several threads at once here and must allow that.
        std::vector<int64_t> local(models.size() * stride, 0);
        std::vector<float> row(static_cast<size_t>(columns)), fuels(static_cast<size_t>(columns));
#pragma omp for schedule(static)
        for (int r = rect.firstRow; r <= rect.lastRow; ++r) {
            theme.ReadRow(r, rect.firstColumn, columns, row.data());
            fuelTheme.ReadRow(r, rect.firstColumn, columns, fuels.data());
            for (int c = 0; c < columns; ++c) {
                const auto found = modelIndex.find(static_cast<int>(fuels[static_cast<size_t>(c)]));
                if (found == modelIndex.end())
                    continue;
                const double v = theme.GetDisplayValue(row[static_cast<size_t>(c)], legend);
                int64_t* counts = local.data() + found->second * stride;
                ++counts[BinOf(empty.bounds, v)];
                ++counts[bins];
                if (v != HistogramNoData)
                    ++counts[bins + 1];
            }
        }
#pragma omp critical
        // One thread at a time adds its part. The sums are integers, so neither the number of
        // threads nor their order changes the result.
        for (size_t i = 0; i < totals.size(); ++i)
            totals[i] += local[i];
    }
    for (size_t m = 0; m < models.size(); ++m) {
        const int64_t* counts = totals.data() + m * stride;
        std::copy(counts, counts + bins, result[m].counts.begin());
        result[m].count = counts[bins];
        result[m].validCount = counts[bins + 1];
    }
    return result;
}

FuelDistribution DistributeFuels(const CTheme& fuelTheme, const CellRect& rect) {
    FuelDistribution d;
    // Each distinct value becomes the bound of its own bin, so BinOf relies on them coming in
    // ascending order: with 1, 8, 99 a cell of 8 lands in bin 1.
    for (float v : fuelTheme.GetUniqueValuesInRect(rect))
        d.values.push_back(v);
    if (d.values.empty())
        return d;
    ValueHistogram histogram(static_cast<int32_t>(d.values.size()), d.values.data(), HistogramNoData);
    const int columns = Columns(rect);
    if (columns > 0) {
        std::vector<float> row(static_cast<size_t>(columns));
        for (int r = rect.firstRow; r <= rect.lastRow; ++r) {
            fuelTheme.ReadRow(r, rect.firstColumn, columns, row.data());
            for (float v : row)
                histogram.AddValue(v);
        }
    }
    d.counts.assign(histogram.Counts.begin(), histogram.Counts.end());
    d.count = histogram.Count;
    d.validCount = histogram.ValidCount;
    for (size_t i = 0; i < d.counts.size(); ++i)
        d.order.push_back({static_cast<int32_t>(d.counts[i]), static_cast<int32_t>(i)});
    // Stable, so equal counts stay in bin order: counts 5, 9, 5 give the indexes 1, 0, 2. values
    // and counts themselves are not reordered.
    std::stable_sort(d.order.begin(), d.order.end(), [](const ClassFrequency& a, const ClassFrequency& b) {
        return CompareClassFrequency(a, b) < 0;
    });
    return d;
}

// Chart -------------------------------------------------------------------------------------

ChartAxis ComputeChartAxis(double largest) {
    // Gives the tick step and the axis top, which is at least 1 because the chart divides by it.
    // 72 gives step 20 and top 79 (79.2 cut), 3.4 gives 1 and 4. A limit belongs to the lower
    // range: 60 gives step 10.
    const double m = std::max(0.0, largest);
    if (m > 60)
        return {20, static_cast<int>(1.1 * m)};
    if (m > 35)
        return {10, static_cast<int>(1.1 * m)};
    if (m > 15)
        return {5, static_cast<int>(1.1 * m)};
    if (m > 5)
        return {2, static_cast<int>(m + 1)};
    if (m > 1)
        return {1, static_cast<int>(m + 1)};
    return {0.2, 1};
}

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t BarGrey = 0x7D7D7D; // RGB 125, 125, 125

// Text with its base line (taken as its bottom) centred on x.
void TextCentredOnBase(Canvas& canvas, const std::string& text, double x, double y) {
    int w = 0, h = 0;
    canvas.GetTextExtent(text, w, h);
    canvas.DrawText(text, {x - w / 2.0, y - h});
}

} // namespace

void DrawHistogramChart(Canvas& canvas, const HistogramChart& chart, int w, int h) {
    double largest = 0;
    for (double v : chart.values)
        largest = std::max(largest, v);
    const ChartAxis axis = ComputeChartAxis(largest);
    const int left = w / 8, right = w - 10, top = h / 10, bottom = h - h / 5;

    canvas.SetPen({White, 1, 5});
    canvas.SetBrush({White, false});
    canvas.DrawRectangle({0, 0}, w, h);

    canvas.SetTextColour(Black);
    canvas.SetFontPixels(std::max(h / 20, 1), 700, false);
    const double centre = left + (right - left) / 2;
    TextCentredOnBase(canvas, chart.title, centre, h / 20 + 1);
    TextCentredOnBase(canvas, chart.horizontalLabel, centre, bottom + 2 * ((h / 5) / 3));
    // Turned a quarter to the left, reading upwards, centred on (L / 3, (T + B) / 2).
    canvas.SetFontPixels(std::max(w / 32, 1), 700, true);
    canvas.DrawVerticalText(chart.verticalLabel, {left / 3.0, (top + bottom) / 2.0});

    canvas.SetPen({Black, 2, 0});
    canvas.DrawLine({double(left), double(top)}, {double(left), double(bottom)});
    canvas.DrawLine({double(left), double(bottom)}, {double(right), double(bottom)});

    const int bars = static_cast<int>(chart.values.size());
    // Whole pixels, with the remainder left free at the right: 12 bars in 340 pixels are 28 wide
    // and leave 4. The max guards the division when there are no values.
    const int barWidth = (right - left) / std::max(bars, 1);
    const double scale = static_cast<double>(bottom - top) / axis.top;
    canvas.SetFontPixels(std::max(h / 20 - 1, 1), 400, false);
    for (int i = 0; i < bars; ++i) {
        const int x = left + i * barWidth;
        const int y = static_cast<int>(bottom - scale * chart.values[static_cast<size_t>(i)]);
        canvas.SetPen({Black, 1, 0});
        canvas.SetBrush({BarGrey, false});
        canvas.DrawRectangle({double(x), double(y)}, barWidth, bottom - y);
        canvas.DrawLine({double(x), double(bottom)}, {double(x), double(bottom + h / 40)});
        // Above 11 bars the odd labels drop to a second row so neighbours do not run together: at
        // a height of 300 the base lines are 260 and 270.
        const int labelY = bars > 11 && i % 2 == 1 ? bottom + h / 10 : bottom + (h / 5) / 3;
        const std::string label =
            i < static_cast<int>(chart.labels.size()) ? chart.labels[static_cast<size_t>(i)] : "";
        TextCentredOnBase(canvas, label, x + barWidth / 2.0, labelY);
    }
    canvas.SetPen({Black, 1, 0});
    for (int k = 0;; ++k) {
        const double t = k * axis.step;
        // Ticks stop at the largest value, not at the axis top: 72 gives 0, 20, 40, 60. The small
        // margin keeps a last tick that rounding puts just above it, as 3 * 0.2 against 0.6.
        if (t > largest + 1e-9)
            break;
        const int y = static_cast<int>(bottom - scale * t);
        const std::string text = platform::Format("%.0f", t);
        int tw = 0, th = 0;
        canvas.GetTextExtent(text, tw, th);
        canvas.DrawText(text, {double(left - left / 3 - tw), double(y - th)});
        canvas.DrawLine({double(left), double(y)}, {double(left - left / 4), double(y)});
    }
}

namespace {

ChartImageMaker& Maker() {
    static ChartImageMaker maker;
    return maker;
}

} // namespace

void SetChartImageMaker(ChartImageMaker maker) {
    Maker() = std::move(maker);
}

bool CreateHistogramChartImage(const std::string& path, const HistogramChart& chart, int width, int height) {
    // The maker is tested before it is called, as an empty one cannot be; false means no maker, no
    // area, or a maker that failed.
    return Maker() && width > 0 && height > 0 && Maker()(path, chart, width, height);
}
