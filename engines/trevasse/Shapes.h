// GDAL between the engine's grid and vector shapes: ignitions and barriers in, fire outlines out.
#pragma once

#include "engines/trevasse/Search.h"

#include <string>
#include <vector>

class CPerimeter;

namespace trevasse {

// Burns the shapes of a vector file into a mask on the grid (1 = touched): points their cell, lines
// and polygon outlines every cell they touch, polygon insides only when fillPolygons. Shapes in
// another coordinate system are reprojected to wkt. Empty text on success, else why it failed.
std::string RasterizeShapes(const std::string& path, const GridGeometry& grid, const std::string& wkt,
                            bool fillPolygons, std::vector<uint8_t>& mask);

// Outlines the given nodes (8-connected): one closed line per outer ring and per island.
void OutlineNodes(const GridGeometry& grid, const std::vector<int32_t>& nodes, CPerimeter& perimeter);

} // namespace trevasse
