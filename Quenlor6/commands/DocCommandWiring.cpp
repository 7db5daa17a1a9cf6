/*
 * Ties command ids to the functions that carry them out, and tells whether the dialogs or tools a
 * command needs are there. RegisterStandardDocCommands fills the router's registry with lambdas
 * that capture nothing: the document, the caret's object, its handle and its text come from the
 * context at each run. IsDocCommandAvailable looks at the hooks as they are when it is called and
 * not at the registry, so a registered command can still be unavailable.
 */
#include "Quenlor6/commands/DocCommandWiring.h"

#include "Quenlor6/commands/CritiqueCommands.h"
#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/KmzExport.h"
#include "Quenlor6/commands/LandscapeCommands.h"
#include "Quenlor6/commands/OverlayCommands.h"
#include "Quenlor6/commands/RasterFromVector.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/RunImport.h"
#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/commands/WeatherToolLaunch.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/tree/TreeModel.h"
#include "platform/core/Ui.h"

#include <utility>
#include <vector>

namespace {

using namespace doccmd;

// The children of the caret item that show an object, with their handles; the next sibling is
// read before a child is deleted because the list is taken first.
template <class T>
std::vector<std::pair<T*, TreeItemHandle>> Children(DocCommandContext& c, T* CTreeItem::*member) {
    // The member pointer picks which object field counts. With &CTreeItem::GridTheme, three
    // children of which one has a null GridTheme give two pairs. Only direct children are taken,
    // and without a tree or a caret item the list is empty.
    std::vector<std::pair<T*, TreeItemHandle>> children;
    if (!c.Tree || !c.CaretItem)
        return children;
    for (TreeItemHandle child : c.Tree->Control().GetChildren(c.CaretItem))
        if (const CTreeItem* data = c.Tree->Control().GetData(child); data && data->*member)
            children.emplace_back(data->*member, child);
    return children;
}

} // namespace

void RegisterStandardDocCommands() {
    // With a landscape loaded this does nothing, yet the command still counts as served.
    RegisterDocCommand(OpenLandscape, [](DocCommandContext& c) {
        if (!c.Doc.IsLandscapeLoaded())
            c.Doc.BrowseAndLoadLandscape();
    });
    RegisterDocCommand(EditLandscape, [](DocCommandContext& c) { OnEditLandscape(c.Doc); });
    RegisterDocCommand(LandscapeProperties, [](DocCommandContext& c) { OnLandscapeProperties(c.Doc); });
    RegisterDocCommand(NewGridTheme, [](DocCommandContext& c) { OnNewGridTheme(c.Doc); });
    // The three new-run commands share OnNewRun and differ only in the kind they pass.
    RegisterDocCommand(NewQuenlorRun, [](DocCommandContext& c) { OnNewRun(c.Doc, NewRunKind::Basic); });
    RegisterDocCommand(ImportRun, [](DocCommandContext& c) { OnImportRun(c.Doc); });
    RegisterDocCommand(NewVantrelRun, [](DocCommandContext& c) { OnNewRun(c.Doc, NewRunKind::FireGrowth); });
    RegisterDocCommand(NewSpatialZelomRun,
                       [](DocCommandContext& c) { OnNewRun(c.Doc, NewRunKind::FireEffects); });
    RegisterDocCommand(Skyfetch, [](DocCommandContext& c) { OnLaunchSkyfetch(c.Doc); });
    RegisterDocCommand(NewVectorTheme, [](DocCommandContext& c) { OnNewVectorTheme(c.Doc); });
    RegisterDocCommand(NewWindVectorTheme, [](DocCommandContext& c) { OnNewWindVectorTheme(c.Doc); });
    // Three ids, one action: each gets its own registry entry, so one can be replaced or removed
    // without touching the others.
    for (int id : {Contour, ContourOutput, MapContour})
        RegisterDocCommand(id, [](DocCommandContext& c) { OnContour(c.Doc); });
    RegisterDocCommand(ViewLegend, [](DocCommandContext& c) { OnViewLegend(c.Doc); });
    RegisterDocCommand(CritiquePdf, [](DocCommandContext& c) { OnCritiquePdf(c.Doc); });
    RegisterDocCommand(CritiqueHtml, [](DocCommandContext& c) { OnCritiqueHtml(c.Doc); });
    RegisterDocCommand(View3D, [](DocCommandContext& c) { On3DWindow(c.Doc); });

    // Project and area properties, whichever area item is selected.
    RegisterDocCommand(ProjectProperties, [](DocCommandContext& c) { OnProjectProperties(c.Doc); });
    // Neither property command looks at the caret: the router leaves both out of the selection
    // check, so Caret may be null when they run.
    RegisterDocCommand(AreaProperties, [](DocCommandContext& c) { OnAreaProperties(c.Doc); });

    // Tree commands: the router has checked the caret item's kind and object.
    RegisterDocCommand(DeleteArea, [](DocCommandContext& c) {
        // Caret->Area is used untested here and in DeleteAllRuns. The router vouches for it only
        // on the kinds Area and RunsGroup, so the command table must list no other kind for these
        // two ids.
        OnDeleteAnalysisArea(c.Doc, c.Caret->Area, c.CaretItem, c.CaretText);
    });
    RegisterDocCommand(DeleteAllRuns, [](DocCommandContext& c) { OnDeleteAllRuns(c.Doc, *c.Caret->Area); });
    RegisterDocCommand(DeleteRun, [](DocCommandContext& c) {
        // For a run item the router has checked Run but not Area, and OnDeleteRun needs both. An
        // item without an area is left alone without a message.
        if (c.Caret->Area)
            OnDeleteRun(c.Doc, *c.Caret->Area, c.Caret->Run, c.CaretItem, c.CaretText);
    });
    RegisterDocCommand(CreateLandscape, [](DocCommandContext& c) { OnCreateLandscape(c.Doc); });
    RegisterDocCommand(SaveLandscape, [](DocCommandContext& c) { OnSaveLandscape(c.Doc); });
    RegisterDocCommand(ReloadLandscape, [](DocCommandContext& c) { OnReloadLandscape(c.Doc); });
    RegisterDocCommand(CreateLandscapeKmz, [](DocCommandContext& c) {
        // Tested here because the router vouches for Area only on area and runs-group items.
        if (c.Caret->Area)
            OnCreateLandscapeKmz(c.Doc, *c.Caret->Area);
    });
    // This and the next two commands test Run themselves, so an item that passes the kind check
    // but belongs to no run does nothing. That keeps the dereference valid for kinds other than
    // Run.
    RegisterDocCommand(RunKmz, [](DocCommandContext& c) {
        if (c.Caret->Run)
            OnKmzOutput(c.Doc, *c.Caret->Run);
    });
    RegisterDocCommand(RunRastersToGeoTiff, [](DocCommandContext& c) {
        if (c.Caret->Run)
            OnRasterOutputsToGeoTiff(c.Doc, *c.Caret->Run);
    });
    RegisterDocCommand(SaveWindSourceGridsAs, [](DocCommandContext& c) {
        if (c.Caret->Run)
            OnSaveSourceGrids(*c.Caret->Run);
    });
    // Run is dereferenced untested in this and the next line, which holds only while the table
    // lists just the Run kind for both ids.
    RegisterDocCommand(RunProperties, [](DocCommandContext& c) { OnRunProperties(*c.Caret->Run); });
    RegisterDocCommand(CopyRun, [](DocCommandContext& c) { OnCopyRun(c.Doc, *c.Caret->Run); });
    for (int id : {SaveThemeAs, SaveOutputAs})
        RegisterDocCommand(id, [](DocCommandContext& c) { OnSaveThemeAs(c.Doc, nullptr); });
    for (int id : {LandscapeThemeProperties, GridThemeProperties, OutputThemeProperties})
        RegisterDocCommand(id, [](DocCommandContext& c) { OnThemeProperties(c.Doc); });
    RegisterDocCommand(ThemeStatistics, [](DocCommandContext& c) { OnThemeStatistics(c.Doc); });
    // This and the next three commands act on the children of the caret item, not on the item
    // itself. The list is complete before the delete function starts, so removing tree items
    // cannot upset the walk over them.
    RegisterDocCommand(DeleteAllGridThemes, [](DocCommandContext& c) {
        OnDeleteAllGridThemes(c.Doc, Children(c, &CTreeItem::GridTheme));
    });
    RegisterDocCommand(DeleteAllVectorThemes, [](DocCommandContext& c) {
        OnDeleteAllVectorThemes(c.Doc, Children(c, &CTreeItem::VectorTheme));
    });
    RegisterDocCommand(DeleteAllContours, [](DocCommandContext& c) {
        OnDeleteAllContours(c.Doc, Children(c, &CTreeItem::ContourTheme));
    });
    RegisterDocCommand(DeleteAllWindVectors, [](DocCommandContext& c) {
        OnDeleteAllWindVectorThemes(c.Doc, Children(c, &CTreeItem::WindVectorTheme));
    });
    RegisterDocCommand(doccmd::DeleteGridTheme, [](DocCommandContext& c) {
        // The caret gives the object, while the handle and text come from the context; the delete
        // functions get all three so that they can deal with the tree item as well as the theme.
        OnDeleteGridTheme(c.Doc, c.Caret->GridTheme, c.CaretItem, c.CaretText);
    });
    RegisterDocCommand(doccmd::DeleteVectorTheme, [](DocCommandContext& c) {
        // A run's outputs go with the run (the pop-up greys the item for them).
        if (!c.Caret->Run)
            OnDeleteVectorTheme(c.Doc, c.Caret->VectorTheme, c.CaretItem, c.CaretText);
    });
    RegisterDocCommand(DeleteContour, [](DocCommandContext& c) {
        OnDeleteContour(c.Doc, c.Caret->ContourTheme, c.CaretItem, c.CaretText);
    });
    RegisterDocCommand(doccmd::DeleteWindVectorTheme, [](DocCommandContext& c) {
        // Unlike vector themes, wind vectors that belong to a run are not turned away here; the
        // flag tells the function that they do. CaretText fills two separate parameters.
        OnDeleteWindVectorTheme(c.Doc, c.Caret->WindVectorTheme, c.Caret->Run != nullptr, c.CaretText,
                                c.CaretItem, c.CaretText);
    });
    // The theme commands from here on dereference the object of the caret's own kind, which
    // CaretServes has found to be non-null. Listing a further kind for one of them in the table
    // would need a test here.
    RegisterDocCommand(CreateRasterTheme,
                       [](DocCommandContext& c) { OnCreateRasterTheme(c.Doc, *c.Caret->VectorTheme); });
    RegisterDocCommand(SaveVectorThemeAs,
                       [](DocCommandContext& c) { OnSaveVectorThemeAs(c.Doc, *c.Caret->VectorTheme); });
    RegisterDocCommand(SaveContourAs,
                       [](DocCommandContext& c) { OnSaveContourAs(c.Doc, *c.Caret->ContourTheme); });
    RegisterDocCommand(SaveWindVectorsAs, [](DocCommandContext& c) {
        OnSaveWindVectorThemeAs(c.Doc, *c.Caret->WindVectorTheme);
    });
    // Both text commands rely on the TextOutput check in the same way.
    RegisterDocCommand(SaveTextAs, [](DocCommandContext& c) { OnSaveRunText(c.Doc, *c.Caret->TextOutput); });
    RegisterDocCommand(OpenText, [](DocCommandContext& c) { OnOpenRunText(c.Doc, *c.Caret->TextOutput); });
}

bool IsDocCommandAvailable(int id) {
    const DocDialogHooks& hooks = GetDocDialogHooks();
    // A new run needs the hook that shows a sheet and a yes for its kind. HasRunSheet is tested
    // for being set before it is called.
    const auto hasSheet = [&hooks](int kind) {
        return hooks.ShowRunSheet && hooks.HasRunSheet && hooks.HasRunSheet(kind);
    };
    switch (id) {
    case ViewLegend:
        return static_cast<bool>(hooks.ToggleLegendWindow);
    case View3D:
        return static_cast<bool>(hooks.Show3DWindow);
    // The three kinds of theme share one legend editor, so they become available together.
    case LandscapeThemeProperties:
    case GridThemeProperties:
    case OutputThemeProperties:
        return static_cast<bool>(hooks.EditLegend);
    case ThemeStatistics:
        return static_cast<bool>(hooks.ShowStatistics);
    // RegisterStandardDocCommands has no entry for this id, so the answer covers the dialog only;
    // IsDocCommandServed tells whether a handler exists.
    case PointAttributes:
        return static_cast<bool>(hooks.ShowPointAttributes);
    case EditLandscape:
        return static_cast<bool>(hooks.EditLandscape);
    case LandscapeProperties:
        return static_cast<bool>(hooks.BuildLandscape);
    case ProjectProperties:
    case AreaProperties:
        return static_cast<bool>(hooks.ShowProjectProperties);
    case NewQuenlorRun:
        // Sheet kinds 0, 1 and 2 belong to the commands registered above with Basic, FireGrowth
        // and FireEffects, in that order. A changed number here would grey the wrong command.
        return hasSheet(0);
    case NewVantrelRun:
        return hasSheet(1);
    case NewSpatialZelomRun:
        return hasSheet(2);
    case RunProperties:
        // The id does not say which kind of run is selected, so only the hook that shows the sheet
        // is asked for.
        return static_cast<bool>(hooks.ShowRunSheet);
    case CreateRasterTheme:
        return static_cast<bool>(hooks.ChooseRasterField);
    case Skyfetch:
        // Depends on a separate tool and not on a hook, so the answer can change while the program
        // runs.
        return IsDownloadToolPresent("Skyfetch");
    case OpenText:
        return platform::GetUi().CanOpenDocuments();
    default:
        // True here means only that nothing known is lacking; an id with no handler gets it too,
        // so IsDocCommandServed has to be asked as well.
        return true;
    }
}
