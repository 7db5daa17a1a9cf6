#pragma once
// Which picture each item of the "..." popup menus of the run sheets and the stream editor shows.

#include <vector>

// The six menu-item bitmaps of the popup menus and their bitmap resources.
enum class MenuBitmap { Open, Copy, Clear, Edit, New, Blank };
int MenuBitmapResource(MenuBitmap bitmap); // 328, 346, 345, 347, 348, 351

struct MenuBitmapItem {
    int Command;
    MenuBitmap Bitmap;
};
// Which items of one popup menu get which bitmap (the same with and without check mark).
struct MenuBitmapSet {
    const char* Operation; // e.g. "SetWxsMenuBitmaps"
    int MenuResource;
    std::vector<MenuBitmapItem> Items;
};
const std::vector<MenuBitmapSet>& MenuBitmapSets();
const MenuBitmapSet* FindMenuBitmapSet(int menuResource);
