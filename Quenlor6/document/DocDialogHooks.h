#pragma once
// Windows and dialogs of other parts of the program that the document's commands open: run sheets,
// theme dialogs, the legend, point and 3-D windows, the landscape editor and builder, the project
// properties. Each part installs its opener at start-up; a command whose opener is not installed
// is greyed (IsDocCommandAvailable), so installing the opener is what enables it. Tests install
// their own.

#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/ThemeRect.h"

#include <functional>
#include <optional>
#include <string>

class CQNL4Doc;
class CQuenlor2WorkArea;
class CRun;
class CTheme;
class CThemeLegendData;
class CVectorTheme;
class RgbImage;

// The choice of the "Create Raster Theme" dialog: a field of the attribute table and a theme name.
struct RasterThemeChoice {
    std::string Field;
    std::string Name;
};

struct DocDialogHooks {
    // The property sheet that fits the run's kind.
    std::function<void(CRun& run)> ShowRunSheet;
    // Whether ShowRunSheet has a sheet for runs of a kind: 0 basic, 1 fire growth, 2 fire effects.
    std::function<bool(int runKind)> HasRunSheet;
    // Scrolls a tree item into view; select also makes it the selected item.
    std::function<void(CQNL4Doc& document, TreeItemHandle item, bool select)> ShowTreeItem;
    // "Create/Modify Legend" on a theme, its legend and the area; true on OK.
    std::function<bool(CQNL4Doc& document, CTheme& theme, CThemeLegendData& legend, CQuenlor2WorkArea& area)>
        EditLegend;
    // The statistics sheet of a theme over a cell rectangle; linearUnit 0 metres, 1 feet.
    std::function<void(CQNL4Doc& document, CTheme& theme, CThemeLegendData& legend, const CThemeRect& rect,
                       int linearUnit, const std::string& caption)>
        ShowStatistics;
    // Legend window: shown when hidden, hidden when shown, created when missing.
    std::function<void(CQNL4Doc& document)> ToggleLegendWindow;
    // Point-attribute window at a landscape point of the active area.
    std::function<void(CQNL4Doc& document, double x, double y)> ShowPointAttributes;
    // The 3-D window, created when missing.
    std::function<void(CQNL4Doc& document)> Show3DWindow;
    // "Create Raster Theme" for a polygon vector theme; nothing on Cancel.
    std::function<std::optional<RasterThemeChoice>(CQNL4Doc& document, CVectorTheme& theme)>
        ChooseRasterField;
    // "Landscape Editor" (modal), starting from copies of the document's rules; on OK it hands its
    // rules to ReplaceLandscapeEditRules (RunCommands.h).
    std::function<void(CQNL4Doc& document)> EditLandscape;
    // "Landscape File Generation" from the document's landscape; the built file, if any.
    std::function<std::optional<std::string>(CQNL4Doc& document)> BuildLandscape;
    // Opens a landscape in a new project (the application's service).
    std::function<void(const std::string& path)> OpenLandscapeInNewDocument;
    // Inputs a copied run builds from its settings: the ideal-landscape themes of a treatment run
    // naming an ideal landscape, and the input themes of a fire-effects run.
    std::function<void(CRun& copy)> BuildIdealLandscapeThemes;
    std::function<void(CRun& copy)> BuildFireEffectsInputThemes;
    // The map view's rendered picture (saved by "Save As" under a picture extension); null for none.
    std::function<const RgbImage*(CQNL4Doc& document)> MapPicture;
    // Removes a grid theme's items under every area's Themes group in the project tree.
    std::function<void(CQNL4Doc& document, const CTheme* theme)> DeleteAreaThemeItems;
    // A new numbered ".jpg" work file, reserved (the critique's chart pictures); empty on failure.
    std::function<std::string()> NextTempJpgName;
    // "Project Properties" of the landscape (area null) or of an area.
    std::function<void(CQNL4Doc& document, CQuenlor2WorkArea* area)> ShowProjectProperties;
};

// The process-wide openers.
DocDialogHooks& GetDocDialogHooks();
