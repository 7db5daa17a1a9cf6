#pragma once
// A contour overlay computed from a grid theme by GDAL's contour generator: lines at equal
// intervals or at the legend's class limits, optionally the outlines of the polygons between
// levels. Held as single-precision points, drawn with the dashed-line service, kept in the
// project as a binary file and exported as a shapefile.

#include "Quenlor6/themes/OverlayGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

class Canvas;
class CTheme;
class CThemeLegendData;
namespace platform {
class ProgressSink;
}

struct fPoint {
    float x = 0;
    float y = 0;
};

struct ContourLine {
    float Level = 0;
    std::vector<fPoint> Points;
};

// Colour, style and width of new contours (the grid layer type's theme preference).
struct ContourStyle {
    uint32_t Color = 0xC80000;
    int32_t LineStyle = 0;
    int32_t LineWidth = 1;
};

class CContourTheme {
public:
    int32_t UnitCode = 0;  // index into UnitNames
    float Interval = 0.0f; // -1 when the levels came from the legend's classes
    std::string Name = "Contour";
    std::vector<ContourLine> Lines;
    int32_t LineWidth = 1;
    int32_t LineStyle = 0;
    uint32_t Color = 0xC80000;
    uint8_t Visible = 1;
    double North = 0, East = 0, South = 0, West = 0;
    float Reserved[2] = {-9999.0f, -9999.0f}; // kept in the binary file only
    uint8_t PolygonFlag = 0;                  // the lines are polygon outlines

    // Fills a freshly constructed theme from a grid. An interval of 0 or less takes the levels
    // from the legend's classes (no legend: false). progress, when given, gets the percentage and
    // may cancel before the contouring starts. Failures other than a cancel are reported.
    static bool Generate(CContourTheme& theme, const CTheme* grid, float interval, float base,
                         const CThemeLegendData* legend, const ContourStyle& style,
                         platform::ProgressSink* progress, bool polygons, bool outlines);
    // The contour generator's options as Generate builds them; the level fields are numbered
    // from 1 (field 0 is "ID").
    static std::vector<std::string> BuildOptions(float interval, float base, const CThemeLegendData* legend,
                                                 bool polygons, float noData);

    void Draw(Canvas& canvas, double west, double north, double east, double south,
              const OverlayRect& rect) const;

    // Failures to create or write the files are reported and give 0.
    int SaveShapefile(const std::string& path, const std::string& projection) const;
    int SaveBinary(const std::string& path) const;
    // 0 when the file does not open or is cut short (the theme is left as it was).
    int LoadBinary(const std::string& path, bool hasPolygonFlag);
};
