/*
 * Drops down a menu built afresh at each click, so enabled states and pictures follow what the
 * callbacks answer at that moment. Ids pass through WxId on the way into the menu and through
 * SystemCommandId on the way out: an item with id 32771 sits in the menu as 2771 and reaches the
 * parent as 32771 again. ShowPopupMenu stands between the two and lets PopupMenuChooser, when set,
 * answer in the toolkit's place.
 */
#include "platform/wx/MenuButton.h"
#include "platform/wx/MenuIds.h"

#include <wx/menu.h>

#include <memory>

std::function<int(wxWindow& owner, wxMenu& menu)> PopupMenuChooser;

int ShowPopupMenu(wxWindow& owner, wxMenu& menu, const wxPoint& at) {
    if (PopupMenuChooser)
        return PopupMenuChooser(owner, menu);
    return owner.GetPopupMenuSelectionFromUser(menu, at);
}

MenuButton::MenuButton(wxWindow* parent, int id, const std::string& label, std::vector<Item> menuItems)
    : wxButton(parent, id, wxString::FromUTF8(label + "  \u25be")), items(std::move(menuItems)),
      plainLabel(label) {
    Bind(wxEVT_BUTTON, &MenuButton::OnClick, this);
}

void MenuButton::SetPicture(const wxBitmap& picture) {
    if (!picture.IsOk())
        return;
    SetLabel(wxString::FromUTF8(plainLabel));
    SetBitmap(picture, wxRIGHT);
    SetBitmapMargins(4, 0);
    // The button grows by the picture; a sizer laid out before asks it again.
    InvalidateBestSize();
    SetInitialSize();
}

void MenuButton::Fill(wxMenu* menu, const std::vector<Item>& list) const {
    for (const Item& item : list) {
        if (item.id == 0 && item.text.empty()) {
            menu->AppendSeparator();
        } else if (!item.children.empty()) {
            // The menu owns its submenu once appended, so deleting the top menu in OnClick frees
            // the whole tree.
            auto* sub = new wxMenu;
            Fill(sub, item.children);
            menu->AppendSubMenu(sub, wxString::FromUTF8(item.text));
        } else {
            auto* entry = new wxMenuItem(menu, WxId(item.id), wxString::FromUTF8(item.text));
            if (itemBitmap) {
                const wxBitmap bitmap = itemBitmap(item.id);
                if (bitmap.IsOk())
                    entry->SetBitmap(bitmap);
            }
            menu->Append(entry);
            // Enable finds the entry by its id, so it has to come after Append.
            menu->Enable(WxId(item.id), !isEnabled || isEnabled(item.id));
        }
    }
}

wxMenu* MenuButton::BuildMenu() const {
    auto* menu = new wxMenu;
    Fill(menu, items);
    return menu;
}

void MenuButton::OnClick(wxCommandEvent&) {
    std::unique_ptr<wxMenu> menu(BuildMenu());
    // The chosen item comes back here; pass it on to the parent.
    const int chosen = ShowPopupMenu(*this, *menu, wxPoint(0, GetSize().GetHeight()));
    if (chosen == wxID_NONE)
        return;
    wxCommandEvent event(wxEVT_MENU, SystemCommandId(chosen)); // the system's id, as the items carry it
    event.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(event);
}
