// Rendering a 1920 x 1080 window of the sample landscape with relief shading: all cores, then one.
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Keeps the shortest of the timings, because other load on the machine can lengthen a run but not
// shorten it. The start value of 1e9 ms lies above any realistic frame time, and it is also what
// comes back when runs is zero.
double BestOf(CQNL4Doc& doc, RgbImage& image, double west, double north, double east, double south,
              int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // The rectangle's right and bottom are the last pixels, so 0 to 1919 by 0 to 1079 covers
        // 1920 x 1080.
        doc.RenderMap(image, west, north, east, south, ClientRect{0, 0, 1919, 1079});
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

} // namespace

int main() {
    GDALAllRegister();
    ScratchFolder folder;
    SetThemeTempFolder(folder.Path());
    const sample::Landscape landscape = sample::BuildLandscape(1);
    std::string error;
    const std::string path = folder.File("sample.lcp");
    if (!sample::WriteLandscape(landscape, path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    CQNL4Doc doc;
    if (doc.LoadLandscape(path) != 0) {
        std::fprintf(stderr, "cannot load the sample landscape\n");
        return 1;
    }
    doc.ReliefShading = 1;
    // The landscape's width over 1920 pixels, centred vertically.
    const double west = doc.Header.WestEdge, east = doc.Header.EastEdge;
    // Gives a pixel the same ground size both ways: a landscape 60000 wide is shown 33750 high.
    const double height = (east - west) * 1080.0 / 1920.0;
    const double middle = (doc.Header.NorthEdge + doc.Header.SouthEdge) / 2;
    RgbImage image;
    // This counts processors, not threads, so a thread limit set in the environment does not show
    // in the printed figure.
    const int cores = omp_get_num_procs();
    // Must run before the one-core measurement, since omp_set_num_threads(1) stays in force for
    // the parallel regions that follow.
    const double all = BestOf(doc, image, west, middle + height / 2, east, middle - height / 2, 20);
    omp_set_num_threads(1);
    const double one = BestOf(doc, image, west, middle + height / 2, east, middle - height / 2, 10);
    std::printf("render 1920x1080 with relief: %.2f ms on %d cores, %.2f ms on one core\n", all, cores, one);
    return 0;
}
