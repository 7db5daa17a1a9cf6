// Names and display flags of the overlays for the project tree. The overlay classes are not part
// of this library yet, so the tree shows them unnamed and hidden until they are wired in here.
#include "Quenlor6/app/TreeModel.h"

OverlayInfo OverlayInfo::FromOverlayClasses() {
    OverlayInfo info;
    info.vectorName = [](const CVectorTheme*) { return std::string(); };
    info.vectorShown = [](const CVectorTheme*) { return false; };
    info.contourName = [](const CContourTheme*) { return std::string(); };
    info.contourShown = [](const CContourTheme*) { return false; };
    info.windVectorName = [](const CWindVectorTheme*) { return std::string(); };
    info.windVectorShown = [](const CWindVectorTheme*) { return false; };
    return info;
}
