/*
 * Holds the document's commands as data, one table row each, and works out from a row how its menu
 * item looks and which refreshes follow its work. The table is built on first use and only read
 * afterwards, so lookups can hand out pointers into it. To update an item, a caller takes a
 * snapshot with MakeDocCommandState and passes it with the identifier to GetCommandUpdate, which
 * finds the row and applies its rule. The snapshot does not follow the document, so it must be
 * taken again after a change. RunAfterSteps plays a row's steps; nothing here reads the row's
 * AfterKind, so the caller decides when to run them.
 */
#include "Quenlor6/commands/DocCommands.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "platform/core/Ui.h"

#include <iterator>

namespace {

using S = AfterStep;
using K = AfterKind;
using R = UpdateRule;

// Each place is one bit, so a row joins several with |: Main | Tree is 1 + 4 = 5.
constexpr unsigned Main = PlaceMainMenu;
constexpr unsigned Bar = PlaceToolbar;
constexpr unsigned Tree = PlaceTree;
constexpr unsigned MapMenu = PlaceMapMenu;
constexpr unsigned Shape = PlaceShapeMenu;

// Keeps its rows consistent in three ways: a row with Tree names at least one tree kind and a row
// without it names none; a pop-up path is given exactly when Main is set; and steps are listed
// only for the kinds Always, OnOk, OnSuccess and PerItem. A new row should keep to the same
// pattern. Menu texts repeat freely, but identifiers must not, because FindDocCommand stops at the
// first match.
std::vector<DocCommandInfo> BuildTable() {
    std::vector<DocCommandInfo> t;
    // The two vectors are taken by value and moved into the row. The texts are kept as bare
    // pointers, so they must outlive the table, which string literals do.
    auto add = [&t](int id, const char* text, const char* prompt, unsigned places, const char* popup,
                    std::vector<int> kinds, K after, std::vector<S> steps, R rule, double parameter = 0) {
        // The braces fill DocCommandInfo by position, so this order must match the order in which
        // the struct declares its fields.
        t.push_back(
            {id, text, prompt, places, popup, std::move(kinds), after, std::move(steps), rule, parameter});
    };
    using namespace doccmd;

    // Landscape, theme and analysis-area commands of the main menu.
    add(OpenLandscape, "&Open Landscape", "Open a VANTREL Landscape File\nLandscape File", Main | Tree,
        "Landscape", {3}, K::Delegated, {}, R::NoLandscape);
    add(EditLandscape, "&Edit Landscape", "Edit the Landscape\nEdit the Landscape", Main | Tree, "Landscape",
        {3}, K::None, {}, R::Landscape);
    // The rule looks at the edited flag alone, so a landscape that is open but unchanged leaves
    // this item greyed.
    add(ReloadLandscape, "&Reload Landscape", "Reload the landscape from disk\nReload Landscape", Main | Tree,
        "Landscape", {3}, K::Delegated, {}, R::LandscapeModified);
    // Has no Tree bit and no tree kind, unlike its neighbours, so it is offered in the main menu
    // only.
    add(SaveLandscape, "&Save Landscape", "Save Landscape As\nSave Landscape", Main, "Landscape", {},
        K::Delegated, {}, R::Landscape);
    add(LandscapeProperties, "&Properties", "Display Landscape Properties\nLandscape Properties", Main | Tree,
        "Landscape", {3}, K::None, {}, R::Landscape);
    // PerItem means that importing three themes runs these three steps three times. Points is
    // listed here but not for a new vector theme, so only the grid import rebuilds the
    // point-attributes window.
    add(NewGridTheme, "New &Grid Theme", "&Import a new auxiliary grid theme\nNew Grid Theme", Main | Tree,
        "Theme", {9}, K::PerItem, {S::Views0, S::Modified, S::Points}, R::Landscape);
    add(NewVectorTheme, "New &Vector Theme", "&Import a new vector theme\nNew VectorTheme", Main | Tree,
        "Theme", {10}, K::PerItem, {S::Views0, S::Modified, S::Legend}, R::Landscape);
    // One command can sit in several tree pop-ups; this one is carried by kinds 12, 15 and 18. It
    // re-renders the map view alone through S::Map instead of updating all views.
    add(ArrangeVectorThemes, "&Arrange Vector Themes",
        "Arrange Drawing Order of Vector Themes\nArrange Vector Themes", Main | Tree, "Theme", {12, 15, 18},
        K::OnOk, {S::Map, S::Legend, S::Modified}, R::DrawOrder);
    // Contouring has three identifiers: this one, ContourOutput for tree kind 13 and MapContour
    // for the map's context menu. All three run the same steps on success, but only this one needs
    // both a visible theme and an active area to be enabled.
    add(Contour, "&Contour", "Contour the active grid theme\nContour", Main | Tree, "Theme", {8, 11},
        K::OnSuccess, {S::Views0, S::Legend, S::Modified}, R::VisibleThemeAndArea);
    add(NewAnalysisArea, "&New Analysis Area", "Create a new work area\nCreate Work Area", Main | Tree,
        "Analysis Area", {4}, K::None, {}, R::Landscape);
    add(NewQuenlorRun, "New Quenlor/MTT/TOM &Run",
        "Create a new Quenlor/MTT/TOM run in active work area\nNew Quenlor/MTT/TOM Run", Main | Tree,
        "Analysis Area", {6}, K::Always, {S::Views0, S::Modified}, R::ActiveArea);
    add(NewVantrelRun, "New &Vantrel Run",
        "Create a new Vantrel run for the active avalysis area\nNew Vantrel Run", Main | Tree,
        "Analysis Area", {6}, K::Always, {S::Views0, S::Modified}, R::ActiveArea);
    add(NewSpatialZelomRun, "New SpatialZelom Run", "Create a new SpatialZelom Run\nNew SpatialZelom Run",
        Main | Tree, "Analysis Area", {6}, K::Always, {S::Views0, S::Modified}, R::ActiveArea);
    add(ImportRun, "&Import Run", "Import from Run Log or KORVA Inputs file\nImport Run", Main | Tree,
        "Analysis Area", {6}, K::Delegated, {}, R::Landscape);
    add(CritiquePdf, "&Critique PDF", "Create PDF Critique\nCritique PDF", Main | Tree | Bar, "Analysis Area",
        {5}, K::Delegated, {}, R::ActiveArea);
    add(CritiqueHtml, "Critique &HTML", "Create HTML Critique\nCritique HTML", Main | Tree | Bar,
        "Analysis Area", {5}, K::Delegated, {}, R::ActiveArea);

    // View, options, utilities and file commands.
    add(ViewLegend, "&Legend", "View Map Legend\nView Legend", Main | MapMenu, "View", {}, K::None, {},
        R::Legend);
    // ViewHistory rows list no steps, since the map view records the new view itself. Those
    // records are what the Back and Forward rules later depend on.
    add(FullView, "&Full View", "Fit map view to window\nFull View", Main | MapMenu, "View", {},
        K::ViewHistory, {}, R::VisibleTheme);
    add(ZoomIn, "Zoom &In", "Zoom in\nZoom in", Main | Bar, "View", {}, K::ViewHistory, {}, R::VisibleTheme);
    add(ZoomOut, "Zoom &Out", "Zoom out\nZoom out", Main | Bar, "View", {}, K::ViewHistory, {},
        R::VisibleTheme);
    // The parameter is the scale factor, not the percentage: ten percent is 1.1 and fifty percent
    // is 1.5. The rule compares it exactly with the document's factor, so the handler has to store
    // the very same value for the tick to appear.
    add(ZoomFactor10, "&10%", "Zooms change scale by ten percent%\nTen Percent Zoom Factor", Main,
        "View/Zoom Factor", {}, K::None, {}, R::ZoomFactor, 1.1);
    add(ZoomFactor20, "&20 %", "Zooms change scale by twenty percent%\nTwenty Percent Zoom Factor", Main,
        "View/Zoom Factor", {}, K::None, {}, R::ZoomFactor, 1.2);
    add(ZoomFactor30, "&30%", "Zooms change scale by thirty percent%\nThirty Percent Zoom Factor", Main,
        "View/Zoom Factor", {}, K::None, {}, R::ZoomFactor, 1.3);
    add(ZoomFactor40, "&40%", "Zooms change scale by fourty percent%\nFourty Percent Zoom Factor", Main,
        "View/Zoom Factor", {}, K::None, {}, R::ZoomFactor, 1.4);
    add(ZoomFactor50, "&50%", "Zooms change scale by fifty percent%\nFifty Percent Zoom Factor", Main,
        "View/Zoom Factor", {}, K::None, {}, R::ZoomFactor, 1.5);
    add(View3D, "3&D Window", "View 3D\nView 3D", Main | MapMenu, "View", {}, K::None, {}, R::View3D);
    add(Back, "Bac&k", "Step View Back\nStep Back", Main | Bar, "View", {}, K::Delegated, {}, R::Back);
    add(Forward, "For&ward", "Step View Forward\nStep Forward", Main | Bar, "View", {}, K::Delegated, {},
        R::Forward);
    add(SaveShapes, "&Save to File", "Save Current Shapes to File\nSave Shapes", Main | Shape,
        "Options/Shape", {}, K::None, {}, R::HasShapes);
    // The doccmd:: prefix names the constant explicitly, so the row does not depend on what else
    // is called ClearShapes in the scope. The two delete commands below do the same.
    add(doccmd::ClearShapes, "&Clear", "Clear Shapes\nClear Shapes", Main | Shape, "Options/Shape", {},
        K::MapRepaint, {}, R::HasAnyShape);
    add(doccmd::DeleteCurrentShape, "&Delete Current",
        "Delete Current Shape Being Drawn\nDelete Current Shape", Main | Shape, "Options/Shape", {},
        K::MapRepaint, {}, R::HasCurrentShape);
    add(doccmd::DeleteLastShape, "Delete &Last", "Delete Last Completed Shape\nDelete Last Completed Shape",
        Main | Shape, "Options/Shape", {}, K::MapRepaint, {}, R::HasShapes);
    // Shares its menu text with the ZoomIn command above but is a different command: it switches
    // the pointer mode instead of zooming. The last argument is the mode number that ModeTick
    // compares with the current tool mode, here 0.
    add(PointerZoomIn, "Zoom &In", "Change to Zoom In mode\nZoom In", Main | Bar, "Options/Pointer Mode", {},
        K::MapRepaint, {}, R::ModeTick, 0);
    add(PointerZoomOut, "Zoom &Out", "Change to Zoom Out mode\nZoom Out", Main | Bar, "Options/Pointer Mode",
        {}, K::MapRepaint, {}, R::ModeTick, 1);
    add(PointerPan, "&Pan", "Change to Pan Mode\nPan", Main | Bar, "Options/Pointer Mode", {}, K::MapRepaint,
        {}, R::ModeTick, 2);
    // The three drawing modes, 4 to 6, use LandscapeModeTick, so they are greyed without a
    // landscape. Modes 0 to 3 use ModeTick, which sets the tick and leaves the enabled state
    // alone.
    add(CreatePoints, "&Create Points", "Create Points\nCreate Points", Main | Bar, "Options/Pointer Mode",
        {}, K::MapRepaint, {}, R::LandscapeModeTick, 4);
    add(CreateLines, "Create &Lines", "Create Lines\nCreate Lines", Main | Bar, "Options/Pointer Mode", {},
        K::MapRepaint, {}, R::LandscapeModeTick, 5);
    add(CreatePolygons, "Create P&olygons", "Create Polygons\nCreate Polygons", Main | Bar,
        "Options/Pointer Mode", {}, K::MapRepaint, {}, R::LandscapeModeTick, 6);
    add(PointerIdentify, "I&dentify", "Change to Identify Pointer Mode\nIdentify", Main | Bar,
        "Options/Pointer Mode", {}, K::MapRepaint, {}, R::ModeTick, 3);
    // No parameter is given because two tool modes, 7 and 8, belong to this one command; the rule
    // names them itself.
    add(Measure, "&Measure", "Measure on map\nMeasure ", Main | Bar, "Options/Pointer Mode", {},
        K::MeasureRepaint, {}, R::MeasureTick);
    // The empty prompt gives an empty status line and an empty tooltip.
    add(Skyfetch, "&Skyfetch", "", Main, "Utilities", {}, K::None, {}, R::Always);
    add(SaveAndArchive, "Save and Archi&ve...",
        "Package all data and inputs for distribution to other machines\nSave and Archive", Main, "File", {},
        K::Delegated, {}, R::Landscape);

    // The project tree's context menu only.
    add(ProjectProperties, "&Properties", "Display Project Properties\nProject Properties", Tree, "", {1},
        K::None, {}, R::None);
    add(AreaProperties, "&Properties", "Display Analysis Area Properties\nProperties", Tree, "", {5}, K::None,
        {}, R::None);
    // Steps run exactly as listed and repeats are not merged, so deleting an area updates all
    // views twice and rebuilds the legend twice.
    add(DeleteArea, "&Delete", "Delete the Analysis Area\nDelete", Tree, "", {5}, K::Always,
        {S::Views0, S::Modified, S::Legend, S::Views0, S::Legend, S::Points, S::Modified}, R::None);
    add(CreateLandscape, "Create &Landscape", "Create a new landscape\nCreate Landscape", Tree, "", {5},
        K::Delegated, {}, R::None);
    add(CreateLandscapeKmz, "Create Landscape &KMZ",
        "Create Landscape Google Earth kmz file\nLandscape KMZ File", Tree, "", {5}, K::Delegated, {},
        R::None);
    add(DeleteAllRuns, "&Delete All", "Delete All Runs\nDelete All Runs", Tree, "", {6}, K::Always,
        {S::Views0, S::Legend, S::Points, S::Modified}, R::None);
    add(DeleteRun, "&Delete", "Delete the selected run\nDelete Run", Tree, "", {7}, K::Always,
        {S::Views0, S::Legend, S::Points, S::Legend, S::Modified}, R::None);
    add(RunProperties, "&Properties", "Display Run Properties\nProperties", Tree, "", {7}, K::Delegated, {},
        R::None);
    add(CopyRun, "&Copy...", "Copy selected run\nCopy Run", Tree, "", {7}, K::Always,
        {S::Views0, S::Modified}, R::None);
    add(RunKmz, "&KMZ Output", "Save As KMZ\nKMZ Output", Tree, "", {7}, K::Delegated, {}, R::None);
    add(RunRastersToGeoTiff, "Raster Outputs to &GeoTIFF",
        "Save Raster Outputs to GeoTIFF\nRaster Outputs to GeoTIFF", Tree, "", {7}, K::Delegated, {},
        R::None);
    add(SaveThemeAs, "Save As", "Save Theme As...\nSave As...", Tree | MapMenu, "", {8, 11}, K::None, {},
        R::None);
    add(SaveOutputAs, "Save As...", "Save Output As...\nSave As...", Tree, "", {13}, K::None, {}, R::None);
    // The theme properties of kinds 8, 11 and 13 refresh with Views1, the legend hint, whereas
    // vector, contour and wind vector properties use Views0. With OnOk, cancelling the dialog must
    // leave the document unmarked.
    add(LandscapeThemeProperties, "&Properties", "View Theme Properties\nTheme Properties", Tree, "", {8},
        K::OnOk, {S::Legend, S::Views1, S::Modified}, R::None);
    add(GridThemeProperties, "&Properties", "View Theme Properties\nTheme Properties", Tree, "", {11},
        K::OnOk, {S::Legend, S::Views1, S::Modified}, R::None);
    add(OutputThemeProperties, "Properties", "View Output Theme Properties\nProperties", Tree, "", {13},
        K::OnOk, {S::Legend, S::Views1, S::Modified}, R::None);
    // Kinds 8, 11 and 13 share this one identifier, so the handler cannot tell from the identifier
    // which kind of theme was chosen.
    add(ThemeStatistics, "S&tatistics", "View Theme Statistics\nStatistics", Tree | MapMenu, "", {8, 11, 13},
        K::None, {}, R::None);
    add(ContourOutput, "Contour", "Contour Output Theme\nContour", Tree, "", {13}, K::OnSuccess,
        {S::Views0, S::Legend, S::Modified}, R::None);
    add(DeleteAllGridThemes, "&DeleteAll", "Delete all auxiliary grid themes\nDelete All Grid Themes", Tree,
        "", {9}, K::Always, {S::Views0, S::Legend, S::Points, S::Modified}, R::None);
    add(DeleteAllVectorThemes, "&DeleteAll", "Delete all vector themes\nDelete All Vector Themes", Tree, "",
        {10}, K::Always, {S::Views0, S::Legend, S::Modified}, R::None);
    add(DeleteGridTheme, "&Delete", "Delete the selected theme\nDelete Theme", Tree, "", {11}, K::Always,
        {S::Views0, S::Legend, S::Points, S::Modified}, R::None);
    add(DeleteVectorTheme, "&Delete", "Delete the selected theme\nDelete Theme", Tree, "", {12}, K::Always,
        {S::Views0, S::Legend, S::Modified}, R::None);
    add(SaveVectorThemeAs, "&Save As...", "Save Vector Theme\nSave As...", Tree, "", {12}, K::None, {},
        R::None);
    add(VectorBringToTop, "Bring to &Top", "Draw on top of other vector themes\nBring to Top", Tree, "", {12},
        K::Always, {S::Map, S::Legend, S::Modified}, R::None);
    add(CreateRasterTheme, "Create &Raster Theme", "Create Raster Theme\nCreate Raster Theme", Tree, "", {12},
        K::Always, {S::Views0, S::Modified, S::Points}, R::None);
    add(VectorThemeProperties, "&Properties", "View Theme Properties\nTheme Properties", Tree, "", {12},
        K::OnOk, {S::Views0, S::Legend, S::Modified}, R::None);
    add(DeleteAllContours, "&Delete All", "Delete All Contours\nDelete All Contours", Tree, "", {14},
        K::Always, {S::Views0, S::Legend, S::Modified}, R::None);
    add(DeleteContour, "&Delete", "Delete Contour\nDelete Contour", Tree, "", {15}, K::Always,
        {S::Views0, S::Legend, S::Modified}, R::None);
    add(SaveContourAs, "&Save As...", "Save Contour to shapefile\nSave Contour As...", Tree, "", {15},
        K::None, {}, R::None);
    add(ContourBringToTop, "Bring to &Top", "Draw on top of other vector themes\nBring to Top", Tree, "",
        {15}, K::Always, {S::Map, S::Legend, S::Modified}, R::None);
    add(ContourProperties, "&Properties", "View Contour Properties\nProperties", Tree, "", {15}, K::OnOk,
        {S::Views0, S::Legend, S::Modified}, R::None);
    add(NewWindVectorTheme, "&New Wind Vector Theme", "&Import a new wind vector theme\nNew Wind VectorTheme",
        Tree, "", {17}, K::OnSuccess, {S::Views0, S::Modified, S::Legend}, R::None);
    add(DeleteAllWindVectors, "&Delete All", "Delete all wind vector themes\nDelete All Wind Vector Themes",
        Tree, "", {17}, K::Always, {S::Views0, S::Legend, S::Modified}, R::None);
    add(DeleteWindVectorTheme, "&Delete", "Delete Wind Vector Theme\nDelete", Tree, "", {18}, K::Always,
        {S::Views0, S::Legend, S::Points, S::Modified}, R::None);
    add(SaveWindVectorsAs, "&Save As...", "Save Wind Vectors As...\nSave As...", Tree, "", {18}, K::None, {},
        R::None);
    add(SaveWindSourceGridsAs, "Save Source Grids As",
        "Save Wind Vector Source Grids As...\nSave Source Grids As...", Tree, "", {18}, K::Delegated, {},
        R::None);
    add(WindVectorProperties, "&Properties", "Display Properties\nDisplay Properties", Tree, "", {18},
        K::OnOk, {S::Views0, S::Legend, S::Modified}, R::None);
    add(SaveTextAs, "&Save As...", "Save Text As...\nSave As...", Tree, "", {19}, K::None, {}, R::None);
    add(OpenText, "&Open", "Open/View the text file\nOpen", Tree, "", {19}, K::None, {}, R::None);

    // The map view's context menu only, and one without a menu.
    add(PointAttributes, "Point &Attributes", "Display Attributes for this point\nPoint Attributes", MapMenu,
        "", {}, K::None, {}, R::None);
    add(MapContour, "&Contour", "Contour the visible theme\nContour", MapMenu, "", {}, K::OnSuccess,
        {S::Views0, S::Legend, S::Modified}, R::None);
    // With no place bits and no text this row appears in no menu, yet it stays in the table so
    // that its steps and prompt can be looked up by identifier.
    add(ToggleContour, "", "Show / Hide Contour\nToggle Contour", 0, "", {}, K::Always,
        {S::Views0, S::Legend, S::Modified}, R::None);
    return t;
}

// SetsCheck stays false, which tells the caller to leave the item's tick as it is.
CommandUpdate Enable(bool enabled) {
    CommandUpdate update;
    update.SetsEnabled = true;
    update.Enabled = enabled;
    return update;
}

// SetsEnabled stays false, so the Enabled value, true by default, is not meant to be applied. A
// rule that uses this can tick an item but never grey it.
CommandUpdate Tick(bool checked) {
    CommandUpdate update;
    update.SetsCheck = true;
    update.Checked = checked;
    return update;
}

CommandUpdate EnableAndTick(bool enabled, bool checked) {
    CommandUpdate update = Enable(enabled);
    update.SetsCheck = true;
    update.Checked = checked;
    return update;
}

} // namespace

// The local static is built by the first call, and C++ makes that safe even if threads arrive
// together. The vector is const and lives until the program ends, so references and pointers to
// its rows stay valid.
const std::vector<DocCommandInfo>& DocCommandTable() {
    static const std::vector<DocCommandInfo> table = BuildTable();
    return table;
}

// A linear scan, which is enough for a table this small. It gives null for identifiers that have
// no row, such as FileSave or the help items, so callers must check before using the result.
const DocCommandInfo* FindDocCommand(int id) {
    for (const DocCommandInfo& info : DocCommandTable())
        if (info.Id == id)
            return &info;
    return nullptr;
}

// Without a line break, find gives npos and substr then keeps the whole prompt. The prompt must
// not be null, since it is turned into a std::string.
std::string PromptStatusText(const DocCommandInfo& info) {
    const std::string prompt = info.Prompt;
    return prompt.substr(0, prompt.find('\n'));
}

std::string PromptTooltip(const DocCommandInfo& info) {
    const std::string prompt = info.Prompt;
    const size_t split = prompt.find('\n');
    // The test for npos is needed: npos + 1 wraps to 0, and the whole prompt would come back as
    // the tooltip. "Step View Back\nStep Back" gives "Step Back".
    return split == std::string::npos ? std::string() : prompt.substr(split + 1);
}

// The tool mode, the legend window and 3-D support are not read from the document, so the caller
// supplies them. DocumentActive keeps its default of true, because a document is at hand; a caller
// without one has to set it to false on its own state.
DocCommandState MakeDocCommandState(const CQNL4Doc& doc, int toolMode, bool legendShown, bool enable3D) {
    DocCommandState state;
    state.LandscapeLoaded = doc.LandscapeLoaded;
    state.LandscapeModified = doc.LandscapeModified;
    state.HasActiveArea = doc.ActiveArea != nullptr;
    state.HasVisibleTheme = doc.VisibleTheme != nullptr;
    state.ZoomFactor = doc.ZoomFactor;
    state.LegendShown = legendShown;
    state.Enable3D = enable3D;
    // The list's end stands for "no current entry".
    const auto& history = doc.ViewHistory;
    const auto current = doc.ViewHistoryCurrent;
    // Must be worked out first: stepping past the list's end with std::next, as CanGoForward would
    // otherwise do, is undefined.
    const bool hasCurrent = !history.empty() && current != history.end();
    // With three recorded views and the first one current, Back is off and Forward is on; on the
    // middle one both are on, and on the last only Back.
    state.CanGoBack = hasCurrent && current != history.begin();
    state.CanGoForward = hasCurrent && std::next(current) != history.end();
    state.ShapeCount = doc.ShapeCount;
    state.CurrentShapePoints = doc.CurrentShape.size();
    state.DrawOrderItems = doc.DrawOrder.size();
    state.ToolMode = toolMode;
    return state;
}

// The caller should apply only the parts whose Sets flag is true. Apart from R::None and the two
// fallbacks, the rules do not look at DocumentActive; they rely on the other fields, whose
// defaults already describe an empty document.
CommandUpdate GetCommandUpdate(int id, const DocCommandState& s) {
    const DocCommandInfo* info = FindDocCommand(id);
    if (!info)
        return Enable(s.DocumentActive);
    // Exact for pointer modes, which are whole numbers. For a zoom row 1.1 is cut to 1, which does
    // no harm because the ZoomFactor case reads the parameter itself.
    const int mode = static_cast<int>(info->Parameter);
    switch (info->Rule) {
    case R::None:
        return Enable(s.DocumentActive);
    case R::NoLandscape:
        return Enable(!s.LandscapeLoaded);
    case R::Landscape:
        return Enable(s.LandscapeLoaded);
    case R::LandscapeModified:
        return Enable(s.LandscapeModified);
    case R::DrawOrder:
        return Enable(s.DrawOrderItems > 0);
    case R::VisibleThemeAndArea:
        return Enable(s.HasVisibleTheme && s.HasActiveArea);
    case R::ActiveArea:
        return Enable(s.HasActiveArea);
    case R::Legend:
        // The tick follows the window and not the enabled state, so the item can be greyed and
        // ticked at once if the area goes away while the legend is showing.
        return EnableAndTick(s.HasActiveArea && s.HasVisibleTheme, s.LegendShown);
    case R::VisibleTheme:
        return Enable(s.HasVisibleTheme);
    case R::ZoomFactor:
        // Exact comparison: only the five values the commands set are ticked.
        return Tick(s.ZoomFactor == info->Parameter);
    case R::View3D:
        return Enable(s.Enable3D && s.LandscapeLoaded);
    case R::Back:
        return Enable(s.CanGoBack);
    case R::Forward:
        return Enable(s.CanGoForward);
    case R::HasShapes:
        return Enable(s.ShapeCount >= 1);
    case R::HasAnyShape:
        // Counts completed shapes and the points of the one being drawn, so a single point already
        // placed is enough to enable Clear. HasShapes ignores that unfinished shape.
        return Enable(s.ShapeCount > 0 || s.CurrentShapePoints > 0);
    case R::HasCurrentShape:
        return Enable(s.CurrentShapePoints > 0);
    case R::ModeTick:
        return Tick(s.ToolMode == mode);
    case R::LandscapeModeTick:
        return EnableAndTick(s.LandscapeLoaded, s.ToolMode == mode);
    case R::MeasureTick:
        return EnableAndTick(s.LandscapeLoaded, s.ToolMode == 7 || s.ToolMode == 8);
    case R::Always:
        return Enable(true);
    }
    // Reached only if Rule holds a value outside the enumeration, as the cases cover every one
    // that is declared; it then acts like a command without a rule.
    return Enable(s.DocumentActive);
}

// An empty list does nothing. The steps act at once and in order, with no check that the command's
// work succeeded, so call this only when the row's AfterKind says so.
void RunAfterSteps(CQNL4Doc& doc, std::span<const AfterStep> steps) {
    for (AfterStep step : steps) {
        switch (step) {
        case S::Views0:
            doc.UpdateAllViews(HintListsChanged);
            break;
        case S::Views1:
            doc.UpdateAllViews(HintLegendChanged);
            break;
        case S::Map:
            // Takes the same hint as Views0 but goes to the map view directly, so the other views
            // are not told. Without a map view the step is skipped.
            if (MapViewHost* map = doc.GetMapView())
                map->OnUpdate(HintListsChanged);
            break;
        case S::Modified:
            doc.SetModifiedFlag(true);
            break;
        case S::Legend:
            // The legend and point windows may not exist, in which case their pointer is null and
            // the step is passed over.
            if (doc.LegendDialog)
                doc.LegendDialog->Rebuild();
            break;
        case S::Points:
            if (doc.PointDialog)
                doc.PointDialog->Rebuild();
            break;
        }
    }
}

// Only an explicit Yes counts; whatever else the message box reports is taken as a refusal, so a
// delete does not go ahead by default.
bool AskYesNo(const std::string& text) {
    using platform::MsgButtons, platform::MsgIcon, platform::MsgResult;
    return platform::GetUi().Message(text, "Quenlor6", MsgButtons::YesNo, MsgIcon::Question) ==
           MsgResult::Yes;
}
