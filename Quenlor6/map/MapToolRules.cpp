/*
 * Turns map clicks and drags into shapes, a cursor choice and a moved or resized rectangle, and
 * paints shapes and measure points. Clicks collect in the document's CurrentShape until a
 * completing call moves them into Shapes, which also updates ShapeCount and resets
 * ShapesFileCurrent. Drawing converts points with WorldToClient, so the MapWindow passed in must
 * belong to the same geometry and client size. The tracker functions keep no state: HitTestTracker
 * tells which part was grabbed, and DragTracker applies the mouse offset to the original
 * rectangle.
 */
#include "Quenlor6/map/MapToolRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "platform/core/Canvas.h"

#include <cstdlib>
#include <vector>

// Identify has no case of its own and gets the arrow, as does a value outside the list.
MapCursor CursorForToolMode(int toolMode) {
    switch (toolMode) {
    case toolmode::ZoomIn:
        return MapCursor::ZoomIn;
    case toolmode::ZoomOut:
        return MapCursor::ZoomOut;
    case toolmode::Pan:
        return MapCursor::Pan;
    case toolmode::CreatePoints:
    case toolmode::CreateLines:
    case toolmode::CreatePolygons:
        return MapCursor::Shape;
    case toolmode::MeasureLine:
    case toolmode::MeasurePolygon:
        return MapCursor::Measure;
    default:
        return MapCursor::Arrow;
    }
}

// A band dragged up or to the left has negative sides, hence the absolute values. 21 by 21 is a
// rectangle, while 200 by 20 still counts as a click.
bool IsDragRectangle(const PixelRect& band) {
    return std::abs(band.Width()) > DragThresholdPixels && std::abs(band.Height()) > DragThresholdPixels;
}

bool CompleteCurrentShape(CQNL4Doc& document, int toolMode) {
    auto& shape = document.CurrentShape;
    // With too few points CurrentShape stays as it is, so drawing can go on. The result is true
    // here too, so callers cannot tell the two cases apart.
    if (shape.empty() || (toolMode == toolmode::CreatePolygons && shape.size() < 3))
        return true;
    // A moved-from vector holds an unspecified value; the clear() after the move is what
    // guarantees an empty CurrentShape for the next shape.
    std::vector<dPoint> completed = std::move(shape);
    shape.clear();
    // Clicks A, B, C are stored as A, B, C, A. The exact comparison leaves a ring alone that
    // already ends on its first point, as CompleteShapeOnRightButton hands it over.
    if (toolMode == toolmode::CreatePolygons &&
        (completed.front().x != completed.back().x || completed.front().y != completed.back().y))
        completed.push_back(completed.front());
    document.Shapes.push_back(std::move(completed));
    // GetShapeMenuState reads this count, not the vector, so it has to follow each change of
    // Shapes.
    document.ShapeCount = static_cast<int>(document.Shapes.size());
    document.ShapesFileCurrent = false;
    return true;
}

void AddShapePoint(CQNL4Doc& document, int toolMode, const dPoint& point) {
    document.CurrentShape.push_back(point);
    document.ShapesFileCurrent = false;
    // In point mode each click is a whole shape, so it goes to Shapes at once.
    if (toolMode == toolmode::CreatePoints)
        CompleteCurrentShape(document, toolMode);
}

bool CompleteShapeOnDoubleClick(CQNL4Doc& document, int toolMode) {
    if (toolMode != toolmode::CreateLines && toolMode != toolmode::CreatePolygons)
        return false;
    // A polygon of two points passes this test; CompleteCurrentShape then leaves it in place, and
    // the result is still true.
    if (document.CurrentShape.size() <= 1)
        return false;
    CompleteCurrentShape(document, toolMode);
    return true;
}

bool CompleteShapeOnRightButton(CQNL4Doc& document, int toolMode) {
    auto& shape = document.CurrentShape;
    if (toolMode == toolmode::CreatePolygons) {
        // The count is tested before the closing point is added; otherwise two clicks plus the
        // copy of the first would pass as the three points a polygon needs.
        if (shape.size() <= 2)
            return false;
        shape.push_back(shape.front());
        CompleteCurrentShape(document, toolMode);
        return true;
    }
    if (toolMode == toolmode::CreatePoints || toolMode == toolmode::CreateLines) {
        if (shape.size() <= 1)
            return false;
        CompleteCurrentShape(document, toolMode);
        return true;
    }
    return false;
}

ShapeMenuState GetShapeMenuState(const CQNL4Doc& document) {
    ShapeMenuState state;
    const bool hasShapes = document.ShapeCount > 0;
    const bool drawing = !document.CurrentShape.empty();
    state.saveToFile = hasShapes;
    state.deleteLast = hasShapes;
    // Clear is offered for an unfinished shape as well, even when no shape has been completed yet.
    state.clear = hasShapes || drawing;
    state.deleteCurrent = drawing;
    return state;
}

namespace {

const CanvasPen WhitePen{MakeColorRef(250, 250, 250), 1, 0};
const CanvasPen OrangeWidePen{MakeColorRef(250, 125, 0), 3, 0};
const CanvasPen OrangePen{MakeColorRef(250, 125, 0), 1, 0};
const CanvasBrush WhiteBrush{MakeColorRef(250, 250, 250), false};

// A white disc bounded by (X - 4, Y - 4, X + 4, Y + 4) with the pen selected at the time.
void DrawMark(Canvas& canvas, IntPoint p) {
    canvas.DrawEllipse(CanvasPoint{double(p.x), double(p.y)}, 4, 4);
}

std::vector<CanvasPoint> ToClient(const std::vector<dPoint>& points, const MapWindow& window,
                                  const MapGeometry& geometry, int cw, int ch) {
    std::vector<CanvasPoint> out;
    out.reserve(points.size());
    for (const dPoint& point : points) {
        const IntPoint p = WorldToClient(window, geometry, cw, ch, point);
        out.push_back(CanvasPoint{double(p.x), double(p.y)});
    }
    return out;
}

void DrawShape(Canvas& canvas, const std::vector<dPoint>& shape, const MapWindow& window,
               const MapGeometry& geometry, int cw, int ch) {
    // Both passes use the same pixels. The orange line, 3 wide, must come first so that the white
    // one, 1 wide, leaves an orange edge on both sides. An empty shape draws nothing.
    if (shape.size() >= 2) {
        const std::vector<CanvasPoint> line = ToClient(shape, window, geometry, cw, ch);
        canvas.SetPen(OrangeWidePen);
        canvas.DrawPolyline(line);
        canvas.SetPen(WhitePen);
        canvas.DrawPolyline(line);
    } else if (shape.size() == 1) {
        canvas.SetPen(OrangePen);
        DrawMark(canvas, WorldToClient(window, geometry, cw, ch, shape.front()));
    }
}

} // namespace

void DrawUserShapes(Canvas& canvas, const CQNL4Doc& document, const MapWindow& window,
                    const MapGeometry& geometry, int clientWidth, int clientHeight) {
    // DrawShape selects pens but no brush, so the disc of a one-point shape depends on this one.
    canvas.SetBrush(WhiteBrush);
    for (const auto& shape : document.Shapes)
        DrawShape(canvas, shape, window, geometry, clientWidth, clientHeight);
    DrawShape(canvas, document.CurrentShape, window, geometry, clientWidth, clientHeight);
}

void DrawMeasureLine(Canvas& canvas, const CQNL4Doc& document, int toolMode, const MapWindow& window,
                     const MapGeometry& geometry, int clientWidth, int clientHeight) {
    if ((toolMode != toolmode::MeasureLine && toolMode != toolmode::MeasurePolygon) ||
        document.MeasurePoints.empty())
        return;
    // Converted once, because both drawing passes below need the same pixels.
    std::vector<IntPoint> points;
    for (const dPoint& point : document.MeasurePoints)
        points.push_back(WorldToClient(window, geometry, clientWidth, clientHeight, point));
    const auto at = [](IntPoint p) { return CanvasPoint{double(p.x), double(p.y)}; };
    const bool closed = toolMode == toolmode::MeasurePolygon;
    canvas.SetBrush(WhiteBrush);
    canvas.SetPen(OrangeWidePen);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            canvas.DrawLine(at(points[i - 1]), at(points[i]));
        // Drawn after the segment that leads to it, so the disc covers that segment's end.
        DrawMark(canvas, points[i]);
    }
    if (closed)
        canvas.DrawLine(at(points.back()), at(points.front()));
    // The white lines wait until all orange lines and discs are drawn; in a single loop the next
    // orange segment or disc would cover the white line before it.
    canvas.SetPen(WhitePen);
    for (size_t i = 1; i < points.size(); ++i)
        canvas.DrawLine(at(points[i - 1]), at(points[i]));
    if (closed)
        canvas.DrawLine(at(points.back()), at(points.front()));
}

TrackerHit HitTestTracker(const PixelRect& rect, IntPoint point) {
    const PixelRect r = rect.Normalized();
    const int h = TrackerHandleSize;
    // Right and bottom are exclusive, so a handle at x = 3 with size 7 takes pixels 3 to 9 and the
    // rectangle itself can start at 10 without overlap.
    const auto in = [&point](int left, int top, int right, int bottom) {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    };
    // The side handles are centred on these midpoints: h / 2 is 3 for size 7, which puts three
    // pixels on each side of the middle one.
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    struct Handle {
        TrackerHit hit;
        int x, y; // the handle's top-left corner
    };
    // Corners come before sides because the first match wins. On a very narrow rectangle the
    // handles overlap, and the corner is then the one grabbed.
    const Handle handles[] = {
        {TrackerHit::TopLeft, r.left - h, r.top - h}, {TrackerHit::TopRight, r.right, r.top - h},
        {TrackerHit::BottomRight, r.right, r.bottom}, {TrackerHit::BottomLeft, r.left - h, r.bottom},
        {TrackerHit::Top, midX - h / 2, r.top - h},   {TrackerHit::Right, r.right, midY - h / 2},
        {TrackerHit::Bottom, midX - h / 2, r.bottom}, {TrackerHit::Left, r.left - h, midY - h / 2}};
    for (const Handle& handle : handles)
        if (in(handle.x, handle.y, handle.x + h, handle.y + h))
            return handle.hit;
    if (in(r.left, r.top, r.right, r.bottom))
        return TrackerHit::Inside;
    return TrackerHit::None;
}

PixelRect DragTracker(const PixelRect& origin, TrackerHit hit, int dx, int dy, int minimumSize) {
    // Normalizing first makes left and top the sides that the hit names refer to, as in
    // HitTestTracker.
    PixelRect r = origin.Normalized();
    switch (hit) {
    case TrackerHit::None:
        return origin;
    // A move keeps the size, so it returns before the minimum is applied.
    case TrackerHit::Inside:
        return PixelRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    case TrackerHit::TopLeft:
        r.left += dx;
        r.top += dy;
        break;
    case TrackerHit::Top:
        r.top += dy;
        break;
    case TrackerHit::TopRight:
        r.right += dx;
        r.top += dy;
        break;
    case TrackerHit::Right:
        r.right += dx;
        break;
    case TrackerHit::BottomRight:
        r.right += dx;
        r.bottom += dy;
        break;
    case TrackerHit::Bottom:
        r.bottom += dy;
        break;
    case TrackerHit::BottomLeft:
        r.left += dx;
        r.bottom += dy;
        break;
    case TrackerHit::Left:
        r.left += dx;
        break;
    }
    // Keep the side that did not move and hold the minimum length away from it.
    const bool movedLeft =
        hit == TrackerHit::TopLeft || hit == TrackerHit::Left || hit == TrackerHit::BottomLeft;
    const bool movedTop = hit == TrackerHit::TopLeft || hit == TrackerHit::Top || hit == TrackerHit::TopRight;
    // With a minimum of 10, take a rectangle from 10 to 50 whose left side is dragged by 35: left
    // becomes 45, only 5 from the right side, and is set to 40. Dragged by 45 it lands at 55, past
    // the right side, and is set to 60.
    if (std::abs(r.right - r.left) < minimumSize) {
        if (movedLeft)
            r.left = r.right + (r.left > r.right ? minimumSize : -minimumSize);
        else
            r.right = r.left + (r.right < r.left ? -minimumSize : minimumSize);
    }
    // Both axes are checked whichever handle was dragged, so a side that was already too short
    // grows to the minimum too.
    if (std::abs(r.bottom - r.top) < minimumSize) {
        if (movedTop)
            r.top = r.bottom + (r.top > r.bottom ? minimumSize : -minimumSize);
        else
            r.bottom = r.top + (r.bottom < r.top ? -minimumSize : minimumSize);
    }
    // Sides that crossed are swapped here: left 60 and right 50 come back as 50 to 60.
    return r.Normalized();
}
