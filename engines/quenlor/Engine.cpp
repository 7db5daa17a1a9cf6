/*
 * Computes fire behaviour grids for a window of a landscape, cell by cell, and hands them out as
 * float arrays. A landscape and an inputs file are loaded first, in either order; a launch then
 * checks the fuels, resolves the wind, prepares each fuel bed with its moistures (after weather
 * conditioning if asked for) and evaluates the cells on OpenMP threads. The outputs, the window
 * and the wind grids are engine state shared by these steps. A running flag keeps launches from
 * overlapping and turns away loads meanwhile, while atomics carry progress, state and cancellation
 * between threads.
 */
#include "engines/quenlor/Engine.h"

#include "engines/firescience/CellFire.h"
#include "engines/firescience/FmdFile.h"
#include "engines/firescience/Solar.h"
#include "engines/firescience/Spotting.h"
#include "engines/firescience/Units.h"
#include "engines/firescience/WindAdjustment.h"
#include "engines/inputs/Conditioning.h"
#include "engines/inputs/Errors.h"
#include "engines/quenlor/Quenlor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <omp.h>
#include <string>
#include <strings.h>
#include <unordered_map>

namespace quenlor {

namespace fs = firescience;

namespace {

// Written to output cells that have no result, and compared exactly with wind grid values, so it
// has to stay the same float in both uses.
constexpr float NoData = -9999.0f;
constexpr double MetresPerMile = 1609.344;

// Site bins of the conditioning: cells in one bin share their dead-fuel moistures.
constexpr double ElevationBinM = 50.0;
constexpr double SlopeBinDeg = 5.0;
constexpr double AspectBinDeg = 15.0;
constexpr double CoverBinPct = 10.0;

// Zero, negative and too large numbers fail here. Callers rely on this before they use the number
// as an index into preparedOfFuel or look it up in the model set.
bool IsSurfaceFuelNumber(int fuel) {
    return fuel >= 1 && fuel <= fs::kMaxFuelModelNumber;
}

// One conditioning class: a fuel number and four bin indices rather than physical values.
// Multiplying a bin by its width gives back the bin's centre, which is what the moisture run uses.
struct ConditioningSite {
    int fuel;
    int elevationBin, slopeBin, aspectBin, coverBin;
};

// Packs the site into one map key: fuel from bit 48, elevation in bits 32-47, slope in 24-31,
// aspect in 16-23, cover in 0-15. The masks matter for negative bins: elevation bin -1 becomes
// 65535, where an unmasked sign extension would overwrite the fuel bits. Widening a field means
// moving its neighbours.
uint64_t SiteKey(const ConditioningSite& s) {
    return (static_cast<uint64_t>(s.fuel) << 48) | (static_cast<uint64_t>(s.elevationBin & 0xFFFF) << 32) |
           (static_cast<uint64_t>(s.slopeBin & 0xFF) << 24) |
           (static_cast<uint64_t>(s.aspectBin & 0xFF) << 16) | static_cast<uint64_t>(s.coverBin & 0xFFFF);
}

// Rounds to the nearest bin. A cell at 1234 m, slope 12, aspect 355 and cover 47 gives elevation
// bin 25 (1250 m), slope bin 2 (10 degrees), aspect bin 24 % 24 = 0 (north) and cover bin 5 (50
// %). Slopes below 2.5 degrees fall in bin 0 and count as flat.
ConditioningSite SiteOf(const SiteCell& cell) {
    ConditioningSite s;
    s.fuel = cell.fuel;
    s.elevationBin = static_cast<int>(std::lround(cell.elevationM / ElevationBinM));
    s.slopeBin = static_cast<int>(std::lround(cell.slopeDeg / SlopeBinDeg));
    // Flat sites face nowhere in particular.
    s.aspectBin = s.slopeBin == 0 ? 0
                                  : static_cast<int>(std::lround(cell.aspectDeg / AspectBinDeg)) %
                                        static_cast<int>(360 / AspectBinDeg);
    s.coverBin = static_cast<int>(std::lround(cell.coverPct / CoverBinPct));
    return s;
}

} // namespace

int Engine::Fail(int code, const std::string& detail) {
    return errors.Fail(code, detail);
}

const char* Engine::ErrorMessage(int code) {
    return errors.Message(code, ErrorText(code), Success);
}

// Clears the outputs before opening, so results of the former landscape are gone even when the new
// file fails to load. An empty path reports ErrNoLandscape, other failures ErrLandscapeRead.
int Engine::SetLandscapeFile(const std::string& path) {
    if (running.load())
        return Fail(ErrBusy, "");
    for (auto& o : outputs)
        o.Clear();
    // The count given in place of the inputs file's, else the run's once an inputs file is loaded,
    // otherwise the count given for the landscape, else OpenMP's (OMP_NUM_THREADS, else every processor).
    const int threads = inputsLoaded || processorsOverride ? Processors()
                        : landscapeProcessors              ? landscapeProcessors
                                                           : omp_get_max_threads();
    std::string error = landscape.Open(path, threads);
    if (!error.empty())
        return Fail(path.empty() ? ErrNoLandscape : ErrLandscapeRead, error);
    return Success;
}

// The area may be set before a landscape is loaded; the overlap test then waits until RunLaunch,
// which makes it again.
int Engine::SetAnalysisArea(double east, double west, double north, double south) {
    // The comparisons are negated so that NaN, for which every comparison is false, is refused
    // too. The finite checks catch infinities, which can pass the ordering tests.
    if (!(east > west) || !(north > south) || !std::isfinite(east) || !std::isfinite(west) ||
        !std::isfinite(north) || !std::isfinite(south))
        return Fail(ErrAnalysisArea, "East must exceed west and north must exceed south.");
    areaSet = true;
    areaEast = east;
    areaWest = west;
    areaNorth = north;
    areaSouth = south;
    if (landscape.Loaded() && Window().rows == 0)
        return Fail(ErrAnalysisArea, "It does not lie within the landscape.");
    return Success;
}

namespace {

// A cell index from a position that comes from outside input (grid origins, cell sizes), which
// can be anything: clamped to [low, high] before it becomes an int, NaN giving low.
int ClampedIndex(double v, int low, int high) {
    if (std::isnan(v))
        return low;
    return static_cast<int>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
}

} // namespace

// Worked out anew at each call, so it follows a changed area or a resampled landscape. Rows are
// counted from the north edge and columns from the west. Zero rows mean no landscape or no
// overlap, and callers test for that.
GridWindow Engine::Window() const {
    GridWindow w;
    if (!landscape.Loaded())
        return w;
    if (!areaSet) {
        w.rows = landscape.rows;
        w.cols = landscape.cols;
        return w;
    }
    const double cw = landscape.cellWidth, ch = landscape.cellHeight;
    // Partly covered cells belong to the window, while eps, in cells, absorbs rounding at cell
    // edges. With 30 m cells, an area from 100 to 200 m east of the landscape's west edge gives
    // floor(3.33) = 3 and ceil(6.67) = 7, so four columns. An edge computed as 2.9999999 cells
    // still counts as 3 and adds no extra column.
    constexpr double eps = 1e-6;
    const int c0 = ClampedIndex(std::floor((areaWest - landscape.west) / cw + eps), 0, landscape.cols);
    const int c1 = ClampedIndex(std::ceil((areaEast - landscape.west) / cw - eps), 0, landscape.cols);
    const int r0 = ClampedIndex(std::floor((landscape.north - areaNorth) / ch + eps), 0, landscape.rows);
    const int r1 = ClampedIndex(std::ceil((landscape.north - areaSouth) / ch - eps), 0, landscape.rows);
    if (c1 <= c0 || r1 <= r0)
        return w;
    w.row0 = r0;
    w.col0 = c0;
    w.rows = r1 - r0;
    w.cols = c1 - c0;
    return w;
}

// The four edges are those of the window's cells, not of the requested area, so they can lie up to
// a cell outside it. They are the edges that the output grids cover.
double Engine::West() const {
    return landscape.west + Window().col0 * landscape.cellWidth;
}
double Engine::East() const {
    GridWindow w = Window();
    return landscape.west + (w.col0 + w.cols) * landscape.cellWidth;
}
double Engine::North() const {
    return landscape.north - Window().row0 * landscape.cellHeight;
}
double Engine::South() const {
    GridWindow w = Window();
    return landscape.north - (w.row0 + w.rows) * landscape.cellHeight;
}

// The wind output grids have their own origin and cell size, those of the wind grid. The wind
// window is set by RunLaunch and reset at the start of each launch, so these two edges are
// meaningful after a launch with gridded winds.
double Engine::WindWest() const {
    return speedGrid.west + windWindow.col0 * speedGrid.cellSize;
}
double Engine::WindSouth() const {
    return speedGrid.north - (windWindow.row0 + windWindow.rows) * speedGrid.cellSize;
}

// Ignored during a launch, whose threads read the cells. Once the cells are released, RunLaunch
// refuses with ErrNoLandscape until the landscape has cells again.
void Engine::ReleaseLandscapeCells() {
    if (!running.load())
        landscape.ReleaseCells();
}

int Engine::ResampleLandscape(double resolution) {
    if (running.load())
        return Fail(ErrBusy, "");
    // Outputs are cleared after this succeeds, because their size belongs to the former cell grid.
    // A failed resampling leaves them in place.
    std::string error = landscape.Resample(resolution);
    if (!error.empty())
        return Fail(landscape.Loaded() && !landscape.CellsReleased() ? ErrResample : ErrNoLandscape, error);
    for (auto& o : outputs)
        o.Clear();
    return Success;
}

void Engine::ResetBurn() {
    if (running.load())
        return;
    for (auto& o : outputs)
        o.Clear();
    progress.store(0.0);
    state.store(0);
    cancelRequested.store(false);
}

// RunLaunch copies the selection near its start, so a change made after that counts for the next
// launch.
int Engine::SelectOutput(int slot, bool select) {
    if (slot < 0 || slot >= OutputSlotCount)
        return Fail(ErrBadSlot, std::to_string(slot));
    selected[slot] = select;
    return Success;
}

// Points into the engine's own grid; the caller must not free it. Launch, ResetBurn,
// ResampleLandscape and SetLandscapeFile clear the grids, so ask for the pointer again after any
// of them. Null means a bad slot or a grid that was not produced.
float* Engine::Output(int slot) {
    if (slot < 0 || slot >= OutputSlotCount || outputs[slot].Empty())
        return nullptr;
    return outputs[slot].Data();
}

// Reads the inputs and then checks what depends on them: area, wind grids, fuels. The first
// failure stops the later checks, and inputsLoaded turns true only at the end, so a launch after a
// failed load returns ErrNoInputs instead of running on half-read inputs.
int Engine::CommandFileLoad(const std::string& path) {
    if (running.load())
        return Fail(ErrBusy, "");
    state.store(QuenlorLoadingInputs);
    inputsLoaded = false;
    {
        std::lock_guard lock(textMutex);
        inputWarnings.clear();
    }
    std::string detail;
    int rc = ReadInputsFile(path, inputs, detail);
    {
        // Kept when the load fails too: a refusal may come of a line these name.
        std::lock_guard lock(textMutex);
        for (const std::string& warning : inputs.lineWarnings)
            inputWarnings += warning + "\n";
    }
    if (rc == Success && inputs.hasArea)
        rc = SetAnalysisArea(inputs.areaEast, inputs.areaWest, inputs.areaNorth, inputs.areaSouth);
    else if (rc != Success)
        Fail(rc, detail);
    if (rc == Success && inputs.GriddedWinds())
        rc = LoadWindGrids();
    // Finds missing fuel models or moistures at load time when a landscape is already there. The
    // model set is thrown away: RunLaunch builds its own, since the landscape or the area may
    // change in between.
    if (rc == Success && landscape.Loaded()) {
        fs::FuelModelSet models;
        rc = CheckFuels(Window(), models);
    }
    state.store(0);
    if (rc != Success)
        return rc;
    // The file can only switch outputs on. Slots selected earlier through SelectOutput stay
    // selected.
    for (int slot = 0; slot < OutputSlotCount; ++slot)
        if (inputs.outputs[slot])
            selected[slot] = true;
    inputsLoaded = true;
    return Success;
}

int Engine::LoadWindGrids() {
    std::string error = ReadWindGrid(ResolveInputPath(inputs.folder, inputs.windSpeedGridFile), speedGrid);
    if (!error.empty())
        return Fail(ErrWindSpeedGrid, error);
    error = ReadWindGrid(ResolveInputPath(inputs.folder, inputs.windDirectionGridFile), directionGrid);
    if (!error.empty())
        return Fail(ErrWindDirectionGrid, error);
    // Both grids are later read with one index computed from the speed grid, so they have to share
    // shape and position. The tolerances scale with the cell size: for 100 m cells the origins may
    // differ by 0.1 m and the sizes by 0.0001 m.
    if (speedGrid.rows != directionGrid.rows || speedGrid.cols != directionGrid.cols ||
        std::fabs(speedGrid.cellSize - directionGrid.cellSize) > 1e-6 * speedGrid.cellSize ||
        std::fabs(speedGrid.west - directionGrid.west) > 1e-3 * speedGrid.cellSize ||
        std::fabs(speedGrid.north - directionGrid.north) > 1e-3 * speedGrid.cellSize)
        return Fail(ErrWindGridsMismatch, "");
    return Success;
}

// Fills models with the default set plus the custom file's models, then verifies that each
// burnable fuel number in the window has a model and a moisture line. RunLaunch relies on both:
// its moisture lookup dereferences the line without a test.
int Engine::CheckFuels(const GridWindow& window, fs::FuelModelSet& models) {
    models = fs::FuelModelSet();
    if (!inputs.customFuelsFile.empty()) {
        std::string file = ResolveInputPath(inputs.folder, inputs.customFuelsFile);
        fs::FmdParseResult fmd = fs::ReadFmdFile(file);
        if (!fmd.ok)
            return Fail(ErrCustomFuelsFile,
                        fmd.unopened ? fmd.error : file + (fmd.error.empty() ? "" : ": " + fmd.error));
        for (const fs::FuelModel& m : fmd.models)
            if (!models.Set(m))
                return Fail(ErrCustomFuelsFile, file + ": model " + std::to_string(m.number));
    }
    if (!landscape.HasLayer(LayerFuel))
        return Success;
    // Rows split over the run's processors on large windows: this is the launch's first pass over the
    // cells. One thread reads about a million cells a millisecond, faster than the team starts: on
    // 1000 x 1000 cells 1-2 ms against 10-13 ms on eight (machine load 2-5).
    constexpr size_t OneThreadCells = size_t(1) << 24;
    const size_t cells = static_cast<size_t>(window.rows) * window.cols;
    // Never more threads than rows, as rows are the unit of work. The inner max keeps the upper
    // bound at 1 for an empty window, because std::clamp needs its bounds in order.
    const int threads = cells < OneThreadCells ? 1 : std::clamp(Processors(), 1, std::max(1, window.rows));
    // One table of flags per thread, so the threads mark fuels without sharing memory. If OpenMP
    // supplies fewer threads than asked for, the unused tables stay all false and add nothing to
    // the merge.
    std::vector<std::array<bool, 32768>> seen(static_cast<size_t>(threads));
#pragma omp parallel num_threads(threads)
    {
        std::array<bool, 32768>& mine = seen[static_cast<size_t>(omp_get_thread_num())];
        mine.fill(false);
#pragma omp for schedule(static)
        for (int r = window.row0; r < window.row0 + window.rows; ++r)
            for (int c = window.col0; c < window.col0 + window.cols; ++c) {
                const int f = landscape.Raw(LayerFuel, r, c);
                // Zero and negative values are skipped: they cannot index the table, and the fire
                // loop writes no-data for such cells.
                if (f > 0)
                    mine[f] = true;
            }
    }
    std::array<bool, 32768> present{};
    for (const auto& mine : seen)
        for (size_t f = 0; f < present.size(); ++f)
            present[f] = present[f] || mine[f];
    for (int f = 1; f < static_cast<int>(present.size()); ++f) {
        if (!present[f] || fs::IsNonBurnableNumber(f))
            continue;
        // A number beyond the model range is not looked up at all and is reported as undefined,
        // just like a number in range without a model.
        const fs::FuelModel* model = IsSurfaceFuelNumber(f) ? models.Find(f) : nullptr;
        if (!model)
            return Fail(ErrUndefinedFuel, "Fuel model " + std::to_string(f));
        if (!model->IsBurnable())
            continue;
        if (!inputs.MoistureFor(f))
            return Fail(ErrMissingMoisture, "Fuel model " + std::to_string(f));
    }
    return Success;
}

// Converts the fixed wind speed of the inputs to mi/h at 20 ft. Units 1 (km/h) and 2 (m/s) are
// taken as 10 m winds and also adjusted for height; unit 3 (ft/min) is rescaled only, and other
// values pass through as they are.
double Engine::WindTo20ftMiPerH(double speed) const {
    switch (inputs.windSpeedUnits) {
    case 1:
        return fs::Wind20ftFrom10m(speed / fs::kKmPerHPerMiPerH);
    case 2:
        return fs::Wind20ftFrom10m(speed / fs::kMPerSPerMiPerH);
    case 3:
        return speed / fs::kFtPerMinPerMiPerH;
    default:
        return speed;
    }
}

namespace {

// Whether the user asked OpenMP's idle threads to spin: an active wait policy, or a spin count of
// their own (which libgomp puts before the policy). Without either they spin briefly, then sleep.
bool IdleThreadsSpin() {
    // A spin count that is set decides alone, whatever the policy says: "0" gives false, "30000"
    // true, and a word such as "infinity" true.
    if (const char* count = std::getenv("GOMP_SPINCOUNT"); count && *count)
        return std::strtod(count, nullptr) != 0 || std::isalpha(static_cast<unsigned char>(*count));
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    if (!policy)
        return false;
    std::string p(policy);
    p.erase(std::remove_if(p.begin(), p.end(), [](unsigned char ch) { return std::isspace(ch); }), p.end());
    return strcasecmp(p.c_str(), "active") == 0;
}

} // namespace

// Claims the engine, runs the calculation and turns exceptions that reach it into error codes. On
// failure the outputs are cleared, so a caller never sees partly computed grids; on success
// progress ends at exactly 1.
int Engine::Launch() {
    // The exchange tests and sets in one step, so of two simultaneous calls just one goes on.
    if (running.exchange(true))
        return Fail(ErrBusy, "");
    progress.store(0.0);
    int rc;
    try {
        rc = RunLaunch();
    } catch (const std::bad_alloc&) {
        rc = Fail(ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        rc = Fail(ErrInternal, e.what());
    } catch (...) {
        rc = Fail(ErrInternal, "");
    }
    if (rc == Success) {
        progress.store(1.0);
    } else {
        for (auto& o : outputs)
            o.Clear();
    }
    // Threads told to spin would take the cores the caller now needs to write or draw the outputs, so
    // their team ends here and the next launch starts a new one. Threads that sleep when idle (the
    // programs' default) stay: ending them costs an exit and a start per launch, and their exit would
    // overlap the caller's next team.
    if (IdleThreadsSpin())
        omp_pause_resource_all(omp_pause_soft);
    // The running flag is released last. Were it cleared earlier, another thread could start a
    // launch whose state and cancel request would then be wiped by these stores.
    cancelRequested.store(false);
    state.store(0);
    running.store(false);
    return rc;
}

std::string Engine::Warnings() {
    std::lock_guard lock(textMutex);
    return inputWarnings + warnings;
}

// The returned pointer refers to a member copy, so it outlives the lock and is not disturbed when
// a launch rewrites the warnings. It holds until the next call of this method; InputWarningsText
// has a copy of its own, so the two do not invalidate each other.
const char* Engine::WarningsText() {
    std::lock_guard lock(textMutex);
    warningsCopy = inputWarnings + warnings;
    return warningsCopy.c_str();
}

const char* Engine::InputWarningsText() {
    std::lock_guard lock(textMutex);
    inputWarningsCopy = inputWarnings;
    return inputWarningsCopy.c_str();
}

int Engine::RunLaunch() {
    state.store(QuenlorLoadingInputs);
    {
        std::lock_guard lock(textMutex);
        warnings.clear();
    }
    for (auto& o : outputs)
        o.Clear();
    windWindow = GridWindow();
    if (!landscape.Loaded() || landscape.CellsReleased())
        return Fail(ErrNoLandscape, "");
    if (!inputsLoaded)
        return Fail(ErrNoInputs, "");
    const GridWindow win = Window();
    if (win.rows == 0)
        return Fail(ErrAnalysisArea, "It does not lie within the landscape.");
    fs::FuelModelSet models;
    if (int rc = CheckFuels(win, models); rc != Success)
        return rc;
    if (cancelRequested.load())
        return Fail(ErrCancelled, "");
    const int threads = std::clamp(Processors(), 1, 256);
    const size_t cellCount = static_cast<size_t>(win.rows) * win.cols;

    // A copy, because gridded winds force the two wind slots on for this launch without changing
    // the caller's selection.
    std::array<bool, OutputSlotCount> want = selected;
    windsGenerated = false;
    const bool gridded = inputs.GriddedWinds() || inputs.generateWinds;
    if (gridded)
        want[QUENLOR_WINDDIRGRID] = want[QUENLOR_WINDSPEEDGRID] = true;
    // The wind slots are left out here because they are sized by the wind window, which is known
    // only after the wind grids have been placed over the area.
    for (int slot = 0; slot < OutputSlotCount; ++slot)
        if (want[slot] && slot != QUENLOR_WINDDIRGRID && slot != QUENLOR_WINDSPEEDGRID)
            outputs[slot].Allocate(cellCount);
    progress.store(0.02);

    // Gridded winds: the wind cells over the analysis area, speeds as 20-ft mi/h.
    if (gridded) {
        state.store(QuenlorGriddedWinds);
        if (inputs.generateWinds)
            if (int rc = GenerateWinds(models, threads); rc != Success)
                return rc;
        const double cs = speedGrid.cellSize;
        // Same edge rule as Window: wind cells partly inside the area count, and 1e-6 of a cell
        // absorbs rounding. The landscape window's edges are used, not the requested area.
        const int c0 = ClampedIndex(std::floor((West() - speedGrid.west) / cs + 1e-6), 0, speedGrid.cols);
        const int c1 = ClampedIndex(std::ceil((East() - speedGrid.west) / cs - 1e-6), 0, speedGrid.cols);
        const int r0 = ClampedIndex(std::floor((speedGrid.north - North()) / cs + 1e-6), 0, speedGrid.rows);
        const int r1 = ClampedIndex(std::ceil((speedGrid.north - South()) / cs - 1e-6), 0, speedGrid.rows);
        if (c1 <= c0 || r1 <= r0)
            return Fail(ErrWindGridsMismatch, "The wind grids do not overlap the analysis area.");
        windWindow = {r0, c0, r1 - r0, c1 - c0};
        const size_t windCells = static_cast<size_t>(windWindow.rows) * windWindow.cols;
        outputs[QUENLOR_WINDDIRGRID].Fill(windCells, NoData);
        outputs[QUENLOR_WINDSPEEDGRID].Fill(windCells, NoData);
        for (int r = 0; r < windWindow.rows; ++r)
            for (int c = 0; c < windWindow.cols; ++c) {
                size_t src = static_cast<size_t>(r + r0) * speedGrid.cols + (c + c0);
                size_t dst = static_cast<size_t>(r) * windWindow.cols + c;
                float s = speedGrid.values[src], d = directionGrid.values[src];
                // A cell missing either value, or with a negative speed, keeps the no-data in both
                // wind grids.
                if (s != NoData && d != NoData && s >= 0) {
                    outputs[QUENLOR_WINDSPEEDGRID][dst] = static_cast<float>(GridSpeedTo20ft(s));
                    // Brings any direction into 0 up to but not including 360: -90 becomes -90 +
                    // 360 = 270, and 360 becomes 0.
                    outputs[QUENLOR_WINDDIRGRID][dst] = std::fmod(std::fmod(d, 360.0f) + 360.0f, 360.0f);
                }
            }
    }
    progress.store(std::max(progress.load(), 0.05)); // generated winds had their share

    // Fuel prepared once per model, or once per model and conditioning site.
    std::vector<fs::PreparedFuel> prepared;
    // Maps a fuel number to its index in prepared, -1 meaning no bed. The extra element lets the
    // highest number be an index itself.
    std::vector<int> preparedOfFuel(fs::kMaxFuelModelNumber + 1, -1);
    LargeBlock<int32_t> preparedOfCell; // conditioning only
    const bool conditioning = inputs.hasConditioning;
    ConditioningWeather weather;
    double fireStart = progress.load();

    // The moisture line must exist. Without conditioning the loop below tests for it; with
    // conditioning CheckFuels has verified it for the burnable fuels in the window.
    auto fileMoistures = [&](int fuel) {
        const MoistureLine* m = inputs.MoistureFor(fuel);
        return fs::FuelMoistures::FromPercent(m->m1, m->m10, m->m100, m->herb, m->woody, m->m1000);
    };

    if (!conditioning) {
        // Goes through the whole model range, not just the fuels in the window, so models without
        // a moisture line are normal here and are skipped.
        for (int f = 1; f <= fs::kMaxFuelModelNumber; ++f) {
            const fs::FuelModel* model = models.Find(f);
            if (!model || !model->IsBurnable() || !inputs.MoistureFor(f))
                continue;
            preparedOfFuel[f] = static_cast<int>(prepared.size());
            prepared.emplace_back(*model, fileMoistures(f));
        }
    } else {
        state.store(QuenlorFuelConditioning);
        std::string detail;
        if (int rc = BuildConditioningWeather(inputs, weather, detail, &cancelRequested); rc != Success)
            return Fail(rc, detail);
        // Distinct sites in the area: each thread indexes the sites of its rows, the thread lists are
        // merged, then each thread turns its cells' indices into the merged ones. Both passes use
        // the same static split of the rows.
        std::unordered_map<uint64_t, int32_t> siteIndex;
        std::vector<ConditioningSite> sites;
        preparedOfCell = MakeLargeBlock<int32_t>(cellCount);
        std::vector<std::unordered_map<uint64_t, int32_t>> localIndex(static_cast<size_t>(threads));
        std::vector<std::vector<ConditioningSite>> localSites(static_cast<size_t>(threads));
        std::vector<std::vector<int32_t>> toMerged(static_cast<size_t>(threads));
        // Set only in the first pass: rows it skipped hold no indices for the second.
        std::atomic<bool> stopped{false};
#pragma omp parallel num_threads(threads)
        {
            const size_t t = static_cast<size_t>(omp_get_thread_num());
#pragma omp for schedule(static)
            for (int r = 0; r < win.rows; ++r) {
                if (stopped.load(std::memory_order_relaxed) ||
                    cancelRequested.load(std::memory_order_relaxed)) {
                    stopped.store(true, std::memory_order_relaxed);
                    continue;
                }
                for (int c = 0; c < win.cols; ++c) {
                    int32_t& cell = preparedOfCell.get()[static_cast<size_t>(r) * win.cols + c];
                    // Each cell is set before the fuel tests, so non-burnable cells keep -1 and
                    // both the second pass and the fire loop skip them.
                    cell = -1;
                    int fuel = landscape.Raw(LayerFuel, win.row0 + r, win.col0 + c);
                    if (!IsSurfaceFuelNumber(fuel))
                        continue;
                    const fs::FuelModel* model = models.Find(fuel);
                    if (!model || !model->IsBurnable())
                        continue;
                    ConditioningSite site = SiteOf(landscape.Cell(win.row0 + r, win.col0 + c));
                    // The index offered is the list's current length, so a new site's index
                    // matches the position it is pushed to. For a known site try_emplace returns
                    // the existing entry and nothing is pushed.
                    auto [it, added] =
                        localIndex[t].try_emplace(SiteKey(site), static_cast<int32_t>(localSites[t].size()));
                    if (added)
                        localSites[t].push_back(site);
                    cell = it->second;
                }
            }
#pragma omp single
            // The barrier that ends the first loop guarantees complete thread lists here, and the
            // one that ends this block guarantees a finished table for the second loop. If thread
            // 0 found sites A, B and thread 1 found B, C, the merged list is A, B, C and
            // toMerged[1] is {1, 2}, so a cell of thread 1 holding 1 becomes 2.
            for (size_t k = 0; k < localSites.size(); ++k)
                for (const ConditioningSite& site : localSites[k]) {
                    auto [it, added] =
                        siteIndex.try_emplace(SiteKey(site), static_cast<int32_t>(sites.size()));
                    if (added)
                        sites.push_back(site);
                    toMerged[k].push_back(it->second);
                }
#pragma omp for schedule(static)
            for (int r = 0; r < win.rows; ++r) {
                if (stopped.load(std::memory_order_relaxed))
                    continue;
                int32_t* row = preparedOfCell.get() + static_cast<size_t>(r) * win.cols;
                for (int c = 0; c < win.cols; ++c)
                    if (row[c] >= 0)
                        row[c] = toMerged[t][static_cast<size_t>(row[c])];
            }
        }
        if (stopped.load())
            return Fail(ErrCancelled, "");
        progress.store(0.1);
        // Sized beforehand so that each iteration writes its own element and the vector never
        // moves while threads use it.
        prepared.resize(sites.size());
        std::atomic<size_t> done{0};
        const double latitude = landscape.latitude;
        const double stationFt = weather.stationElevationFt;
        const auto count = static_cast<long>(sites.size());
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads)
        for (long i = 0; i < count; ++i) {
            if (cancelRequested.load(std::memory_order_relaxed))
                continue;
            const ConditioningSite& s = sites[i];
            fs::MoistureSite site;
            // Sites are run at their bin centres: elevation bin 25 stands for 1250 m, whatever the
            // heights of its cells between 1225 and 1275 m.
            site.elevationFt = s.elevationBin * ElevationBinM * fs::kFeetPerMeter;
            site.stationElevationFt = stationFt;
            site.slopeDeg = s.slopeBin * SlopeBinDeg;
            site.aspectDeg = s.aspectBin * AspectBinDeg;
            site.canopyCoverFraction = std::min(1.0, s.coverBin * CoverBinPct / 100.0);
            site.latitudeDeg = latitude;
            // The file's moistures are the starting state. The weather steps change the four dead
            // classes, which are written back below; herbaceous and woody moisture stay as given
            // in the file.
            fs::FuelMoistures m = fileMoistures(s.fuel);
            fs::DeadFuelMoistureState moisture(site, m.dead1hFraction, m.dead10hFraction, m.dead100hFraction,
                                               m.dead1000hFraction);
            // Each step starts from the state left by the one before, so the steps of one site run
            // in order on one thread; the parallelism is across sites.
            for (const ConditioningStep& step : weather.steps)
                moisture.Step(step.weather, step.hours);
            m.dead1hFraction = moisture.Moisture1hFraction();
            m.dead10hFraction = moisture.Moisture10hFraction();
            m.dead100hFraction = moisture.Moisture100hFraction();
            m.dead1000hFraction = moisture.Moisture1000hFraction();
            // Find cannot return null here, as the first pass recorded only sites whose model
            // exists and is burnable.
            prepared[i] = fs::PreparedFuel(*models.Find(s.fuel), m);
            size_t n = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if ((n & 255) == 0)
                progress.store(0.1 + 0.4 * static_cast<double>(n) / static_cast<double>(count));
        }
        if (cancelRequested.load())
            return Fail(ErrCancelled, "");
        fireStart = 0.5;
        progress.store(fireStart);
    }

    // Fire behaviour, row by row. What the selected slots need is decided once: a cell computes
    // nothing else, and writes every selected grid once, no-data included, on the thread that
    // computes its row (so a fresh grid's pages are first touched there).
    state.store(QuenlorFireBehavior);
    // A non-null pointer also means that the slot is selected on the landscape grid; the any
    // helper and the need flags rest on that.
    float* out[OutputSlotCount];
    std::vector<int> cellSlots; // selected slots on the landscape grid
    for (int slot = 0; slot < OutputSlotCount; ++slot) {
        const bool onCells = want[slot] && slot != QUENLOR_WINDDIRGRID && slot != QUENLOR_WINDSPEEDGRID;
        out[slot] = onCells ? outputs[slot].Data() : nullptr;
        if (onCells)
            cellSlots.push_back(slot);
    }
    auto any = [&](std::initializer_list<int> slots) {
        return std::any_of(slots.begin(), slots.end(), [&](int s) { return out[s] != nullptr; });
    };
    const bool fixedDirection = inputs.fixedSpreadDirection;
    const bool needIndices = any({QUENLOR_TORCHINGINDEX, QUENLOR_CROWNINGINDEX});
    const bool needSpot = any({QUENLOR_MAXSPOT, QUENLOR_MAXSPOT_DIR, QUENLOR_MAXSPOT_DX});
    // The sun's date, hour and cloud cover come from the end of the conditioning weather, so
    // without conditioning a selected radiation grid holds no-data throughout.
    const bool needSolar = out[QUENLOR_SOLARRADIATION] && conditioning;
    const bool needFlame = out[QUENLOR_FLAMELENGTH] != nullptr;
    const bool needHorizontal = out[QUENLOR_HORIZRATE] != nullptr;
    // The ellipse axes need the fire's shape, and so does a fixed direction, through
    // needDirectional.
    const bool needEllipse = any({QUENLOR_ELLIPSEDIM_A, QUENLOR_ELLIPSEDIM_B, QUENLOR_ELLIPSEDIM_C});
    // Toward a fixed azimuth, rate, intensity and flame come from the fire ellipse.
    const bool needDirectional = fixedDirection && any({QUENLOR_FLAMELENGTH, QUENLOR_SPREADRATE,
                                                        QUENLOR_INTENSITY, QUENLOR_HORIZRATE});
    // Must name every slot filled in the crown block of the cell loop. A slot missing here would
    // be copied to its grid without having been set.
    const bool needCrown = needIndices || needSpot || needEllipse ||
                           any({QUENLOR_FLAMELENGTH, QUENLOR_SPREADRATE, QUENLOR_INTENSITY, QUENLOR_HEATAREA,
                                QUENLOR_CROWNSTATE, QUENLOR_HORIZRATE, QUENLOR_CROWNFRACTIONBURNED});
    const fs::CrownFireMethod crownMethod =
        inputs.crownMethod == CrownFinney ? fs::CrownFireMethod::Finney : fs::CrownFireMethod::ScottReinhardt;
    const double fixedWind = WindTo20ftMiPerH(inputs.windSpeed);
    const int solarDay = fs::DayOfYear(weather.endYear, weather.endMonth, weather.endDay);
    // Slopes in whole degrees take their tangent from a table.
    std::array<double, 91> tanOfDegrees;
    for (int d = 0; d <= 90; ++d)
        tanOfDegrees[d] = fs::TanOfSlope(d);
    std::atomic<int> rowsDone{0};

#pragma omp parallel for schedule(dynamic, 2) num_threads(threads)
    for (int r = 0; r < win.rows; ++r) {
        // An OpenMP loop cannot be left early, so after a cancel the remaining rows are passed
        // over and the check after the loop reports it.
        if (cancelRequested.load(std::memory_order_relaxed))
            continue;
        const int landRow = win.row0 + r;
        const double y = landscape.north - (landRow + 0.5) * landscape.cellHeight;
        // Not initialised: an element is set only when its need flag is on, and only selected
        // slots are copied out. A new slot therefore needs a flag that covers it or an
        // unconditional value.
        float v[OutputSlotCount];
        // The previous cell's fire, reused when a cell repeats its bed and inputs (same fuel, slope,
        // aspect, canopy and wind): whole patches of a landscape do.
        int lastBed = -1;
        fs::CellInputs lastInputs;
        fs::CellFire lastFire;
        fs::SurfaceFireScratch scratch;
        // The spot direction of the last wind direction: fixed winds share one.
        double spotWindFrom = std::numeric_limits<double>::quiet_NaN(), spotDirDeg = 0.0;
        for (int c = 0; c < win.cols; ++c) {
            const size_t i = static_cast<size_t>(r) * win.cols + c;
            const int landCol = win.col0 + c;
            const int fuel = landscape.Raw(LayerFuel, landRow, landCol);
            const int p = !IsSurfaceFuelNumber(fuel) ? -1
                          : conditioning             ? preparedOfCell.get()[i]
                                                     : preparedOfFuel[fuel];
            if (p < 0) {
                for (int slot : cellSlots)
                    out[slot][i] = NoData;
                continue;
            }
            // A burnable model too wet to spread still gets its moistures and zero spread.
            const fs::PreparedFuel& fuelBed = prepared[p];
            const SiteCell site = landscape.Cell(landRow, landCol);

            fs::CellInputs ci;
            ci.slopeDeg = site.slopeDeg;
            ci.aspectDeg = site.aspectDeg;
            const int wholeSlope = static_cast<int>(site.slopeDeg);
            // The table applies only when the slope is exactly a whole number from 0 to 90; 12.5
            // truncates to 12, fails the comparison and takes the direct calculation.
            ci.tanSlope = wholeSlope == site.slopeDeg && wholeSlope >= 0 && wholeSlope <= 90
                              ? tanOfDegrees[wholeSlope]
                              : fs::TanOfSlope(site.slopeDeg);
            ci.crownMethod = crownMethod;
            ci.computeCrownIndices = needIndices;
            ci.computeFlameLength = needFlame && !fixedDirection;
            ci.computeFireShape = needEllipse || needDirectional;
            ci.computeCrownFire = needCrown;
            ci.canopy = site.Canopy(inputs.foliarMoisture);
            if (gridded) {
                const double x = landscape.west + (landCol + 0.5) * landscape.cellWidth;
                float s = speedGrid.At(x, y), d = directionGrid.At(x, y);
                // A missing wind speed counts as calm and a missing direction as 0 degrees, so the
                // cell still gets a fire result rather than no-data.
                ci.wind20ftMiPerH = s == NoData ? 0.0 : GridSpeedTo20ft(std::max(0.0f, s));
                ci.windFromDeg = d == NoData ? 0.0 : d;
            } else {
                ci.wind20ftMiPerH = fixedWind;
                // A direction of 0 or more is an azimuth for all cells. Negative values follow the
                // slope, -1 blowing uphill and others downhill; a flat cell has no uphill, so it
                // takes the default direction.
                if (inputs.windDirection >= 0)
                    ci.windFromDeg = inputs.windDirection;
                else if (site.slopeDeg <= 0.0)
                    ci.windFromDeg = inputs.defaultUpDownDirection;
                else
                    ci.windFromDeg = inputs.windDirection == -1 ? fs::UphillWindFromDeg(site.aspectDeg)
                                                                : fs::DownhillWindFromDeg(site.aspectDeg);
            }
            if (p != lastBed || !(ci == lastInputs)) {
                lastFire = fs::EvaluateCell(fuelBed, ci, &scratch);
                lastBed = p;
                lastInputs = ci;
            }
            const fs::CellFire& fire = lastFire;
            const fs::SurfaceFire& sf = fire.surface;
            const fs::CrownFire& cf = fire.crown;

            if (needCrown) {
                double rosFt = cf.rosFtPerMin;
                double intensity = cf.firelineIntensityBtuPerFtPerS;
                double flameFt = cf.flameLengthFt;
                double spreadDir = fs::CellSpreadDirDeg(fire);
                if (fixedDirection) {
                    // Behaviour toward the fixed azimuth, scaled from the head fire by the ellipse.
                    spreadDir = inputs.spreadDirectionFromNorth;
                    // The share of the head fire's rate that goes toward the azimuth. With 20
                    // ft/min at the head and 5 toward the azimuth k is 0.25, and rate and
                    // intensity both fall to a quarter. A fire that does not spread gives 0
                    // instead of a division by zero.
                    const double k =
                        sf.rosFtPerMin > 0 ? fs::RosInDirectionFtPerMin(sf, spreadDir) / sf.rosFtPerMin : 0.0;
                    rosFt *= k;
                    intensity *= k;
                    // Flame length is not proportional to intensity, so it is recomputed from the
                    // reduced intensity and not multiplied by k: Byram's relation for surface
                    // fires, Thomas's for the crown fire states.
                    if (needFlame)
                        flameFt = cf.activity == fs::CrownActivity::Surface
                                      ? fs::ByramFlameLengthFt(intensity)
                                      : fs::ThomasFlameLengthFt(intensity);
                }
                v[QUENLOR_FLAMELENGTH] = static_cast<float>(flameFt * fs::kMetersPerFoot);
                v[QUENLOR_SPREADRATE] = static_cast<float>(rosFt * fs::kMetersPerFoot);
                v[QUENLOR_INTENSITY] = static_cast<float>(intensity * fs::kKwPerMPerBtuPerFtPerS);
                // Not scaled by k: intensity and rate shrink by the same factor toward another
                // direction, so the heat released per area stays the same.
                v[QUENLOR_HEATAREA] = static_cast<float>(cf.heatPerAreaBtuPerFt2 * fs::kKjPerM2PerBtuPerFt2);
                v[QUENLOR_CROWNSTATE] = static_cast<float>(static_cast<int>(cf.activity));
                v[QUENLOR_CROWNFRACTIONBURNED] = static_cast<float>(cf.crownFractionBurned);
                // Uses the direction chosen above, the fixed azimuth or the cell's own, so that
                // the projection matches the rate it is applied to.
                if (needHorizontal)
                    v[QUENLOR_HORIZRATE] = static_cast<float>(
                        fs::HorizontalRosFromTanFtPerMin(rosFt, spreadDir, ci.tanSlope, site.aspectDeg) *
                        fs::kMetersPerFoot);
                if (needEllipse) {
                    const fs::FireEllipse e = fs::CellFireEllipse(fire);
                    v[QUENLOR_ELLIPSEDIM_A] = static_cast<float>(e.aFtPerMin * fs::kMetersPerFoot);
                    v[QUENLOR_ELLIPSEDIM_B] = static_cast<float>(e.bFtPerMin * fs::kMetersPerFoot);
                    v[QUENLOR_ELLIPSEDIM_C] = static_cast<float>(e.cFtPerMin * fs::kMetersPerFoot);
                }
            }
            v[QUENLOR_FUELMOISTURE1] = static_cast<float>(fuelBed.moistures.dead1hFraction);
            v[QUENLOR_FUELMOISTURE10] = static_cast<float>(fuelBed.moistures.dead10hFraction);
            v[QUENLOR_FUELMOISTURE100] = static_cast<float>(fuelBed.moistures.dead100hFraction);
            v[QUENLOR_FUELMOISTURE1000] = static_cast<float>(fuelBed.moistures.dead1000hFraction);
            v[QUENLOR_MIDFLAME] = static_cast<float>(fire.midflameWindMiPerH);
            // In radians, unlike the spot direction grid, which is in degrees. It stays the fire's
            // own spread direction even when a fixed azimuth is set.
            v[QUENLOR_MAXSPREADDIR] = static_cast<float>(fs::CellSpreadDirDeg(fire) * fs::kDegToRad);
            if (needIndices) {
                // Negative indices mark a missing value and become no-data.
                v[QUENLOR_TORCHINGINDEX] =
                    static_cast<float>(cf.torchingIndexMiPerH >= 0 ? cf.torchingIndexMiPerH : NoData);
                v[QUENLOR_CROWNINGINDEX] =
                    static_cast<float>(cf.crowningIndexMiPerH >= 0 ? cf.crowningIndexMiPerH : NoData);
            }
            if (needSpot) {
                // Only passive and active crown fires throw spots here. Other cells get distance 0
                // but still a direction, not no-data.
                double distanceM = 0.0;
                if (cf.activity == fs::CrownActivity::Passive || cf.activity == fs::CrownActivity::Active) {
                    const fs::TorchingTreeInputs tree =
                        fs::CellTorchingTrees(cf.activity == fs::CrownActivity::Active, site.heightM,
                                              site.coverPct, ci.wind20ftMiPerH);
                    distanceM = fs::SpotFromTorchingTrees(tree).maxSpotDistanceMi * MetresPerMile;
                }
                if (ci.windFromDeg != spotWindFrom) {
                    spotWindFrom = ci.windFromDeg;
                    spotDirDeg = std::fmod(fs::SpotDirectionDeg(ci.windFromDeg) + 360.0, 360.0);
                }
                const double dirDeg = spotDirDeg;
                const double dirRad = dirDeg * fs::kDegToRad;
                // Packs two values into one number: whole metres before the point and a tenth of
                // the direction in radians after it. The fraction stays below 2 pi / 10, about
                // 0.63, so it never carries into the metres. A spot of 812.6 m toward 90 degrees
                // gives 812 + 0.157 = 812.157.
                v[QUENLOR_MAXSPOT] = static_cast<float>(std::floor(distanceM) + dirRad / 10.0);
                v[QUENLOR_MAXSPOT_DIR] = static_cast<float>(dirDeg);
                v[QUENLOR_MAXSPOT_DX] = static_cast<float>(distanceM);
            }
            v[QUENLOR_SOLARRADIATION] = NoData;
            if (needSolar) {
                fs::SolarInputs sun;
                sun.dayOfYear = solarDay;
                sun.solarHour = weather.endHour;
                sun.latitudeDeg = landscape.latitude;
                sun.slopeDeg = site.slopeDeg;
                sun.aspectDeg = site.aspectDeg;
                sun.elevationM = site.elevationM;
                sun.cloudCoverFraction = weather.endCloudPercent / 100.0;
                sun.canopyCoverFraction = site.coverPct / 100.0;
                v[QUENLOR_SOLARRADIATION] = static_cast<float>(fs::SolarRadiationWPerM2(sun));
            }
            for (int slot : cellSlots)
                out[slot][i] = v[slot];
        }
        int n = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
        // Spreads the rows over what is left up to 0.99. From 0.5 with 100 of 200 rows done this
        // gives 0.5 + 0.49 * 100 / 200 = 0.745. Launch sets the final 1.
        progress.store(fireStart + (0.99 - fireStart) * n / win.rows, std::memory_order_relaxed);
    }
    // A cancel that arrives after the last row still counts, and Launch then clears the finished
    // grids.
    if (cancelRequested.load())
        return Fail(ErrCancelled, "");
    return Success;
}

} // namespace quenlor
