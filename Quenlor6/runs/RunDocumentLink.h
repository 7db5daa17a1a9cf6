#pragma once
// What a run needs of its project document and analysis area. The run keeps plain pointers to
// both; the document module installs the implementation of this link, so the run module never
// depends on the document's headers. Without a link a run stands alone (tests, temporary runs
// made only for the fuel-model table): it then has no overlays in any draw order to remove.

#include <string>
#include <vector>

class CQNL4Doc;
class CThemeLegendData;
class CQuenlor2WorkArea;
class CTheme;
class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;
class CWVLegendData;

class RunDocumentLink {
public:
    virtual ~RunDocumentLink() = default;

    // Overlays of a run leave the document (draw order, legends); the run deletes them afterwards.
    virtual void DeleteWindVectorTheme(CQNL4Doc& document, CWindVectorTheme* theme) = 0;
    virtual void RemoveWindVectorThemeFromDisplay(CQNL4Doc& document, CWindVectorTheme* theme) = 0;
    virtual void DeleteVectorTheme(CQNL4Doc& document, CVectorTheme* theme) = 0;
    virtual void DeleteContourTheme(CQNL4Doc& document, CContourTheme* theme) = 0;

    // Removes and frees the area's first cell rectangle of the theme.
    virtual void RemoveThemeRect(CQuenlor2WorkArea& area, const CTheme* theme) = 0;
    // The distinct fuel-model numbers found in the area's cells, ascending.
    virtual std::vector<int> GetAreaFuelModels(const CQuenlor2WorkArea& area) = 0;

    // Map and tree, for the removal of a run's gridded wind outputs.
    virtual CTheme* GetVisibleTheme(CQNL4Doc& document) = 0;
    virtual CTheme* GetThemeByType(CQNL4Doc& document, int layerType) = 0;
    virtual void SetVisibleTheme(CQNL4Doc& document, CTheme* theme) = 0;
    virtual void RedrawMap(CQNL4Doc& document) = 0;
    // Deletes the child items of the run's tree item that show one of the themes.
    virtual void DeleteThemeChildItems(CQNL4Doc& document, void* runItem,
                                       const std::vector<const CTheme*>& themes) = 0;

    // Launching and collecting a run. Every call below is made on the UI thread; each is pure so
    // that a link cannot leave one out and silently answer as a document without a landscape.

    // The landscape file path and the cell size of its header.
    virtual std::string GetLandscapeFile(CQNL4Doc& document) = 0;
    // The landscape's projection (WKT); empty without one.
    virtual std::string GetLandscapeProjection(CQNL4Doc& document) = 0;
    virtual double GetLandscapeResolution(CQNL4Doc& document) = 0;
    // Cell sizes of the first theme that is not of layer type 10; 1 and 1 without a landscape.
    virtual void FindLandscapeCellSize(CQNL4Doc& document, double& x, double& y) = 0;
    // True for the document's first area (the whole landscape).
    virtual bool IsDefaultAnalysisArea(CQNL4Doc& document, const CQuenlor2WorkArea& area) = 0;
    // The area's edges; false when they are not known.
    virtual bool GetAnalysisAreaBounds(const CQuenlor2WorkArea& area, double& east, double& west,
                                       double& north, double& south) = 0;
    // Enters the theme's cell rectangle in the area.
    virtual void AddThemeRect(CQuenlor2WorkArea& area, CTheme* theme) = 0;
    // A new legend of the theme over the area (the theme is in the area already); values, when
    // given, are the theme's whole grid. Null leaves the run to make a plain one.
    virtual CThemeLegendData* CreateThemeLegendData(CQuenlor2WorkArea& area, CTheme* theme,
                                                    const float* values) = 0;
    // A run's wind-vector overlay joins the draw order with its own legend; the run keeps it.
    virtual void AddWindVectorThemeToDisplay(CQNL4Doc& document, CWindVectorTheme* theme) = 0;
    // The legend of a wind-vector overlay; null when it has none.
    virtual const CWVLegendData* GetWindVectorLegend(CQNL4Doc& document, const CWindVectorTheme* theme) = 0;
    // A run's vector overlay joins the draw order; the run keeps it.
    virtual void AddVectorThemeToDisplay(CQNL4Doc& document, CVectorTheme* theme) = 0;
    // A run's contour overlay joins the draw order; the run keeps it.
    virtual void AddContourToDisplay(CQNL4Doc& document, CContourTheme* theme) = 0;
    // Project tree: the output child items of a run's item, and the item of one overlay.
    virtual void DeleteRunOutputChildItems(CQNL4Doc& document, void* runItem) = 0;
    virtual void DeleteOverlayChildItem(CQNL4Doc& document, void* runItem, const void* overlay) = 0;
    virtual void UpdateAllViews(CQNL4Doc& document, int hint) = 0;
    // Hides the overlays of every other run before a launch.
    virtual void ClearOtherRunsDisplayFlags(CQNL4Doc& document, const void* run) = 0;
};

// The process-wide link; null until the document module installs one.
RunDocumentLink* GetRunDocumentLink();
void SetRunDocumentLink(RunDocumentLink* link);
