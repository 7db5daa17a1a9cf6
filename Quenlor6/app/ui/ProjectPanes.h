#pragma once
// The two panes of a project window and what the frames need of them. The project tree and the
// map view implement these; CreateTreePane and CreateMapPane make the ones the child frame shows.

#include "Quenlor6/app/ui/FrameRules.h"
#include "Quenlor6/document/DocumentHost.h"

#include <wx/gdicmn.h>

class wxWindow;
class CQNL4WxDoc;

class TreePane : public TreeViewHost {
public:
    virtual wxWindow* GetWindow() = 0;
    // Every hint alike: add missing items, refresh texts.
    virtual void OnUpdate(int hint) = 0;
    virtual void ShowContextMenu(wxWindow* window, const wxPoint& screenPoint) {
        (void)window;
        (void)screenPoint;
    }
};

class MapPane : public MapViewHost, public MapStatusSource {
public:
    virtual wxWindow* GetWindow() = 0;
};

TreePane* CreateTreePane(wxWindow* parent, CQNL4WxDoc* doc);
MapPane* CreateMapPane(wxWindow* parent, CQNL4WxDoc* doc);
