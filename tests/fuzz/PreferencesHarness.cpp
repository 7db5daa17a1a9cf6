// The preferences file (Quenlor6.cfg) read, then used for the legends of a grid theme and a
// wind-vector theme, a map picture and the wind vectors drawn, and written again.

#include "DocUse.h"

#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("Quenlor6.cfg", data, size);
    AppSettings settings;
    settings.AppFolder = fuzz::Folder();
    settings.ReadConfigFile(path);
    // The document code gets a pointer to this local object, so it is set before any document
    // exists and cleared before the function returns.
    SetDocumentSettings(&settings);
    {
        fuzz::Host host;
        CQNL4Doc doc(&host);
        const float cells[] = {1, 2, 3, 4, 5, 6};
        // One theme for each of two layer types, so the settings are applied to both. release()
        // gives up ownership as the theme passes to the document code.
        for (int layerType : {3, 10}) {
            auto theme = std::make_unique<CTheme>();
            theme->CreateFromFloatGrid("fuzz", 0, 0, 30, 30, 2, 3, -9999, cells, 0, layerType);
            AddGridThemeToDocument(doc, theme.release());
        }
        fuzz::RenderDocument(doc);
        CTheme direction, speed;
        // Six directions pair cell for cell with the speeds 1 to 6; both grids share one 2 by 3
        // shape.
        const float directions[] = {0, 90, 180, 270, 45, 135};
        direction.CreateFromFloatGrid("direction", 0, 0, 30, 30, 2, 3, -9999, directions, 0, 10);
        speed.CreateFromFloatGrid("speed", 0, 0, 30, 30, 2, 3, -9999, cells, 0, 10);
        CWindVectorTheme wind;
        if (wind.CreateFromGrids(&direction, &speed) == 1) {
            wind.Visible = true;
            // The legend is a raw pointer, freed by hand once the drawing that uses it is done.
            CWVLegendData* legend = BuildWindVectorLegend(&wind);
            fuzz::CountingCanvas canvas;
            wind.Draw(canvas, legend, 1.0, 0, 60, 90, 0, OverlayRect{0, 0, 399, 299});
            DeleteWindVectorLegendData(legend);
        }
    }
    // The block above has already destroyed the document and host, so they never outlive the
    // settings pointer.
    SetDocumentSettings(nullptr);
    settings.WriteConfigFile(fuzz::Folder() + "/again.cfg");
    return 0;
}
