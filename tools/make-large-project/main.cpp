// make-large-project <output folder> [megabytes]
// Writes the samples and a project on the sample landscape whose runs hold enough output grids to
// make the project about the size asked for (400 MB by default): the file for trying the program
// with a large project (start-up, open, close) under the sanitizers.

#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int GridsPerRun = 20;
// What one grid of the sample adds to the data zip, measured: its cells carry noise in their last
// digits as engine outputs do, so they compress about as little.
constexpr double MegabytesPerGrid = 0.48;

// A smooth field with noise in its last digits, different for every grid.
void FillGrid(std::vector<float>& cells, int rows, int columns, int grid) {
    uint32_t state = 2166136261u ^ static_cast<uint32_t>(grid) * 16777619u;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state >> 8) / 16777216.0;
            cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] =
                static_cast<float>(20 + 15 * std::sin(r * 0.02 + grid) + 10 * std::cos(c * 0.017) + noise);
        }
}

} // namespace

int main(int argc, char** argv) {
    const auto usage = [&](FILE* to) {
        std::fprintf(to, "usage: %s <output folder> [megabytes]\n", argv[0]);
    };
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        usage(stderr);
        return 2;
    }
    int megabytes = 400;
    if (argc == 3) {
        const char* end = argv[2] + std::strlen(argv[2]);
        const auto result = std::from_chars(argv[2], end, megabytes);
        if (result.ec != std::errc() || result.ptr != end || megabytes < 1 || megabytes > 4000) {
            std::fprintf(stderr, "make-large-project: megabytes must be a whole number from 1 to 4000: %s\n",
                         argv[2]);
            return 2;
        }
    }
    GDALAllRegister();
    platform::ScopedRecordingUi ui; // messages are printed below, never shown
    // Paths inside the project are kept as given: a relative folder would tie the project to the
    // folder the tool was started in.
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]).lexically_normal();
    std::string error;
    if (!sample::WriteSamples(folder, 1, error)) {
        std::fprintf(stderr, "make-large-project: %s\n", error.c_str());
        return 1;
    }
    const std::string landscape = (folder / "sample.lcp").string();
    SetThemeTempFolder(folder.string());
    CQNL4Doc doc;
    if (doc.LoadLandscape(landscape) != 0) {
        std::fprintf(stderr, "make-large-project: the sample landscape %s did not open\n", landscape.c_str());
        return 1;
    }
    const sample::Landscape land = sample::BuildLandscape(1);
    const double south = land.north - land.rows * land.cellSize;
    const int grids = std::max(1, static_cast<int>(std::ceil(megabytes / MegabytesPerGrid)));
    const int runs = (grids + GridsPerRun - 1) / GridsPerRun;
    std::vector<float> cells(static_cast<size_t>(land.rows) * static_cast<size_t>(land.columns));
    CQuenlor2WorkArea* area = doc.AnalysisAreas.front();
    for (int r = 0, made = 0; r < runs; ++r) {
        auto* run = new CRun;
        run->document = &doc;
        run->analysisArea = area;
        run->name = "Large run " + std::to_string(r + 1);
        run->inputs.fuelMoistureFile = (folder / "sample.fms").string();
        for (int g = 0; g < GridsPerRun && made < grids; ++g, ++made) {
            FillGrid(cells, land.rows, land.columns, made);
            auto* theme = new CTheme;
            // Flame length, spread rate, intensity and the other fire-behaviour layers in turn.
            const int layerType = 1 + g % 10;
            theme->CreateFromFloatGrid("Output " + std::to_string(g + 1), south, land.west, land.cellSize,
                                       land.cellSize, land.rows, land.columns, -9999.0f, cells.data(), 0,
                                       layerType);
            run->themes.push_back(theme);
            auto* legend = new CThemeLegendData;
            legend->SetTheme(theme);
            run->legends.push_back(legend);
        }
        area->Runs.push_back(run);
    }
    const std::string project = (folder / "large.qnl").string();
    if (!SaveProject(doc, project, nullptr)) {
        std::fprintf(stderr, "make-large-project: the project was not saved\n");
        for (const std::string& said : ui->Messages())
            std::fprintf(stderr, "  %s\n", said.c_str());
        return 1;
    }
    const double size =
        static_cast<double>(platform::GetFileSize(project) + platform::GetFileSize(ProjectZipPath(project))) /
        1e6;
    std::printf("%s: %d runs, %d grids of %d x %d cells, %.0f MB with its data zip\n", project.c_str(), runs,
                grids, land.columns, land.rows, size);
    return 0;
}
