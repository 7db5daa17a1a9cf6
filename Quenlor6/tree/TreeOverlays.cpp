// Names and display flags of the overlays, as the project tree shows them.
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/tree/TreeModel.h"

// Each function reads the overlay's fields when called, so a later change of name or visibility
// shows at the next synchronisation. Nothing is captured, so the result can be copied freely; the
// pointer passed in must not be null.
OverlayInfo OverlayInfo::FromOverlayClasses() {
    OverlayInfo info;
    info.vectorName = [](const CVectorTheme* theme) { return theme->Name; };
    info.vectorShown = [](const CVectorTheme* theme) { return theme->Visible != 0; };
    info.contourName = [](const CContourTheme* theme) { return theme->Name; };
    info.contourShown = [](const CContourTheme* theme) { return theme->Visible != 0; };
    info.windVectorName = [](const CWindVectorTheme* theme) { return theme->Name; };
    info.windVectorShown = [](const CWindVectorTheme* theme) { return theme->Visible; };
    return info;
}
