// The fire-growth engine: time-stepped elliptical perimeter growth over a landscape.
//
// Typical launch: construct, SetLandscapeFile(path), LoadVantrelInputs(inputs) and, on a worker,
// LaunchVantrel(); then the grid getters, GetFireSpots and the two writers. Progress, times,
// counts, the progress text and CancelVantrel may be called from any other thread at any time.
//
// How it works (choices of ours):
// - Time: simulation minute 0 is the start of the first burn period. Burn-period ends arrive as
//   hhmm - 41 (1959 for 20:00) and are read back as the minute after. Dates carry no year; they are
//   placed on the weather stream's years (the first year that puts the start inside the records).
// - Weather: the dead-fuel moistures of each distinct site (fuel, elevation, slope, aspect and cover
//   in bins) start from the moisture file and are stepped hourly from the first weather record to
//   the start and on through the run (the time-lag model of firescience). Winds are the stream's
//   record in force (mode 0) or the atmosphere file's grids in force (mode 5; grid names resolve
//   against the .atm file's folder, the working directory is never changed). In mode 4
//   (GRIDDED_WINDS_GENERATE) the Zephyrion wind model runs over the analysis area's terrain at the
//   GRIDDED_WINDS_RESOLUTION: without diurnal heating it solves the two neutral unit winds once and
//   every station wind is their combination; with GRIDDED_WINDS_DIURNAL each hour is solved with the
//   conditioning weather's temperature and cloud cover. A grid pair joins the series whenever the
//   wind in force changes and applies until the next one (GetZephyrion* give it, speeds in mi/h,
//   rows southern row first). Wind grids from files (mode 3 of the basic run) are refused at load.
//   A cell's fire is computed with EvaluateCell only when the front can reach it (a vertex stands on
//   it or the burned area takes it in) and kept for the clock hour (stream, terrain and atmosphere
//   winds change on the hour); a site's moistures are stepped through the weather when a cell of it
//   is first needed. Batches of cells and fronts of many vertices are worked on every processor.
// - Fire of a cell: the surface ellipse (Anderson 1983; a half width, b half length, c centre to
//   ignition); where the crown burns (passive or active) the crown rate with the crown fire's
//   length-to-breadth ratio 1 + 0.125 U20 (Rothermel 1991) of the crown spread's effective wind,
//   headed along its combined wind and slope factor (CellFireEllipse). ROS adjustment
//   factors multiply a, b and c. With acceleration on, a fire's rates are scaled by
//   1 - exp(-0.115 t), t minutes since that fire started (the point-source form after McAlpine and
//   Wakimoto 1991), averaged over each sub-step so a fire's head covers R (t - (1 - exp(-0.115 t)) /
//   0.115) in steady conditions; merged fires keep the older age.
// - Growth: each fire is an outer ring (counter-clockwise) and its islands (clockwise), burned area
//   on the left of every ring. Each vertex moves to the support point of its cell's wavelet in the
//   direction of the front's outward normal: this is Richards' (1990) elliptical-wavelet solution
//   written with the normal in place of the tangent. Slope: the ground ellipse is mapped to the
//   horizontal by shortening its upslope axis by cos(slope). Sub-steps keep every move within the
//   distance resolution; edges longer than the perimeter resolution get a vertex in the middle and
//   vertices closer than a fifth of it are dropped. After each sub-step the rings are rebuilt by
//   GEOS through OGR: a zero buffer removes loops and crossings, a union merges touching fires, and
//   the holes left are the islands (enclaves) that then burn inward.
// - Barriers: a vertex whose move crosses a barrier line stops 0.1 m short of it; the burned area
//   then loses a 0.5 m strip along each barrier and any piece that no longer touches the previous
//   burned area; a front cut so keeps its vertices there, so no perimeter crosses a barrier. With
//   fill-barriers on, barrier polygons are not burnable.
// - Cell outputs: a cell burns when its centre first lies inside the burned area; its arrival time
//   is interpolated along the sub-step by its distance to the old and the new front, and its fire is
//   the cell's own wavelet along the outward normal of the nearest vertex of the new front (rate,
//   intensity and flame length scaled from the head fire by the rate along that normal).
// - Spotting: at each step every vertex whose cell torches or crowns launches one ember down the
//   cell's own wind (station, terrain or atmosphere) with the Albini (1979) maximum distance of the
//   torching trees every engine assumes (CellTorchingTrees) times a uniform draw. It lands on the spot
//   grid; on an unburned burnable cell beyond the minimum spot distance it starts a fire with the spot
//   probability, after the ignition delay. The seed is drawn from the clock at launch (or taken from our
//   own keyword VANTREL_SPOTTING_SEED), reported, and used in one std::mt19937 on the launching thread,
//   so a seed repeats the spots.
// - Perimeters: at every step end inside a burn period (and at 0) each fire is written as an
//   "Expanding Fire" polygon with its islands as holes, then each island again as an "Enclave Fire".
// - Progress: simulated minutes over the whole span; 1 only after a normal end.
#pragma once

#include <cstdint>
#include <memory>

#define VANTREL_API __attribute__((visibility("default")))

namespace vantrel {
class Engine;
}

class VANTREL_API CVantrelSpot {
public:
    double GetLaunchX() const { return launchX; }
    double GetLaunchY() const { return launchY; }
    double GetLandX() const { return landX; }
    double GetLandY() const { return landY; }
    double GetLaunchTime() const { return launchTime; }
    double GetLandTime() const { return landTime; }

    double launchX = 0, launchY = 0, landX = 0, landY = 0, launchTime = 0, landTime = 0;
};

class VANTREL_API CVantrelSpots {
public:
    CVantrelSpots();
    ~CVantrelSpots();
    CVantrelSpots(const CVantrelSpots&) = delete;
    CVantrelSpots& operator=(const CVantrelSpots&) = delete;

    int GetNumSpots() const;
    int SetNumSpots(int count);       // 1, or 0 for a negative count
    CVantrelSpot* GetSpot(int index); // null outside the list
    const CVantrelSpot* GetSpot(int index) const;
    int SetSpot(int index, double launchX, double launchY, double landX, double landY, double launchTime,
                double landTime);

private:
    struct Items;
    std::unique_ptr<Items> items;
};

constexpr int VANTREL_OK = 1;

class VANTREL_API CVantrel {
public:
    CVantrel();
    ~CVantrel();
    CVantrel(const CVantrel&) = delete;
    CVantrel& operator=(const CVantrel&) = delete;

    int SetLandscapeFile(const char* path);  // nonzero when the landscape loaded
    int LoadVantrelInputs(const char* path); // 1 or an error code
    int LaunchVantrel();                     // blocks; 1 or an error code
    const char* CommandFileError(int code);  // text of any code

    // From any thread.
    double GetVantrelProgress();
    const char* GetVantrelProgressText(); // valid on the calling thread until its next call
    // Lines of the loaded inputs file that no engine reads as written (with their line numbers), then
    // what the last launch did short of an error (e.g. terrain winds short of their tolerance), one
    // line each; empty when none. Valid on the calling thread until its next call.
    const char* GetRunWarnings();
    // The most iterations a terrain-wind solve may take; 0 (the default) the solver's own limit.
    void SetWindSolverIterations(int limit);
    void CancelVantrel();
    // Elapsed minutes, month, day, hour x 100 and minute of the simulation clock.
    bool GetSimTimes(int* elapsedMinutes, int* month, int* day, int* hour100, int* minute);
    int GetTotalVertices();
    int GetNumSpotFiresCreated();
    int GetNumCurrentFires();
    int GetSpottingSeedUsed();
    long long GetVertexMoves(); // vertex moves of the last launch, for benchmarks

    // Grids over the analysis area, row 0 northern, -9999 no data; null before a launch ended.
    double* GetArrivalTimeGrid();       // minutes from the start
    double* GetFlameLengthGrid();       // m
    double* GetRateOfSpreadGrid();      // m/min
    double* GetFireLineIntensityGrid(); // kW/m
    double* GetHeatPerUnitAreaGrid();   // kJ/m2
    double* GetSpreadDirectionGrid();   // degrees clockwise from north
    double* GetCrownFireActivityGrid(); // 0-3
    double* GetReactionIntensityGrid(); // kJ/min/m2
    double* GetIgnitionGrid();          // 1 ignitions, 2 spot-fire starts
    // The grids above by number, for GetGridRows.
    enum GridNumber {
        ArrivalTimeGrid,
        FlameLengthGrid,
        RateOfSpreadGrid,
        FireLineIntensityGrid,
        HeatPerUnitAreaGrid,
        SpreadDirectionGrid,
        CrownFireActivityGrid,
        ReactionIntensityGrid,
        IgnitionGrid
    };
    // Rows firstRow .. firstRow + rowCount - 1 of a grid into out (rowCount x GetNumCols() values, row 0
    // northern, -9999 no data), laid out from the burned cells, so no whole grid is made; false before a
    // launch ended or for rows outside the grid.
    bool GetGridRows(int grid, int firstRow, int rowCount, float* out);
    int GetNumRows();
    int GetNumCols();
    double GetSouth();
    double GetWest();
    double GetResolution();

    CVantrelSpots* GetFireSpots();
    int WritePerimetersShapeFile(const char* path); // 1 or an error code
    int WriteSpotDataFile(const char* path);        // 1 or an error code

    // Wind-model grids of wind mode 4, after a launch ended; dates "mm/dd/yyyy hh:mm".
    int GetNumZephyrionCols();
    int GetNumZephyrionRows();
    int GetNumZephyrionGrids();
    double GetZephyrionResolution();
    double GetZephyrionXLLCorner();
    double GetZephyrionYLLCorner();
    void GetZephyrionGridEndTimes(int count, double* endTimes);
    void GetZephyrionInput(int count, float* speeds, int16_t* directions, int* airTemperatures,
                           int* cloudCovers);
    int16_t** GetZephyrionDirGrid(int index); // row pointers, southern row first
    float** GetZephyrionSpeedGrid(int index);
    void GetZephyrionGridDateTimes(int count, char** dateTimes);

private:
    std::unique_ptr<vantrel::Engine> engine;
    std::unique_ptr<CVantrelSpots> spotList; // the list GetFireSpots hands out
};
