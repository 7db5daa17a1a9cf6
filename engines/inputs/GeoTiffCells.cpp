/*
 * Opens rasters through a named list of GDAL drivers and compares a file's size with the cells its
 * header claims. OpenRasterWith registers the drivers, refuses paths that are not regular files
 * and only then lets GDAL open the raster. FileHoldsClaimedCells takes the opened dataset, reads
 * only its header facts and picks the bound by driver, handing GeoTIFFs to GeoTiffCanHoldItsCells.
 */
#include "engines/inputs/GeoTiffCells.h"

#include "engines/firescience/RegularInput.h"

#include <cpl_error.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>

#include <filesystem>
#include <mutex>

namespace quenlor {

namespace {

// Just the drivers asked for: a process that registered only what it needs is spared loading
// all the others.
void RegisterDrivers(const char* const* drivers) {
    // Threads may open rasters at once; the lock keeps the look-up and the registration of a
    // driver one step.
    static std::mutex registering;
    const std::lock_guard lock(registering);
    for (const char* const* name = drivers; *name; ++name) {
        if (GDALGetDriverByName(*name))
            continue;
        if (EQUAL(*name, "GTiff"))
            GDALRegister_GTiff();
        else if (EQUAL(*name, "AAIGrid"))
            GDALRegister_AAIGrid();
        else if (EQUAL(*name, "LCP"))
            GDALRegister_LCP();
        else
            GDALAllRegister();
    }
}

} // namespace

GDALDataset* OpenRasterWith(const std::string& path, const char* const* drivers, std::string* refusal) {
    RegisterDrivers(drivers);
    // The quiet handler lasts until the function returns, so the refusal below is not printed but
    // stays GDAL's last error message.
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    // GDAL's open of a FIFO, the raster or a side file it reads (.aux.xml, .prj, world file), waits
    // for ever for a writer; only regular files are read. A missing file is left to GDAL, whose
    // message says so.
    if (std::string why = firescience::NotRegularWithSideFiles(path); !why.empty()) {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s.", why.c_str());
        if (refusal)
            *refusal = std::move(why);
        return nullptr;
    }
    return GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr));
}

bool GeoTiffCanHoldItsCells(GDALDataset& dataset, double fileBytes) {
    if (!dataset.GetDriver() || !EQUAL(dataset.GetDriver()->GetDescription(), "GTiff"))
        return true;
    const char* compression = dataset.GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE");
    double ratio = 0;
    if (!compression || !*compression || EQUAL(compression, "NONE"))
        ratio = 1;
    else if (EQUAL(compression, "DEFLATE") || EQUAL(compression, "ADOBE_DEFLATE"))
        ratio = 1100;
    else if (EQUAL(compression, "LZW"))
        ratio = 1400;
    else if (EQUAL(compression, "PACKBITS"))
        ratio = 64;
    if (ratio <= 0)
        return true;
    // Multiplied as doubles, since width times height can exceed an int.
    const double cells = static_cast<double>(dataset.GetRasterXSize()) * dataset.GetRasterYSize();
    double cellBytes = 0;
    for (int b = 1; b <= dataset.GetRasterCount(); ++b)
        cellBytes += cells * GDALGetDataTypeSizeBytes(dataset.GetRasterBand(b)->GetRasterDataType());
    return cellBytes <= ratio * fileBytes;
}

bool FileHoldsClaimedCells(GDALDataset& dataset, const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return true;
    const auto fileBytes = static_cast<double>(size);
    const double cells = static_cast<double>(dataset.GetRasterXSize()) * dataset.GetRasterYSize();
    const char* driver = dataset.GetDriver() ? dataset.GetDriver()->GetDescription() : "";
    if (EQUAL(driver, "GTiff"))
        return GeoTiffCanHoldItsCells(dataset, fileBytes);
    // The last value needs no separator, hence the added byte: "1 2 3" has 5 bytes and (5 + 1) / 2
    // = 3 cells.
    if (EQUAL(driver, "AAIGrid"))
        return cells <= (fileBytes + 1) / 2;
    if (EQUAL(driver, "LCP")) {
        // For example, 100 by 100 cells in 8 bands need 160000 bytes after the header, a file of
        // at least 167316 bytes.
        constexpr double LcpHeaderBytes = 7316;
        return cells * 2 * dataset.GetRasterCount() <= fileBytes - LcpHeaderBytes;
    }
    double cellBytes = 0;
    for (int b = 1; b <= dataset.GetRasterCount(); ++b)
        cellBytes += cells * GDALGetDataTypeSizeBytes(dataset.GetRasterBand(b)->GetRasterDataType());
    return cellBytes <= fileBytes;
}

} // namespace quenlor
