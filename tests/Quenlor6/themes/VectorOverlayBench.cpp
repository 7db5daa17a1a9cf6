// Timing of a basic run's last phase on its vector overlays: spread and spot vectors of a size x size
// run (2000 by default) built from file-backed output themes by rows, as the program does, and cell
// by cell with a seek and a read per cell, as it did. Built, not run as a test.
//   quenlor6_vector_overlay_bench [size]
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "tests/support/CpuClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Fills a size x size theme with pseudo-random cells. The same seed gives the same cells, so
// repeated runs time the same data; the seed also picks the layer type, 22 to 25 for the four
// themes made here.
std::unique_ptr<CTheme> Output(const char* name, int size, int seed, float scale) {
    // Widened before the multiplication, since size * size overflows an int from 46341 on.
    std::vector<float> cells(static_cast<size_t>(size) * size);
    uint32_t state = 2654435761u * static_cast<uint32_t>(seed);
    for (float& v : cells) {
        state = state * 1664525u + 1013904223u;
        // The top three bits are zero for one in eight of the possible states, and those cells
        // become no data. The others use the upper 24 bits as a fraction of 2^24, which is then at
        // least 1/8: with a scale of 40 the values run from 5 to about 40.
        v = (state >> 29) == 0 ? -9999.0f : scale * static_cast<float>(state >> 8) / 16777216.0f;
    }
    auto theme = std::make_unique<CTheme>();
    theme->CreateFromFloatGrid(name, 0, 0, 30, 30, size, size, -9999.0f, cells.data(), 0, 21 + seed);
    return theme;
}

// The overlay as it was built before: each source read at each point on its own.
size_t SpreadCellByCell(const CTheme& d, const CTheme& b, const CTheme& c) {
    size_t valid = 0;
    std::vector<WindVectorPoint> row(static_cast<size_t>(d.Columns));
    for (int32_t i = 0; i < d.Rows; ++i)
        for (int32_t j = 0; j < d.Columns; ++j) {
            WindVectorPoint& p = row[static_cast<size_t>(j)];
            // The half cell puts the point at the cell's centre, away from the edges where
            // rounding to float could pick a neighbour.
            p.x = static_cast<float>(d.West + (j + 0.5) * d.CellWidth);
            p.y = static_cast<float>(d.South + (i + 0.5) * d.CellHeight);
            const float dv = d.GetValueAt(p.x, p.y);
            // Radians become whole degrees by truncation, not rounding: 3.14 is 179.9 degrees and
            // is kept as 179. No data is tested first because -9999 would otherwise be converted
            // like an angle.
            p.direction = dv == -9999.0f ? -9999 : static_cast<int32_t>(dv * 180.0 / std::numbers::pi);
            // All three themes are read at each cell whether or not one lacks data, so a 2000 x
            // 2000 run makes 12 million lookups.
            const float vb = b.GetValueAt(p.x, p.y), vc = c.GetValueAt(p.x, p.y);
            p.value = vb != -9999.0f && vc != -9999.0f ? vb + vc : -9999.0f;
            valid += p.direction != -9999 && p.value != -9999.0f;
        }
    return valid;
}

size_t SpotCellByCell(const CTheme& p) {
    size_t valid = 0;
    for (int32_t i = 0; i < p.Rows; ++i)
        for (int32_t j = 0; j < p.Columns; ++j)
            valid += p.GetValueAt(p.West + (j + 0.5) * p.CellWidth, p.South + (i + 0.5) * p.CellHeight) !=
                     -9999.0f;
    return valid;
}

// Runs work once and prints both clocks. Work returns the number of valid vectors, which lets the
// two ways of building an overlay be compared by result as well as by time.
template <class Work> void Time(const char* what, Work work) {
    const double cpu = testclock::ProcessCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    const size_t result = work();
    std::printf("%-40s %8.3f s processor %8.3f s wall (%zu vectors)\n", what,
                testclock::ProcessCpuSeconds() - cpu,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), result);
}

} // namespace

int main(int argc, char** argv) {
    // Text that is no number reads as 0 and is raised to 10, the smallest size.
    const int size = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vector-overlay-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Set before the first theme is made, so that the themes' backing files land in this folder.
    // The inner block then destroys the themes before the folder is removed.
    SetThemeTempFolder(folder.string());
    {
        std::unique_ptr<CTheme> d, b, c, spot;
        Time("four output themes written", [&] {
            d = Output("Max Spread Direction", size, 1, 6.28f);
            b = Output("Elliptical Dimension b", size, 2, 40.0f);
            c = Output("Elliptical Dimension c", size, 3, 20.0f);
            spot = Output("MAXSPOT (Combined)", size, 4, 900.0f);
            return static_cast<size_t>(0);
        });
        std::printf("%d x %d cells\n", size, size);
        Time("spread vectors by rows", [&] {
            CWindVectorTheme t;
            t.Kind = 1;
            t.CreateSpreadVectors(d.get(), b.get(), c.get());
            return static_cast<size_t>(t.ValidCount);
        });
        Time("spot vectors by rows", [&] {
            CWindVectorTheme t;
            t.Kind = 2;
            t.CreateSpotVectors(spot.get());
            return static_cast<size_t>(t.ValidCount);
        });
        Time("spread vectors cell by cell (before)", [&] { return SpreadCellByCell(*d, *b, *c); });
        Time("spot vectors cell by cell (before)", [&] { return SpotCellByCell(*spot); });
    }
    std::filesystem::remove_all(folder);
    return 0;
}
