#pragma once
// Opening a raster only with the drivers its kind of file needs, and what a file's size allows of
// the cells its header claims, checked before the cells are allocated so that a small damaged file
// cannot ask for a huge grid. GDAL otherwise picks a driver from the bytes, and some drivers (a
// geoid or shift grid) trust a few header bytes for gigabytes.

#include <string>

class GDALDataset;

namespace quenlor {

// Grids (fire-effects inputs, gridded winds): ASCII grid and GeoTIFF.
inline const char* const GridDrivers[] = {"AAIGrid", "GTiff", nullptr};
// Landscapes: .lcp and multi-band GeoTIFF.
inline const char* const LandscapeDrivers[] = {"LCP", "GTiff", nullptr};
// A band a run picks from a grid or from the landscape (the effects inputs).
inline const char* const BandDrivers[] = {"AAIGrid", "GTiff", "LCP", nullptr};

// Opens path read-only as a raster with one of the drivers (a null-ended list), GDAL's own
// messages kept quiet; null when none of them reads it. Registers GDAL's drivers when none are. A
// raster or side file that is not a regular file is refused unopened, with refusal (when given)
// naming it.
GDALDataset* OpenRasterWith(const std::string& path, const char* const* drivers,
                            std::string* refusal = nullptr);

// Whether a GeoTIFF of fileBytes can unpack to the cells of all its bands: one byte of file unpacks
// to at most 1032 bytes under deflate, about 1340 under LZW's 12-bit codes and 64 under PackBits
// (1100, 1400 and 64 are allowed), and to one uncompressed. Other formats and compressions have no
// such bound and pass.
bool GeoTiffCanHoldItsCells(GDALDataset& dataset, double fileBytes);

// Whether the file behind the dataset can hold every cell its header claims, whatever its driver:
// an ASCII grid needs a character and a separator per value, a .lcp two bytes a cell a band after
// its header, a GeoTIFF is bound by its compression, any other format stores each cell whole. A
// file whose size cannot be read (a virtual one) is left to GDAL's own checks.
bool FileHoldsClaimedCells(GDALDataset& dataset, const std::string& path);

} // namespace quenlor
