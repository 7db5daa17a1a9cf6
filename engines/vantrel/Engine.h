// The engine behind CVantrel.
#pragma once

#include "engines/firescience/CellFire.h"
#include "engines/firescience/FuelModel.h"
#include "engines/inputs/Conditioning.h"
#include "engines/inputs/ErrorDetails.h"
#include "engines/inputs/GrowthSettings.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/Landscape.h"
#include "engines/inputs/Polygon.h"
#include "engines/zephyrion/Zephyrion.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace vantrel {

enum ErrorCode {
    Success = 1,
    // 2..99 are the shared reader's codes (quenlor::ErrorCode).
    ErrTimeStep = 100,
    ErrNoBurnPeriods = 101,
    ErrEndBeforeStart = 102,
    ErrBurnPeriodLine = 103,
    ErrVantrelValue = 104,
    ErrIgnitionFile = 105,
    ErrBarrierFile = 106,
    ErrRosAdjustFile = 107,
    ErrAtmFile = 108,
    ErrWindMode = 109,
    ErrNotLoaded = 110,
    ErrWriteFile = 111,
    ErrNothingBurns = 112,
};

const char* ErrorText(int code);

using quenlor::Point;
using quenlor::Ring;

// A fire: its outer ring (counter-clockwise) and islands (clockwise).
struct Fire {
    std::vector<Ring> rings;
    double startMinute = 0;
};

struct BurnPeriod {
    double start = 0, end = 0; // minutes of the simulation
};

struct PerimeterRecord {
    double elapsed = 0;
    int month = 0, day = 0, hhmm = 0;
    std::vector<Fire> fires;
};

struct SpotRecord {
    double launchX = 0, launchY = 0, landX = 0, landY = 0, launchTime = 0, landTime = 0;
};

// The winds generated over the terrain (wind mode 4): one grid pair per change of the wind in force.
struct WindSeriesGrid {
    std::vector<float> speedMph;       // 20-ft wind, row 0 northern
    std::vector<int16_t> directionDeg; // from
    std::vector<float*> speedRows;     // row pointers, southern row first
    std::vector<int16_t*> directionRows;
    double endMinute = 0; // simulation minute up to which the grid applies
    float inputSpeedMph = 0;
    int16_t inputDirection = 0;
    int airTemperatureF = 0, cloudCoverPct = 0;
    std::string dateTime;
};

struct WindSeries {
    zephyrion::GridGeometry grid;
    bool diurnal = false;
    std::vector<WindSeriesGrid> grids;
};

// The growth keywords as the shared reader gives them, with the adjustment file's factors.
struct VantrelSettings : quenlor::GrowthSettings {
    std::map<int, double> rosAdjust; // fuel model -> factor
};

// Pages mapped and made up front. Where a first touch of a page costs tens of microseconds (and the
// faults of several threads queue behind one another) a store that grows page by page would pay that
// for every page; the kernel makes a block's pages at a small part of the cost.
void* TakePages(size_t bytes);
void GivePages(void* p, size_t bytes);

// A growing list kept in blocks of made pages: nothing is copied when it grows, and an element stays
// where it is.
template <class T> class BlockList {
public:
    static constexpr size_t Shift = 12, Block = size_t{1} << Shift;
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    BlockList() = default;
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;
    ~BlockList() { clear(); }
    void clear() {
        for (T* b : blocks_)
            GivePages(b, Block * sizeof(T));
        blocks_.clear();
        size_ = 0;
    }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i >> Shift][i & (Block - 1)]; }
    const T& operator[](size_t i) const { return blocks_[i >> Shift][i & (Block - 1)]; }
    T& push_back(const T& v) {
        if (size_ == blocks_.size() * Block) {
            blocks_.reserve(blocks_.size() + 1); // so a failure there cannot lose the pages
            blocks_.push_back(static_cast<T*>(TakePages(Block * sizeof(T))));
        }
        return *new (&(*this)[size_++]) T(v);
    }

private:
    std::vector<T*> blocks_;
    size_t size_ = 0;
};

// What a cell's fire is at the current weather.
struct CellSpread {
    float a = 0, b = 0, c = 0;        // m/min along the ground
    float headDeg = 0;                // direction of maximum spread
    float intensity = 0;              // head kW/m
    float flameHead = 0;              // head flame length, m
    float heatArea = 0, reaction = 0; // kJ/m2, kJ/min/m2
    int8_t crown = 0;                 // 0-3
    bool Burns() const { return b + c > 0; }
};

class Growth;

class Engine {
public:
    int SetLandscapeFile(const std::string& path);
    int LoadInputs(const std::string& path);
    int Launch();
    const char* ErrorMessage(int code);

    double Progress() const { return progress.load(); }
    std::string ProgressText();
    void Cancel() { cancelRequested.store(true); }
    bool SimTimes(int* elapsed, int* month, int* day, int* hour100, int* minute);
    int TotalVertices() const { return totalVertices.load(); }
    int SpotFiresCreated() const { return spotFires.load(); }
    int CurrentFires() const { return currentFires.load(); }
    int Seed() const { return seed; }
    long long VertexMoves() const { return vertexMoves.load(); }
    // Lines of the inputs file the engines do not read as written, then what the last launch did
    // short of an error (one line each), e.g. terrain winds that stopped short of their tolerance;
    // empty when none.
    std::string Warnings();
    // The most iterations a terrain-wind solve may take; 0 the solver's own limit.
    void SetWindSolverIterations(int limit) { windSolverIterations = std::max(0, limit); }

    double* Grid(int which);
    // Rows [firstRow, firstRow + count) of an output into out (count x cols), from the burned cells.
    bool GridRows(int which, int firstRow, int count, float* out);
    int Rows() const { return rows; }
    int Cols() const { return cols; }
    double South() const { return south; }
    double West() const { return west; }
    double Resolution() const { return landscape.cellWidth; }

    const std::vector<SpotRecord>& Spots() const { return spots; }
    // Empty while a launch runs.
    const WindSeries* TerrainWinds() const { return running.load() ? nullptr : &windSeries; }
    int WritePerimeters(const std::string& path);
    int WriteSpots(const std::string& path);

    enum GridIndex {
        GArrival,
        GFlame,
        GRos,
        GIntensity,
        GHeat,
        GDirection,
        GCrown,
        GReaction,
        GIgnition,
        GCount
    };

private:
    friend class Growth; // one launch's growth, over the engine's inputs and into its outputs

    int Fail(int code, const std::string& detail);
    int RunLaunch();
    int ReadIgnitions(std::vector<Fire>& fires);
    int ReadBarriers();
    int PrepareTerrainWinds(int threads);
    // The grid pair of the wind in force, added to the series when the wind changed.
    int TerrainWindFor(double minute, double speedMph, double fromDeg, const firescience::WeatherHour& sky,
                       const WindSeriesGrid*& out);
    // Counts the last terrain-wind solve when it stopped short of its tolerance.
    void NoteWindSolve(zephyrion::SolveStatus status);
    void ClockOf(double minute, int& month, int& day, int& hhmm) const;
    void ClockOf(double minute, int& year, int& month, int& day, int& hhmm) const;

    quenlor::Landscape landscape;
    std::string landscapePath;
    bool landscapeLoaded = false; // a landscape file is set
    bool landscapeRead = false;   // and its cells are read
    quenlor::Inputs inputs;
    VantrelSettings settings;
    // Read by the progress getters on the monitor thread while a load runs.
    std::atomic<bool> loaded{false};
    firescience::FuelModelSet models;

    // Analysis window in landscape cells.
    int row0 = 0, col0 = 0, rows = 0, cols = 0;
    double west = 0, south = 0, north = 0;

    std::atomic<double> startAbsMinute{0}; // minutes since 1970 of simulation minute 0
    std::vector<BurnPeriod> periods;
    double endMinute = 0;

    // A burned cell's outputs; the grids are laid out from them when first asked for.
    struct BurnedCell {
        double arrival = -9999;
        float ros = -9999, intensity = -9999, flame = -9999, heat = -9999, reaction = -9999,
              direction = -9999, ignition = -9999;
        int8_t crown = -1; // -1 no data
    };
    BlockList<uint32_t> burnedCell;
    BlockList<BurnedCell> burned;
    std::atomic<bool> resultsReady{false};
    std::mutex gridMutex;
    std::vector<std::vector<double>> grids; // filled on demand
    // The burned records by row (those of row r from rowStart[r]), made for the first strip asked for.
    std::vector<uint32_t> rowStart, rowOrder;
    static double Value(const BurnedCell& b, int which);
    // Forgets the last launch's outputs.
    void ClearOutputs();
    std::vector<uint8_t> barrierCell; // empty when no cell is a barrier
    std::vector<std::vector<Point>> barrierLines;
    std::vector<PerimeterRecord> perimeters;
    std::vector<SpotRecord> spots;
    int seed = 0;
    WindSeries windSeries;
    std::unique_ptr<zephyrion::WindModel> windModel;
    double windLatitude = 0, windLongitude = 0;
    int windSolverIterations = 0;
    double windTolerance = 0;
    int shortWindSolves = 0;               // solves of the last launch short of their tolerance
    zephyrion::SolveReport worstWindSolve; // the one with the largest residual

    std::atomic<double> progress{0.0};
    std::atomic<double> simMinute{0.0};
    std::atomic<bool> cancelRequested{false};
    std::atomic<int> totalVertices{0}, spotFires{0}, currentFires{0};
    std::atomic<bool> running{false};
    std::atomic<long long> vertexMoves{0};

    std::mutex textMutex;
    std::string phaseText;
    std::string inputWarnings; // of the inputs file loaded last
    quenlor::ErrorDetails errors;
};

} // namespace vantrel
