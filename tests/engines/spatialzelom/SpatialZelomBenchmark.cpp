// Timing of a fire-effects run: 2000 x 2000 fuelbeds, three moisture rasters, 30 outputs
// (target: under 3 s on 8 cores), and how soon a cancel ends a run; the peak memory per cell of a
// run that keeps its grids and of one that writes them to GeoTIFFs strip by strip as they are done.
// A second argument, the path of a spatialzelom-run (or "runner" for the one built beside this), runs
// that on the same inputs and prints its time and peak memory per cell.
//
//   spatialzelom_benchmark [THREADS] [runner|PATH]
#include "engines/spatialzelom/SpatialZelom.h"
#include "platform/core/OpenMpWait.h"
#include "tests/support/RunnerPeak.h"
#include "tools/common/GeoTiffGrid.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gdal_priv.h>
#include <malloc.h>
#include <ogr_spatialref.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int Size = 2000;
constexpr double West = 500000, North = 4000000, Cell = 30;

bool WriteRaster(const std::string& path, const std::vector<float>& cells, GDALDataType type) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    const char* options[] = {"COMPRESS=DEFLATE", "TILED=YES", nullptr};
    std::unique_ptr<GDALDataset> ds(
        driver->Create(path.c_str(), Size, Size, 1, type, const_cast<char**>(options)));
    if (!ds)
        return false;
    double gt[6] = {West, Cell, 0, North, 0, -Cell};
    ds->SetGeoTransform(gt);
    OGRSpatialReference srs;
    srs.importFromEPSG(26911);
    ds->SetSpatialRef(&srs);
    GDALRasterBand* band = ds->GetRasterBand(1);
    band->SetNoDataValue(-9999);
    return band->RasterIO(GF_Write, 0, 0, Size, Size, const_cast<float*>(cells.data()), Size, Size,
                          GDT_Float32, 0, 0) == CE_None;
}

// Processor seconds (user and system) and minor page faults of the process so far.
void Usage(double& cpu, long& faults) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    cpu = u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
    faults = u.ru_minflt;
}

// The process's peak resident memory (MiB) since the last ResetPeak.
void ResetPeak() {
    malloc_trim(0); // what earlier runs freed is given back first
    std::ofstream("/proc/self/clear_refs") << "5";
}
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        std::getline(status, key);
    }
    return 0;
}
constexpr double BytesPerCell(double mib) {
    return mib * 1048576.0 / (static_cast<double>(Size) * Size);
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 0;
    GDALAllRegister();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("spatialzelom_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = [&](const char* name) { return (dir / name).string(); };

    // Patches of fuelbeds from both tables, moistures varying smoothly (tenths of a percent); the cells
    // are let go once written, so that only the runs' memory counts.
    {
        const float beds[] = {9002, 9004, 9008, 9010, 9012, 1, 2, 3};
        std::vector<float> fuel(static_cast<size_t>(Size) * Size), ten(fuel.size()), thousand(fuel.size()),
            duff(fuel.size());
        for (int r = 0; r < Size; ++r)
            for (int c = 0; c < Size; ++c) {
                const size_t i = static_cast<size_t>(r) * Size + c;
                fuel[i] = beds[((r / 37) * 7 + c / 53) % 8];
                ten[i] = static_cast<float>(40 + (r + c) % 120);
                thousand[i] = static_cast<float>(60 + (r * 3 + c) % 300);
                duff[i] = static_cast<float>(100 + (r + 2 * c) % 1400);
            }
        if (!WriteRaster(path("fuel.tif"), fuel, GDT_Int16) ||
            !WriteRaster(path("ten.tif"), ten, GDT_Int16) ||
            !WriteRaster(path("thousand.tif"), thousand, GDT_Int16) ||
            !WriteRaster(path("duff.tif"), duff, GDT_Int16)) {
            std::fprintf(stderr, "cannot write the rasters\n");
            return 1;
        }
    }
    std::ofstream(path("fuelbeds.csv"))
        << "fuelbed,duff_depth,1_hour,10_hour,100_hour,sound_3_6,sound_6_9,sound_9_20,sound_20_plus,rotten_3_"
           "6,"
           "rotten_6_9,rotten_9_20,rotten_20_plus,duff,litter,herb,shrub,foliage,branch\n"
           "1,1.5,0.6,1.4,2.0,1.5,1.2,2.0,1.0,0.8,0.7,1.0,0.5,12.0,1.2,0.3,0.8,3.5,2.0\n"
           "2,0,0.9,0.1,0,0,0,0,0,0,0,0,0,0,0.2,1.1,0.4,0,0\n"
           "3,3.0,0.4,0.9,1.8,1.0,1.0,1.5,0.5,1.2,1.0,1.5,1.0,25.0,2.0,0.1,1.0,2.0,1.5\n";
    std::string text =
        "#SpatialZelom-Inputs-File-Version-1\r\nFCCS_Layer_File: fuel.tif\r\nFCCS_Layer_Number: 1\r\n"
        "ZELOM_Fuelbeds_File: fuelbeds.csv\r\nZELOM_Region: InteriorWest\r\nZELOM_Season: Summer\r\n"
        "ZELOM_Moisture_Precision: 1\r\n"
        "ZELOM_10_Hour_File: ten.tif\r\nZELOM_10_Hour_Layer_Number: 1\r\n"
        "ZELOM_1000_Hour_File: thousand.tif\r\nZELOM_1000_Hour_Layer_Number: 1\r\n"
        "ZELOM_Duff_File: duff.tif\r\nZELOM_Duff_Layer_Number: 1\r\n";
    // 30 outputs: all 21 emissions, the total-fuel four, duff consumed, the carbon totals, duff
    // depth percent reduced and mineral soil.
    const int codes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,  14,
                         15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 71, 105, 106, 110, 111};
    for (int code : codes)
        text += std::string(CSpatialZelom::GetOutputKeyword(code)) + ":\r\n";
    std::ofstream(path("inputs.txt"), std::ios::binary) << text;

    for (int round = 0; round < 3; ++round) {
        ResetPeak();
        CSpatialZelom engine;
        engine.SetThreadCount(threads);
        double cpu0, cpu1;
        long faults0, faults1;
        Usage(cpu0, faults0);
        const auto start = std::chrono::steady_clock::now();
        int rc = engine.LoadInputsFile(path("inputs.txt").c_str());
        const double load = Seconds(start);
        if (rc == SPATIALZELOM_OK)
            rc = engine.RunSpatialZelom();
        const double total = Seconds(start);
        Usage(cpu1, faults1);
        if (rc != SPATIALZELOM_OK) {
            std::fprintf(stderr, "%s\n", engine.GetErrorMessage(rc));
            return 1;
        }
        const auto written = std::chrono::steady_clock::now();
        engine.WriteStatisticsCSV(path("stats.csv").c_str());
        engine.WriteWarningsLogFile(path("warnings.log").c_str());
        const double files = Seconds(written);
        // The same engine again: its grids are in memory already, so this is the computation alone.
        const auto again = std::chrono::steady_clock::now();
        engine.RunSpatialZelom();
        const double rerun = Seconds(again);
        std::printf(
            "round %d: load %.3f s, load + run %.3f s (target < 3 s; %.2f processor s, %ld page faults), "
            "statistics and log %.3f s, run again %.3f s, peak %.0f B per cell keeping the grids\n",
            round, load, total, cpu1 - cpu0, faults1 - faults0, files, rerun, BytesPerCell(PeakMiB()));
    }

    // The outputs written strip by strip as the run makes them, the runner's way.
    for (int round = 0; round < 2; ++round) {
        ResetPeak();
        const double before = PeakMiB();
        CSpatialZelom engine;
        engine.SetThreadCount(threads);
        double cpu0, cpu1;
        long faults0, faults1;
        Usage(cpu0, faults0);
        const auto start = std::chrono::steady_clock::now();
        std::filesystem::create_directories(dir / "strips");
        std::map<int, runner::GeoTiffStrips<float>> grids;
        int rc = engine.LoadInputsFile(path("inputs.txt").c_str());
        if (rc == SPATIALZELOM_OK)
            rc = engine.RunSpatialZelomInStrips(
                [&](int code, int firstRow, int rowCount, const float* values) {
                    auto [grid, fresh] = grids.try_emplace(code);
                    const std::string file =
                        (dir / "strips" / (std::string(CSpatialZelom::GetOutputKeyword(code)) + ".tif"))
                            .string();
                    return (!fresh ||
                            grid->second.Open(file, runner::FrameFromSouthWest(
                                                        engine.GetNumberRows(), engine.GetNumberCols(),
                                                        engine.GetWest(), engine.GetSouth(),
                                                        engine.GetResolution(), engine.GetProjection()))) &&
                           grid->second.Write(firstRow, rowCount, values);
                },
                runner::StripRows);
        bool closed = true;
        for (auto& [code, grid] : grids)
            closed = grid.Close() && closed;
        const double total = Seconds(start);
        Usage(cpu1, faults1);
        if (rc != SPATIALZELOM_OK || !closed) {
            std::fprintf(stderr, "%s\n", engine.GetErrorMessage(rc));
            return 1;
        }
        std::printf(
            "strips %d: load + run + %zu GeoTIFFs written %.3f s (%.2f processor s, %ld page faults), peak "
            "%.0f B per cell (%.0f above the process before)\n",
            round, grids.size(), total, cpu1 - cpu0, faults1 - faults0, BytesPerCell(PeakMiB()),
            BytesPerCell(PeakMiB() - before));
    }
    if (argc > 2) {
#ifdef SPATIALZELOM_RUN_PATH
        const std::string runner = std::string(argv[2]) == "runner" ? SPATIALZELOM_RUN_PATH : argv[2];
#else
        const std::string runner = argv[2];
#endif
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> args{runner, path("inputs.txt"), (dir / "runner").string()};
        if (threads > 0)
            args.push_back(std::to_string(threads));
        const double peak = benchsupport::RunnerPeakMiB(args, path("peak.txt"));
        if (peak < 0) {
            std::fprintf(stderr, "%s failed\n", runner.c_str());
            return 1;
        }
        std::printf("%s: %.3f s, peak %.0f MiB, %.0f B per cell\n", runner.c_str(), Seconds(start), peak,
                    BytesPerCell(peak));
    }

    // Cancel latency: cancel half way through a run from another thread.
    {
        CSpatialZelom engine;
        engine.SetThreadCount(threads);
        engine.LoadInputsFile(path("inputs.txt").c_str());
        std::chrono::steady_clock::time_point asked;
        std::thread canceller([&] {
            while (engine.GetProgress() < 0.5)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            asked = std::chrono::steady_clock::now();
            engine.CancelSpatialZelom();
        });
        const int rc = engine.RunSpatialZelom();
        canceller.join();
        std::printf("cancel at %.0f %%: returned %d after %.3f s (target < 1 s)\n", 50.0, rc, Seconds(asked));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
