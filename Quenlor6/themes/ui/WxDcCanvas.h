#pragma once
// The drawing surface over a wxDC: map overlays, legend samples and charts draw through it.
// Solid pens wider than one pixel end flat and join mitred, as the dashed overlay lines need.

#include "platform/core/Canvas.h"

class wxDC;

class WxDcCanvas : public Canvas {
public:
    explicit WxDcCanvas(wxDC& targetDc);
    ~WxDcCanvas() override;
    WxDcCanvas(const WxDcCanvas&) = delete;
    WxDcCanvas& operator=(const WxDcCanvas&) = delete;

    int Width() const override;
    int Height() const override;
    void SetPen(const CanvasPen& pen) override;
    void SetBrush(const CanvasBrush& brush) override;
    void SetFont(int pointSize, bool bold) override;
    void SetFontPixels(int pixelHeight, int weight, bool vertical) override;
    void SetTextColour(uint32_t colour) override;
    void DrawLine(CanvasPoint from, CanvasPoint to) override;
    void DrawPolyline(const std::vector<CanvasPoint>& points) override;
    void DrawPolygon(const std::vector<std::vector<CanvasPoint>>& rings) override;
    void DrawRectangle(CanvasPoint topLeft, double width, double height) override;
    void DrawEllipse(CanvasPoint centre, double radiusX, double radiusY) override;
    void DrawText(const std::string& text, CanvasPoint topLeft) override;
    void DrawVerticalText(const std::string& text, CanvasPoint centre) override;
    void GetTextExtent(const std::string& text, int& width, int& height) const override;
    void SetClip(int left, int top, int width, int height) override;
    void ResetClip() override;

private:
    wxDC& dc;
    bool verticalFont = false;
};
