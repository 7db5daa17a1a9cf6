#pragma once
// What a GeoTIFF's file size allows of the cells its header claims, checked before the cells are
// allocated so that a small damaged file cannot ask for a huge grid.

class GDALDataset;

namespace quenlor {

// Whether a GeoTIFF of fileBytes can unpack to the cells of all its bands: one byte of file unpacks
// to at most 1032 bytes under deflate, about 1340 under LZW's 12-bit codes and 64 under PackBits
// (1100, 1400 and 64 are allowed), and to one uncompressed. Other formats and compressions have no
// such bound and pass.
bool GeoTiffCanHoldItsCells(GDALDataset& dataset, double fileBytes);

} // namespace quenlor
