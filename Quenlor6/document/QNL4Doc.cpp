/*
 * Holds a project's grids, overlays, legends, draw order, edit rules and analysis areas, and keeps
 * them consistent as they are shown, renamed or deleted. They are tied by raw pointers: one theme
 * can be named by the draw order, a legend, a rule, the view history and VisibleTheme at once.
 * Deleting therefore means unlinking first and freeing last, then marking the document modified
 * and refreshing windows. The host is optional; without it the title and modified flag come from
 * the document's own copies, and calls to views do nothing. The grid of layer type 3 takes over
 * when the visible theme goes away.
 */
#include "Quenlor6/document/QNL4Doc.h"

#include "Quenlor6/themes/ThemeClassNames.h"
#include "engines/firescience/FuelModel.h"

#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Legends name fuel-model classes by the standard models' short names.
void InstallFuelModelClassNames() {
    // A static initialiser runs once per process, so the first document installs the namer and
    // later ones skip it. A code without a standard model gives an empty name.
    static const bool installed = [] {
        SetFuelModelClassNamer([](int code) {
            const firescience::FuelModel* model = firescience::StandardFuelModel(code);
            return model ? model->code : std::string();
        });
        return true;
    }();
    (void)installed;
}

// Closes a window the document owns and forgets it.
template <class Window> void DestroyOwnedWindow(Window*& window) {
    // Takes the pointer by reference so that the member itself becomes null. A second call then
    // does nothing, as when OnCloseDocument has closed PointDialog before the destructor gets to
    // it. Not for a window that deletes itself, which would be freed twice.
    if (!window)
        return;
    window->DestroyWindow();
    delete window;
    window = nullptr;
}

// Deletes an overlay the document lists: out of the draw order, then out of whatever else names
// it (release), out of its list and deleted. False, and nothing done, when it is not listed.
template <class Overlay, class Release>
bool DeleteListedOverlay(CQNL4Doc& doc, std::vector<Overlay*>& list, Overlay* overlay, Release&& release) {
    // The pointer is just compared until it is found, so an unlisted one is never followed. The
    // release step must leave this list alone, since the iterator is used again after it, and it
    // runs while the overlay still exists, so it may look things up by it.
    auto it = std::find(list.begin(), list.end(), overlay);
    if (it == list.end())
        return false;
    doc.RemoveDrawOrderItems(overlay);
    release();
    list.erase(it);
    DeleteOverlay(overlay);
    return true;
}

} // namespace

CQNL4Doc::CQNL4Doc(DocumentHost* documentHost) : host(documentHost) {
    // The history is empty at this point, so end() stands for having no current entry.
    ViewHistoryCurrent = ViewHistory.end();
    InstallRunDocumentLink();
    InstallFuelModelClassNames();
}

// Order matters here: windows close while the themes still exist, then areas go with their runs,
// then the document's own grids and overlays, and last the draw order items and legends that refer
// to them.
CQNL4Doc::~CQNL4Doc() {
    {
        HostWaitCursor wait(host);
        DestroyOwnedWindow(LegendDialog);
        DestroyOwnedWindow(PointDialog);
        // The 3-D window deletes itself and clears Dialog3D.
        if (Dialog3D)
            Dialog3D->DestroyWindow();
        DestroyOwnedWindow(MeasureDialog);
        // Areas first: their runs take their overlays out of the draw order.
        for (CQuenlor2WorkArea* area : AnalysisAreas)
            delete area;
        AnalysisAreas.clear();
        ActiveArea = nullptr;
        for (CTheme* theme : GridThemes)
            delete theme;
        GridThemes.clear();
        for (CVectorTheme* theme : VectorThemes)
            DeleteOverlay(theme);
        VectorThemes.clear();
        for (CContourTheme* theme : ContourThemes)
            DeleteOverlay(theme);
        ContourThemes.clear();
        for (CWindVectorTheme* theme : WindVectorThemes)
            DeleteOverlay(theme);
        WindVectorThemes.clear();
        for (CVectorThemeItem* item : DrawOrder)
            delete item;
        DrawOrder.clear();
        for (CWVLegendData* legend : WindVectorLegends)
            DeleteWindVectorLegendData(legend);
        WindVectorLegends.clear();
        CurrentShape.clear();
        MeasurePoints.clear();
        Shapes.clear();
        ShapeCount = 0;
        FreeLandscapeEditRules(EditRules);
        LandscapeLoaded = false;
    }
    // It could have pointed at a grid or a run's output, and both are gone by now.
    VisibleTheme = nullptr;
}

// Platform document -------------------------------------------------------------------------

void CQNL4Doc::UpdateAllViews(int hint) {
    if (host)
        host->UpdateAllViews(hint);
}

// The flag is kept here as well as passed on, but IsModified asks the host when there is one, so
// this copy counts only without a host. The title works the same way.
void CQNL4Doc::SetModifiedFlag(bool modified) {
    modifiedFlag = modified;
    if (host)
        host->SetModifiedFlag(modified);
}

bool CQNL4Doc::IsModified() const {
    return host ? host->IsModified() : modifiedFlag;
}

void CQNL4Doc::SetTitle(const std::string& newTitle) {
    title = newTitle;
    if (host)
        host->SetTitle(newTitle);
}

std::string CQNL4Doc::GetTitle() const {
    return host ? host->GetTitle() : title;
}

void CQNL4Doc::RenameProject(const std::string& newTitle) {
    if (newTitle == GetTitle())
        return;
    SetTitle(newTitle);
    SetModifiedFlag(true);
}

// LandscapeFile receives a fixed text here and not a path, so LandscapeLoaded has to be checked
// before the name is used, as ProjectWriter::WriteParts does. Theme and area lists are left as
// they are.
int CQNL4Doc::OnNewDocument() {
    LandscapeFile = NoLandscapeFileText;
    LandscapeLoaded = false;
    VisibleTheme = nullptr;
    return 1;
}

// Closes the point and 3-D windows alone; the legend and measure windows stay until the
// destructor.
void CQNL4Doc::OnCloseDocument() {
    DestroyOwnedWindow(PointDialog);
    if (Dialog3D)
        Dialog3D->DestroyWindow();
}

// Visible theme ------------------------------------------------------------------------------

CTheme* CQNL4Doc::SetVisibleTheme(CTheme* theme) {
    // Choosing the theme already shown costs nothing. Otherwise the old grid's rows are released
    // before the new ones are loaded, so two file-backed grids need not be in memory together.
    // Null is accepted and means no visible theme. Views are not redrawn and the document is not
    // marked modified; that is left to the caller.
    if (theme == VisibleTheme)
        return theme;
    HostWaitCursor wait(host);
    // Only grids kept in a temporary file give their rows back; landscape bands keep theirs.
    if (VisibleTheme && VisibleTheme->HasTempFile())
        VisibleTheme->ReleaseMemory();
    if (theme && !theme->HasMemoryRows())
        theme->LoadIntoMemory();
    VisibleTheme = theme;
    return theme;
}

// If no grid has layer type 3 the lookup gives null, and nothing is visible afterwards.
void CQNL4Doc::ShowFuelModelTheme() {
    SetVisibleTheme(GetThemeByType(3));
}

// Has to be called while the run's outputs still exist: switching away may release the memory of
// the theme being left.
void CQNL4Doc::OnRunDeleting(const CRun* run) {
    if (!VisibleTheme || !run)
        return;
    const auto outputs = GetRunOutputThemes(run);
    if (std::find(outputs.begin(), outputs.end(), VisibleTheme) != outputs.end())
        ShowFuelModelTheme();
}

// Deleting -----------------------------------------------------------------------------------

void CQNL4Doc::DeleteAnalysisArea(CQuenlor2WorkArea* area) {
    auto it = std::find(AnalysisAreas.begin(), AnalysisAreas.end(), area);
    // The default area stays; the tree refuses to delete it.
    if (it == AnalysisAreas.end() || it == AnalysisAreas.begin())
        return;
    // The first area cannot be deleted, so it is always there to become the active one.
    if (ActiveArea == area)
        ActiveArea = AnalysisAreas.front();
    // A visible run output of this area goes with it, whichever area is active.
    for (CRun* run : area->Runs)
        OnRunDeleting(run);
    // Entries for the area are dropped, not redirected, because the area pointer in them is about
    // to die.
    std::erase_if(ViewHistory, [area](const ViewState& entry) { return entry.Area == area; });
    // Removing entries can invalidate the stored position, so it goes back to the start, which
    // equals end() if nothing is left.
    ViewHistoryCurrent = ViewHistory.begin();
    AnalysisAreas.erase(it);
    delete area;
    UpdateAllViews(HintListsChanged);
    SetModifiedFlag(true);
    RebuildLegendWindow();
}

// Clears the grid out of areas, rules, landscape bands, visible theme and history before freeing
// it. A theme that is not listed changes nothing.
void CQNL4Doc::DeleteGridTheme(CTheme* theme) {
    auto it = std::find(GridThemes.begin(), GridThemes.end(), theme);
    if (it == GridThemes.end())
        return;
    // Each area's ThemeLegends run parallel to GridThemes, so the index must be taken before the
    // grid leaves the list. Deleting grid 2 drops legend 2 in the areas that have more than two
    // legends, and the later ones move down together with their grids.
    const size_t index = static_cast<size_t>(it - GridThemes.begin());
    for (CQuenlor2WorkArea* area : AnalysisAreas) {
        area->RemoveThemeRect(theme);
        if (index < area->ThemeLegends.size()) {
            delete area->ThemeLegends[index];
            area->ThemeLegends.erase(area->ThemeLegends.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    for (LcpRule* rule : EditRules) {
        // The Raster flag tells which reference a clause uses, so it is tested before RasterRef is
        // read.
        std::erase_if(rule->Clauses, [theme](const std::unique_ptr<LcpRuleClause>& clause) {
            return clause->Raster && clause->RasterRef.Theme == theme;
        });
        rule->BuildDescription();
    }
    // The slot is emptied, not removed, so the other bands keep their positions.
    for (CTheme*& band : LandscapeThemes)
        if (band == theme)
            band = nullptr;
    // Erased before the replacement is looked up, so GetThemeByType cannot hand back the grid
    // being deleted.
    GridThemes.erase(it);
    if (VisibleTheme == theme) {
        // The Fuel Model theme is a landscape band: its cells are in memory already.
        VisibleTheme = nullptr;
        VisibleTheme = GetThemeByType(3);
    }
    // Runs after the visible theme is settled, because entries for the deleted grid are pointed at
    // it. The entries themselves stay, unlike those of a deleted area.
    for (auto& entry : ViewHistory)
        if (entry.Theme == theme)
            entry.Theme = VisibleTheme;
    delete theme;
    UpdateAllViews(HintListsChanged);
    SetModifiedFlag(true);
    RebuildLegendWindow();
}

// Expects a pointer that is not null: an item names one kind of overlay and leaves the other
// pointers null, so null would match it.
void CQNL4Doc::RemoveDrawOrderItems(const void* overlay) {
    // The predicate frees the item it reports. That works because erase_if tests each element
    // exactly once. The overlay itself is not freed.
    std::erase_if(DrawOrder, [overlay](CVectorThemeItem* item) {
        if (item->VectorTheme == overlay || item->ContourTheme == overlay ||
            item->WindVectorTheme == overlay) {
            delete item;
            return true;
        }
        return false;
    });
}

// Cuts the document's ties to an overlay without deleting it; the overlay stays with its owner,
// who can free it afterwards. Draw order items and the legend made for it are freed here.
void CQNL4Doc::ReleaseRunOverlay(const void* overlay) {
    RemoveDrawOrderItems(overlay);
    std::erase_if(WindVectorLegends, [overlay](CWVLegendData* legend) {
        if (GetWindVectorLegendOwner(legend) != overlay)
            return false;
        DeleteWindVectorLegendData(legend);
        return true;
    });
    for (LcpRule* rule : EditRules) {
        // Comparing sizes limits the new description to rules that really lost a clause.
        const size_t before = rule->Clauses.size();
        std::erase_if(rule->Clauses, [overlay](const std::unique_ptr<LcpRuleClause>& clause) {
            return !clause->Raster && clause->VectorRef.Theme == overlay;
        });
        if (rule->Clauses.size() != before)
            rule->BuildDescription();
    }
}

// Rules lose their clauses on this theme while it still exists, and their descriptions are built
// anew to match. An unlisted theme leaves rules, modified flag and legend window untouched.
void CQNL4Doc::DeleteVectorTheme(CVectorTheme* theme) {
    const bool deleted = DeleteListedOverlay(*this, VectorThemes, theme, [this, theme] {
        for (LcpRule* rule : EditRules) {
            std::erase_if(rule->Clauses, [theme](const std::unique_ptr<LcpRuleClause>& clause) {
                return !clause->Raster && clause->VectorRef.Theme == theme;
            });
            rule->BuildDescription();
        }
    });
    if (deleted) {
        SetModifiedFlag(true);
        RebuildLegendWindow();
    }
}

void CQNL4Doc::DeleteContourTheme(CContourTheme* theme) {
    if (DeleteListedOverlay(*this, ContourThemes, theme, [] {})) {
        SetModifiedFlag(true);
        RebuildLegendWindow();
    }
}

void CQNL4Doc::DeleteWindVectorThemeAndLegend(CWindVectorTheme* theme) {
    const bool deleted = DeleteListedOverlay(*this, WindVectorThemes, theme, [this, theme] {
        // The legend is found through its owner, so this has to happen before the theme is freed.
        // It leaves the list first and is deleted after that.
        if (CWVLegendData* legend = GetWindVectorLegend(theme)) {
            std::erase(WindVectorLegends, legend);
            DeleteWindVectorLegendData(legend);
        }
    });
    if (deleted) {
        UpdateAllViews(HintListsChanged);
        SetModifiedFlag(true);
        RebuildLegendWindow();
    }
}

void CQNL4Doc::DeleteWindVectorTheme(CWindVectorTheme* theme) {
    RemoveDrawOrderItems(theme);
    auto it = std::find(WindVectorThemes.begin(), WindVectorThemes.end(), theme);
    if (it != WindVectorThemes.end()) {
        WindVectorThemes.erase(it);
        DeleteOverlay(theme);
    }
    SetModifiedFlag(true);
}

void CQNL4Doc::ClearMeasurePoints() {
    MeasurePoints.clear();
}

// Wind-vector legends and overlays -----------------------------------------------------------

CWVLegendData* CQNL4Doc::CreateWindVectorLegend(CWindVectorTheme* theme) {
    // A legend that could not be built is not listed, and null is returned. A listed one belongs
    // to the document, which frees it with its theme, in ReleaseRunOverlay or in the destructor.
    CWVLegendData* legend = BuildWindVectorLegend(theme);
    if (legend)
        WindVectorLegends.push_back(legend);
    return legend;
}

CWVLegendData* CQNL4Doc::GetWindVectorLegend(const CWindVectorTheme* theme) const {
    for (CWVLegendData* legend : WindVectorLegends)
        if (GetWindVectorLegendOwner(legend) == theme)
            return legend;
    return nullptr;
}

// Tells just whether the overlay is at the front of the draw order: 0 if the first item names it,
// 1 if that item names another, and -1 if the order is empty or its first item names nothing. An
// overlay absent from the order also gets 1 while another is in front.
int CQNL4Doc::GetDrawIndex(const void* overlay) const {
    if (DrawOrder.empty())
        return -1;
    const CVectorThemeItem* item = DrawOrder.front();
    const void* named = item->VectorTheme    ? static_cast<const void*>(item->VectorTheme)
                        : item->ContourTheme ? static_cast<const void*>(item->ContourTheme)
                                             : static_cast<const void*>(item->WindVectorTheme);
    if (!named)
        return -1;
    return named == overlay ? 0 : 1;
}

// Views and windows --------------------------------------------------------------------------

TreeViewHost* CQNL4Doc::GetTreeView() const {
    return host ? host->GetTreeView() : nullptr;
}

MapViewHost* CQNL4Doc::GetMapView() const {
    return host ? host->GetMapView() : nullptr;
}

void CQNL4Doc::SetTreeItemText(TreeItemHandle item, const std::string& text) {
    if (TreeViewHost* tree = GetTreeView())
        tree->SetItemText(item, text);
}

// Goes straight to the map view and not through UpdateAllViews, so the host's other views are not
// told.
void CQNL4Doc::RedrawMap() {
    if (MapViewHost* map = GetMapView())
        map->OnUpdate(HintListsChanged);
    RebuildLegendWindow();
}

void CQNL4Doc::RebuildLegendWindow() {
    if (LegendDialog)
        LegendDialog->Rebuild();
}

void CQNL4Doc::RebuildProjectWindows() {
    if (LegendDialog)
        LegendDialog->Rebuild();
    if (PointDialog)
        PointDialog->Rebuild();
    // The 3-D window drapes the map as drawn: it must not keep a theme that is gone.
    if (Dialog3D)
        Dialog3D->Rebuild();
}

void CQNL4Doc::UpdateMeasureDialog() {
    if (MeasureDialog)
        MeasureDialog->Refresh();
}

// Lookups ------------------------------------------------------------------------------------

bool CQNL4Doc::HasProjection() const {
    // Two forms count as no projection: an empty text and the literal ["null"].
    return !Projection.empty() && Projection != "[\"null\"]";
}

// The first match in list order wins. That matters for a type several grids can share, such as 10.
CTheme* CQNL4Doc::GetThemeByType(int layerType) const {
    for (CTheme* theme : GridThemes)
        if (theme->LayerType == layerType)
            return theme;
    return nullptr;
}

int CQNL4Doc::GridThemeIndex(const CTheme* theme) const {
    auto it = std::find(GridThemes.begin(), GridThemes.end(), theme);
    return it == GridThemes.end() ? -1 : static_cast<int>(it - GridThemes.begin());
}

// Takes the cell size of the first grid whose layer type is not 10. Without a landscape, or
// without such a grid, the 1 by 1 set at the start stands.
void CQNL4Doc::FindLandscapeCellSize(double& x, double& y) const {
    x = 1;
    y = 1;
    if (!LandscapeLoaded)
        return;
    for (CTheme* theme : GridThemes) {
        if (theme->LayerType != 10) {
            x = theme->CellWidth;
            y = theme->CellHeight;
            return;
        }
    }
}

// An index outside the header's table gives 0, which the caller cannot tell from a stored 0.
int16_t CQNL4Doc::LookupLandscapeUnitCode(int layer) const {
    if (layer < 0 || layer >= CHeaderData::LayerCount)
        return 0;
    return Header.UnitCodes[layer];
}

// Chooses a cell size for which the elevation grid would have at most 1,000,000 cells. Without an
// elevation grid, layer type 0, the result is 0.
int CQNL4Doc::GetDefaultWindGridResolution() const {
    const CTheme* elevation = GetThemeByType(0);
    if (!elevation)
        return 0;
    const double c = elevation->CellWidth;
    const int64_t rows = elevation->Rows;
    const int64_t columns = elevation->Columns;
    // Small grids keep their own cell size, rounded up: 27.5 becomes 28. A width of 0 or less must
    // also leave here, because the loop below grows by that width and might not end. The 64-bit
    // counts keep the product from overflowing on large grids.
    if (rows * columns <= 1000000 || c <= 0)
        return static_cast<int>(std::ceil(c));
    double d = c;
    // Tries whole multiples of the cell width until the coarser grid fits. For 2000 by 2000 cells
    // of 30, the first try of 60 gives 1000 by 1000, which is exactly the limit, so the result is
    // 60.
    do {
        d += c;
    } while (static_cast<int64_t>(static_cast<double>(columns) * (c / d)) *
                 static_cast<int64_t>(static_cast<double>(rows) * (c / d)) >
             1000000);
    return static_cast<int>(std::ceil(d));
}

std::string CQNL4Doc::MakeWxsPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    // A dot inside a folder name is no extension.
    const size_t slash = path.find_last_of("/\\");
    // "a/b.txt" becomes "a/b.wxs", while "a.d/b" keeps its folder and becomes "a.d/b.wxs". A path
    // that starts with its only dot is also extended, not cut, as nothing would be left in front
    // of it.
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash))
        return path + ".wxs";
    return path.substr(0, dot) + ".wxs";
}

// Renaming and relief settings ---------------------------------------------------------------

void CQNL4Doc::RenameAnalysisArea(CQuenlor2WorkArea* area, const std::string& name) {
    // An unchanged name, or no area, does not mark the document modified.
    if (!area || area->Name == name)
        return;
    area->Name = name;
    SetModifiedFlag(true);
}

void CQNL4Doc::SetReliefSettings(int shading, int azimuth, float intensity) {
    // The intensity is compared exactly, so even a tiny change counts as one. The same three
    // values leave the document unmodified, and redrawing is left to the caller.
    if (shading == ReliefShading && azimuth == ReliefAzimuth && intensity == ReliefIntensity)
        return;
    ReliefShading = shading;
    ReliefAzimuth = azimuth;
    ReliefIntensity = intensity;
    SetModifiedFlag(true);
}
