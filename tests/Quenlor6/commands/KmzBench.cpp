// The landscape KMZ of a 2000 x 2000 landscape of ten layers: nine pictures warped to WGS84, their
// legends and the summary. Target on 8 cores: under 10 s.
#include "DocFixtures.h"

#include "Quenlor6/commands/KmzExport.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"
#include "tests/support/TiledSample.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

constexpr int Size = 2000;

} // namespace

int main() {
    GDALAllRegister();
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // Set before the landscape is loaded, so that the themes' working files go to the scratch
    // folder.
    SetThemeTempFolder(folder.Path());
    CQNL4Doc doc;
    if (!sampletest::LoadTiledSample(doc, folder.File("big.lcp"), Size) || !doc.ActiveArea)
        return 1;
    // Larger than any real timing, so the first pass replaces it.
    double best = 1e9;
    // Both passes write the same big.kmz. Keeping the faster one lessens the effect of cold caches
    // and other load on the machine.
    for (int i = 0; i < 2; ++i) {
        // The clock starts after loading, so the export alone is timed.
        const auto start = std::chrono::steady_clock::now();
        if (!WriteLandscapeKmz(doc, *doc.ActiveArea, folder.File("big.kmz"))) {
            for (const std::string& message : ui->Messages())
                std::fprintf(stderr, "message: %s\n", message.c_str());
            return 1;
        }
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("landscape KMZ %dx%d, 9 layers, %u cores (best of 2): %.2f s (target 10 s), %.1f MB\n", Size,
                Size, std::thread::hardware_concurrency(), best,
                static_cast<double>(std::filesystem::file_size(folder.File("big.kmz"))) / 1e6);
    // Exit code 2 means the export worked but missed the target; 1 means that loading or exporting
    // failed.
    return best < 10 ? 0 : 2;
}
