// The engine's own copy of a landscape (.lcp or GeoTIFF), held in memory by layer.
#pragma once

#include "engines/firescience/CrownFire.h"
#include "engines/inputs/LargeBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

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

// Cells of one layer, `stride` values apart: a band of its own (stride 1) or one layer of the
// interleaved cells of an .lcp file read whole.
struct LayerCells {
    const int16_t* first = nullptr;
    size_t stride = 1;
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

    // The crown-fire model's canopy of this cell.
    firescience::CanopyInputs Canopy(double foliarMoisturePercent) const {
        return {.canopyBaseHeightM = baseHeightM,
                .canopyBulkDensityKgPerM3 = bulkDensityKgM3,
                .standHeightM = heightM,
                .canopyCoverFraction = coverPct / 100.0,
                .foliarMoisturePercent = foliarMoisturePercent};
    }
};

class Landscape {
public:
    // Empty text on success, otherwise why it failed. Bands are read with up to `threads` threads.
    std::string Open(const std::string& path, int threads = 1);
    bool Loaded() const { return rows > 0; }
    // Frees the cells and keeps the header, so the outputs' geometry stays known; a launch or a
    // resampling then needs the file read again. Value summaries not asked for before are lost.
    void ReleaseCells();
    bool CellsReleased() const { return cellsReleased; }

    bool HasLayer(int layer) const {
        return layer >= 0 && layer < LandscapeLayerCount && layers[layer].first != nullptr;
    }
    int16_t Raw(int layer, int row, int col) const {
        const LayerCells& l = layers[layer];
        return l.first[(static_cast<size_t>(row) * cols + col) * l.stride];
    }
    SiteCell Cell(int row, int col) const;

    // Low, high and values of a layer: the file header's, or counted from the cells the first time
    // they are asked for (most runs never ask).
    LayerSummary Summary(int layer) const;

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
    std::string projectionWkt;

private:
    std::string OpenLcp(const std::string& file, int threads);
    std::string OpenGdal(const std::string& file, int threads);
    LayerSummary CountValues(int layer) const;

    // Layer views a move takes along, leaving none behind.
    struct LayerViews {
        std::array<LayerCells, LandscapeLayerCount> cells{};
        LayerViews() = default;
        LayerViews(LayerViews&& other) noexcept : cells(std::exchange(other.cells, {})) {}
        LayerViews& operator=(LayerViews&& other) noexcept {
            cells = std::exchange(other.cells, {});
            return *this;
        }
        LayerCells& operator[](size_t i) { return cells[i]; }
        const LayerCells& operator[](size_t i) const { return cells[i]; }
    };
    // Summaries known so far; a move takes them along (the lock stays).
    struct SummaryCache {
        std::mutex mutex;
        std::array<LayerSummary, LandscapeLayerCount> values{};
        std::array<bool, LandscapeLayerCount> known{};
        SummaryCache() = default;
        SummaryCache(SummaryCache&& other) noexcept : values(other.values), known(other.known) {}
        SummaryCache& operator=(SummaryCache&& other) noexcept {
            values = other.values;
            known = other.known;
            return *this;
        }
    };

    LayerViews layers;
    // What the layers point into: the interleaved cells of an .lcp file, or bands.
    LargeBlock<int16_t> interleaved;
    std::array<LargeBlock<int16_t>, LandscapeLayerCount> bands;
    int readThreads = 1;
    bool cellsReleased = false;
    mutable SummaryCache summaries;
};

} // namespace quenlor
