#pragma once
// The pictures of the popup menus that buttons drop: the open picture (328) on the button, and on
// the items the open, copy, clear, edit, new or blank picture by command, from the pictures folder.

#include <string>

class MenuButton;
class wxBitmap;
class wxWindow;

// The folder holding the menu pictures; by default the data folder's pictures/menu.
void SetMenuPictureFolder(const std::string& folder);
const std::string& MenuPictureFolder();

// The picture of a menu bitmap resource: 328 open, 346 copy, 345 clear, 347 edit, 348 new,
// 351 blank, 270 the stream editor's records; an empty bitmap when unknown or not found.
wxBitmap MenuPicture(int resource);
// The resource of an item's picture by the item's command; 0 when the item has none.
int MenuItemPictureResource(int command);

// Picture `resource` on the button and the item pictures on its menu.
void GiveMenuPictures(MenuButton& button, int resource = 328);
// The same for every menu button inside the window.
void GiveMenuPictures(wxWindow& window);
