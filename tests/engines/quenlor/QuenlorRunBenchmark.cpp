// Times the basic run as a user runs it: tools/quenlor-run as a whole process (read the landscape,
// launch, write the GeoTIFFs) on a generated landscape, for the spread outputs and for all 24
// slots, with 1 and 8 processors. Prints the best of a few runs; it never fails on its numbers,
// only when a run fails.
//
// Usage: quenlor_run_benchmark [size] [repeats] [runner]
#include "platform/core/OpenMpWait.h"
#include "tests/engines/quenlor/TestLandscape.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gdal_priv.h>

// POSIX leaves this declaration to the program. RunOnce hands it to posix_spawn so that the runner
// gets the benchmark's own environment, OpenMP settings included.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* SpreadOutputs = "SPREADRATE:\nMAXSPREADDIR:\nMIDFLAME:\n";
// These are 22 names; the two wind grids that Inputs adds bring the set to the 24 slots of the
// report.
const char* AllOutputs =
    "FLAMELENGTH:\nINTENSITY:\nSPREADRATE:\nHEATAREA:\nCROWNSTATE:\nCROWNFRACTIONBURNED:\n"
    "SOLARRADIATION:\nFUELMOISTURE1:\nFUELMOISTURE10:\nFUELMOISTURE100:\nFUELMOISTURE1000:\n"
    "MIDFLAME:\nHORIZRATE:\nMAXSPREADDIR:\nMAXSPOT:\nMAXSPOT_DIR:\nMAXSPOT_DX:\n"
    "ELLIPSEDIM_A:\nELLIPSEDIM_B:\nELLIPSEDIM_C:\nTORCHINGINDEX:\nCROWNINGINDEX:\n";

// Builds the text of one inputs file. The two wind grids are named without a directory and must
// match the names WriteWindGrids uses; main puts inputs.txt beside them.
std::string Inputs(int processors, bool all) {
    std::ostringstream s;
    s << "Quenlor-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90 10\n\n";
    if (all) // gridded winds give the two wind slots
        s << "GRIDDED_WIND_SPEED_FILE: speed.tif\nGRIDDED_WINDS_DIRECTION_FILE: direction.tif\n";
    s << "WIND_SPEED: 15\nWIND_DIRECTION: 225\nWIND_SPEED_UNITS: 0 (mph @ 20')\n"
      << "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: "
      << processors << "\n#SELECTED QUENLOR OUTPUTS\n"
      << (all ? AllOutputs : SpreadOutputs) << "#END SELECTED QUENLOR OUTPUTS\n";
    return s.str();
}

// Wind grids at three landscape cells per wind cell, in mi/h at 20 ft and degrees.
bool WriteWindGrids(const quenlortest::TestLandscape& land, const fs::path& dir) {
    // The driver lookup below finds nothing until the drivers are registered.
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return false;
    // Rounded up so that the wind grid covers the last landscape cells: 2000 cells give 667 wind
    // cells of 90 m, 60030 m over a landscape of 60000 m.
    const int rows = (land.rows + 2) / 3, cols = (land.cols + 2) / 3;
    const double cellSize = land.cellSize * 3;
    for (bool speed : {true, false}) {
        std::vector<float> cells(static_cast<size_t>(rows) * cols);
        // The patterns repeat without random numbers, so every benchmark of one size gets the same
        // winds: speeds of 8 to 22 and directions of 0 to 359.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                cells[static_cast<size_t>(r) * cols + c] = speed
                                                               ? static_cast<float>(8 + (r * 7 + c * 3) % 15)
                                                               : static_cast<float>((r + c * 2) % 360);
        const std::string path = (dir / (speed ? "speed.tif" : "direction.tif")).string();
        GDALDataset* ds = driver->Create(path.c_str(), cols, rows, 1, GDT_Float32, nullptr);
        if (!ds)
            return false;
        // North-up placement from the landscape's own north-west corner; the row step is negative
        // because rows run south.
        double gt[6] = {land.west, cellSize, 0, land.north, 0, -cellSize};
        ds->SetGeoTransform(gt);
        ds->GetRasterBand(1)->SetNoDataValue(-9999);
        const bool ok = ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, cols, rows, cells.data(), cols, rows,
                                                       GDT_Float32, 0, 0) == CE_None;
        // Closed before the result is looked at, so that the dataset is released on both paths.
        GDALClose(ds);
        if (!ok)
            return false;
    }
    return true;
}

// The defaults carry meaning: ok stays false on each early return of RunOnce, and a phase left at
// -1 had no line in the runner's report and is printed as a dash.
struct RunFigures {
    bool ok = false;
    double wallSeconds = 0;
    double readSeconds = -1, launchSeconds = -1, writeSeconds = -1; // as the runner reports them
    double peakMiB = 0;
    double cpuSeconds = 0; // user + system: the work done, whatever else the machine runs
};

// One run of the runner as its own process; its report goes to a file we parse.
RunFigures RunOnce(const std::string& runner, const std::vector<std::string>& args, const fs::path& log) {
    RunFigures f;
    // The pointers borrow from runner and args, which outlive the spawn. The list must end with a
    // null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(runner.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries the actions out in this order: stdout goes to the emptied log first, then
    // stderr is made a copy of it. The other way round stderr would keep the old stdout.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Started before the spawn, so the wall time includes process start and exit.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so anything but zero means there is no child to
    // wait for.
    if (spawned != 0)
        return f;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. The totals getrusage keeps for all children would
    // mix the repeats, and their peak memory would be that of the largest so far.
    if (wait4(pid, &status, 0, &usage) != pid)
        return f;
    f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux counts ru_maxrss in KiB, so 1024 of them make one MiB.
    f.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A runner ended by a signal has no exit status and counts as failed.
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // Takes the number after a key that starts the line. atof skips blanks and stops at the
        // first character that is no number, so "Read: 0.412 s" gives 0.412.
        auto seconds = [&](const char* key, double& value) {
            if (line.rfind(key, 0) == 0)
                value = std::atof(line.c_str() + std::char_traits<char>::length(key));
        };
        seconds("Read:", f.readSeconds);
        seconds("Launch:", f.launchSeconds);
        seconds("Write:", f.writeSeconds);
    }
    if (!f.ok) {
        // A second stream, because the first has been read to its end.
        std::ifstream again(log);
        std::fprintf(stderr, "run failed:\n%s\n",
                     std::string(std::istreambuf_iterator<char>(again), {}).c_str());
    }
    return f;
}

// Looks in order at the QUENLOR_RUN variable, the path compiled in if it exists, and the build
// tree relative to this program. main checks that the result exists.
std::string DefaultRunner(const char* self) {
    if (const char* env = std::getenv("QUENLOR_RUN"))
        return env;
#ifdef QUENLOR_RUN_PATH
    if (fs::exists(QUENLOR_RUN_PATH))
        return QUENLOR_RUN_PATH;
#endif
    // The build tree puts the runner in bin/ beside tests/.
    return (fs::path(self).parent_path() / ".." / "bin" / "quenlor-run").string();
}

// Both forms are six characters wide for times below 100 s, which keeps the columns aligned; a
// negative time means not reported.
std::string Seconds(double s) {
    char text[32];
    if (s < 0)
        return "     -";
    std::snprintf(text, sizeof text, "%6.3f", s);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // An argument that is no number reads as 0 and is raised to the floor: 10 cells a side here,
    // one repeat below.
    const int size = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string runner = argc > 3 ? argv[3] : DefaultRunner(argv[0]);
    if (!fs::exists(runner)) {
        std::fprintf(stderr, "quenlor-run not found at %s\n", runner.c_str());
        return 1;
    }
    // The process id keeps two benchmarks running at once out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("quenlor_run_benchmark_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string lcp = (dir / "bench.lcp").string();
    const quenlortest::TestLandscape land = quenlortest::BenchmarkLandscape(size);
    if (!land.WriteLcp(lcp) || !WriteWindGrids(land, dir)) {
        std::fprintf(stderr, "cannot write the landscape in %s\n", dir.string().c_str());
        fs::remove_all(dir);
        return 1;
    }
    const double cells = static_cast<double>(size) * size;
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0)
        load[0] = -1;
    std::printf("quenlor-run on %d x %d cells, best of %d; load average %.2f on %ld processors\n", size, size,
                repeats, load[0], sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-8s %4s %8s %7s %7s %7s %18s %9s %8s\n", "outputs", "thr", "process", "read", "launch",
                "write", "launch cells/s/core", "peak MiB", "CPU s");
    int status = 0;
    for (bool all : {false, true}) {
        // Filled by the pass on one processor and read by the pass on eight, so 1 must stay first
        // in the list below.
        double singleLaunch = 0;
        for (int processors : {1, 8}) {
            const std::string inputs = (dir / "inputs.txt").string();
            quenlortest::WriteText(inputs, Inputs(processors, all));
            RunFigures best;
            for (int i = 0; i < repeats; ++i) {
                // Clears the previous repeat's output, so each run creates its files anew.
                fs::remove_all(dir / "out");
                RunFigures f = RunOnce(runner, {lcp, inputs, (dir / "out").string()}, dir / "log.txt");
                // One failure ends the repeats and replaces any good result, so the row is left
                // out and the exit status becomes 1; the other combinations still run.
                if (!f.ok) {
                    status = 1;
                    best = f;
                    break;
                }
                // The row shows the figures of the single fastest run, not the best of each
                // column.
                if (!best.ok || f.wallSeconds < best.wallSeconds)
                    best = f;
            }
            if (!best.ok)
                continue;
            // Per core: 4e6 cells launched in 0.5 s on 8 processors are 1e6 cells/s/core. A
            // missing launch time gives 0 rather than a division by a bad value.
            const double rate = best.launchSeconds > 0 ? cells / best.launchSeconds / processors : 0;
            std::printf("%-8s %4d %8s %7s %7s %7s %18.3g %9.0f %8.3f\n", all ? "all 24" : "spread",
                        processors, Seconds(best.wallSeconds).c_str(), Seconds(best.readSeconds).c_str(),
                        Seconds(best.launchSeconds).c_str(), Seconds(best.writeSeconds).c_str(), rate,
                        best.peakMiB, best.cpuSeconds);
            if (processors == 1)
                singleLaunch = best.launchSeconds;
            else if (singleLaunch > 0 && best.launchSeconds > 0)
                std::printf("%-8s launch %.1fx faster on %d processors than on 1\n", "",
                            singleLaunch / best.launchSeconds, processors);
        }
    }
    // Printed for the reader and compared with nothing. At 2000 x 2000 cells, 8e6 cells/s/core is
    // a launch of 0.5 s on one processor, and 4 B for each of 24 slots is about 366 MiB.
    std::printf(
        "targets: spread < 1 s on 1, < 0.2 s on 8; all 24 < 0.8 s on 8; launch >= 8e6 cells/s/core on "
        "1 and >= 6x faster on 8; peak < 4 B per cell per slot plus the landscape\n");
    // QUENLOR_BENCHMARK_KEEP keeps the landscape and inputs for profiling the runner by hand.
    if (std::getenv("QUENLOR_BENCHMARK_KEEP"))
        std::printf("files kept in %s\n", dir.string().c_str());
    else
        fs::remove_all(dir);
    return status;
}
