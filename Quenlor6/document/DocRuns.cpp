// Runs as the document sees them, and the link through which runs reach their document.
#include "Quenlor6/document/DocRuns.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RunInputThemes.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include <algorithm>

namespace {

// Adapter that holds no data of its own: the document or area comes in as an argument and the work
// is forwarded to it. That is why one shared instance can serve several documents at once.
class DocumentRunLink : public RunDocumentLink {
public:
    void DeleteWindVectorTheme(CQNL4Doc& document, CWindVectorTheme* theme) override {
        document.ReleaseRunOverlay(theme);
    }
    // Taking a wind vector theme off the display goes the same way as deleting it: both hand the
    // overlay to ReleaseRunOverlay.
    void RemoveWindVectorThemeFromDisplay(CQNL4Doc& document, CWindVectorTheme* theme) override {
        document.ReleaseRunOverlay(theme);
    }
    void DeleteVectorTheme(CQNL4Doc& document, CVectorTheme* theme) override {
        document.ReleaseRunOverlay(theme);
    }
    void DeleteContourTheme(CQNL4Doc& document, CContourTheme* theme) override {
        document.ReleaseRunOverlay(theme);
    }
    void RemoveThemeRect(CQuenlor2WorkArea& area, const CTheme* theme) override {
        area.RemoveThemeRect(theme);
    }
    std::vector<int> GetAreaFuelModels(const CQuenlor2WorkArea& area) override {
        // The count is clamped before it is used as a pointer offset, so the copy never runs
        // backwards or past 256 entries: a count of -3 gives an empty vector, 300 gives the first
        // 256 models.
        return std::vector<int>(area.FuelModels, area.FuelModels + std::clamp(area.FuelModelCount, 0, 256));
    }
    CTheme* GetVisibleTheme(CQNL4Doc& document) override { return document.GetVisibleTheme(); }
    CTheme* GetThemeByType(CQNL4Doc& document, int layerType) override {
        return document.GetThemeByType(layerType);
    }
    void SetVisibleTheme(CQNL4Doc& document, CTheme* theme) override { document.SetVisibleTheme(theme); }
    void RedrawMap(CQNL4Doc& document) override { document.RedrawMap(); }
    void DeleteThemeChildItems(CQNL4Doc& document, void* runItem,
                               const std::vector<const CTheme*>& themes) override {
        // Without a tree view there are no items to delete, so a document that runs without views
        // passes through here unchanged.
        if (TreeViewHost* tree = document.GetTreeView())
            tree->DeleteThemeChildItems(runItem, themes);
    }
    // Launching and collecting a run.
    std::string GetLandscapeFile(CQNL4Doc& document) override { return document.LandscapeFile; }
    std::string GetLandscapeProjection(CQNL4Doc& document) override { return document.Projection; }
    const CWVLegendData* GetWindVectorLegend(CQNL4Doc& document, const CWindVectorTheme* theme) override {
        return document.GetWindVectorLegend(theme);
    }
    // Only the cell width is reported as the resolution; the header keeps the cell height
    // separately.
    double GetLandscapeResolution(CQNL4Doc& document) override { return document.Header.CellWidth; }
    void FindLandscapeCellSize(CQNL4Doc& document, double& x, double& y) override {
        document.FindLandscapeCellSize(x, y);
    }
    bool IsDefaultAnalysisArea(CQNL4Doc& document, const CQuenlor2WorkArea& area) override {
        // The default area is the first in the list and is recognised by address, not by name or
        // bounds. The empty test must come first, because front() on an empty vector is undefined.
        return !document.AnalysisAreas.empty() && document.AnalysisAreas.front() == &area;
    }
    // The outputs are four doubles in the order east, west, north, south, so swapped arguments
    // would compile unnoticed. The result is true for any area.
    bool GetAnalysisAreaBounds(const CQuenlor2WorkArea& area, double& east, double& west, double& north,
                               double& south) override {
        east = area.East;
        west = area.West;
        north = area.North;
        south = area.South;
        return true;
    }
    void AddThemeRect(CQuenlor2WorkArea& area, CTheme* theme) override { area.AddThemeRect(theme); }
    CThemeLegendData* CreateThemeLegendData(CQuenlor2WorkArea& area, CTheme* theme,
                                            const float* values) override {
        return area.CreateThemeLegendData(theme, values);
    }
    void UpdateAllViews(CQNL4Doc& document, int hint) override { document.UpdateAllViews(hint); }
    void AddWindVectorThemeToDisplay(CQNL4Doc& document, CWindVectorTheme* theme) override {
        // Adding a theme that is already in the draw order does nothing, so repeated calls neither
        // draw it twice nor mark the document modified.
        if (!theme || HasDrawItem(document, theme))
            return;
        auto* item = new CVectorThemeItem;
        item->WindVectorTheme = theme;
        document.DrawOrder.push_back(item);
        // Wind vectors also need a legend. One is made only when the document has none for this
        // theme, and before the legend window is rebuilt, so that the rebuild can find it.
        if (!document.GetWindVectorLegend(theme))
            document.CreateWindVectorLegend(theme);
        document.SetModifiedFlag(true);
        document.RebuildLegendWindow();
    }
    void AddVectorThemeToDisplay(CQNL4Doc& document, CVectorTheme* theme) override {
        if (!theme || HasDrawItem(document, theme))
            return;
        auto* item = new CVectorThemeItem;
        // Only the pointer of the matching kind is set; the other two stay null, which is how the
        // kind of an entry is told.
        item->VectorTheme = theme;
        document.DrawOrder.push_back(item);
        document.SetModifiedFlag(true);
        document.RebuildLegendWindow();
    }
    void AddContourToDisplay(CQNL4Doc& document, CContourTheme* theme) override {
        if (!theme || HasDrawItem(document, theme))
            return;
        auto* item = new CVectorThemeItem;
        item->ContourTheme = theme;
        document.DrawOrder.push_back(item);
        document.SetModifiedFlag(true);
        document.RebuildLegendWindow();
    }
    void DeleteRunOutputChildItems(CQNL4Doc& document, void* runItem) override {
        // Both the tree and the run's item are needed; a run that has no tree item is left alone.
        if (TreeViewHost* tree = document.GetTreeView(); tree && runItem)
            tree->DeleteRunOutputChildItems(runItem);
    }
    void DeleteOverlayChildItem(CQNL4Doc& document, void* runItem, const void* overlay) override {
        if (TreeViewHost* tree = document.GetTreeView(); tree && runItem && overlay)
            tree->DeleteOverlayChildItem(runItem, overlay);
    }
    // The run arrives as an untyped pointer, so it must really point to a CRun for the cast to
    // hold. The leading :: picks the free function; without it the call would find this method
    // again and recurse without end.
    void ClearOtherRunsDisplayFlags(CQNL4Doc& document, const void* run) override {
        ::ClearOtherRunsDisplayFlags(document, static_cast<const CRun*>(run));
    }

private:
    // Looks for the overlay's address in the three pointers of each entry. A null overlay would
    // match nearly any entry, since unused pointers are null, so callers test the theme first. The
    // entries themselves must not be null.
    static bool HasDrawItem(const CQNL4Doc& document, const void* overlay) {
        return std::any_of(document.DrawOrder.begin(), document.DrawOrder.end(),
                           [overlay](const CVectorThemeItem* i) {
                               return i->VectorTheme == overlay || i->ContourTheme == overlay ||
                                      i->WindVectorTheme == overlay;
                           });
    }
};

} // namespace

void InstallRunDocumentLink() {
    // The static object lives until the program ends, so the registered pointer stays valid for
    // later documents, and calling this again changes nothing.
    static DocumentRunLink link;
    if (GetRunDocumentLink() != &link)
        SetRunDocumentLink(&link);
    // A copied run builds its input themes with the run's own builders.
    DocDialogHooks& hooks = GetDocDialogHooks();
    // Only empty hooks are filled, so a builder that was installed earlier stays in place.
    if (!hooks.BuildIdealLandscapeThemes)
        hooks.BuildIdealLandscapeThemes = [](CRun& copy) { copy.CreateLandscapeThemes(); };
    if (!hooks.BuildFireEffectsInputThemes)
        hooks.BuildFireEffectsInputThemes = [](CRun& copy) { copy.CreateFireEffectsInputThemes(); };
}

// The run's full type is known here, so its destructor runs; the header only declares the name.
// Null is allowed and does nothing.
void DeleteRunObject(CRun* run) {
    delete run;
}

// The vector is a copy, but its pointers lead to the run's own themes and are of no use once the
// run is deleted. A null run gives an empty list.
std::vector<CTheme*> GetRunOutputThemes(const CRun* run) {
    return run ? run->themes : std::vector<CTheme*>();
}

// Matches by the theme's address, and the first hit wins, so an output legend hides one for the
// same theme in the second list. Null entries are skipped, and null is returned when the run is
// null or nothing matches.
CThemeLegendData* FindRunLegend(const CRun* run, const CTheme* theme) {
    if (!run)
        return nullptr;
    for (CThemeLegendData* legend : run->legends)
        if (legend && legend->GetTheme() == theme)
            return legend;
    for (CThemeLegendData* legend : run->idealLandscapeLegends)
        if (legend && legend->GetTheme() == theme)
            return legend;
    return nullptr;
}
