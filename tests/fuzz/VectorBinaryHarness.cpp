// The binary vector theme of project data (fire-growth perimeters with spots, the newest layout),
// drawn on the map and saved and read again.

#include "DocUse.h"

#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/themes/VectorTheme.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    if (size < 1)
        return 0;
    // The first byte picks the kind flags the project names beside the file.
    const uint8_t kind = data[0];
    const std::string path = fuzz::WriteFile("vector.qvt", data + 1, size - 1);
    auto theme = std::make_unique<CVectorTheme>(GetDocVectorThemeStyle());
    theme->PerimeterFlag = kind & 1;
    theme->SpotFireFlag = (kind >> 1) & 1;
    theme->EmberLandingFlag = (kind >> 2) & 1;
    if (theme->LoadBinary(path, (kind >> 3) & 1) != 1)
        return 0;
    const std::string again = fuzz::Folder() + "/again.qvt";
    if (theme->SaveBinary(again) == 1) {
        CVectorTheme reread(GetDocVectorThemeStyle());
        reread.PerimeterFlag = theme->PerimeterFlag;
        reread.SpotFireFlag = theme->SpotFireFlag;
        reread.EmberLandingFlag = theme->EmberLandingFlag;
        reread.LoadBinary(again, true);
    }
    fuzz::Host host;
    CQNL4Doc doc(&host);
    doc.CreateAnalysisArea(theme->North, theme->East, theme->South, theme->West, "fuzz");
    CVectorTheme* kept = theme.release();
    doc.VectorThemes.push_back(kept);
    AddVectorThemeToDisplay(doc, kept);
    fuzz::RenderDocument(doc);
    return 0;
}
