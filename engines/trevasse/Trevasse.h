// The minimum-travel-time engine: fire growth by minimum travel time, random-ignition quick runs and
// treatment optimisation, over the fire behaviour of a CQuenlor.
//
// Full run: construct, SetNumProcessors (the threads reading the landscape; the inputs file's
// NUMBER_PROCESSORS from its loading on), SetLandscapeFile, SetAnalysisArea, LoadMTTInputs (or
// LoadTOMInputs), then LaunchMTT (or LaunchTOM) on a worker. A monitor may call GetQuenlor, GetMTTProgress
// and CancelMTT from another thread at any time. Phase 1 is the launch of the engine's own CQuenlor with
// slots 1, 2 and 10 to 14 besides the inputs file's (watched through GetQuenlor()->QueryQuenlorProgress);
// GetMTTProgress covers everything after it, the ideal landscape's CQuenlor launch of a TOM run too.
//
// Quick run (one fire over a launched CQuenlor shared by many threads, one object per thread):
// ResetMTT, SetQuenlor, SetMaxSimTime, SetResolution, SetNumLat, SetNumVert, SetIgnitionPoint,
// SetFillBarriers, SetBarriers, SetSpotProbability, SetSpotDelay, SetNumProcessors, SetStartProcessor,
// LaunchMTTQuick, then the grids and GetFirePerimeter. The shared CQuenlor is only read.
//
// How it works (the choices the interface leaves open):
// - Grid. The nodes are the cells of the CQuenlor grid: the landscape resampled to MTT_RESOLUTION
//   (TREAT_RESOLUTION for TOM) over the analysis area. Every output grid has GetNumRows() x GetNumCols()
//   cells, row 0 northernmost.
// - Spread. Each cell's fire ellipse comes from the CQuenlor slots 10 (head direction), 12 (b) and
//   13 (c). Spread from the rear focus in azimuth psi is R(psi) = (b^2 - c^2) / (b - c cos(psi - theta))
//   (the Anderson 1983 ellipse in its polar form about the rear focus), so the slowness 1/R is linear in the
//   unit vector of psi: s(u) = (b - c u.h) / (b^2 - c^2). The ellipse lies on the cell's slope plane (slope
//   and aspect layers), as in the growth engine: a map direction u is g = G u on the ground, G stretching
//   the upslope component by 1 / cos(slope), and a map metre toward u takes |g| s(g / |g|) =
//   (b |g| - c g.h) / (b^2 - c^2) minutes. A cell without an ellipse (non-burnable, no spread) is closed.
// - Search (Finney 2002). A leg runs straight between two node centres along a lattice direction (i, j)
//   with gcd(|i|, |j|) = 1. Of the two search depths the larger bounds max(|i|, |j|) and the smaller
//   bounds min(|i|, |j|), so the neighbourhood keeps the grid's eight-fold symmetry; at 10 and 10 it
//   holds every offset with |i|, |j| <= 10, at the default 6 and 4 it has 88 directions. A depth below 1
//   counts as 1 (eight neighbours). A leg's time is the sum over the cells it crosses of
//   (map length in the cell) x (the cell's minutes per map metre along the leg). A leg that crosses or
//   touches at a corner a closed cell
//   or a barrier cell is refused, so a diagonal leg never slips between two barrier cells.
//   Near the head of an elongated ellipse the lattice's directions are too far apart (the fastest path
//   between two of them runs along the chord of the ellipse and arrives late, by up to 43 % at L:B 8),
//   so a cell whose ellipse is not a circle also searches a fan of longer primitive offsets (up to 32
//   cells) around its head, chosen per octant-reduced head degree and L:B class (its L:B times
//   1 / cos(slope)) so that no chord lies more than 0.7 % inside the ellipse. Calm cells have no fan.
//   A label-setting search (Dijkstra 1959, 4-ary heap with lazy deletion) starts at the ignitions at
//   time 0 and settles nodes up to MTT_SIM_TIME minutes (0 = until nothing more burns).
// - Outputs. Arrival in minutes (-1 unburned). ROS (m/min, along the ground) is the rate of the node's
//   cell along the leg that reached it, the head rate b + c for ignition nodes; fireline intensity (kW/m) is
//   the CQuenlor head intensity scaled by R(psi) / (b + c). Node influence counts the burned nodes whose
//   fastest path passes through the node (descendants in the tree of fastest paths). ROS, intensity and
//   influence are -9999 where nothing burned. The ignition grid is 1 on ignition cells, 2 on cells an ember
//   ignited, 0 elsewhere.
// - Paths. Flow paths are traced back along the fastest paths from burned nodes on a lattice
//   MTT_TRAVEL_PATH_INTERVAL apart (widened so that at most 100000 paths are traced); their points run
//   from the ignition outward, so arrival rises along them. Major paths are the fastest-path network
//   through nodes whose influence reaches 1 % of the burned nodes (at least 10); each is a polyline from
//   a junction or ignition out to a tip of that network.
// - Embers (Albini 1979 distances from the CQuenlor slot 14). When a node with a spotting distance is
//   settled it launches an ember with probability MTT_SPOT_PROBABILITY; the ember lands in the slot's
//   downwind direction at a distance drawn uniformly up to the spotting distance and ignites the landing
//   node, when it is burnable, outside barriers and unburned, at arrival + MTT_SPOT_DELAY. The draws
//   come from a std::mt19937 seeded with GetSpottingSeed() (a fresh seed per launch unless
//   SetSpottingSeed fixed one). Every ember landing on the grid is listed in GetFireSpots and
//   WriteEmberCSV (with whether it ignited its node).
// - Ignitions and barriers are shapefiles rasterised by GDAL onto the grid: points burn their cell,
//   lines every cell they touch, ignition polygons their inside and outline. Barrier polygons close
//   their inside and outline when barriers are filled, else only their outline.
// - Perimeter. GetFirePerimeter outlines the burned nodes with GDALPolygonize (8-connected): each
//   polygon's outer ring and each island ring is one closed line, in map coordinates.
// - Treatments (after Finney 2007). A cell is a treatment opportunity when the ideal landscape's head
//   spread rate there is at most 90 % of the current one (a reduction of 10 % or more) or the ideal
//   cell does not burn (scored as ten times slower). Each of TREAT_ITERATIONS iterations runs MTT from
//   TREAT_IGNITION on the landscape treated so far, finds the major paths, and scores square units of side
//   TREAT_DIMENSION centred on major-path nodes: the delay the unit's opportunity cells add to the path legs
//   through them, weighted by the legs' influence, per treated cell. Units are adopted best first (cells
//   already treated are not counted again) until iteration k has treated k / TREAT_ITERATIONS of
//   TREAT_FRACTION of the burnable cells; the last unit may overshoot by at most one unit. A treated
//   cell takes the ideal landscape's fire behaviour. The outputs are the treatment grid (the iteration
//   that treated each cell, 0 untreated), the opportunity grid (1 or 0) and the MTT grids of the
//   treated landscape. With TREAT_OPPORTUNITES_ONLY: 1 only the opportunities are computed.
// - Threads. OpenMP with NUMBER_PROCESSORS threads builds the spread field and the opportunities and
//   scores treatment units, and searches a single fire; a fire with spotting searches on one. Quick
//   runs use no threads of their own. Before the inputs are loaded the landscape is read on the
//   threads SetNumProcessors gave (OpenMP's count when none).
// - Progress and cancel. Progress rises with the settled nodes (and simulated time) and is exactly 1
//   only after a launch ended normally. A cancel, at any time, reaches the CQuenlor launches too; the
//   search polls it every few thousand nodes; a cancelled launch returns TREVASSE_CANCELLED, never 1.
//   A cancel that comes while no launch runs ends the next launch; ResetMTT forgets it.
// - Quick runs work on the shared CQuenlor's grid, so SetResolution only records the value (the shared
//   engine was resampled to it); SetStartProcessor is recorded and threads are left to the OS
//   scheduler; GetFirePerimeter outlines the last quick run whatever fire number it is given. The
//   spread field derived from a shared CQuenlor is built once and shared by all quick runs over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#define TREVASSE_API __attribute__((visibility("default")))

class CQuenlor;

namespace trevasse {
class Engine;
}

// Result of the loads and launches on success; anything else is a code whose text CommandFileError
// gives.
constexpr int TREVASSE_OK = 1;
constexpr int TREVASSE_CANCELLED = 40;

class TREVASSE_API CMTTSpot {
public:
    CMTTSpot() = default;
    CMTTSpot(double launchX, double launchY, double landX, double landY, double launchTime, double landTime);
    double GetLaunchX() const { return launchX; }
    double GetLaunchY() const { return launchY; }
    double GetLandX() const { return landX; }
    double GetLandY() const { return landY; }
    double GetLaunchTime() const { return launchTime; }
    double GetLandTime() const { return landTime; }

private:
    double launchX = 0, launchY = 0, landX = 0, landY = 0, launchTime = 0, landTime = 0;
};

class TREVASSE_API CMTTSpots {
public:
    CMTTSpots();
    ~CMTTSpots();
    CMTTSpots(const CMTTSpots& other);
    CMTTSpots& operator=(const CMTTSpots& other);

    void SetNumSpots(int count); // keeps the first spots, new ones are zero
    int GetNumSpots() const;
    int SetSpot(int index, double launchX, double launchY, double landX, double landY, double launchTime,
                double landTime); // 1, or 0 for an index outside the list
    CMTTSpot* GetSpot(int index); // null outside the list

private:
    struct Data;
    std::unique_ptr<Data> data;
};

class TREVASSE_API CPerimeterLine {
public:
    CPerimeterLine();
    ~CPerimeterLine();
    CPerimeterLine(const CPerimeterLine& other);
    CPerimeterLine& operator=(const CPerimeterLine& other);

    void SetNumPoints(int count);
    int GetNumPoints() const;
    int SetPoint(int index, float x, float y);         // 1, or 0 outside the line
    int GetPoint(int index, float* x, float* y) const; // 1, or 0 outside the line

private:
    struct Data;
    std::unique_ptr<Data> data;
};

class TREVASSE_API CPerimeter {
public:
    CPerimeter();
    ~CPerimeter();
    CPerimeter(const CPerimeter& other);
    CPerimeter& operator=(const CPerimeter& other);

    void SetNumLines(int count);
    int GetNumLines() const;
    CPerimeterLine* GetLine(int index); // null outside the list

private:
    struct Data;
    std::unique_ptr<Data> data;
};

class TREVASSE_API CMinTravelTime {
public:
    CMinTravelTime();
    ~CMinTravelTime();
    CMinTravelTime(const CMinTravelTime&) = delete;
    CMinTravelTime& operator=(const CMinTravelTime&) = delete;

    // Full runs
    int SetLandscapeFile(const char* path); // 1 loaded, 0 failed (CommandFileError(0) says why)
    int SetAnalysisArea(double east, double west, double north, double south); // 1 or a code
    int LoadMTTInputs(const char* path);                                       // 1 or a code
    int LoadTOMInputs(const char* path);                                       // 1 or a code
    int LaunchMTT();                                                           // blocks; 1 or a code
    int LaunchTOM();                                                           // blocks; 1 or a code
    const char* CommandFileError(int code);
    double GetMTTProgress(); // 0 to 1 after phase 1; 1 only after a normal end
    void CancelMTT();
    CQuenlor* GetQuenlor(); // the CQuenlor in use: the own one, or the one given to SetQuenlor
    // Lines of the loaded inputs file that no engine reads as written (with their line numbers), then
    // what the last LaunchMTT or LaunchTOM did short of an error (e.g. terrain winds short of their
    // tolerance, the ideal landscape's marked as such), one line each; empty when none. Valid until
    // the next call.
    const char* GetRunWarnings();
    // The most iterations a terrain-wind solve of LaunchMTT and LaunchTOM may take; 0 (the
    // default) the solver's own limit.
    void SetWindSolverIterations(int limit);

    // Quick runs
    void ResetMTT();
    void SetQuenlor(CQuenlor* launched); // shared and only read
    void SetMaxSimTime(long minutes);    // 0 = no limit
    void SetResolution(double resolution);
    void SetNumLat(int depth);
    void SetNumVert(int depth);
    int SetIgnitionPoint(double x, double y); // 1 accepted; 0 outside, non-burnable or in a filled barrier
    void SetFillBarriers(int fill);
    int SetBarriers(const char* shapefile); // 1 or a code
    void SetSpotProbability(double probability);
    void SetSpotDelay(int minutes);
    void SetNumProcessors(int processors);
    void SetStartProcessor(int processor);
    int LaunchMTTQuick();                   // 1 simulated, else a code
    CPerimeter* GetFirePerimeter(int fire); // engine-owned, null when nothing burned

    // Grids, engine-owned until the next run; row 0 northernmost.
    int GetNumRows();
    int GetNumCols();
    double GetResolution();
    double GetWest();
    double GetSouth();
    double* GetArrivalTimeGrid(); // minutes, -1 unburned
    // The cells the last run burned (row * GetNumCols() + column) in the order they burned, engine-owned
    // until the next run: a small fire's cells without a pass over the whole grid.
    long GetNumBurnedCells();
    const int32_t* GetBurnedCells();
    double* GetROSGrid(); // m/min
    double* GetInfluenceGrid();
    double* GetTreatmentGrid();
    float* GetFliMapGrid(); // kW/m
    float* GetIgnitionGrid();
    float* GetTreatOpportunitiesGrid();
    float* GetQuenlorOutputLayer(int slot); // on the MTT grid (wind slots on the wind grid); null = none

    // Paths
    long GetNumMajorVecs();
    long GetNumMajorVecPoints(long path);
    float GetMajorVecPointX(long path, long point);
    float GetMajorVecPointY(long path, long point);
    long GetNumFlowVecs();
    long GetNumFlowVecPoints(long path);
    float GetFlowVecPointX(long path, long point);
    float GetFlowVecPointY(long path, long point);

    // Embers
    CMTTSpots* GetFireSpots(); // engine-owned
    int GetSpottingSeed();
    void SetSpottingSeed(int seed);      // fixes the seed of the next launches (for tests) until ResetMTT
    int WriteEmberCSV(const char* path); // 1 written, 0 failed

private:
    std::unique_ptr<trevasse::Engine> engine;
    std::string warningsText;
};
