/*
 * Keeps vertices with a running bounding box, computes the signed area on demand and tests whether
 * a point lies inside. SetVertexCount comes first, then SetVertex; both reset the cached area,
 * which GetArea fills again. IsPointInside stores its point in TestX and TestY, where AngleTo
 * reads it, so one polygon must not be tested from two threads at once.
 */
#include "Quenlor6/document/Polygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

bool CPolygon::SetVertexCount(int n) {
    if (n < 0)
        n = 0;
    // Growing replaces the whole array, so vertices set before are lost; a smaller count keeps the
    // storage.
    if (static_cast<int>(Vertices.size()) < n)
        Vertices.assign(static_cast<size_t>(n), Vertex{});
    VertexCount = n;
    Area = 0;
    return true;
}

bool CPolygon::SetVertex(int i, double x, double y) {
    if (Vertices.empty() || i < 0 || i >= VertexCount)
        return false;
    Vertices[static_cast<size_t>(i)] = {x, y};
    // Set vertices from 0 upward: vertex 0 resets the box, and later ones can only widen it.
    if (i == 0) {
        MinX = MaxX = x;
        MinY = MaxY = y;
    } else {
        MinX = std::min(MinX, x);
        MaxX = std::max(MaxX, x);
        MinY = std::min(MinY, y);
        MaxY = std::max(MaxY, y);
    }
    Area = 0;
    return true;
}

double CPolygon::GetArea() {
    if (Area == 0 && VertexCount > 0) {
        double sum = 0;
        for (int i = 0; i < VertexCount; ++i) {
            const Vertex& a = Vertices[static_cast<size_t>(i)];
            // The modulo closes the last edge. The square (0,0), (2,0), (2,2), (0,2) sums to 8 and
            // gives area 4.
            const Vertex& b = Vertices[static_cast<size_t>((i + 1) % VertexCount)];
            sum += a.x * b.y - b.x * a.y;
        }
        Area = 0.5 * sum;
    }
    return Area;
}

double CPolygon::AngleTo(double vx, double vy) const {
    constexpr double pi = std::numbers::pi;
    double dx = vx - TestX;
    double dy = vy - TestY;
    if (dx > -1e-9 && dx < 1e-9)
        dx = 0;
    if (dy > -1e-9 && dy < 1e-9)
        dy = 0;
    if (dx != 0) {
        const double angle = std::atan(dy / dx);
        return dx > 0 ? pi / 2 - angle : 3 * pi / 2 - angle;
    }
    if (std::isnan(dy))
        return NoAngle;
    return dy >= 0 ? 0 : pi;
}

bool CPolygon::IsPointInside(double x, double y) {
    constexpr double pi = std::numbers::pi;
    TestX = x;
    TestY = y;
    const int n = VertexCount;
    if (n <= 0 || Vertices.empty())
        return false;
    auto angleOf = [this](int i) {
        const Vertex& v = Vertices[static_cast<size_t>(i)];
        return AngleTo(v.x, v.y);
    };
    int start = n;
    double c = NoAngle;
    for (int k = 0; k < n; ++k) {
        const double a = angleOf(k);
        if (a != NoAngle) {
            c = a;
            start = k + 1;
            break;
        }
    }
    double sum = 0;
    // The last step closes back to the first vertex that had a bearing.
    for (int i = start; i <= n; ++i) {
        const int index = i == n ? start - 1 : i;
        const double d = angleOf(index);
        if (d == NoAngle)
            continue;
        double e = d - c;
        // Takes the short way round: from 350 to 10 degrees e is -340, which becomes +20.
        if (e > pi)
            e -= 2 * pi;
        else if (e < -pi)
            e += 2 * pi;
        c = d;
        sum -= e;
    }
    // A point inside sees about a full turn of 2 pi, one outside about 0, so pi separates them.
    return std::fabs(sum) > pi;
}

void CPolygon::Clear() {
    Vertices.clear();
    Vertices.shrink_to_fit();
    VertexCount = 0;
    Area = 0;
}
