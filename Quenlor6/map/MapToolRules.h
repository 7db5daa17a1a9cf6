#pragma once
// Rules of the map view's mouse tools that need no window: pointer modes and their cursors, when
// a drag counts as a rectangle, the user's shapes as the clicks build them, the shape menu's
// enabling, and the drawing of shapes and the measure line through a canvas.

#include "Quenlor6/map/MapTransform.h"

class Canvas;
class CQNL4Doc;

// CMapView::ToolMode values.
namespace toolmode {
inline constexpr int ZoomIn = 0;
inline constexpr int ZoomOut = 1;
inline constexpr int Pan = 2;
inline constexpr int Identify = 3;
inline constexpr int CreatePoints = 4;
inline constexpr int CreateLines = 5;
inline constexpr int CreatePolygons = 6;
inline constexpr int MeasureLine = 7;
inline constexpr int MeasurePolygon = 8;
} // namespace toolmode

// What the commands and the measure window need of the document's map view.
class MapModeTarget {
public:
    virtual ~MapModeTarget() = default;
    virtual int GetToolMode() const = 0;
    virtual void SetToolMode(int mode) = 0;
    // Invalidates the map window, with or without erasing the background.
    virtual void InvalidateMap(bool erase) = 0;
};

enum class MapCursor { Arrow, ZoomIn, ZoomOut, Pan, Shape, Measure };
MapCursor CursorForToolMode(int toolMode);

// A rubber band is a rectangle only when both sides are more than 20 pixels; else it is a click.
inline constexpr int DragThresholdPixels = 20;
bool IsDragRectangle(const PixelRect& band);

// Moves the shape being drawn into the completed shapes; a polygon needs 3 points and is closed.
// Always true.
bool CompleteCurrentShape(CQNL4Doc& document, int toolMode);

// Left click in modes 4 to 6: a point for the shape being drawn (a one-point shape in mode 4).
void AddShapePoint(CQNL4Doc& document, int toolMode, const dPoint& point);
// Left double-click in modes 5 and 6 (and the right button while the area rectangle is shown).
// True when a shape was completed or tried (the window is redrawn).
bool CompleteShapeOnDoubleClick(CQNL4Doc& document, int toolMode);
// Right button in modes 4 to 6: a polygon is closed first.
bool CompleteShapeOnRightButton(CQNL4Doc& document, int toolMode);

// Enabling of the shape menu (247).
struct ShapeMenuState {
    bool saveToFile = false;
    bool clear = false;
    bool deleteCurrent = false;
    bool deleteLast = false;
};
ShapeMenuState GetShapeMenuState(const CQNL4Doc& document);

// The shapes (completed ones first, then the one being drawn) over the view window, in client
// pixels: a white line in an orange casing, a single point as a white disc with an orange border.
void DrawUserShapes(Canvas& canvas, const CQNL4Doc& document, const MapWindow& window,
                    const MapGeometry& geometry, int clientWidth, int clientHeight);
// The measure points in modes 7 and 8 (closed in mode 8).
void DrawMeasureLine(Canvas& canvas, const CQNL4Doc& document, int toolMode, const MapWindow& window,
                     const MapGeometry& geometry, int clientWidth, int clientHeight);

// The area rectangle's tracker: handles stand outside the rectangle.
enum class TrackerHit { None, Inside, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };
inline constexpr int TrackerHandleSize = 7;
inline constexpr int TrackerMinimumSize = 10;
TrackerHit HitTestTracker(const PixelRect& rect, IntPoint point);
// The rectangle moved (Inside) or resized by the mouse offset; sides may cross (the rectangle
// turns over) but each stays at least minimumSize long.
PixelRect DragTracker(const PixelRect& origin, TrackerHit hit, int dx, int dy,
                      int minimumSize = TrackerMinimumSize);
