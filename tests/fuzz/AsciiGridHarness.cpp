// An ASCII grid added as a theme: the document's legend and map picture, then the theme saved
// as the project saves it and read back.

#include "DocUse.h"

#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/themes/Theme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("grid.asc", data, size);
    fuzz::Host host;
    CQNL4Doc doc(&host);
    if (AddGridThemeFiles(doc, {path}) == 1) {
        fuzz::RenderDocument(doc);
        const std::string saved = fuzz::Folder() + "/grid.qth";
        if (doc.GridThemes.back()->SaveBinary(saved) == 1) {
            CTheme reread;
            reread.LoadBinary(saved);
        }
    }
    return 0;
}
