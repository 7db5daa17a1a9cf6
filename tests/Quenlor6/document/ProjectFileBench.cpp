// Save and reopen figures of a project whose run holds ten 2000 x 2000 grids; not a test.
#include "DocFixtures.h"

#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ZipProgress.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>

#include <chrono>
#include <cmath>
#include <cstdio>

// Exits with 1 as soon as a landscape load, save or open fails, so no figures are printed from a
// half-done run. It exits with 2 when the steps worked but a figure reached its limit.
int main() {
    GDALAllRegister();
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    SetThemeTempFolder(folder.Path());
    LcpSpec spec;
    spec.rows = 8;
    spec.columns = 10;
    WriteLcp(folder.File("land.lcp"), spec,
             [](int band, int, int column) { return band == 3 ? 101 + column % 3 : 5; });
    CQNL4Doc doc;
    // This must come before the run is added: loading the landscape gives the document the
    // analysis area that AnalysisAreas[0] uses below. Zero means success.
    if (doc.LoadLandscape(folder.File("land.lcp")) != 0)
        return 1;
    constexpr int Size = 2000;
    auto* run = new CRun;
    run->document = &doc;
    // One buffer of 4,000,000 floats, 16 MB, is refilled for each grid instead of being allocated
    // ten times.
    std::vector<float> cells(static_cast<size_t>(Size) * Size);
    for (int g = 0; g < 10; ++g) {
        // Smooth fields with noise, like engine outputs.
        for (int r = 0; r < Size; ++r)
            for (int c = 0; c < Size; ++c)
                cells[static_cast<size_t>(r) * Size + c] = static_cast<float>(
                    std::sin(r * 0.01 + g) * 50 + std::cos(c * 0.013) * 30 + ((r * 31 + c * 17) % 7));
        auto* theme = new CTheme;
        theme->CreateFromFloatGrid("Grid " + std::to_string(g), 0, 0, 30, 30, Size, Size, -9999.0f,
                                   cells.data(), 0, 12);
        // Themes and legends are pushed in step, so the legend at a position belongs to the theme
        // at that position.
        run->themes.push_back(theme);
        auto* legend = new CThemeLegendData;
        legend->SetTheme(theme);
        run->legends.push_back(legend);
    }
    doc.AnalysisAreas[0]->Runs.push_back(run);
    const std::string project = folder.File("bench.qnl");
    // The steady clock is not moved by changes to the system time, so the differences stay usable
    // as durations.
    const auto t0 = std::chrono::steady_clock::now();
    // A null callback saves without progress; this is the plain figure that the next block is
    // compared with.
    if (!SaveProject(doc, project, nullptr))
        return 1;
    const auto t1 = std::chrono::steady_clock::now();
    // The same save with its progress (counted over the whole save first; no window here).
    {
        CZipProgressData progress;
        const auto start = std::chrono::steady_clock::now();
        if (!SaveProject(doc, project, &progress))
            return 1;
        std::printf("save with its progress: %.2f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    CQNL4Doc back;
    if (!LoadProject(back, project, nullptr))
        return 1;
    const auto t2 = std::chrono::steady_clock::now();
    const double save = std::chrono::duration<double>(t1 - t0).count();
    const double load = std::chrono::duration<double>(t2 - t1).count();
    // Ten grids of 2000 x 2000 four-byte floats: 10 * 4,000,000 * 4 / 1e6 = 160 MB before
    // compression.
    const double megabytes = 10.0 * Size * Size * 4 / 1e6;
    // Both saves above went to the same project path, so this is the size of the zip the second
    // one left. It is divided by 1e6 like the grid size, so the two can be compared.
    const double zip = static_cast<double>(platform::GetFileSize(ProjectZipPath(project))) / 1e6;
    std::printf("grids: %.0f MB, data zip %.1f MB (level %d)\n", megabytes, zip, ProjectZipCompressionLevel);
    std::printf("save: %.2f s (%.0f MB/s), target < 10 s\n", save, megabytes / save);
    std::printf("open: %.2f s (%.0f MB/s), target < 8 s\n", load, megabytes / load);
    // Many small grids: what counting the files before the save costs where the files are cheap.
    {
        auto* many = new CRun;
        // The run joins the reopened document, which still holds the ten large grids. Its 1000
        // grids of 20 x 20 floats add only 1.6 MB to their 160 MB, so what they add is mainly the
        // number of files.
        many->document = &back;
        many->name = "Many";
        std::vector<float> small(20 * 20, 1.0f);
        for (int g = 0; g < 1000; ++g) {
            auto* theme = new CTheme;
            theme->CreateFromFloatGrid("Small " + std::to_string(g), 0, 0, 30, 30, 20, 20, -9999.0f,
                                       small.data(), 0, 12);
            many->themes.push_back(theme);
            auto* legend = new CThemeLegendData;
            legend->SetTheme(theme);
            many->legends.push_back(legend);
        }
        back.AnalysisAreas[0]->Runs.push_back(many);
        const std::string manyProject = folder.File("many.qnl");
        const auto m0 = std::chrono::steady_clock::now();
        if (!SaveProject(back, manyProject, nullptr))
            return 1;
        // The end of the plain save is also the start of the save with progress, so nothing but
        // the small progress object falls between the two figures.
        const auto m1 = std::chrono::steady_clock::now();
        CZipProgressData progress;
        if (!SaveProject(back, manyProject, &progress))
            return 1;
        const auto m2 = std::chrono::steady_clock::now();
        std::printf("1,000 small grids beside them: save %.2f s, with its progress %.2f s\n",
                    std::chrono::duration<double>(m1 - m0).count(),
                    std::chrono::duration<double>(m2 - m1).count());
    }
    return save < 10 && load < 8 ? 0 : 2;
}
