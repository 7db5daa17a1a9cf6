#pragma once
// GDAL drivers are registered once per process before the themes open or create rasters.

void EnsureGdalRegistered();
