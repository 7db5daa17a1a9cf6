// The runners' raster outputs: one grid as a single-band GeoTIFF.
#pragma once

#include <string>
#include <utility>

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

// DEFLATE-compressed, -9999 no data; false when the cells are missing or the file cannot be written.
template <typename T>
bool WriteGeoTiffGrid(const std::string& path, const T* cells, const GridFrame& g, GDALDataType type) {
    if (!cells)
        return false;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return false;
    char** options = CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE");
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
    const bool ok = band->RasterIO(GF_Write, 0, 0, g.cols, g.rows, const_cast<T*>(cells), g.cols, g.rows,
                                   type, 0, 0) == CE_None;
    GDALClose(ds);
    return ok;
}

} // namespace runner
