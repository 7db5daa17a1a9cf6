#pragma once
// GDAL drivers are registered once per process before the themes open or create rasters.

#include <string>

void EnsureGdalRegistered();

// Number of raster bands, 0 when GDAL cannot open the file.
int GdalRasterCount(const std::string& path);
