#pragma once
// Command 32951, Create Raster Theme: a polygon vector theme's attribute burnt into a grid on the
// landscape's cells, written as an ASCII grid the user names and read back as a new grid theme.

#include <string>
#include <vector>

class CQNL4Doc;
class CVectorTheme;

// Cells whose centre lies inside a shape take the shape's value of the numeric field (later shapes
// over earlier ones); other cells -9999. Row 0 is the northern row. False after a message when the
// attribute table or the field cannot be read or the grid would be empty.
bool RasterizeVectorTheme(const CVectorTheme& theme, const std::string& field, double cellSize, double south,
                          double north, double west, double east, std::vector<float>& grid, int& rows,
                          int& columns);

// runPerimeters: the theme holds a run's burn perimeters. True when a theme was added.
bool OnCreateRasterTheme(CQNL4Doc& document, CVectorTheme& theme, bool runPerimeters);
