// spatialzelom-run: runs a fire-effects inputs file and writes the results.
//
//   spatialzelom-run INPUTS OUTPUT_FOLDER [THREADS]
//
// Writes one GeoTIFF per selected output, named by its keyword (ZELOM_TOTAL_CO2.tif; Float32, the
// fuelbed raster's projection, -9999 no data), statistics.csv and warnings.log; prints the run time.
#include "engines/spatialzelom/SpatialZelom.h"
#include "tools/common/GeoTiffGrid.h"
#include "tools/common/RunnerTerminal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gdal_priv.h>

namespace {

const char* UsageLine = "usage: spatialzelom-run INPUTS OUTPUT_FOLDER [THREADS]\n";

int Help() {
    std::printf(
        "%s\n"
        "Fire effects: fuel consumption, emissions, carbon and mineral soil exposed for every cell\n"
        "of a fuelbed raster, from the fuel moistures and the region and season of the burn.\n"
        "\n"
        "Arguments:\n"
        "  INPUTS         fire-effects inputs file (\"#SpatialZelom-Inputs-File-Version-1\")\n"
        "  OUTPUT_FOLDER  folder for the outputs; made when missing\n"
        "  THREADS        threads to use (default: all processors)\n"
        "\n"
        "Options:\n"
        "  --help         this text\n"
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
        "projection, -9999 no data), statistics.csv and warnings.log. The run time, the size, the\n"
        "outputs and the number of warnings go to standard output.\n"
        "\n"
        "%s",
        UsageLine, runner::HelpTail);
    return runner::ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Help();
    if (argc < 3 || argc > 4 || argv[1][0] == '-') {
        std::fprintf(stderr, "%sTry spatialzelom-run --help.\n", UsageLine);
        return runner::ExitUsage;
    }
    GDALAllRegister();
    const std::filesystem::path out(argv[2]);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    runner::CatchInterrupts();
    CSpatialZelom engine;
    if (argc == 4)
        engine.SetThreadCount(std::atoi(argv[3]));
    const auto start = std::chrono::steady_clock::now();
    int rc = engine.LoadInputsFile(argv[1]);
    if (rc == SPATIALZELOM_OK) {
        runner::Progress progress([&] { return engine.GetProgress(); }, [&] { engine.CancelSpatialZelom(); });
        rc = engine.RunSpatialZelom();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (runner::Interrupted().load()) {
        std::fprintf(stderr, "Interrupted: nothing written.\n");
        return runner::ExitInterrupted;
    }
    if (rc != SPATIALZELOM_OK) {
        std::fprintf(stderr, "%s\n", engine.GetErrorMessage(rc));
        return 1;
    }
    const runner::GridFrame frame =
        runner::FrameFromSouthWest(engine.GetNumberRows(), engine.GetNumberCols(), engine.GetWest(),
                                   engine.GetSouth(), engine.GetResolution(), engine.GetProjection());
    int written = 0;
    runner::OutputFiles files;
    for (int code = 0; code < SPATIALZELOM_OUTPUT_CODES; ++code) {
        const float* grid = engine.GetOutputLayer(code);
        if (!grid)
            continue;
        if (runner::Interrupted().load()) {
            std::fprintf(stderr, "Interrupted: the outputs begun are removed.\n");
            return runner::ExitInterrupted;
        }
        const std::string path =
            files.Add(out / (std::string(CSpatialZelom::GetOutputKeyword(code)) + ".tif")).string();
        if (!runner::WriteGeoTiffGrid(path, grid, frame, GDT_Float32)) {
            std::fprintf(stderr, "Unable to write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    for (const auto& [name, csv] : {std::pair{"statistics.csv", true}, std::pair{"warnings.log", false}}) {
        const std::string path = files.Add(out / name).string();
        rc = csv ? engine.WriteStatisticsCSV(path.c_str()) : engine.WriteWarningsLogFile(path.c_str());
        if (rc != SPATIALZELOM_OK) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), engine.GetErrorMessage(rc));
            return 1;
        }
    }
    std::printf("run %.3f s, %d x %d cells, %d outputs, %d warnings\n", seconds, engine.GetNumberRows(),
                engine.GetNumberCols(), written, engine.GetWarningCount());
    files.Keep();
    return runner::ExitOk;
}
