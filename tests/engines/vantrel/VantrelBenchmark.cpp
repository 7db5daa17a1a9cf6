// vantrel_benchmark [cells per side] [threads] [perimeters.shp|-] [arrival.bin|-] [placed for]: two 10-hour
// burn periods (10:00-20:00 on two days) of growth from a point over rolling terrain of mixed fuels, with
// hourly weather that swings from cool, damp mornings to hot, dry and windy afternoons, default
// resolutions. Prints the time to read the landscape and inputs, the launch time (and the processor time of
// all its threads), the peak memory, the vertex moves per second and how far the fire grew. The ignition
// stands where it would on a landscape of "placed for" cells per side (default: the size), so the same fire
// can burn on landscapes of different sizes; the arrival grid can be kept as rows x cols doubles for a
// comparison. A sixth argument, the path of a vantrel-run (or "runner" for the one built beside this), runs
// that on the same landscape and inputs afterwards and prints its peak memory per cell against the
// landscape's.
#include "engines/vantrel/Vantrel.h"
#include "platform/core/OpenMpWait.h"
#include "tests/engines/vantrel/Fixtures.h"
#include "tests/support/RunnerPeak.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// Every cell burns but for small lakes; fuels change in 50-cell patches, so the fire never meets a
// wall of rock that would stop it.
quenlortest::TestLandscape MixedFuels(int size) {
    // Grass and shrub in most patches, timber litter and understory in the rest.
    static const int fuels[] = {1, 2, 4, 5, 9, 10, 101, 102, 121, 122, 145, 147, 165, 2, 102, 122};
    quenlortest::TestLandscape land = quenlortest::BenchmarkLandscape(size);
    land.latitude = 45;
    auto hash = [](uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        return x ^ (x >> 16);
    };
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const uint32_t patch = hash(static_cast<uint32_t>((r / 50) * 4099 + c / 50));
            const int fuel = fuels[patch % (sizeof(fuels) / sizeof(fuels[0]))];
            land.Set(3, r, c, fuel);
            const bool timber = fuel == 9 || fuel == 10 || fuel == 165;
            land.Set(4, r, c, timber ? 30 + (r + c) % 60 : 0);
            land.Set(5, r, c, timber ? 150 + (r * 3 + c) % 150 : 0);
            land.Set(6, r, c, timber ? 20 + (r + c * 7) % 60 : 0);
            land.Set(7, r, c, timber ? 5 + (r * 5 + c) % 20 : 0);
            // A lake of 12 cells' radius in one patch of 23.
            const int pr = (r / 50) * 50 + 25, pc = (c / 50) * 50 + 25;
            if (patch % 23 == 0 && (r - pr) * (r - pr) + (c - pc) * (c - pc) < 144)
                land.Set(3, r, c, 98);
        }
    return land;
}

// Hourly records from 1 July: 55 F and 70 % at dawn, 92 F and 12 % mid-afternoon, the wind from the
// south-west rising from 8 to 25 mi/h in the afternoon and veering west.
std::vector<std::string> Stream(int days) {
    std::vector<std::string> lines;
    char line[128];
    for (int d = 1; d <= days; ++d)
        for (int h = 0; h < 24; ++h) {
            const double warm = 0.5 - 0.5 * std::cos((h - 3) * 3.14159265 / 12); // 0 at 03:00, 1 at 15:00
            const int temperature = static_cast<int>(55 + 37 * warm);
            const int humidity = static_cast<int>(70 - 58 * warm);
            const int speed = static_cast<int>(8 + 17 * warm * warm);
            const int direction = static_cast<int>(225 + 45 * warm);
            std::snprintf(line, sizeof line, "2021 7 %d %02d00 %d %d 0.00 %d %d 10 ", d, h, temperature,
                          humidity, speed, direction);
            lines.push_back(line);
        }
    return lines;
}

// User and system time of the process so far, s.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        std::getline(status, key);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    namespace stdfs = std::filesystem;
    const stdfs::path dir =
        stdfs::temp_directory_path() / ("vantrel_benchmark_" + std::to_string(::getpid()));
    stdfs::create_directories(dir);
    quenlortest::TestLandscape land = MixedFuels(size);
    const std::string lcp = (dir / "land.lcp").string(), ignition = (dir / "ignition.shp").string(),
                      inputs = (dir / "inputs.txt").string();
    const int placed = argc > 5 ? std::atoi(argv[5]) : size;
    if (placed < 200 || placed > size)
        return 2;
    const double x0 = land.west + placed * 30 * 0.25, y0 = land.north - placed * 30 * 0.7;
    // The fire starts in grass.
    for (int r = static_cast<int>(placed * 0.7) - 30; r < static_cast<int>(placed * 0.7) + 30; ++r)
        for (int c = static_cast<int>(placed * 0.25) - 30; c < static_cast<int>(placed * 0.25) + 30; ++c)
            land.Set(3, r, c, 2);
    if (!land.WriteLcp(lcp) || !vantreltest::WriteShapes(ignition, wkbPoint, {{{x0, y0}}}))
        return 1;
    vantreltest::RunSpec spec;
    spec.periods = {{7, 11, 10, 20}, {7, 12, 10, 20}};
    spec.processors = threads;
    spec.ignition = ignition;
    spec.streamLines = Stream(13);
    if (!vantreltest::WriteText(inputs, vantreltest::InputsText(spec)))
        return 1;
    const double west = land.west, north = land.north;
    land = quenlortest::TestLandscape(1, 1); // only the engine's copy counts
    CVantrel engine;
    const double bareMiB = ResidentMiB();
    const auto l0 = std::chrono::steady_clock::now();
    if (!engine.SetLandscapeFile(lcp.c_str()))
        return 1;
    // The landscape is read with the inputs, on the threads they ask for.
    int rc = engine.LoadVantrelInputs(inputs.c_str());
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - l0).count();
    const double loadedMiB = ResidentMiB();
    const double cpu0 = ProcessorSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (rc == 1)
        rc = engine.LaunchVantrel();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessorSeconds() - cpu0;
    if (rc != 1) {
        std::fprintf(stderr, "%s\n", engine.CommandFileError(rc));
        stdfs::remove_all(dir);
        return 1;
    }
    const double* arrival = engine.GetArrivalTimeGrid();
    long burned = 0;
    double farthest = 0;
    const int rows = engine.GetNumRows(), cols = engine.GetNumCols();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (arrival[static_cast<size_t>(r) * cols + c] != -9999) {
                ++burned;
                farthest =
                    std::max(farthest, std::hypot(west + (c + 0.5) * 30 - x0, north - (r + 0.5) * 30 - y0));
            }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%d x %d cells, %d threads: landscape and inputs %.2f s, launch %.2f s (%.2f s processor), peak "
        "%.0f MiB (%.0f MiB with the landscape loaded), %lld "
        "vertex moves (%.0f per second), %d vertices, "
        "%d fires, %.0f ha burned, %.1f km from the ignition\n",
        size, size, threads, loadSeconds, s, cpu, usage.ru_maxrss / 1024.0, loadedMiB,
        engine.GetVertexMoves(), engine.GetVertexMoves() / s, engine.GetTotalVertices(),
        engine.GetNumCurrentFires(), burned * 0.09, farthest / 1000);
    // A third argument keeps the run's perimeters there for a look, a fourth the arrival grid.
    if (argc > 3 && std::string(argv[3]) != "-")
        engine.WritePerimetersShapeFile(argv[3]);
    if (argc > 4 && std::string(argv[4]) != "-") {
        std::ofstream out(argv[4], std::ios::binary);
        out.write(reinterpret_cast<const char*>(arrival),
                  static_cast<std::streamsize>(sizeof(double)) * rows * cols);
    }
    if (argc > 6) {
#ifdef VANTREL_RUN_PATH
        const std::string runner = std::string(argv[6]) == "runner" ? VANTREL_RUN_PATH : argv[6];
#else
        const std::string runner = argv[6];
#endif
        const double peak = benchsupport::RunnerPeakMiB({runner, lcp, inputs, (dir / "out").string()},
                                                        (dir / "peak.txt").string());
        if (peak < 0) {
            std::fprintf(stderr, "%s failed\n", runner.c_str());
            stdfs::remove_all(dir);
            return 1;
        }
        const double cells = static_cast<double>(rows) * cols, perCell = 1048576.0 / cells;
        std::printf(
            "vantrel-run: peak %.0f MiB, %.1f B per cell; the landscape %.1f B per cell, so %.1f B per "
            "cell above it\n",
            peak, peak * perCell, (loadedMiB - bareMiB) * perCell, (peak - (loadedMiB - bareMiB)) * perCell);
    }
    stdfs::remove_all(dir);
    return 0;
}
