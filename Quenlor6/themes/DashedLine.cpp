#include "Quenlor6/themes/DashedLine.h"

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

uint32_t BuildDashPattern(int32_t* lengths, int32_t width, int32_t style) {
    const int32_t w = width;
    const int32_t dash = 3 * w;
    auto fill = [lengths](std::initializer_list<int32_t> values) {
        uint32_t n = 0;
        for (int32_t v : values)
            lengths[n++] = v;
        return n;
    };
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

CDashedLine::CDashedLine(DashPath& path, const int32_t* lengths, uint32_t n)
    : dc(path), count(n), pattern(lengths, lengths + n) {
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

void CDashedLine::LineTo(int x1, int y1) {
    if (count == 0) {
        dc.LineTo(x1, y1);
        x0 = x1;
        y0 = y1;
        return;
    }
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int major = xMajor ? std::abs(dx) : std::abs(dy);
    const int minor = xMajor ? std::abs(dy) : std::abs(dx);
    const int stepX = dx >= 0 ? 1 : -1;
    const int stepY = dy >= 0 ? 1 : -1;
    int x = x0;
    int y = y0;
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
            switchedOnLast = i == major - 1;
        }
    }
    if (!switchedOnLast && element % 2 == 0)
        dc.LineTo(x1, y1);
    x0 = x1;
    y0 = y1;
}

void StrokeDashedPath(uint32_t colour, Canvas& canvas, int width, const DashPath& path) {
    CanvasPen pen;
    pen.colour = colour;
    pen.width = width;
    pen.style = 0;
    canvas.SetPen(pen);
    for (const auto& piece : path.Pieces())
        if (piece.size() >= 2)
            canvas.DrawPolyline(piece);
}

void PaintLineStyleSample(Canvas& canvas, int kind, uint32_t colour, int style, int width, int w, int h) {
    const bool point = kind == 1 || kind == 8 || kind == 11 || kind == 18 || kind == 21 || kind == 28;
    const int left = 0, top = 0, right = w - 1, bottom = h - 1;
    if (point) {
        CanvasPen pen;
        pen.colour = colour;
        CanvasBrush brush;
        brush.colour = colour;
        brush.hollow = false;
        canvas.SetPen(pen);
        canvas.SetBrush(brush);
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
    int32_t pattern[8];
    const uint32_t count = BuildDashPattern(pattern, width, style);
    DashPath path;
    CDashedLine line(path, pattern, count);
    line.MoveTo(left, (top + bottom) / 2);
    line.LineTo(right, (top + bottom) / 2);
    StrokeDashedPath(colour, canvas, width, path);
}
