/*
 * Hosts one project's tree and map in a splitter and links the window to its project view.
 * CreateClient has to run after construction: it makes the panes and stores them in the view,
 * where the context menu finds the tree. Until then the splitter is null, and the width methods do
 * nothing or give 0. Activating the window also points the main frame's shader bar at this
 * project.
 */
#include "Quenlor6/app/ui/ChildFrame.h"

#include "Quenlor6/app/ui/FrameRules.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/document/ui/ProjectPanes.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/tree/ui/QNL4View.h"

#include <algorithm>

namespace {

TreePane* CreateTreePane(wxWindow* parent, CQNL4WxDoc* doc) {
    return new CQNL4View(parent, doc->Doc());
}

MapPane* CreateMapPane(wxWindow* parent, CQNL4WxDoc* doc) {
    return new CMapView(parent, doc->Doc());
}

} // namespace

CChildFrame::CChildFrame(CQNL4WxDoc* doc, CQNL4WxView* view, CMainFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName()), projectView(view) {
    Bind(wxEVT_ACTIVATE, &CChildFrame::OnActivate, this);
    Bind(wxEVT_CONTEXT_MENU, &CChildFrame::OnContextMenu, this);
}

// The view receives the panes only once both exist, so a failure leaves its Tree and Map pointers
// as they were.
bool CChildFrame::CreateClient() {
    auto* doc = projectView->GetProjectDocument();
    splitter = new wxSplitterWindow(this, WxId(cmd::SplitterWindow), wxDefaultPosition, wxDefaultSize,
                                    wxSP_3D | wxSP_LIVE_UPDATE);
    TreePane* tree = CreateTreePane(splitter, doc);
    if (!tree)
        return false;
    MapPane* map = CreateMapPane(splitter, doc);
    if (!map)
        return false;
    projectView->Tree = tree;
    projectView->Map = map;
    splitter->SetMinimumPaneSize(MinimumTreeWidth);
    // The tree keeps its width when the window grows; the map takes the rest.
    splitter->SetSashGravity(0.0);
    splitter->SplitVertically(tree->GetWindow(), map->GetWindow(), IdealTreeWidth);
    return true;
}

void CChildFrame::SetTreeWidth(int width) {
    if (!splitter)
        return;
    const int total = GetClientSize().GetWidth();
    const int left = std::max(width, 10);
    // A frame not laid out yet (a project being opened): the splitter applies the request once
    // it has its size.
    if (total <= left) {
        splitter->SetSashPosition(left);
        return;
    }
    // Keeps 10 pixels for the map. With a total of 1000 and a width of 995, right becomes 10 and
    // the sash is asked to go to 990.
    const int right = std::max(total - left, 10);
    splitter->SetSashPosition(std::max(10, total - right));
}

int CChildFrame::GetTreeWidth() const {
    return splitter ? splitter->GetSashPosition() : 0;
}

void CChildFrame::OnUpdateFrameTitle() {
    auto* doc = projectView ? projectView->GetProjectDocument() : nullptr;
    if (!doc)
        return;
    const CQNL4Doc& project = doc->Doc();
    const std::string caption = ChildFrameCaption(doc->GetUserReadableName().utf8_string(),
                                                  project.IsLandscapeLoaded(), project.LandscapeFile, 0);
    // The title is set only when it differs, which spares needless redraws on repeated calls.
    if (GetTitle() != wxString::FromUTF8(caption))
        SetTitle(wxString::FromUTF8(caption));
}

void CChildFrame::OnActivate(wxActivateEvent& event) {
    // Skipping lets wx's own document and MDI handling see the activation too.
    event.Skip();
    if (!event.GetActive() || !projectView)
        return;
    // The shader bar edits the relief settings of the project just activated.
    auto* mainFrame = dynamic_cast<CMainFrame*>(GetParent());
    auto* doc = projectView->GetProjectDocument();
    if (mainFrame && doc && mainFrame->GetShaderBar()) {
        // The document must be set before the exchange, so that the exchange works on the project
        // just activated.
        mainFrame->GetShaderBar()->ShaderDocument = &doc->Doc();
        mainFrame->GetShaderBar()->DoDataExchange(false);
    }
}

void CChildFrame::OnContextMenu(wxContextMenuEvent& event) {
    if (projectView && projectView->Tree)
        projectView->Tree->ShowContextMenu(projectView->Tree->GetWindow(), event.GetPosition());
    else
        event.Skip();
}
