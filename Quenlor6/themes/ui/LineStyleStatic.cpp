/*
 * Paints a small style sample from the control's public fields each time the window needs drawing.
 */
#include "Quenlor6/themes/ui/LineStyleStatic.h"

#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CLineStyleStatic::CLineStyleStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    // wxAutoBufferedPaintDC requires this style; no background is erased beforehand, so OnPaint
    // clears the area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CLineStyleStatic::OnPaint, this);
}

uint32_t CLineStyleStatic::SetColor(uint32_t colour) {
    const uint32_t previous = Color;
    Color = colour;
    // Kind, Style and Width are plain fields, so setting them needs a Refresh by the caller.
    Refresh();
    return previous;
}

void CLineStyleStatic::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const wxSize size = GetClientSize();
    WxDcCanvas canvas(dc);
    PaintLineStyleSample(canvas, Kind, Color, Style, Width, size.GetWidth(), size.GetHeight());
}
