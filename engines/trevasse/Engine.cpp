/*
 * Runs fastest-path fire growth over a landscape and turns the search result into grids, embers,
 * paths and a perimeter. A full run goes through SetLandscapeFile, LoadInputs and Launch, which
 * computes fire behaviour, builds a spread field and searches from the ignitions of the file. A
 * quick run takes a shared, already launched fire behaviour object, one ignition point and
 * LaunchQuick, and draws its spread field and leg costs from process-wide caches. Both end in
 * SearchAndCollect, and share the running flag, the cancel flag and the progress value.
 */
#include "engines/trevasse/Engine.h"

#include "engines/trevasse/Errors.h"
#include "engines/trevasse/Shapes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <tuple>

#include <unistd.h>

namespace trevasse {

namespace {

constexpr float NoData = -9999.0f;

// A landscape the fire behaviour engine could not read: its detail (the file and why) under our
// own heading, without its heading saying the same.
std::string LandscapeDetail(const char* message) {
    const std::string text = message ? message : "";
    // Only what follows the last line break is kept: "Heading\nfile: why" gives "file: why". A
    // message without a line break is kept whole.
    const size_t line = text.rfind('\n');
    return line == std::string::npos ? text : text.substr(line + 1);
}
// BuildPaths widens its lattice until the node count fits the first limit, and starts no further
// path once the points reach the second.
constexpr size_t MaxFlowPaths = 100000;
constexpr size_t MaxFlowPathPoints = 20000000;

// Fire-behaviour slots every launch needs besides the run's own.
constexpr int SpreadSlots[] = {QUENLOR_SPREADRATE,   QUENLOR_INTENSITY,    QUENLOR_MAXSPREADDIR,
                               QUENLOR_ELLIPSEDIM_A, QUENLOR_ELLIPSEDIM_B, QUENLOR_ELLIPSEDIM_C,
                               QUENLOR_MAXSPOT};

// Negative counts become 0, so that an object without a landscape gives an empty grid, which
// callers recognise by Count() being 0.
GridGeometry GridOf(CQuenlor& q) {
    GridGeometry g;
    g.rows = std::max(0, q.GetNumRows());
    g.cols = std::max(0, q.GetNumCols());
    g.west = q.GetWest();
    g.north = q.GetNorth();
    g.cellSize = q.GetCellSize();
    return g;
}

// Spread fields of shared CQuenlor objects, built once for all the quick runs over them.
struct FieldKey {
    // The layers are compared by address, not by content. A field is found again only for the same
    // object, the same five buffers and the same grid; the fields are compared one after the other
    // to give the strict order std::map needs.
    const void* quenlor;
    const float* layers[5];
    GridGeometry grid;
    bool operator<(const FieldKey& o) const {
        if (quenlor != o.quenlor)
            return quenlor < o.quenlor;
        for (int k = 0; k < 5; ++k)
            if (layers[k] != o.layers[k])
                return layers[k] < o.layers[k];
        if (grid.rows != o.grid.rows)
            return grid.rows < o.grid.rows;
        if (grid.cols != o.grid.cols)
            return grid.cols < o.grid.cols;
        if (grid.west != o.grid.west)
            return grid.west < o.grid.west;
        if (grid.north != o.grid.north)
            return grid.north < o.grid.north;
        return grid.cellSize < o.grid.cellSize;
    }
};

// Returns the cached field for this object's present layers, or builds it; null when it cannot be
// built, and then nothing is cached. The map holds weak pointers, so a field lives only as long as
// some engine keeps it.
std::shared_ptr<const SpreadField> SharedFieldOf(CQuenlor& q, int threads) {
    static std::mutex mutex;
    static std::map<FieldKey, std::weak_ptr<const SpreadField>> fields;
    FieldKey key{&q,
                 {q.GetOutputLayer(QUENLOR_MAXSPREADDIR), q.GetOutputLayer(QUENLOR_ELLIPSEDIM_B),
                  q.GetOutputLayer(QUENLOR_ELLIPSEDIM_C), q.GetOutputLayer(QUENLOR_INTENSITY),
                  q.GetOutputLayer(QUENLOR_MAXSPOT)},
                 GridOf(q)};
    // Held through the build as well: a second thread asking for the same field waits and then
    // finds it, instead of building its own.
    std::lock_guard lock(mutex);
    if (auto it = fields.find(key); it != fields.end())
        if (auto field = it->second.lock())
            return field;
    auto field = std::make_shared<SpreadField>();
    if (!BuildSpreadField(q, threads, *field))
        return nullptr;
    // Keys of fields nobody holds any more would otherwise pile up with every new set of layers.
    std::erase_if(fields, [](const auto& entry) { return entry.second.expired(); });
    fields[key] = field;
    return field;
}

// Leg costs of shared fields, made once a field has burned a few quick fires (one fire would fill a
// large table it never reads again) and kept while the engines over the field hold them.
std::shared_ptr<const LegCosts> SharedCostsOf(const std::shared_ptr<const SpreadField>& field,
                                              const Neighbourhood& hood) {
    // The first three calls for a field and neighbourhood return null and the fourth makes the
    // table.
    constexpr int FiresBeforeTable = 4;
    struct Entry {
        std::weak_ptr<const SpreadField> field;
        int fires = 0;
        std::weak_ptr<const LegCosts> costs;
    };
    static std::mutex mutex;
    static std::map<std::tuple<const SpreadField*, int, int, double>, Entry> entries;
    std::lock_guard lock(mutex);
    // Entries of dead fields go first, since the key holds a raw pointer that must not answer for
    // a later field.
    std::erase_if(entries, [](const auto& entry) { return entry.second.field.expired(); });
    Entry& entry = entries[{field.get(), hood.NumLat(), hood.NumVert(), hood.CellSize()}];
    entry.field = field;
    if (auto costs = entry.costs.lock())
        return costs;
    // The count is kept while the field lives, so if all holders let the table go, the next call
    // is already past the limit and makes a new one at once.
    if (++entry.fires < FiresBeforeTable)
        return nullptr;
    // A sixteenth of the memory at most: the table grows to its full size as the fires cover the grid.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // With 16 GiB of memory the budget is 1 GiB; when the system does not tell its memory, it is
    // 0.
    const size_t budget = pages > 0 && pageSize > 0 ? static_cast<size_t>(pages) * pageSize / 16 : 0;
    auto costs = std::make_shared<const LegCosts>(field, hood, budget);
    // A table that came out empty is not kept, and the search runs without one.
    if (costs->Empty())
        return nullptr;
    entry.costs = costs;
    return costs;
}

// to_chars ignores the locale, so the decimal sign is a point and cannot be taken for a CSV
// separator. A value too long for the buffer, such as 1e70, gives "0".
std::string Number(double v, int decimals) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

} // namespace

Engine::Engine() : own(std::make_unique<CQuenlor>()), ideal(std::make_unique<CQuenlor>()) {
    own->SetUseDiskForLCP(0);
    ideal->SetUseDiskForLCP(0);
}

int Engine::Fail(int code, const std::string& detail) {
    return errors.Fail(code, detail);
}

const char* Engine::ErrorMessage(int code) {
    return errors.Message(code, ErrorText(code), Success);
}

int Engine::SetLandscapeFile(const std::string& path) {
    if (running.load())
        return Fail(Failed, ErrorText(ErrBusy));
    // The ignition nodes and barrier mask belong to the grid of the previous landscape, so inputs
    // must be loaded again. A resampledTo of 0 means that the landscape is as the file gave it.
    inputsLoaded = false;
    resampledTo = 0;
    const int rc = own->SetLandscapeFile(path.c_str());
    if (rc != QUENLOR_OK) {
        // Without a path, LoadLandscapeAt refuses later loads until a landscape has been read.
        landscapePath.clear();
        return Fail(Failed, LandscapeDetail(own->CommandFileError(rc)));
    }
    landscapePath = path;
    nativeCellSize = own->GetCellSize();
    return Success;
}

int Engine::SetAnalysisArea(double east, double west, double north, double south) {
    if (running.load())
        return Fail(ErrBusy, "");
    const int rc = own->SetAnalysisArea(east, west, north, south);
    if (rc != QUENLOR_OK)
        return Fail(ErrAnalysisArea, own->CommandFileError(rc));
    inputsLoaded = false; // the ignitions and barriers were placed on the old grid
    areaSet = true;
    // Kept for the ideal landscape, which ReadInputs opens later and cuts to the same area. A
    // refused area leaves the earlier bounds in place.
    areaEast = east;
    areaWest = west;
    areaNorth = north;
    areaSouth = south;
    return Success;
}

// Brings the engine's landscape to a cell size, doing nothing when the last call already asked for
// the same one. resampledTo is also set when the size is the file's own and no resampling was
// needed.
int Engine::LoadLandscapeAt(double resolution) {
    if (landscapePath.empty())
        return Fail(ErrNoLandscape, "");
    if (resampledTo == resolution)
        return Success;
    // Resampling is done on the engine's copy: start again from the file for another resolution.
    if (resampledTo != 0) {
        // Cleared before the file is read, so that a failed read does not leave the old resolution
        // looking valid.
        resampledTo = 0;
        const int rc = own->SetLandscapeFile(landscapePath.c_str());
        if (rc != QUENLOR_OK)
            return Fail(ErrLandscapeRead, LandscapeDetail(own->CommandFileError(rc)));
    }
    // The tolerance is relative: for 30 m cells, a difference up to 0.00000003 m counts as the
    // same size and saves a resampling.
    if (std::fabs(resolution - nativeCellSize) > 1e-9 * nativeCellSize) {
        const int rc = own->ResampleLandscape(resolution);
        if (rc != QUENLOR_OK)
            return Fail(ErrResolution, own->CommandFileError(rc));
    }
    resampledTo = resolution;
    return Success;
}

// Remembers whether the load failed, because Warnings then returns the lines of the inputs file
// and not those of a run.
int Engine::LoadInputs(const std::string& path, bool treatmentRun) {
    const int rc = ReadInputs(path, treatmentRun);
    loadFailed = rc != Success;
    return rc;
}

// The steps depend on each other: the settings give the resolution, the resolution fixes the grid,
// and ignitions and barriers are stored as cells of that grid. inputsLoaded is cleared first and
// set only at the end, so a load that stops halfway cannot be launched.
int Engine::ReadInputs(const std::string& path, bool treatmentRun) {
    if (running.load())
        return Fail(ErrBusy, "");
    inputsLoaded = false;
    fileSeeds.clear();
    fileBarriers.clear();
    std::string detail;
    const int read = ReadMttSettings(path, settings, detail);
    // Gathered before the result is judged, so that a refused file still has its warnings.
    loadWarnings.clear();
    for (const std::string& warning : settings.lineWarnings)
        loadWarnings += warning + "\n";
    if (read != Success)
        return Fail(read, detail);
    if (landscapePath.empty())
        return Fail(ErrNoLandscape, "");
    // A landscape read again (at another resolution, or the ideal one) is read on the run's processors.
    own->SetNumProcessors(settings.processors);
    ideal->SetNumProcessors(settings.processors);
    // With a treatment resolution of 60 and a general one of 30, a treatment run takes 60 and a
    // plain run 30. A treatment resolution of 0 falls back to the general one, and if that is not
    // positive either, the file's own cell size applies.
    double resolution =
        treatmentRun && settings.treatResolution > 0 ? settings.treatResolution : settings.resolution;
    if (!(resolution > 0))
        resolution = nativeCellSize;
    if (int rc = LoadLandscapeAt(resolution); rc != Success)
        return rc;
    if (int rc = own->CommandFileLoad(path.c_str()); rc != QUENLOR_OK)
        return Fail(ErrQuenlorInputs, own->CommandFileError(rc));
    const GridGeometry grid = GridOf(*own);
    if (grid.Count() == 0)
        return Fail(ErrAnalysisArea, "");
    const std::string wkt = own->GetProjectionString();

    const std::string ignitionFile = treatmentRun ? settings.treatIgnition : settings.ignitionFile;
    // Only a treatment run limited to opportunities may go without an ignition file; one that is
    // named is still read and must be valid.
    if (!(treatmentRun && settings.opportunitiesOnly) || !ignitionFile.empty()) {
        if (ignitionFile.empty())
            return Fail(treatmentRun ? ErrTreatIgnition : ErrIgnitionFile, "No ignition file was given.");
        std::vector<uint8_t> mask;
        if (std::string error = RasterizeShapes(ignitionFile, grid, wkt, true, mask); !error.empty())
            return Fail(ErrIgnitionFile, error);
        // A node number is row times columns plus column, so the seeds come out in row order from
        // the first row.
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i])
                fileSeeds.push_back(static_cast<int32_t>(i));
        // A file that reads well but marks no cell of the grid is refused here, not at launch.
        if (fileSeeds.empty())
            return Fail(ErrIgnitionOutside, ignitionFile);
    }
    if (!treatmentRun && !settings.barrierFile.empty()) {
        if (std::string error =
                RasterizeShapes(settings.barrierFile, grid, wkt, settings.fillBarriers, fileBarriers);
            !error.empty()) {
            // Whatever was marked before the error is dropped, because a mask that is not empty is
            // taken as barriers in RunMtt.
            fileBarriers.clear();
            return Fail(ErrBarrierFile, error);
        }
    }
    if (treatmentRun) {
        if (settings.idealLandscape.empty())
            return Fail(ErrIdealLandscape, "No ideal landscape was given.");
        int rc = ideal->SetLandscapeFile(settings.idealLandscape.c_str());
        if (rc != QUENLOR_OK)
            return Fail(ErrIdealLandscape, LandscapeDetail(ideal->CommandFileError(rc)));
        if (areaSet)
            ideal->SetAnalysisArea(areaEast, areaWest, areaNorth, areaSouth);
        // The ideal landscape must end up with the run's cell size. The call is reached only when
        // the sizes differ, so rc keeps its earlier success otherwise.
        if (std::fabs(resolution - ideal->GetCellSize()) > 1e-9 * resolution &&
            (rc = ideal->ResampleLandscape(resolution)) != QUENLOR_OK)
            return Fail(ErrIdealLandscape, ideal->CommandFileError(rc));
        if ((rc = ideal->CommandFileLoad(path.c_str())) != QUENLOR_OK)
            return Fail(ErrIdealLandscape, ideal->CommandFileError(rc));
    }
    inputsPath = path;
    treatmentInputs = treatmentRun;
    inputsLoaded = true;
    return Success;
}

// Leaves the cancel flag alone: a cancel made just before the launch still counts for it, and
// EndLaunch uses it up.
int Engine::BeginLaunch() {
    progress.store(0.0);
    return Success;
}

// Closes a launch: a pending cancel overrides the run's own result, even a success, and progress
// reaches 1 only on success.
int Engine::EndLaunch(int rc) {
    // Cancel takes the same lock, so it cannot fall between the test of the flag and its clearing,
    // where it would be lost.
    std::lock_guard lock(endMutex);
    if (cancelRequested.load())
        rc = Fail(ErrCancelled, "");
    cancelRequested.store(false);
    if (rc == Success)
        progress.store(1.0);
    return rc;
}

// The flag stops the search, while the two calls stop fire behaviour being computed in either of
// the engine's own objects.
void Engine::Cancel() {
    std::lock_guard lock(endMutex);
    cancelRequested.store(true);
    own->CancelQuenlor();
    ideal->CancelQuenlor();
}

int Engine::Launch(bool treatmentRun) {
    // Inputs loaded for one kind of run do not serve the other, as barriers are read only for a
    // plain run and the ideal landscape only for a treatment run.
    if (!inputsLoaded || treatmentInputs != treatmentRun)
        return Fail(ErrNoInputs, "");
    // exchange tests and sets in one step, so of two callers at the same moment only one goes on.
    if (running.exchange(true))
        return Fail(ErrBusy, "");
    // A full launch lets go of the object the quick runs work on; LaunchQuick then refuses until
    // one is shared again.
    shared.store(nullptr);
    launchedTreatment = treatmentRun;
    int rc;
    try {
        BeginLaunch();
        rc = treatmentRun ? RunTreatments() : RunMtt();
    } catch (const std::bad_alloc&) {
        rc = Fail(ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        rc = Fail(ErrInternal, e.what());
    } catch (...) {
        rc = Fail(ErrInternal, "");
    }
    // Done while running is still set, so that no new launch can start before this one has used up
    // its cancel.
    rc = EndLaunch(rc);
    running.store(false);
    return rc;
}

std::string Engine::Warnings() {
    // A file that did not load: its lines, which may say why.
    if (loadFailed)
        return loadWarnings;
    std::string text = own->GetRunWarnings();
    if (launchedTreatment) {
        // The ideal landscape's engine read the same inputs file: its lines are said once, above.
        std::string idealText = ideal->GetRunWarnings();
        // The lines are cut only when they stand at the very start of the text; otherwise the text
        // stays whole.
        const std::string idealInputs = ideal->GetInputsWarnings();
        if (idealText.compare(0, idealInputs.size(), idealInputs) == 0)
            idealText.erase(0, idealInputs.size());
        // Each line that is not empty gets its own heading: "A\n\nB" becomes two headed lines, and
        // the blank one is dropped.
        for (size_t at = 0; at < idealText.size();) {
            size_t end = idealText.find('\n', at);
            if (end == std::string::npos)
                end = idealText.size();
            if (end > at)
                text += "Ideal landscape: " + idealText.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    return text;
}

void Engine::SetWindSolverIterations(int limit) {
    own->SetWindSolverIterations(limit);
    ideal->SetWindSolverIterations(limit);
}

// Launches fire behaviour with the layers BuildSpreadField needs switched on. Failures are
// reported under the caller's code, so the same method serves different landscapes.
int Engine::RunQuenlor(CQuenlor& q, int failCode) {
    q.ResetQuenlorProgress();
    // A cancel returns its number without recording a message, since EndLaunch finds the flag
    // still set and does that.
    if (cancelRequested.load())
        return ErrCancelled;
    for (int slot : SpreadSlots)
        q.SelectOutputLayer(slot, 1);
    const int rc = q.LaunchQuenlor(0);
    // Tested before rc, because a cancelled launch may also return an error, which would hide the
    // cancel.
    if (cancelRequested.load())
        return ErrCancelled;
    if (rc != QUENLOR_OK)
        return Fail(failCode, q.CommandFileError(rc));
    return Success;
}

uint32_t Engine::LaunchSeed() {
    // A fixed seed makes runs repeatable. A drawn one is cut to 31 bits, 0 to 2147483647, so that
    // it also fits a signed int, and it stays in the member after the run.
    if (!seedFixed)
        seed = static_cast<uint32_t>(std::random_device{}() & 0x7fffffff);
    return seed;
}

int Engine::RunMtt() {
    // The lattice's legs (about 0.01 s) are laid out after the fire behaviour, not beside it on a thread
    // of their own: the run keeps to the processors it was given.
    if (int rc = RunQuenlor(*own, ErrQuenlorLaunch); rc != Success)
        return rc;
    // Phase 2
    if (!BuildSpreadField(*own, settings.processors, ownField))
        return Fail(ErrQuenlorNotLaunched, "");
    progress.store(0.02);
    const uint8_t* barriers = fileBarriers.empty() ? nullptr : fileBarriers.data();
    // One seed that is open and off the barriers is enough to go on; the others stay in the list
    // given to the search.
    if (std::none_of(fileSeeds.begin(), fileSeeds.end(),
                     [&](int32_t n) { return !ownField.IsClosed(n) && !(barriers && barriers[n]); }))
        return Fail(ErrIgnitionNotBurnable, settings.ignitionFile);
    // Built after the spread field, which supplies both the cell size and the fan keys.
    hood.Build(settings.numLat, settings.numVert, ownField.grid.cellSize);
    hood.PrepareFans(ownField.fanKeys, settings.processors);
    spotProbability = settings.spotProbability;
    spotDelay = settings.spotDelay;
    pathInterval = settings.travelPathInterval;
    LaunchSeed();
    // Read by SearchAndCollect for the search and by CollectGrids for its parallel loop.
    searchThreads = std::max(1, settings.processors);
    const int rc = SearchAndCollect(ownField, barriers, fileSeeds, settings.simTime, 0.02, 0.95, true);
    searchThreads = 1;
    return rc;
}

// Runs one search and gathers its results. from and to are the part of the progress range that the
// search fills: 0.02 to 0.95 in a full run, 0 to 0.99 in a quick one.
int Engine::SearchAndCollect(const SpreadField& field, const uint8_t* barriers,
                             const std::vector<int32_t>& seeds, double maxTime, double from, double to,
                             bool paths) {
    // Must come before Prepare and the search, because it finds the cells to reset in the order
    // list of the previous search.
    ClearOutputs();
    search.Prepare(field.grid.Count());
    // A quick run puts off its grids until they are asked for. This works only for quickField,
    // whose shared pointer can keep the field alive until then.
    const bool deferGrids = quickField.get() == &field && !paths;
    // Before the search, whose freed blocks make the allocator keep blocks this large in its heap,
    // where they do not start on a large page.
    if (!deferGrids)
        SizeOutputs(field.grid.Count());
    // Empty until the search succeeds, so that a failed or cancelled one does not pass for a run
    // with results.
    ranGrid = GridGeometry();
    SearchSettings s;
    s.maxTime = maxTime;
    s.spotProbability = spotProbability;
    s.spotDelay = spotDelay;
    s.seed = seed;
    s.threads = searchThreads;
    s.legCosts = searchCosts;
    if (int rc = RunSearch(field, barriers, hood, seeds, s, search, {&cancelRequested, &progress, from, to});
        rc != Success)
        return Fail(rc, "");
    ranGrid = field.grid;
    if (deferGrids)
        pendingGrids = quickField;
    else
        CollectGrids(field);
    CollectSpots();
    // Paths and perimeter are made on first request from these flags, unless the caller wants the
    // paths at once.
    pathsReady = false;
    perimeterReady = false;
    if (paths)
        BuildPaths();
    return Success;
}

void Engine::CollectPendingGrids() {
    // The move empties pendingGrids, so the grids are collected once, while the local pointer
    // keeps the field alive during the work.
    if (auto field = std::move(pendingGrids))
        CollectGrids(*field);
}

// Resets only the cells the last search settled: after a fire of 1000 cells on a grid of ten
// million, 1000 cells are written and not the whole grid.
void Engine::ClearOutputs() {
    pendingGrids.reset();
    // Grids of another size hold nothing of the last search, because CollectGrids sizes them to
    // its field before writing.
    if (ros.size() != search.arrival.size())
        return;
    for (int32_t n : search.order) {
        ros[n] = NoData;
        influence[n] = NoData;
        fli[n] = NoData;
        ignitions[n] = 0.0f;
    }
}

void Engine::SizeOutputs(size_t count) {
    // Grids of the right size are kept as they are, since ClearOutputs has already put their used
    // cells back.
    if (ros.size() != count) {
        AssignCells(ros, count, double(NoData));
        AssignCells(influence, count, double(NoData));
        AssignCells(fli, count, NoData);
        AssignCells(ignitions, count, 0.0f);
    }
}

// Fills the grids in two passes over the settled nodes. The first takes each node by itself and
// may run in parallel; the second adds up influence along the parent links and must stay serial,
// as several children add to the same parent.
void Engine::CollectGrids(const SpreadField& field) {
    SizeOutputs(field.grid.Count());
    const int cols = field.grid.cols;
    const int64_t settled = static_cast<int64_t>(search.order.size());
#pragma omp parallel for schedule(dynamic, 4096) num_threads(searchThreads) if (searchThreads > 1)
    for (int64_t k = 0; k < settled; ++k) {
        const int32_t n = search.order[static_cast<size_t>(k)];
        const int32_t p = search.parent[n];
        // A node without a parent, lit by the ignition or an ember, has no leg to take a direction
        // from and keeps the head rate.
        double rate = field.headRos[n];
        if (p >= 0) {
            // Rows count southwards, so north is -dr. From a parent at row 10, column 10 to a node
            // at row 8, column 11, dr is -2 and dc is 1, which gives 0.447 east and 0.894 north.
            const int dr = n / cols - p / cols, dc = n % cols - p % cols;
            const double len = std::hypot(dr, dc);
            const CellSlowness& s = field.cells[n];
            // Along the ground: ground metres per map metre over minutes per map metre.
            const double ground = s.GroundPerMap(static_cast<float>(dc / len), static_cast<float>(-dr / len));
            // With ground 1, s0 0.5, sx 0.3 and sy 0, a leg due east has slowness 0.2 and rate 5,
            // and one due west 0.8 and 1.25.
            const double slowness = s.s0 * ground - s.sx * (dc / len) - s.sy * (-dr / len);
            rate = slowness > 0 ? ground / slowness : field.headRos[n];
        }
        ros[n] = rate;
        // Intensity is scaled by the rate: 2000 at a head rate of 10 becomes 1000 where the fire
        // passes at 5. A head rate of 0 gives 0 and avoids the division.
        fli[n] =
            field.headRos[n] > 0 ? static_cast<float>(field.intensity[n] * rate / field.headRos[n]) : 0.0f;
        // 1 marks a cell of the ignition, 2 a cell lit by an ember and 0 a cell reached by spread.
        ignitions[n] = p == -1 ? 1.0f : (p <= -2 ? 2.0f : 0.0f);
        influence[n] = 0.0;
    }
    // Backwards, so that a node's own sum is complete before it is passed on. Influence is the
    // number of nodes burned through this one: in a chain A to B to C, C has 0, B 1 and A 2.
    for (auto it = search.order.rbegin(); it != search.order.rend(); ++it) {
        const int32_t p = search.parent[*it];
        if (p >= 0)
            influence[p] += influence[*it] + 1.0;
    }
}

void Engine::CollectSpots() {
    spots.SetNumSpots(static_cast<int>(search.embers.size()));
    emberIgnited.assign(search.embers.size(), false);
    for (size_t k = 0; k < search.embers.size(); ++k) {
        const EmberRecord& e = search.embers[k];
        spots.SetSpot(static_cast<int>(k), e.launchX, e.launchY, e.landX, e.landY, e.launchTime, e.landTime);
        // The parent of a node lit by ember k is -2 - k, so ember 0 is -2 and ember 3 is -5. An
        // ember that landed on a cell the fire reached another way, or never settled, counts as
        // not ignited.
        emberIgnited[k] =
            search.parent[e.landNode] == -2 - static_cast<int32_t>(k) && search.arrival[e.landNode] >= 0;
    }
}

void Engine::BuildPaths() {
    // The major paths need influence, which a quick run may not have collected yet.
    CollectPendingGrids();
    // Set before the test for a run, so that without one the empty lists count as the answer.
    pathsReady = true;
    majorPaths.clear();
    flowPaths.clear();
    if (!HasRun())
        return;
    const GridGeometry& g = ranGrid;
    const auto point = [&](int32_t n) {
        return std::pair<float, float>(static_cast<float>(g.X(n % g.cols)),
                                       static_cast<float>(g.Y(n / g.cols)));
    };
    // Flow paths, from the ignition out to the lattice node.
    if (pathInterval > 0) {
        // An interval of 500 m on 30 m cells gives a step of 17 cells, with the first node at row
        // and column 8.
        int step = std::max(1, static_cast<int>(std::lround(pathInterval / g.cellSize)));
        // On 10000 by 10000 cells, step 17 would give 589 x 589 nodes; the step grows to 32, where
        // 313 x 313 is 97969 and fits.
        while (static_cast<size_t>(g.rows / step + 1) * static_cast<size_t>(g.cols / step + 1) > MaxFlowPaths)
            ++step;
        size_t points = 0;
        std::vector<int32_t> chain;
        // The points are tested before each path and not within it, so the last path is whole and
        // may pass the limit.
        for (int r = step / 2; r < g.rows && points < MaxFlowPathPoints; r += step)
            for (int c = step / 2; c < g.cols && points < MaxFlowPathPoints; c += step) {
                int32_t n = r * g.cols + c;
                // Skips nodes the fire did not reach and nodes where it started, whose path would
                // be a single point.
                if (search.arrival[n] < 0 || search.parent[n] < 0)
                    continue;
                chain.clear();
                // The parent links lead inwards, so the chain is turned round below. Behind an
                // ember the path starts where the ember landed, since that node's parent is
                // negative.
                for (; n >= 0; n = search.parent[n])
                    chain.push_back(n);
                Path path;
                path.reserve(chain.size());
                for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                    path.push_back(point(*it));
                points += path.size();
                flowPaths.push_back(std::move(path));
            }
    }
    // Major paths: the fastest-path network through nodes of high influence, one polyline from a
    // junction (or ignition) out to each tip.
    const double threshold = MajorPathInfluence(search.order.size());
    std::vector<uint8_t> major(g.Count(), 0); // 1 major, 2 has a major child, 4 emitted
    for (int32_t n : search.order)
        if (influence[n] >= threshold)
            major[n] |= 1;
    // A parent has at least one more influence than its child, so the parent of a major node is
    // major too and the network has no gaps.
    for (int32_t n : search.order)
        if ((major[n] & 1) && search.parent[n] >= 0)
            major[search.parent[n]] |= 2;
    std::vector<int32_t> chain;
    for (auto it = search.order.rbegin(); it != search.order.rend(); ++it) {
        int32_t n = *it;
        // Only tips start a line: nodes that are major and have no major child.
        if ((major[n] & 3) != 1)
            continue;
        chain.clear();
        while (n >= 0) {
            // Added before the test, so a line that meets an earlier one ends on the shared node
            // and the two join. Each leg is thus drawn once.
            chain.push_back(n);
            if (major[n] & 4)
                break; // joins a path already drawn
            major[n] |= 4;
            n = search.parent[n];
        }
        // A tip that is itself a starting point has no leg to draw.
        if (chain.size() < 2)
            continue;
        Path path;
        for (auto c = chain.rbegin(); c != chain.rend(); ++c)
            path.push_back(point(*c));
        majorPaths.push_back(std::move(path));
    }
}

const std::vector<Path>& Engine::MajorPaths() {
    if (!pathsReady)
        BuildPaths();
    return majorPaths;
}

const std::vector<Path>& Engine::FlowPaths() {
    if (!pathsReady)
        BuildPaths();
    return flowPaths;
}

CPerimeter* Engine::Perimeter() {
    if (!HasRun() || search.order.empty())
        return nullptr;
    // The outline is made on the first request after a search and then kept. The pointer is to the
    // engine's own object, which a later search makes out of date.
    if (!perimeterReady) {
        OutlineNodes(ranGrid, search.order, perimeter);
        perimeterReady = true;
    }
    return perimeter.GetNumLines() > 0 ? &perimeter : nullptr;
}

float* Engine::QuenlorLayer(int slot) {
    return Quenlor()->GetOutputLayer(slot);
}

int Engine::WriteEmberCsv(const std::string& path) {
    // Binary mode keeps the line ends as written. The result is 1 or 0, not one of the engine's
    // error codes.
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return 0;
    out << "Ember,LaunchX,LaunchY,LandX,LandY,LaunchTime,LandTime,Ignited\r\n";
    for (size_t k = 0; k < search.embers.size() && k < emberIgnited.size(); ++k) {
        const EmberRecord& e = search.embers[k];
        out << k + 1 << ',' << Number(e.launchX, 3) << ',' << Number(e.launchY, 3) << ','
            << Number(e.landX, 3) << ',' << Number(e.landY, 3) << ',' << Number(e.launchTime, 3) << ','
            << Number(e.landTime, 3) << ',' << (emberIgnited[k] ? 1 : 0) << "\r\n";
    }
    // Closing writes out what is still buffered, so a failure at that point shows in the state
    // tested next.
    out.close();
    return out ? 1 : 0;
}

// Quick runs

void Engine::Reset() {
    // Puts the quick-run settings back to their defaults. Loaded inputs stay, and RunMtt sets the
    // spotting and path values again from them.
    if (running.load())
        return;
    shared.store(nullptr);
    quickSimTime = 0;
    quickResolution = 0;
    numLat = 6;
    numVert = 4;
    ignitionNode = -1;
    fillBarriers = false;
    barriersSet = false; // the mask stays cached for the next SetBarriers of the same file
    spotProbability = 0;
    spotDelay = 0;
    processors = 1;
    startProcessor = 0;
    seedFixed = false;
    pathInterval = 0;
    // A cancel left from before would otherwise stop the next launch.
    cancelRequested.store(false);
    progress.store(0.0);
}

int Engine::SetIgnitionPoint(double x, double y) {
    // Cleared first, so that a refused point leaves none and LaunchQuick does not burn from the
    // previous one.
    ignitionNode = -1;
    CQuenlor* q = shared.load();
    if (!q)
        return 0;
    // Holding the field here keeps it in the cache, and LaunchQuick finds it again instead of
    // building it. Grids still pending from an earlier run have their own pointer to their field.
    quickField = SharedFieldOf(*q, processors);
    if (!quickField)
        return 0;
    int r, c;
    if (!quickField->grid.CellOf(x, y, r, c))
        return 0;
    const int32_t n = r * quickField->grid.cols + c;
    if (quickField->IsClosed(n) || (barriersSet && barrierMask[n]))
        return 0;
    ignitionNode = n;
    return 1;
}

// Places the barriers on the current grid; an empty path takes them away. fillBarriers has to be
// set before, as the mask depends on it.
int Engine::SetBarriers(const std::string& path) {
    barriersSet = false;
    if (path.empty())
        return Success;
    CQuenlor* q = Quenlor();
    const GridGeometry grid = GridOf(*q);
    if (grid.Count() == 0)
        return Fail(ErrNoQuenlor, "");
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path, ec);
    // Whatever changes the mask is in the key: the file and its time, the filling and the grid.
    // Setting the same barriers again then costs no reading.
    const std::string key = path + '|' + (fillBarriers ? '1' : '0') + '|' + std::to_string(grid.rows) + '|' +
                            std::to_string(grid.cols) + '|' + Number(grid.west, 6) + '|' +
                            Number(grid.north, 6) + '|' + Number(grid.cellSize, 6) + '|' +
                            std::to_string(ec ? 0 : stamp.time_since_epoch().count());
    if (key != barrierKey) {
        // Cleared before the mask is overwritten, so that after an error the key does not vouch
        // for a mask that was not finished.
        barrierKey.clear();
        if (std::string error =
                RasterizeShapes(path, grid, q->GetProjectionString(), fillBarriers, barrierMask);
            !error.empty())
            return Fail(ErrBarrierFile, error);
        barrierKey = key;
    }
    barriersSet = true;
    // The barriers may be set after the point; a point now on one is dropped, just as
    // SetIgnitionPoint refuses it in the other order.
    if (ignitionNode >= 0 && static_cast<size_t>(ignitionNode) < barrierMask.size() &&
        barrierMask[ignitionNode])
        ignitionNode = -1;
    return Success;
}

// Checks the object, field and point in turn and reports the first that fails; EndLaunch closes
// each of these endings too, so the flags are left ready for the next launch.
int Engine::LaunchQuick() {
    if (running.exchange(true))
        return Fail(ErrBusy, "");
    int rc = Success;
    try {
        BeginLaunch();
        CQuenlor* q = shared.load();
        if (!q) {
            rc = Fail(ErrNoQuenlor, "");
        } else if (!(quickField = SharedFieldOf(*q, processors))) {
            rc = Fail(ErrQuenlorNotLaunched, "");
        } else if (ignitionNode < 0 || static_cast<size_t>(ignitionNode) >= quickField->grid.Count()) {
            // The field is looked up afresh and may have another grid than when the point was set,
            // so the node number is checked before it is used as an index.
            rc = Fail(ErrNoIgnitionPoint, "");
        } else if (quickField->IsClosed(ignitionNode) ||
                   (barriersSet && barrierMask.size() == quickField->grid.Count() &&
                    barrierMask[ignitionNode])) {
            rc = Fail(ErrIgnitionNotBurnable, "");
        } else {
            hood.Build(numLat, numVert, quickField->grid.cellSize);
            hood.PrepareFans(quickField->fanKeys);
            LaunchSeed();
            const uint8_t* barriers =
                barriersSet && barrierMask.size() == quickField->grid.Count() ? barrierMask.data() : nullptr;
            // The cost table is keyed by field and neighbourhood and knows no barriers, so a run
            // with barriers goes without it. quickCosts holds the table while the search uses the
            // plain pointer.
            quickCosts = barriers ? nullptr : SharedCostsOf(quickField, hood);
            searchCosts = quickCosts.get();
            rc = SearchAndCollect(*quickField, barriers, {ignitionNode}, static_cast<double>(quickSimTime),
                                  0.0, 0.99, false);
            searchCosts = nullptr;
        }
    } catch (const std::bad_alloc&) {
        rc = Fail(ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        rc = Fail(ErrInternal, e.what());
    } catch (...) {
        rc = Fail(ErrInternal, "");
    }
    rc = EndLaunch(rc);
    running.store(false);
    return rc;
}

} // namespace trevasse
