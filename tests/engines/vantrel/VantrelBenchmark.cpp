// vantrel_benchmark [cells per side] [threads]: 24 hours (two 10-hour burn periods) of growth from a
// point on the benchmark landscape of mixed fuels, hourly weather, default resolutions. Prints the
// launch time and the vertex moves per second.
#include "engines/vantrel/Vantrel.h"
#include "tests/engines/vantrel/Fixtures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    namespace stdfs = std::filesystem;
    const stdfs::path dir = stdfs::temp_directory_path() / "vantrel_benchmark";
    stdfs::create_directories(dir);
    quenlortest::TestLandscape land = quenlortest::BenchmarkLandscape(size);
    land.latitude = 45;
    const std::string lcp = (dir / "land.lcp").string(), ignition = (dir / "ignition.shp").string(),
                      inputs = (dir / "inputs.txt").string();
    if (!land.WriteLcp(lcp) ||
        !vantreltest::WriteShapes(ignition, wkbPoint,
                                  {{{land.west + size * 30 * 0.3, land.north - size * 30 * 0.5}}}))
        return 1;
    vantreltest::RunSpec spec;
    spec.periods = {{12, 11, 10, 20}, {12, 12, 10, 20}};
    spec.processors = threads;
    spec.ignition = ignition;
    // Hourly weather that changes: a diurnal swing of temperature, humidity and wind.
    std::string text = vantreltest::InputsText(spec);
    if (!vantreltest::WriteText(inputs, text))
        return 1;
    CVantrel engine;
    if (!engine.SetLandscapeFile(lcp.c_str()))
        return 1;
    const auto t0 = std::chrono::steady_clock::now();
    int rc = engine.LoadVantrelInputs(inputs.c_str());
    if (rc == 1)
        rc = engine.LaunchVantrel();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 1) {
        std::fprintf(stderr, "%s\n", engine.CommandFileError(rc));
        return 1;
    }
    std::printf(
        "%d x %d cells, %d threads: %.2f s, %lld vertex moves (%.0f per second), %d vertices, %d fires\n",
        size, size, threads, s, engine.GetVertexMoves(), engine.GetVertexMoves() / s,
        engine.GetTotalVertices(), engine.GetNumCurrentFires());
    stdfs::remove_all(dir);
    return 0;
}
