// Writing a 2000 x 2000 landscape of ten layers: as .lcp, as a GeoTIFF landscape read from the
// landscape file and from the document's themes, and through the LCP-to-GeoTIFF converter.
// Targets on 8 cores: .lcp under 2 s, each GeoTIFF under 5 s.
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"
#include "tests/support/TiledSample.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int Size = 2000;

double BestSeconds(int runs, const std::function<bool()>& write) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!write())
            return -1;
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    GDALAllRegister();
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    SetThemeTempFolder(folder.Path());
    const std::string path = folder.File("big.lcp");
    CQNL4Doc doc;
    if (!sampletest::LoadTiledSample(doc, path, Size))
        return 1;
    // Part of the .lcp figure: the writer hands the landscape to an engine object first.
    const double engine = BestSeconds(3, [&] { return MakeQuenlorEngine(doc.LandscapeFile) != nullptr; });
    const double lcp = BestSeconds(3, [&] { return doc.WriteLandscapeLcp(folder.File("out.lcp")); });
    const double create =
        BestSeconds(3, [&] { return doc.CreateGeoTiffLandscape(folder.File("create.tif")); });
    const double save = BestSeconds(3, [&] { return doc.SaveGeoTiffLandscape(folder.File("save.tif")); });
    GDALDataset* source = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    const double convert = BestSeconds(
        3, [&] { return source && ConvertLcpToGeoTiff(source, folder.File("convert.tif"), "") == 0; });
    GDALClose(source);
    for (const std::string& message : ui->Messages())
        std::fprintf(stderr, "message: %s\n", message.c_str());
    std::printf("landscape %dx%d, 10 layers, %d cores (best of 3)\n", Size, Size, omp_get_num_procs());
    std::printf(".lcp                      %6.2f s (target 2 s)\n", lcp);
    std::printf("  of which the engine     %6.2f s\n", engine);
    std::printf("GeoTIFF from the file     %6.2f s (target 5 s)\n", create);
    std::printf("GeoTIFF from the themes   %6.2f s (target 5 s)\n", save);
    std::printf("LCP-to-GeoTIFF converter  %6.2f s (target 5 s)\n", convert);
    const bool met = lcp >= 0 && lcp < 2 && create >= 0 && create < 5 && save >= 0 && save < 5 &&
                     convert >= 0 && convert < 5;
    return met ? 0 : 2;
}
