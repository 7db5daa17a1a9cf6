// quenlor-run: runs a basic-run inputs file against a landscape and writes every output the
// launch produced as a GeoTIFF named after its keyword (FLAMELENGTH.tif, ...).
//
//   quenlor-run [--area EAST WEST NORTH SOUTH] LANDSCAPE INPUTS OUTPUT_FOLDER
#include "engines/quenlor/Quenlor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace {

const char* SlotNames[QUENLOR_NUM_OUTPUTS] = {
    "FLAMELENGTH",     "SPREADRATE",       "INTENSITY",           "HEATAREA",      "CROWNSTATE",
    "SOLARRADIATION",  "FUELMOISTURE1",    "FUELMOISTURE10",      "MIDFLAME",      "HORIZRATE",
    "MAXSPREADDIR",    "ELLIPSEDIM_A",     "ELLIPSEDIM_B",        "ELLIPSEDIM_C",  "MAXSPOT",
    "FUELMOISTURE100", "FUELMOISTURE1000", "CROWNFRACTIONBURNED", "TORCHINGINDEX", "CROWNINGINDEX",
    "MAXSPOT_DIR",     "MAXSPOT_DX",       "WINDDIRGRID",         "WINDSPEEDGRID"};

int Usage() {
    std::fprintf(stderr,
                 "usage: quenlor-run [--area EAST WEST NORTH SOUTH] LANDSCAPE INPUTS OUTPUT_FOLDER\n");
    return 2;
}

bool ParseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end && end != text && *end == '\0';
}

bool WriteGrid(const std::string& path, const float* cells, int rows, int cols, double west, double north,
               double cellSize, const char* wkt) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return false;
    char** options = nullptr;
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    GDALDataset* ds = driver->Create(path.c_str(), cols, rows, 1, GDT_Float32, options);
    CSLDestroy(options);
    if (!ds)
        return false;
    double gt[6] = {west, cellSize, 0, north, 0, -cellSize};
    ds->SetGeoTransform(gt);
    if (wkt && *wkt)
        ds->SetProjection(wkt);
    GDALRasterBand* band = ds->GetRasterBand(1);
    band->SetNoDataValue(-9999);
    bool ok = band->RasterIO(GF_Write, 0, 0, cols, rows, const_cast<float*>(cells), cols, rows, GDT_Float32,
                             0, 0) == CE_None;
    GDALClose(ds);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool hasArea = false;
    double area[4] = {0, 0, 0, 0};
    if (!args.empty() && args[0] == "--area") {
        if (args.size() < 5)
            return Usage();
        for (int i = 0; i < 4; ++i)
            if (!ParseNumber(args[1 + i].c_str(), area[i]))
                return Usage();
        hasArea = true;
        args.erase(args.begin(), args.begin() + 5);
    }
    if (args.size() != 3)
        return Usage();
    const std::string& landscape = args[0];
    const std::string& inputs = args[1];
    const std::filesystem::path folder = args[2];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "Cannot create the output folder %s\n", folder.string().c_str());
        return 1;
    }

    GDALAllRegister();
    CQuenlor engine;
    engine.SetUseDiskForLCP(0);
    int rc = engine.SetLandscapeFile(landscape.c_str());
    if (rc != QUENLOR_OK) {
        std::fprintf(stderr, "%s\n", engine.CommandFileError(rc));
        return 1;
    }
    engine.ResetQuenlorProgress();
    if (hasArea && (rc = engine.SetAnalysisArea(area[0], area[1], area[2], area[3])) != QUENLOR_OK) {
        std::fprintf(stderr, "%s\n", engine.CommandFileError(rc));
        return 1;
    }
    if ((rc = engine.CommandFileLoad(inputs.c_str())) != QUENLOR_OK) {
        std::fprintf(stderr, "%s\n", engine.CommandFileError(rc));
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    rc = engine.LaunchQuenlor(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != QUENLOR_OK) {
        std::fprintf(stderr, "%s\n", engine.CommandFileError(rc));
        return 1;
    }
    std::printf("Launch: %.3f s, %d rows x %d columns\n", seconds, engine.GetNumRows(), engine.GetNumCols());

    int written = 0;
    for (int slot = 0; slot < QUENLOR_NUM_OUTPUTS; ++slot) {
        const float* cells = engine.GetOutputLayer(slot);
        if (!cells)
            continue;
        const bool wind = slot == QUENLOR_WINDDIRGRID || slot == QUENLOR_WINDSPEEDGRID;
        int rows = engine.GetNumRows(), cols = engine.GetNumCols();
        double cellSize = engine.GetCellSize(), west = engine.GetWest(), north = engine.GetNorth();
        if (wind) {
            double south = 0;
            rows = engine.GetNumWindRows();
            cols = engine.GetNumWindCols();
            cellSize = engine.GetWindsResolution();
            engine.GetWindCorners(&west, &south);
            north = south + rows * cellSize;
        }
        const std::string path = (folder / (std::string(SlotNames[slot]) + ".tif")).string();
        if (!WriteGrid(path, cells, rows, cols, west, north, cellSize, engine.GetProjectionString())) {
            std::fprintf(stderr, "Cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
        ++written;
    }
    std::printf("%d output grids written\n", written);
    return 0;
}
