// Figures of the landscape file generation for the record (not a test): a 2000 x 2000 landscape
// built from eight GeoTIFF grids, each chosen as the dialog checks it, then written as .lcp and as
// an 8-band GeoTIFF. Targets on 8 cores: .lcp under 3 s, GeoTIFF under 5 s.
// Usage: quenlor6_generate_lcp_bench [size]
#include "Quenlor6/landscape/GenerateLcpModel.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// ValueAt indexes this list modulo 20, so that divisor has to follow the number of entries.
const int FuelModels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 91, 93, 98, 99, 101, 122, 165};

// Each theme's value at a cell, in the units the bench chooses (metres, degrees, kg/m3).
double ValueAt(int theme, int r, int c) {
    // The formulas depend on theme, row and column alone, so repeated runs build identical grids.
    // Theme 0 spans 800 to 2299 and theme 3 forms blocks of 16 cells: row 16, column 40 gives
    // index 1 + 2 = 3, which is fuel model 4.
    switch (theme) {
    case 0:
        return 800 + (r * 7 + c * 3) % 1500;
    case 1:
        return (r + c) % 60;
    case 2:
        return (r * 3 + c) % 360;
    case 3:
        return FuelModels[(r / 16 + c / 16) % 20];
    case 4:
        // Diagonal bands eight cells wide, in steps of ten from 0 to 90: at r + c = 100, 100 / 8
        // is 12, 12 % 10 is 2, and the value is 20.
        return ((r + c) / 8 % 10) * 10;
    case 5:
        return 5 + (r + c) % 30;
    case 6:
        return 0.5 + ((r + 2 * c) % 40) * 0.1;
    default:
        return 0.05 + ((r * 2 + c) % 25) * 0.01;
    }
}

// Writes one theme as a single-band GeoTIFF, a row at a time, so memory stays at one row whatever
// the size. Returns false when the driver, the file or a row write fails.
bool WriteGrid(const std::string& path, int theme, int size, const std::string& wkt) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return false;
    // Themes 6 and 7 have fractions that an integer band would lose. The others are whole numbers
    // of at most 2299, well within 16 bits.
    const GDALDataType type = theme >= 6 ? GDT_Float32 : GDT_Int16;
    GDALDataset* data = driver->Create(path.c_str(), size, size, 1, type, nullptr);
    if (!data)
        return false;
    // The origin is the upper-left corner and the row step is negative, so the top is computed
    // from the size: 2000 rows put it at 4060000 and leave the lower edge at 4000000.
    double transform[6] = {500000, 30, 0, 4000000 + size * 30.0, 0, -30};
    data->SetGeoTransform(transform);
    data->SetProjection(wkt.c_str());
    std::vector<float> row(static_cast<size_t>(size));
    bool ok = true;
    for (int r = 0; r < size && ok; ++r) {
        for (int c = 0; c < size; ++c)
            row[c] = static_cast<float>(ValueAt(theme, r, c));
        // GDAL converts the float row to the band's own type while writing.
        ok = data->GetRasterBand(1)->RasterIO(GF_Write, 0, r, size, 1, row.data(), size, 1, GDT_Float32, 0,
                                              0) == CE_None;
    }
    // Closing flushes the raster to disk, which has to happen before ChooseGrid opens the same
    // path.
    GDALClose(data);
    return ok;
}

// Returns the elapsed time, or -1 when the work reports failure. A steady clock does not run
// backwards, so a negative result can't be mistaken for a time.
double Seconds(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first failing run ends the series with -1, so a broken build does not yield a figure from
// the runs before it.
double BestSeconds(int runs, const std::function<bool()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double s = Seconds(work);
        if (s < 0)
            return -1;
        best = std::min(best, s);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // atoi turns text that is not a number into 0, which is raised to 1, so the smallest landscape
    // is one cell.
    const int size = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    GDALAllRegister();
    platform::ScopedRecordingUi ui;
    // The process id keeps two benches running at once out of each other's files, which matters
    // because the folder is deleted at the end.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("generate-lcp-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SetThemeTempFolder(folder.string());
    OGRSpatialReference utm;
    utm.importFromEPSG(32611);
    char* wkt = nullptr;
    utm.exportToWkt(&wkt);
    // The text is copied into a string before the buffer from exportToWkt is released with
    // CPLFree. A null buffer becomes an empty projection.
    const std::string projection = wkt ? wkt : "";
    CPLFree(wkt);

    int status = 0;
    GenerateLcpModel model;
    // Brings themes 5 to 7 into the build, so that all eight grids are used.
    model.SetIncludeCrown(true);
    double choose = 0;
    for (int i = 0; i < 8 && status == 0; ++i) {
        const std::string grid = (folder / ("theme" + std::to_string(i) + ".tif")).string();
        if (!WriteGrid(grid, i, size, projection))
            status = 1;
        // Writing the grid stays outside the timed work, so the sum covers ChooseGrid alone.
        const double s = Seconds([&] { return model.ChooseGrid(i, grid); });
        if (s < 0)
            status = 1;
        choose += s;
    }
    model.UpdateGridDefinition();
    double lcp = -1, tif = -1;
    if (status == 0) {
        // The file name's suffix selects the output format, here .lcp and below GeoTIFF.
        lcp =
            BestSeconds(3, [&] { return BuildLandscape(model.values, (folder / "out.lcp").string()) == 0; });
        tif =
            BestSeconds(3, [&] { return BuildLandscape(model.values, (folder / "out.tif").string()) == 0; });
    }
    // The confirmation of a build contains "will be created" and is expected, so it is left out.
    // Other messages help to explain a failure.
    for (const std::string& message : ui->Messages())
        if (message.find("will be created") == std::string::npos)
            std::fprintf(stderr, "message: %s\n", message.c_str());
    // Comes before the status check, so a failed build also leaves no folder behind.
    std::filesystem::remove_all(folder);
    if (status != 0 || lcp < 0 || tif < 0) {
        std::fprintf(stderr, "the build failed\n");
        return 1;
    }
    std::printf("landscape %dx%d from eight GeoTIFF grids, %d cores (best of 3)\n", size, size,
                omp_get_num_procs());
    std::printf("choosing the eight grids  %6.2f s (their checks, for the record)\n", choose);
    std::printf(".lcp                      %6.2f s (target 3 s)\n", lcp);
    std::printf("GeoTIFF                   %6.2f s (target 5 s)\n", tif);
    // The exit code tells a slow build from a broken one: 0 when both targets are met, 2 when one
    // is missed, 1 when the build failed.
    return lcp < 3 && tif < 5 ? 0 : 2;
}
