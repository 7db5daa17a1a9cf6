/*
 * Works on rings as implicitly closed outlines, the last vertex joining the first: shoelace area,
 * segment crossing from two line parameters, and respacing in place. The functions share no state.
 */
#include "engines/inputs/Polygon.h"

#include <algorithm>
#include <cmath>

namespace quenlor {

double SignedArea(const Ring& r) {
    double a = 0;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
        a += r[j].x * r[i].y - r[i].x * r[j].y;
    return a / 2;
}

bool SegmentsCross(Point p, Point q, Point a, Point b, double& t) {
    const double rx = q.x - p.x, ry = q.y - p.y, sx = b.x - a.x, sy = b.y - a.y;
    const double den = rx * sy - ry * sx;
    // Parallel segments, even overlapping ones, count as not crossing, and t stays untouched.
    if (std::fabs(den) < 1e-12)
        return false;
    const double u = ((a.x - p.x) * sy - (a.y - p.y) * sx) / den;
    const double v = ((a.x - p.x) * ry - (a.y - p.y) * rx) / den;
    if (u < 0 || u > 1 || v < 0 || v > 1)
        return false;
    t = u;
    return true;
}

void Resample(Ring& r, double maxGap, double minGap) {
    if (r.size() < 3)
        return;
    double length = 0;
    for (size_t i = 0; i < r.size(); ++i)
        length += std::hypot(r[(i + 1) % r.size()].x - r[i].x, r[(i + 1) % r.size()].y - r[i].y);
    // A perimeter of 64 caps the gap at 2 however large maxGap is, and minGap is then held to 0.4.
    maxGap = std::max(1e-3, std::min(maxGap, length / 32));
    minGap = std::min(minGap, maxGap / 5);
    Ring out;
    out.reserve(r.size() * 2);
    for (size_t i = 0; i < r.size(); ++i) {
        const Point& p = r[i];
        if (!out.empty() && std::hypot(p.x - out.back().x, p.y - out.back().y) < minGap && r.size() - i > 1)
            continue;
        out.push_back(p);
        const Point& q = r[(i + 1) % r.size()];
        const double d = std::hypot(q.x - p.x, q.y - p.y);
        if (d > maxGap) {
            // With d = 5 and maxGap = 2, ceil(2.5) - 1 gives 2 extra points, so the edge splits
            // into three equal pieces of about 1.67.
            const int extra = static_cast<int>(std::ceil(d / maxGap)) - 1;
            for (int k = 1; k <= extra; ++k) {
                const double f = static_cast<double>(k) / (extra + 1);
                out.push_back({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f});
            }
        }
    }
    if (out.size() >= 3)
        r.swap(out);
}

} // namespace quenlor
