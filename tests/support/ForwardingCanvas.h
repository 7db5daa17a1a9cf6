/*
 * Passes each canvas call straight on to a RecordingCanvas held by reference, with the arguments
 * unchanged. The wrapper keeps no pen, brush, font or clip of its own, so two wrappers over one
 * target share whatever state that target holds. What was drawn stays with the target after the
 * wrapper is gone.
 */
#pragma once

#include "platform/core/Canvas.h"

#include <string>
#include <vector>

namespace wxtest {

// Hands a renderer that makes its own canvas one that records into the test's recording.
class ForwardingCanvas : public Canvas {
public:
    explicit ForwardingCanvas(RecordingCanvas& target) : to(target) {}
    int Width() const override { return to.Width(); }
    int Height() const override { return to.Height(); }
    void SetPen(const CanvasPen& pen) override { to.SetPen(pen); }
    void SetBrush(const CanvasBrush& brush) override { to.SetBrush(brush); }
    void SetFont(int size, bool bold) override { to.SetFont(size, bold); }
    void SetTextColour(uint32_t colour) override { to.SetTextColour(colour); }
    void DrawLine(CanvasPoint a, CanvasPoint b) override { to.DrawLine(a, b); }
    void DrawPolyline(const std::vector<CanvasPoint>& p) override { to.DrawPolyline(p); }
    void DrawPolygon(const std::vector<std::vector<CanvasPoint>>& r) override { to.DrawPolygon(r); }
    void DrawRectangle(CanvasPoint p, double w, double h) override { to.DrawRectangle(p, w, h); }
    void DrawEllipse(CanvasPoint c, double rx, double ry) override { to.DrawEllipse(c, rx, ry); }
    void DrawText(const std::string& t, CanvasPoint p) override { to.DrawText(t, p); }
    // The target fills w and h, so a renderer that places things by text size follows the target's
    // measure.
    void GetTextExtent(const std::string& t, int& w, int& h) const override { to.GetTextExtent(t, w, h); }
    void SetClip(int l, int t, int w, int h) override { to.SetClip(l, t, w, h); }
    void ResetClip() override { to.ResetClip(); }

private:
    // Not owned: the target must outlive this canvas.
    RecordingCanvas& to;
};

} // namespace wxtest
