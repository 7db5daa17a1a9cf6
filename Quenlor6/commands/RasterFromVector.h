#pragma once
// Command 32951, Create Raster Theme: a polygon vector theme's attribute burnt into a grid on the
// landscape's cells, written as an ASCII grid the user names and read back as a new grid theme.

#include <string>
#include <vector>

class CQNL4Doc;
class CVectorTheme;

// The fields the dialog offers: integer, double and logical fields of the theme's attribute
// table, in table order; none when the table does not open.
std::vector<std::string> RasterFieldNames(const CVectorTheme& theme);
// The new theme's name the dialog proposes for a chosen field: "Fuels" and "FM" give "Fuels_FM".
std::string RasterThemeName(const std::string& themeName, const std::string& field);

// The landscape's cells (rows and columns truncated, row 0 the northern row), -9999 where no ring
// lies. Shapes and their rings are drawn in order over the cells whose centre lies in the shape's
// box and inside the ring: an outer (clockwise) ring gives the shape's value, a hole (counter-
// clockwise or flat ring) gives -9999 again, so later rings and shapes decide. The value is the
// named field's (integer or double; other types 0) or, when no field has the name, the shape's
// number. A table that does not open leaves every cell at -9999. False after a message when the
// landscape has no whole cell.
bool RasterizeVectorTheme(const CVectorTheme& theme, const std::string& field, double cellSize, double south,
                          double north, double west, double east, std::vector<float>& grid, int& rows,
                          int& columns);

// Refuses all but plain polygon themes (no run perimeters) with the system's message; otherwise
// the dialog, the grid, the file and the new theme. True when a theme was added.
bool OnCreateRasterTheme(CQNL4Doc& document, CVectorTheme& theme);
