/*
 * Turns a line style code and a width into a list of on and off lengths, and cuts polylines into
 * dashes by that list. A caller gets the list from BuildDashPattern, gives it to a CDashedLine
 * bound to a DashPath, walks the vertices with MoveTo and LineTo, and then strokes the collected
 * pieces; PaintLineStyleSample shows the whole sequence. The walker keeps its place in the pattern
 * between calls, so dashes run on round corners. Stretches outside a fixed square are counted, not
 * walked, so far-off coordinates cost little.
 */
#include "Quenlor6/themes/DashedLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::string DashStyleName(int code) {
    if (code < 0 || code >= DashStyleCount)
        return DashStyleNames[0];
    return DashStyleNames[code];
}

int DashStyleFromName(const std::string& name) {
    for (int i = 0; i < DashStyleCount; ++i)
        if (name == DashStyleNames[i])
            return i;
    return 0;
}

// Even entries are drawn and odd ones are gaps. Style 3 at width 2 gives {6, 2, 2, 2}. A width of
// 0 or less gives zero lengths, which CDashedLine draws as an unbroken line.
uint32_t BuildDashPattern(int32_t* lengths, int32_t width, int32_t style) {
    // Widths come from files; beyond this no dash is visible anyway.
    const int32_t w = std::clamp(width, 0, 1 << 20);
    const int32_t dash = 3 * w;
    auto fill = [lengths](std::initializer_list<int32_t> values) {
        uint32_t n = 0;
        for (int32_t v : values)
            lengths[n++] = v;
        return n;
    };
    // Unsigned, so that a negative code becomes a huge one and lands in the default branch.
    switch (static_cast<uint32_t>(style)) {
    case 0:
        return 0;
    case 1:
        return fill({dash, w});
    case 2:
        return fill({w, w});
    case 3:
        return fill({dash, w, w, w});
    case 4:
        return fill({dash, w, w, w, w, w});
    case 5:
        return fill({dash, w, w, w, w, w, w, w});
    case 6:
        return fill({dash, 2 * w});
    case 7:
        return fill({w, 2 * w});
    case 8:
        return fill({dash, 2 * w, w, 2 * w});
    case 9:
        return fill({dash, 2 * w, w, 2 * w, w, 2 * w});
    default:
        return fill({dash, 2 * w, w, 2 * w, w, 2 * w, w, 2 * w});
    }
}

void DashPath::MoveTo(int x, int y) {
    pieces.push_back({CanvasPoint{double(x), double(y)}});
}

void DashPath::LineTo(int x, int y) {
    if (pieces.empty())
        pieces.push_back({CanvasPoint{0, 0}});
    pieces.back().push_back(CanvasPoint{double(x), double(y)});
}

namespace {

// Dashes are walked pixel by pixel only inside this square: far beyond any picture, and small
// enough that one segment makes few pieces. Vertices far outside (a file's coordinates can lie
// anywhere) only move the pattern on.
constexpr double WalkLimit = 1 << 16;

// Converted before abs, since the absolute value of the smallest int does not fit an int.
bool Inside(int x, int y) {
    return std::abs(static_cast<double>(x)) <= WalkLimit && std::abs(static_cast<double>(y)) <= WalkLimit;
}

// The part [t0, t1] of the segment inside the square (Liang-Barsky); false when none.
bool ClipToSquare(double x0, double y0, double x1, double y1, double& t0, double& t1) {
    t0 = 0.0;
    t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + WalkLimit, WalkLimit - x0, y0 + WalkLimit, WalkLimit - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the whole segment lies on one side of it, so the sign of q
        // decides alone.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        // With a negative p the segment enters through this edge and can only raise t0; with a
        // positive p it leaves and can only lower t1.
        if (p[i] < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    return t0 <= t1;
}

// One step per pixel of the longer axis, the same count that Walk makes, so skipped and walked
// stretches move the pattern alike.
int64_t MajorSteps(double dx, double dy) {
    return static_cast<int64_t>(std::llround(std::max(std::fabs(dx), std::fabs(dy))));
}

} // namespace

CDashedLine::CDashedLine(DashPath& path, const int32_t* lengths, uint32_t n)
    : dc(path), count(n), pattern(lengths, lengths + n) {
    for (int32_t v : pattern)
        period += std::max(v, 0);
    if (count > 0)
        stepsLeft = pattern[0];
}

void CDashedLine::MoveTo(int x, int y) {
    element = 0;
    if (count > 0)
        stepsLeft = pattern[0];
    x0 = x;
    y0 = y;
    dc.MoveTo(x, y);
}

void CDashedLine::NextElement() {
    element = (element + 1) % count;
    stepsLeft = pattern[element];
}

void CDashedLine::Advance(int64_t steps) {
    if (steps <= 0 || period <= 0)
        return;
    steps %= period; // a whole period comes back to the same phase
    // With {3, 1} and 3 steps left, 9 steps reduce to 1 and leave 2 of the same dash. The loop
    // ends with stepsLeft above 0, which Walk needs for its countdown.
    while (steps >= stepsLeft) {
        steps -= stepsLeft;
        NextElement();
    }
    stepsLeft -= static_cast<int32_t>(steps);
}

void CDashedLine::LineTo(int x1, int y1) {
    if (count == 0 || period <= 0) {
        // Solid, or a pattern of zero lengths (never switches): drawn whole.
        if (count == 0 || element % 2 == 0)
            dc.LineTo(x1, y1);
        x0 = x1;
        y0 = y1;
        return;
    }
    if (Inside(x0, y0) && Inside(x1, y1)) {
        Walk(x0, y0, x1, y1);
    } else {
        // Doubles, since the difference of two far apart ints can overflow.
        const double dx = double(x1) - x0, dy = double(y1) - y0;
        const int64_t total = MajorSteps(dx, dy);
        double t0, t1;
        if (!ClipToSquare(x0, y0, x1, y1, t0, t1)) {
            Advance(total);
        } else {
            const int ex = static_cast<int>(std::lround(x0 + t0 * dx));
            const int ey = static_cast<int>(std::lround(y0 + t0 * dy));
            const int xx = static_cast<int>(std::lround(x0 + t1 * dx));
            const int yy = static_cast<int>(std::lround(y0 + t1 * dy));
            // The stretch before the edge uses up pattern too, so it is counted before asking
            // whether a dash is showing at the edge.
            const int64_t before = MajorSteps(ex - double(x0), ey - double(y0));
            Advance(before);
            if (t0 > 0.0 && element % 2 == 0)
                dc.MoveTo(ex, ey); // a dash comes in at the edge
            Walk(ex, ey, xx, yy);
            if (t1 < 1.0)
                Advance(total - before - MajorSteps(xx - double(ex), yy - double(ey)));
        }
    }
    x0 = x1;
    y0 = y1;
}

// A Bresenham walk: the error drops by the minor length at each step, and a minor step is due when
// it reaches 0. From (0,0) to (4,2) y moves on the second and fourth steps. With pattern {3, 1}, a
// walk from (0,0) to (10,0) gives the pieces 0-3, 4-7 and 8-10 and leaves one step of the last
// dash for the next call.
void CDashedLine::Walk(int xa, int ya, int xb, int yb) {
    const int dx = xb - xa;
    const int dy = yb - ya;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int major = xMajor ? std::abs(dx) : std::abs(dy);
    const int minor = xMajor ? std::abs(dy) : std::abs(dx);
    const int stepX = dx >= 0 ? 1 : -1;
    const int stepY = dy >= 0 ? 1 : -1;
    int x = xa;
    int y = ya;
    int error = major;
    bool switchedOnLast = false;
    for (int i = 0; i < major; ++i) {
        error -= minor;
        if (error <= 0) {
            if (xMajor)
                y += stepY;
            else
                x += stepX;
            error += major;
        }
        if (xMajor)
            x += stepX;
        else
            y += stepY;
        switchedOnLast = false;
        if (--stepsLeft == 0) {
            NextElement();
            if (element % 2 == 1)
                dc.LineTo(x, y); // a gap begins: the dash ends here
            else
                dc.MoveTo(x, y); // a dash begins
            // A switch on the last pixel has already put the end point into the path, so the
            // closing LineTo must not add it again.
            switchedOnLast = i == major - 1;
        }
    }
    if (!switchedOnLast && element % 2 == 0)
        dc.LineTo(xb, yb);
}

void StrokeDashedPath(uint32_t colour, Canvas& canvas, int width, const DashPath& path) {
    CanvasPen pen;
    pen.colour = colour;
    pen.width = width;
    pen.style = 0;
    canvas.SetPen(pen);
    // A piece of one point, such as a dash that began on the last pixel walked, has nothing to
    // stroke.
    for (const auto& piece : path.Pieces())
        if (piece.size() >= 2)
            canvas.DrawPolyline(piece);
}

void PaintLineStyleSample(Canvas& canvas, int kind, uint32_t colour, int style, int width, int w, int h) {
    const bool point = kind == 1 || kind == 8 || kind == 11 || kind == 18 || kind == 21 || kind == 28;
    const int left = 0, top = 0, right = w - 1, bottom = h - 1;
    if (point) {
        canvas.SetSolidColour(colour);
        // For a 16 x 16 box cx is 7 and h2 is 8, so the triangle runs from (7,0) down to (-1,15)
        // and (15,15).
        const int cx = (left + right) / 2;
        const int h2 = h / 2;
        if (style == 1)
            canvas.DrawPolygon({{{double(cx), double(top)},
                                 {double(cx - h2), double(bottom)},
                                 {double(cx + h2), double(bottom)}}});
        else if (style == 2)
            canvas.DrawRectangle({double(cx - h2), double(top)}, h, h);
        else
            canvas.DrawEllipse({double(cx), double(top + h2)}, h2, h2);
        return;
    }
    // Eight entries are the longest pattern, that of styles 5 and 10.
    int32_t pattern[8];
    const uint32_t count = BuildDashPattern(pattern, width, style);
    DashPath path;
    CDashedLine line(path, pattern, count);
    line.MoveTo(left, (top + bottom) / 2);
    line.LineTo(right, (top + bottom) / 2);
    StrokeDashedPath(colour, canvas, width, path);
}
