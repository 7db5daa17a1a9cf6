/*
 * Finds the pictures for popup menus and hands them to the menu buttons. An item's command leads
 * to a bitmap resource, the resource to a file name, and the name to a PNG in the picture folder,
 * which is loaded once and then served from a cache. Unknown commands, unknown resources and
 * unreadable files all end in an empty bitmap rather than an error.
 */
#include "Quenlor6/common/ui/MenuPictures.h"

#include "Quenlor6/common/MenuBitmaps.h"

#include "platform/core/Paths.h"
#include "platform/wx/MenuButton.h"

#include <map>
#include <utility>

#include <wx/image.h>
#include <wx/log.h>

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

const char* PictureName(int resource) {
    switch (resource) {
    case 328:
        return "open";
    case 346:
        return "copy";
    case 345:
        return "clear";
    case 347:
        return "edit";
    case 348:
        return "new";
    case 351:
        return "blank";
    case 270:
        return "records";
    default:
        return nullptr;
    }
}

// Every popup menu of the run sheets and the stream editor, item by item.
const std::map<int, int>& ItemPictures() {
    static const std::map<int, int> pictures = [] {
        std::map<int, int> byCommand;
        for (const MenuBitmapSet& set : MenuBitmapSets())
            for (const MenuBitmapItem& item : set.Items)
                byCommand.emplace(item.Command, MenuBitmapResource(item.Bitmap));
        return byCommand;
    }();
    return pictures;
}

} // namespace

void SetMenuPictureFolder(const std::string& folder) {
    Folder() = folder;
}

const std::string& MenuPictureFolder() {
    // The default is worked out on first use and stored; setting an empty folder brings it back.
    if (Folder().empty())
        Folder() = platform::JoinPath(platform::JoinPath(platform::DataFolder(), "pictures"), "menu");
    return Folder();
}

wxBitmap MenuPicture(int resource) {
    // Loaded once: menus are rebuilt at every drop.
    static std::map<std::pair<std::string, int>, wxBitmap> loaded;
    const char* name = PictureName(resource);
    if (!name)
        return wxBitmap();
    // The folder is part of the key, so pictures from a new folder are loaded rather than taken
    // from the old one.
    const auto key = std::make_pair(MenuPictureFolder(), resource);
    if (auto found = loaded.find(key); found != loaded.end())
        return found->second;
    wxBitmap picture;
    const std::string path = platform::JoinPath(MenuPictureFolder(), std::string(name) + ".png");
    if (platform::FileExists(path)) {
        // Silences wxWidgets' own error messages while the file is read.
        wxLogNull quiet;
        wxImage image;
        if (image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG))
            picture = wxBitmap(image);
    }
    // Failures are stored as well, so a file added later is not picked up while the folder stays
    // the same.
    loaded[key] = picture;
    return picture;
}

int MenuItemPictureResource(int command) {
    const auto found = ItemPictures().find(command);
    return found == ItemPictures().end() ? 0 : found->second;
}

void GiveMenuPictures(MenuButton& button, int resource) {
    button.SetPicture(MenuPicture(resource));
    // The lookup runs when the button asks for an item's picture, not here.
    button.itemBitmap = [](int command) {
        const int picture = MenuItemPictureResource(command);
        return picture ? MenuPicture(picture) : wxBitmap();
    };
}

namespace {

bool GiveMenuPicturesInside(wxWindow& window) {
    bool given = false;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* button = dynamic_cast<MenuButton*>(child)) {
            GiveMenuPictures(*button);
            given = true;
        } else {
            // The recursive call stands first because || would otherwise skip the remaining
            // branches once one button was found.
            given = GiveMenuPicturesInside(*child) || given;
        }
    }
    return given;
}

} // namespace

void GiveMenuPictures(wxWindow& window) {
    // The window was laid out for the buttons without their pictures.
    if (GiveMenuPicturesInside(window))
        window.Layout();
}
