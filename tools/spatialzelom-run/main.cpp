// spatialzelom-run: runs a fire-effects inputs file and writes the results.
//
//   spatialzelom-run [--threads N] INPUTS OUTPUT_FOLDER
//
// Writes one GeoTIFF per selected output, named by its keyword (ZELOM_TOTAL_CO2.tif; Float32, the
// fuelbed raster's projection, -9999 no data), statistics.csv and warnings.log; prints the run time.
#include "engines/spatialzelom/SpatialZelom.h"
#include "platform/core/OpenMpWait.h"
#include "tools/common/GeoTiffGrid.h"
#include "tools/common/RunnerStart.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gdal_priv.h>

namespace {

const char* UsageLine = "usage: spatialzelom-run [--threads N] INPUTS OUTPUT_FOLDER\n";

int Help() {
    // The whole text is one printf format: the first %s takes UsageLine and the last takes the
    // shared HelpTail, so a literal percent sign added to it must be doubled.
    std::printf(
        "%s\n"
        "Fire effects: fuel consumption, emissions, carbon and mineral soil exposed for every cell\n"
        "of a fuelbed raster, from the fuel moistures and the region and season of the burn.\n"
        "\n"
        "Arguments:\n"
        "  INPUTS         fire-effects inputs file (\"#SpatialZelom-Inputs-File-Version-1\")\n"
        "  OUTPUT_FOLDER  folder for the outputs; made when missing\n"
        "  THREADS        an optional third argument, the same as --threads THREADS (kept for older\n"
        "                 scripts; give one or the other)\n"
        "\n"
        "Options:\n"
        "  --threads N    threads to use (default: OMP_NUM_THREADS, else all processors)\n"
        "  -h, --help     this text\n"
        "\n"
        "Inputs keywords: FCCS_Layer_File and FCCS_Layer_Number (the fuelbed raster and its band),\n"
        "ZELOM_Fuelbeds_File (a fuelbeds table; its layout is in share/quenlor6/spatialzelom/README.md),\n"
        "ZELOM_Region, ZELOM_Season, ZELOM_10_Hour_FM, ZELOM_1000_Hour_FM, ZELOM_Duff_FM or the\n"
        "moisture rasters ZELOM_10_Hour_File, ZELOM_1000_Hour_File, ZELOM_Duff_File (with their\n"
        "_Layer_Number), ZELOM_Percent_Foliage_Branch_Consumed, ZELOM_Use_Expanded_Emissions,\n"
        "ZELOM_Use_Consumption_Equations, ZELOM_Duff_1000_Hour_x_3, ZELOM_10_Percent_Duff_Moisture,\n"
        "ZELOM_Moisture_Precision, ZELOM_Limiting_Shapefile, and one line \"KEYWORD:\" per output\n"
        "(ZELOM_TOTAL_FUEL_CONSUMED, ZELOM_TOTAL_PM25, ZELOM_MINERAL_SOIL_EXPOSED, ...). Relative names\n"
        "are beside the inputs file. The sample fire-effects.input beside the sample landscape\n"
        "(share/quenlor6/samples) is a worked example.\n"
        "\n"
        "Outputs: one GeoTIFF per selected output named by its keyword (Float32, the fuelbed raster's\n"
        "projection, -9999 no data, the band described by its keyword with its unit: lb/ac, t/ac,\n"
        "percent or in), statistics.csv and warnings.log. The run time, the size, the\n"
        "outputs and the number of warnings go to standard output.\n"
        "\n"
        "%s",
        UsageLine, runner::HelpTail);
    return runner::ExitOk;
}

} // namespace

// Arguments are checked in full before GDAL or the engine is touched. The engine then loads the
// inputs and hands its results to the write callback strip by strip, and the statistics and
// warnings files follow once the grids are closed.
int main(int argc, char** argv) {
    runner::CommandLine line("spatialzelom-run", UsageLine);
    line.Option("--threads", 1);
    // A third argument is the thread count of the runner's first form.
    switch (line.Read(argc, argv, 2, 3)) {
    case runner::CommandLine::Help:
        return Help();
    case runner::CommandLine::Wrong:
        return runner::ExitUsage;
    case runner::CommandLine::Go:
        break;
    }
    // Zero means that no count was given. Both ways of giving one accept 1 to 4096, so zero cannot
    // come from the user.
    long threads = 0;
    // The option and the third argument may not be combined: "--threads 4 INPUTS OUTPUT_FOLDER 8"
    // is refused, even if both numbers agree.
    if (line.Has("--threads") && line.Positional().size() == 3)
        return line.Refuse("the thread count is given twice; use --threads N alone");
    if (line.Has("--threads") && !line.WholeNumber("--threads", 1, 4096, threads))
        return runner::ExitUsage;
    if (line.Positional().size() == 3 &&
        !line.WholeNumber(line.Positional()[2], "THREADS (better --threads N)", 1, 4096, threads))
        return runner::ExitUsage;
    const std::string inputs = line.Positional()[0];
    GDALAllRegister();
    runner::CatchInterrupts();
    runner::Outputs files(line.Positional()[1]);
    CSpatialZelom engine;
    // Without a count the engine is left to its own default.
    if (threads > 0)
        engine.SetThreadCount(static_cast<int>(threads));
    // Each output's file is made at its first strip and written strip by strip as the run makes them.
    std::map<int, runner::GeoTiffStrips<float>> grids;
    // Keyed by output code like grids, so that a failure found later, at closing, can still name
    // its file.
    std::map<int, std::string> paths;
    // Path of a file that could not be opened, written or closed; empty while all is well. It is
    // the callback's way to tell main which file failed, since its return value carries just
    // success or failure.
    std::string failed;
    // Receives rowCount rows of one output, starting at firstRow. It captures the maps and the
    // engine by reference, so they must outlive the run.
    auto write = [&](int code, int firstRow, int rowCount, const float* values) {
        // try_emplace makes an unopened writer the first time a code appears and returns the
        // existing one afterwards, so fresh is true once per output and later strips go straight
        // to Write.
        auto [grid, fresh] = grids.try_emplace(code);
        if (fresh) {
            const std::string keyword = CSpatialZelom::GetOutputKeyword(code);
            paths[code] = files.Add(keyword + ".tif").string();
            // The frame is asked for here because the engine has its size and position from the
            // inputs, which are loaded by the time strips arrive.
            const runner::GridFrame frame =
                runner::FrameFromSouthWest(engine.GetNumberRows(), engine.GetNumberCols(), engine.GetWest(),
                                           engine.GetSouth(), engine.GetResolution(), engine.GetProjection());
            if (!grid->second.Open(paths[code], frame, {keyword, CSpatialZelom::GetOutputUnits(code)})) {
                failed = paths[code];
                return false;
            }
        }
        if (!grid->second.Write(firstRow, rowCount, values)) {
            failed = paths[code];
            return false;
        }
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    int rc = engine.LoadInputsFile(inputs.c_str());
    // The folder is made after the inputs load, so a refused inputs file leaves no new folder
    // behind.
    if (rc == SPATIALZELOM_OK && !files.MakeFolder())
        return runner::ExitFailed;
    // One phase: the grids are written as the effects are done.
    runner::Progress progress;
    // When loading failed the run is skipped and rc keeps the load error, which LaunchEnd reports
    // further down.
    if (rc == SPATIALZELOM_OK) {
        progress.Phase(
            [&engine]() -> std::string {
                // The label follows the engine's progress: 0.2 shows the fuelbeds being read, 0.5
                // the fire effects and 0.95 the statistics.
                const double f = engine.GetProgress();
                return f < 0.3   ? "reading the fuelbeds"
                       : f < 0.9 ? "fire effects, writing the grids"
                                 : "statistics";
            },
            0.0, 1.0, [&] { return engine.GetProgress(); }, [&] { engine.CancelSpatialZelom(); });
        rc = engine.RunSpatialZelomInStrips(write, runner::StripRows);
    }
    // Close stands first in the condition so that it runs for every grid; with the operands
    // swapped, an earlier failure would short-circuit it. The first failure recorded is the one
    // kept.
    for (auto& [code, grid] : grids)
        if (!grid.Close() && failed.empty())
            failed = paths[code];
    // Covers loading, the run and closing the grids, but not the two text files written below.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (runner::Interrupted().load() && !grids.empty())
        return runner::InterruptedWhileWriting();
    // Tested before rc, so that a failed write is reported with its file's path rather than
    // through the engine's error code.
    if (!failed.empty() && !runner::Interrupted().load()) {
        runner::Say("Unable to write " + failed);
        return runner::ExitFailed;
    }
    if (auto end = runner::LaunchEnd(rc == SPATIALZELOM_OK, engine.GetErrorMessage(rc)))
        return *end;
    // Counts the GeoTIFFs alone; statistics.csv and warnings.log are not in the reported number of
    // outputs.
    const int written = static_cast<int>(grids.size());
    // The flag beside each name picks the engine call that writes it. The statistics come first,
    // and a failure there ends the program before warnings.log is begun.
    for (const auto& [name, csv] : {std::pair{"statistics.csv", true}, std::pair{"warnings.log", false}}) {
        const std::string path = files.Add(name).string();
        rc = csv ? engine.WriteStatisticsCSV(path.c_str()) : engine.WriteWarningsLogFile(path.c_str());
        if (rc != SPATIALZELOM_OK) {
            runner::Say(path + ": " + engine.GetErrorMessage(rc));
            return runner::ExitFailed;
        }
    }
    char report[160];
    std::snprintf(report, sizeof report, "run %.3f s, %d x %d cells, %d outputs, %d warnings\n", seconds,
                  engine.GetNumberRows(), engine.GetNumberCols(), written, engine.GetWarningCount());
    progress.Report(report);
    // Reached when every grid and both text files are written; each failing or interrupted return
    // above leaves without this call.
    files.Keep();
    return runner::ExitOk;
}
