/*
 * Opens a raster file through GDAL, works out its extent and projection, and copies one band into
 * an array of floats. Open fills in the fields in stages, first the size, then the extent, then
 * the band's type and no-data value, so a failure leaves the earlier ones set. Cells are read row
 * by row in the band's own type and converted to float. After loading, the GDAL dataset is closed
 * and lookups use the array alone.
 */
#include "Quenlor6/runs/RasterBandGrid.h"

#include "engines/inputs/GeoTiffCells.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>

namespace {

// T must be the C++ type that matches type, because GDAL writes elements of that type into the row
// buffer. Large whole numbers can be rounded on the way to float: 16777217 becomes 16777216. A
// failed row ends the read and leaves the earlier rows in out.
template <class T>
bool ReadRows(GDALRasterBand* band, GDALDataType type, int64_t rows, int64_t columns, float* out) {
    std::vector<T> row(static_cast<size_t>(columns));
    for (int64_t r = 0; r < rows; ++r) {
        if (band->RasterIO(GF_Read, 0, static_cast<int>(r), static_cast<int>(columns), 1, row.data(),
                           static_cast<int>(columns), 1, type, 0, 0) != CE_None)
            return false;
        for (int64_t c = 0; c < columns; ++c)
            out[r * columns + c] = static_cast<float>(row[static_cast<size_t>(c)]);
    }
    return true;
}

} // namespace

RasterBandGrid::~RasterBandGrid() {
    Close();
}

void RasterBandGrid::Close() {
    if (dataset)
        GDALClose(dataset);
    dataset = nullptr;
    bandHandle = nullptr;
}

float RasterBandGrid::GetCellValueByIndex(int64_t index) const {
    if (!loaded || index < 0 || index >= rows * columns)
        return noData;
    return cells[static_cast<size_t>(index)];
}

namespace {

// Whether the file can hold the cells its header claims, checked before they are allocated.
bool FileHoldsItsCells(GDALDataset& dataset, const std::string& path, int rows, int columns) {
    // Widened before multiplying: 50000 rows by 50000 columns is 2500000000, which would overflow
    // a 32-bit int and is refused below.
    const int64_t cells = int64_t{rows} * columns;
    if (rows <= 0 || columns <= 0 || cells > std::numeric_limits<int32_t>::max())
        return false;
    return quenlor::FileHoldsClaimedCells(dataset, path);
}

} // namespace

int RasterBandGrid::Open(const std::string& path, int band, bool load) {
    Close();
    fileName = path;
    bandNumber = band;
    if (!platform::FinishInterruptedSaves(platform::GetFolder(path), path))
        return -1;
    // Only the formats these grids come in (a grid, or the landscape): GDAL would otherwise pick a
    // driver from the bytes.
    dataset = quenlor::OpenRasterWith(path, quenlor::BandDrivers);
    if (!dataset)
        return -1;
    columns = dataset->GetRasterXSize();
    rows = dataset->GetRasterYSize();
    if (dataset->GetGeoTransform(geoTransform) != CE_None) {
        Close();
        return -3;
    }
    west = geoTransform[0];
    north = geoTransform[3];
    cellSize = geoTransform[1];
    // With a west edge of 500000, 100 columns and 30-unit cells, the east edge is 503000.
    east = west + static_cast<double>(columns) * cellSize;
    south = north - static_cast<double>(rows) * cellSize;
    // A transform that cannot be inverted leaves an all-zero inverse, and opening carries on.
    if (!GDALInvGeoTransform(geoTransform, inverseGeoTransform))
        std::fill(std::begin(inverseGeoTransform), std::end(inverseGeoTransform), 0.0);
    // Copied now because the text belongs to the dataset, which may be closed before the caller
    // asks for it.
    if (const char* wkt = dataset->GetProjectionRef())
        projection = wkt;
    if (band < 1 || band > dataset->GetRasterCount()) {
        Close();
        return -2;
    }
    bandHandle = dataset->GetRasterBand(band);
    const GDALDataType type = bandHandle->GetRasterDataType();
    dataType = static_cast<int>(type);
    int hasNoData = 0;
    const double bandNoData = bandHandle->GetNoDataValue(&hasNoData);
    // A band without a no-data value keeps -9999 rather than GDAL's stand-in 0, a real value.
    if (hasNoData)
        noData = static_cast<float>(bandNoData);
    // Without load the dataset stays open until the next Open or the destructor.
    if (!load)
        return 1;
    if (!FileHoldsItsCells(*dataset, path, rows, columns)) {
        Close();
        return -4;
    }
    try {
        cells.assign(static_cast<size_t>(int64_t{rows} * columns), 0.0f);
    } catch (const std::bad_alloc&) {
        Close();
        return -4;
    } catch (const std::length_error&) {
        Close();
        return -4;
    }
    bool read = true;
    switch (type) {
    case GDT_Byte:
        // Bytes are signed when the band's no-data value is negative.
        read = ReadRows<uint8_t>(bandHandle, GDT_Byte, rows, columns, cells.data());
        // The cells were read as unsigned, so 255 turns into -1 and 200 into -56, while 0 to 127
        // stay the same.
        if (noData < 0)
            for (float& v : cells)
                v = static_cast<float>(static_cast<int8_t>(static_cast<uint8_t>(v)));
        break;
    case GDT_UInt16:
        read = ReadRows<uint16_t>(bandHandle, type, rows, columns, cells.data());
        break;
    case GDT_Int16:
        read = ReadRows<int16_t>(bandHandle, type, rows, columns, cells.data());
        break;
    case GDT_UInt32:
        read = ReadRows<uint32_t>(bandHandle, type, rows, columns, cells.data());
        break;
    case GDT_Int32:
        read = ReadRows<int32_t>(bandHandle, type, rows, columns, cells.data());
        break;
    case GDT_Float32:
        read = ReadRows<float>(bandHandle, type, rows, columns, cells.data());
        break;
    case GDT_Float64:
        read = ReadRows<double>(bandHandle, type, rows, columns, cells.data());
        break;
    default:
        // A band of some other type still opens with success, but each cell holds the no-data
        // value.
        std::fill(cells.begin(), cells.end(), noData);
        break;
    }
    Close();
    if (!read) {
        // A grid whose cells could not be read holds no memory.
        std::vector<float>().swap(cells);
        return -5;
    }
    loaded = true;
    return 1;
}
