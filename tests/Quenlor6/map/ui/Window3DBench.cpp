// How the 3-D view performs on a 2000 x 2000 landscape in a 1024 x 768 canvas: the mesh and
// texture build, the first frame (upload) and the frame time. Prints figures; not a test.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1600x1200x24" build/tests/quenlor6_window3d_bench

#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/map/ui/Dialog3D.h"
#include "Quenlor6/themes/ui/TerrainCanvas.h"
#include "platform/core/Ui.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// Milliseconds since start. The steady clock is used because it does not jump when the system time
// is set.
double Ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The sample landscape stretched to 2000 x 2000 cells (nearest cell).
sample::Landscape BigLandscape() {
    const sample::Landscape small = sample::BuildLandscape(1);
    sample::Landscape big = small;
    big.columns = 2000;
    big.rows = 2000;
    // Keeps the east-west extent: 400 columns of 30 would become 2000 columns of 6. The cells are
    // square, so the north-south extent follows from the same size and changes unless the source
    // is square too.
    big.cellSize = small.cellSize * small.columns / big.columns;
    for (int b = 0; b < sample::BandCount; ++b) {
        big.bands[b].resize(static_cast<size_t>(big.columns) * big.rows);
        // Integer division maps each big cell to a source cell and cannot run past the end. With
        // 300 source rows, row 1999 gives 1999 * 300 / 2000 = 299, the last one.
        for (int r = 0; r < big.rows; ++r)
            for (int c = 0; c < big.columns; ++c)
                big.bands[b][static_cast<size_t>(r) * big.columns + c] =
                    small.At(b, r * small.rows / big.rows, c * small.columns / big.columns);
    }
    return big;
}

} // namespace

int main() {
    const std::string root = wxtest::MakeTestRoot("quenlor6-3d-bench");
    const std::string landscape = root + "/big.lcp";
    std::string error;
    if (!sample::WriteLandscape(BigLandscape(), landscape, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    CQNL4App* app = nullptr;
    wxtest::StartApp(root, landscape, app);
    // The start-up helper may report through gtest assertions, so a recorded failure is checked
    // besides the pointer.
    if (!app || testing::Test::HasFailure())
        return 1;
    platform::RecordingUi ui;
    // Program messages are recorded from here on and counted at the end. The recorder is a local
    // object, so it is unregistered before main returns.
    platform::SetUi(&ui);
    app->GetMainFrame()->SetSize(0, 0, 1400, 1000);
    wxtest::Pump(40);
    CQNL4Doc* doc = app->GetActiveDocument();

    wxCommandEvent open(wxEVT_MENU, WxId(doccmd::View3D));
    app->GetMainFrame()->GetEventHandler()->ProcessEvent(open);
    auto* window = dynamic_cast<C3DDialog*>(doc ? doc->Dialog3D : nullptr);
    if (!window)
        return 1;
    window->SetClientSize(1024, 768);
    // The mesh is filled while events are pumped, so this waits for it, but for no more than 200
    // rounds.
    for (int i = 0; i < 200 && window->GetMesh().IsEmpty(); ++i)
        wxtest::Pump(2);
    TerrainCanvas* canvas = window->GetCanvas();
    std::printf("canvas %d x %d, mesh %u x %u, %d triangles drawn\n", canvas->GetClientSize().x,
                canvas->GetClientSize().y, window->GetMesh().MeshRows, window->GetMesh().MeshColumns,
                canvas->DrawnTriangles());

    std::vector<double> builds, uploads;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        window->BuildTerrainMesh();
        builds.push_back(Ms(start));
        start = std::chrono::steady_clock::now();
        canvas->RenderFrame(true);
        // glFinish waits until OpenGL has completed the frame. Without it the time would cover
        // little more than queueing the commands.
        glFinish();
        uploads.push_back(Ms(start));
    }
    std::vector<double> frames;
    for (int i = 0; i < 30; ++i) {
        const auto start = std::chrono::steady_clock::now();
        canvas->RenderFrame(true);
        glFinish();
        frames.push_back(Ms(start));
    }
    std::sort(builds.begin(), builds.end());
    std::sort(uploads.begin(), uploads.end());
    std::sort(frames.begin(), frames.end());
    // With three builds sorted, index 0 is the fastest, 1 the median and 2 the slowest. For the 30
    // frames, index 15 is the upper of the two middle values.
    std::printf("BuildTerrainMesh (mesh and map texture): median %.0f ms (min %.0f, max %.0f)\n", builds[1],
                builds[0], builds[2]);
    std::printf("first frame after a build (upload, mipmaps, draw): median %.0f ms\n", uploads[1]);
    std::printf("frame: median %.1f ms (min %.1f, max %.1f) over %zu frames\n", frames[frames.size() / 2],
                frames.front(), frames.back(), frames.size());
    std::printf("messages shown: %zu\n", ui.Messages().size());
    window->DestroyWindow();
    // Lets the closing of the window run its course while the recorder is still registered.
    wxtest::Pump(10);
    platform::SetUi(nullptr);
    std::filesystem::remove_all(root);
    return 0;
}
