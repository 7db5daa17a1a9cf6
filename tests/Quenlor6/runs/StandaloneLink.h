#pragma once
// The launch and tree calls of a run's document link answered as a document without a landscape
// or tree would; fakes of these tests derive from it and override what they record.

#include "Quenlor6/runs/RunDocumentLink.h"

class StandaloneLink : public RunDocumentLink {
public:
    std::string GetLandscapeFile(CQNL4Doc&) override { return {}; }
    std::string GetLandscapeProjection(CQNL4Doc&) override { return {}; }
    double GetLandscapeResolution(CQNL4Doc&) override { return 0.0; }
    void FindLandscapeCellSize(CQNL4Doc&, double& x, double& y) override { x = y = 1.0; }
    bool IsDefaultAnalysisArea(CQNL4Doc&, const CQuenlor2WorkArea&) override { return true; }
    bool GetAnalysisAreaBounds(const CQuenlor2WorkArea&, double&, double&, double&, double&) override {
        return false;
    }
    void AddThemeRect(CQuenlor2WorkArea&, CTheme*) override {}
    CThemeLegendData* CreateThemeLegendData(CQuenlor2WorkArea&, CTheme*, const float*) override {
        return nullptr;
    }
    void AddWindVectorThemeToDisplay(CQNL4Doc&, CWindVectorTheme*) override {}
    const CWVLegendData* GetWindVectorLegend(CQNL4Doc&, const CWindVectorTheme*) override { return nullptr; }
    void AddVectorThemeToDisplay(CQNL4Doc&, CVectorTheme*) override {}
    void AddContourToDisplay(CQNL4Doc&, CContourTheme*) override {}
    void DeleteRunOutputChildItems(CQNL4Doc&, void*) override {}
    void DeleteOverlayChildItem(CQNL4Doc&, void*, const void*) override {}
    void UpdateAllViews(CQNL4Doc&, int) override {}
    void ClearOtherRunsDisplayFlags(CQNL4Doc&, const void*) override {}
};

// Hands the run the area's fuel models for the coverage checks; nothing else is asked of it.
class AreaLink : public StandaloneLink {
public:
    std::vector<int> models;
    explicit AreaLink(std::vector<int> m) : models(std::move(m)) { SetRunDocumentLink(this); }
    ~AreaLink() override { SetRunDocumentLink(nullptr); }
    void DeleteWindVectorTheme(CQNL4Doc&, CWindVectorTheme*) override {}
    void RemoveWindVectorThemeFromDisplay(CQNL4Doc&, CWindVectorTheme*) override {}
    void DeleteVectorTheme(CQNL4Doc&, CVectorTheme*) override {}
    void DeleteContourTheme(CQNL4Doc&, CContourTheme*) override {}
    void RemoveThemeRect(CQuenlor2WorkArea&, const CTheme*) override {}
    std::vector<int> GetAreaFuelModels(const CQuenlor2WorkArea&) override { return models; }
    CTheme* GetVisibleTheme(CQNL4Doc&) override { return nullptr; }
    CTheme* GetThemeByType(CQNL4Doc&, int) override { return nullptr; }
    void SetVisibleTheme(CQNL4Doc&, CTheme*) override {}
    void RedrawMap(CQNL4Doc&) override {}
    void DeleteThemeChildItems(CQNL4Doc&, void*, const std::vector<const CTheme*>&) override {}
};
