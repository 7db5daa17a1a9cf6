/*
 * Brings shapefiles into the document as vector or wind-vector themes, writes themes back out as
 * shapefiles and contours the visible grid. The On... functions ask the user, and the Add...
 * functions do the work, so the latter can also be called with paths or choices already known. A
 * new theme is held by a unique_ptr until it has been read or generated, and only then released
 * into the document's list and put on display. After that the views, the legend window and the
 * modified flag are brought up to date.
 */
#include "Quenlor6/commands/OverlayCommands.h"

#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ZipProgress.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <memory>

using platform::GetUi;

namespace {

constexpr const char* ShapefileOpenFilter = "Arcview Shapefiles (*.shp)|*.shp||";

// Takes the file name first, so a dot in a folder name doesn't count. "Roads.SHP" passes; a bare
// "shp" has no dot and fails.
bool IsShapefileName(const std::string& path) {
    const std::string name = platform::GetFileNameFromPath(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "shp";
}

// Shared last step of both shapefile loaders. Call it once the theme is in its list and on
// display, since the views and the legend window are refreshed from here.
void AfterOverlayAdded(CQNL4Doc& document) {
    document.UpdateAllViews(HintListsChanged);
    document.SetModifiedFlag(true);
    document.RebuildLegendWindow();
}

std::optional<std::string> AskShapefilePath() {
    platform::FileRequest request;
    request.filter = "Shapefiles (*.shp)|*.shp||";
    request.defaultExt = "shp";
    request.overwritePrompt = true;
    request.companionExts = {"shx", "dbf"}; // written with the .shp, replaced with it
    return GetUi().SaveFile(request);
}

} // namespace

// New themes ---------------------------------------------------------------------------------

int AddVectorThemeFiles(CQNL4Doc& document, const std::vector<std::string>& paths) {
    HostWaitCursor wait(document.GetHost());
    int added = 0;
    for (const std::string& path : paths) {
        // A bad name or a failed read skips that file only; the rest are still tried. With three
        // paths of which the second can't be read, two themes are added and 2 is returned.
        if (!IsShapefileName(path)) {
            GetUi().Message("Unrecognized file type");
            continue;
        }
        auto theme = std::make_unique<CVectorTheme>(GetDocVectorThemeStyle());
        if (!theme->LoadShapefile(path, document.Projection, true))
            continue;
        // Until here the unique_ptr deletes the theme if reading fails. From here the document's
        // list holds the raw pointer, and the display call needs that same pointer.
        CVectorTheme* kept = theme.release();
        document.VectorThemes.push_back(kept);
        AddVectorThemeToDisplay(document, kept);
        ++added;
        AfterOverlayAdded(document);
    }
    return added;
}

int OnNewVectorTheme(CQNL4Doc& document) {
    platform::FileRequest request;
    request.filter = ShapefileOpenFilter;
    request.overwritePrompt = false;
    const auto paths = GetUi().OpenFiles(request);
    if (!paths)
        return 0;
    return AddVectorThemeFiles(document, *paths);
}

bool AddWindVectorThemeFile(CQNL4Doc& document, const std::string& path) {
    HostWaitCursor wait(document.GetHost());
    if (!IsShapefileName(path)) {
        GetUi().Message("Unrecognized file type");
        return false;
    }
    const CHeaderData& header = document.Header;
    auto theme = std::make_unique<CWindVectorTheme>();
    theme->Kind = 0;
    // The edges go in as west, east, north, south. All four are doubles or the like, so a swapped
    // pair would compile unnoticed.
    if (!theme->ImportShapefile(path, header.WestEdge, header.EastEdge, header.NorthEdge, header.SouthEdge,
                                document.Projection))
        return false;
    CWindVectorTheme* kept = theme.release();
    document.WindVectorThemes.push_back(kept);
    AddWindVectorThemeToDisplay(document, kept);
    AfterOverlayAdded(document);
    return true;
}

bool OnNewWindVectorTheme(CQNL4Doc& document) {
    // The import is bounded by the header's edges, which mean something only with a landscape
    // loaded. AddWindVectorThemeFile doesn't test this itself, so other callers must.
    if (!document.IsLandscapeLoaded())
        return false;
    platform::FileRequest request;
    request.filter = ShapefileOpenFilter;
    request.overwritePrompt = false;
    const auto path = GetUi().OpenFile(request);
    if (!path)
        return false;
    return AddWindVectorThemeFile(document, *path);
}

// Saving -------------------------------------------------------------------------------------

bool OnSaveVectorThemeAs(CQNL4Doc& document, const CVectorTheme& theme) {
    const auto path = AskShapefilePath();
    // The && keeps the writer from running after Cancel, when path holds nothing to dereference.
    return path && theme.SaveShapefile(*path, document.Projection) != 0;
}

bool OnSaveContourAs(CQNL4Doc& document, const CContourTheme& theme) {
    const auto path = AskShapefilePath();
    return path && theme.SaveShapefile(*path, document.Projection) != 0;
}

bool OnSaveWindVectorThemeAs(CQNL4Doc& document, const CWindVectorTheme& theme) {
    const auto path = AskShapefilePath();
    // Unlike the other two writers, this one also needs the legend, which the document looks up by
    // the theme's address; pass the document's own theme, not a copy.
    return path && theme.SaveShapefile(*path, document.Projection, document.GetWindVectorLegend(&theme)) != 0;
}

// Contouring ---------------------------------------------------------------------------------

ContourDialogFn& ContourDialogOpener() {
    // Empty until a dialog is installed by assigning through the returned reference. Being local,
    // it is built on the first call, so it can be assigned during start-up whatever the order of
    // initialisation.
    static ContourDialogFn opener;
    return opener;
}

bool AddContourOfVisibleTheme(CQNL4Doc& document, const ContourChoice& choice) {
    // Tested again although OnContour has done so, because this function can be called without it.
    const CTheme* grid = document.VisibleTheme;
    if (!grid)
        return false;
    HostWaitCursor wait(document.GetHost());
    auto contour = std::make_unique<CContourTheme>();
    // With legend classes chosen, the typed interval is ignored and -1 is passed in its place. The
    // offset is passed on either way.
    const float interval = choice.UseLegendClasses ? -1.0f : choice.Interval;
    bool made = false;
    {
        // The progress window lets the user follow and cancel a long contouring.
        ProgressWindowSink progress("Contouring...");
        progress.PostStatus("Contouring...");
        made = CContourTheme::Generate(*contour, grid, interval, choice.Offset,
                                       document.GetVisibleThemeLegend(), GetDocContourStyle(grid->LayerType),
                                       &progress, choice.CreatePolygons, false);
    }
    // The inner block has ended, so the progress window is gone before the result is acted on. A
    // failed contour is deleted by its unique_ptr and the document stays as it was.
    if (!made)
        return false;
    CContourTheme* kept = contour.release();
    document.ContourThemes.push_back(kept);
    AddContourToDisplay(document, kept);
    document.UpdateAllViews(HintListsChanged);
    document.RebuildLegendWindow();
    document.SetModifiedFlag(true);
    return true;
}

bool OnContour(CQNL4Doc& document) {
    const CTheme* grid = document.VisibleTheme;
    if (!grid)
        return false;
    const CThemeLegendData* legend = document.GetVisibleThemeLegend();
    float minimum = 0, maximum = 0;
    grid->GetMinMax(minimum, maximum);
    double smallest = minimum, largest = maximum;
    if (legend) {
        // The limits are converted through the legend so that the dialog shows the units the user
        // sees; without a legend the raw grid values are used.
        smallest = grid->GetDisplayValue(minimum, *legend);
        largest = grid->GetDisplayValue(maximum, *legend);
    }
    // Written as a negated "greater than" so that a NaN limit is refused as well. A grid holding
    // only 3 gives 3 - 3 = 0 and stops here.
    if (!(largest - smallest > 0)) {
        GetUi().Message("Can not contour theme. Only 1 data value found.");
        return false;
    }
    const ContourDialogFn& opener = ContourDialogOpener();
    if (!opener)
        return false;
    const std::optional<ContourChoice> choice = opener(document, legend, smallest, largest);
    if (!choice)
        return false;
    return AddContourOfVisibleTheme(document, *choice);
}
