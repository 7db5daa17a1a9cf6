#pragma once
// The picture files of the program's picture buttons.

#include <string>

#include <wx/bitmap.h>

namespace platform {

// folder/name.png as a bitmap; an empty one (not IsOk) when the file is missing or unreadable, with
// no message logged.
wxBitmap LoadPngPicture(const std::string& folder, const std::string& name);

} // namespace platform
