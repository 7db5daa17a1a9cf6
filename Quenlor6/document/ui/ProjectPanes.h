#pragma once
// The two panes of a project window and what the frames need of them. The project tree and the
// map view implement the panes, the application's child frame the frame.

#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/MapStatusSource.h"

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

// The window a project view shows in.
class ProjectFrame {
public:
    virtual ~ProjectFrame() = default;
    // "project - landscape.lcp" as the caption.
    virtual void OnUpdateFrameTitle() = 0;
    // Width of the tree pane (the splitter's column 0); -1 when unknown.
    virtual int GetTreeWidth() const { return -1; }
    virtual void SetTreeWidth(int width) { (void)width; }
};
