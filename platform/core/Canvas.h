#pragma once
// The small drawing surface (map overlays, legends, charts) overlays and charts draw on, in pixels of the
// target picture. The wx side draws with a wxDC over the map picture; RecordingCanvas keeps each call for
// tests.

#include <cstdint>
#include <string>
#include <vector>

struct CanvasPoint {
    double x = 0;
    double y = 0;
};

// Pen styles follow the program's line styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot,
// 5 none.
struct CanvasPen {
    uint32_t colour = 0; // COLORREF
    int width = 1;
    int style = 0;
};

struct CanvasBrush {
    uint32_t colour = 0; // COLORREF
    bool hollow = true;
    // -1 solid; 0 horizontal, 1 vertical, 2 upward (lines rising to the right), 3 downward,
    // 4 cross, 5 diagonal cross hatching.
    int hatch = -1;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetPen(const CanvasPen& pen) = 0;
    virtual void SetBrush(const CanvasBrush& brush) = 0;
    virtual void SetFont(int pointSize, bool bold) = 0;
    // A font by its height in pixels and its weight (100 to 900); vertical turns the text by 90
    // degrees, to read upwards.
    virtual void SetFontPixels(int pixelHeight, int weight, bool vertical) {
        (void)vertical;
        SetFont(pixelHeight, weight >= 600);
    }
    virtual void SetTextColour(uint32_t colour) = 0;
    virtual void DrawLine(CanvasPoint from, CanvasPoint to) = 0;
    virtual void DrawPolyline(const std::vector<CanvasPoint>& points) = 0;
    // Rings of one polygon, holes included; filled by the even-odd rule.
    virtual void DrawPolygon(const std::vector<std::vector<CanvasPoint>>& rings) = 0;
    virtual void DrawRectangle(CanvasPoint topLeft, double width, double height) = 0;
    virtual void DrawEllipse(CanvasPoint centre, double radiusX, double radiusY) = 0;
    virtual void DrawText(const std::string& text, CanvasPoint topLeft) = 0;
    // Text of a vertical font, centred on the point (its extent taken along the text).
    virtual void DrawVerticalText(const std::string& text, CanvasPoint centre) { DrawText(text, centre); }
    // Pixel size of a text in the current font.
    virtual void GetTextExtent(const std::string& text, int& width, int& height) const = 0;
    // Later drawing stays inside the rectangle until ResetClip.
    virtual void SetClip(int left, int top, int width, int height) = 0;
    virtual void ResetClip() = 0;

    // A thin solid pen and a filled brush of one colour; the pen is returned for setting again.
    CanvasPen SetSolidColour(uint32_t colour) {
        CanvasPen pen;
        pen.colour = colour;
        CanvasBrush brush;
        brush.colour = colour;
        brush.hollow = false;
        SetPen(pen);
        SetBrush(brush);
        return pen;
    }
};

class RecordingCanvas : public Canvas {
public:
    struct Op {
        std::string kind; // "Line", "Polyline", "Polygon", "Rectangle", "Ellipse", "Text", "Clip", ...
        std::vector<CanvasPoint> points;
        std::string text;
        CanvasPen pen;
        CanvasBrush brush;
        int tag = 0;        // free for the caller (SetTag) so tests can tell who drew what
        int fontHeight = 0; // text: the pixel height set by SetFontPixels, else 0
        bool vertical = false;
        uint32_t textColour = 0;
    };

    RecordingCanvas(int canvasWidth = 0, int canvasHeight = 0) : width(canvasWidth), height(canvasHeight) {}

    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetPen(const CanvasPen& newPen) override { pen = newPen; }
    void SetBrush(const CanvasBrush& newBrush) override { brush = newBrush; }
    void SetFont(int pointSize, bool) override {
        fontSize = pointSize;
        fontPixels = 0;
        vertical = false;
    }
    void SetFontPixels(int pixelHeight, int, bool isVertical) override {
        fontSize = pixelHeight;
        fontPixels = pixelHeight;
        vertical = isVertical;
    }
    void SetTextColour(uint32_t colour) override { textColour = colour; }
    void DrawLine(CanvasPoint from, CanvasPoint to) override { Record("Line", {from, to}); }
    void DrawPolyline(const std::vector<CanvasPoint>& points) override { Record("Polyline", points); }
    void DrawPolygon(const std::vector<std::vector<CanvasPoint>>& rings) override;
    void DrawRectangle(CanvasPoint topLeft, double w, double h) override {
        Record("Rectangle", {topLeft, {topLeft.x + w, topLeft.y + h}});
    }
    void DrawEllipse(CanvasPoint centre, double rx, double ry) override {
        Record("Ellipse", {centre, {rx, ry}});
    }
    void DrawText(const std::string& text, CanvasPoint topLeft) override;
    void DrawVerticalText(const std::string& text, CanvasPoint centre) override;
    void GetTextExtent(const std::string& text, int& w, int& h) const override {
        w = static_cast<int>(text.size()) * (fontSize > 0 ? fontSize * 2 / 3 : 6);
        h = fontSize > 0 ? fontSize + 4 : 12;
    }
    void SetClip(int left, int top, int w, int h) override {
        Record("Clip", {{double(left), double(top)}, {double(left + w), double(top + h)}});
    }
    void ResetClip() override { Record("ResetClip", {}); }

    void SetTag(int newTag) { tag = newTag; }
    std::vector<Op> ops;

private:
    void Record(const char* kind, std::vector<CanvasPoint> points);
    int width;
    int height;
    int fontSize = 8;
    int fontPixels = 0;
    bool vertical = false;
    uint32_t textColour = 0;
    int tag = 0;
    CanvasPen pen;
    CanvasBrush brush;
};
