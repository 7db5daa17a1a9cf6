// A neutral solve on a 1000 x 1000 wind grid with 20 layers over rolling terrain.
// Usage: zephyrion_benchmark [cells per side] [threads] [--save FILE] [--compare FILE]
//   --save writes the 20-ft speeds and directions (raw floats, speeds then directions);
//   --compare reads such a file and prints the largest differences from it.
#include "engines/zephyrion/Zephyrion.h"
#include "platform/core/OpenMpWait.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// VmHWM is the kernel's high-water mark of resident memory in kB, so dividing by 1024 gives MB.
// The offset 6 skips the label itself; atof then passes over the blanks and stops at the unit.
// Without such a line, or without the file, the result is 0.
double PeakMegabytes() {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Bare arguments count in order: the first sets n, later ones threads, so "500 4" solves 500 x
    // 500 cells on 4 threads.
    int n = 1000, threads = 8, positional = 0;
    std::string save, compare;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--save") && a + 1 < argc)
            save = argv[++a];
        else if (!std::strcmp(argv[a], "--compare") && a + 1 < argc)
            compare = argv[++a];
        else
            (positional++ == 0 ? n : threads) = std::atoi(argv[a]);
    }
    zephyrion::Terrain t;
    t.grid.rows = n;
    t.grid.cols = n;
    t.grid.cellSize = 30;
    t.grid.west = 500000;
    t.grid.south = 4000000;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // Rows are pushed one after another, so cell (r, c) lands at r * n + c. The 30.0
            // repeats cellSize and has to change with it.
            const double x = c * 30.0, y = r * 30.0;
            t.elevationM.push_back(static_cast<float>(
                1500 + 200 * std::sin(x / 1700.0) * std::cos(y / 2300.0) + 60 * std::sin((x + y) / 450.0)));
        }
    t.vegetationHeightM.assign(t.grid.Cells(), 0.6f);
    t.canopyCover.assign(t.grid.Cells(), 0.0f);

    // Read before the solve, so that the figure shows other work on the machine and not this run's
    // own threads.
    std::string load = "unknown";
    if (std::ifstream f("/proc/loadavg"); f)
        std::getline(f, load);
    zephyrion::SolverOptions options;
    options.threads = threads;
    const auto built = std::chrono::steady_clock::now();
    // The terrain is moved into the model, so t must not be read below. The clock already runs, so
    // total covers both build and solve.
    zephyrion::WindModel model(std::move(t), options);
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    zephyrion::SurfaceWind out;
    const auto status = model.Solve({15, 240}, zephyrion::DiurnalInputs(), out);
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    const auto& r = model.Report();
    std::printf("mesh and multigrid levels built in %.2f s\n", buildSeconds);
    std::printf("grid %d x %d x %d, %d threads, load before: %s\n", n, n, options.layers, threads,
                load.c_str());
    std::printf(
        "status %s, iterations %d, final residual %.3g (largest cell divergence / inflow), solve %.2f s\n",
        status == zephyrion::SolveStatus::Ok ? "ok" : "not converged", r.iterations, r.residual, r.seconds);
    std::printf("build and solve %.2f s, peak memory %.0f MB\n", total, PeakMegabytes());

    const size_t cells = out.speedMph.size();
    if (!save.empty()) {
        // The stream closes with this block, so --compare on the same path reads back the field
        // just saved.
        std::ofstream f(save, std::ios::binary);
        f.write(reinterpret_cast<const char*>(out.speedMph.data()), std::streamsize(cells * sizeof(float)));
        f.write(reinterpret_cast<const char*>(out.directionDeg.data()),
                std::streamsize(cells * sizeof(float)));
        if (!f)
            std::fprintf(stderr, "cannot write %s\n", save.c_str());
    }
    if (!compare.empty()) {
        std::vector<float> speed(cells), direction(cells);
        std::ifstream f(compare, std::ios::binary);
        f.read(reinterpret_cast<char*>(speed.data()), std::streamsize(cells * sizeof(float)));
        f.read(reinterpret_cast<char*>(direction.data()), std::streamsize(cells * sizeof(float)));
        // A missing file or one that ends too early leaves the stream failed. Exit code 2 keeps
        // that apart from 1, an unconverged solve.
        if (!f) {
            std::fprintf(stderr, "cannot read %s for a %d x %d grid\n", compare.c_str(), n, n);
            return 2;
        }
        double speedDiff = 0, directionDiff = 0;
        for (size_t c = 0; c < cells; ++c) {
            speedDiff = std::max(speedDiff, std::fabs(double(speed[c]) - out.speedMph[c]));
            double d = std::fabs(double(direction[c]) - out.directionDeg[c]);
            // Directions wrap at 360: 359.9 against 0.1 gives d = 359.8, and the smaller of that
            // and 0.2 is kept.
            directionDiff = std::max(directionDiff, std::min(d, 360.0 - d));
        }
        std::printf("largest difference from %s: speed %.5f mi/h, direction %.5f deg\n", compare.c_str(),
                    speedDiff, directionDiff);
    }
    return status == zephyrion::SolveStatus::Ok ? 0 : 1;
}
