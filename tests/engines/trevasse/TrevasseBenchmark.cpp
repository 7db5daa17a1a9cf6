// Times the minimum-travel-time engine through its runner on generated mixed-fuel landscapes:
// random ignitions of 480 minutes on a size x size landscape on P threads and on 1, one unlimited fire
// from a point in the middle of the size x size landscape on 1 thread and on P (its arrival grids
// compared), and an unlimited run from a line ignition over lineSize x lineSize cells. Each run's wall
// and CPU time and, where /usr/bin/time is installed, its peak memory are printed.
// Usage: trevasse_benchmark [threads=8] [fires=2000] [size=1000] [lineSize=2000] [fires on 1 thread=250]
// With TREVASSE_BENCHMARK_KEEP set the generated files stay in the temporary folder.
#include "platform/core/OpenMpWait.h"
#include "tests/engines/trevasse/Fixtures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>

using namespace trevassetest;

namespace {

bool MixedLandscape(const std::string& path, int size) {
    return quenlortest::BenchmarkLandscape(size).WriteLcp(path);
}

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The runner's peak resident memory in KiB, from /usr/bin/time's report (-1 when there is none).
long PeakKiB(const std::filesystem::path& report) {
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    return in ? kib : -1;
}

// Wall seconds of a runner command (-1 when it failed); prints its CPU time too, which tells the work
// done on a machine that other jobs share, and its peak memory.
double Run(const std::string& command) {
    static const bool timed = std::filesystem::exists("/usr/bin/time");
    const std::filesystem::path report = std::filesystem::temp_directory_path() / "trevasse_benchmark_peak";
    std::filesystem::remove(report);
    const double cpuStart = ChildCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(
        ((timed ? "/usr/bin/time -f %M -o " + report.string() + " " : std::string()) + command).c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = PeakKiB(report);
    std::printf("   wall %.2f s, CPU %.2f s, peak %s\n", seconds, ChildCpuSeconds() - cpuStart,
                peak >= 0 ? (std::to_string(peak / 1024) + " MiB").c_str() : "not measured");
    return rc == 0 ? seconds : -1;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const int fires = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    const int size = argc > 3 ? std::max(50, std::atoi(argv[3])) : 1000;
    const int lineSize = argc > 4 ? std::max(50, std::atoi(argv[4])) : 2000;
    const int singleFires = argc > 5 ? std::max(1, std::atoi(argv[5])) : 250;
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    const std::filesystem::path runner =
        (build ? std::filesystem::path(build) : std::filesystem::path(argv[0]).parent_path().parent_path()) /
        "bin" / "trevasse-run";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trevasse_benchmark";
    std::filesystem::create_directories(dir);
    const std::string mixed = (dir / "mixed.lcp").string(), line = (dir / "line.lcp").string();
    if (!MixedLandscape(mixed, size) || !MixedLandscape(line, lineSize)) {
        std::fprintf(stderr, "cannot write the landscapes in %s\n", dir.string().c_str());
        return 1;
    }
    const std::string random = (dir / "random.txt").string();
    WriteText(random, BasicInputs(10, 225, threads) + MttBlock(30, 480, 0, ""));
    const std::string lineIgnition = (dir / "ignition.shp").string();
    WriteShapes(lineIgnition, wkbLineString,
                {{{500015, 4000000 - 15}, {500015, 4000000 - lineSize * 30 + 15}}});
    const std::string unlimited = (dir / "line.txt").string();
    WriteText(unlimited, BasicInputs(10, 270, threads) + MttBlock(30, 0, 0, lineIgnition));

    const std::string pointIgnition = (dir / "point.shp").string();
    WriteShapes(pointIgnition, wkbPoint, {{{500000 + size * 15.0, 4000000 - size * 15.0}}});
    const std::string pointOne = (dir / "point1.txt").string(), pointMany = (dir / "pointP.txt").string();
    WriteText(pointOne, BasicInputs(10, 225, 1) + MttBlock(30, 0, 0, pointIgnition));
    WriteText(pointMany, BasicInputs(10, 225, threads) + MttBlock(30, 0, 0, pointIgnition));

    const std::string out = (dir / "out").string();
    const std::string r = runner.string();
    std::printf("== one unlimited MTT fire from a point in the middle of %d x %d, 1 thread then %d "
                "(target >= 3x, identical arrival grids)\n",
                size, size, threads);
    const double pointSingle = Run(r + " " + mixed + " " + pointOne + " " + out);
    const std::string arrivalOne = FileBytes(dir / "out" / "arrival.tif");
    const double pointParallel = Run(r + " " + mixed + " " + pointMany + " " + out);
    const bool same = !arrivalOne.empty() && arrivalOne == FileBytes(dir / "out" / "arrival.tif");
    std::printf("   arrival grids %s\n", same ? "identical" : "DIFFER");
    std::printf("== %d random ignitions of 480 min on %d x %d mixed fuels, %d threads (target < 30 s)\n",
                fires, size, size, threads);
    const double parallel = Run(r + " --random " + std::to_string(fires) + " --threads " +
                                std::to_string(threads) + " " + mixed + " " + random + " " + out);
    std::printf("== %d of the same ignitions on 1 thread (for the speed-up; target >= 5x)\n", singleFires);
    const double single = Run(r + " --random " + std::to_string(singleFires) + " --threads 1 " + mixed + " " +
                              random + " " + out);
    std::printf("== unlimited MTT from a line ignition over %d x %d cells, %d processors (target < 60 s)\n",
                lineSize, lineSize, threads);
    const double lineRun = Run(r + " " + line + " " + unlimited + " " + out);
    if (!std::getenv("TREVASSE_BENCHMARK_KEEP"))
        std::filesystem::remove_all(dir);
    return parallel < 0 || single < 0 || lineRun < 0 || pointSingle < 0 || pointParallel < 0 || !same;
}
