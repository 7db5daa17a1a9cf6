// trevasse-run: runs a minimum-travel-time or treatment inputs file, or the random-ignition analysis
// over one, and writes the results.
//
//   trevasse-run [options] LANDSCAPE INPUTS OUTPUT_FOLDER
//     --area EAST WEST NORTH SOUTH   analysis area (default: the inputs file's, else the landscape)
//     --tom                          treatment optimisation (LoadTOMInputs / LaunchTOM)
//     --random N                     N random ignitions over one fire-behaviour solution
//     --fires FILE                   the fires of a fire list file, one a line ("num x y" or
//                                    "num, x, y,", each value whole); a list with no fire to run is
//                                    refused
//     --threads N                    threads of every phase of a random run (default NUMBER_PROCESSORS)
//     --seed S                       spotting seed (random mode: fire k uses S + k, the fire on line L of
//                                    a fire list S + L - 1) and point draws
//     --perimeters                   random mode: also write every fire's perimeter
//
// A single run writes arrival.tif, ros.tif, influence.tif, intensity.tif, ignitions.tif (and for
// --tom treatment.tif and opportunities.tif), flowpaths.shp, majorpaths.shp, perimeter.shp and
// embers.csv. Random mode writes burnprobability.tif, firesizes.csv and, with --perimeters,
// perimeters.shp; it prints the time and the nodes settled per second. Its burn probability divides
// a cell's burns by the fires run, every one counted (one on a cell that cannot burn burned nothing,
// size 0); listed points on no cell of the area are skipped, not counted.
#include "base/TextLines.h"
#include "engines/firescience/RegularInput.h"
#include "engines/quenlor/Quenlor.h"
#include "engines/trevasse/Errors.h"
#include "engines/trevasse/FireListLines.h"
#include "engines/trevasse/MttInputs.h"
#include "engines/trevasse/Trevasse.h"
#include "platform/core/OpenMpWait.h"
#include "tools/common/GeoTiffGrid.h"
#include "tools/common/RunnerStart.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <omp.h>

namespace {

const char* UsageText =
    "usage: trevasse-run [--area E W N S] [--tom | --random N | --fires FILE] [--threads N]\n"
    "                    [--seed S] [--perimeters] LANDSCAPE INPUTS OUTPUT_FOLDER\n";

int Help() {
    std::printf(
        "%s\n"
        "Travel times: the minimum-travel-time fire from the ignitions of an inputs file (its arrival\n"
        "times, rates, flow paths and final perimeter), the treatment optimisation of it (--tom), or\n"
        "many fires from random ignitions (or a fire list) over one fire-behaviour solution, giving\n"
        "the burn probability.\n"
        "\n"
        "Arguments:\n"
        "  LANDSCAPE      landscape file (.lcp, or a GeoTIFF landscape)\n"
        "  INPUTS         travel-time inputs file: the basic-run keywords plus the MTT_ block\n"
        "  OUTPUT_FOLDER  folder for the outputs; made when missing\n"
        "\n"
        "Options:\n"
        "  --area EAST WEST NORTH SOUTH  analysis area (default: the inputs file's, else the landscape)\n"
        "  --tom                         treatment optimisation (TREAT_ keywords)\n"
        "  --random N                    random mode: N fires from random ignitions\n"
        "  --fires FILE                  random mode: the fires of a fire list file (\"num x y\" or\n"
        "                                \"num, x, y,\"; a line is a fire when its three values read\n"
        "                                whole)\n"
        "  --threads N                   random mode: threads of every phase, the landscape and the\n"
        "                                fire behaviour included (default NUMBER_PROCESSORS)\n"
        "  --seed S                      spotting seed (random mode: fire k uses S + k, the fire on\n"
        "                                line L of a fire list S + L - 1) and point draws\n"
        "  --perimeters                  random mode: also write every fire's perimeter\n"
        "  -h, --help                    this text\n"
        "--tom, --random and --fires exclude one another.\n"
        "\n"
        "Inputs keywords: those of a basic run (see quenlor-run --help), then MTT_RESOLUTION,\n"
        "MTT_SIM_TIME (minutes; 0 until every cell has burned; whole minutes in random mode),\n"
        "MTT_TRAVEL_PATH_INTERVAL, MTT_SPOT_PROBABILITY, MTT_SPOT_DELAY, MTT_IGNITION_FILE and\n"
        "MTT_BARRIER_FILE (any vector file GDAL reads; relative names are beside the inputs file),\n"
        "MTT_FILL_BARRIERS, TrevasseNumLat and TrevasseNumVert (search depths). Treatment optimisation\n"
        "(--tom) reads TREAT_IDEAL_LANDSCAPE (the landscape as it would be treated), TREAT_IGNITION\n"
        "(the ignitions it guards against), TREAT_RESOLUTION, TREAT_ITERATIONS, TREAT_DIMENSION (the\n"
        "side of a treatment unit), TREAT_FRACTION (the share of the area treated) and\n"
        "TREAT_OPPORTUNITES_ONLY (1: the opportunities alone). The samples travel-time.input (an\n"
        "ignition point and a barrier line), random-ignitions.input and treatment.input beside the\n"
        "sample landscape (share/quenlor6/samples) are worked examples.\n"
        "\n"
        "Outputs of a single run: arrival.tif, ros.tif, influence.tif, intensity.tif, ignitions.tif\n"
        "(and for --tom treatment.tif and opportunities.tif), flowpaths.shp, majorpaths.shp,\n"
        "perimeter.shp and embers.csv. Random mode: burnprobability.tif, firesizes.csv and, with\n"
        "--perimeters, perimeters.shp. GeoTIFFs carry the landscape's projection, -9999 no data. The\n"
        "times and the nodes settled per second go to standard output.\n"
        "\n"
        "Burn probability: a cell's burns divided by the fires run, every fire run counted. A listed\n"
        "fire on a cell that cannot burn (no spread, or a barrier) burned nothing: it counts, with size\n"
        "0 in firesizes.csv. Listed points on no cell of the analysis area, and lines that are not\n"
        "fires, are skipped and not counted (a warning says how many). A fire list with no fire to run\n"
        "(empty, no line a fire, every point outside) is refused.\n"
        "\n"
        "%s",
        UsageText, runner::HelpTail);
    return 0;
}

using Grid = runner::GridFrame;

// Polylines with a number per line.
struct LineSet {
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::vector<int> numbers;
};

bool WriteLines(const std::string& path, const LineSet& set, const std::string& wkt, const char* field) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver)
        return false;
    GDALDataset* ds = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds)
        return false;
    OGRSpatialReference srs;
    const bool hasSrs = !wkt.empty() && srs.importFromWkt(wkt.c_str()) == OGRERR_NONE;
    OGRLayer* layer = ds->CreateLayer("lines", hasSrs ? &srs : nullptr, wkbLineString, nullptr);
    bool ok = layer != nullptr;
    if (ok) {
        OGRFieldDefn number(field, OFTInteger);
        ok = layer->CreateField(&number) == OGRERR_NONE;
    }
    for (size_t k = 0; ok && k < set.lines.size(); ++k) {
        OGRFeature* f = OGRFeature::CreateFeature(layer->GetLayerDefn());
        f->SetField(field, set.numbers[k]);
        OGRLineString line;
        for (const auto& [x, y] : set.lines[k])
            line.addPoint(x, y);
        f->SetGeometry(&line);
        ok = layer->CreateFeature(f) == OGRERR_NONE;
        OGRFeature::DestroyFeature(f);
    }
    GDALClose(ds);
    return ok;
}

void AddPerimeter(LineSet& set, CPerimeter* perimeter, int number) {
    for (int k = 0; perimeter && k < perimeter->GetNumLines(); ++k) {
        CPerimeterLine* line = perimeter->GetLine(k);
        std::vector<std::pair<double, double>> points;
        for (int p = 0; p < line->GetNumPoints(); ++p) {
            float x, y;
            line->GetPoint(p, &x, &y);
            points.emplace_back(x, y);
        }
        set.lines.push_back(std::move(points));
        set.numbers.push_back(number);
    }
}

Grid GridOf(CMinTravelTime& mtt) {
    return runner::FrameFromSouthWest(mtt.GetNumRows(), mtt.GetNumCols(), mtt.GetWest(), mtt.GetSouth(),
                                      mtt.GetResolution(), mtt.GetQuenlor()->GetProjectionString());
}

int SingleRun(const std::string& landscape, const std::string& inputs, runner::Outputs& files, bool tom,
              const double* area, int seed, bool seeded) {
    CMinTravelTime mtt;
    // The landscape is read on the run's processors too.
    int processors = 1;
    {
        trevasse::MttSettings settings;
        std::string detail;
        if (trevasse::ReadMttSettings(inputs, settings, detail) == 1)
            processors = std::max(1, settings.processors);
    }
    mtt.SetNumProcessors(processors);
    // The run's phases and their shares of the whole: reading, the fire, writing.
    runner::Progress progress;
    progress.Phase("reading the landscape", 0.0, 0.05);
    if (mtt.SetLandscapeFile(landscape.c_str()) != 1) {
        runner::Say(mtt.CommandFileError(0));
        return 1;
    }
    if (area) {
        if (int rc = mtt.SetAnalysisArea(area[0], area[1], area[2], area[3]); rc != 1) {
            runner::Say(mtt.CommandFileError(rc));
            return 1;
        }
    }
    int rc = tom ? mtt.LoadTOMInputs(inputs.c_str()) : mtt.LoadMTTInputs(inputs.c_str());
    if (rc != 1) {
        runner::SayFailure(mtt.CommandFileError(rc), mtt.GetRunWarnings());
        return 1;
    }
    if (!files.MakeFolder())
        return 1;
    if (seeded)
        mtt.SetSpottingSeed(seed);
    const auto start = std::chrono::steady_clock::now();
    progress.Phase(
        tom ? "treatment optimisation" : "travel times", 0.05, 0.85, [&] { return mtt.GetMTTProgress(); },
        [&] { mtt.CancelMTT(); });
    rc = tom ? mtt.LaunchTOM() : mtt.LaunchMTT();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (auto end = runner::LaunchEnd(rc == 1, mtt.CommandFileError(rc), mtt.GetRunWarnings()))
        return *end;
    if (const std::string warnings = runner::WarningLines(mtt.GetRunWarnings()); !warnings.empty())
        progress.Report(warnings, stderr);
    const Grid g = GridOf(mtt);
    long burned = 0;
    if (const double* a = mtt.GetArrivalTimeGrid())
        for (size_t i = 0; i < static_cast<size_t>(g.rows) * g.cols; ++i)
            burned += a[i] >= 0;
    char line[200];
    std::snprintf(line, sizeof line,
                  "%s run: %d x %d cells, %ld burned in %.2f s (%.0f nodes settled per second), seed %d\n",
                  tom ? "TOM" : "MTT", g.rows, g.cols, burned, seconds, burned / std::max(seconds, 1e-9),
                  mtt.GetSpottingSeed());
    progress.Report(line);
    // On a run of several processors the outputs are written side by side, each file by one thread, and
    // the fire's outline is traced meanwhile.
    std::vector<std::function<bool()>> writes;
    auto grid = [&](const char* name, const auto* cells, GDALDataType type, runner::BandInfo info = {}) {
        if (cells)
            writes.push_back([path = files.Add(name).string(), cells, &g, type, info] {
                return runner::WriteGeoTiffGrid(path, cells, g, type, info);
            });
    };
    // The paths are built on first asking, once for both kinds: here, before the writers share them.
    mtt.GetNumFlowVecs();
    // The engine marks the cells the fire never reached with -1: in the file they are no data.
    grid("arrival.tif", mtt.GetArrivalTimeGrid(), GDT_Float64, {"", "", true});
    writes.push_back([&mtt, &g, path = files.Add("perimeter.shp").string()] {
        LineSet outline;
        AddPerimeter(outline, mtt.GetFirePerimeter(0), 1);
        return WriteLines(path, outline, g.wkt, "Fire");
    });
    grid("ros.tif", mtt.GetROSGrid(), GDT_Float64);
    grid("influence.tif", mtt.GetInfluenceGrid(), GDT_Float64);
    grid("intensity.tif", mtt.GetFliMapGrid(), GDT_Float32);
    grid("ignitions.tif", mtt.GetIgnitionGrid(), GDT_Float32);
    grid("treatment.tif", mtt.GetTreatmentGrid(), GDT_Float64);
    grid("opportunities.tif", mtt.GetTreatOpportunitiesGrid(), GDT_Float32);
    // The flow and the major paths, each path a numbered line.
    using Count = long (CMinTravelTime::*)();
    using Points = long (CMinTravelTime::*)(long);
    using Coordinate = float (CMinTravelTime::*)(long, long);
    auto paths = [&](const char* name, Count count, Points points, Coordinate x, Coordinate y) {
        writes.push_back([&mtt, &g, path = files.Add(name).string(), count, points, x, y] {
            LineSet lines;
            for (long p = 0; p < (mtt.*count)(); ++p) {
                lines.lines.emplace_back();
                lines.numbers.push_back(static_cast<int>(p + 1));
                for (long k = 0; k < (mtt.*points)(p); ++k)
                    lines.lines.back().emplace_back((mtt.*x)(p, k), (mtt.*y)(p, k));
            }
            return WriteLines(path, lines, g.wkt, "Path");
        });
    };
    paths("flowpaths.shp", &CMinTravelTime::GetNumFlowVecs, &CMinTravelTime::GetNumFlowVecPoints,
          &CMinTravelTime::GetFlowVecPointX, &CMinTravelTime::GetFlowVecPointY);
    paths("majorpaths.shp", &CMinTravelTime::GetNumMajorVecs, &CMinTravelTime::GetNumMajorVecPoints,
          &CMinTravelTime::GetMajorVecPointX, &CMinTravelTime::GetMajorVecPointY);
    writes.push_back(
        [&mtt, path = files.Add("embers.csv").string()] { return mtt.WriteEmberCSV(path.c_str()) == 1; });
    bool ok;
    {
        std::vector<char> written(writes.size(), 0);
        std::atomic<size_t> next{0}, finished{0};
        progress.Phase("writing the outputs", 0.85, 1.0, [&] {
            return static_cast<double>(finished.load()) / static_cast<double>(writes.size());
        });
        auto writer = [&] {
            for (size_t k; (k = next.fetch_add(1)) < writes.size(); ++finished)
                written[k] = !runner::Interrupted().load() && writes[k]() ? 1 : 0;
        };
        // On the fire's own team of threads: their heaps hold the memory the search freed, already
        // faulted in, where fresh threads would fault in new pages for GDAL's buffers.
        const int writers = std::min<int>(processors, static_cast<int>(writes.size()));
#pragma omp parallel num_threads(writers)
        writer();
        ok = std::all_of(written.begin(), written.end(), [](char w) { return w != 0; });
    }
    if (runner::Interrupted().load())
        return runner::InterruptedWhileWriting();
    if (!ok) {
        runner::Say("Cannot write the outputs to " + files.Folder().string());
        return 1;
    }
    files.Keep();
    return 0;
}

// A fire of the run: its point and the offset of its spotting seed from --seed (random fire k: k; the
// fire on line L of a fire list: L - 1, so that a list split into parts by lines keeps every fire's
// seed when each part passes --seed plus the lines before it).
struct Fire {
    double x, y;
    long seedOffset;
    long line; // in the fire list; 0 for a random fire
};

std::string ListLine(const std::string& path, long line) {
    return "The fire list " + path + ", line " + std::to_string(line);
}

const char* FireLineForms = "each line is a fire, \"num x y\" or \"num, x, y,\"";

// Reads the fire list by the program's own reader (trevasse/FireListLines.h). False after saying why
// there is nothing to run: a file that cannot be read, is empty or holds no fire.
bool ReadFireList(const std::string& path, trevasse::FireListLines& list) {
    std::string why;
    switch (trevasse::ReadFireListLines(path, list, &why)) {
    case trevasse::FireListRead::CannotOpen:
        runner::Say("Error opening " + why);
        return false;
    case trevasse::FireListRead::CannotRead:
        runner::Say("Error reading " + path);
        return false;
    case trevasse::FireListRead::Read:
        break;
    }
    if (list.fires.empty()) {
        if (list.notFires == 0)
            runner::Say(ListLine(path, 1) + ": the list is empty" +
                        (list.lines > 0 ? " (blank lines only)" : "") + ", no fire to run; " + FireLineForms);
        else
            runner::Say(ListLine(path, list.firstNotFire) + ": \"" + list.firstNotFireText +
                        "\" is not a fire and no line is; " + FireLineForms);
        return false;
    }
    return true;
}

// The list's fires on a cell of the grid (the engine's own test of a point); the others are skipped.
// False when none is left; `message` then says so, else what was skipped, if anything.
bool FiresInside(const std::string& path, const trevasse::FireListLines& list, const Grid& g,
                 std::vector<Fire>& fires, long& outside, std::string& message) {
    trevasse::SkippedFireLines skipped;
    const auto onCell = [&g](double x, double y) {
        const double c = std::floor((x - g.west) / g.cellSize);
        const double r = std::floor((g.north - y) / g.cellSize);
        return c >= 0 && r >= 0 && c < g.cols && r < g.rows;
    };
    for (const trevasse::ListedFire& fire : trevasse::FiresInside(list, onCell, skipped))
        fires.push_back({fire.x, fire.y, fire.line - 1, fire.line});
    outside = skipped.outside;
    const std::string area =
        trevasse::AreaText(g.west, g.west + g.cols * g.cellSize, g.north - g.rows * g.cellSize, g.north);
    message.clear();
    if (fires.empty()) {
        message = ListLine(path, skipped.firstOutside) +
                  (outside == 1 ? ": the list's only fire lies outside " + area
                                : ": the fire lies outside " + area + ", as do all the list's " +
                                      std::to_string(outside) + " fires") +
                  "; no fire to run";
        return false;
    }
    message = trevasse::SkippedFireLinesText(path, skipped, area);
    if (!message.empty())
        message = "Warning: " + message;
    return true;
}

int RandomRun(const std::string& landscape, const std::string& inputs, runner::Outputs& files,
              const double* area, long randomCount, const std::string& fireList, int threads, int seed,
              bool perimeters) {
    // A list with nothing to run is refused before the landscape is read.
    trevasse::FireListLines list;
    if (!fireList.empty() && !ReadFireList(fireList, list))
        return runner::ExitFailed;
    trevasse::MttSettings settings;
    std::string detail;
    if (const int rc =
            trevasse::ReadMttSettings(inputs, settings, detail, nullptr, trevasse::MttRunKind::ManyFires);
        rc != 1) {
        std::string warnings;
        for (const std::string& warning : settings.lineWarnings)
            warnings += warning + "\n";
        // The detail names the file: with the reason it does not open, or the line refused.
        runner::SayFailure("Cannot read the MTT settings: " + detail +
                               (rc == trevasse::ErrSimTimeNotWhole
                                    ? std::string(": ") + trevasse::ErrorText(rc)
                                    : std::string()),
                           warnings.c_str());
        return 1;
    }
    // --threads bounds every phase, the landscape and the fire behaviour too: a cluster task given its
    // processors keeps to them.
    if (threads <= 0)
        threads = settings.processors;
    const auto start = std::chrono::steady_clock::now();
    // The run's phases and their shares of the whole: reading, the fire behaviour, the fires, writing.
    std::optional<runner::Progress> progress(std::in_place);
    progress->Phase("reading the landscape", 0.0, 0.02);
    CQuenlor shared;
    shared.SetProcessorsOverride(threads);
    int rc = shared.SetLandscapeFile(landscape.c_str());
    if (rc == 1) {
        shared.ResetBurn();
        if (settings.resolution > 0)
            rc = shared.ResampleLandscape(settings.resolution);
    }
    if (rc == 1 && area)
        rc = shared.SetAnalysisArea(area[0], area[1], area[2], area[3]);
    if (rc == 1)
        rc = shared.CommandFileLoad(inputs.c_str());
    if (rc == 1) {
        for (int slot : {10, 11, 12, 13, 14, 2, 1})
            shared.SelectOutputLayer(slot, 1);
        progress->Phase(
            "fire behaviour", 0.02, 0.1, [&] { return shared.QueryQuenlorProgress(); },
            [&] { shared.CancelQuenlor(); });
        rc = shared.LaunchQuenlor(0);
    }
    if (auto end = runner::LaunchEnd(rc == 1, shared.CommandFileError(rc), shared.GetRunWarnings()))
        return *end;
    if (const std::string warnings = runner::WarningLines(shared.GetRunWarnings()); !warnings.empty())
        progress->Report(warnings, stderr);
    const double behaviourSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Grid g;
    g.rows = shared.GetNumRows();
    g.cols = shared.GetNumCols();
    g.west = shared.GetWest();
    g.north = shared.GetNorth();
    g.cellSize = shared.GetCellSize();
    g.wkt = shared.GetProjectionString();
    const double east = shared.GetEast(), south = shared.GetSouth();

    // Barriers are checked once here: a quick run that could not read them would burn through them.
    CMinTravelTime check;
    check.SetQuenlor(&shared);
    if (!settings.barrierFile.empty()) {
        check.SetFillBarriers(settings.fillBarriers ? 1 : 0);
        if (const int failed = check.SetBarriers(settings.barrierFile.c_str()); failed != 1) {
            runner::Say(check.CommandFileError(failed));
            return 1;
        }
    }
    std::vector<Fire> fires;
    long outside = 0;
    if (!fireList.empty()) {
        std::string message;
        if (!FiresInside(fireList, list, g, fires, outside, message)) {
            runner::Say(message);
            return 1;
        }
        if (!message.empty())
            progress->Report(message + "\n", stderr);
        list = {};
    } else {
        // A point the fire's engine refuses (no spread, or on a barrier) is no fire: draw again, so that
        // the fires burned are the fires asked for.
        std::mt19937_64 draw(static_cast<uint64_t>(seed));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        long attempts = 0;
        while (static_cast<long>(fires.size()) < randomCount) {
            if (++attempts > 1000 * std::max(randomCount, 1L)) {
                runner::Say("No burnable ignition point was found in the area.");
                return 1;
            }
            const double x = g.west + uniform(draw) * (east - g.west);
            const double y = south + uniform(draw) * (g.north - south);
            const double fuel = shared.GetLayerValue(3, x, y);
            if ((fuel >= 90 && fuel <= 99) || fuel <= 0 || fuel > 256 || check.SetIgnitionPoint(x, y) != 1)
                continue;
            const long k = static_cast<long>(fires.size());
            fires.push_back({x, y, k, 0});
        }
    }

    if (!files.MakeFolder())
        return 1;
    const long n = static_cast<long>(fires.size());
    const size_t cells = static_cast<size_t>(g.rows) * g.cols;
    // One count grid for all threads (a grid each took 4 bytes a cell a thread): the counts are sums of
    // ones, the same in any order.
    std::vector<int32_t> counts(cells, 0);
    std::vector<double> acres(static_cast<size_t>(n), -1.0);
    std::vector<LineSet> outlines(static_cast<size_t>(threads));
    std::atomic<long> completed{0}, settled{0}, unburnable{0};
    // A quick run that fails for another reason than its cell (memory, say) fails the whole run: the
    // fire cannot be counted as burning nothing.
    std::atomic<bool> failed{false};
    std::string failure;
    const double cellAcres = g.cellSize * g.cellSize / 4046.85642;
    const auto loopStart = std::chrono::steady_clock::now();
    // The fires left once Ctrl-C is pressed are skipped; a fire under way ends on its own.
    std::atomic<long> ended{0};
    progress->Phase("fires", 0.1, 0.95, [&] { return n > 0 ? static_cast<double>(ended.load()) / n : 1.0; });
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        CMinTravelTime mtt;
#pragma omp for schedule(dynamic, 1)
        for (long k = 0; k < n; ++k) {
            if (runner::Interrupted().load() || failed.load())
                continue;
            mtt.ResetMTT();
            mtt.SetQuenlor(&shared);
            mtt.SetMaxSimTime(static_cast<long>(settings.simTime));
            mtt.SetResolution(g.cellSize);
            mtt.SetNumLat(settings.numLat);
            mtt.SetNumVert(settings.numVert);
            mtt.SetIgnitionPoint(fires[k].x, fires[k].y);
            if (!settings.barrierFile.empty()) {
                mtt.SetFillBarriers(settings.fillBarriers ? 1 : 0);
                mtt.SetBarriers(settings.barrierFile.c_str());
            }
            mtt.SetSpotProbability(settings.spotProbability);
            mtt.SetSpotDelay(settings.spotDelay);
            mtt.SetNumProcessors(1);
            mtt.SetStartProcessor(t);
            // Modulo 2^32, so a seed near the top of its range and a long list stay defined.
            mtt.SetSpottingSeed(
                static_cast<int>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(fires[k].seedOffset)));
            if (const int launched = mtt.LaunchMTTQuick(); launched != 1) {
                // On a cell that cannot burn (no spread, or a barrier): a fire that burned nothing.
                if (launched == trevasse::ErrIgnitionNotBurnable ||
                    launched == trevasse::ErrNoIgnitionPoint) {
                    acres[k] = 0;
                    ++unburnable;
                } else if (!failed.exchange(true)) {
                    failure = "Fire " + std::to_string(k) +
                              (fires[k].line > 0 ? " (line " + std::to_string(fires[k].line) + ")" : "") +
                              " failed: " + mtt.CommandFileError(launched);
                }
                ++ended;
                continue;
            }
            const int32_t* burnedCells = mtt.GetBurnedCells();
            const long burned = mtt.GetNumBurnedCells();
            for (long i = 0; i < burned; ++i)
                std::atomic_ref<int32_t>(counts[static_cast<size_t>(burnedCells[i])])
                    .fetch_add(1, std::memory_order_relaxed);
            acres[k] = burned * cellAcres;
            if (perimeters)
                AddPerimeter(outlines[static_cast<size_t>(t)], mtt.GetFirePerimeter(static_cast<int>(k)),
                             static_cast<int>(k));
            settled += burned;
            ++completed;
            ++ended;
        }
    }
    if (runner::Interrupted().load()) {
        runner::Say("Interrupted: nothing written.");
        return runner::ExitInterrupted;
    }
    if (failed.load()) {
        runner::Say(failure + "; nothing written.");
        return runner::ExitFailed;
    }
    std::atomic<int> finished{0};
    progress->Phase("writing the outputs", 0.95, 1.0, [&] { return finished.load() / 3.0; });
    const double loopSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
    // Every fire run counts, those that burned nothing too, so a part of a list counts its lines of
    // firesizes.csv and the parts merge exactly (count = rint(probability x fires), whole below 2^23
    // fires). The quotient is rounded once, from double to float.
    std::vector<float> probability(cells, 0.0f);
    for (size_t i = 0; i < cells; ++i)
        probability[i] = static_cast<float>(static_cast<double>(counts[i]) / static_cast<double>(n));
    const long burnedNothing = unburnable.load();
    const std::string unburnableText =
        burnedNothing == 0 ? "none lay on a cell that cannot burn"
                           : std::to_string(burnedNothing) +
                                 " on a cell that cannot burn burned nothing (size 0 in firesizes.csv)";
    char report[480];
    std::snprintf(
        report, sizeof report,
        "Random ignitions: %ld fires, %ld completed, %d threads; fire behaviour %.2f s, fires %.2f s "
        "(%.0f nodes settled per second)\n"
        "Burn probability: a cell's burns / %ld fires, every fire run counted; %s; %ld outside the "
        "analysis area skipped, not counted\n",
        n, completed.load(), threads, behaviourSeconds, loopSeconds,
        settled.load() / std::max(loopSeconds, 1e-9), n, unburnableText.c_str(), outside);
    progress->Report(report);
    bool ok = runner::WriteGeoTiffGrid(files.Add("burnprobability.tif").string(), probability.data(), g,
                                       GDT_Float32);
    ++finished;
    std::ofstream sizes(files.Add("firesizes.csv"), std::ios::binary);
    sizes << "FIRE_NUM, XStart, YStart, FireSize Acres, FireSize Ha\r\n";
    for (long k = 0; k < n; ++k) {
        char line[256];
        std::snprintf(line, sizeof line, "%ld, %f, %f, %f, %f\r\n", k, fires[k].x, fires[k].y, acres[k],
                      acres[k] * 0.404686);
        sizes << line;
    }
    sizes.close();
    ok &= static_cast<bool>(sizes);
    ++finished;
    if (perimeters) {
        LineSet all;
        for (const LineSet& s : outlines) {
            all.lines.insert(all.lines.end(), s.lines.begin(), s.lines.end());
            all.numbers.insert(all.numbers.end(), s.numbers.begin(), s.numbers.end());
        }
        ok = ok && !runner::Interrupted().load() &&
             WriteLines(files.Add("perimeters.shp").string(), all, g.wkt, "Fire");
    }
    if (runner::Interrupted().load())
        return runner::InterruptedWhileWriting();
    if (!ok) {
        runner::Say("Cannot write the outputs to " + files.Folder().string());
        return 1;
    }
    files.Keep();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    runner::CommandLine line("trevasse-run", UsageText);
    line.Option("--area", 4)
        .Option("--tom")
        .Option("--random", 1)
        .Option("--fires", 1)
        .Option("--threads", 1);
    line.Option("--seed", 1).Option("--perimeters");
    switch (line.Read(argc, argv, 3, 3)) {
    case runner::CommandLine::Help:
        return Help();
    case runner::CommandLine::Wrong:
        return runner::ExitUsage;
    case runner::CommandLine::Go:
        break;
    }
    double area[4];
    const bool hasArea = line.Has("--area");
    if (hasArea && !line.Area("--area", area))
        return runner::ExitUsage;
    const bool tom = line.Has("--tom"), random = line.Has("--random") || line.Has("--fires");
    if (line.Has("--random") && line.Has("--fires"))
        return line.Refuse("--random and --fires exclude one another: random ignitions or the fire list");
    if (tom && random)
        return line.Refuse(std::string("--tom and ") + (line.Has("--random") ? "--random" : "--fires") +
                           " exclude one another: a treatment run has the inputs file's ignitions");
    for (const char* randomOnly : {"--perimeters", "--threads"})
        if (line.Has(randomOnly) && !random)
            return line.Refuse(std::string(randomOnly) +
                               " is for random mode (--random N or --fires FILE); a single run uses "
                               "NUMBER_PROCESSORS and writes its one perimeter");
    long randomCount = 0, threads = 0, seed = 1;
    // The run sheet's count of random ignitions.
    if (line.Has("--random") && !line.WholeNumber("--random", trevasse::MinRandomIgnitions,
                                                  trevasse::MaxRandomIgnitions, randomCount))
        return runner::ExitUsage;
    if (line.Has("--threads") && !line.WholeNumber("--threads", 1, 1024, threads))
        return runner::ExitUsage;
    // Fire k of a random run uses the seed plus k: kept well inside an int.
    if (line.Has("--seed") && !line.WholeNumber("--seed", -1000000000, 1000000000, seed))
        return runner::ExitUsage;
    const std::string fireList = line.Has("--fires") ? line.Value("--fires") : "";
    const std::vector<std::string>& positional = line.Positional();
    GDALAllRegister();
    runner::CatchInterrupts();
    runner::Outputs files(positional[2]);
    if (random)
        return RandomRun(positional[0], positional[1], files, hasArea ? area : nullptr, randomCount, fireList,
                         static_cast<int>(threads), static_cast<int>(seed), line.Has("--perimeters"));
    return SingleRun(positional[0], positional[1], files, tom, hasArea ? area : nullptr,
                     static_cast<int>(seed), line.Has("--seed"));
}
