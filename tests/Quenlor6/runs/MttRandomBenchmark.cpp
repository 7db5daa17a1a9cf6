// Timing of the random-ignition loop as the program runs it (headless): fires of 480 minutes over a
// 1000 x 1000 landscape with all five outputs. Built, not run as a test.
//   mtt_random_benchmark [fires] [size] [threads]
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Times one random-ignition launch and prints the result. The small sample landscape is tiled out
// to the asked size and written with its fuel moistures to a scratch folder, then a CRun naming
// those files goes to LaunchMttRun with a callback that runs it without a dialog. Both files must
// be on disk before the launch, which gets only their paths. An argument below its floor is raised
// to it, so text that std::atoi reads as 0 gives 1 fire or a 50 x 50 grid. The exit code is 0 only
// when the launch returned 1.
int main(int argc, char** argv) {
    const int fires = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int size = argc > 2 ? std::max(50, std::atoi(argv[2])) : 1000;
    const int threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    GDALAllRegister();
    launchtest::ScratchFolder folder("mttbenchmark");

    // The sample landscape tiled out to size x size cells.
    sample::Landscape tile = sample::BuildLandscape(7);
    sample::Landscape land = tile;
    land.columns = land.rows = size;
    for (int band = 0; band < sample::BandCount; ++band) {
        land.bands[band].assign(static_cast<size_t>(size) * size, 0);
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                // Mirrored tiles keep the terrain continuous across the seams.
                const int tr = (r / tile.rows) % 2 ? tile.rows - 1 - r % tile.rows : r % tile.rows;
                // With a tile of 100 columns, c = 99 and c = 100 both read tile column 99, and c =
                // 199 reads column 0, which c = 200 reads again.
                const int tc =
                    (c / tile.columns) % 2 ? tile.columns - 1 - c % tile.columns : c % tile.columns;
                land.bands[band][static_cast<size_t>(r) * size + c] = tile.At(band, tr, tc);
            }
    }
    std::string error;
    if (!sample::WriteLandscape(land, folder.path / "big.lcp", error) ||
        !sample::WriteFuelMoistures(land, folder.path / "big.fms", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    platform::ScopedRecordingUi ui;
    SetThemeTempFolder(folder.File("temp"));
    launchtest::TestLink link;
    link.landscapeFile = folder.File("big.lcp");
    link.resolution = land.cellSize;
    CRun run;
    run.document = launchtest::FakeDocument();
    run.analysisArea = launchtest::FakeArea();
    run.inputs.fuelMoistureFile = folder.File("big.fms");
    run.inputs.windSpeed = 15;
    run.inputs.windDirection = 225;
    run.outputs.crownFireMethod = 0;
    run.outputs.processors = 8;
    run.outputs.maxSpreadDir = run.outputs.ellipseA = run.outputs.ellipseB = run.outputs.ellipseC = true;
    run.outputs.maxSpot = true;
    run.mtt.resolution = land.cellSize;
    run.mtt.simulationTime = 480;
    run.mtt.ignitionSource = 2;
    run.mtt.randomIgnitionCount = fires;
    run.mtt.outBurnProbabilities = run.mtt.outPerimeters = run.mtt.outFlpEnglish = 1;
    run.mtt.outFlpMetric = run.mtt.outFireSizeList = 1;
    CRun::SetRandomIgnitionThreads(threads);

    // The clock covers the whole LaunchMttRun call, so what the launch does before and after the
    // fires counts in the seconds too. Tiling and writing the landscape are already done by now.
    const auto start = std::chrono::steady_clock::now();
    const int result = LaunchMttRun(run, false, [](UPDialogThreadData& data) {
        data.pollInterval = std::chrono::milliseconds(200);
        return RunWithoutDialog(data);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first recorded message is printed beside the result, because with a recording Ui that is
    // where a failed launch leaves its reason.
    std::printf("%d random fires of 480 min on %d x %d cells, all five outputs: %.2f s (result %d, %s)\n",
                fires, size, size, seconds, result,
                ui->Messages().empty() ? "no message" : ui->Messages()[0].c_str());
    return result == 1 ? 0 : 1;
}
