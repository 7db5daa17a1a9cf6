// Gridded wind speed and direction files (ASCII grid or GeoTIFF).
#pragma once

#include <string>
#include <vector>

namespace quenlor {

struct WindGrid {
    int rows = 0;
    int cols = 0;
    double west = 0;
    double north = 0;
    double cellSize = 0;
    std::vector<float> values; // row 0 north; -9999 no data

    double South() const { return north - rows * cellSize; }
    double East() const { return west + cols * cellSize; }
    // Value of the wind cell holding the point, the nearest edge cell outside the grid.
    float At(double x, double y) const;
};

// Empty text on success.
std::string ReadWindGrid(const std::string& path, WindGrid& grid);

} // namespace quenlor
