// vantrel-run: runs a fire-growth inputs file over a landscape and writes the results.
//
//   vantrel-run LANDSCAPE INPUTS OUTPUT_FOLDER
//
// Writes arrival.tif, flamelength.tif, ros.tif, intensity.tif, heatarea.tif, spreaddir.tif,
// crownfire.tif, reaction.tif and ignition.tif (GeoTIFF, the landscape's projection, -9999 no
// data), perimeters.shp and spots.csv; prints the run time, the fires, the spot fires and the seed.
#include "engines/vantrel/Vantrel.h"
#include "tools/common/GeoTiffGrid.h"
#include "tools/common/RunnerTerminal.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace {

const char* UsageLine = "usage: vantrel-run LANDSCAPE INPUTS OUTPUT_FOLDER\n";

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
        "  --help         this text\n"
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
        "spreaddir.tif, crownfire.tif, reaction.tif and ignition.tif (GeoTIFF, the landscape's\n"
        "projection, -9999 no data), perimeters.shp and spots.csv. The run time, the fires, the spot\n"
        "fires and the spotting seed go to standard output.\n"
        "\n"
        "%s",
        UsageLine, runner::HelpTail);
    return runner::ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Help();
    if (argc != 4 || argv[1][0] == '-') {
        std::fprintf(stderr, "%sTry vantrel-run --help.\n", UsageLine);
        return runner::ExitUsage;
    }
    GDALAllRegister();
    const std::filesystem::path out(argv[3]);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    runner::CatchInterrupts();
    CVantrel engine;
    if (!engine.SetLandscapeFile(argv[1])) {
        std::fprintf(stderr, "Error loading landscape file for Vantrel.\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    int rc = engine.LoadVantrelInputs(argv[2]);
    if (rc == VANTREL_OK) {
        runner::Progress progress([&] { return engine.GetVantrelProgress(); },
                                  [&] { engine.CancelVantrel(); });
        rc = engine.LaunchVantrel();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (runner::Interrupted().load()) {
        std::fprintf(stderr, "Interrupted: nothing written.\n");
        return runner::ExitInterrupted;
    }
    if (rc != VANTREL_OK) {
        std::fprintf(stderr, "%s\n", engine.CommandFileError(rc));
        return 1;
    }
    if (const char* warnings = engine.GetRunWarnings(); warnings && *warnings)
        std::fprintf(stderr, "Warning: %s", warnings);
    // The landscape's projection: a .prj beside it, else what GDAL reads from the file.
    std::string wkt;
    {
        std::filesystem::path prj = std::filesystem::path(argv[1]).replace_extension(".prj");
        OGRSpatialReference srs;
        if (std::filesystem::exists(prj) && srs.SetFromUserInput(prj.c_str()) == OGRERR_NONE) {
            char* text = nullptr;
            if (srs.exportToWkt(&text) == OGRERR_NONE && text)
                wkt = text;
            CPLFree(text);
        } else if (std::unique_ptr<GDALDataset> ds(GDALDataset::Open(argv[1], GDAL_OF_RASTER)); ds) {
            if (const char* p = ds->GetProjectionRef())
                wkt = p;
        }
    }
    const std::pair<const char*, double*> grids[] = {{"arrival.tif", engine.GetArrivalTimeGrid()},
                                                     {"flamelength.tif", engine.GetFlameLengthGrid()},
                                                     {"ros.tif", engine.GetRateOfSpreadGrid()},
                                                     {"intensity.tif", engine.GetFireLineIntensityGrid()},
                                                     {"heatarea.tif", engine.GetHeatPerUnitAreaGrid()},
                                                     {"spreaddir.tif", engine.GetSpreadDirectionGrid()},
                                                     {"crownfire.tif", engine.GetCrownFireActivityGrid()},
                                                     {"reaction.tif", engine.GetReactionIntensityGrid()},
                                                     {"ignition.tif", engine.GetIgnitionGrid()}};
    const runner::GridFrame frame =
        runner::FrameFromSouthWest(engine.GetNumRows(), engine.GetNumCols(), engine.GetWest(),
                                   engine.GetSouth(), engine.GetResolution(), wkt);
    bool ok = true;
    runner::OutputFiles files;
    for (const auto& [name, cells] : grids)
        ok = ok && !runner::Interrupted().load() &&
             runner::WriteGeoTiffGrid(files.Add(out / name).string(), cells, frame, GDT_Float64);
    ok = ok && engine.WritePerimetersShapeFile(files.Add(out / "perimeters.shp").c_str()) == VANTREL_OK;
    ok = ok && engine.WriteSpotDataFile(files.Add(out / "spots.csv").c_str()) == VANTREL_OK;
    if (runner::Interrupted().load()) {
        std::fprintf(stderr, "Interrupted: the outputs begun are removed.\n");
        return runner::ExitInterrupted;
    }
    std::printf("%.2f s, %d fires, %d spot fires, %d vertices, seed %d\n", seconds,
                engine.GetNumCurrentFires(), engine.GetNumSpotFiresCreated(), engine.GetTotalVertices(),
                engine.GetSpottingSeedUsed());
    if (!ok) {
        std::fprintf(stderr, "Cannot write the outputs to %s\n", argv[3]);
        return runner::ExitFailed;
    }
    files.Keep();
    return runner::ExitOk;
}
