#pragma once
// The document commands and openers served by the theme dialogs: vector theme properties (32827),
// the overlay draw order (32865), the statistics sheet and the point attributes window.

#include <string>
#include <vector>

class CQNL4Doc;
class CRun;
class CVectorTheme;

// Names of the draw-order entries, first entry first.
std::vector<std::string> DrawOrderNames(const CQNL4Doc& document);
// The run whose perimeter theme this is; null when no run of the document holds it.
CRun* FindPerimeterRun(const CQNL4Doc& document, const CVectorTheme* theme);
// The perimeters drawn by the theme's display mode, from the run's time step and burn periods.
void SelectRunPerimeters(CVectorTheme& theme, const CRun& run);

void InstallThemeDialogCommands();
