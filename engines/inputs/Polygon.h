// Plane geometry of rings: fire perimeters, barriers and other outlines in map units.
#pragma once

#include <vector>

namespace quenlor {

struct Point {
    double x = 0, y = 0;
};
using Ring = std::vector<Point>;

// Positive for a counter-clockwise ring.
double SignedArea(const Ring& r);
// Whether segment p-q crosses segment a-b; t is where along p-q.
bool SegmentsCross(Point p, Point q, Point a, Point b, double& t);
// Vertices no farther apart than `maxGap`, none closer than `minGap`.
// A small ring keeps at least about 32 vertices, so a young fire has its shape.
void Resample(Ring& r, double maxGap, double minGap);

} // namespace quenlor
