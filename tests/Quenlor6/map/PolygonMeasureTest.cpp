/*
 * Tests the polygon geometry and the texts shown for measured lines and areas. CPolygon takes a
 * vertex count and then the vertices, and decides whether a point is inside from the sum of the
 * bearings to them. ComputeMeasureTexts turns clicked points into a length and an area text, using
 * factors chosen by the length unit, the area unit and the landscape's own unit. Most expected
 * values come from unit squares, a square of side 100 or a 3-4-5 line, so they can be checked by
 * hand.
 */
#include "Quenlor6/document/Polygon.h"
#include "Quenlor6/map/MeasureRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// The count must be set before any vertex, because SetVertex refuses indices outside it. A refusal
// fails the calling test but doesn't stop it.
CPolygon MakePolygon(const std::vector<std::pair<double, double>>& points) {
    CPolygon polygon;
    polygon.SetVertexCount(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(polygon.SetVertex(static_cast<int>(i), points[i].first, points[i].second));
    return polygon;
}

const std::vector<std::pair<double, double>> UnitSquareCcw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<std::pair<double, double>> UnitSquareCw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

} // namespace

TEST(Polygon, UnitSquareInEitherOrder) {
    // Whether a point is inside must not depend on the direction in which the vertices run.
    for (const auto& vertices : {UnitSquareCcw, UnitSquareCw}) {
        CPolygon square = MakePolygon(vertices);
        EXPECT_TRUE(square.IsPointInside(0.5, 0.5));
        EXPECT_FALSE(square.IsPointInside(1.5, 0.5));
        EXPECT_FALSE(square.IsPointInside(0.5, -0.25));
        // A test point on a vertex takes bearing 0 there and is decided by the sum.
        EXPECT_FALSE(square.IsPointInside(0, 0));
        EXPECT_TRUE(square.IsPointInside(1, 1));
        EXPECT_EQ(square.MinX, 0);
        EXPECT_EQ(square.MaxX, 1);
        EXPECT_EQ(square.MinY, 0);
        EXPECT_EQ(square.MaxY, 1);
    }
    // The area carries a sign: counterclockwise is positive and clockwise negative. Callers that
    // want a size must drop the sign.
    EXPECT_DOUBLE_EQ(MakePolygon(UnitSquareCcw).GetArea(), 1.0);
    EXPECT_DOUBLE_EQ(MakePolygon(UnitSquareCw).GetArea(), -1.0);
}

TEST(Polygon, DegeneratePolygonsContainNothing) {
    CPolygon empty;
    EXPECT_FALSE(empty.IsPointInside(0, 0));
    EXPECT_EQ(empty.GetArea(), 0);
    EXPECT_FALSE(empty.SetVertex(0, 1, 1)); // no room yet

    CPolygon one = MakePolygon({{2, 2}});
    EXPECT_FALSE(one.IsPointInside(2, 3));
    // Even a point lying exactly on the only vertex is not inside.
    EXPECT_FALSE(one.IsPointInside(2, 2));

    CPolygon cleared = MakePolygon(UnitSquareCcw);
    cleared.Clear();
    EXPECT_FALSE(cleared.IsPointInside(0.5, 0.5));
    // Clear takes the room away as well, so index 0 is refused until a new count is set.
    EXPECT_FALSE(cleared.SetVertex(0, 0, 0));
}

TEST(Polygon, VertexCountGrowsOnlyAndIndicesAreChecked) {
    CPolygon polygon = MakePolygon(UnitSquareCcw);
    // With four vertices the valid indices are 0 to 3.
    EXPECT_FALSE(polygon.SetVertex(4, 5, 5));
    EXPECT_FALSE(polygon.SetVertex(-1, 5, 5));
    // A triangle in the same room: the area is computed afresh over three vertices.
    polygon.SetVertexCount(3);
    // The check goes by the current count, not by the room left over from four vertices.
    EXPECT_FALSE(polygon.SetVertex(3, 0, 1));
    // What remains is (0, 0), (1, 0), (1, 1), half the square. A result of 1.0 would mean that the
    // dropped vertex or an earlier area was still in use.
    EXPECT_DOUBLE_EQ(polygon.GetArea(), 0.5);
    // A concave polygon: the notch is outside.
    CPolygon u = MakePolygon({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    // The shape is a U with arms 1 wide and a base 1 high. All three points lie in its bounding
    // box, so only the angle sum can tell the notch at (1.5, 2) from the base at (1.5, 0.5).
    EXPECT_TRUE(u.IsPointInside(0.5, 2));
    EXPECT_FALSE(u.IsPointInside(1.5, 2));
    EXPECT_TRUE(u.IsPointInside(1.5, 0.5));
}

// Bearings run clockwise from the positive y axis, as on a compass, and not counterclockwise from
// x as atan2 gives them. North is 0 and west is 3 * pi / 2, so results stay positive.
TEST(Polygon, BearingFromTheTestPoint) {
    CPolygon polygon;
    polygon.TestX = 0;
    polygon.TestY = 0;
    const double pi = std::acos(-1.0);
    EXPECT_DOUBLE_EQ(polygon.AngleTo(0, 1), 0);
    EXPECT_DOUBLE_EQ(polygon.AngleTo(1, 0), pi / 2);
    EXPECT_DOUBLE_EQ(polygon.AngleTo(0, -1), pi);
    EXPECT_DOUBLE_EQ(polygon.AngleTo(-1, 0), 3 * pi / 2);
    EXPECT_DOUBLE_EQ(polygon.AngleTo(1e-10, -1), pi); // a tiny difference counts as none
    // A NaN matches none of the direction cases and must come back as the marker value.
    EXPECT_EQ(polygon.AngleTo(0, std::nan("")), CPolygon::NoAngle);
}

TEST(Measure, LengthsInEveryUnit) {
    const std::vector<dPoint> line = {{0, 0}, {3, 4}};
    EXPECT_EQ(ComputeMeasureTexts(line, false, 0, 0, 0).Length, "5.00");
    // The line is 5 long, and 5 * 3.28084 = 16.4042.
    EXPECT_EQ(ComputeMeasureTexts(line, false, 1, 0, 0).Length, "16.40");
    // The last argument is the landscape's unit, where 1 means feet, so 5 * 0.3048 = 1.524 metres.
    EXPECT_EQ(ComputeMeasureTexts(line, false, 0, 0, 1).Length, "1.52"); // a feet landscape
    EXPECT_EQ(ComputeMeasureTexts(line, false, 2, 0, 0).Length, "0.01");
    EXPECT_EQ(ComputeMeasureTexts(line, false, -1, 0, 0).Length, "0.00"); // no unit selected
    EXPECT_EQ(ComputeMeasureTexts(line, false, 0, 0, 0).Area, "0.0");

    EXPECT_EQ(ComputeMeasureTexts({}, false, 0, 0, 0).Length, "0.00");
    EXPECT_EQ(ComputeMeasureTexts({}, true, 0, 0, 0).Area, "0.0");
    EXPECT_EQ(ComputeMeasureTexts({{5, 5}}, false, 0, 0, 0).Length, "0.00");
    // Repeated clicks on one spot add nothing.
    EXPECT_EQ(ComputeMeasureTexts({{0, 0}, {0, 0}, {3, 4}}, false, 0, 0, 0).Length, "5.00");

    // These are the exact constants in use. They are not perfect reciprocals, since their product
    // is about 1.000000064, so replacing one with a computed inverse would fail here.
    EXPECT_DOUBLE_EQ(LengthUnitFactor(0, 1), 0.3048000097536);
    EXPECT_DOUBLE_EQ(LengthUnitFactor(1, 0), 3.28084);
    EXPECT_DOUBLE_EQ(AreaUnitFactor(0, 1), 2.29568312543618e-05);
    // An area unit outside the known ones gives a factor of 0, so the result is zero instead of an
    // error.
    EXPECT_EQ(AreaUnitFactor(6, 0), 0);
}

TEST(Measure, SquareAreaAndPerimeterIncludeTheClosingSide) {
    const std::vector<dPoint> ccw = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<dPoint> cw = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    for (const auto& square : {ccw, cw}) {
        EXPECT_EQ(ComputeMeasureTexts(square, true, 0, 3, 0).Length, "400.00");
        // The side is 100 metres, so the area is 10000 square metres, or 1 hectare for unit 3 and
        // 2.47 acres for unit 0. The clockwise square would come out negative, but the text shows
        // the size without a sign.
        EXPECT_EQ(ComputeMeasureTexts(square, true, 0, 3, 0).Area, "1.00");
        EXPECT_EQ(ComputeMeasureTexts(square, true, 0, 0, 0).Area, "2.47");
        EXPECT_EQ(ComputeMeasureTexts(square, true, 0, 4, 0).Area, "10000.00");
        // Line mode: the open path, no area.
        EXPECT_EQ(ComputeMeasureTexts(square, false, 0, 3, 0).Length, "300.00");
        EXPECT_EQ(ComputeMeasureTexts(square, false, 0, 3, 0).Area, "0.0");
    }
    // Two points in polygon mode: no area, and no closing side to add.
    EXPECT_EQ(ComputeMeasureTexts({{0, 0}, {3, 4}}, true, 0, 3, 0).Length, "5.00");
    EXPECT_EQ(ComputeMeasureTexts({{0, 0}, {3, 4}}, true, 0, 3, 0).Area, "0.0");
}
