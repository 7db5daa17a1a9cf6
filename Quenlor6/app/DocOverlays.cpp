// The overlay classes arrive with the overlay module; until then no overlay can be made, so the
// document's overlay lists stay empty and these have nothing to act on.
#include "Quenlor6/app/DocOverlays.h"

#include "Quenlor6/landscape/LcpRule.h"

void DeleteOverlay(CVectorTheme*) {}
void DeleteOverlay(CContourTheme*) {}
void DeleteOverlay(CWindVectorTheme*) {}
void DeleteWindVectorLegendData(CWVLegendData*) {}
const CWindVectorTheme* GetWindVectorLegendOwner(const CWVLegendData*) {
    return nullptr;
}

void DrawOverlayItem(const CVectorThemeItem&, Canvas&, CQNL4Doc&, CQuenlor2WorkArea&, double, double, double,
                     double, const ClientRect&) {}

CWVLegendData* BuildWindVectorLegend(CWindVectorTheme*) {
    return nullptr;
}

void FillClausePolygonCache(LcpRuleClause& clause) {
    clause.SetPolygonCache({});
}
