// Figures of the landscape critique for the record (not a test): a 2000 x 2000 landscape with the
// crown layers and 20 fuel models, written as HTML and as PDF. Targets: HTML under 5 s, PDF under
// 20 s on 8 cores. Usage: quenlor6_critique_bench [size]
#include "DocFixtures.h"
#include "GreyJpeg.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/CritiqueCharts.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    // One size serves for both rows and columns, so the work grows with its square: the default
    // 2000 gives 4 million cells.
    const int size = argc > 1 ? std::atoi(argv[1]) : 2000;
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    SetThemeTempFolder(folder.Path());
    // With PAM off, GDAL writes no .aux.xml side files, whose cost would otherwise enter the
    // times.
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    // The PDF report returns 0 when no chart maker is set, so this must come before
    // WriteCritiquePdf.
    SetChartImageMaker(GreyJpeg);
    LcpSpec spec;
    spec.bands = 8;
    spec.rows = size;
    spec.columns = size;
    const std::string path = folder.File("big.lcp");
    WriteLcp(path, spec, [](int band, int row, int column) {
        switch (band) {
        case 0:
            return 1000 + (row + column) % 2000;
        case 1:
            return (row * 7 + column) % 60;
        case 2:
            return (row * 37 + column * 11) % 360;
        case 3:
            // Blocks of 50 x 50 cells share a model, and the model changes from block to block.
            // All 20 models need a size of at least 501: at 500 the two quotients add up to 18 at
            // most, which ends at model 119.
            return 101 + (row / 50 + column / 50) % 20;
        case 4:
            return (row + column) % 100;
        case 5:
            return 100 + column % 300;
        case 6:
            return 10 + row % 50;
        case 7:
            return 5 + (row + column) % 40;
        default:
            return 0;
        }
    });
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    if (doc.LoadLandscape(path) != 0) {
        std::fprintf(stderr, "cannot load the landscape\n");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    const int html = doc.WriteCritiqueHtml(folder.File("critique.html"));
    const double htmlSeconds = Seconds(start);
    // Restarted so that the PDF time leaves out the HTML report.
    start = std::chrono::steady_clock::now();
    const int pdf = doc.WriteCritiquePdf(folder.File("critique.pdf"), folder.File("chart.jpg"));
    const double pdfSeconds = Seconds(start);
    std::printf("critique %d x %d, 20 fuel models: HTML %.2f s (%s), PDF %.2f s (%s)\n", size, size,
                htmlSeconds, html == 1 ? "written" : "FAILED", pdfSeconds, pdf == 1 ? "written" : "FAILED");
    SetThemeTempFolder("");
    // The exit status tells whether both reports were written; the times are only printed, not
    // held against the targets.
    return html == 1 && pdf == 1 ? 0 : 1;
}
