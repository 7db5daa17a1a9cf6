#pragma once
// What the document and its analysis areas need of runs. Kept in one place so the run object
// can be wired in without touching the document's logic.

#include <vector>

class CRun;
class CTheme;
class CThemeLegendData;

// Deletes a run with its outputs (the run takes its overlays out of the draw order itself).
void DeleteRunObject(CRun* run);
// The run's raster output themes, in output order.
std::vector<CTheme*> GetRunOutputThemes(const CRun* run);
// The run's legend of the theme: its output legends first, then its second legend list.
CThemeLegendData* FindRunLegend(const CRun* run, const CTheme* theme);
// Lets runs reach their document and area (overlays, rectangles, map); done once, by the
// first document.
void InstallRunDocumentLink();
