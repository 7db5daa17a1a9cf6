#pragma once
// A push button that drops down its menu; the chosen command goes to the button's parent as a
// menu event. Items may hold a submenu; an item with id 0 and no text is a separator.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/button.h>

class wxMenu;
class wxWindow;
class wxPoint;

// Drops a pop-up menu down at a point of the owner and returns the chosen toolkit id (wxID_NONE
// when none). Tests set PopupMenuChooser to pick an item as the user would, without the toolkit's
// menu loop.
int ShowPopupMenu(wxWindow& owner, wxMenu& menu, const wxPoint& at);
extern std::function<int(wxWindow& owner, wxMenu& menu)> PopupMenuChooser;

class MenuButton : public wxButton {
public:
    struct Item {
        Item(int itemId, std::string itemText, std::vector<Item> submenu = {})
            : id(itemId), text(std::move(itemText)), children(std::move(submenu)) {}
        int id;
        std::string text;
        std::vector<Item> children; // a submenu when not empty
    };
    // Without a picture the label ends in a drop-down arrow.
    MenuButton(wxWindow* parent, int id, const std::string& label, std::vector<Item> items);
    // The picture beside the label in place of the arrow; an empty one changes nothing.
    void SetPicture(const wxBitmap& picture);
    // Asked for each item before the menu shows.
    std::function<bool(int id)> isEnabled;
    // Item pictures by command, put on the items when the menu is built.
    std::function<wxBitmap(int id)> itemBitmap;
    // The menu as it would drop down now (for tests).
    wxMenu* BuildMenu() const;

private:
    void OnClick(wxCommandEvent& event);
    void Fill(wxMenu* menu, const std::vector<Item>& list) const;
    std::vector<Item> items;
    std::string plainLabel;
};
