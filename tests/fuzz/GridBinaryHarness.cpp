// The binary grid theme of project data read back, then shown and saved again.

#include "DocUse.h"

#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/themes/Theme.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("grid.qth", data, size);
    auto theme = std::make_unique<CTheme>();
    if (theme->LoadBinary(path) != 1)
        return 0;
    fuzz::Host host;
    CQNL4Doc doc(&host);
    CTheme* kept = theme.release();
    AddGridThemeToDocument(doc, kept);
    fuzz::RenderDocument(doc);
    kept->SaveBinary(fuzz::Folder() + "/again.qth");
    return 0;
}
