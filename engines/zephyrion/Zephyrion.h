// Zephyrion: a diagnostic, mass-consistent terrain wind model for the fire engines.
//
// The wind cells cover an analysis area at a chosen resolution. An initial field (the domain wind
// with a log profile over the vegetation, plus slope flows when diurnal heating is asked for) is
// adjusted by the least weighted change that makes it divergence-free (Sherman 1978). The result
// is the horizontal wind 20 ft above the vegetation of every wind cell.
//
// Typical use: ComputeGridGeometry, fill a LandscapeSample, BuildTerrain, construct a WindModel,
// then Solve (one wind) or SolveNeutralBasis + CombineNeutral (any neutral wind from two solves).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zephyrion {

inline constexpr float NoData = -9999.0f;

// Wind cells: row 0 is the northern row.
struct GridGeometry {
    int rows = 0;
    int cols = 0;
    double west = 0;
    double south = 0;
    double cellSize = 0;
    double North() const { return south + rows * cellSize; }
    double East() const { return west + cols * cellSize; }
    size_t Cells() const { return static_cast<size_t>(rows) * static_cast<size_t>(cols); }
};

// Rows and columns of an area at a resolution, each rounded up to a whole number; the grid keeps
// the area's north-west corner and reaches past its south and east edges by the rounding.
GridGeometry ComputeGridGeometry(double west, double south, double east, double north, double resolution);

// Fine landscape cells the wind cells are averaged from; row 0 north, values below -9000 are no data.
struct LandscapeSample {
    int rows = 0;
    int cols = 0;
    double west = 0;
    double north = 0;
    double cellSize = 0;
    std::vector<float> elevationM;
    std::vector<float> canopyCoverPct; // may be empty
    std::vector<float> standHeightM;   // may be empty
    std::vector<float> fuelDepthM;     // fuel-bed depth; may be empty
};

// Surface of the wind cells.
struct Terrain {
    GridGeometry grid;
    std::vector<float> elevationM;        // mean ground elevation
    std::vector<float> vegetationHeightM; // height the 20-ft wind is measured above
    std::vector<float> canopyCover;       // fraction 0..1
};

// Averages the landscape over each wind cell; wind cells without landscape take the nearest
// cell that has it. Empty text on success.
std::string BuildTerrain(const LandscapeSample& landscape, const GridGeometry& grid, Terrain& terrain);

// The domain wind: 20-ft speed in mi/h and the direction it blows from, degrees clockwise from north.
struct DomainWind {
    double speedMph = 0;
    double directionDeg = 0;
};

// Surface heating for slope flows.
struct DiurnalInputs {
    bool use = false;
    double airTemperatureF = 75;
    double cloudCoverPct = 20;
    int year = 2000;
    int month = 6;
    int day = 21;
    double clockHour = 14; // local standard time of the time zone
    double latitudeDeg = 45;
    double longitudeDeg = -110;
};

struct SolverOptions {
    int layers = 20;
    // Stop when every cell's divergence is below this share of the flux entering it.
    double tolerance = 1e-7;
    int maxIterations = 400;
    int threads = 0;             // 0: the OpenMP default
    double topHeightM = 0;       // above the highest ground; 0 picks one from the area and relief
    double firstLayerM = 1.5;    // thickness of the lowest layer
    double stabilityRatio = 1.0; // (alpha1 / alpha2)^2 of Sherman (1978); 1 is neutral
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(double)> progress; // 0..1 within one solve series
};

enum class SolveStatus { Ok, Cancelled, NotConverged };

struct SolveReport {
    int iterations = 0;
    double residual = 0; // largest cell divergence as a share of the cell's inflow
    double seconds = 0;
};

// Horizontal wind 20 ft above the vegetation; row 0 north.
struct SurfaceWind {
    int rows = 0;
    int cols = 0;
    std::vector<float> speedMph;
    std::vector<float> directionDeg; // from, 0..360
};

class Mesh;

class WindModel {
public:
    WindModel(Terrain terrain, SolverOptions options);
    ~WindModel();
    WindModel(const WindModel&) = delete;
    WindModel& operator=(const WindModel&) = delete;

    const GridGeometry& Grid() const;
    const Terrain& Surface() const;

    // One adjusted field for a domain wind (and slope flows when diurnal.use).
    SolveStatus Solve(const DomainWind& wind, const DiurnalInputs& diurnal, SurfaceWind& out);

    // Unit solutions for winds toward the east and toward the north; the adjustment is linear in
    // the initial field, so every neutral wind is then a combination of the two.
    SolveStatus SolveNeutralBasis();
    bool HasNeutralBasis() const;
    void CombineNeutral(const DomainWind& wind, SurfaceWind& out) const;

    // Of the last solve.
    const SolveReport& Report() const;
    // Largest divergence of the last adjusted field as a share of each cell's inflow, recomputed
    // from the face fluxes.
    double MaxRelativeDivergence() const;
    // Adjusted wind (mi/h, east and north components) at a height above the ground of a wind cell,
    // from the last solve; for checks of the vertical structure.
    void WindAt(int row, int col, double heightAboveGroundM, double& east, double& north) const;

private:
    std::unique_ptr<Mesh> mesh;
    SolverOptions options;
    SolveReport report;
    std::vector<float> basisEastU, basisEastV, basisNorthU, basisNorthV;
};

// The geographic position of a map point in a projection (WKT or PROJ text) through PROJ.
// False when the projection is empty or unusable.
// What a run tells of solves that stopped short of their tolerance: the iterations and residual of
// the worst one, and how many of the run's solves fell short when more than one did.
std::string NotConvergedWarning(const SolveReport& worst, double tolerance, int shortSolves = 1);

bool GeographicPosition(const std::string& projection, double x, double y, double& latitudeDeg,
                        double& longitudeDeg);

} // namespace zephyrion
