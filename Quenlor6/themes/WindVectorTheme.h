#pragma once
// A map overlay of arrows: wind (kind 0), spread (kind 1) or maximum spot (kind 2) vectors, either
// a grid laid on the cells of a grid theme or a list of points read from a point shapefile.
// Values are held in the kind's base unit (mph, m/min, metres).

#include "Quenlor6/themes/OverlayGeometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Canvas;
class CTheme;
class CWVLegendData;

struct WindVectorPoint {
    float x = 0; // tail of the arrow: a cell centre or an imported point
    float y = 0;
    int32_t direction = 0; // whole degrees; -9999 when absent
    float value = 0;       // base units; -9999 when absent
};
static_assert(sizeof(WindVectorPoint) == 16);

// One sample of a run's wind series.
struct WindSample {
    double minutes = 0;
    double speed = 0;
    double direction = 0;
};

// What a fire-growth run's wind vectors are made from.
struct RunWindInputs {
    const CTheme* arrivalTheme = nullptr; // layer type 37, else the run's first theme
    int windSource = 0;                   // 0 weather stream, 4 gridded winds, 5 atmosphere file
    // Source 0: time-ordered samples, speed units 0 mph, 1 km/h, 2 m/s, 3 ft/min.
    std::vector<WindSample> series;
    int seriesUnits = 0;
    // Source 4: the gridded wind series, row 0 at the north.
    struct Grid {
        double endTime = 0;
        std::vector<int16_t> directions;
        std::vector<float> speeds;
    };
    int gridColumns = 0, gridRows = 0;
    double gridXll = 0, gridYll = 0, gridCellSize = 0;
    std::vector<Grid> grids;
    // Source 5: the atmosphere file read by the caller (null when it could not be read), and its
    // units flag (0 English, 1 Metric).
    std::function<bool(double minutes, double x, double y, double& speed, double& direction)> atmosphereWind;
    int atmosphereUnits = 0;
};

inline constexpr int16_t VectorUnitCodes[3][5] = {
    {15, 16, 28, 9, -1}, {8, 9, 19, -1, -1}, {0, 1, -1, -1, -1}};

class CWindVectorTheme {
public:
    CWindVectorTheme() = default;
    CWindVectorTheme(const CWindVectorTheme&) = delete;
    CWindVectorTheme& operator=(const CWindVectorTheme&) = delete;

    std::string Name;
    double North = 0, East = 0, South = 0, West = 0;
    int32_t ValidCount = 0;
    std::vector<WindVectorPoint> Points;            // point list
    std::vector<std::vector<WindVectorPoint>> Grid; // row 0 is the southernmost row
    int32_t Rows = 0, Cols = 0;
    std::string SourcePath;
    std::string SourceGridPaths[2];
    bool Visible = false;
    float Minimum = 0, Maximum = 0;
    double Spacing = 0;
    bool Gridded = false;
    bool SpreadFlag = false;
    bool SpotFlag = false;
    double ClipWest = 0, ClipEast = 0, ClipNorth = 0, ClipSouth = 0;
    int32_t Kind = 0; // 0 wind, 1 spread, 2 maximum spot; set before a creator runs
    int32_t DefaultUnits = 0;

    // Creators: 1 when the theme holds at least one vector. A creator asked to stop (cancelled
    // answering true, checked once a row) drops what it made and gives 0.
    using CancelCheck = std::function<bool()>;
    int CreateWindVectors(const CTheme* direction, const CTheme* speed, const CancelCheck& cancelled = {});
    int CreateSpreadVectors(const CTheme* direction, const CTheme* b, const CTheme* c,
                            const CancelCheck& cancelled = {});
    int CreateSpotVectors(const CTheme* combined, const CancelCheck& cancelled = {});
    int CreateFromGrids(const CTheme* direction, const CTheme* value, const CancelCheck& cancelled = {});
    int CreateFromRunWindGrids(const RunWindInputs& run, const CancelCheck& cancelled = {});
    // Reports its failures (missing fields, count mismatch, nothing inside the clip rectangle).
    int ImportShapefile(const std::string& path, double clipWest, double clipEast, double clipNorth,
                        double clipSouth, const std::string& landscapeProjection);

    double ConvertUnits(double value, int from, int to) const;

    // Nothing without a legend. exaggeration scales the arrows' pen and head.
    void Draw(Canvas& canvas, const CWVLegendData* legend, double exaggeration, double west, double north,
              double east, double south, const OverlayRect& rect) const;
    // The skip the drawing uses for a grid theme at a spacing of c pixels.
    int32_t ComputeSkip(const CWVLegendData& legend, double spacingPixels, double lengthRange) const;
    double GetValueAt(double x, double y, const CWVLegendData* legend) const;
    double GetDirectionAt(double x, double y) const;

    // Reports failures to create or write the files and gives 0.
    int SaveShapefile(const std::string& path, const std::string& projection,
                      const CWVLegendData* legend) const;

private:
    // Lays the grid on a reference theme row by row: startRow is told each row's y before fill
    // sets direction and value of the row's cells.
    int BuildGrid(const CTheme* reference, const std::function<void(double y)>& startRow,
                  const std::function<void(WindVectorPoint&)>& fill, const CancelCheck& cancelled);
    const WindVectorPoint* GridPointAt(double x, double y) const;
};
