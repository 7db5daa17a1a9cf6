// Surface plus crown fire per cell with moistures fixed per fuel model, as the engines evaluate a
// landscape: the fuels are prepared once, then each cell costs one EvaluateCell.
#include "engines/firescience/CellFire.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace firescience;

namespace {

// Entry i of inputs and of fuelIndex describe the same cell, so both must grow together.
struct Cells {
    std::vector<PreparedFuel> fuels;
    std::vector<CellInputs> inputs;
    std::vector<int> fuelIndex;
    Cells() {
        FuelMoistures m;
        m.dead1hFraction = 0.05;
        m.dead10hFraction = 0.06;
        m.dead100hFraction = 0.08;
        m.liveHerbFraction = 0.7;
        m.liveWoodyFraction = 0.9;
        for (int n : StandardFuelModelNumbers())
            fuels.emplace_back(*StandardFuelModel(n), m);
        // A pseudo-random landscape of 4096 cells.
        unsigned seed = 12345;
        // The unsigned product wraps modulo 2^32; dropping the low 8 bits leaves 24, and dividing
        // by 2^24 gives a value from 0 up to but not including 1. The fixed seed repeats the same
        // landscape in every run.
        auto next = [&seed](double lo, double hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
        };
        for (int i = 0; i < 4096; ++i) {
            CellInputs in;
            in.wind20ftMiPerH = next(0.0, 30.0);
            in.windFromDeg = next(0.0, 360.0);
            in.slopeDeg = next(0.0, 40.0);
            in.aspectDeg = next(0.0, 360.0);
            in.canopy.canopyBaseHeightM = next(0.5, 6.0);
            in.canopy.canopyBulkDensityKgPerM3 = next(0.02, 0.3);
            in.canopy.standHeightM = next(8.0, 30.0);
            in.canopy.canopyCoverFraction = next(0.0, 0.8);
            in.canopy.foliarMoisturePercent = 100.0;
            in.crownMethod = i % 2 ? CrownFireMethod::Finney : CrownFireMethod::ScottReinhardt;
            inputs.push_back(in);
            // The cast truncates, so 58 fuels give a range up to 57.999 and indices 0 to 57.
            fuelIndex.push_back(static_cast<int>(next(0.0, double(fuels.size()) - 0.001)));
        }
    }
};

void BM_SurfaceAndCrownPerCell(benchmark::State& state) {
    // Static, so repeated calls by the library reuse one landscape, built outside the timed loop.
    static const Cells cells;
    size_t i = 0;
    for (auto _ : state) {
        const CellFire f =
            EvaluateCell(cells.fuels[static_cast<size_t>(cells.fuelIndex[i])], cells.inputs[i]);
        benchmark::DoNotOptimize(f);
        // The mask returns 4095 to 0 and works only for a power of two; it must match the cell
        // count.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceAndCrownPerCell);

// Times building one PreparedFuel, the cost that the cell benchmark keeps out of its loop.
void BM_PrepareFuel(benchmark::State& state) {
    FuelMoistures m;
    for (auto _ : state) {
        PreparedFuel p(*StandardFuelModel(122), m);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PrepareFuel);

} // namespace

BENCHMARK_MAIN();
