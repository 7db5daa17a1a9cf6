// Drawing the visible theme of the active area into the map picture, with relief shading and the
// overlays on top.
#include "Quenlor6/common/CheckedNumbers.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Pixel centres mapped to a theme's cells the way CTheme::GetValueAt does it; -1 is outside.
struct CellLookup {
    const CTheme* theme = nullptr;
    std::vector<int32_t> columns; // per pixel column
    // Set when the theme's rows can be read directly through GetRow; otherwise Value asks the
    // theme cell by cell.
    bool inMemory = false;

    // Resolves each pixel column's cell column once, since it is the same for every image row. A
    // null theme leaves them all at -1, which Value answers with no data.
    void Prepare(const CTheme* t, const std::vector<double>& xs) {
        theme = t;
        inMemory = t && t->HasMemoryRows();
        columns.assign(xs.size(), -1);
        if (!t)
            return;
        for (size_t j = 0; j < xs.size(); ++j) {
            const double x = xs[j];
            if (x < t->West || x > t->East)
                continue;
            // With West 100, East 400, CellWidth 30 and 10 columns, x 160 gives 60 / 30 = column
            // 2. x 400 gives 10, one past the end, and the next test pulls it back to 9, so the
            // east edge belongs to the last column.
            int32_t c = ClampToInt32((x - t->West) / t->CellWidth, -1, t->Columns);
            if (c == t->Columns)
                c = t->Columns - 1;
            if (c >= 0 && c < t->Columns)
                columns[j] = c;
        }
    }
    int32_t Row(double y) const {
        if (!theme || y < theme->South || y > theme->North)
            return -1;
        // Rows count from the north: with South 0, CellHeight 30 and 10 rows, y 300 gives row 0,
        // while y 0 gives 10 and is pulled back to 9.
        int32_t r = ClampToInt32(theme->Rows - (y - theme->South) / theme->CellHeight, -1, theme->Rows);
        if (r == theme->Rows)
            r = theme->Rows - 1;
        return r >= 0 && r < theme->Rows ? r : -1;
    }
    // rowCells must be the cells of this same row, or null to read through the theme. The outside
    // test comes first: Prepare leaves the columns at -1 for a null theme, so the last line is
    // reached only with a theme.
    float Value(int32_t row, const float* rowCells, size_t j) const {
        const int32_t c = columns[j];
        if (row < 0 || c < 0)
            return theme ? theme->NoDataValue : -9999.0f;
        return rowCells ? rowCells[c] : theme->GetCellValue(c, row);
    }
};

} // namespace

// The area's own legends win over those of its runs, and the first match is taken. Null means the
// visible theme has no legend, and RenderMap then starts its pixels from colour 0.
CThemeLegendData* CQNL4Doc::GetVisibleThemeLegend() const {
    if (!ActiveArea || !VisibleTheme)
        return nullptr;
    for (CThemeLegendData* legend : ActiveArea->ThemeLegends)
        if (legend->GetTheme() == VisibleTheme)
            return legend;
    for (const CRun* run : ActiveArea->Runs)
        if (CThemeLegendData* legend = FindRunLegend(run, VisibleTheme))
            return legend;
    return nullptr;
}

// Shifts red, green and blue by one offset taken from the angle d between azimuth and aspect. At
// intensity 0.5, d 0 gives (90 - 0) * 0.5 = +45, d 90 gives 0, d 180 gives -45, d 270 gives 0
// again and d 300 gives (90 - 60) * 0.5 = +15.
uint32_t CQNL4Doc::ComputeReliefShade(uint32_t colour, int aspect) const {
    if (aspect == -9999)
        return colour;
    float d = static_cast<float>(std::abs(ReliefAzimuth - aspect));
    while (d >= 360.0f)
        d -= 360.0f;
    const float i = ReliefIntensity;
    float f = 0;
    if (d < 90.0f)
        f = (90.0f - d) * i;
    else if (d > 90.0f && d <= 180.0f)
        f = (90.0f - d) * i;
    else if (d > 180.0f && d <= 270.0f)
        f = (d - 270.0f) * i;
    else if (d > 270.0f)
        f = (90.0f - (360.0f - d)) * i;
    const int offset = static_cast<int>(f);
    // The clamp keeps a channel within a byte: 230 + 45 stops at 255.
    const int red = std::clamp(RedOf(colour) + offset, 0, 255);
    const int green = std::clamp(GreenOf(colour) + offset, 0, 255);
    const int blue = std::clamp(BlueOf(colour) + offset, 0, 255);
    return MakeColorRef(red, green, blue);
}

void CQNL4Doc::RenderMap(RgbImage& image, double west, double north, double east, double south,
                         const ClientRect& clientRect) {
    // Run outputs are handed over under the lock; never draw from lists being changed.
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!ActiveArea || !VisibleTheme)
        return;
    const CThemeLegendData* legend = GetVisibleThemeLegend();
    const int width = clientRect.Width();
    const int height = clientRect.Height();
    if (!image.Create(width, height)) {
        platform::GetUi().Message("Unable to create image.");
        return;
    }
    image.Fill(host ? host->GetWindowColour() : 0xFFFFFF);

    const double dx = (east - west) / width;
    const double dy = (north - south) / height;
    std::vector<double> xs(static_cast<size_t>(width));
    for (int j = 0; j < width; ++j)
        xs[static_cast<size_t>(j)] = west + j * dx + dx / 2;
    // Pixel columns whose centres lie inside the area.
    int firstInside = width, lastInside = -1;
    // firstInside starts past lastInside, so an area outside the view leaves the pixel loop with
    // nothing to do.
    for (int j = 0; j < width; ++j) {
        const double x = xs[static_cast<size_t>(j)];
        if (x >= ActiveArea->West && x <= ActiveArea->East) {
            firstInside = std::min(firstInside, j);
            lastInside = j;
        }
    }

    const CTheme* theme = VisibleTheme;
    const CTheme* aspectTheme = ReliefShading ? GetThemeByType(2) : nullptr;
    CellLookup values, aspects;
    values.Prepare(theme, xs);
    if (aspectTheme)
        aspects.Prepare(aspectTheme, xs);
    // Memory rows can be read from many threads; file-backed stores only from one.
    const bool parallel = values.inMemory && (!aspectTheme || aspects.inMemory);
    const double areaNorth = ActiveArea->North, areaSouth = ActiveArea->South;
    const bool relief = ReliefShading != 0;

#pragma omp parallel for schedule(dynamic, 16) if (parallel)
    for (int i = 0; i < height; ++i) {
        const double y = north - dy / 2 - i * dy;
        // Rows outside the area keep the window colour from Fill.
        if (y < areaSouth || y > areaNorth)
            continue;
        const int32_t row = values.Row(y);
        const float* cells = values.inMemory && row >= 0 ? theme->GetRow(row) : nullptr;
        int32_t aspectRow = -1;
        const float* aspectCells = nullptr;
        if (relief) {
            aspectRow = aspects.Row(y);
            aspectCells = aspects.inMemory && aspectRow >= 0 ? aspectTheme->GetRow(aspectRow) : nullptr;
        }
        // Neighbouring pixels mostly share a cell: convert and look up a value once.
        float lastValue = 0;
        uint32_t lastColour = 0;
        bool haveLast = false;
        for (int j = firstInside; j <= lastInside; ++j) {
            const size_t k = static_cast<size_t>(j);
            uint32_t colour = 0;
            if (legend) {
                const float v = values.Value(row, cells, k);
                // The bit patterns are compared, so a NaN cell matches its neighbour, which ==
                // would never do. haveLast keeps a first value of 0 from matching the initial
                // lastValue.
                if (haveLast && std::memcmp(&v, &lastValue, sizeof v) == 0) {
                    colour = lastColour;
                } else {
                    colour = legend->GetColor(theme->GetDisplayValue(v, *legend));
                    lastValue = v;
                    lastColour = colour;
                    haveLast = true;
                }
            }
            if (relief) {
                // Without an aspect theme, aspects was not prepared and its columns are empty, so
                // Value must not be called. -9999 leaves the colour unshaded.
                const float a = aspectTheme ? aspects.Value(aspectRow, aspectCells, k) : -9999.0f;
                // A NaN or infinite aspect has no defined int value, so it becomes -9999 instead
                // of being cast.
                colour = ComputeReliefShade(colour, std::isfinite(a) ? static_cast<int>(a) : -9999);
            }
            image.SetPixel(j, i, colour);
        }
    }

    if (DrawOrder.empty() || !host)
        return;
    // Without a canvas the theme picture stands as drawn, just without overlays.
    std::unique_ptr<Canvas> canvas = host->CreateImageCanvas(image);
    if (!canvas)
        return;
    // The first item is drawn last, so it lies on top.
    for (auto it = DrawOrder.rbegin(); it != DrawOrder.rend(); ++it)
        DrawOverlayItem(**it, *canvas, *this, *ActiveArea, west, north, east, south, clientRect);
}
