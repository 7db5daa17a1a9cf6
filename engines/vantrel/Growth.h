// One launch of the growth engine: what a launch keeps from sub-step to sub-step, and its jobs. Each
// job lives in its own file (the README's map lists them).
#pragma once

#include "engines/firescience/CrownFire.h"
#include "engines/firescience/DeadFuelMoisture.h"
#include "engines/firescience/Solar.h"
#include "engines/inputs/WindGrid.h"
#include "engines/vantrel/Engine.h"
#include "engines/vantrel/Team.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include <ogr_geometry.h>

namespace vantrel {

namespace fs = firescience;

inline constexpr double NoData = -9999.0;
inline constexpr double ElevationBinM = 50.0, SlopeBinDeg = 5.0, AspectBinDeg = 15.0, CoverBinPct = 10.0;
inline constexpr double PointIgnitionRadiusM = 0.5;

// Per-cell values kept in 64 x 64 tiles made on first write, so a fire pays for the cells near it
// rather than for the whole analysis area. Reads of a tile never written give the fill value.
template <class T> class TiledCells {
public:
    TiledCells(int rows, int cols, T fill)
        : cols_(static_cast<size_t>(cols)), tileCols_((static_cast<size_t>(cols) + 63) / 64), fill_(fill),
          tiles_(((static_cast<size_t>(rows) + 63) / 64) * tileCols_) {}
    T Get(size_t i) const {
        const auto [t, k] = Locate(i);
        return tiles_[t] ? tiles_[t][k] : fill_;
    }
    T Get(size_t r, size_t c) const {
        const auto [t, k] = Locate(r, c);
        return tiles_[t] ? tiles_[t][k] : fill_;
    }
    T& At(size_t i) { return At(i / cols_, i % cols_); }
    T& At(size_t r, size_t c) {
        const auto [t, k] = Locate(r, c);
        if (!tiles_[t]) {
            tiles_[t] = std::make_unique<T[]>(4096);
            std::fill_n(tiles_[t].get(), 4096, fill_);
        }
        return tiles_[t][k];
    }
    // The cells of row r from column c to the end of c's tile, made on first write.
    T* Run(size_t r, size_t c, size_t& count) {
        count = 64 - (c & 63);
        return &At(r, c);
    }

private:
    std::pair<size_t, size_t> Locate(size_t i) const { return Locate(i / cols_, i % cols_); }
    std::pair<size_t, size_t> Locate(size_t r, size_t c) const {
        return {(r >> 6) * tileCols_ + (c >> 6), ((r & 63) << 6) | (c & 63)};
    }
    size_t cols_, tileCols_;
    T fill_;
    std::vector<std::unique_ptr<T[]>> tiles_;
};

struct SiteKey {
    int fuel, elevation, slope, aspect, cover;
    uint64_t Key() const {
        return (static_cast<uint64_t>(fuel) << 48) | (static_cast<uint64_t>(elevation & 0xFFFF) << 32) |
               (static_cast<uint64_t>(slope & 0xFF) << 24) | (static_cast<uint64_t>(aspect & 0xFF) << 16) |
               static_cast<uint64_t>(cover & 0xFFFF);
    }
};

// Outward front rate along the unit normal (nx, ny) of a cell's wavelet, and the move that goes with
// it: the support point of the ellipse mapped to the horizontal.
struct Wavelet {
    double hx, hy;       // head direction (unit)
    double a, b, c;      // m/min along the ground
    double ux, uy, cosS; // upslope direction (unit) and cos(slope)
};

// Horizontal velocity of a vertex with outward normal n.
inline void Move(const Wavelet& w, double nx, double ny, double& vx, double& vy) {
    // Map the normal into ground coordinates (M n, M shortening the upslope component by cos S).
    double nu = nx * w.ux + ny * w.uy;
    double gx = nx + (w.cosS - 1) * nu * w.ux, gy = ny + (w.cosS - 1) * nu * w.uy;
    const double nh = gx * w.hx + gy * w.hy;
    const double np = gx * w.hy - gy * w.hx; // component along p = (hy, -hx)
    const double d = std::sqrt(w.b * w.b * nh * nh + w.a * w.a * np * np);
    double mh = w.c, mp = 0;
    if (d > 1e-12) {
        mh += w.b * w.b * nh / d;
        mp = w.a * w.a * np / d;
    }
    double ex = mh * w.hx + mp * w.hy, ey = mh * w.hy - mp * w.hx;
    // Ground displacement back to the horizontal.
    const double eu = ex * w.ux + ey * w.uy;
    vx = ex + (w.cosS - 1) * eu * w.ux;
    vy = ey + (w.cosS - 1) * eu * w.uy;
}

// Fires as GDAL polygons and back (RingCleanUp.cpp).
std::unique_ptr<OGRPolygon> ToPolygon(const Fire& f);
// Polygons of a geometry, as fires.
void CollectFires(const OGRGeometry* g, double startMinute, std::vector<Fire>& out);
// Whether a fire's lone ring is already what a zero buffer would give back.
bool RingClean(const Ring& r, std::vector<std::array<double, 4>>& boxes, std::vector<uint32_t>& start,
               std::vector<uint32_t>& listed);

class Growth {
public:
    explicit Growth(Engine& engine);
    Growth(const Growth&) = delete;
    Growth& operator=(const Growth&) = delete;
    // The whole launch: inputs of the launch, then report steps, burn periods, clock hours, sub-steps.
    int Run();

private:
    using BurnedCell = Engine::BurnedCell;
    static constexpr int32_t Due = -2;
    // A front of this many vertices or more shares its sub-step in the team.
    static constexpr long TeamVertices = 256;

    // Atmosphere grids (wind mode 5): rows of month, day, hhmm, speed grid, direction grid.
    struct AtmRow {
        double minute;
        quenlor::WindGrid speed, direction;
    };
    // Station records with absolute minutes, for the winds in force.
    struct WindRecord {
        double minute, speed20ftMiPerH, fromDeg;
    };
    struct CellState {
        CellSpread spread;
        Wavelet wavelet{};
        float wind20 = 0, windFrom = 0; // the cell's 20-ft wind (mi/h) and where it comes from
        int32_t site = -1;
        int32_t hour = -1; // the weather the fire is of
    };
    struct Near {
        int64_t key;
        Point at, normal;
    };
    struct MetWord {
        int row, word;
        uint64_t fresh;
        double y;
    };
    struct Reached {
        Point at;
        BurnedCell out;
    };
    struct PendingSpot {
        double minute;
        Point at;
    };

    int Fail(int code, const std::string& detail) { return engine.Fail(code, detail); }
    void ClockOf(double minute, int& month, int& day, int& hhmm) const {
        engine.ClockOf(minute, month, day, hhmm);
    }
    void SetPhase(const std::string& text);

    // Weather.cpp: the atmosphere grids, the conditioning weather and winds, the weather of an hour.
    int ReadAtmosphere();
    int ReadWeather();
    void ConditionTo(double minute);
    int BeginHour(double minute);

    // CellFires.cpp: a cell's fire is computed only when the front can reach it: when a vertex stands
    // on it or the burned area takes it in. It is kept for the clock hour it was computed for (the
    // weather in force); a site's dead-fuel moistures are stepped through the conditioning weather when
    // a cell of it is first needed in an hour, and its fuel bed prepared once per hour.
    bool BurnableFuel(int fuel) const;
    bool Burnable(size_t i) const;
    // The site of a burnable cell, added the first time it is met; -1 for cells that cannot burn.
    int32_t SiteOf(size_t i);
    // The fire of the hour of listed cells, in three parts so a team can share the work: the state of
    // each cell whose fire is of this hour already (reads only, so any thread may look), then on one
    // thread the states made and the cells and sites listed whose fire is due, then that fire.
    int32_t KnownSlot(long cell) const {
        if (cell < 0)
            return -1;
        const int32_t state = stateOf.Get(static_cast<size_t>(cell));
        return state >= 0 && cellStates[static_cast<size_t>(state)].hour == hour ? state : Due;
    }
    void ListDue(const std::vector<long>& cells, std::vector<int32_t>& slots);
    // Run by each thread t of n, in chunks dealt in turn (cells of one fuel and weather cost alike).
    void FireOfDue(int t, int n);
    // Makes the fire of the hour of every listed cell; returns each cell's state index (-1 outside).
    void Ensure(const std::vector<long>& cells, std::vector<int32_t>& slots);
    long CellAt(double x, double y) const {
        const double fc = (x - west) / cs, fr = (north - y) / cs;
        if (fc < 0 || fr < 0 || fc >= cols || fr >= rows)
            return -1;
        return static_cast<long>(fr) * cols + static_cast<long>(fc);
    }

    // VertexMoves.cpp: one sub-step of growth over at most maxDt minutes; returns the sub-step.
    double GrowStep(double t0, double maxDt);

    // RingCleanUp.cpp: loops and crossings out, touching fires merged, barriers cut.
    void PrepareBarrierStrip();
    void Rebuild(const std::vector<Fire>& before, double now);

    // CellsReached.cpp: cells whose centres lie inside a fire, row by row, as runs of columns:
    // visit(thread, row, first column, last column, y). With nt threads each takes a block of rows.
    template <class Visit> void FillCells(const Fire& f, Visit&& visit, int nt);
    // The record of a cell that burns now.
    BurnedCell& Burn(size_t i);
    bool IsBurned(size_t i) const { return burnedOf.Get(i) >= 0; }
    void IgniteCell(size_t i);
    // The cells of the ignitions; fails when none of them can burn.
    int IgniteStart();
    // Cells newly inside the fires at the end of a sub-step from t0 to t1, and their arrival and fire.
    void MarkCells(double t0, double t1);

    // Spotting.cpp: torching and crowning vertices launch one ember each per step.
    void LaunchEmbers(double t);
    void IgniteSpots(double t);

    // Growth.cpp
    bool InPeriod(double t, bool closedEnd) const;
    void CountVertices();
    void Record(double t);

    Engine& engine;
    // The engine's inputs and outputs, under the names the jobs use.
    const quenlor::Landscape& landscape;
    const quenlor::Inputs& inputs;
    const VantrelSettings& settings;
    const firescience::FuelModelSet& models;
    const int row0, col0, rows, cols;
    const double west, north, cs;
    const double startAbsMinute;
    const std::vector<BurnPeriod>& periods;
    const double endMinute;
    BlockList<uint32_t>& burnedCell;
    BlockList<BurnedCell>& burned;
    const std::vector<uint8_t>& barrierCell;
    const std::vector<std::vector<Point>>& barrierLines;
    std::vector<PerimeterRecord>& perimeters;
    std::vector<SpotRecord>& spots;
    WindSeries& windSeries;
    const std::unique_ptr<zephyrion::WindModel>& windModel;
    std::atomic<double>&progress, &simMinute;
    std::atomic<bool>& cancelRequested;
    std::atomic<int>&totalVertices, &spotFires, &currentFires;
    std::atomic<long long>& vertexMoves;

    const int threads;
    Team team;
    std::mt19937 rng;
    std::vector<Fire> fires;
    TiledCells<int32_t> burnedOf; // each cell's record; -1 not burned
    // A bit per cell burned or met by the cells-reached pass, 64 columns a word.
    TiledCells<uint64_t> metBits;
    bool anyBurnable = false;

    // Weather.cpp
    std::vector<AtmRow> atm;
    bool atmMetric = false;
    quenlor::ConditioningWeather weather; // hourly from the first record
    std::vector<WindRecord> winds;
    double firstStep = 0; // absolute minute of the first conditioning step
    // The conditioning clock: steps due up to a minute, with the sun of each step.
    size_t nextStep = 0;
    double stepClock = 0; // simulation minute at which steps[nextStep] begins
    std::vector<fs::SunPosition> sun;
    int32_t hour = -1; // weathers met so far, minus one
    // The weather in force for the hour.
    double hourSpeed = 0, hourFrom = 0;
    const AtmRow* hourGrid = nullptr;
    const WindSeriesGrid* hourTerrainWind = nullptr;

    // CellFires.cpp
    fs::CrownFireMethod crownMethod = fs::CrownFireMethod::ScottReinhardt;
    std::vector<SiteKey> sites;
    std::unordered_map<uint64_t, int32_t> siteIndex;
    std::vector<fs::DeadFuelMoistureState> moisture;
    std::vector<uint32_t> siteSteps;   // conditioning steps taken by each site
    std::vector<int32_t> sitePrepared; // the hour each site's fuel bed was prepared for
    std::vector<fs::PreparedFuel> prepared;
    TiledCells<int32_t> stateOf;
    BlockList<CellState> cellStates;
    std::vector<uint32_t> todo;
    std::vector<int32_t> siteTodo;

    // VertexMoves.cpp
    std::vector<long> vertexCells;
    std::vector<int32_t> vertexSlots;
    std::vector<Ring*> ringList;
    std::vector<double> ages;
    std::vector<size_t> offsets;
    std::vector<uint32_t> ringOf;
    std::vector<Point> vel;
    std::vector<long> dueOf;
    std::vector<double> rateOf;
    // Whether the team pays: on a busy machine its threads wait for one another's time slices. Now and
    // then a sub-step runs the other way, and the way with the lower time per vertex is kept; a team
    // that keeps losing is tried ever more rarely, as each try costs milliseconds then.
    double soloPerVertex = 0, teamPerVertex = 0;
    bool teamPays = false; // the last sub-step's way, for the cells it reached
    long bigSteps = 0, nextTry = 0, tryEvery = 32;

    // RingCleanUp.cpp
    std::unique_ptr<OGRGeometry> barrierStrip;
    OGRMultiLineString barrierGeometry;
    std::vector<std::array<double, 4>> edgeBoxes;
    std::vector<uint32_t> edgeStrips, edgeListed;

    // CellsReached.cpp. Each edge is listed under the rows it may cross, so a row looks at its own few
    // edges rather than the whole perimeter.
    std::vector<uint32_t> rowStart, rowEdges;
    std::vector<std::pair<const Point*, const Point*>> edges;
    std::vector<std::vector<double>> xsOf;
    std::vector<Near> buckets;
    std::vector<std::vector<MetWord>> metOf;
    std::vector<int64_t> nearKeys;
    // Kept from step to step: memory given back and taken again would be faulted in again.
    std::vector<Reached> reached;
    std::vector<long> reachedCells;
    std::vector<int32_t> reachedSlots;

    // Spotting.cpp
    std::uniform_real_distribution<double> uniform{0.0, 1.0};
    std::vector<PendingSpot> pending;
};

} // namespace vantrel
