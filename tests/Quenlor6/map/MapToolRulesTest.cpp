/*
 * Pins the rules behind the map's mouse tools: telling a click from a drag, picking a cursor,
 * building shapes from clicks, enabling shape commands, drawing overlays and moving a rectangle by
 * its handles. The rules are free functions that take a document or plain rectangles, so no window
 * is opened. Shape clicks gather in CurrentShape and move to Shapes, counted by ShapeCount, once a
 * completing click finds enough points. Drawing goes to a RecordingCanvas, whose ops list shows
 * the calls in order with their pens and points.
 */
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "platform/core/Canvas.h"

#include <gtest/gtest.h>

TEST(MapToolRules, TwentyPixelsIsAClickTwentyOneADrag) {
    struct Case {
        PixelRect band;
        bool drag;
    };
    // Both sides must exceed 20 pixels, and corners may come in any order. {40, 10, 20, 31} is 20
    // wide and 21 high, so it stays a click, while {40, 5, 18, 40} is 22 by 35 and counts as a
    // drag.
    const Case cases[] = {{{10, 10, 31, 31}, true}, {{10, 10, 30, 31}, false}, {{10, 10, 31, 30}, false},
                          {{31, 31, 10, 10}, true}, {{40, 10, 20, 31}, false}, {{40, 5, 18, 40}, true},
                          {{10, 10, 10, 10}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDragRectangle(c.band), c.drag)
            << c.band.left << "," << c.band.top << " " << c.band.right << "," << c.band.bottom;
}

TEST(MapToolRules, CursorsByMode) {
    EXPECT_EQ(CursorForToolMode(0), MapCursor::ZoomIn);
    EXPECT_EQ(CursorForToolMode(1), MapCursor::ZoomOut);
    EXPECT_EQ(CursorForToolMode(2), MapCursor::Pan);
    EXPECT_EQ(CursorForToolMode(3), MapCursor::Arrow);
    for (int mode : {4, 5, 6})
        EXPECT_EQ(CursorForToolMode(mode), MapCursor::Shape);
    for (int mode : {7, 8})
        EXPECT_EQ(CursorForToolMode(mode), MapCursor::Measure);
}

TEST(MapToolRules, ShapesAsTheClicksBuildThem) {
    CQNL4Doc doc;
    // Points: each click is a shape; nothing left to complete.
    AddShapePoint(doc, toolmode::CreatePoints, {1, 2});
    AddShapePoint(doc, toolmode::CreatePoints, {3, 4});
    EXPECT_EQ(doc.ShapeCount, 2);
    EXPECT_TRUE(doc.CurrentShape.empty());
    // Adding a shape marks the saved shapes file as out of date.
    EXPECT_FALSE(doc.ShapesFileCurrent);
    // A point is already complete when it is added, so the completing clicks must report that they
    // did nothing.
    EXPECT_FALSE(CompleteShapeOnRightButton(doc, toolmode::CreatePoints));
    EXPECT_FALSE(CompleteShapeOnDoubleClick(doc, toolmode::CreatePoints));

    // Lines: a right-click after one point does nothing; after two it completes.
    CQNL4Doc lines;
    AddShapePoint(lines, toolmode::CreateLines, {0, 0});
    EXPECT_FALSE(CompleteShapeOnRightButton(lines, toolmode::CreateLines));
    AddShapePoint(lines, toolmode::CreateLines, {5, 0});
    EXPECT_TRUE(CompleteShapeOnRightButton(lines, toolmode::CreateLines));
    ASSERT_EQ(lines.ShapeCount, 1);
    EXPECT_EQ(lines.Shapes[0].size(), 2u);

    // Polygons: three clicks and a right-click give a closed ring of four.
    CQNL4Doc ring;
    for (dPoint p : {dPoint{0, 0}, dPoint{10, 0}, dPoint{10, 10}})
        AddShapePoint(ring, toolmode::CreatePolygons, p);
    EXPECT_TRUE(CompleteShapeOnRightButton(ring, toolmode::CreatePolygons));
    ASSERT_EQ(ring.ShapeCount, 1);
    ASSERT_EQ(ring.Shapes[0].size(), 4u);
    // The fourth vertex repeats the first one, which is what closes the ring.
    EXPECT_EQ(ring.Shapes[0][3].x, 0);

    // One click and a double-click (two points) leave both in the shape being drawn.
    CQNL4Doc twoPoints;
    AddShapePoint(twoPoints, toolmode::CreatePolygons, {0, 0});
    AddShapePoint(twoPoints, toolmode::CreatePolygons, {1, 1});
    CompleteShapeOnDoubleClick(twoPoints, toolmode::CreatePolygons);
    // A polygon needs three points. Too few must neither create a shape nor throw away what has
    // been drawn, because the user may go on clicking.
    EXPECT_EQ(twoPoints.ShapeCount, 0);
    EXPECT_EQ(twoPoints.CurrentShape.size(), 2u);
    // Two clicks and a double-click (three points) complete a triangle, closed.
    AddShapePoint(twoPoints, toolmode::CreatePolygons, {2, 0});
    // The two points kept from before count here, so this third one makes the triangle, and the
    // closing vertex brings the stored size to four.
    EXPECT_TRUE(CompleteShapeOnDoubleClick(twoPoints, toolmode::CreatePolygons));
    ASSERT_EQ(twoPoints.ShapeCount, 1);
    EXPECT_EQ(twoPoints.Shapes[0].size(), 4u);
}

TEST(MapToolRules, ShapeMenuEnabling) {
    CQNL4Doc doc;
    ShapeMenuState state = GetShapeMenuState(doc);
    EXPECT_FALSE(state.saveToFile || state.clear || state.deleteCurrent || state.deleteLast);
    // The point is put in directly, which gives a shape in progress without any finished one. That
    // separates the commands that depend on CurrentShape from those that depend on ShapeCount.
    doc.CurrentShape.push_back({1, 1});
    state = GetShapeMenuState(doc);
    EXPECT_FALSE(state.saveToFile);
    EXPECT_TRUE(state.clear);
    EXPECT_TRUE(state.deleteCurrent);
    EXPECT_FALSE(state.deleteLast);
    // Unlike the right-click rule, this call completes a line shape holding a single point.
    // Afterwards nothing is being drawn, so deleteCurrent goes off while deleteLast and saveToFile
    // come on.
    CompleteCurrentShape(doc, toolmode::CreateLines);
    state = GetShapeMenuState(doc);
    EXPECT_TRUE(state.saveToFile && state.clear && state.deleteLast);
    EXPECT_FALSE(state.deleteCurrent);
}

TEST(MapToolRules, ShapesAndMeasureLineDrawing) {
    CQNL4Doc doc;
    // The order is north, east, south, west, so this is a 1000 by 1000 square with its origin at
    // the lower left.
    const MapExtent area{1000, 1000, 0, 0};
    MapGeometry g;
    g.Scale = 0.5;
    g.PosX = 10;
    g.PosY = 20;
    const MapWindow window = ComputeMapWindow(area, g, 200, 100);
    doc.Shapes.push_back({{100, 900}});
    doc.Shapes.push_back({{100, 900}, {300, 700}});
    // The shapes are pushed without going through AddShapePoint, so the count has to be set by
    // hand to match.
    doc.ShapeCount = 2;
    RecordingCanvas canvas(200, 100);
    DrawUserShapes(canvas, doc, window, g, 200, 100);
    ASSERT_EQ(canvas.ops.size(), 3u);
    // A one-point shape is a disc of radius 4 with the thin orange pen at (100 * 0.5 - 10, 100 * 0.5 - 20).
    EXPECT_EQ(canvas.ops[0].kind, "Ellipse");
    EXPECT_EQ(canvas.ops[0].points[0].x, 40);
    EXPECT_EQ(canvas.ops[0].points[0].y, 30);
    // For an ellipse the second recorded point holds the radius, not a position.
    EXPECT_EQ(canvas.ops[0].points[1].x, 4);
    EXPECT_EQ(canvas.ops[0].pen.width, 1);
    EXPECT_EQ(canvas.ops[0].pen.colour, MakeColorRef(250, 125, 0));
    EXPECT_EQ(canvas.ops[0].brush.colour, MakeColorRef(250, 250, 250));
    // A line: orange casing first, white on top.
    EXPECT_EQ(canvas.ops[1].kind, "Polyline");
    EXPECT_EQ(canvas.ops[1].pen.width, 3);
    EXPECT_EQ(canvas.ops[2].pen.colour, MakeColorRef(250, 250, 250));
    EXPECT_EQ(canvas.ops[2].points[1].x, 140);
    // World (300, 700) gives 300 * 0.5 - 10 = 140 and (1000 - 700) * 0.5 - 20 = 130. The canvas is
    // only 100 high, so points outside it are passed on unclipped.
    EXPECT_EQ(canvas.ops[2].points[1].y, 130);

    // Measure polygon of two points: segment, marks, closing segment, then white again.
    doc.MeasurePoints = {{100, 900}, {300, 700}};
    RecordingCanvas measure(200, 100);
    // The mode just below MeasureLine must draw nothing even though the document still holds
    // measure points.
    DrawMeasureLine(measure, doc, toolmode::MeasureLine - 1, window, g, 200, 100);
    EXPECT_TRUE(measure.ops.empty());
    DrawMeasureLine(measure, doc, toolmode::MeasurePolygon, window, g, 200, 100);
    std::vector<std::string> kinds;
    for (const auto& op : measure.ops)
        kinds.push_back(op.kind + std::to_string(op.pen.width));
    // Each entry joins the kind of call and its pen width. The wide pass draws mark, segment, mark
    // and closing segment, then the thin pass repeats the two lines on top without the marks.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Ellipse3", "Line3", "Ellipse3", "Line3", "Line1", "Line1"}));
}

TEST(MapToolRules, AreaRectangleTracker) {
    const PixelRect rect{3, 3, 30, 30};
    EXPECT_EQ(HitTestTracker(rect, {15, 15}), TrackerHit::Inside);
    // Handles reach beyond the rectangle: (0, 0) lies 3 pixels outside the corner at (3, 3) and
    // still grabs it. The corner and side checks therefore cannot be limited to points inside.
    EXPECT_EQ(HitTestTracker(rect, {0, 0}), TrackerHit::TopLeft);
    EXPECT_EQ(HitTestTracker(rect, {32, 32}), TrackerHit::BottomRight);
    EXPECT_EQ(HitTestTracker(rect, {16, 33}), TrackerHit::Bottom);
    EXPECT_EQ(HitTestTracker(rect, {60, 60}), TrackerHit::None);

    // Dragging the inside shifts all sides alike and keeps the size, whereas a handle moves only
    // the sides it belongs to.
    const PixelRect moved = DragTracker(rect, TrackerHit::Inside, 10, -2);
    EXPECT_EQ(moved.left, 13);
    EXPECT_EQ(moved.top, 1);
    EXPECT_EQ(moved.right, 40);
    const PixelRect grown = DragTracker(rect, TrackerHit::BottomRight, 100, 50);
    EXPECT_EQ(grown.right, 130);
    EXPECT_EQ(grown.bottom, 80);
    // Shrinking stops at 10 pixels; dragging past the other side turns the rectangle over.
    const PixelRect small = DragTracker(rect, TrackerHit::Right, -25, 0);
    // The right side would land at 30 - 25 = 5, leaving a width of 2. It is held at 13 instead,
    // and the left side stays put.
    EXPECT_EQ(small.Width(), 10);
    EXPECT_EQ(small.left, 3);
    const PixelRect over = DragTracker(rect, TrackerHit::Right, -60, 0);
    // The right side lands at 30 - 60 = -30, beyond the fixed side at 3, so the two swap roles and
    // left stays below right.
    EXPECT_EQ(over.left, -30);
    EXPECT_EQ(over.right, 3);
}
