// A neutral solve on a 1000 x 1000 wind grid with 20 layers over rolling terrain.
// Usage: zephyrion_benchmark [cells per side] [threads]
#include "engines/zephyrion/Zephyrion.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    zephyrion::Terrain t;
    t.grid.rows = n;
    t.grid.cols = n;
    t.grid.cellSize = 30;
    t.grid.west = 500000;
    t.grid.south = 4000000;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const double x = c * 30.0, y = r * 30.0;
            t.elevationM.push_back(static_cast<float>(
                1500 + 200 * std::sin(x / 1700.0) * std::cos(y / 2300.0) + 60 * std::sin((x + y) / 450.0)));
        }
    t.vegetationHeightM.assign(t.grid.Cells(), 0.6f);
    t.canopyCover.assign(t.grid.Cells(), 0.0f);

    std::string load = "unknown";
    if (std::ifstream f("/proc/loadavg"); f)
        std::getline(f, load);
    zephyrion::SolverOptions options;
    options.threads = threads;
    const auto built = std::chrono::steady_clock::now();
    zephyrion::WindModel model(t, options);
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    zephyrion::SurfaceWind out;
    const auto status = model.Solve({15, 240}, zephyrion::DiurnalInputs(), out);
    const auto& r = model.Report();
    std::printf("mesh and multigrid levels built in %.2f s\n", buildSeconds);
    std::printf("grid %d x %d x %d, %d threads, load before: %s\n", n, n, options.layers, threads,
                load.c_str());
    std::printf(
        "status %s, iterations %d, final residual %.3g (largest cell divergence / inflow), solve %.2f s\n",
        status == zephyrion::SolveStatus::Ok ? "ok" : "not converged", r.iterations, r.residual, r.seconds);
    return status == zephyrion::SolveStatus::Ok ? 0 : 1;
}
