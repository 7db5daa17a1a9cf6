#pragma once
// A vector overlay: points, lines or polygons from a shapefile or from a run's results (travel
// paths, fire perimeters, spot lists), with its display style, the attributes some kinds carry,
// its files (shapefile in and out, the project's binary copy) and its drawing.

#include "Quenlor6/themes/OverlayGeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class Canvas;

// Styles a new theme starts with (the user's vector preferences); these are the factory values.
struct VectorThemeStyle {
    int32_t PointShape = 0; // 0 circle, 1 triangle, 2 square
    uint32_t PointColor = 0;
    int32_t PointWidth = 3;
    int32_t LineStyle = 0;
    uint32_t LineColor = 0;
    int32_t LineWidth = 1;
    int32_t PolygonStyle = 0;
    uint32_t PolygonColor = 0;
    int32_t PolygonWidth = 1;
};

// One fire of a random-ignition run.
struct VectorThemePoint {
    int32_t FireNumber = -1; // 0-based
    double IgnitionX = 0.0;
    double IgnitionY = 0.0;
    double FireSizeAcres = -1.0;
};

struct MapPoint {
    double x = 0;
    double y = 0;
};

// One shape as the shapefile library holds it: parts start at indices into the vertex arrays.
struct VectorShape {
    int32_t Type = 0;
    std::vector<int32_t> PartStarts;
    std::vector<double> X, Y, Z;
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

    int32_t VertexCount() const { return static_cast<int32_t>(X.size()); }
    int32_t PartCount() const { return static_cast<int32_t>(PartStarts.size()); }
    // First and one-past-last vertex of a part.
    int32_t PartBegin(int32_t part) const { return PartStarts[static_cast<size_t>(part)]; }
    int32_t PartEnd(int32_t part) const;
    void ComputeBounds();
};

// One spot of an engine's spot list, as the theme keeps its own copy.
struct SpotRecord {
    double LaunchX = 0, LaunchY = 0, LandX = 0, LandY = 0, LaunchTime = 0, LandTime = 0;
};

// One burn period of a fire-growth run; EndHour is one past the last burning hour.
struct VectorBurnPeriod {
    int Month = 0, Day = 0, StartHour = 0, EndHour = 0;
};

// One perimeter line of a fire, in the engine's single precision.
struct PerimeterPoint {
    float x = 0;
    float y = 0;
};
using FirePerimeterLines = std::vector<std::vector<PerimeterPoint>>;

inline constexpr const char* FireTypeNames[4] = {"", "Expanding Fire", "Enclave Fire", "Barrier"};
inline constexpr double SquareMetresToAcres = 2.47105e-4;

class CVectorTheme {
public:
    explicit CVectorTheme(const VectorThemeStyle& style = VectorThemeStyle());
    ~CVectorTheme();
    CVectorTheme(const CVectorTheme&) = delete;
    CVectorTheme& operator=(const CVectorTheme&) = delete;

    std::string Name;
    std::string SourcePath;
    double North = 0, East = 0, South = 0, West = 0;
    int32_t ShapeType = 0;
    std::vector<std::unique_ptr<VectorShape>> Shapes; // a null entry is a missing shape
    int32_t LineWidth = 1;
    int32_t LineStyle = 0;
    uint32_t LineColor = 0;
    int32_t PointShape = 0;
    uint32_t PointColor = 0;
    int32_t PointWidth = 3;
    int32_t PolygonStyle = 0;
    uint32_t PolygonColor = 0;
    int32_t PolygonWidth = 1;
    uint8_t Visible = 1;

    std::vector<VectorThemePoint> FireRecords; // random-ignition runs: one per fire
    std::vector<int32_t> ShapeFireIndex;       // empty or one per shape

    // Fire-growth perimeters: one entry per shape in each array.
    uint8_t PerimeterFlag = 0;
    std::vector<double> ElapsedMinutes;
    std::vector<int32_t> Month, Day, Hour; // Hour is hhmm
    std::vector<int32_t> FireType;         // 1 expanding, 2 enclave, 3 barrier, 0 other
    std::vector<double> Acres;
    std::vector<int32_t> DrawList;
    int32_t DisplayMode = 0; // 0 all, 1 every n-th step, 2 end of burn periods, 3 final only
    int32_t StepMultiple = 1;

    // Spot lists: one point shape per spot.
    uint8_t EmberLandingFlag = 0; // minimum-travel-time engine
    uint8_t SpotFireFlag = 0;     // fire-growth engine
    std::vector<SpotRecord> EmberLandings;
    std::vector<SpotRecord> SpotFires;

    int32_t GetShapeCount() const { return static_cast<int32_t>(Shapes.size()); }
    bool IsHoldingFile() const { return heldFile != nullptr; }

    // Creators; each fills a freshly constructed theme and returns 1 on success.
    // landscapeProjection is the landscape's projection text (empty: no reprojection).
    int LoadShapefile(const std::string& path, const std::string& landscapeProjection, bool holdOpen);
    int LoadPerimeterShapefile(const std::string& path, const std::string& landscapeProjection,
                               bool holdOpen);
    int CreateFromPaths(const std::string& name, double east, double west, double south, double north,
                        const std::vector<std::vector<MapPoint>>& paths);
    // One entry per fire (empty for a fire without perimeter); the records become the theme's.
    int CreateFromPerimeters(const std::string& name, const std::vector<FirePerimeterLines>& perimeters,
                             std::vector<VectorThemePoint> records, double resolution);
    int CreateFromMTTSpots(const std::string& name, const std::vector<SpotRecord>& spots);
    int CreateFromVantrelSpots(const std::string& name, const std::vector<SpotRecord>& spots);

    // The same from the engines' own classes (CPerimeter, CMTTSpots, CVantrelSpots).
    template <class Perimeter>
    int CreateFromPerimeters(const std::string& name, Perimeter* const* perimeters,
                             std::vector<VectorThemePoint> records, int32_t fireCount, double resolution);
    template <class Spots> int CreateFromMTTSpots(const std::string& name, const Spots& spots) {
        return CreateFromMTTSpots(name, CopySpotList(spots));
    }
    template <class Spots> int CreateFromVantrelSpots(const std::string& name, const Spots& spots) {
        return CreateFromVantrelSpots(name, CopySpotList(spots));
    }
    template <class Spots> static std::vector<SpotRecord> CopySpotList(const Spots& spots);

    void Draw(Canvas& canvas, double west, double north, double east, double south,
              const OverlayRect& rect) const;
    void DrawPerimeters(Canvas& canvas, const OverlayMapping& mapping) const;
    // Rebuilds the draw list of a perimeter theme from its display mode.
    void SelectPerimetersToDraw(double timeStepMinutes, const std::vector<VectorBurnPeriod>& burnPeriods);
    double GetPolygonAreaAcres() const;
    bool HasVertexInRect(double xMin, double xMax, double yMin, double yMax) const;
    void ComputePerimeterAcres();

    // Files. SaveShapefile and SaveBinary report their failures to the user and return 0.
    int SaveShapefile(const std::string& path, const std::string& projection) const;
    int SaveBinary(const std::string& path) const;
    // Reads into a freshly constructed theme whose kind flags the caller has set; a file that
    // does not open or is cut short gives 0 and leaves the theme as it was.
    int LoadBinary(const std::string& path, bool readFireIndices);

private:
    int ReadShapefile(const std::string& path, const std::string& landscapeProjection, bool holdOpen,
                      bool rewind);
    void ReadPerimeterAttributes(const std::string& path);
    void DrawShapeRings(Canvas& canvas, const OverlayMapping& mapping, const VectorShape& shape,
                        int32_t width, int32_t style, uint32_t colour, bool close) const;
    void DrawPointSymbol(Canvas& canvas, int px, int py) const;
    void CloseHeldFile();

    std::FILE* heldFile = nullptr;
};

namespace vector_theme_detail {
template <class T> decltype(auto) Deref(T&& value) {
    if constexpr (std::is_pointer_v<std::remove_reference_t<T>>)
        return *value;
    else
        return std::forward<T>(value);
}
} // namespace vector_theme_detail

template <class Spots> std::vector<SpotRecord> CVectorTheme::CopySpotList(const Spots& spots) {
    std::vector<SpotRecord> copy;
    const int n = static_cast<int>(spots.GetNumSpots());
    copy.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    for (int i = 0; i < n; ++i) {
        const auto& spot = vector_theme_detail::Deref(spots.GetSpot(i));
        copy.push_back({spot.GetLaunchX(), spot.GetLaunchY(), spot.GetLandX(), spot.GetLandY(),
                        spot.GetLaunchTime(), spot.GetLandTime()});
    }
    return copy;
}

template <class Perimeter>
int CVectorTheme::CreateFromPerimeters(const std::string& name, Perimeter* const* perimeters,
                                       std::vector<VectorThemePoint> records, int32_t fireCount,
                                       double resolution) {
    std::vector<FirePerimeterLines> fires(fireCount > 0 ? static_cast<size_t>(fireCount) : 0);
    for (int32_t i = 0; i < fireCount; ++i) {
        Perimeter* perimeter = perimeters ? perimeters[i] : nullptr;
        if (!perimeter)
            continue;
        for (int32_t l = 0; l < perimeter->GetNumLines(); ++l) {
            const auto& line = vector_theme_detail::Deref(perimeter->GetLine(l));
            std::vector<PerimeterPoint> points(static_cast<size_t>(std::max(0, int(line.GetNumPoints()))));
            for (size_t p = 0; p < points.size(); ++p)
                line.GetPoint(static_cast<int>(p), points[p].x, points[p].y);
            fires[static_cast<size_t>(i)].push_back(std::move(points));
        }
    }
    return CreateFromPerimeters(name, fires, std::move(records), resolution);
}
