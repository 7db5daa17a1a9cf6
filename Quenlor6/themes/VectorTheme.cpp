// Vector themes: creators from run results, perimeter selection, areas and drawing.

#include "Quenlor6/themes/VectorTheme.h"

#include "Quenlor6/themes/DashedLine.h"
#include "platform/core/Canvas.h"

#include <cmath>
#include <limits>

// A part ends where the next one starts, and the last part ends with the vertex array. With
// PartStarts {0, 5} and 12 vertices, part 0 covers 0 to 4 and part 1 covers 5 to 11.
int32_t VectorShape::PartEnd(int32_t part) const {
    if (part + 1 < PartCount())
        return PartStarts[static_cast<size_t>(part) + 1];
    return VertexCount();
}

void VectorShape::ComputeBounds() {
    if (X.empty()) {
        MinX = MinY = MaxX = MaxY = 0;
        return;
    }
    // The bounds start from the first vertex rather than from zero, which would stretch the box to
    // the origin for shapes far from it.
    MinX = MaxX = X[0];
    MinY = MaxY = Y[0];
    for (size_t i = 1; i < X.size(); ++i) {
        MinX = std::min(MinX, X[i]);
        MaxX = std::max(MaxX, X[i]);
        MinY = std::min(MinY, Y[i]);
        MaxY = std::max(MaxY, Y[i]);
    }
}

// The style values are copied, so later changes to the preferences leave an existing theme alone.
CVectorTheme::CVectorTheme(const VectorThemeStyle& style)
    : LineWidth(style.LineWidth), LineStyle(style.LineStyle), LineColor(style.LineColor),
      PointShape(style.PointShape), PointColor(style.PointColor), PointWidth(style.PointWidth),
      PolygonStyle(style.PolygonStyle), PolygonColor(style.PolygonColor), PolygonWidth(style.PolygonWidth) {}

CVectorTheme::~CVectorTheme() {
    CloseHeldFile();
}

void CVectorTheme::CloseHeldFile() {
    if (heldFile) {
        std::fclose(heldFile);
        // Clearing the pointer makes a second call harmless and keeps IsHoldingFile truthful.
        heldFile = nullptr;
    }
}

namespace {

// An empty vertex list gives a shape with no parts, so loops over the parts skip it while it still
// holds its place in Shapes. The arrays are taken by value and moved in, and the bounds are
// computed only after that.
std::unique_ptr<VectorShape> MakeSinglePart(int32_t type, std::vector<double> x, std::vector<double> y,
                                            std::vector<double> z) {
    auto shape = std::make_unique<VectorShape>();
    shape->Type = type;
    if (!x.empty())
        shape->PartStarts.push_back(0);
    shape->X = std::move(x);
    shape->Y = std::move(y);
    shape->Z = std::move(z);
    shape->ComputeBounds();
    return shape;
}

// Signed shoelace area of one ring, positive for counter-clockwise rings.
double RingArea(const VectorShape& shape, int32_t begin, int32_t end) {
    const int32_t n = end - begin;
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const size_t a = static_cast<size_t>(begin + i);
        // The modulo joins the last vertex to the first. A ring that already repeats its first
        // vertex is unaffected, since that extra pair adds zero. For (0,0), (2,0), (2,2), (0,2)
        // the terms are 0, 4, 4, 0, giving an area of 4.
        const size_t b = static_cast<size_t>(begin + (i + 1) % n);
        sum += shape.X[a] * shape.Y[b] - shape.X[b] * shape.Y[a];
    }
    return sum / 2.0;
}

// The ring areas keep their signs, so a hole wound against its outer ring is subtracted; callers
// take the absolute value only after summing.
double ShapeArea(const VectorShape& shape) {
    double sum = 0.0;
    for (int32_t p = 0; p < shape.PartCount(); ++p)
        sum += RingArea(shape, shape.PartBegin(p), shape.PartEnd(p));
    return sum;
}

bool IsPointType(int32_t type) {
    return type == 1 || type == 11 || type == 21;
}
bool IsMultiPointType(int32_t type) {
    return type == 8 || type == 18 || type == 28;
}
bool IsLineType(int32_t type) {
    return type == 3 || type == 13 || type == 23;
}
bool IsPolygonType(int32_t type) {
    return type == 5 || type == 15 || type == 25;
}

} // namespace

// The bounds are the caller's and are not derived from the vertices. Each path becomes one line
// shape, even an empty one, so shape index and path index stay equal.
int CVectorTheme::CreateFromPaths(const std::string& name, double east, double west, double south,
                                  double north, const std::vector<std::vector<MapPoint>>& paths) {
    Name = name;
    SourcePath.clear();
    ShapeType = 3;
    East = east;
    West = west;
    South = south;
    North = north;
    Shapes.clear();
    for (size_t i = 0; i < paths.size(); ++i) {
        std::vector<double> x, y, z;
        for (const MapPoint& p : paths[i]) {
            x.push_back(p.x);
            y.push_back(p.y);
            // Z holds the 1-based number of the path, the same for each of its vertices.
            z.push_back(static_cast<double>(i + 1));
        }
        Shapes.push_back(MakeSinglePart(3, std::move(x), std::move(y), std::move(z)));
    }
    return 1;
}

int CVectorTheme::CreateFromPerimeters(const std::string& name,
                                       const std::vector<FirePerimeterLines>& perimeters,
                                       std::vector<VectorThemePoint> records, double resolution) {
    Name = name;
    SourcePath.clear();
    ShapeType = 5;
    FireRecords = std::move(records);
    // -9999 marks a bound not yet set; when no perimeter has a vertex, all four keep that value.
    East = West = North = South = -9999;
    Shapes.clear();
    ShapeFireIndex.clear();
    const double d = resolution / 100.0;
    for (size_t fire = 0; fire < perimeters.size(); ++fire) {
        for (const auto& line : perimeters[fire]) {
            const size_t n = line.size();
            // Z carries the fire number counted from 1, while ShapeFireIndex below counts from 0.
            // A fire with several lines gives several shapes with the same number.
            std::vector<double> x(n), y(n), z(n, static_cast<double>(fire + 1));
            for (size_t k = 0; k < n; ++k) {
                x[k] = line[k].x;
                y[k] = line[k].y;
                // The bounds are taken from the coordinates as delivered, before the adjustment
                // below moves any vertex.
                if (East == -9999 || x[k] > East)
                    East = x[k];
                if (West == -9999 || x[k] < West)
                    West = x[k];
                if (North == -9999 || y[k] > North)
                    North = y[k];
                if (South == -9999 || y[k] < South)
                    South = y[k];
            }
            // A vertex that touches a later vertex of the same line is pulled back a hundredth
            // of the resolution, so the ring does not cross itself there.
            for (size_t j = 2; n >= 3 && j <= n - 1; ++j) {
                // The vertex under test is j - 1, compared with each later one. Testing starts at
                // vertex 1, so vertex 0 is never moved, nor is the last one, and a ring closed by
                // repeating its first vertex stays closed.
                for (size_t k = j; k <= n - 1; ++k) {
                    // These are references, so a shift takes effect at once and the remaining
                    // comparisons use the moved position.
                    double& qx = x[j - 1];
                    double& qy = y[j - 1];
                    if (qx != x[k] || qy != y[k])
                        continue;
                    // The shift runs along an axis-parallel edge, first choice the one to the
                    // previous vertex, then the one to the next. With a resolution of 30, d is
                    // 0.3: a vertex at (10, 50) after (10, 20) moves back to (10, 49.7).
                    const double px = x[j - 2], py = y[j - 2];
                    const double rx = x[j], ry = y[j];
                    if (px == qx)
                        qy += py > qy ? d : -d;
                    else if (py == qy)
                        qx += px > qx ? d : -d;
                    else if (rx == qx)
                        qy += ry > qy ? d : -d;
                    else
                        qx += rx > qx ? d : -d;
                }
            }
            Shapes.push_back(MakeSinglePart(5, std::move(x), std::move(y), std::move(z)));
            ShapeFireIndex.push_back(static_cast<int32_t>(fire));
        }
    }
    return 1;
}

namespace {

// Shape i stands for spot i, with Z set to i + 1. The bounds enclose the landing points only, not
// the launch points, and stay as they were when the list is empty.
void SetSpotShapes(CVectorTheme& theme, const std::vector<SpotRecord>& spots) {
    theme.ShapeType = 1;
    theme.Shapes.clear();
    for (size_t i = 0; i < spots.size(); ++i) {
        const SpotRecord& s = spots[i];
        theme.Shapes.push_back(MakeSinglePart(1, {s.LandX}, {s.LandY}, {static_cast<double>(i + 1)}));
        if (i == 0) {
            theme.East = theme.West = s.LandX;
            theme.North = theme.South = s.LandY;
        } else {
            theme.East = std::max(theme.East, s.LandX);
            theme.West = std::min(theme.West, s.LandX);
            theme.North = std::max(theme.North, s.LandY);
            theme.South = std::min(theme.South, s.LandY);
        }
    }
}

} // namespace

int CVectorTheme::CreateFromMTTSpots(const std::string& name, const std::vector<SpotRecord>& spots) {
    Name = name;
    EmberLandingFlag = 1;
    // The theme keeps its own copy and builds the shapes from it, so the record of a shape is
    // found at the same index.
    EmberLandings = spots;
    SetSpotShapes(*this, EmberLandings);
    return 1;
}

int CVectorTheme::CreateFromVantrelSpots(const std::string& name, const std::vector<SpotRecord>& spots) {
    Name = name;
    SpotFireFlag = 1;
    // Fire-growth spots go to their own list and flag, apart from EmberLandings, though the shapes
    // are built the same way.
    SpotFires = spots;
    SetSpotShapes(*this, SpotFires);
    return 1;
}

// Needs Shapes and FireType filled first. Only expanding fires (type 1) get an area; enclaves,
// barriers, null shapes and shapes without a type entry keep 0. The absolute value is taken per
// shape, so winding does not matter: a square of 100 by 100 metres gives about 2.47 acres.
void CVectorTheme::ComputePerimeterAcres() {
    if (!PerimeterFlag)
        return;
    Acres.assign(Shapes.size(), 0.0);
    for (size_t i = 0; i < Shapes.size(); ++i)
        if (Shapes[i] && i < FireType.size() && FireType[i] == 1)
            Acres[i] = std::fabs(ShapeArea(*Shapes[i])) * SquareMetresToAcres;
}

// The absolute value is taken once, over the sum of all shapes, so shapes wound in opposite
// directions offset each other. The theme's ShapeType decides whether there is an area at all, not
// the type of each shape.
double CVectorTheme::GetPolygonAreaAcres() const {
    if (!IsPolygonType(ShapeType))
        return 0.0;
    double sum = 0.0;
    for (const auto& shape : Shapes)
        if (shape)
            sum += ShapeArea(*shape);
    return std::fabs(sum) * SquareMetresToAcres;
}

// Tests vertices only, with the edges of the rectangle included; an edge crossing the rectangle
// without a vertex in it does not count.
bool CVectorTheme::HasVertexInRect(double xMin, double xMax, double yMin, double yMax) const {
    for (const auto& shape : Shapes) {
        if (!shape)
            continue;
        for (size_t i = 0; i < shape->X.size(); ++i)
            if (shape->X[i] >= xMin && shape->X[i] <= xMax && shape->Y[i] >= yMin && shape->Y[i] <= yMax)
                return true;
    }
    return false;
}

// Must run again whenever the shapes, DisplayMode or StepMultiple change, because DrawPerimeters
// draws just what DrawList holds.
void CVectorTheme::SelectPerimetersToDraw(double timeStepMinutes,
                                          const std::vector<VectorBurnPeriod>& burnPeriods) {
    if (!PerimeterFlag)
        return;
    DrawList.clear();
    double m = 0.0;
    for (size_t i = 0; i < Shapes.size() && i < ElapsedMinutes.size(); ++i)
        m = std::max(m, ElapsedMinutes[i]);
    // A step product below one minute would divide by zero: draw every minute's perimeter then.
    // The time step comes from run and project files: a NaN or huge one draws every perimeter too.
    const double product = static_cast<double>(StepMultiple) * timeStepMinutes;
    // The upper limit keeps the cast inside the range of int64_t, and a NaN fails both comparisons
    // and falls to 1. Fractions are cut off, so 3 steps of 0.5 minutes give k = 1.
    const int64_t k = product >= 1.0 && product < 1e18 ? static_cast<int64_t>(product) : 1;
    // Counting down puts the highest index first in the list, so shapes with lower indices are
    // drawn later, on top.
    for (size_t n = Shapes.size(); n-- > 0;) {
        if (!Shapes[n] || n >= ElapsedMinutes.size())
            continue;
        const auto index = static_cast<int32_t>(n);
        const double elapsed = ElapsedMinutes[n];
        switch (DisplayMode) {
        case 0:
            DrawList.push_back(index);
            break;
        case 1: {
            const double limit = static_cast<double>(std::numeric_limits<int64_t>::max());
            // An elapsed time that is NaN or too large for the cast counts as 0, which passes the
            // step test below.
            const int64_t e = std::fabs(elapsed) < limit ? static_cast<int64_t>(elapsed) : 0;
            // With a multiple of 2 and 30-minute steps k is 60: perimeters at 60 and 120 are kept
            // and 90 is dropped. If 90 is the latest time, the second test keeps it, so the final
            // perimeter shows although it is off the step.
            if (e % k == 0 || static_cast<double>(e) == m)
                DrawList.push_back(index);
            break;
        }
        case 2:
            // Hour is hhmm, so an EndHour of 18 matches a perimeter stamped 1800 on the same month
            // and day.
            for (const VectorBurnPeriod& period : burnPeriods)
                if (n < Month.size() && period.Month == Month[n] && period.Day == Day[n] &&
                    period.EndHour * 100 == Hour[n])
                    DrawList.push_back(index);
            break;
        case 3:
            if (elapsed == m)
                DrawList.push_back(index);
            break;
        default:
            break;
        }
    }
}

void CVectorTheme::DrawPointSymbol(Canvas& canvas, int px, int py) const {
    const int w = PointWidth;
    // Splitting the width into a rounded-down and a rounded-up half keeps the full size for odd
    // widths: 5 gives 2 and 3, so the square spans 5 pixels.
    const int h = static_cast<int>(std::floor(w / 2.0));
    const int c = static_cast<int>(std::ceil(w / 2.0));
    switch (PointShape) {
    case 0:
        canvas.DrawEllipse({double(px), double(py)}, w, w);
        break;
    case 1:
        canvas.DrawPolygon({{{double(px), double(py - h)},
                             {double(px - h), double(py + c)},
                             {double(px + c), double(py + c)}}});
        break;
    case 2: {
        // Filled with the brush only: the right and bottom edges stay out.
        CanvasPen none;
        none.style = 5;
        canvas.SetPen(none);
        canvas.DrawRectangle({double(px - h), double(py - h)}, h + c, h + c);
        // The pen goes back to PointColor so that whatever is drawn next does not inherit the pen
        // set for the fill.
        CanvasPen pen;
        pen.colour = PointColor;
        canvas.SetPen(pen);
        break;
    }
    default:
        break;
    }
}

// Draws each part as a dashed stroke of its own. With close set, a ring whose last vertex differs
// from its first gets one more segment back to the start; one already closed does not get an empty
// segment.
void CVectorTheme::DrawShapeRings(Canvas& canvas, const OverlayMapping& mapping, const VectorShape& shape,
                                  int32_t width, int32_t style, uint32_t colour, bool close) const {
    int32_t pattern[8];
    const uint32_t count = BuildDashPattern(pattern, width, style);
    DashPath path;
    CDashedLine line(path, pattern, count);
    for (int32_t part = 0; part < shape.PartCount(); ++part) {
        const int32_t begin = shape.PartBegin(part);
        const int32_t end = shape.PartEnd(part);
        if (end <= begin)
            continue;
        // One path serves all parts, so it is emptied first; otherwise each stroke would repeat
        // the parts before it.
        path.Clear();
        const auto b = static_cast<size_t>(begin);
        line.MoveTo(mapping.PixelX(shape.X[b]), mapping.PixelY(shape.Y[b]));
        for (int32_t v = begin + 1; v < end; ++v) {
            const auto k = static_cast<size_t>(v);
            line.LineTo(mapping.PixelX(shape.X[k]), mapping.PixelY(shape.Y[k]));
        }
        const auto last = static_cast<size_t>(end - 1);
        if (close && (shape.X[last] != shape.X[b] || shape.Y[last] != shape.Y[b]))
            line.LineTo(mapping.PixelX(shape.X[b]), mapping.PixelY(shape.Y[b]));
        StrokeDashedPath(colour, canvas, width, path);
    }
}

void CVectorTheme::Draw(Canvas& canvas, double west, double north, double east, double south,
                        const OverlayRect& rect) const {
    if (!Visible)
        return;
    const OverlayMapping mapping{west, north, east, south, rect};
    if (!mapping.IsUsable())
        return;
    if (PerimeterFlag) {
        // Perimeter themes are drawn from DrawList alone, so nothing appears until
        // SelectPerimetersToDraw has filled it.
        DrawPerimeters(canvas, mapping);
        return;
    }
    const CanvasPen pen = canvas.SetSolidColour(PointColor);
    for (const auto& shape : Shapes) {
        if (!shape)
            continue;
        // The shape's own type decides how it is drawn, not the theme's ShapeType; a type outside
        // the four groups is skipped.
        const int32_t type = shape->Type;
        if (IsPointType(type)) {
            if (!shape->X.empty())
                DrawPointSymbol(canvas, mapping.PixelX(shape->X[0]), mapping.PixelY(shape->Y[0]));
        } else if (IsMultiPointType(type)) {
            for (size_t i = 0; i < shape->X.size(); ++i)
                DrawPointSymbol(canvas, mapping.PixelX(shape->X[i]), mapping.PixelY(shape->Y[i]));
        } else if (IsLineType(type)) {
            DrawShapeRings(canvas, mapping, *shape, LineWidth, LineStyle, LineColor, false);
            // Puts the point pen back after the line stroke, so a point symbol later in the list
            // is still outlined in PointColor.
            canvas.SetPen(pen);
        } else if (IsPolygonType(type)) {
            DrawShapeRings(canvas, mapping, *shape, PolygonWidth, PolygonStyle, PolygonColor, true);
            canvas.SetPen(pen);
        }
    }
}

void CVectorTheme::DrawPerimeters(Canvas& canvas, const OverlayMapping& mapping) const {
    canvas.SetSolidColour(PointColor);
    for (int32_t index : DrawList) {
        // DrawList is public and is not updated along with Shapes, so an index may be out of range
        // or lead to a null entry; such entries are passed over.
        if (index < 0 || index >= GetShapeCount() || !Shapes[static_cast<size_t>(index)])
            continue;
        DrawShapeRings(canvas, mapping, *Shapes[static_cast<size_t>(index)], PolygonWidth, PolygonStyle,
                       PolygonColor, true);
    }
}
