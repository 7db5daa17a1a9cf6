// The runners' raster outputs: one grid as a single-band GeoTIFF.
#pragma once

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gdal_priv.h>

namespace runner {

// Where a grid lies: north up, square cells, the projection as WKT (none when empty).
struct GridFrame {
    int rows = 0, cols = 0;
    double west = 0, north = 0, cellSize = 0;
    std::string wkt;
};

// The frame of an engine's grid, which the engines give by its south-west corner.
inline GridFrame FrameFromSouthWest(int rows, int cols, double west, double south, double cellSize,
                                    std::string wkt) {
    return {rows, cols, west, south + rows * cellSize, cellSize, std::move(wkt)};
}

// What a grid's band says of itself; with negativeIsNoData every negative cell is written as no data.
struct BandInfo {
    std::string description, unit;
    bool negativeIsNoData = false;
};

// DEFLATE-compressed in strips of StripRows rows, -9999 no data; false when the cells are missing or the
// file cannot be written.
constexpr int StripRows = 32;

template <typename T>
bool WriteGeoTiffGrid(const std::string& path, const T* cells, const GridFrame& g, GDALDataType type,
                      const BandInfo& info = {}) {
    const bool negativeIsNoData = info.negativeIsNoData;
    if (!cells)
        return false;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return false;
    // The fastest level: on these grids in strips of many rows it compresses a travel-time fire's
    // grids three to four times faster than the default level 6 in one-row strips, into smaller
    // files. GDAL's compression threads (NUM_THREADS) were slower than one thread per file.
    char** options = CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE");
    options = CSLSetNameValue(options, "ZLEVEL", "1");
    options = CSLSetNameValue(options, "BLOCKYSIZE", std::to_string(StripRows).c_str());
    GDALDataset* ds = driver->Create(path.c_str(), g.cols, g.rows, 1, type, options);
    CSLDestroy(options);
    if (!ds)
        return false;
    double gt[6] = {g.west, g.cellSize, 0, g.north, 0, -g.cellSize};
    ds->SetGeoTransform(gt);
    if (!g.wkt.empty())
        ds->SetProjection(g.wkt.c_str());
    GDALRasterBand* band = ds->GetRasterBand(1);
    band->SetNoDataValue(-9999);
    if (!info.description.empty())
        band->SetDescription(info.description.c_str());
    if (!info.unit.empty())
        band->SetUnitType(info.unit.c_str());
    int blockCols = 0, blockRows = 0;
    band->GetBlockSize(&blockCols, &blockRows);
    bool ok = true;
    constexpr GDALDataType Stored = std::is_same_v<T, double>  ? GDT_Float64
                                    : std::is_same_v<T, float> ? GDT_Float32
                                                               : GDT_Unknown;
    if (blockCols == g.cols && blockRows > 0 && type == Stored) {
        // Strip by strip straight to the file: through the block cache every strip was copied and
        // compressed only on closing, on one thread.
        std::vector<T> last;
        for (int r = 0; ok && r < g.rows; r += blockRows) {
            const T* from = cells + static_cast<size_t>(r) * g.cols;
            if (g.rows - r < blockRows || negativeIsNoData) {
                last.assign(static_cast<size_t>(blockRows) * g.cols, static_cast<T>(-9999));
                std::copy(from, from + static_cast<size_t>(std::min(blockRows, g.rows - r)) * g.cols,
                          last.begin());
                if (negativeIsNoData)
                    std::replace_if(
                        last.begin(), last.end(), [](T v) { return v < 0; }, static_cast<T>(-9999));
                from = last.data();
            }
            ok = band->WriteBlock(0, r / blockRows, const_cast<T*>(from)) == CE_None;
        }
    } else {
        std::vector<T> copy;
        if (negativeIsNoData) {
            copy.assign(cells, cells + static_cast<size_t>(g.rows) * g.cols);
            std::replace_if(
                copy.begin(), copy.end(), [](T v) { return v < 0; }, static_cast<T>(-9999));
            cells = copy.data();
        }
        ok = band->RasterIO(GF_Write, 0, 0, g.cols, g.rows, const_cast<T*>(cells), g.cols, g.rows, type, 0,
                            0) == CE_None;
    }
    // Closing writes the directory; a failure there shows in this thread's error state.
    CPLErrorReset();
    GDALClose(ds);
    return ok && CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
}

} // namespace runner
