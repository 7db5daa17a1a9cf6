// The map view and the project tree in the program's own project window on a (virtual) display:
// the sample landscape opens fitted, the zoom-in tool's drags and clicks, the tree's items, and a
// screenshot of the fuel-model map in its legend colours.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ViewHistory.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "tests/support/ProjectWindow.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <wx/image.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

// Builds one synthetic mouse event and hands it straight to the window's handler. ProcessEvent is
// synchronous, so whatever the handler changes can be checked on the next line, without pumping
// the event loop. The display's real pointer does not move.
void Mouse(wxWindow* window, wxEventType type, int x, int y) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    // Both a press and a move report the left button as held, so a handler that asks the event
    // whether it is dragging gets yes. Release, right-click and leave events report it as up.
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    window->GetEventHandler()->ProcessEvent(event);
}

// The whole drag is a press, a single move straight to the end point and a release at that same
// point. Code that needs several intermediate moves is not exercised by it.
void Drag(wxWindow* window, wxPoint from, wxPoint to) {
    Mouse(window, wxEVT_LEFT_DOWN, from.x, from.y);
    Mouse(window, wxEVT_MOTION, to.x, to.y);
    Mouse(window, wxEVT_LEFT_UP, to.x, to.y);
}

// The program is started once for the whole suite, so the tests share one map, document and tree.
// Most of them therefore begin with FullView(), and those that change the tool set it back to
// Identify at the end.
class MapViewWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() {
        // A fatal failure inside StartOn only leaves that function; this wrapper makes the set-up
        // return as well instead of pumping events for a program that did not start.
        ASSERT_NO_FATAL_FAILURE(StartOn("quenlor6-map", SampleLandscape()));
        Pump(40);
    }

    static void TearDownTestSuite() {
        // The hook is static and outlives any one test, so it is cleared before the program stops.
        CMapView::PopupHook = nullptr;
        Stop();
    }
};

} // namespace

// Needs a document whose history still holds just the opening view. Later tests of the suite push
// views on the same document, so this one has to run before them, which its place at the top gives
// under gtest's default order.
TEST_F(MapViewWindowTest, TheSampleLandscapeOpensFittedToTheWindow) {
    const wxSize client = map->GetClientSize();
    const CQuenlor2WorkArea& area = *doc->ActiveArea;
    // Scale is pixels per world unit, and the fit counts one pixel more than the client size each
    // way, as the picture does. With a client of 799 x 449 and an area of 12000 by 9000, sx is 800
    // / 12000 = 0.067 and sy is 450 / 9000 = 0.05. The smaller one, 0.05, is taken because the
    // larger would push the area out at the bottom.
    const double sx = (client.x + 1) / (area.East - area.West);
    const double sy = (client.y + 1) / (area.North - area.South);
    EXPECT_DOUBLE_EQ(map->GetScale(), std::min(sx, sy));
    EXPECT_FALSE(map->MapImage.IsNull());
    EXPECT_EQ(map->MapImage.Width(), client.x + 1);
    EXPECT_EQ(map->MapImage.Height(), client.y + 1);
    EXPECT_GT(map->ScaleDenominator, 0);
    // The whole area is in view: the corners of the client area map to the area's corners.
    const dPoint northWest = map->ClientToWorld(0, 0);
    // The picture is anchored at its north-west corner and not centred, so the spare room on the
    // looser axis lies at the right or the bottom.
    EXPECT_DOUBLE_EQ(northWest.x, area.West);
    EXPECT_DOUBLE_EQ(northWest.y, area.North);
    EXPECT_EQ(map->Geometry().PosX, 0);
    EXPECT_EQ(map->Geometry().PosY, 0);
    // The fit is the first view of the history.
    ASSERT_EQ(doc->ViewHistory.size(), 1u);
    EXPECT_EQ(doc->ViewHistory.front().Scale, map->GetScale());
    EXPECT_EQ(doc->ViewHistory.front().Area, doc->ActiveArea);
}

// Pins the border between a rectangle and a click for the zoom-in tool: 21 pixels on both sides
// zoom to the rectangle, 20 on one side do not.
TEST_F(MapViewWindowTest, ZoomInDragOf21PixelsZoomsToTheRectangleAndOf20IsAClick) {
    map->FullView();
    map->ToolMode = toolmode::ZoomIn;
    const double scale = map->GetScale();
    const size_t entries = doc->ViewHistory.size();
    const wxSize client = map->GetClientSize();
    Drag(map, {100, 100}, {121, 121});
    // The rectangle is enlarged until its tighter side fills the client area. For a client of 840
    // x 630 the ratios are 40 and 30, so k is 30 and the whole rectangle stays visible. Here the
    // plain client size counts, without the extra pixel of the fit.
    const double k = std::min(client.x / 21.0, client.y / 21.0);
    EXPECT_DOUBLE_EQ(map->GetScale(), scale * k);
    EXPECT_EQ(doc->ViewHistory.size(), entries + 1);
    // The new view is the last of the history, so nothing lies ahead of it.
    EXPECT_FALSE(CanGoForward(*doc));

    // Fits the map again, so that the click below is measured from the fitted scale and not from
    // the zoomed one.
    map->FullView();
    const double fitted = map->GetScale();
    const size_t before = doc->ViewHistory.size();
    // The height of 40 is well over the limit, which shows that one short side is enough to make
    // the drag a click.
    Drag(map, {100, 100}, {120, 140}); // 20 pixels wide: a click
    EXPECT_DOUBLE_EQ(map->GetScale(), fitted * doc->ZoomFactor);
    EXPECT_EQ(doc->ViewHistory.size(), before); // a tool click pushes no view
    // The map is shared, and later tests expect a left drag to identify.
    map->ToolMode = toolmode::Identify;
}

// Two zoom steps of 1.1 give 1.1 x 1.1 = 1.21 times the fitted scale. Going back lands on the
// middle view at 1.1, and forward returns to the last one, after which there is nothing further
// ahead. The scales are compared with a tolerance because repeated multiplication rounds.
TEST_F(MapViewWindowTest, BackAndForwardRestoreTheViews) {
    map->FullView();
    const double fitted = map->GetScale();
    map->ZoomIn();
    map->ZoomIn();
    EXPECT_NEAR(map->GetScale(), fitted * 1.21, 1e-9);
    map->OnBack();
    EXPECT_NEAR(map->GetScale(), fitted * 1.1, 1e-9);
    EXPECT_TRUE(CanGoForward(*doc));
    map->OnForward();
    EXPECT_NEAR(map->GetScale(), fitted * 1.21, 1e-9);
    EXPECT_FALSE(CanGoForward(*doc));
}

// Follows the ids of the popup menus that mouse actions on the map ask for, first in plain
// identify mode and then with the area rectangle active.
TEST_F(MapViewWindowTest, IdentifyDragOffersItsMenuAndAreaRectangleTooSmall) {
    map->FullView();
    std::vector<int> menus;
    // The hook notes each menu id in a local vector held by reference, so it must be removed
    // before this test returns.
    CMapView::PopupHook = [&menus](CMapView&, int id, wxMenu&, const wxPoint&) { menus.push_back(id); };
    // A drag of 10 x 10 pixels is too small to offer the menu; the next one, 30 x 40, is large
    // enough. The exact limit between them is not pinned here.
    Drag(map, {50, 50}, {60, 60});
    EXPECT_TRUE(menus.empty());
    Drag(map, {50, 50}, {80, 90});
    EXPECT_EQ(menus, std::vector<int>{mapcmd::MenuIdentifyDrag});
    Mouse(map, wxEVT_RIGHT_DOWN, 70, 70);
    EXPECT_EQ(menus.back(), mapcmd::MenuMapPoint);
    EXPECT_EQ(map->IdentifyPoint, wxPoint(70, 70));

    // The area rectangle: a right-click in identify mode offers menu 133; a rectangle one pixel
    // wide cannot make an area.
    map->StartAreaTracker();
    Mouse(map, wxEVT_RIGHT_DOWN, 300, 300);
    EXPECT_EQ(menus.back(), mapcmd::MenuAreaTracker);
    // The rectangle runs from x 10 to 11 and from y 10 to 50. Its height of 40 would do, so the
    // refusal comes from the width alone.
    map->AreaTracker = PixelRect{10, 10, 11, 50};
    map->OnCreateAnalysisArea();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Rectangle too small to create analysis area!"});
    // Takes the shared map out of rectangle mode, since a right-click there offers a different
    // menu.
    map->OnCancelAreaTracker();
    EXPECT_EQ(map->TrackerActive, 0);
    CMapView::PopupHook = nullptr;
}

// Walks the tree from the areas item to the area, then to its two groups, and reads the themes
// from the first. It expects a single area, so it has to run before the test that creates a second
// one and leaves it in the project.
TEST_F(MapViewWindowTest, TheTreeListsTheLandscapeThemesAndTheDefaultArea) {
    ProjectTree& model = tree->Tree();
    ASSERT_NE(model.AnalysisAreasItem, nullptr);
    const auto areas = model.Control().GetChildren(model.AnalysisAreasItem);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(model.Control().GetText(areas[0]), "Entire Landscape (Default)");
    const auto groups = model.Control().GetChildren(areas[0]);
    ASSERT_EQ(groups.size(), 2u);
    std::vector<std::string> themes;
    for (TreeItemHandle item : model.Control().GetChildren(groups[0]))
        themes.push_back(model.Control().GetText(item));
    ASSERT_EQ(themes.size(), 10u);
    EXPECT_EQ(themes.front(), "Elevation");
    EXPECT_EQ(themes[3], "Fuel Model");
    EXPECT_EQ(themes.back(), "Coarse Woody Fuels");
    // The same item is asked for through the wx tree itself: a handle of the model, wrapped as a
    // wxTreeItemId, must lead to the same text and to the active-area state picture.
    EXPECT_EQ(tree->GetItemText(wxTreeItemId(areas[0])), "Entire Landscape (Default)");
    EXPECT_EQ(tree->GetItemState(wxTreeItemId(areas[0])), treestate::ActiveArea);
}

// Compares what really reached the display with the picture the map keeps in memory, then one
// pixel of that picture with the legend.
TEST_F(MapViewWindowTest, ScreenshotShowsTheFuelModelMapInItsLegendColours) {
    map->FullView();
    map->Refresh();
    // Refresh only marks the window as needing paint and Update paints it at once. The pumping
    // after it gives the display time to show the result before the capture.
    map->Update();
    Pump(40);
    const std::string shot = root + "/screen.png";
    const std::string command = "import -window root " + shot;
    // Uses ImageMagick's import, which must be installed and able to reach the X display. A
    // missing tool gives a non-zero status and stops the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // wxImage can load a PNG only once a handler for that format is registered.
    wxInitAllImageHandlers();
    wxImage screen(wxString::FromUTF8(shot));
    ASSERT_TRUE(screen.IsOk());
    const CThemeLegendData* legend = doc->GetVisibleThemeLegend();
    ASSERT_NE(legend, nullptr);
    const CTheme* theme = doc->GetVisibleTheme();
    ASSERT_EQ(theme->LayerType, 3);
    const wxSize client = map->GetClientSize();
    int matched = 0, checked = 0;
    // Samples up to 81 points at the tenths of the client area, so a client 800 wide is read from
    // x = 80 to x = 720 and the window's borders are left out. Points in the spare strip beside
    // the map are skipped.
    for (int i = 1; i <= 9; ++i) {
        for (int j = 1; j <= 9; ++j) {
            const int cx = client.x * i / 10, cy = client.y * j / 10;
            const dPoint p = map->ClientToWorld(cx, cy);
            const CQuenlor2WorkArea& area = *doc->ActiveArea;
            if (p.x < area.West || p.x > area.East || p.y < area.South || p.y > area.North)
                continue;
            const uint32_t expected = map->MapImage.GetPixel(cx, cy);
            // The capture covers the whole root window, so its pixels are addressed in screen
            // coordinates.
            const wxPoint s = map->ClientToScreen(wxPoint(cx, cy));
            const uint32_t seen =
                MakeColorRef(screen.GetRed(s.x, s.y), screen.GetGreen(s.x, s.y), screen.GetBlue(s.x, s.y));
            ++checked;
            matched += seen == expected ? 1 : 0;
        }
    }
    // Guards the comparison below: with two points or fewer checked, it would hold even if none of
    // them matched.
    ASSERT_GT(checked, 30);
    EXPECT_GE(matched, checked - 2); // the odd point may sit under a class edge
    // And the picture holds the legend's colours: the pixel at the centre of the client area.
    const int cx = client.x / 2, cy = client.y / 2;
    const dPoint p = map->ClientToWorld(cx, cy);
    // One pixel expressed in world units. ClientToWorld gives the pixel's top-left corner, so half
    // a pixel is added eastwards and taken off northwards to reach its centre. At a scale of 0.05,
    // dx is 20 and the sample lies 10 units right of and below the corner.
    const double dx = 1.0 / map->GetScale();
    // The legend is looked up by display value, so the raw cell value is converted first.
    const float value = theme->GetDisplayValue(theme->GetValueAt(p.x + dx / 2, p.y - dx / 2), *legend);
    EXPECT_EQ(map->MapImage.GetPixel(cx, cy), legend->GetColor(value));
}

TEST_F(MapViewWindowTest, APanThatLeavesTheWindowEndsThereWithOneHistoryEntry) {
    map->FullView();
    // Zooms past the fit so that part of the map lies outside the window and there is somewhere to
    // scroll to.
    map->ZoomIn();
    map->ZoomIn();
    map->ZoomIn();
    const size_t before = doc->ViewHistory.size();
    const int x0 = map->Geometry().PosX, y0 = map->Geometry().PosY;
    map->ToolMode = toolmode::Pan;
    Mouse(map, wxEVT_MOTION, 200, 200);
    Mouse(map, wxEVT_LEFT_DOWN, 200, 200);
    EXPECT_EQ(map->Panning, 1);
    Mouse(map, wxEVT_MOTION, 150, 170);
    // Leaving the window has to end the pan by itself, as the release may happen where the map
    // does not see it.
    Mouse(map, wxEVT_LEAVE_WINDOW, 150, 170);
    EXPECT_EQ(map->Panning, 0);
    EXPECT_EQ(doc->ViewHistory.size(), before + 1);
    // The map follows the pointer, so the scroll position moves the other way: from 200 to 150
    // adds 50 across, and from 200 to 170 adds 30 down.
    EXPECT_EQ(doc->ViewHistory.back().ScrollX, x0 + 50);
    EXPECT_EQ(doc->ViewHistory.back().ScrollY, y0 + 30);
    // The release after leaving adds nothing more.
    Mouse(map, wxEVT_LEFT_UP, 150, 170);
    EXPECT_EQ(doc->ViewHistory.size(), before + 1);
    map->ToolMode = toolmode::Identify;
}

// Each left click adds a vertex and the right-click finishes the line. The right-click lands on
// the last vertex and adds none, so two points are expected.
TEST_F(MapViewWindowTest, ShapesFromClicks) {
    map->FullView();
    map->ToolMode = toolmode::CreateLines;
    Mouse(map, wxEVT_LEFT_DOWN, 100, 100);
    Mouse(map, wxEVT_LEFT_UP, 100, 100);
    Mouse(map, wxEVT_LEFT_DOWN, 200, 150);
    Mouse(map, wxEVT_LEFT_UP, 200, 150);
    Mouse(map, wxEVT_RIGHT_DOWN, 200, 150);
    ASSERT_EQ(doc->ShapeCount, 1);
    ASSERT_EQ(doc->Shapes[0].size(), 2u);
    const dPoint first = map->ClientToWorld(100, 100);
    // Vertices are kept in world coordinates, so the clicked pixel is converted with the current
    // view before comparing.
    EXPECT_DOUBLE_EQ(doc->Shapes[0][0].x, first.x);
    EXPECT_DOUBLE_EQ(doc->Shapes[0][0].y, first.y);
    map->Refresh();
    map->Update(); // paints the line over the map without complaint
    // The shapes and their count are separate fields, so both are reset for the tests that follow.
    doc->Shapes.clear();
    doc->ShapeCount = 0;
    map->ToolMode = toolmode::Identify;
}

// Turns the tracker rectangle into an analysis area through the menu command, then goes back in
// the history to the first area. The new area stays in the project afterwards.
TEST_F(MapViewWindowTest, AnAreaFromTheRectangleBecomesActiveAndFitted) {
    map->FullView();
    map->StartAreaTracker();
    EXPECT_EQ(map->TrackerActive, 1);
    EXPECT_EQ(map->AreaTracker.left, 3);
    // Drag the bottom-right handle out to (203, 153).
    Drag(map, {33, 33}, {203, 153});
    // The corner ends 3 pixels inside the release point: 203 - 3 = 200 and 153 - 3 = 150.
    EXPECT_EQ(map->AreaTracker.right, 200);
    EXPECT_EQ(map->AreaTracker.bottom, 150);
    CQuenlor2WorkArea* before = doc->ActiveArea;
    // Taken before the command runs, because the new area is fitted to the window and the same
    // pixel then means another place.
    const dPoint northWest = map->ClientToWorld(3, 3);
    wxCommandEvent create(wxEVT_MENU, WxId(mapcmd::CreateNewAnalysisArea));
    map->GetEventHandler()->ProcessEvent(create);
    EXPECT_EQ(map->TrackerActive, 0);
    ASSERT_EQ(doc->AnalysisAreas.size(), 2u);
    ASSERT_NE(doc->ActiveArea, before);
    EXPECT_EQ(doc->ActiveArea->Name, "New Analysis Area");
    // Snapped outwards to cell edges at most one cell away.
    EXPECT_NEAR(doc->ActiveArea->West, northWest.x, 30.0);
    EXPECT_NEAR(doc->ActiveArea->North, northWest.y, 30.0);
    EXPECT_EQ(doc->VisibleTheme, doc->GetThemeByType(3));
    // A history entry remembers its area as well as its scale, which is why going back below can
    // switch the active area.
    EXPECT_EQ(doc->ViewHistory.back().Area, doc->ActiveArea);
    // Back to the view of the first area makes it active again.
    map->OnBack();
    EXPECT_EQ(doc->ActiveArea, before);
    // Lets the tree catch up with the change of area before its item states are read.
    Pump();
    const auto areas = tree->Tree().Control().GetChildren(tree->Tree().AnalysisAreasItem);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(tree->GetItemState(wxTreeItemId(areas[0])), treestate::ActiveArea);
}
