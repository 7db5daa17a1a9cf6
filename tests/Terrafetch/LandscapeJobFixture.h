#pragma once
// A landscape zip as the service sends it: two GeoTIFFs sharing ".tif", their aux files and a
// metadata file in a folder, made with GDAL and our own zip writer.

#include "platform/core/Zip.h"

#include <gdal_priv.h>

#include <string>

namespace stubtest {

inline bool WriteTinyGeoTiff(const std::string& path, float value) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return false;
    GDALDataset* dataset = driver->Create(path.c_str(), 4, 3, 1, GDT_Float32, nullptr);
    if (!dataset)
        return false;
    double transform[6] = {-114.5, 0.25, 0.0, 47.0, 0.0, -0.25};
    dataset->SetGeoTransform(transform);
    float cells[12];
    for (float& cell : cells)
        cell = value;
    const CPLErr error =
        dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 3, cells, 4, 3, GDT_Float32, 0, 0, nullptr);
    GDALClose(dataset);
    return error == CE_None;
}

// folder/service.zip with lf_elev.tif (value 1500), lf_slope.tif (value 12), lf_elev.tif.aux.xml
// and metadata/lf.xml.
inline std::string MakeServiceZip(const std::string& folder) {
    const std::string elev = folder + "/lf_elev.tif";
    const std::string slope = folder + "/lf_slope.tif";
    if (!WriteTinyGeoTiff(elev, 1500.0f) || !WriteTinyGeoTiff(slope, 12.0f))
        return {};
    const std::string zipPath = folder + "/service.zip";
    platform::ZipArchive zip;
    if (!zip.Open(zipPath, platform::ZipArchive::Mode::Create) || !zip.AddFile("lf_elev.tif", elev) ||
        !zip.AddFile("lf_slope.tif", slope) ||
        !zip.AddEntry("lf_elev.tif.aux.xml", std::string("<PAMDataset></PAMDataset>\n")) ||
        !zip.AddEntry("metadata/lf.xml", std::string("<metadata/>\n")) || !zip.Close())
        return {};
    return zipPath;
}

} // namespace stubtest
