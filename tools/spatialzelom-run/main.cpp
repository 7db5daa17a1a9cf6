// spatialzelom-run: runs a fire-effects inputs file and writes the results.
//
//   spatialzelom-run INPUTS OUTPUT_FOLDER [THREADS]
//
// Writes one GeoTIFF per selected output, named by its keyword (ZELOM_TOTAL_CO2.tif; Float32, the
// fuelbed raster's projection, -9999 no data), statistics.csv and warnings.log; prints the run time.
#include "engines/spatialzelom/SpatialZelom.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gdal_priv.h>

namespace {

bool WriteGrid(const std::string& path, CSpatialZelom& engine, const float* cells) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver || !cells)
        return false;
    const int rows = engine.GetNumberRows(), cols = engine.GetNumberCols();
    const char* options[] = {"COMPRESS=DEFLATE", nullptr};
    std::unique_ptr<GDALDataset> ds(
        driver->Create(path.c_str(), cols, rows, 1, GDT_Float32, const_cast<char**>(options)));
    if (!ds)
        return false;
    const double cs = engine.GetResolution();
    double transform[6] = {engine.GetWest(), cs, 0, engine.GetSouth() + rows * cs, 0, -cs};
    ds->SetGeoTransform(transform);
    if (*engine.GetProjection())
        ds->SetProjection(engine.GetProjection());
    GDALRasterBand* band = ds->GetRasterBand(1);
    band->SetNoDataValue(SPATIALZELOM_NODATA);
    return band->RasterIO(GF_Write, 0, 0, cols, rows, const_cast<float*>(cells), cols, rows, GDT_Float32, 0,
                          0) == CE_None;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: spatialzelom-run INPUTS OUTPUT_FOLDER [THREADS]\n");
        return 2;
    }
    GDALAllRegister();
    const std::filesystem::path out(argv[2]);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    CSpatialZelom engine;
    if (argc == 4)
        engine.SetThreadCount(std::atoi(argv[3]));
    const auto start = std::chrono::steady_clock::now();
    int rc = engine.LoadInputsFile(argv[1]);
    if (rc == SPATIALZELOM_OK)
        rc = engine.RunSpatialZelom();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != SPATIALZELOM_OK) {
        std::fprintf(stderr, "%s\n", engine.GetErrorMessage(rc));
        return 1;
    }
    int written = 0;
    for (int code = 0; code < SPATIALZELOM_OUTPUT_CODES; ++code) {
        const float* grid = engine.GetOutputLayer(code);
        if (!grid)
            continue;
        const std::string path =
            (out / (std::string(CSpatialZelom::GetOutputKeyword(code)) + ".tif")).string();
        if (!WriteGrid(path, engine, grid)) {
            std::fprintf(stderr, "Unable to write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    for (const auto& [name, csv] : {std::pair{"statistics.csv", true}, std::pair{"warnings.log", false}}) {
        const std::string path = (out / name).string();
        rc = csv ? engine.WriteStatisticsCSV(path.c_str()) : engine.WriteWarningsLogFile(path.c_str());
        if (rc != SPATIALZELOM_OK) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), engine.GetErrorMessage(rc));
            return 1;
        }
    }
    std::printf("run %.3f s, %d x %d cells, %d outputs, %d warnings\n", seconds, engine.GetNumberRows(),
                engine.GetNumberCols(), written, engine.GetWarningCount());
    return 0;
}
