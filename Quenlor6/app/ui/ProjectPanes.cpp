// The two panes of a project's child frame: the project tree and the map view.

#include "Quenlor6/app/ui/ProjectPanes.h"

#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/tree/ui/QNL4View.h"

TreePane* CreateTreePane(wxWindow* parent, CQNL4WxDoc* doc) {
    return new CQNL4View(parent, doc->Doc());
}

MapPane* CreateMapPane(wxWindow* parent, CQNL4WxDoc* doc) {
    return new CMapView(parent, doc->Doc());
}
