/*
 * Reads a PNG into a bitmap with wx's logging held back until return; without wx's PNG handler
 * registered beforehand, every file comes back as an empty bitmap.
 */
#include "platform/wx/PngPicture.h"

#include "platform/core/Paths.h"

#include <wx/image.h>
#include <wx/log.h>

namespace platform {

wxBitmap LoadPngPicture(const std::string& folder, const std::string& name) {
    const std::string path = JoinPath(folder, name + ".png");
    if (!FileExists(path))
        return wxBitmap();
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

} // namespace platform
