#pragma once
// Styled overlay lines. Dashes are made here, not by the toolkit's pen styles: a pattern of on/off
// lengths scaled by the line width, walked pixel by pixel so the dashes carry across the vertices
// of a polyline, collected into a path and stroked with a plain wide pen.

#include "platform/core/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

// Line styles 0 "Solid" to 10 "DashDotDotDotGap", in code order.
inline constexpr int DashStyleCount = 11;
inline constexpr const char* DashStyleNames[DashStyleCount] = {
    "Solid",   "Dash",   "Dot",        "DashDot",       "DashDotDot",      "DashDotDotDot",
    "DashGap", "DotGap", "DashDotGap", "DashDotDotGap", "DashDotDotDotGap"};
// "Solid" for an unknown code; 0 for an unknown name.
std::string DashStyleName(int code);
int DashStyleFromName(const std::string& name);

// Fills lengths (room for 8) with the on/off lengths of a style at a width and returns their
// count; 0 (a solid line) for style 0. Codes outside 0..10 draw like 10.
uint32_t BuildDashPattern(int32_t* lengths, int32_t width, int32_t style);

// What a dashed walk draws into: the pieces of one path, each a polyline begun by MoveTo.
class DashPath {
public:
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Clear() { pieces.clear(); }
    const std::vector<std::vector<CanvasPoint>>& Pieces() const { return pieces; }

private:
    std::vector<std::vector<CanvasPoint>> pieces;
};

class CDashedLine {
public:
    // Copies the pattern; count 0 draws solid lines.
    CDashedLine(DashPath& path, const int32_t* pattern, uint32_t count);

    // Restarts the pattern at a new point.
    void MoveTo(int x, int y);
    // Walks to the point, emitting only the "on" pieces; the pattern phase carries on to the next call.
    void LineTo(int x, int y);

private:
    void NextElement();
    // Moves the pattern on by steps pixels without drawing.
    void Advance(int64_t steps);
    // The pixel walk between two points inside the walking square.
    void Walk(int xa, int ya, int xb, int yb);

    DashPath& dc;
    uint32_t element = 0;
    uint32_t count = 0;
    int64_t period = 0; // sum of the pattern's lengths
    int32_t stepsLeft = 0;
    std::vector<int32_t> pattern;
    int x0 = 0;
    int y0 = 0;
};

// Strokes every piece of the path with a solid pen of the colour and width.
void StrokeDashedPath(uint32_t colour, Canvas& canvas, int width, const DashPath& path);

// The sample of an overlay's style in a w x h box: a point symbol for point kinds (1, 8, 11, 18,
// 21, 28; style 1 triangle, 2 square, else circle), else a line across the middle in the style.
void PaintLineStyleSample(Canvas& canvas, int kind, uint32_t colour, int style, int width, int w, int h);
