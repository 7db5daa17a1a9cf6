#pragma once
// One band of a raster file read whole into memory through GDAL, for the input grids of
// fire-effects runs. One object per read.

#include <cstdint>
#include <string>
#include <vector>

class GDALDataset;
class GDALRasterBand;

class RasterBandGrid {
public:
    RasterBandGrid() = default;
    ~RasterBandGrid();
    RasterBandGrid(const RasterBandGrid&) = delete;
    RasterBandGrid& operator=(const RasterBandGrid&) = delete;

    // 1 opened; -1 the file cannot be opened; -3 no geotransform; -2 the band number exceeds the
    // band count; -4 the cells cannot be allocated (or the file cannot hold as many as it
    // claims); -5 the cells cannot be read. band is 1-based. Only ASCII grids, GeoTIFFs and .lcp
    // landscapes are opened. On failure the dataset is closed again and no cells are held; the size read
    // before the failure stays.
    int Open(const std::string& path, int band, bool load);

    int64_t GetNumRows() const { return rows; }
    int64_t GetNumCols() const { return columns; }
    double GetSouth() const { return south; }
    double GetWest() const { return west; }
    double GetNorth() const { return north; }
    double GetEast() const { return east; }
    double GetCellSize() const { return cellSize; }
    float GetNoDataValue() const { return noData; }
    const std::string& GetProjection() const { return projection; }
    // cells[index] while loaded and in range, else the no-data value.
    float GetCellValueByIndex(int64_t index) const;
    // Every cell, row by row from the north, while loaded; null otherwise.
    const float* Cells() const { return loaded ? cells.data() : nullptr; }

private:
    void Close();

    std::string projection;
    double geoTransform[6] = {};
    double inverseGeoTransform[6] = {};
    float noData = -9999.0f;
    std::string fileName;
    int bandNumber = 0;
    int64_t rows = 0;
    int64_t columns = 0;
    double west = 0, south = 0, north = 0, east = 0;
    double cellSize = 0;
    std::vector<float> cells;
    bool loaded = false;
    int dataType = 0;
    GDALDataset* dataset = nullptr;
    GDALRasterBand* bandHandle = nullptr;
};
