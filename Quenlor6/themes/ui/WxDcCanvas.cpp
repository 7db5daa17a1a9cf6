/*
 * Carries out the Canvas drawing calls on a wxDC, turning packed colours, pen and brush
 * descriptions and double coordinates into wxWidgets objects and integer pixels. Pen, brush, font
 * and clip are state of the DC, so they are set before the drawing or measuring that depends on
 * them. The DC is borrowed and must outlive the canvas, whose destructor releases the drawing
 * objects it selected.
 */
#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

namespace {

// Red is the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. Bits above the third byte
// are ignored.
wxColour ToColour(uint32_t colorRef) {
    return wxColour(static_cast<unsigned char>(colorRef & 0xFF),
                    static_cast<unsigned char>((colorRef >> 8) & 0xFF),
                    static_cast<unsigned char>((colorRef >> 16) & 0xFF));
}

// Font sizes come from legends of preferences and project files.
constexpr int MaxFontSize = 1000;

// Coordinates can come from far vertices of a file: clamped well past any picture before they
// become ints (NaN draws at 0), so the conversion stays defined.
int Pixel(double v) {
    // The limit is 268435456, which fits a 32-bit long as well as an int, so 1e12 becomes that
    // limit. NaN is tested first because clamp would pass it through to lround. Halves round away
    // from zero: 2.5 gives 3 and -2.5 gives -3.
    constexpr double Far = 1 << 28;
    return std::isnan(v) ? 0 : static_cast<int>(std::lround(std::clamp(v, -Far, Far)));
}

wxPoint ToPoint(CanvasPoint p) {
    return wxPoint(Pixel(p.x), Pixel(p.y));
}

// An 8 x 8 pattern of the hatch in the colour over white, as an opaque hatch brush paints.
wxBrush HatchBrush(uint32_t colorRef, int hatch) {
    // The tile repeats without gaps: the upward diagonal leaves at (7, 0) and goes on at (0, 7) of
    // the tile up and to the right. Hatch 4 crosses row 3 with column 3, and 5, the one value
    // SetBrush lets reach the default case, crosses both diagonals.
    wxImage image(8, 8);
    const wxColour colour = ToColour(colorRef);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool horizontal = y == 3, vertical = x == 3;
            const bool upward = x + y == 7, downward = x == y; // rows grow downwards
            bool on = false;
            switch (hatch) {
            case 0:
                on = horizontal;
                break;
            case 1:
                on = vertical;
                break;
            case 2:
                on = upward;
                break;
            case 3:
                on = downward;
                break;
            case 4:
                on = horizontal || vertical;
                break;
            default:
                on = upward || downward;
                break;
            }
            if (on)
                image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            else
                image.SetRGB(x, y, 255, 255, 255);
        }
    return wxBrush(wxBitmap(image));
}

} // namespace

// With a transparent background mode, text is drawn without filling the box behind it.
WxDcCanvas::WxDcCanvas(wxDC& targetDc) : dc(targetDc) {
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

// Null objects make the DC let go of the pen, brush and font chosen here, so a caller that goes on
// using it must select its own.
WxDcCanvas::~WxDcCanvas() {
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
    dc.SetFont(wxNullFont);
}

int WxDcCanvas::Width() const {
    return dc.GetSize().GetWidth();
}

int WxDcCanvas::Height() const {
    return dc.GetSize().GetHeight();
}

// Style 5 draws no outline. Styles 3 and 4 look the same because both map to the one dot-dash pen,
// and values outside 0 to 5 fall back to solid. A width of 0 or less becomes 1.
void WxDcCanvas::SetPen(const CanvasPen& pen) {
    if (pen.style == 5) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        return;
    }
    static const wxPenStyle styles[5] = {wxPENSTYLE_SOLID, wxPENSTYLE_LONG_DASH, wxPENSTYLE_DOT,
                                         wxPENSTYLE_DOT_DASH, wxPENSTYLE_DOT_DASH};
    wxPen wxpen(ToColour(pen.colour), std::max(pen.width, 1),
                pen.style >= 0 && pen.style < 5 ? styles[pen.style] : wxPENSTYLE_SOLID);
    // wxWidgets pens have round caps and joins by default, which would make wide segments run past
    // their end points.
    if (pen.width > 1 && pen.style == 0) {
        wxpen.SetCap(wxCAP_BUTT);
        wxpen.SetJoin(wxJOIN_MITER);
    }
    dc.SetPen(wxpen);
}

void WxDcCanvas::SetBrush(const CanvasBrush& brush) {
    // Hollow wins over a hatch. A hatch outside 0 to 5, such as -1, means a plain fill.
    if (brush.hollow)
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
    else if (brush.hatch >= 0 && brush.hatch <= 5)
        dc.SetBrush(HatchBrush(brush.colour, brush.hatch));
    else
        dc.SetBrush(wxBrush(ToColour(brush.colour)));
}

void WxDcCanvas::SetFont(int pointSize, bool bold) {
    dc.SetFont(
        wxFont(wxFontInfo(std::clamp(pointSize, 1, MaxFontSize)).Family(wxFONTFAMILY_SWISS).Bold(bold)));
}

void WxDcCanvas::SetFontPixels(int pixelHeight, int weight, bool vertical) {
    // A width of 0 leaves the character width to follow from the height. Height and weight are
    // clamped because they may come from outside data.
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, std::clamp(pixelHeight, 1, MaxFontSize)))
                          .Family(wxFONTFAMILY_SWISS)
                          .FaceName("Arial")
                          .Weight(std::clamp(weight, 100, 900))));
    // The font itself is not turned; the flag tells DrawVerticalText to rotate.
    verticalFont = vertical;
}

void WxDcCanvas::SetTextColour(uint32_t colour) {
    dc.SetTextForeground(ToColour(colour));
}

void WxDcCanvas::DrawLine(CanvasPoint from, CanvasPoint to) {
    dc.DrawLine(ToPoint(from), ToPoint(to));
}

void WxDcCanvas::DrawPolyline(const std::vector<CanvasPoint>& points) {
    // DrawLines needs at least two points, so a single point draws nothing.
    if (points.size() < 2)
        return;
    std::vector<wxPoint> pts;
    pts.reserve(points.size());
    for (const CanvasPoint& p : points)
        pts.push_back(ToPoint(p));
    dc.DrawLines(static_cast<int>(pts.size()), pts.data());
}

void WxDcCanvas::DrawPolygon(const std::vector<std::vector<CanvasPoint>>& rings) {
    // The rings are flattened into one point array with a count for each: rings of 5 and 4 points
    // give counts {5, 4} and 9 points. The odd-even rule turns an inner ring into a hole whichever
    // way it winds.
    std::vector<int> counts;
    std::vector<wxPoint> pts;
    for (const auto& ring : rings) {
        if (ring.empty())
            continue;
        counts.push_back(static_cast<int>(ring.size()));
        for (const CanvasPoint& p : ring)
            pts.push_back(ToPoint(p));
    }
    if (counts.empty())
        return;
    dc.DrawPolyPolygon(static_cast<int>(counts.size()), counts.data(), pts.data(), 0, 0, wxODDEVEN_RULE);
}

void WxDcCanvas::DrawRectangle(CanvasPoint topLeft, double width, double height) {
    dc.DrawRectangle(ToPoint(topLeft), wxSize(Pixel(width), Pixel(height)));
}

void WxDcCanvas::DrawEllipse(CanvasPoint centre, double radiusX, double radiusY) {
    // wxDC wants the bounding box: centre 10 with radius 4 starts at 6 and is 8 wide.
    dc.DrawEllipse(Pixel(centre.x - radiusX), Pixel(centre.y - radiusY), Pixel(2 * radiusX),
                   Pixel(2 * radiusY));
}

void WxDcCanvas::DrawText(const std::string& text, CanvasPoint topLeft) {
    dc.DrawText(wxString::FromUTF8(text.c_str()), ToPoint(topLeft));
}

void WxDcCanvas::DrawVerticalText(const std::string& text, CanvasPoint centre) {
    wxCoord w = 0, h = 0;
    const wxString wide = wxString::FromUTF8(text.c_str());
    dc.GetTextExtent(wide, &w, &h);
    if (!verticalFont) {
        // Text measuring 40 by 10 centred on (100, 100) starts at (80, 95) here. Rotated below, it
        // starts at (95, 120) and runs up to y = 80.
        dc.DrawText(wide, ToPoint({centre.x - w / 2.0, centre.y - h / 2.0}));
        return;
    }
    // Turned a quarter left the text reads upwards; its start lies at the bottom.
    dc.DrawRotatedText(wide, ToPoint({centre.x - h / 2.0, centre.y + w / 2.0}), 90.0);
}

void WxDcCanvas::GetTextExtent(const std::string& text, int& width, int& height) const {
    // Measures with the font now selected in the DC, so the font must be set first.
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(wxString::FromUTF8(text.c_str()), &w, &h);
    width = w;
    height = h;
}

void WxDcCanvas::SetClip(int left, int top, int width, int height) {
    // wxDC intersects a new clipping region with the current one, so the old one is dropped first;
    // otherwise successive clips could only shrink.
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(left, top, width, height);
}

void WxDcCanvas::ResetClip() {
    dc.DestroyClippingRegion();
}
