#pragma once
// The colour controls every colour and ramp choice uses: a swatch, an owner-drawn list of colours,
// an owner-drawn list of ramps (owned) and a drop-down of ramps (not owned). Items are 16 pixels
// high and as wide as the control; the lists are never sorted.

#include "Quenlor6/themes/ColorRamp.h"

#include <cstdint>
#include <vector>

#include <wx/odcombo.h>
#include <wx/panel.h>
#include <wx/vlbox.h>

wxColour ColourFromRef(uint32_t colour);

// A swatch showing one colour over its whole area.
class CColorStatic : public wxPanel {
public:
    CColorStatic(wxWindow* parent, wxWindowID id, uint32_t colour, const wxSize& size = wxSize(40, 20));

    uint32_t GetColor() const { return colour; }
    // Stores the colour and repaints the swatch.
    void SetColor(uint32_t newColour);

private:
    uint32_t colour;
};

// Frames shared by the two lists: a selected item has two red frames, the others one grey frame.
class CColorListBox : public wxVListBox {
public:
    CColorListBox(wxWindow* parent, wxWindowID id, const wxSize& size = wxSize(160, 200));

    void SetColours(const std::vector<uint32_t>& colours);
    const std::vector<uint32_t>& GetColours() const { return items; }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    std::vector<uint32_t> items;
};

class CColorRampListBox : public wxVListBox {
public:
    CColorRampListBox(wxWindow* parent, wxWindowID id, const wxSize& size = wxSize(220, 200));

    void SetRamps(std::vector<CColorRamp> ramps);
    std::vector<CColorRamp>& Ramps() { return items; }
    // Redraws after the caller changed Ramps().
    void Reload();

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    std::vector<CColorRamp> items;
};

// A drop-down list of ramps the caller keeps alive; an empty ramp shows "Random".
class CColorRampCombo : public wxOwnerDrawnComboBox {
public:
    CColorRampCombo(wxWindow* parent, wxWindowID id, const wxSize& size = wxSize(180, -1));

    // Appends a ramp (item text a single blank) and returns its index.
    int AddRamp(const CColorRamp* ramp);
    const CColorRamp* GetRamp(int index) const;
    const CColorRamp* GetSelectedRamp() const { return GetRamp(GetSelection()); }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
    wxCoord OnMeasureItemWidth(size_t item) const override;
};

// Draws a ramp's bands in a rectangle (no frame).
void DrawRampBands(wxDC& dc, const wxRect& rect, const std::vector<uint32_t>& colours);
