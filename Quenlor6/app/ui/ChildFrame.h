#pragma once
// One project window: the project tree on the left, the map on the right, the caption
// "project - landscape.lcp".

#include "Quenlor6/document/ui/ProjectPanes.h"

#include <wx/docmdi.h>
#include <wx/splitter.h>

class CQNL4WxDoc;
class CQNL4WxView;
class CMainFrame;

class CChildFrame : public wxDocMDIChildFrame, public ProjectFrame {
public:
    CChildFrame(CQNL4WxDoc* doc, CQNL4WxView* view, CMainFrame* parent);

    // Splitter and both panes; false when any of them cannot be made.
    bool CreateClient();
    // Column 0 to width, column 1 the rest, each at least 10 pixels.
    void SetTreeWidth(int width) override;
    int GetTreeWidth() const override;
    void OnUpdateFrameTitle() override;
    wxSplitterWindow* GetSplitter() const { return splitter; }

    static constexpr int IdealTreeWidth = 400;
    static constexpr int MinimumTreeWidth = 50;

private:
    void OnActivate(wxActivateEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    CQNL4WxView* projectView;
    wxSplitterWindow* splitter = nullptr;
};
