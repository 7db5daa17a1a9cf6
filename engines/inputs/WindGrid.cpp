/*
 * Loads the first band of a raster into a row-major float grid through GDAL and looks up the cell
 * under a map point. The reader checks georeferencing, cell shape and file size before it
 * allocates, and turns unusable cells into -9999. Lookups then need only the stored corner and
 * cell size.
 */
#include "engines/inputs/WindGrid.h"

#include "engines/inputs/GeoTiffCells.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gdal_priv.h>

namespace quenlor {

float WindGrid::At(double x, double y) const {
    if (rows <= 0 || cols <= 0)
        return -9999.0f;
    // Clamped in double: a tiny cell size or a far corner in the file must not overflow an int.
    const auto index = [](double cell, int count) {
        // NaN would pass through the clamp, and casting it to int is undefined, so it takes index
        // 0. With west 100 and cells of 10, x = 125 gives column 2 and x = 95 gives -1, clamped to
        // 0.
        return std::isnan(cell) ? 0 : static_cast<int>(std::clamp(std::floor(cell), 0.0, count - 1.0));
    };
    const int col = index((x - west) / cellSize, cols);
    const int row = index((north - y) / cellSize, rows);
    return values[static_cast<size_t>(row) * cols + col];
}

std::string ReadWindGrid(const std::string& path, WindGrid& grid) {
    grid = WindGrid();
    std::string refusal;
    std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> ds(OpenRasterWith(path, GridDrivers, &refusal),
                                                            [](GDALDataset* d) { GDALClose(d); });
    if (!ds)
        return refusal.empty() ? "Cannot open " + path : refusal;
    double gt[6];
    if (ds->GetRasterCount() < 1 || ds->GetGeoTransform(gt) != CE_None)
        return "No georeferenced raster in " + path;
    // Written as a negated comparison so that a NaN width is refused along with zero; At divides
    // by this size.
    if (gt[2] != 0 || gt[4] != 0 || !(std::fabs(gt[1]) > 0) ||
        std::fabs(std::fabs(gt[1]) - std::fabs(gt[5])) > 1e-6 * std::fabs(gt[1]))
        return "The wind grid needs square, north-up cells: " + path;
    if (!FileHoldsClaimedCells(*ds, path))
        return "The wind grid holds fewer cells than its rows and columns claim: " + path;
    grid.cols = ds->GetRasterXSize();
    grid.rows = ds->GetRasterYSize();
    grid.cellSize = std::fabs(gt[1]);
    grid.west = gt[0];
    grid.north = gt[3];
    GDALRasterBand* band = ds->GetRasterBand(1);
    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    grid.values.resize(static_cast<size_t>(grid.rows) * grid.cols);
    if (band->RasterIO(GF_Read, 0, 0, grid.cols, grid.rows, grid.values.data(), grid.cols, grid.rows,
                       GDT_Float32, 0, 0) != CE_None) {
        // A failed read leaves an empty grid, for which At returns -9999.
        grid = WindGrid();
        return "Cannot read the cells of " + path;
    }
    // The no-data value is narrowed to float because the cells were read as floats; a double such
    // as 0.1 would otherwise never match.
    for (float& v : grid.values)
        if ((hasNoData && v == static_cast<float>(noData)) || !std::isfinite(v) || v < -9000)
            v = -9999.0f;
    return {};
}

} // namespace quenlor
