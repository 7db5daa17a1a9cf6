// How the map feels: zoom and pan steps of the map view on the sample landscape, each timed from
// the command to the end of the paint (render plus blit). Prints figures; not a test.

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Canvas.h"
#include "tests/support/ViewlessHost.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

namespace {

// Passes the document's update hints straight on to one map view. The pointer does not own the
// view and stays null until main has built it, because the view needs the document and the
// document needs this host first.
class BenchHost : public testhost::ViewlessHost {
public:
    BenchHost() { title = "Bench"; }
    void UpdateAllViews(int hint) override {
        if (map)
            map->OnUpdate(hint);
    }
    MapViewHost* GetMapView() override { return map; }
    std::unique_ptr<Canvas> CreateImageCanvas(RgbImage& image) override {
        return CreateMapImageCanvas(image);
    }
    CMapView* map = nullptr;
};

// Lets pending window events, such as the first layout and paint, run out so that they don't land
// in the next timed step. Several rounds with short sleeps give the window system time to answer.
void Pump() {
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(2);
    }
}

// Times a step in milliseconds. A command normally leaves its repaint for the event loop, which
// would fall after the clock stops, so Update forces the paint inside the interval.
double TimeIt(CMapView& map, const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    map.Update(); // the paint: copy of the picture to the window
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The document's own share: rendering the same window into a picture, nothing else.
double TimeRenderOnly(CQNL4Doc& doc, CMapView& map) {
    // The window is worked out from the view's present geometry before the clock starts, so only
    // RenderMap is measured.
    const MapWindow window = ComputeMapWindow(MapExtent::Of(*doc.ActiveArea), map.Geometry(),
                                              map.GetClientSize().x, map.GetClientSize().y);
    RgbImage image;
    const auto start = std::chrono::steady_clock::now();
    doc.RenderMap(image, window.West, window.North, window.East, window.South,
                  ClientRect{0, 0, map.GetClientSize().x, map.GetClientSize().y});
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Takes its own copy to sort, leaving the caller's order alone. The median is the element at size
// / 2, which for 16 steps is the ninth smallest. The list must not be empty, since both that
// element and the last are read.
void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %6.2f ms, worst %6.2f ms (%zu steps)\n", what, times[times.size() / 2],
                times.back(), times.size());
}

} // namespace

int main(int argc, char** argv) {
    // Without an application object of its own, wx starts a console one and GTK has no display.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    GDALAllRegister();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quenlor6-map-bench";
    std::filesystem::create_directories(folder);
    SetThemeTempFolder(folder.string());
    std::string error;
    const std::string path = (folder / "sample.lcp").string();
    // The benchmark makes its own input, so it needs no data files beside it.
    if (!sample::WriteLandscape(sample::BuildLandscape(1), path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The order matters: the host is declared before the document that points to it and so
    // outlives it, and the view is built on the document and only then handed to the host.
    BenchHost host;
    CQNL4Doc doc(&host);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1280, 960));
    auto* map = new CMapView(frame, doc);
    host.map = map;
    frame->Show();
    Pump();
    if (doc.LoadLandscape(path) != 0) {
        std::fprintf(stderr, "cannot load the sample landscape\n");
        return 1;
    }
    // The hint comes through the host to the map's OnUpdate, and the pump afterwards keeps the
    // first paint out of the measurements.
    doc.UpdateAllViews(HintLandscapeOpened);
    Pump();
    const wxSize client = map->GetClientSize();
    std::printf("map client %d x %d, sample landscape %d x %d cells\n", client.x, client.y, 400, 300);

    // Both rounds start again from the full view, so the figures with and without relief shading
    // cover the same steps.
    for (int shading : {0, 1}) {
        doc.ReliefShading = shading;
        map->FullView();
        Pump();
        std::vector<double> zooms, pans;
        for (int i = 0; i < 8; ++i)
            zooms.push_back(TimeIt(*map, [map] { map->ZoomIn(); }));
        // The steps out go back through the scales just visited and join the same list, so the
        // zoom figure covers 16 steps in both directions.
        for (int i = 0; i < 8; ++i)
            zooms.push_back(TimeIt(*map, [map] { map->ZoomOut(); }));
        // At full view the picture fits the window and leaves nothing to scroll, so the map is
        // enlarged before panning. These steps are not timed.
        map->ZoomIn();
        map->ZoomIn();
        map->ZoomIn();
        Pump();
        // A pan: press, move 40 pixels, release (the release renders).
        for (int i = 0; i < 10; ++i) {
            pans.push_back(TimeIt(*map, [map, i] {
                map->ToolMode = toolmode::Pan;
                // The direction alternates, so the view swings to and fro instead of running up
                // against the edge, where a pan would no longer move anything.
                const int dx = i % 2 ? 40 : -40;
                wxMouseEvent down(wxEVT_LEFT_DOWN), move(wxEVT_MOTION), up(wxEVT_LEFT_UP);
                down.SetPosition(wxPoint(300, 300));
                move.SetPosition(wxPoint(300 + dx, 300 + dx));
                up.SetPosition(wxPoint(300 + dx, 300 + dx));
                // ProcessEvent runs the handlers before it returns, which keeps their work inside
                // the timed step. Queued events would be handled after the clock had stopped.
                map->GetEventHandler()->ProcessEvent(down);
                map->GetEventHandler()->ProcessEvent(move);
                map->GetEventHandler()->ProcessEvent(up);
            }));
        }
        // Taken where the pans ended, so these renders use the same scale as the pan steps and can
        // be set against them.
        std::vector<double> renders;
        for (int i = 0; i < 10; ++i)
            renders.push_back(TimeRenderOnly(doc, *map));
        Report(shading ? "document render only, relief on" : "document render only", renders);
        Report(shading ? "zoom step, relief shading on" : "zoom step", zooms);
        Report(shading ? "pan, relief shading on" : "pan", pans);
    }
    // Destroying a frame is deferred, so the pump lets the deletion happen while wx is still
    // running. The map goes with its parent frame, before the document it refers to.
    frame->Destroy();
    Pump();
    wxEntryCleanup();
    std::filesystem::remove_all(folder);
    return 0;
}
