/*
 * Adds four move buttons to a sizer, each with its own id, caption and pictures. The picture
 * folder is shared by the whole process behind a mutex and read once per AddReorderButtons call,
 * so changing it later leaves existing buttons as they are. A button gets pictures only if its U
 * picture loads; the other three are optional.
 */
#include "platform/wx/ReorderButtons.h"

#include "platform/core/Paths.h"
#include "platform/wx/PngPicture.h"

#include <mutex>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>

namespace platform {

namespace {

std::mutex folderMutex;
std::string pictureFolder;

} // namespace

void SetReorderPictureFolder(const std::string& folder) {
    std::lock_guard lock(folderMutex);
    pictureFolder = folder;
}

std::string GetReorderPictureFolder() {
    std::lock_guard lock(folderMutex);
    // An empty setting means the default, so setting an empty folder brings the default back.
    return pictureFolder.empty() ? JoinPath(JoinPath(DataFolder(), "pictures"), "reorder") : pictureFolder;
}

void AddReorderButtons(wxWindow* parent, wxSizer* sizer, std::function<void(ReorderMove)> onMove) {
    // The two tables share one index and must keep the same order: index 2 gives TOP, id 1098 and
    // ReorderMove::Top.
    static const char* const captions[4] = {"UP", "DOWN", "TOP", "BOTTOM"};
    static const ReorderMove moves[4] = {ReorderMove::Up, ReorderMove::Down, ReorderMove::Top,
                                         ReorderMove::Bottom};
    const std::string folder = GetReorderPictureFolder();
    for (int i = 0; i < 4; ++i) {
        const std::string caption = captions[i];
        const wxBitmap up = LoadPngPicture(folder, caption + "U");
        wxButton* button = nullptr;
        if (up.IsOk()) {
            auto* picture = new wxBitmapButton(parent, ReorderFirstId + i, up);
            if (const wxBitmap down = LoadPngPicture(folder, caption + "D"); down.IsOk())
                picture->SetBitmapPressed(down);
            if (const wxBitmap focus = LoadPngPicture(folder, caption + "F"); focus.IsOk())
                picture->SetBitmapFocus(focus);
            if (const wxBitmap disabled = LoadPngPicture(folder, caption + "X"); disabled.IsOk())
                picture->SetBitmapDisabled(disabled);
            button = picture;
        } else {
            button = new wxButton(parent, ReorderFirstId + i, caption);
        }
        button->SetName(caption);
        button->SetToolTip(wxString(caption));
        const ReorderMove move = moves[i];
        // The handler outlives this call, so it holds its own copies of onMove and move.
        button->Bind(wxEVT_BUTTON, [onMove, move](wxCommandEvent&) {
            if (onMove)
                onMove(move);
        });
        sizer->Add(button, 0, wxALL, 2);
    }
}

} // namespace platform
