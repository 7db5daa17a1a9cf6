#pragma once
// What the point attributes window lists for one map point: a "Landscape" tab with every grid
// theme of the project and one tab per run of the analysis area, each row a theme name, its value
// at the point (or "N/A") and the units.

#include <string>
#include <vector>

class CQNL4Doc;
class CQuenlor2WorkArea;
class CRun;

struct PointAttributeRow {
    std::string theme;
    std::string value = "N/A";
    std::string units;
};

struct PointAttributeTab {
    std::string label;
    std::vector<PointAttributeRow> rows;
};

// The grid themes of the document, through the area's legends (a type's first legend serves every
// theme of that type).
std::vector<PointAttributeRow> LandscapePointRows(const CQNL4Doc& document, const CQuenlor2WorkArea* area,
                                                  double x, double y);
// A run's rows: fire-effects inputs, output themes, ideal landscape, fire-growth winds.
std::vector<PointAttributeRow> RunPointRows(const CQNL4Doc& document, const CRun& run, double x, double y);
// "Landscape" and one tab per run of the area, in the area's order; only "Landscape" without an area.
std::vector<PointAttributeTab> BuildPointTabs(const CQNL4Doc& document, const CQuenlor2WorkArea* area,
                                              double x, double y);
