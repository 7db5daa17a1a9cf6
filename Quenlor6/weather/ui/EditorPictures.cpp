/*
 * Builds the editors' toolbar buttons from PNG pictures and keeps the folder those pictures are
 * read from. The folder is one shared string, so a new one affects only buttons made afterwards.
 */
#include "Quenlor6/weather/ui/EditorPictures.h"

#include "platform/core/Paths.h"
#include "platform/wx/PngPicture.h"

namespace {

std::string& PictureFolder() {
    static std::string folder;
    return folder;
}

wxBitmap LoadPicture(const std::string& name) {
    return platform::LoadPngPicture(EditorPictureFolder(), name);
}

} // namespace

void SetEditorPictureFolder(const std::string& folder) {
    PictureFolder() = folder;
}

const std::string& EditorPictureFolder() {
    // An empty folder counts as not set: the default is worked out here on the first read and then
    // kept.
    if (PictureFolder().empty())
        PictureFolder() =
            platform::JoinPath(platform::JoinPath(platform::DataFolder(), "pictures"), "editor");
    return PictureFolder();
}

wxButton* MakeEditorButton(wxWindow* parent, int id, const std::string& caption, const std::string& tip) {
    // The up picture alone decides between a picture button and a text button. A missing D, F or X
    // picture just leaves that state without its own bitmap.
    const wxBitmap up = LoadPicture(caption + "U");
    wxButton* button = nullptr;
    if (up.IsOk()) {
        auto* bitmapButton = new wxBitmapButton(parent, id, up);
        bitmapButton->SetName(wxString::FromUTF8(caption));
        if (wxBitmap down = LoadPicture(caption + "D"); down.IsOk())
            bitmapButton->SetBitmapPressed(down);
        if (wxBitmap focus = LoadPicture(caption + "F"); focus.IsOk())
            bitmapButton->SetBitmapFocus(focus);
        if (wxBitmap disabled = LoadPicture(caption + "X"); disabled.IsOk())
            bitmapButton->SetBitmapDisabled(disabled);
        button = bitmapButton;
    } else {
        button = new wxButton(parent, id, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT);
        button->SetName(wxString::FromUTF8(caption));
    }
    button->SetToolTip(wxString::FromUTF8(tip));
    return button;
}
