#pragma once
// The sample of one overlay's style in the legend window: a point symbol or a dashed line.

#include <cstdint>
#include <wx/control.h>

class CLineStyleStatic : public wxControl {
public:
    CLineStyleStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(40, 12));

    int Kind = 3;       // ESRI shape type of the overlay
    uint32_t Color = 0; // COLORREF
    int Style = 0;      // point shape for point kinds, else the line-style code
    int Width = 1;

    // Returns the previous colour.
    uint32_t SetColor(uint32_t colour);

private:
    void OnPaint(wxPaintEvent& event);
    wxSize DoGetBestSize() const override { return wxSize(40, 12); }
};
