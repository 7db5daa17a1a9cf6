// The engine's own copy of a landscape (.lcp or GeoTIFF), held in memory by layer.
#pragma once

#include "engines/inputs/LargeBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quenlor {

constexpr int LandscapeLayerCount = 10;
constexpr int16_t NoData16 = -9999;

enum LandscapeLayer {
    LayerElevation = 0,
    LayerSlope = 1,
    LayerAspect = 2,
    LayerFuel = 3,
    LayerCover = 4,
    LayerHeight = 5,
    LayerBaseHeight = 6,
    LayerBulkDensity = 7,
    LayerDuff = 8,
    LayerWoody = 9
};

struct LayerSummary {
    int32_t low = 0;
    int32_t high = 0;
    int32_t valueCount = 0; // -1: more than 99 distinct values
    std::array<int32_t, 100> values{};
};

// Cells of one layer. Storage starts uninitialised: the reader writes every cell once.
class LandscapeBand {
public:
    void Allocate(size_t count) {
        cells = MakeLargeBlock<int16_t>(count);
        size = count;
    }
    void Clear() {
        cells.reset();
        size = 0;
    }
    bool empty() const { return size == 0; }
    int16_t* data() { return cells.get(); }
    const int16_t* data() const { return cells.get(); }
    int16_t operator[](size_t i) const { return cells.get()[i]; }

private:
    LargeBlock<int16_t> cells;
    size_t size = 0;
};

// A cell in the units the science works in.
struct SiteCell {
    double elevationM = 0;
    double slopeDeg = 0;
    double aspectDeg = 0; // azimuth of the downslope direction
    int fuel = -9999;
    double coverPct = 0;
    double heightM = 0;
    double baseHeightM = 0;
    double bulkDensityKgM3 = 0;
};

class Landscape {
public:
    // Empty text on success, otherwise why it failed. Bands are read and summarised with up to
    // `threads` threads.
    std::string Open(const std::string& path, int threads = 1);
    bool Loaded() const { return rows > 0; }
    // Frees the cells and keeps the header, so the outputs' geometry stays known; a launch or a
    // resampling then needs the file read again.
    void ReleaseCells() {
        for (LandscapeBand& band : bands)
            band.Clear();
        cellsReleased = true;
    }
    bool CellsReleased() const { return cellsReleased; }

    bool HasLayer(int layer) const {
        return layer >= 0 && layer < LandscapeLayerCount && !bands[layer].empty();
    }
    int16_t Raw(int layer, int row, int col) const {
        return bands[layer][static_cast<size_t>(row) * cols + col];
    }
    SiteCell Cell(int row, int col) const;

    // Nearest-cell resampling to a new square cell size over the same extent.
    std::string Resample(double resolution);

    double ConvergenceAngle() const;

    std::string path;
    int rows = 0;
    int cols = 0;
    double west = 0, east = 0, south = 0, north = 0;
    double cellWidth = 0, cellHeight = 0;
    int latitude = 35;
    int crownFlag = 20;
    int groundFlag = 20;
    int linearUnit = 0;
    std::array<int16_t, LandscapeLayerCount> unitCodes{};
    std::array<LayerSummary, LandscapeLayerCount> summaries{};
    std::string projectionWkt;

private:
    std::string OpenLcp(const std::string& file, int threads);
    std::string OpenGdal(const std::string& file, int threads);

    std::array<LandscapeBand, LandscapeLayerCount> bands;
    bool cellsReleased = false;
};

} // namespace quenlor
