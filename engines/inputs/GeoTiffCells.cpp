#include "engines/inputs/GeoTiffCells.h"

#include <gdal_priv.h>

namespace quenlor {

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
    const double cells = static_cast<double>(dataset.GetRasterXSize()) * dataset.GetRasterYSize();
    double cellBytes = 0;
    for (int b = 1; b <= dataset.GetRasterCount(); ++b)
        cellBytes += cells * GDALGetDataTypeSizeBytes(dataset.GetRasterBand(b)->GetRasterDataType());
    return cellBytes <= ratio * fileBytes;
}

} // namespace quenlor
