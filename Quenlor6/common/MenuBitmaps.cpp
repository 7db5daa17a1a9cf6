/*
 * Holds a fixed table tying menu resources to command numbers and the kind of picture for each
 * command. FindMenuBitmapSet picks a menu's entry, and MenuBitmapResource turns a picture kind
 * into a resource number, so a caller can go from menu to commands to pictures.
 */
#include "Quenlor6/common/MenuBitmaps.h"

int MenuBitmapResource(MenuBitmap bitmap) {
    switch (bitmap) {
    case MenuBitmap::Open:
        return 328;
    case MenuBitmap::Copy:
        return 346;
    case MenuBitmap::Clear:
        return 345;
    case MenuBitmap::Edit:
        return 347;
    case MenuBitmap::New:
        return 348;
    case MenuBitmap::Blank:
        return 351;
    }
    // Reached only by a value outside the cases above; with no default label a compiler can warn
    // when a new kind is added without a number.
    return 0;
}

const std::vector<MenuBitmapSet>& MenuBitmapSets() {
    using B = MenuBitmap;
    // Built once, on the first call, and kept until the program ends, so references and pointers
    // into it stay valid after return.
    static const std::vector<MenuBitmapSet> sets = {
        {"SetWxsMenuBitmaps", 329, {{33008, B::Open}, {33032, B::New}, {33009, B::Edit}}},
        {"SetFmsMenuBitmaps", 330, {{33010, B::Open}, {33012, B::New}, {33011, B::Edit}}},
        {"SetFmdMenuBitmaps", 333, {{33013, B::Open}, {33014, B::Edit}}},
        {"SetAtmMenuBitmaps", 334, {{33015, B::Open}, {33017, B::New}, {33016, B::Edit}}},
        {"SetIgnitionsMenuBitmaps", 335, {{33018, B::Open}, {33020, B::Clear}, {33019, B::Copy}}},
        {"SetBarriersMenuBitmaps", 336, {{33021, B::Open}, {33022, B::Clear}}},
        {"SetRosAdjustMenuBitmaps", 337, {{33023, B::Open}, {33024, B::Edit}, {33025, B::Clear}}},
        {"SetWindDirectionMenuBitmaps", 338, {{33026, B::Open}}},
        {"SetWindSpeedMenuBitmaps", 339, {{33027, B::Open}}},
        {"SetFireListMenuBitmaps", 341, {{33028, B::Open}, {33029, B::Clear}}},
        {"SetIdealLandscapeMenuBitmaps", 344, {{33030, B::Open}, {33031, B::Clear}}},
        {"SetAddRecordsMenuBitmaps",
         326,
         {{33004, B::Copy},
          {33005, B::Blank},
          {33003, B::Blank},
          {33006, B::Copy},
          {33033, B::Clear},
          {33007, B::Blank}}},
        {"SetFuelBedIdentifierMenuBitmaps", 365, {{33044, B::Open}}},
        {"SetFuelBedDefinitionMenuBitmaps", 366, {{33046, B::Open}, {33048, B::Clear}}},
        {"SetLimitingShapefileMenuBitmaps", 367, {{33052, B::Open}, {33051, B::Clear}}},
        {"SetTenHourMoistureMenuBitmaps", 368, {{33053, B::Open}, {33054, B::Clear}}},
        {"SetThousandHourMoistureMenuBitmaps", 369, {{33055, B::Open}, {33056, B::Clear}}},
        {"SetDuffMoistureMenuBitmaps", 370, {{33057, B::Open}, {33058, B::Clear}}},
    };
    return sets;
}

// Compares the menu number, not the set's name, and returns the first match, or null for a menu
// without an entry.
const MenuBitmapSet* FindMenuBitmapSet(int menuResource) {
    for (const MenuBitmapSet& set : MenuBitmapSets())
        if (set.MenuResource == menuResource)
            return &set;
    return nullptr;
}
