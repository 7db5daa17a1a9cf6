// The binary contour theme of project data, drawn and saved again.

#include "DocUse.h"

#include "Quenlor6/themes/ContourTheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    if (size < 1)
        return 0;
    const std::string path = fuzz::WriteFile("contour.qct", data + 1, size - 1);
    CContourTheme theme;
    if (theme.LoadBinary(path, data[0] & 1) != 1)
        return 0;
    fuzz::CountingCanvas canvas;
    theme.Draw(canvas, 0, 1000, 1000, 0, OverlayRect{0, 0, 63, 47});
    theme.SaveBinary(fuzz::Folder() + "/again.qct");
    return 0;
}
