/*
 * Turns mouse clicks, label edits, the Delete key and popup menus on the project tree into changes
 * of the document, and answers which commands and help topics fit an item. Each handler reads the
 * data attached to the tree item, branches on its Kind, changes the document first and then lets
 * the tree, the map, the legend and the 3D view follow. The clicked item is shared through
 * tree.CurrentItem, which the handlers set or clear before acting. Handlers that go on to change
 * the tree work from a copy of the item's data, since the item may be gone or reset by then.
 * Deletion takes the tree items away before the objects they point at.
 */
#include "Quenlor6/commands/TreeActions.h"

#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

using namespace doccmd;
namespace tk = treekind;

// The layer type asked of the document when the visible theme has to fall back to one that does
// not hang on a particular area.
constexpr int FuelModelLayerType = 3;
// Layer types up to and including this one count as landscape layers: a theme of type 9 stays
// visible when the area changes, one of type 10 is replaced.
constexpr int LastLandscapeLayerType = 9;

// Maps an item kind to its menu entries, in display order. The table is built once, on the first
// call, and lives until the program ends, so references into it stay valid. Entries with id 0 and
// no text carry no command and stand between groups. Whether an entry is greyed is not stored
// here; GreyedPopupCommands works that out for each item.
const std::map<int, std::vector<TreePopupItem>>& PopupTable() {
    static const std::map<int, std::vector<TreePopupItem>> table = {
        {tk::Project, {{FileSave, "&Save"}, {ProjectProperties, "&Properties"}, {HelpProject, "&Help"}}},
        {tk::Landscape,
         {{LandscapeProperties, "&Properties"},
          {OpenLandscape, "&Open"},
          {EditLandscape, "&Edit Landscape"},
          {ReloadLandscape, "&Reload Landscape"},
          {HelpLandscape, "&Help"}}},
        {tk::AnalysisAreasGroup, {{NewAnalysisArea, "&New"}, {HelpAnalysisAreas, "&Help"}}},
        {tk::Area,
         {{AreaProperties, "&Properties"},
          {CritiquePdf, "&Critique PDF"},
          {CritiqueHtml, "Critique &HTML"},
          {0, ""},
          {DeleteArea, "&Delete"},
          {HelpArea, "&Help"},
          {CreateLandscape, "Create &Landscape"},
          {CreateLandscapeKmz, "Create Landscape &KMZ"}}},
        {tk::RunsGroup,
         {{NewQuenlorRun, "&New Quenlor/MTT/TOM Run"},
          {NewVantrelRun, "New &Vantrel Run"},
          {NewSpatialZelomRun, "New SpatialZelom Run"},
          {0, ""},
          {ImportRun, "&Import"},
          {0, ""},
          {DeleteAllRuns, "&Delete All"},
          {HelpRuns, "&Help"}}},
        {tk::Run,
         {{DeleteRun, "&Delete"},
          {0, ""},
          {RunProperties, "&Properties"},
          {HelpRun, "&Help"},
          {CopyRun, "&Copy..."},
          {RunKmz, "&KMZ Output"},
          {RunRastersToGeoTiff, "Raster Outputs to &GeoTIFF"}}},
        {tk::AreaTheme,
         {{SaveThemeAs, "Save As"},
          {0, ""},
          {Contour, "&Contour"},
          {0, ""},
          {LandscapeThemeProperties, "&Properties"},
          {ThemeStatistics, "S&tatistics"},
          {HelpLandscapeTheme, "&Help"}}},
        {tk::GridThemesGroup,
         {{NewGridTheme, "&New Grid Theme"},
          {0, ""},
          {DeleteAllGridThemes, "&DeleteAll"},
          {HelpGridThemes, "&Help"}}},
        {tk::VectorThemesGroup,
         {{NewVectorTheme, "&New Vector Theme"},
          {0, ""},
          {DeleteAllVectorThemes, "&DeleteAll"},
          {HelpVectorThemes, "&Help"}}},
        {tk::AuxiliaryGridTheme,
         {{SaveThemeAs, "Save As"},
          {doccmd::DeleteGridTheme, "&Delete"},
          {0, ""},
          {Contour, "&Contour"},
          {0, ""},
          {GridThemeProperties, "&Properties"},
          {ThemeStatistics, "S&tatistics"},
          {HelpGridTheme, "&Help"}}},
        {tk::VectorTheme,
         {{doccmd::DeleteVectorTheme, "&Delete"},
          {SaveVectorThemeAs, "&Save As..."},
          {0, ""},
          {VectorBringToTop, "Bring to &Top"},
          {ArrangeVectorThemes, "&Arrange Vector Themes"},
          {0, ""},
          {CreateRasterTheme, "Create &Raster Theme"},
          {VectorThemeProperties, "&Properties"},
          {HelpVectorTheme, "&Help"}}},
        {tk::RunGridTheme,
         {{SaveOutputAs, "Save As..."},
          {0, ""},
          {ContourOutput, "Contour"},
          {0, ""},
          {OutputThemeProperties, "Properties"},
          {ThemeStatistics, "S&tatistics"},
          {HelpOutputTheme, "&Help"}}},
        {tk::ContoursGroup, {{DeleteAllContours, "&Delete All"}, {HelpContours, "&Help"}}},
        {tk::ContourTheme,
         {{DeleteContour, "&Delete"},
          {SaveContourAs, "&Save As..."},
          {0, ""},
          {ContourBringToTop, "Bring to &Top"},
          {ArrangeVectorThemes, "&Arrange Vector Themes"},
          {0, ""},
          {ContourProperties, "&Properties"},
          {HelpContour, "&Help"}}},
        {tk::WindVectorsGroup,
         {{NewWindVectorTheme, "&New Wind Vector Theme"},
          {0, ""},
          {DeleteAllWindVectors, "&Delete All"},
          {HelpWindVectors, "&Help"}}},
        {tk::WindVectorTheme,
         {{doccmd::DeleteWindVectorTheme, "&Delete"},
          {SaveWindVectorsAs, "&Save As..."},
          {SaveWindSourceGridsAs, "Save Source Grids As"},
          {0, ""},
          {WindVectorBringToTop, "Bring to &Top"},
          {ArrangeVectorThemes, "&Arrange Vector Themes"},
          {0, ""},
          {WindVectorProperties, "&Properties"},
          {HelpWindVectorTheme, "&Help"}}},
        {tk::TextOutput, {{SaveTextAs, "&Save As..."}, {OpenText, "&Open"}, {HelpTextOutput, "&Help"}}},
    };
    return table;
}

// A null theme is not a landscape layer, so callers need no check of their own before asking.
bool IsLandscapeLayer(const CTheme* theme) {
    return theme && theme->LayerType <= LastLandscapeLayerType;
}

// Cuts blanks, tabs and line ends from both ends and leaves those inside alone. For two blanks,
// "North" and a tab, first is 2 and last is 6, so five characters from position 2 are kept.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text made of blanks alone has no first character to keep. Leaving here also guarantees that
    // the search from the end finds something.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// Kinds without a menu, such as ThemesGroup, get a shared empty list. It is static because the
// function returns a reference, which must outlive the call.
const std::vector<TreePopupItem>& TreePopup(int kind) {
    static const std::vector<TreePopupItem> none;
    const auto& table = PopupTable();
    const auto found = table.find(kind);
    return found == table.end() ? none : found->second;
}

ProjectTreeActions::ProjectTreeActions(ProjectTree& projectTree, CQNL4Doc& document,
                                       TreeActionHost& actionHost)
    : tree(projectTree), doc(document), host(actionHost) {}

// Finds the parent by walking down from the project item, looking through each item's children
// until the wanted one turns up. The cost grows with the size of the tree. The result is null for
// a null item, for the project item itself, which has no parent here, and for an item not reached
// from it.
TreeItemHandle ProjectTreeActions::FindParent(TreeItemHandle item) const {
    if (!item || !tree.ProjectItem || item == tree.ProjectItem)
        return nullptr;
    // Items whose children are still to be looked at. Taking from the back makes the walk go deep
    // first; the order does not affect the result, as an item has one parent.
    std::vector<TreeItemHandle> pending = {tree.ProjectItem};
    while (!pending.empty()) {
        TreeItemHandle parent = pending.back();
        pending.pop_back();
        for (TreeItemHandle child : tree.Control().GetChildren(parent)) {
            if (child == item)
                return parent;
            pending.push_back(child);
        }
    }
    return nullptr;
}

// Looks at the direct parent only, so an item two levels below a run gives false. It is also false
// when the parent has no data.
bool ProjectTreeActions::ParentIsRun(TreeItemHandle item) const {
    TreeItemHandle parent = FindParent(item);
    const CTreeItem* data = parent ? tree.Control().GetData(parent) : nullptr;
    return data && data->Kind == tk::Run;
}

// Anything but Yes counts as a refusal, so callers go ahead only on a clear consent.
bool ProjectTreeActions::Ask(const std::string& text) const {
    return platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::YesNo,
                                     platform::MsgIcon::Question) == platform::MsgResult::Yes;
}

// Switches the area for clicks that name an area but no theme. The document's area and theme are
// set before the tree and the views are refreshed, because those calls are meant to show the new
// state.
void ProjectTreeActions::ActivateArea(CQuenlor2WorkArea* area) {
    doc.ActiveArea = area;
    // A run output or auxiliary grid belongs to its own area: the new one shows its fuel models.
    if (doc.VisibleTheme && !IsLandscapeLayer(doc.VisibleTheme))
        doc.SetVisibleTheme(doc.GetThemeByType(FuelModelLayerType));
    tree.OnUpdate();
    host.FullView();
    doc.RebuildLegendWindow();
}

// Makes the clicked item current and brings the document in line with it. A left click counts only
// on the label, while a right click counts anywhere on the item. A click that does not count
// clears CurrentItem, so no later command acts on an old selection.
void ProjectTreeActions::OnClick(TreeItemHandle item, bool hitLabel, bool rightButton) {
    CTreeItem* hit = item ? tree.Control().GetData(item) : nullptr;
    if (!hit || (!rightButton && !hitLabel)) {
        tree.CurrentItem = nullptr;
        return;
    }
    tree.CurrentItem = hit;
    const CTreeItem data = *hit; // the synchronisation below may reset CurrentItem
    bool themeChanged = false;
    switch (data.Kind) {
    case tk::Area:
    case tk::RunsGroup:
    case tk::Run:
    case tk::ThemesGroup:
        // Clicking inside the area that is already active changes nothing, which spares a full
        // redraw and keeps the present view.
        if (data.Area && data.Area != doc.ActiveArea)
            ActivateArea(data.Area);
        break;
    case tk::AreaTheme:
    case tk::RunGridTheme: {
        // Both theme and area must match for the click to be ignored. The same theme can be
        // reached under another area, and clicking it there still has to switch the area.
        if (!data.GridTheme || (data.GridTheme == doc.VisibleTheme && data.Area == doc.ActiveArea))
            break;
        // Must be worked out before ActiveArea is assigned below; afterwards the two would be
        // equal and the change would go unnoticed.
        const bool areaChanged = data.Area && data.Area != doc.ActiveArea;
        doc.SetVisibleTheme(data.GridTheme);
        if (data.Area)
            doc.ActiveArea = data.Area;
        tree.OnUpdate();
        // Within one area a redraw keeps the current view. With a new area the view is reset to
        // the full extent and the legend window is rebuilt as well.
        if (!areaChanged) {
            doc.RedrawMap();
        } else {
            host.FullView();
            doc.RebuildLegendWindow();
        }
        themeChanged = true;
        break;
    }
    case tk::AuxiliaryGridTheme:
        // An auxiliary grid is shown over whatever area is active and does not change it, so
        // without an active area the click has no effect.
        if (data.GridTheme && data.GridTheme != doc.VisibleTheme && doc.ActiveArea) {
            doc.SetVisibleTheme(data.GridTheme);
            tree.OnUpdate();
            doc.RebuildLegendWindow();
            doc.RedrawMap();
            themeChanged = true;
        }
        break;
    default:
        break;
    }
    // The 3D view is rebuilt only after a left click that changed the theme; a right click, which
    // also selects, leaves it alone.
    if (themeChanged && !rightButton)
        host.Rebuild3D();
}

// Runs the default action of the item's kind: open its properties or sheet, start a new theme,
// switch an overlay on or off, or show the legend. CurrentItem is set first, so that commands sent
// from here find the item they are meant for.
bool ProjectTreeActions::OnDoubleClick(TreeItemHandle item) {
    CTreeItem* hit = item ? tree.Control().GetData(item) : nullptr;
    tree.CurrentItem = hit;
    if (!hit)
        return false;
    const CTreeItem data = *hit;
    switch (data.Kind) {
    case tk::Project:
        doc.UpdateAllViews(HintListsChanged);
        return true;
    case tk::Landscape:
        // With a landscape loaded this opens its properties. Otherwise it lets the user choose
        // one, and the views are refreshed only when the load returns 0.
        if (doc.IsLandscapeLoaded()) {
            host.SendCommand(LandscapeProperties);
            return true;
        }
        if (doc.BrowseAndLoadLandscape() == 0)
            doc.UpdateAllViews(HintListsChanged);
        return false;
    case tk::RunsGroup:
        host.ShowContextMenuAtCursor();
        return true;
    case tk::Run:
        if (data.Run)
            host.ShowRunSheet(*data.Run);
        return true;
    case tk::AreaTheme:
    case tk::AuxiliaryGridTheme:
    case tk::RunGridTheme:
        // The command is sent only while the legend is hidden, so a double click on a theme does
        // not repeat it for a legend already on screen.
        if (!host.LegendShown())
            host.SendCommand(ViewLegend);
        return false;
    case tk::GridThemesGroup:
    case tk::VectorThemesGroup:
    case tk::WindVectorsGroup:
        // New themes can be started from the group only once a landscape is loaded; until then the
        // double click does nothing.
        if (!doc.IsLandscapeLoaded())
            return false;
        host.SendCommand(data.Kind == tk::GridThemesGroup     ? NewGridTheme
                         : data.Kind == tk::VectorThemesGroup ? NewVectorTheme
                                                              : NewWindVectorTheme);
        return true;
    case tk::VectorTheme:
    case tk::ContourTheme:
    case tk::WindVectorTheme: {
        if (!doc.IsLandscapeLoaded())
            return false;
        bool shown = false;
        // Flips the overlay's Visible value. For vector and contour themes it is a number, and any
        // nonzero value becomes 0, while 0 becomes 1. The new state is kept in shown, so that the
        // item's state image below always matches the theme.
        if (data.Kind == tk::VectorTheme && data.VectorTheme) {
            data.VectorTheme->Visible = data.VectorTheme->Visible ? 0 : 1;
            shown = data.VectorTheme->Visible == 1;
        } else if (data.Kind == tk::ContourTheme && data.ContourTheme) {
            data.ContourTheme->Visible = data.ContourTheme->Visible ? 0 : 1;
            shown = data.ContourTheme->Visible == 1;
        } else if (data.Kind == tk::WindVectorTheme && data.WindVectorTheme) {
            data.WindVectorTheme->Visible = !data.WindVectorTheme->Visible;
            shown = data.WindVectorTheme->Visible;
        } else {
            // The item carries no theme of its kind, so there is nothing to flip and the image and
            // map stay as they are.
            return true;
        }
        tree.Control().SetStateImage(item, shown ? treestate::Shown : treestate::Hidden);
        doc.RedrawMap();
        host.Rebuild3D();
        return true;
    }
    case tk::TextOutput:
        if (data.TextOutput)
            OnOpenRunText(doc, *data.TextOutput);
        return false;
    default:
        return false;
    }
}

// Decides by kind whether a label may be edited: the project's may, an area's may unless it reads
// as the default name, and labels of other kinds may not. The area test here goes by text;
// OnEndLabelEdit goes by position and refuses the first area whatever it is called.
bool ProjectTreeActions::OnBeginLabelEdit(TreeItemHandle item) {
    CTreeItem* hit = item ? tree.Control().GetData(item) : nullptr;
    tree.CurrentItem = hit;
    if (!hit)
        return true;
    if (hit->Kind == tk::Project)
        return true;
    if (hit->Kind == tk::Area)
        return tree.Control().GetText(item) != DefaultAreaName;
    return false;
}

// Applies an edited label. It returns true only after both the document and the tree item have
// taken the new name; every false leaves both as they were. A missing text means there is nothing
// to apply, which is different from an empty one.
bool ProjectTreeActions::OnEndLabelEdit(TreeItemHandle item, const std::optional<std::string>& text) {
    CTreeItem* hit = item ? tree.Control().GetData(item) : nullptr;
    tree.CurrentItem = hit;
    if (!hit || !text)
        return false;
    if (hit->Kind == tk::Project) {
        if (text->empty())
            return false;
        doc.RenameProject(*text);
        tree.Control().SetText(item, *text);
        return true;
    }
    if (hit->Kind != tk::Area || !hit->Area)
        return false;
    // The first entry of AnalysisAreas is the default area. Its place in the list marks it, not
    // its name, so the order of that list matters here and in OnDeleteKey.
    if (!doc.AnalysisAreas.empty() && hit->Area == doc.AnalysisAreas.front()) {
        platform::GetUi().Message("Can not rename the default Analysis Area.");
        return false;
    }
    // Blanks alone keep the old name.
    const std::string name = Trim(*text);
    if (name.empty())
        return false;
    // The trimmed name goes to both the document and the tree, so typing blanks around "North"
    // stores and shows just "North".
    doc.RenameAnalysisArea(hit->Area, name);
    tree.Control().SetText(item, name);
    return true;
}

// Removes every item that refers to the object, as one object may be shown in several places of
// the tree. Must run before the object is deleted. The addresses are compared as plain pointers,
// so the object has to be passed with the same type as the item field that holds it.
void ProjectTreeActions::DeleteItemsShowing(const void* object) {
    if (!object)
        return;
    // A null object is turned away above because most fields of an item may be null, and a null
    // would then match items that have nothing to do with it.
    const auto shows = [object](const CTreeItem& data) {
        return data.GridTheme == object || data.VectorTheme == object || data.ContourTheme == object ||
               data.WindVectorTheme == object || data.Run == object || data.Area == object ||
               data.TextOutput == object;
    };
    // Searches afresh after each deletion instead of walking on, since removing an item may take
    // others with it and leave kept handles stale.
    while (TreeItemHandle item = tree.FindItem(shows))
        tree.DeleteItem(item);
    tree.CurrentItem = nullptr;
}

// The closing steps shared by deletions. CurrentItem is cleared because it may point at data of an
// item just removed. Callers that have already taken their items out of the tree pass null.
void ProjectTreeActions::CommonDeleteSteps(TreeItemHandle item) {
    if (item)
        tree.DeleteItem(item);
    tree.CurrentItem = nullptr;
    doc.UpdateAllViews(HintListsChanged);
    doc.RebuildProjectWindows();
    doc.SetModifiedFlag(true);
}

// Deletes what the item stands for, after a question. Default areas and themes owned by a run are
// refused with a message, and kinds not listed are ignored. Landscape layers and run output grids
// are among those ignored.
void ProjectTreeActions::OnDeleteKey(TreeItemHandle item) {
    CTreeItem* hit = item ? tree.Control().GetData(item) : nullptr;
    tree.CurrentItem = hit;
    if (!hit)
        return;
    // The data and the label are copied because the removal steps below delete the tree item first
    // and still need its pointers afterwards.
    const CTreeItem data = *hit;
    const std::string text = tree.Control().GetText(item);
    auto& ui = platform::GetUi();
    const std::string runOwned =
        platform::Format("Theme '%s' belongs to a Run and must be deleted via Run properties.", text.c_str());
    // After the user's Yes: the item and its object removed under the wait cursor, then the tree and
    // the views follow.
    const auto removeAfterYes = [&](const std::string& question, const std::function<void()>& remove) {
        if (!Ask(question))
            return;
        HostWaitCursor wait(doc.GetHost());
        remove();
        CommonDeleteSteps(nullptr);
    };
    // The tree's items go before the objects, so no item ever points at a deleted object.
    switch (data.Kind) {
    case tk::Area: {
        if (!data.Area)
            return;
        if (!doc.AnalysisAreas.empty() && data.Area == doc.AnalysisAreas.front()) {
            ui.Message("Can not delete the default Analysis Area.");
            return;
        }
        // The document must not keep an area that is about to be deleted as its active one, so the
        // default area takes over first, with a theme that is not tied to the old area.
        if (data.Area == doc.ActiveArea) {
            // The map leaves the area even when the answer is No.
            doc.ActiveArea = doc.AnalysisAreas.front();
            doc.SetVisibleTheme(doc.GetThemeByType(FuelModelLayerType));
            tree.OnUpdate();
            host.FullView();
        }
        removeAfterYes(platform::Format("Delete Analysis Area '%s'?", text.c_str()), [&] {
            tree.DeleteItem(item);
            doc.DeleteAnalysisArea(data.Area);
        });
        return;
    }
    case tk::Run: {
        if (!data.Run || !data.Area)
            return;
        removeAfterYes(platform::Format("Delete Run '%s'?", text.c_str()), [&] {
            tree.DeleteItem(item);
            data.Area->DeleteRun(data.Run);
        });
        return;
    }
    case tk::AuxiliaryGridTheme: {
        if (!data.GridTheme)
            return;
        // DeleteItemsShowing is used instead of deleting the one item, so that other items showing
        // the same theme go too.
        removeAfterYes(platform::Format("Delete Theme '%s'?", text.c_str()), [&] {
            DeleteItemsShowing(data.GridTheme);
            doc.DeleteGridTheme(data.GridTheme);
        });
        return;
    }
    case tk::VectorTheme:
    case tk::ContourTheme: {
        // A run's outputs go with the run; deleting one here would leave the run holding it.
        if (ParentIsRun(item) || data.Run) {
            ui.Message(runOwned);
            return;
        }
        const bool vector = data.Kind == tk::VectorTheme;
        if ((vector && !data.VectorTheme) || (!vector && !data.ContourTheme))
            return;
        const std::string question = vector ? platform::Format("Delete Theme '%s'?", text.c_str())
                                            : platform::Format("Delete Contour: '%s'?", text.c_str());
        removeAfterYes(question, [&] {
            if (vector) {
                DeleteItemsShowing(data.VectorTheme);
                doc.DeleteVectorTheme(data.VectorTheme);
            } else {
                DeleteItemsShowing(data.ContourTheme);
                doc.DeleteContourTheme(data.ContourTheme);
            }
        });
        return;
    }
    case tk::WindVectorTheme: {
        if (!data.WindVectorTheme)
            return;
        if (data.Run || ParentIsRun(item)) {
            ui.Message(runOwned);
            return;
        }
        removeAfterYes(platform::Format("Delete Theme '%s'?", text.c_str()), [&] {
            DeleteItemsShowing(data.WindVectorTheme);
            doc.DeleteWindVectorThemeAndLegend(data.WindVectorTheme);
        });
        return;
    }
    default:
        return;
    }
}

// Returns the ids to grey in the item's menu, judged from the document's state at the time of the
// call, so it has to be asked again each time a menu opens. It changes nothing, and an empty set
// means every entry is available.
std::set<int> ProjectTreeActions::GreyedPopupCommands(TreeItemHandle item) const {
    std::set<int> greyed;
    const CTreeItem* data = item ? tree.Control().GetData(item) : nullptr;
    if (!data)
        return greyed;
    switch (data->Kind) {
    case tk::Landscape:
        // Open and the other commands exclude each other: with a landscape loaded Open is greyed,
        // without one Properties, Reload and Edit are. Reload also needs unsaved changes to the
        // landscape, as there is nothing to go back from otherwise.
        if (doc.IsLandscapeLoaded()) {
            greyed.insert(OpenLandscape);
            if (!doc.LandscapeModified)
                greyed.insert(ReloadLandscape);
        } else {
            greyed.insert({LandscapeProperties, ReloadLandscape, EditLandscape});
        }
        break;
    case tk::Area:
        if (!doc.HasProjection())
            greyed.insert(CreateLandscapeKmz);
        break;
    case tk::Run:
        // Both exports need a projection and a run that already has at least one theme. An item
        // without a run is treated like a run without output.
        if (!doc.HasProjection() || !data->Run || data->Run->themes.empty())
            greyed.insert({RunKmz, RunRastersToGeoTiff});
        break;
    case tk::GridThemesGroup:
        // This group is judged by its items in the tree, whereas the vector, contour and wind
        // vector groups are judged by the document's lists.
        if (tree.Control().GetChildren(item).empty())
            greyed.insert(DeleteAllGridThemes);
        break;
    case tk::VectorThemesGroup:
        if (doc.VectorThemes.empty())
            greyed.insert(DeleteAllVectorThemes);
        break;
    case tk::VectorTheme: {
        const CVectorTheme* theme = data->VectorTheme;
        // Every condition must hold for a raster to be offered: shape type 5, no fire records, a
        // perimeter flag of 0 and a known source path. One failing, or no theme at all, greys the
        // command.
        const bool polygonFile = theme && theme->ShapeType == 5 && theme->FireRecords.empty() &&
                                 theme->PerimeterFlag == 0 && !theme->SourcePath.empty();
        if (!polygonFile)
            greyed.insert(CreateRasterTheme);
        if (ParentIsRun(item))
            greyed.insert(doccmd::DeleteVectorTheme);
        break;
    }
    case tk::ContoursGroup:
        if (doc.ContourThemes.empty())
            greyed.insert(DeleteAllContours);
        break;
    case tk::ContourTheme:
        if (ParentIsRun(item))
            greyed.insert(DeleteContour);
        break;
    case tk::WindVectorsGroup:
        if (!CanDeleteAllWindVectors())
            greyed.insert(DeleteAllWindVectors);
        break;
    case tk::WindVectorTheme: {
        const bool underRun = ParentIsRun(item);
        if (!data->Run)
            greyed.insert(SaveWindVectorsAs);
        // Source grids exist only behind a time-stepped run's wind vectors made from its generated
        // winds; those vectors are always laid out on a grid, so the grid flag cannot tell them apart.
        const bool sourceGrids = underRun && data->Run && data->Run->isVantrelRun &&
                                 data->Run->vantrelWindGrids.gridCount > 0 && data->WindVectorTheme &&
                                 data->WindVectorTheme == data->Run->vantrelWindVectorTheme.get();
        if (!sourceGrids)
            greyed.insert(SaveWindSourceGridsAs);
        if (underRun)
            greyed.insert(doccmd::DeleteWindVectorTheme);
        break;
    }
    default:
        break;
    }
    return greyed;
}

bool ProjectTreeActions::CanDeleteAllWindVectors() const {
    return !doc.WindVectorThemes.empty();
}

// Gives the help topic for a menu command. Some topics depend on the landscape, the active area or
// the item at the caret; the rest are fixed. An unknown command gives 0.
int ProjectTreeActions::HelpTopic(int command, TreeItemHandle caret) const {
    const CTreeItem* data = caret ? tree.Control().GetData(caret) : nullptr;
    const bool firstAreaActive = !doc.AnalysisAreas.empty() && doc.ActiveArea == doc.AnalysisAreas.front();
    switch (command) {
    case HelpProject:
        return 23;
    case HelpLandscape:
        return doc.IsLandscapeLoaded() ? 32 : 33;
    case HelpAnalysisAreas:
        return 31;
    case HelpArea:
        // Chosen by the active area, not by the item at the caret: 29 while the default area is
        // active, 30 for any other.
        return firstAreaActive ? 29 : 30;
    case HelpRuns:
        return 25;
    case HelpRun:
        if (!data)
            return 24;
        // With no item at the caret the general topic 24 is given above. A run chooses its own
        // topic, and an item that is not a run gives 0.
        return data->Kind == tk::Run && data->Run ? data->Run->GetHelpTopic() : 0;
    case HelpLandscapeTheme:
        return 26;
    case HelpGridThemes:
        return 34;
    case HelpVectorThemes:
        return 35;
    case HelpGridTheme:
        return 20;
    case HelpVectorTheme:
        // Themes that carry a run get another topic than those the user added: 27 against 28 here,
        // and 39 against 38 for wind vectors.
        return data && data->Run ? 27 : 28;
    case HelpOutputTheme:
        return 22;
    case HelpContours:
        return 36;
    case HelpContour:
        return 28;
    case HelpWindVectors:
        return 37;
    case HelpWindVectorTheme:
        return data && data->Run ? 39 : 38;
    case HelpTextOutput:
        return 21;
    default:
        return 0;
    }
}
