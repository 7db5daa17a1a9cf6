// The runners' raster outputs: one grid as a single-band GeoTIFF.
#pragma once

#include <algorithm>
#include <cstdint>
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

namespace detail {

// A single-band GeoTIFF of the frame, DEFLATE-compressed in strips of StripRows rows, -9999 no data.
inline GDALDataset* CreateGeoTiff(const std::string& path, const GridFrame& g, GDALDataType type,
                                  const BandInfo& info) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return nullptr;
    // The fastest level: on these grids in strips of many rows it compresses a travel-time fire's
    // grids three to four times faster than the default level 6 in one-row strips, into smaller
    // files. GDAL's compression threads (NUM_THREADS) were slower than one thread per file.
    char** options = CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE");
    options = CSLSetNameValue(options, "ZLEVEL", "1");
    options = CSLSetNameValue(options, "BLOCKYSIZE", std::to_string(StripRows).c_str());
    GDALDataset* ds = driver->Create(path.c_str(), g.cols, g.rows, 1, type, options);
    CSLDestroy(options);
    if (!ds)
        return nullptr;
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
    return ds;
}

// Closing writes the directory; a failure there shows in this thread's error state.
inline bool CloseGeoTiff(GDALDataset* ds, bool ok) {
    CPLErrorReset();
    GDALClose(ds);
    return ok && CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
}

template <typename T> constexpr GDALDataType TypeOf() {
    return std::is_same_v<T, double>    ? GDT_Float64
           : std::is_same_v<T, float>   ? GDT_Float32
           : std::is_same_v<T, int16_t> ? GDT_Int16
                                        : GDT_Unknown;
}

} // namespace detail

// A GeoTIFF of type T written strip by strip from the north, each strip StripRows rows but the last, so
// that no whole grid is ever held.
template <typename T> class GeoTiffStrips {
public:
    static_assert(detail::TypeOf<T>() != GDT_Unknown);
    GeoTiffStrips() = default;
    GeoTiffStrips(const GeoTiffStrips&) = delete;
    GeoTiffStrips& operator=(const GeoTiffStrips&) = delete;
    ~GeoTiffStrips() {
        if (ds_)
            GDALClose(ds_);
    }
    bool Open(const std::string& path, const GridFrame& g, const BandInfo& info = {}) {
        frame_ = g;
        ds_ = detail::CreateGeoTiff(path, g, detail::TypeOf<T>(), info);
        if (!ds_)
            return false;
        band_ = ds_->GetRasterBand(1);
        band_->GetBlockSize(&blockCols_, &blockRows_);
        return true;
    }
    // Rows firstRow .. firstRow + rowCount - 1 (rowCount x cols values); strips come in order.
    bool Write(int firstRow, int rowCount, const T* cells) {
        if (!ds_ || !ok_)
            return false;
        const size_t cols = static_cast<size_t>(frame_.cols);
        if (blockCols_ == frame_.cols && blockRows_ == StripRows && firstRow % StripRows == 0) {
            // Each strip straight to the file as one block (the last one padded with no data):
            // through the block cache every strip was copied and compressed only on closing.
            const T* from = cells;
            if (rowCount < StripRows) {
                last_.assign(static_cast<size_t>(StripRows) * cols, static_cast<T>(-9999));
                std::copy(cells, cells + static_cast<size_t>(rowCount) * cols, last_.begin());
                from = last_.data();
            }
            ok_ = band_->WriteBlock(0, firstRow / StripRows, const_cast<T*>(from)) == CE_None;
        } else {
            ok_ = band_->RasterIO(GF_Write, 0, firstRow, frame_.cols, rowCount, const_cast<T*>(cells),
                                  frame_.cols, rowCount, detail::TypeOf<T>(), 0, 0) == CE_None;
        }
        return ok_;
    }
    // True when every strip and the file's directory were written.
    bool Close() {
        if (!ds_)
            return false;
        return detail::CloseGeoTiff(std::exchange(ds_, nullptr), ok_);
    }

private:
    GDALDataset* ds_ = nullptr;
    GDALRasterBand* band_ = nullptr;
    GridFrame frame_;
    int blockCols_ = 0, blockRows_ = 0;
    bool ok_ = true;
    std::vector<T> last_;
};

// A grid written strip by strip in the file's own type T: fill(firstRow, rowCount, cells) gives rowCount
// x cols values (row 0 northern) and returns false when it cannot.
template <typename T, typename Fill>
bool WriteGeoTiffStrips(const std::string& path, const GridFrame& g, Fill&& fill, const BandInfo& info = {}) {
    GeoTiffStrips<T> file;
    if (!file.Open(path, g, info))
        return false;
    std::vector<T> strip(static_cast<size_t>(StripRows) * g.cols);
    bool ok = true;
    for (int r = 0; ok && r < g.rows; r += StripRows) {
        const int count = std::min(StripRows, g.rows - r);
        ok = fill(r, count, strip.data()) && file.Write(r, count, strip.data());
    }
    return file.Close() && ok;
}

// A whole grid of cells (row 0 northern) stored as type.
template <typename T>
bool WriteGeoTiffGrid(const std::string& path, const T* cells, const GridFrame& g, GDALDataType type,
                      const BandInfo& info = {}) {
    const bool negativeIsNoData = info.negativeIsNoData;
    if (!cells)
        return false;
    GDALDataset* ds = detail::CreateGeoTiff(path, g, type, info);
    if (!ds)
        return false;
    GDALRasterBand* band = ds->GetRasterBand(1);
    int blockCols = 0, blockRows = 0;
    band->GetBlockSize(&blockCols, &blockRows);
    bool ok = true;
    constexpr GDALDataType Stored = detail::TypeOf<T>();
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
    return detail::CloseGeoTiff(ds, ok);
}

} // namespace runner
