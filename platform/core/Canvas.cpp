/*
 * Turns drawing calls into entries of ops, each holding the pen, brush and tag in force at that
 * moment.
 */
#include "platform/core/Canvas.h"

void RecordingCanvas::Record(const char* kind, std::vector<CanvasPoint> points) {
    Op op;
    op.kind = kind;
    op.points = std::move(points);
    op.pen = pen;
    op.brush = brush;
    op.tag = tag;
    ops.push_back(std::move(op));
}

void RecordingCanvas::DrawPolygon(const std::vector<std::vector<CanvasPoint>>& rings) {
    // The rings are joined end to end, so the record doesn't show where one stops.
    std::vector<CanvasPoint> all;
    for (const auto& ring : rings)
        all.insert(all.end(), ring.begin(), ring.end());
    Record("Polygon", std::move(all));
}

void RecordingCanvas::DrawText(const std::string& text, CanvasPoint topLeft) {
    Record("Text", {topLeft});
    // Record has just appended this entry, so back() is the one to complete.
    ops.back().text = text;
    ops.back().fontHeight = fontPixels;
    ops.back().vertical = vertical;
    ops.back().textColour = textColour;
}

void RecordingCanvas::DrawVerticalText(const std::string& text, CanvasPoint centre) {
    DrawText(text, centre);
}
