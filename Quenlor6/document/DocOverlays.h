#pragma once
// What the document needs of its overlays (vector, contour and wind-vector themes and the
// wind-vector legends): deleting, drawing and building legends. Kept in one place so the overlay
// classes can be wired in without touching the document's logic.

#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/VectorTheme.h"

class Canvas;
class CQNL4Doc;
class CQuenlor2WorkArea;
class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;
class CWVLegendData;
class LcpRuleClause;
struct CVectorThemeItem;

void DeleteOverlay(CVectorTheme* theme);
void DeleteOverlay(CContourTheme* theme);
void DeleteOverlay(CWindVectorTheme* theme);
void DeleteWindVectorLegendData(CWVLegendData* legend);
const CWindVectorTheme* GetWindVectorLegendOwner(const CWVLegendData* legend);

// Draws one draw-order item when its overlay is visible.
void DrawOverlayItem(const CVectorThemeItem& item, Canvas& canvas, CQNL4Doc& document,
                     CQuenlor2WorkArea& area, double west, double north, double east, double south,
                     const ClientRect& clientRect);

// Styles of new overlays from the application's preferences: vector themes, and the contours of a
// grid layer type.
VectorThemeStyle GetDocVectorThemeStyle();
ContourStyle GetDocContourStyle(int layerType);

// The wind-vector legend of a theme from the application's preferences; null when it cannot be made.
CWVLegendData* BuildWindVectorLegend(CWindVectorTheme* theme);

// Fills a vector clause's polygon cache from its vector theme (one ring per shape part).
void FillClausePolygonCache(LcpRuleClause& clause);
