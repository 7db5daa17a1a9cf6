#pragma once
// The main window: toolbar with the shader bar beside it, the seven status panes, the tabbed
// project windows over a background, and the commands that work without a project.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/FrameRules.h"

#include <array>
#include <optional>
#include <string>

#include <wx/docmdi.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/weakref.h>

class CShaderBar;
class CQNL4Doc;
class CQNL4WxDoc;
class MapPane;
class wxToolBar;

// Paints the background colour, or the background picture stretched over the whole area, while
// no project window covers it.
class CMDIClientWnd : public wxPanel {
public:
    explicit CMDIClientWnd(wxWindow* parent);

private:
    void OnPaint(wxPaintEvent& event);
};

class CMainFrame : public wxDocMDIParentFrame {
public:
    CMainFrame(wxDocManager* manager);

    // Bars, menus, background and placement; false when a bar cannot be made.
    bool OnCreate();

    CShaderBar* GetShaderBar() const { return shaderBar; }
    CMDIClientWnd* GetBackground() const { return background; }
    wxToolBar* GetMainToolBar() const { return toolBar; }
    CChildFrame* GetActiveChildFrame() const;
    CQNL4WxDoc* GetActiveProject() const;

    // Runs the idle-time updates now (status panes, shader bar, background).
    void UpdateFrameState();
    std::array<std::string, StatusPaneCount> GetStatusPaneTexts() const;
    void StoreWindowPlacement();
    // Shows or hides the shader bar.
    void ToggleShaderBar();
    bool IsShaderBarShown() const;
    // The folder of the last archive opened with "Extract and Open Archive...".
    std::string ArchiveFolder;

private:
    bool CreateToolBar_();
    bool CreateStatusBar_();
    void CreateMenus();
    void RestoreWindowPlacement();
    void LayoutClient();

    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileClose(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);
    void OnUpdateFileSave(wxUpdateUIEvent& event);
    void OnUpdateDownloadTool(wxUpdateUIEvent& event);
    void OnExtractArchive(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnHelpSuppressed(wxCommandEvent& event);
    void OnLaunchTerrafetch(wxCommandEvent& event);
    void OnLaunchSkyfetch(wxCommandEvent& event);
    void OnShaderBar(wxCommandEvent& event);
    void OnUpdateShaderBar(wxUpdateUIEvent& event);
    void OnViewToolbar(wxCommandEvent& event);
    void OnUpdateViewToolbar(wxUpdateUIEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);
    void OnUpdateViewStatusBar(wxUpdateUIEvent& event);
    void OnSavePreferencesAs(wxCommandEvent& event);
    void OnLoadSavedPreferences(wxCommandEvent& event);
    void OnLoadDefaultPreferences(wxCommandEvent& event);
    void OnUpdateNeedsProject(wxUpdateUIEvent& event);
    void OnUpdateNotYetAvailable(wxUpdateUIEvent& event);

    CShaderBar* shaderBar = nullptr;
    wxToolBar* toolBar = nullptr;
    CMDIClientWnd* background = nullptr;
    std::array<std::string, StatusPaneCount> shownPanes;
    wxWeakRef<CChildFrame> activatedChild;
    // The relief settings the shader bar last took from its project, to see the project's own
    // change (an open finishing after its window was made) apart from the user's unapplied edits.
    struct ReliefShown {
        const void* document = nullptr;
        int shading = 0, azimuth = 0;
        float intensity = 0;
        bool operator==(const ReliefShown&) const = default;
    } reliefShown;
    // A close asked while modal windows were open, put off until their loops have returned; true
    // when it may not be refused.
    std::optional<bool> closeWhenModalsEnd;
};
