/*
 * Paints a button with a swatch of its current colour and lets the user replace it from a popup
 * menu. A click goes through OnClick, BuildMenu and Choose, which stores the choice with SetColour
 * and then calls Notify. SetColour called from outside changes the picture but sends no event.
 */
#include "platform/wx/ColourButton.h"

#include "platform/core/Ui.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>

#include <algorithm>
#include <memory>

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
wxColour ColourButton::ToWx(uint32_t c) {
    return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

ColourButton::ColourButton(wxWindow* parent, int id, uint32_t initial, const wxSize& size)
    : wxButton(parent, id, wxString(), wxDefaultPosition, size), colour(initial) {
    // Our own click handler runs first; the parent hears of a choice only.
    Bind(wxEVT_BUTTON, &ColourButton::OnClick, this);
    UpdatePicture();
}

void ColourButton::EnableAutomatic(const std::string& label, uint32_t defaultColour) {
    automaticLabel = label;
    automaticColour = defaultColour;
    UpdatePicture();
}

void ColourButton::SetColour(uint32_t value) {
    colour = value;
    UpdatePicture();
}

// The swatch leaves a margin but keeps a minimum size: a 40 by 30 client area gives 28 by 14, a 10
// by 12 one gives 8 by 6.
void ColourButton::UpdatePicture() {
    wxSize size = GetClientSize();
    const int width = std::max(8, size.GetWidth() - 12);
    const int height = std::max(6, std::min(size.GetHeight() - 10, 14));
    wxBitmap swatch(width, height);
    {
        // The inner scope ends the DC, which releases the bitmap before SetBitmap uses it.
        wxMemoryDC dc(swatch);
        dc.SetBackground(wxBrush(ToWx(GetShownColour())));
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, width, height);
    }
    SetBitmap(swatch);
    SetBackgroundColour(ToWx(GetShownColour()));
    Refresh();
}

wxMenu* ColourButton::BuildMenu() const {
    auto* menu = new wxMenu;
    if (HasAutomatic())
        menu->Append(AutomaticItemId, wxString::FromUTF8(automaticLabel));
    menu->Append(MoreItemId, "More colours...");
    return menu;
}

void ColourButton::Notify() {
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    if (GetParent())
        GetParent()->GetEventHandler()->ProcessEvent(event);
}

void ColourButton::Choose(int itemId) {
    if (itemId == AutomaticItemId && HasAutomatic()) {
        SetColour(AutomaticColour);
        Notify();
    } else if (itemId == MoreItemId) {
        if (auto chosen = platform::GetUi().ChooseColour(GetShownColour())) {
            // The mask keeps a picked colour out of the range above 0xFFFFFF, which means
            // automatic. A cancelled picker changes nothing and sends nothing.
            SetColour(*chosen & 0xFFFFFF);
            Notify();
        }
    }
}

void ColourButton::OnClick(wxCommandEvent& event) {
    // Only our own click opens the menu; the event we send to the parent passes on.
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    std::unique_ptr<wxMenu> menu(BuildMenu());
    const int chosen = GetPopupMenuSelectionFromUser(*menu, wxPoint(0, GetSize().GetHeight()));
    if (chosen != wxID_NONE)
        Choose(chosen);
}
