#pragma once
// What a run needs of its project document and analysis area. The run keeps plain pointers to
// both; the document module installs the implementation of this link, so the run module never
// depends on the document's headers. Without a link a run stands alone (tests, temporary runs
// made only for the fuel-model table): it then has no overlays in any draw order to remove.

#include <vector>

class CQNL4Doc;
class CQuenlor2WorkArea;
class CTheme;
class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;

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
};

// The process-wide link; null until the document module installs one.
RunDocumentLink* GetRunDocumentLink();
void SetRunDocumentLink(RunDocumentLink* link);
