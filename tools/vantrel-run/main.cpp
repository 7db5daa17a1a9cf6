// vantrel-run: runs a fire-growth inputs file over a landscape and writes the results.
//
//   vantrel-run LANDSCAPE INPUTS OUTPUT_FOLDER
//
// Writes arrival.tif, flamelength.tif, ros.tif, intensity.tif, heatarea.tif, spreaddir.tif,
// reaction.tif (Float32), crownfire.tif and ignition.tif (Int16; GeoTIFF, the landscape's projection,
// -9999 no data), perimeters.shp and spots.csv; prints the run time, the fires, the spot fires and the
// seed.
#include "engines/firescience/RegularInput.h"
#include "engines/inputs/Errors.h"
#include "engines/vantrel/Vantrel.h"
#include "platform/core/OpenMpWait.h"
#include "tools/common/GeoTiffGrid.h"
#include "tools/common/RunnerStart.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace {

// Ends with its own newline, so the extra \n after the first %s in Help leaves a blank line below
// it.
const char* UsageLine = "usage: vantrel-run LANDSCAPE INPUTS OUTPUT_FOLDER\n";

// Returns the exit code so that main can pass it straight on. The whole text is a printf format:
// its two %s take UsageLine and then HelpTail, and a literal percent sign added to it would have
// to be doubled.
int Help() {
    std::printf(
        "%s\n"
        "Fire growth: grows fires from their ignitions over the burn periods of a weather stream and\n"
        "writes the arrival time and fire behaviour of every cell the fires reached, the perimeters\n"
        "and the spot fires.\n"
        "\n"
        "Arguments:\n"
        "  LANDSCAPE      landscape file (.lcp, or a GeoTIFF landscape)\n"
        "  INPUTS         fire-growth inputs file (\"Vantrel-Inputs-File-Version-1\")\n"
        "  OUTPUT_FOLDER  folder for the outputs; made when missing\n"
        "\n"
        "Options:\n"
        "  -h, --help     this text\n"
        "\n"
        "Inputs keywords: FUEL_MOISTURES_DATA, the weather stream (RAWS_UNITS, RAWS_ELEVATION, RAWS and\n"
        "its hourly records), VANTREL_BURN_PERIODS (a count, then month, day, start and end hhmm),\n"
        "VANTREL_START_TIME and VANTREL_END_TIME (month day hhmm), VANTREL_TIMESTEP,\n"
        "VANTREL_DISTANCE_RES, VANTREL_PERIMETER_RES, VANTREL_SPOT_* and VANTREL_MINIMUM_SPOT_DISTANCE,\n"
        "VANTREL_ACCELERATION_ON, VANTREL_IGNITION_FILE and VANTREL_BARRIER_FILE (any vector file GDAL\n"
        "reads; relative names are beside the inputs file), VANTREL_FILL_BARRIERS,\n"
        "FOLIAR_MOISTURE_CONTENT, CROWN_FIRE_METHOD, NUMBER_PROCESSORS. The program writes the same\n"
        "file for a growth run; the sample fire-growth.input beside the sample landscape\n"
        "(share/quenlor6/samples) is a worked example.\n"
        "\n"
        "Outputs: arrival.tif (minutes), flamelength.tif, ros.tif, intensity.tif, heatarea.tif,\n"
        "spreaddir.tif and reaction.tif (Float32), crownfire.tif and ignition.tif (Int16; GeoTIFF, the\n"
        "landscape's projection, -9999 no data), perimeters.shp and spots.csv. The run time, the fires,\n"
        "the spot fires and the spotting seed go to standard output.\n"
        "\n"
        "%s",
        UsageLine, runner::HelpTail);
    return runner::ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    runner::CommandLine line("vantrel-run", UsageLine);
    // Go is the one case that leaves the switch, and the indexing of Positional() from 0 to 2
    // below relies on the 3, 3 asked for here.
    switch (line.Read(argc, argv, 3, 3)) {
    case runner::CommandLine::Help:
        return Help();
    case runner::CommandLine::Wrong:
        return runner::ExitUsage;
    case runner::CommandLine::Go:
        break;
    }
    const std::string landscape = line.Positional()[0], inputs = line.Positional()[1];
    // GDAL opens nothing until its drivers are registered, so this stands ahead of the engine's
    // reading and of GDALDataset::Open below.
    GDALAllRegister();
    runner::CatchInterrupts();
    runner::Outputs files(line.Positional()[2]);
    CVantrel engine;
    // The run's phases and their shares of the whole: reading, the growth, writing.
    runner::Progress progress;
    progress.Phase("reading the landscape", 0.0, 0.05);
    if (!engine.SetLandscapeFile(landscape.c_str())) {
        runner::Say(engine.CommandFileError(quenlor::ErrLandscapeRead));
        return runner::ExitFailed;
    }
    // The clock starts once the landscape is read, so the seconds printed cover loading the
    // inputs, making the folder and the growth, but neither the landscape nor the writing.
    const auto start = std::chrono::steady_clock::now();
    // rc carries the first failure onward: when the inputs don't load, the folder and the launch
    // are both skipped and LaunchEnd below gets the loading error.
    int rc = engine.LoadVantrelInputs(inputs.c_str());
    // The folder waits for inputs that load, so a bad inputs file leaves no new folder behind, yet
    // it comes before the growth, so a folder that can't be made doesn't cost a whole run.
    if (rc == VANTREL_OK && !files.MakeFolder())
        return runner::ExitFailed;
    if (rc == VANTREL_OK) {
        // Both callbacks hold the engine by reference. It is declared before progress and
        // therefore destroyed after it; keep that order.
        progress.Phase(
            "fire growth", 0.05, 0.85, [&] { return engine.GetVantrelProgress(); },
            [&] { engine.CancelVantrel(); });
        rc = engine.LaunchVantrel();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A value here is the exit code to stop with; an empty result lets the run go on to its
    // outputs.
    if (auto end = runner::LaunchEnd(rc == VANTREL_OK, engine.CommandFileError(rc), engine.GetRunWarnings()))
        return *end;
    // Warnings go to stderr, apart from the closing report line.
    if (const std::string warnings = runner::WarningLines(engine.GetRunWarnings()); !warnings.empty())
        progress.Report(warnings, stderr);
    // The landscape's projection: a .prj beside it, else what GDAL reads from the file. Both were
    // regular files when the engine read them; a FIFO put there since is not waited on.
    std::string wkt;
    // When this check names a problem, wkt stays empty and the grids are still written, without a
    // projection.
    if (firescience::NotRegularWithSideFiles(landscape).empty()) {
        std::filesystem::path prj = std::filesystem::path(landscape).replace_extension(".prj");
        OGRSpatialReference srs;
        std::error_code ec;
        // For fire.lcp this looks for fire.prj. A missing or unparsable .prj falls through to
        // GDAL's reading of the landscape; one that parses settles the choice, even if its export
        // to WKT then fails.
        if (std::filesystem::is_regular_file(prj, ec) && srs.SetFromUserInput(prj.c_str()) == OGRERR_NONE) {
            char* text = nullptr;
            if (srs.exportToWkt(&text) == OGRERR_NONE && text)
                wkt = text;
            // exportToWkt allocates the text and leaves freeing it to the caller, on failure too;
            // CPLFree accepts null.
            CPLFree(text);
        } else if (std::unique_ptr<GDALDataset> ds(GDALDataset::Open(landscape.c_str(), GDAL_OF_RASTER));
                   ds) {
            // The string belongs to the dataset, so it is copied into wkt before ds closes.
            if (const char* p = ds->GetProjectionRef())
                wkt = p;
        }
    }
    // Each grid strip by strip from the burned cells, in the type of its values: times, rates and
    // lengths as Float32, the classes as Int16.
    struct GridFile {
        const char* name;
        int grid;
        // True writes the grid as Int16 by way of a float buffer, false writes it as Float32
        // directly.
        bool classes;
    };
    const GridFile grids[] = {{"arrival.tif", CVantrel::ArrivalTimeGrid, false},
                              {"flamelength.tif", CVantrel::FlameLengthGrid, false},
                              {"ros.tif", CVantrel::RateOfSpreadGrid, false},
                              {"intensity.tif", CVantrel::FireLineIntensityGrid, false},
                              {"heatarea.tif", CVantrel::HeatPerUnitAreaGrid, false},
                              {"spreaddir.tif", CVantrel::SpreadDirectionGrid, false},
                              {"crownfire.tif", CVantrel::CrownFireActivityGrid, true},
                              {"reaction.tif", CVantrel::ReactionIntensityGrid, false},
                              {"ignition.tif", CVantrel::IgnitionGrid, true}};
    const runner::GridFrame frame =
        runner::FrameFromSouthWest(engine.GetNumRows(), engine.GetNumCols(), engine.GetWest(),
                                   engine.GetSouth(), engine.GetResolution(), wkt);
    bool ok = true;
    // Atomic so that the progress callback may read it from another thread while this one counts.
    std::atomic<int> finished{0};
    // The nine grids plus the perimeters and the spots make 11, so the first finished grid reports
    // 1/11, about 0.09 of this phase. Another output outside the table has to raise the 2.
    const int outputCount = static_cast<int>(std::size(grids)) + 2;
    progress.Phase("writing the outputs", 0.85, 1.0, [&] { return finished.load() / double(outputCount); });
    // Kept outside the loop so that the strips of the class grids reuse one allocation.
    std::vector<float> values;
    for (const GridFile& grid : grids) {
        // After a failure or an interrupt the remaining grids are skipped but still counted as
        // finished.
        if (ok && !runner::Interrupted().load()) {
            const std::string path = files.Add(grid.name).string();
            auto rowsOf = [&](int first, int count, float* to) {
                return engine.GetGridRows(grid.grid, first, count, to);
            };
            // GetGridRows fills floats only, so classes are fetched into values and then cast, 2.0
            // becoming 2. The no-data -9999 fits in an int16_t.
            if (grid.classes)
                ok = runner::WriteGeoTiffStrips<int16_t>(path, frame, [&](int first, int count, int16_t* to) {
                    // Widened before multiplying, so that a large strip can't overflow int.
                    values.resize(static_cast<size_t>(count) * frame.cols);
                    if (!rowsOf(first, count, values.data()))
                        return false;
                    std::transform(values.begin(), values.end(), to,
                                   [](float v) { return static_cast<int16_t>(v); });
                    return true;
                });
            else
                ok = runner::WriteGeoTiffStrips<float>(path, frame, rowsOf);
        }
        ++finished;
    }
    // Short-circuiting means that after a failed grid neither this file nor the next is added or
    // attempted.
    ok = ok && engine.WritePerimetersShapeFile(files.Add("perimeters.shp").c_str()) == VANTREL_OK;
    ++finished;
    ok = ok && engine.WriteSpotDataFile(files.Add("spots.csv").c_str()) == VANTREL_OK;
    // Tested before ok, so a run that was interrupted ends as interrupted even when a write also
    // failed.
    if (runner::Interrupted().load())
        return runner::InterruptedWhileWriting();
    char report[160];
    std::snprintf(report, sizeof report, "%.2f s, %d fires, %d spot fires, %d vertices, seed %d\n", seconds,
                  engine.GetNumCurrentFires(), engine.GetNumSpotFiresCreated(), engine.GetTotalVertices(),
                  engine.GetSpottingSeedUsed());
    progress.Report(report);
    if (!ok) {
        runner::Say("Cannot write the outputs to " + files.Folder().string());
        return runner::ExitFailed;
    }
    // Reached only when every output was written and no interrupt was seen; each earlier return
    // leaves without this call.
    files.Keep();
    return runner::ExitOk;
}
