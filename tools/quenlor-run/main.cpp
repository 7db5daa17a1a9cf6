// quenlor-run (--help tells all): runs a basic-run inputs file against a landscape and writes every output
// the launch produced as a GeoTIFF named after its keyword (FLAMELENGTH.tif, ...), each band with its keyword
// as description and its unit. Reports the read, launch and write times.
//
//   quenlor-run [--area EAST WEST NORTH SOUTH] [--compress none|deflate|zstd] LANDSCAPE INPUTS
//               OUTPUT_FOLDER
#include "base/TextLines.h"
#include "engines/firescience/RegularInput.h"
#include "engines/quenlor/Quenlor.h"
#include "platform/core/OpenMpWait.h"
#include "tools/common/RunnerStart.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cpl_conv.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>

namespace {

const char* SlotNames[QUENLOR_NUM_OUTPUTS] = {
    "FLAMELENGTH",     "SPREADRATE",       "INTENSITY",           "HEATAREA",      "CROWNSTATE",
    "SOLARRADIATION",  "FUELMOISTURE1",    "FUELMOISTURE10",      "MIDFLAME",      "HORIZRATE",
    "MAXSPREADDIR",    "ELLIPSEDIM_A",     "ELLIPSEDIM_B",        "ELLIPSEDIM_C",  "MAXSPOT",
    "FUELMOISTURE100", "FUELMOISTURE1000", "CROWNFRACTIONBURNED", "TORCHINGINDEX", "CROWNINGINDEX",
    "MAXSPOT_DIR",     "MAXSPOT_DX",       "WINDDIRGRID",         "WINDSPEEDGRID"};

const char* SlotUnits[QUENLOR_NUM_OUTPUTS] = {
    "m",        "m/min",    "kW/m",    "kJ/m2", "class",   "W/m2",  "fraction",       "fraction",
    "mi/h",     "m/min",    "radians", "m/min", "m/min",   "m/min", "m + radians/10", "fraction",
    "fraction", "fraction", "mi/h",    "mi/h",  "degrees", "m",     "degrees",        "mi/h"};

const char* UsageLine = "usage: quenlor-run [--area EAST WEST NORTH SOUTH] [--compress none|deflate|zstd] "
                        "LANDSCAPE INPUTS OUTPUT_FOLDER\n";

int Help() {
    std::printf(
        "%s\n"
        "Basic fire behaviour: computes the fire of every cell of a landscape under one set of fuel\n"
        "moistures and winds, and writes each output as a GeoTIFF.\n"
        "\n"
        "Arguments:\n"
        "  LANDSCAPE      landscape file (.lcp, or a GeoTIFF landscape)\n"
        "  INPUTS         basic-run inputs file (\"Quenlor-Inputs-File-Version-1\")\n"
        "  OUTPUT_FOLDER  folder for the outputs; made when missing\n"
        "\n"
        "Options:\n"
        "  --area EAST WEST NORTH SOUTH  compute only this analysis area (map units of the landscape)\n"
        "  --compress none|deflate|zstd  GeoTIFF compression (default zstd)\n"
        "  -h, --help                    this text\n"
        "\n"
        "Inputs keywords: FUEL_MOISTURES_DATA (a count, then one line per fuel model: model, 1-h,\n"
        "10-h, 100-h, live herbaceous and live woody moisture in percent), WIND_SPEED, WIND_DIRECTION,\n"
        "WIND_SPEED_UNITS, FOLIAR_MOISTURE_CONTENT, CROWN_FIRE_METHOD, NUMBER_PROCESSORS, the weather\n"
        "and conditioning keywords (RAWS, WEATHER_DATA, WIND_DATA, ...), GRIDDED_WINDS_* for terrain\n"
        "winds or wind grids, and the outputs between #SELECTED QUENLOR OUTPUTS and\n"
        "#END SELECTED QUENLOR OUTPUTS. The program writes the same file for a basic run; the sample\n"
        "basic.input beside the sample landscape (share/quenlor6/samples) is a worked example.\n"
        "\n"
        "Outputs: one GeoTIFF per selected output, named by its keyword (FLAMELENGTH.tif m,\n"
        "SPREADRATE.tif m/min, INTENSITY.tif kW/m, HEATAREA.tif kJ/m2, CROWNSTATE.tif,\n"
        "MIDFLAME.tif mi/h, WINDSPEEDGRID.tif, WINDDIRGRID.tif, ...): Float32, the landscape's\n"
        "projection, -9999 no data, each band described by its keyword with its unit. The read,\n"
        "launch and write times and the files written go to standard output; warnings (such as\n"
        "terrain winds short of their tolerance, or a line of the inputs file no engine reads, with\n"
        "its number) to standard error.\n"
        "\n"
        "%s",
        UsageLine, runner::HelpTail);
    return runner::ExitOk;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// NUMBER_PROCESSORS of the inputs file, for the writing; 1 when absent. The last line, as the engine
// reads a setting given twice.
int ProcessorsOf(const std::string& inputs) {
    // Only a regular file: a FIFO would hold the open for ever; the engine's load says why.
    std::ifstream in;
    firescience::OpenRegularInput(in, inputs, std::ios::in);
    std::ostringstream text;
    text << in.rdbuf();
    int processors = 1;
    for (const std::string& line : base::SplitTextLines(text.str()))
        if (line.rfind("NUMBER_PROCESSORS:", 0) == 0)
            processors = std::clamp(std::atoi(line.c_str() + 18), 1, 256);
    return processors;
}

struct Grid {
    int slot = 0;
    const float* cells = nullptr;
    int rows = 0, cols = 0;
    double west = 0, north = 0, cellSize = 0;
};

// Tiled; with `threads` above 1 the tiles compress on that many threads.
bool WriteGrid(const std::string& path, const Grid& grid, const char* wkt, const std::string& compress,
               int threads) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return false;
    char** options = nullptr;
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", "256");
    options = CSLSetNameValue(options, "BLOCKYSIZE", "256");
    if (compress != "none") {
        options = CSLSetNameValue(options, "COMPRESS", compress == "zstd" ? "ZSTD" : "DEFLATE");
        if (compress == "zstd")
            options = CSLSetNameValue(options, "ZSTD_LEVEL", "1");
        if (threads > 1)
            options = CSLSetNameValue(options, "NUM_THREADS", std::to_string(threads).c_str());
    }
    GDALDataset* ds = driver->Create(path.c_str(), grid.cols, grid.rows, 1, GDT_Float32, options);
    CSLDestroy(options);
    if (!ds)
        return false;
    double gt[6] = {grid.west, grid.cellSize, 0, grid.north, 0, -grid.cellSize};
    ds->SetGeoTransform(gt);
    if (wkt && *wkt)
        ds->SetProjection(wkt);
    GDALRasterBand* band = ds->GetRasterBand(1);
    band->SetNoDataValue(-9999);
    band->SetDescription(SlotNames[grid.slot]);
    band->SetUnitType(SlotUnits[grid.slot]);
    // Tile by tile straight to the file: the block cache would otherwise hold a copy of the grid.
    int tileCols = 0, tileRows = 0;
    band->GetBlockSize(&tileCols, &tileRows);
    std::vector<float> tile(static_cast<size_t>(tileCols) * tileRows);
    bool ok = true;
    for (int ty = 0; ok && ty * tileRows < grid.rows; ++ty)
        for (int tx = 0; ok && tx * tileCols < grid.cols; ++tx) {
            const int w = std::min(tileCols, grid.cols - tx * tileCols);
            const int h = std::min(tileRows, grid.rows - ty * tileRows);
            if (w < tileCols || h < tileRows)
                std::fill(tile.begin(), tile.end(), -9999.0f);
            for (int r = 0; r < h; ++r) {
                const float* from = grid.cells + static_cast<size_t>(ty * tileRows + r) * grid.cols +
                                    static_cast<size_t>(tx) * tileCols;
                std::copy(from, from + w, tile.begin() + static_cast<ptrdiff_t>(r) * tileCols);
            }
            ok = band->WriteBlock(tx, ty, tile.data()) == CE_None;
        }
    // Closing flushes the last tiles; a failure there shows in this thread's error state.
    CPLErrorReset();
    GDALClose(ds);
    ok = ok && CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    runner::CommandLine line("quenlor-run", UsageLine);
    line.Option("--area", 4).Option("--compress", 1);
    switch (line.Read(argc, argv, 3, 3)) {
    case runner::CommandLine::Help:
        return Help();
    case runner::CommandLine::Wrong:
        return runner::ExitUsage;
    case runner::CommandLine::Go:
        break;
    }
    double area[4] = {0, 0, 0, 0};
    const bool hasArea = line.Has("--area");
    if (hasArea && !line.Area("--area", area))
        return runner::ExitUsage;
    // ZSTD at its fastest level writes faster than DEFLATE and keeps the files about as small.
    const std::string compress = line.Has("--compress") ? line.Value("--compress") : "zstd";
    if (compress != "none" && compress != "deflate" && compress != "zstd")
        return line.Refuse("--compress takes none, deflate or zstd, not \"" + compress + "\"");
    const std::string& landscape = line.Positional()[0];
    const std::string& inputs = line.Positional()[1];
    runner::Outputs files(line.Positional()[2]);
    const std::filesystem::path& folder = files.Folder();

    // Only the drivers of the run's own files: registering every driver touches megabytes of code the
    // run never uses. The engine registers the others itself when a file needs them.
    GDALRegister_GTiff();
    GDALRegister_AAIGrid();
    // Blocks go to the file as they fill rather than piling up in the cache.
    CPLSetConfigOption("GDAL_CACHEMAX", "16");
    CQuenlor engine;
    engine.SetUseDiskForLCP(0);
    engine.ResetQuenlorProgress();
    // The inputs first: the landscape is then read with the run's processor count.
    int rc = QUENLOR_OK;
    if (hasArea && (rc = engine.SetAnalysisArea(area[0], area[1], area[2], area[3])) != QUENLOR_OK) {
        runner::Say(engine.CommandFileError(rc));
        return 1;
    }
    if ((rc = engine.CommandFileLoad(inputs.c_str())) != QUENLOR_OK) {
        runner::SayFailure(engine.CommandFileError(rc), engine.GetRunWarnings());
        return 1;
    }
    // The run's phases and their shares of the whole: reading, the launch, writing.
    std::optional<runner::Progress> progress(std::in_place);
    progress->Phase("reading the landscape", 0.0, 0.1);
    auto start = std::chrono::steady_clock::now();
    rc = engine.SetLandscapeFile(landscape.c_str());
    if (rc != QUENLOR_OK) {
        progress.reset();
        runner::SayFailure(engine.CommandFileError(rc), engine.GetRunWarnings());
        return 1;
    }
    if (!files.MakeFolder())
        return 1;
    progress->Report("Read: " + Seconds(SecondsSince(start)) + "\n");
    start = std::chrono::steady_clock::now();
    runner::CatchInterrupts();
    progress->Phase(
        [&engine]() -> std::string {
            switch (engine.GetRunState()) {
            case QuenlorGriddedWinds:
                return "winds";
            case QuenlorFuelConditioning:
                return "fuel conditioning";
            case QuenlorFireBehavior:
                return "fire behaviour";
            default:
                return "loading the inputs";
            }
        },
        0.1, 0.9, [&] { return engine.QueryQuenlorProgress(); }, [&] { engine.CancelQuenlor(); });
    rc = engine.LaunchQuenlor(0);
    const double seconds = SecondsSince(start);
    if (auto end = runner::LaunchEnd(rc == QUENLOR_OK, engine.CommandFileError(rc), engine.GetRunWarnings()))
        return *end;
    char report[128];
    std::snprintf(report, sizeof report, "Launch: %.3f s, %d rows x %d columns\n", seconds,
                  engine.GetNumRows(), engine.GetNumCols());
    progress->Report(report);
    if (const std::string warnings = runner::WarningLines(engine.GetRunWarnings()); !warnings.empty())
        progress->Report(warnings, stderr);
    // The writers' buffers then take the landscape's room rather than adding to the peak.
    engine.ReleaseLandscapeCells();

    std::vector<Grid> grids;
    for (int slot = 0; slot < QUENLOR_NUM_OUTPUTS; ++slot) {
        Grid g;
        g.slot = slot;
        g.cells = engine.GetOutputLayer(slot);
        if (!g.cells)
            continue;
        g.rows = engine.GetNumRows();
        g.cols = engine.GetNumCols();
        g.cellSize = engine.GetCellSize();
        g.west = engine.GetWest();
        g.north = engine.GetNorth();
        if (slot == QUENLOR_WINDDIRGRID || slot == QUENLOR_WINDSPEEDGRID) {
            double south = 0;
            g.rows = engine.GetNumWindRows();
            g.cols = engine.GetNumWindCols();
            g.cellSize = engine.GetWindsResolution();
            engine.GetWindCorners(&g.west, &south);
            g.north = south + g.rows * g.cellSize;
        }
        grids.push_back(g);
    }

    // Files side by side on the run's processors. A file compresses on its writer's thread: handing
    // tiles to GDAL's compression threads costs more than it gains until a file has four or more
    // processors to itself.
    start = std::chrono::steady_clock::now();
    const int processors = ProcessorsOf(inputs);
    const int writers = std::max(1, std::min(processors, static_cast<int>(grids.size())));
    const int share = processors / writers;
    const int threadsPerFile = share >= 4 ? share : 1;
    const std::string wkt = engine.GetProjectionString();
    std::atomic<size_t> next{0};
    std::vector<char> written(grids.size(), 0);
    for (const Grid& g : grids)
        files.Add(std::string(SlotNames[g.slot]) + ".tif");
    std::atomic<size_t> finished{0};
    progress->Phase("writing the outputs", 0.9, 1.0,
                    [&] { return static_cast<double>(finished.load()) / std::max<size_t>(grids.size(), 1); });
    auto writeFiles = [&] {
        for (size_t i = next++; i < grids.size() && !runner::Interrupted().load(); i = next++) {
            const std::string path = (folder / (std::string(SlotNames[grids[i].slot]) + ".tif")).string();
            written[i] = WriteGrid(path, grids[i], wkt.c_str(), compress, threadsPerFile);
            ++finished;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < writers; ++t)
        pool.emplace_back(writeFiles);
    writeFiles();
    for (std::thread& t : pool)
        t.join();
    progress.reset();
    if (runner::Interrupted().load())
        return runner::InterruptedWhileWriting();
    for (size_t i = 0; i < grids.size(); ++i) {
        const std::string path = (folder / (std::string(SlotNames[grids[i].slot]) + ".tif")).string();
        if (!written[i]) {
            runner::Say("Cannot write " + path);
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    std::printf("Write: %.3f s, %zu output grids written\n", SecondsSince(start), grids.size());
    // Every file is closed and checked and the report flushed: the process ends here rather than
    // freeing grids and unloading drivers piece by piece, which the system does at once.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return 1;
    files.Keep();
    std::_Exit(0);
}
