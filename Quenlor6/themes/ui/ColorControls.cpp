/*
 * Paints colours and ramps for a swatch, two lists and a drop-down, with colours held as packed
 * 32-bit numbers that become wxColour at the moment of drawing. Rows are painted in layers: a fill
 * or the ramp's bands first, the frame last, so that the frame stays on top. The two lists keep
 * their own vectors, and their item count has to be set again whenever the vector changes length.
 * The drop-down holds ramp pointers as client data and reads them back through GetRamp.
 */
#include "Quenlor6/themes/ui/ColorControls.h"

#include "Quenlor6/themes/ColorDialogRules.h"

#include <wx/dc.h>
#include <wx/settings.h>

// Red sits in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
// The top byte is ignored.
wxColour ColourFromRef(uint32_t colour) {
    return wxColour(static_cast<unsigned char>(colour & 0xFF),
                    static_cast<unsigned char>((colour >> 8) & 0xFF),
                    static_cast<unsigned char>((colour >> 16) & 0xFF));
}

namespace {

// The transparent brush leaves the inside of the rectangle as it was, so a frame can go over a row
// that is already painted.
void Frame(wxDC& dc, const wxRect& rect, uint32_t colour) {
    dc.SetPen(wxPen(ColourFromRef(colour)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}

void ListFrames(wxDC& dc, const wxRect& rect, bool selected) {
    if (selected) {
        Frame(dc, rect, ColorFrameSelected);
        // Deflate changes the rectangle it is called on, so it works on a copy. The second frame
        // lies one pixel further in and makes the border two pixels thick.
        Frame(dc, wxRect(rect).Deflate(1), ColorFrameSelected);
    } else {
        Frame(dc, rect, ColorFrameGrey);
    }
}

void FillRect(wxDC& dc, const wxRect& rect, const wxColour& colour) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
}

} // namespace

void DrawRampBands(wxDC& dc, const wxRect& rect, const std::vector<uint32_t>& colours) {
    // GetRight and GetBottom name the last pixel inside the rectangle, while the bands use
    // exclusive ends, hence the + 1. A rectangle at x 10 with width 100 has GetRight 109 and
    // passes 110, so right minus left is again 100.
    for (const ColorBand& band :
         RampBands(colours, rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1))
        FillRect(dc, wxRect(band.left, band.top, band.right - band.left, band.bottom - band.top),
                 ColourFromRef(band.colour));
}

CColorStatic::CColorStatic(wxWindow* parent, wxWindowID id, uint32_t initial, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, wxBORDER_SUNKEN), colour(initial) {
    SetBackgroundColour(ColourFromRef(colour));
}

// The field answers GetColor and the background colour is what shows, so the two change together.
void CColorStatic::SetColor(uint32_t newColour) {
    colour = newColour;
    SetBackgroundColour(ColourFromRef(colour));
    Refresh();
}

// Colour list ----------------------------------------------------------------------------------

CColorListBox::CColorListBox(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxVListBox(parent, id, wxDefaultPosition, size, wxBORDER_SUNKEN) {}

void CColorListBox::SetColours(const std::vector<uint32_t>& colours) {
    items = colours;
    // The list asks for rows by this count, so it is set after the vector is replaced and before
    // the redraw.
    SetItemCount(items.size());
    RefreshAll();
}

void CColorListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (n >= items.size())
        return;
    FillRect(dc, rect, ColourFromRef(items[n]));
    ListFrames(dc, rect, IsSelected(n));
}

// Left empty because OnDrawItem fills the whole row and marks the selection with frames. The base
// class would paint its own selection background.
void CColorListBox::OnDrawBackground(wxDC&, const wxRect&, size_t) const {}

wxCoord CColorListBox::OnMeasureItem(size_t) const {
    return ColorItemHeight;
}

// Ramp list ------------------------------------------------------------------------------------

CColorRampListBox::CColorRampListBox(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxVListBox(parent, id, wxDefaultPosition, size, wxBORDER_SUNKEN) {}

void CColorRampListBox::SetRamps(std::vector<CColorRamp> ramps) {
    items = std::move(ramps);
    Reload();
}

// Ramps() hands out the vector itself, so the count is out of date after an insert or erase until
// this runs.
void CColorRampListBox::Reload() {
    SetItemCount(items.size());
    RefreshAll();
}

void CColorRampListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    FillRect(dc, rect, GetBackgroundColour());
    if (n >= items.size())
        return;
    DrawRampBands(dc, rect, items[n].GetColors());
    ListFrames(dc, rect, IsSelected(n));
}

void CColorRampListBox::OnDrawBackground(wxDC&, const wxRect&, size_t) const {}

wxCoord CColorRampListBox::OnMeasureItem(size_t) const {
    return ColorItemHeight;
}

// Ramp drop-down -------------------------------------------------------------------------------

CColorRampCombo::CColorRampCombo(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, size, 0, nullptr, wxCB_READONLY) {}

// Client data is an untyped, non-const pointer, hence the cast. GetRamp gives it back as const, so
// the ramp is not changed through the control.
int CColorRampCombo::AddRamp(const CColorRamp* ramp) {
    return Append(" ", const_cast<CColorRamp*>(ramp));
}

// The range test also covers wxNOT_FOUND (-1), which lets GetSelectedRamp pass on GetSelection
// unchecked. Callers must expect null.
const CColorRamp* CColorRampCombo::GetRamp(int index) const {
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return nullptr;
    return static_cast<const CColorRamp*>(GetClientData(static_cast<unsigned>(index)));
}

void CColorRampCombo::OnDrawBackground(wxDC& dc, const wxRect& rect, int, int) const {
    FillRect(dc, rect, GetBackgroundColour());
}

void CColorRampCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    const CColorRamp* ramp = GetRamp(item);
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
    if (!ramp) {
        FillRect(dc, rect, GetBackgroundColour());
        return;
    }
    if (ramp->IsEmpty()) {
        const wxColour text =
            wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT);
        FillRect(dc, rect,
                 selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT) : GetBackgroundColour());
        // The device context is shared with the code that called this, so its text colour is put
        // back after the label.
        const wxColour oldText = dc.GetTextForeground();
        dc.SetTextForeground(text);
        dc.DrawLabel("Random", rect, wxALIGN_CENTER);
        dc.SetTextForeground(oldText);
    } else {
        DrawRampBands(dc, rect, ramp->GetColors());
    }
    if (selected) {
        // A black frame with a white one inside it stays visible on both dark and light ramps.
        Frame(dc, rect, 0x000000);
        Frame(dc, wxRect(rect).Deflate(1), 0xFFFFFF);
    } else {
        Frame(dc, rect, ColorFrameGrey);
    }
}

wxCoord CColorRampCombo::OnMeasureItem(size_t) const {
    return ColorItemHeight;
}

wxCoord CColorRampCombo::OnMeasureItemWidth(size_t) const {
    return -1; // the control's width
}
