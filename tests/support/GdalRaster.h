#pragma once
// A written raster opened through GDAL, as the tests read its cells back, and projection texts as
// GDAL writes them.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdint>
#include <memory>
#include <string>

namespace testgdal {

struct Closer {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, Closer>;

inline Dataset Open(const std::string& path) {
    return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
}

// One cell of a band (1-based) as an integer; a failed read fails the test.
inline int Cell(GDALDataset* d, int band, int column, int row) {
    int32_t v = 0;
    EXPECT_EQ(d->GetRasterBand(band)->RasterIO(GF_Read, column, row, 1, 1, &v, 1, 1, GDT_Int32, 0, 0),
              CE_None);
    return v;
}

// The WKT of an EPSG code (not the ESRI form).
inline std::string EpsgWkt(int epsg) {
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    std::string text = wkt ? wkt : "";
    CPLFree(wkt);
    return text;
}

} // namespace testgdal
