/*
 * Builds the application's main window and keeps it in step with the project in front. The
 * constructor makes only a bare frame; OnCreate then adds the background, bars and menus, binds
 * the command handlers and restores the saved placement. After that most state is pulled rather
 * than pushed: each idle event runs UpdateFrameState, which looks up the active project, lays out
 * the client area and refreshes the status panes and shader bar where they differ from what was
 * last shown. Closing is also shared with idle time, because OnClose puts a close off while modal
 * loops run and OnIdle asks for it again.
 */
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/landtools/ui/GenerateLcpDialog.h"

#include "Quenlor6/document/ProjectArchive.h"
#include "Quenlor6/document/ZipProgress.h"

#include "Quenlor6/app/ui/AppDialogs.h"
#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/commands/WeatherToolLaunch.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/document/ui/ProjectPanes.h"
#include "Quenlor6/preferences/ui/PredefinedLegendsDialog.h"
#include "Quenlor6/preferences/ui/PreferencesSheet.h"
#include "Quenlor6/themes/ui/ColorRampDialogs.h"
#include "Quenlor6/weather/ui/DialogWtrWndToWxs.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/wx/Termination.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace {

// Side in pixels of the square toolbar pictures, used both for the bitmap size set on the toolbar
// and for the substitute picture.
constexpr int ToolSize = 20;

// One toolbar button: its command id, its picture's file name without folder or extension, and a
// text that serves as both label and tooltip.
struct ToolInfo {
    int id;
    const char* picture;
    const char* tip;
};

// Looked up by id, so the order of the rows does not matter; the order on screen comes from
// MainToolbarEntries.
const ToolInfo Tools[] = {
    {WxId(cmd::FileNew), "new", "New"},
    {WxId(cmd::FileOpen), "open", "Open"},
    {WxId(cmd::FileSave), "save", "Save"},
    {WxId(cmd::FilePrint), "print", "Print"},
    {WxId(cmd::ZoomIn), "zoom-in", "Zoom In"},
    {WxId(cmd::ZoomOut), "zoom-out", "Zoom Out"},
    {WxId(cmd::PointerZoomIn), "pointer-zoom-in", "Zoom In Tool"},
    {WxId(cmd::PointerZoomOut), "pointer-zoom-out", "Zoom Out Tool"},
    {WxId(cmd::Pan), "pan", "Pan"},
    {WxId(cmd::Back), "back", "Back"},
    {WxId(cmd::Forward), "forward", "Forward"},
    {WxId(cmd::Identify), "identify", "Identify"},
    {WxId(cmd::CreatePoints), "create-points", "Create Points"},
    {WxId(cmd::CreateLines), "create-lines", "Create Lines"},
    {WxId(cmd::CreatePolygons), "create-polygons", "Create Polygons"},
    {WxId(cmd::Measure), "measure", "Measure"},
    {WxId(cmd::CritiqueHtml), "critique-html", "Landscape Critique (HTML)"},
    {WxId(cmd::CritiquePdf), "critique-pdf", "Landscape Critique (PDF)"},
    {WxId(cmd::Help), "help", "Help"},
};

// Linear search that returns a pointer into the static table, so the result stays valid for the
// whole run; null means the id has no row.
const ToolInfo* FindTool(int id) {
    for (const ToolInfo& tool : Tools)
        if (tool.id == id)
            return &tool;
    return nullptr;
}

// Turns a name such as "new" into the picture path "toolbar/new.png" and loads it. A picture that
// is missing or cannot be read gives a plain square instead, so the button still exists and its
// command can be used.
wxBitmap ToolPicture(const char* name) {
    wxImage image;
    const std::string path = wxGetApp().PicturePath(std::string("toolbar/") + name + ".png");
    // Tested first because wxImage reports an error to the user when asked to load a file that is
    // not there.
    if (platform::FileExists(path))
        image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    // Catches both cases: no file, and a file that did not decode as PNG.
    if (!image.IsOk()) {
        image.Create(ToolSize, ToolSize);
        image.SetRGB(wxRect(0, 0, ToolSize, ToolSize), 192, 192, 192);
    }
    return wxBitmap(image);
}

// Commands of other windows and dialogs that are not part of the program yet.
const int NotYetAvailable[] = {WxId(cmd::FilePrint)};

// The "Preferences" sheet over the application's records and background picture.
void ShowApplicationPreferences(wxWindow* frame) {
    CQNL4App& app = wxGetApp();
    // The lambda repaints the frame through the hooks, so the frame has to outlive the sheet.
    ShowPreferencesSheet(frame, app,
                         MakeBackgroundPictureHooks(app.BackgroundImage, [frame] { frame->Refresh(); }),
                         &app.Services, app.GLMajor, app.GLMinor);
}

// The document's commands on the toolbar; they need an open project.
const int ProjectCommands[] = {WxId(cmd::FileClose),     WxId(cmd::ZoomIn),         WxId(cmd::ZoomOut),
                               WxId(cmd::PointerZoomIn), WxId(cmd::PointerZoomOut), WxId(cmd::Pan),
                               WxId(cmd::Back),          WxId(cmd::Forward),        WxId(cmd::Identify),
                               WxId(cmd::CreatePoints),  WxId(cmd::CreateLines),    WxId(cmd::CreatePolygons),
                               WxId(cmd::Measure),       WxId(cmd::CritiqueHtml),   WxId(cmd::CritiquePdf)};

// The download tools' commands and the program each starts.
const std::pair<int, const char*> DownloadToolCommands[] = {
    {WxId(cmd::LaunchTerrafetch), "Terrafetch"},
    {WxId(cmd::LaunchTerrafetchLandscape), "Terrafetch"},
    {WxId(cmd::LaunchSkyfetch), "Skyfetch"}};

} // namespace

// Background -------------------------------------------------------------------------------

CMDIClientWnd::CMDIClientWnd(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    // wxAutoBufferedPaintDC in OnPaint requires this style. It also stops the system from erasing
    // the window first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CMDIClientWnd::OnPaint, this);
    // A stretched picture must be drawn again at the new size.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Without the full refresh only the newly uncovered strip might be repainted, leaving
        // parts of the picture at the old scale.
        Refresh();
        event.Skip();
    });
}

void CMDIClientWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const CQNL4App& app = wxGetApp();
    const uint32_t colour = app.BackgroundColor;
    // The colour is painted first in every case, so it shows when there is no picture and through
    // transparent parts of one.
    dc.SetBackground(wxBrush(wxColour(RedOf(colour), GreenOf(colour), BlueOf(colour))));
    dc.Clear();
    const wxSize size = GetClientSize();
    // A picture named in the preferences is loaded even when switched off; it shows only when on.
    if (app.UseBackgroundImage && app.BackgroundImage.IsOk() && size.GetWidth() > 0 && size.GetHeight() > 0) {
        // Width and height are scaled separately to fill the window, so the proportions of the
        // picture are not kept. The size test above is needed because wxImage cannot scale to a
        // zero width or height, which a window can have before its first layout.
        wxImage scaled = app.BackgroundImage.Scale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_HIGH);
        dc.DrawBitmap(wxBitmap(scaled), 0, 0);
    }
}

// Main frame -------------------------------------------------------------------------------

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, "Quenlor 6", wxDefaultPosition, wxSize(1440, 900),
                          wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU) {}

// Second stage of construction, which can report failure. It returns false when the client window,
// toolbar or status bar is missing, before any handler has been bound. The handlers come after the
// bars, and the placement comes last, when everything it has to lay out exists.
bool CMainFrame::OnCreate() {
    if (!GetClientWindow())
        return false;
    // A child of the frame, so wxWidgets deletes it together with the frame.
    background = new CMDIClientWnd(this);
    if (!CreateToolBar_() || !CreateStatusBar_())
        return false;
    CreateMenus();

    Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &CMainFrame::OnFileNew, this, WxId(cmd::FileNew));
    // A cancelled dialog yields no result, and then no document is opened.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (const auto built = ShowGenerateLcpDialog(this, ""))
                wxGetApp().OpenLandscapeInNewDocument(*built);
        },
        WxId(cmd::CreateLandscapeFile));
    Bind(wxEVT_MENU, &CMainFrame::OnFileOpen, this, WxId(cmd::FileOpen));
    Bind(wxEVT_MENU, &CMainFrame::OnFileClose, this, WxId(cmd::FileClose));
    Bind(wxEVT_MENU, &CMainFrame::OnFileSave, this, WxId(cmd::FileSave));
    Bind(wxEVT_MENU, &CMainFrame::OnFileSaveAs, this, WxId(cmd::FileSaveAs));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateFileSave, this, WxId(cmd::FileSave));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateFileSave, this, WxId(cmd::FileSaveAs));
    // Only the greying is bound in this loop; the menu handlers that start the tools are bound one
    // by one below.
    for (const auto& [id, program] : DownloadToolCommands)
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateDownloadTool, this, id);
    Bind(wxEVT_MENU, &CMainFrame::OnExtractArchive, this, WxId(cmd::ExtractArchive));
    // A single handler serves the whole block of recent-file ids. wxWidgets takes the last id as
    // inclusive, hence the minus one.
    Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, WxId(cmd::RecentFileFirst),
         WxId(cmd::RecentFileFirst) + cmd::RecentFileCount - 1);
    Bind(wxEVT_MENU, &CMainFrame::OnExit, this, WxId(cmd::AppExit));
    Bind(wxEVT_MENU, &CMainFrame::OnHelp, this, WxId(cmd::Help));
    Bind(wxEVT_MENU, &CMainFrame::OnHelpSuppressed, this, WxId(cmd::HelpIndex));
    Bind(wxEVT_MENU, &CMainFrame::OnHelpSuppressed, this, WxId(cmd::HelpFinder));
    Bind(wxEVT_MENU, &CMainFrame::OnHelpSuppressed, this, WxId(cmd::HelpUsing));
    Bind(wxEVT_MENU, &CMainFrame::OnLaunchTerrafetch, this, WxId(cmd::LaunchTerrafetch));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowConvertLcpToGeoTiff(this); },
        WxId(cmd::ConvertLcpToGeoTiff));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CQNL4App& app = wxGetApp();
            // The dialog reaches the application only through these two callbacks. They capture it
            // by reference, which holds because the dialog is local and ends before this handler
            // returns.
            CDialogWtrWndToWxs dialog(
                this,
                [&app](const std::string& wtr, const std::string& wnd, const std::string& wxs) {
                    return app.ConvertWtrWndToWxs(wtr, wnd, wxs, nullptr);
                },
                [&app](int topic) { app.ShowHelpTopic(topic); });
            dialog.ShowModal();
        },
        WxId(cmd::ConvertWtrWnd));
    Bind(wxEVT_MENU, &CMainFrame::OnLaunchTerrafetch, this, WxId(cmd::LaunchTerrafetchLandscape));
    Bind(wxEVT_MENU, &CMainFrame::OnLaunchSkyfetch, this, WxId(cmd::LaunchSkyfetch));
    Bind(wxEVT_MENU, &CMainFrame::OnShaderBar, this, WxId(cmd::ShaderBar));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateShaderBar, this, WxId(cmd::ShaderBar));
    Bind(wxEVT_MENU, &CMainFrame::OnViewToolbar, this, WxId(cmd::ViewToolbar));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewToolbar, this, WxId(cmd::ViewToolbar));
    Bind(wxEVT_MENU, &CMainFrame::OnViewStatusBar, this, WxId(cmd::ViewStatusBar));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewStatusBar, this, WxId(cmd::ViewStatusBar));
    Bind(wxEVT_MENU, &CMainFrame::OnSavePreferencesAs, this, WxId(cmd::SavePreferencesAs));
    Bind(wxEVT_MENU, &CMainFrame::OnLoadSavedPreferences, this, WxId(cmd::LoadSavedPreferences));
    Bind(wxEVT_MENU, &CMainFrame::OnLoadDefaultPreferences, this, WxId(cmd::LoadDefaultPreferences));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowApplicationPreferences(this); },
        WxId(cmd::EditPreferences));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowAboutBox(this); }, WxId(cmd::AppAbout));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            // The dialog gets the application's own ramps rather than those of a project.
            CColorRampsDialog dialog(this, wxGetApp().ColorRamps);
            dialog.ShowHelp = [](int topic) { wxGetApp().ShowHelpTopic(topic); };
            dialog.ShowModal();
        },
        WxId(cmd::ColorRamps));
    // Opened by the application, not a document: changes go into the lists at once.
    Bind(
        wxEVT_MENU,
        [](wxCommandEvent&) {
            CQNL4App& app = wxGetApp();
            CPredefinedLegendsDialog dialog(nullptr, app, GetLegendEditorLists());
            dialog.ShowModal();
        },
        WxId(cmd::PredefinedLegends));
    // These handlers decide only whether the commands are enabled, not what they do.
    for (int id : ProjectCommands)
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNeedsProject, this, id);
    // Bound after the project commands on purpose-neutral grounds: wxWidgets tries the latest
    // binding first, so an id placed in both lists would stay greyed even with a project open.
    for (int id : NotYetAvailable)
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNotYetAvailable, this, id);

    // The size is set before the layout so that the children are placed for the final size. The
    // explicit layout is still needed, since setting an unchanged size need not send a size event.
    RestoreWindowPlacement();
    LayoutClient();
    return true;
}

// Fills the toolbar from MainToolbarEntries and creates the shader bar along with it. A false
// result, also from the final Realize, makes OnCreate fail.
bool CMainFrame::CreateToolBar_() {
    toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, WxId(cmd::ViewToolbar));
    if (!toolBar)
        return false;
    toolBar->SetToolBitmapSize(wxSize(ToolSize, ToolSize));
    for (int id : MainToolbarEntries) {
        // Zero is not a command here but marks a gap between groups of buttons.
        if (id == 0) {
            toolBar->AddSeparator();
            continue;
        }
        // The result is used without a null test, so each nonzero entry of MainToolbarEntries must
        // have a row in Tools. Adding a button means adding to both.
        const ToolInfo* tool = FindTool(WxId(id));
        toolBar->AddTool(tool->id, tool->tip, ToolPicture(tool->picture), tool->tip);
    }
    // The shader bar is a row of its own below the toolbar: inside the toolbar it fell into
    // the overflow and vanished on windows narrower than both together.
    shaderBar = new CShaderBar(this);
    // wxWidgets needs this call after the last tool is added; before it the new tools need not
    // appear.
    return toolBar->Realize();
}

// Sizes the panes to their initial texts and records those texts in shownPanes, the copy that
// UpdateFrameState compares against.
bool CMainFrame::CreateStatusBar_() {
    wxStatusBar* bar = CreateStatusBar(StatusPaneCount, wxSTB_DEFAULT_STYLE, WxId(cmd::ViewStatusBar));
    if (!bar)
        return false;
    int widths[StatusPaneCount];
    // A negative width is a share of what is left, so pane 0 takes all the space the fixed panes
    // do not use.
    widths[0] = -1;
    for (int pane = 1; pane < StatusPaneCount; ++pane) {
        const wxString text = StatusPaneInitialText(pane);
        // The text's width plus 16 pixels of room: a text 40 pixels wide gives a pane of 56. The
        // width is not computed again later, so the initial text should be as wide as the values
        // that replace it.
        widths[pane] = bar->GetTextExtent(text).GetWidth() + 16;
        bar->SetStatusText(text, pane);
        // The placeholder gives way to the first computed text, even an empty one.
        shownPanes[pane] = StatusPaneInitialText(pane);
    }
    bar->SetStatusWidths(StatusPaneCount, widths);
    // Sends the help texts of menu items to pane 0, away from the computed panes.
    SetStatusBarPane(0);
    bar->SetStatusText("Ready", 0);
    return true;
}

// Builds the menus shown by the frame itself. Each menu is created with new and then owned by the
// menu bar or parent menu it is added to, and the frame owns the bar, so nothing is deleted here.
void CMainFrame::CreateMenus() {
    auto* file = new wxMenu;
    file->Append(WxId(cmd::FileNew), "&New\tCtrl+N", "Create a new document");
    file->Append(WxId(cmd::FileOpen), "&Open...\tCtrl+O", "Open an existing document");
    file->AppendSeparator();
    file->Append(WxId(cmd::ExtractArchive), "&Extract and Open Archive...");
    file->Append(WxId(cmd::CreateLandscapeFile), "Create &Landscape File...");
    file->Append(WxId(cmd::ConvertLcpToGeoTiff), "Convert LCP to &GeoTIFF");
    file->AppendSeparator();
    file->AppendSubMenu(CreateRecentFilesMenu(), "Recent &Files");
    file->AppendSeparator();
    file->Append(WxId(cmd::AppExit), "E&xit", "Quit the application; prompts to save documents");

    auto* view = new wxMenu;
    // The ticks of these three items are not set here. Their update handlers read them from the
    // actual visibility of the bars, so menu and window cannot disagree for long.
    view->AppendCheckItem(WxId(cmd::ViewToolbar), "&Toolbar", "Show or hide the toolbar");
    view->AppendCheckItem(WxId(cmd::ViewStatusBar), "&Status Bar", "Show or hide the status bar");
    view->AppendCheckItem(WxId(cmd::ShaderBar), "Shader &Bar");

    auto* tools = new wxMenu;
    tools->Append(WxId(cmd::LaunchTerrafetch), "&Terrafetch");
    tools->Append(WxId(cmd::LaunchSkyfetch), "&Skyfetch");
    tools->AppendSeparator();
    tools->Append(WxId(cmd::ColorRamps), "&Color Ramps", "Manage Color Ramps");
    tools->Append(WxId(cmd::PredefinedLegends), "Predefined &Legends", "Create/Modify Predefined Legends");
    tools->AppendSubMenu(CreatePreferencesMenu(), "&Preferences");
    tools->Append(WxId(cmd::ConvertWtrWnd), "&WTR and WND to WXS", "Convert Wtr and Wnd Files to Wxs Stream");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(view, "&View");
    bar->Append(tools, "&Tools");
    bar->Append(CreateHelpMenu(), "&Help");
    SetMenuBar(bar);
}

// Combines the saved placement with the current one and fits the result to the display's work
// area, so that a placement saved on another screen layout still gives a usable window. Only the
// rectangle is applied; ShowCmd is not acted on here.
void CMainFrame::RestoreWindowPlacement() {
    const wxRect current = GetRect();
    // The right and bottom edges of a WindowPlacement lie one past the last pixel, while GetRight
    // and GetBottom of wxRect give the last pixel itself. With left 100 and width 1440, GetRight
    // is 1539 and 1540 is stored; right minus left then gives 1440 again.
    const WindowPlacement currentPlacement{1, current.GetLeft(), current.GetTop(), current.GetRight() + 1,
                                           current.GetBottom() + 1};
    // GetFromWindow returns -1 for a window on no display; the max turns that into display 0.
    wxRect work =
        wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(this)))).GetClientArea();
    // With no usable client area reported, the full screen size stands in for it.
    if (work.IsEmpty())
        work = wxRect(0, 0, wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                      wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
    const ScreenRect workArea{work.GetLeft(), work.GetTop(), work.GetRight() + 1, work.GetBottom() + 1};
    CQNL4App& app = wxGetApp();
    const WindowPlacement applied = FitToWorkArea(
        RestoreMainWindowPlacement(app.MainWindowPlacement, currentPlacement, workArea), workArea);
    SetSize(applied.Left, applied.Top, applied.Right - applied.Left, applied.Bottom - applied.Top);
}

// Writes the frame's state and rectangle into the application's settings object, with the same
// one-past-the-end edges that RestoreWindowPlacement expects.
void CMainFrame::StoreWindowPlacement() {
    const wxRect rect = GetRect();
    WindowPlacement& placement = wxGetApp().MainWindowPlacement;
    // Minimised is tested before maximised, so a window that reports both counts as minimised: 2
    // is minimised, 3 maximised and 1 normal.
    placement.ShowCmd = IsIconized() ? 2 : IsMaximized() ? 3 : 1;
    // A maximised or minimised window keeps the normal rectangle it had.
    if (placement.ShowCmd == 1 || placement.Right <= placement.Left) {
        placement.Left = rect.GetLeft();
        placement.Top = rect.GetTop();
        placement.Right = rect.GetRight() + 1;
        placement.Bottom = rect.GetBottom() + 1;
    }
}

// Places the shader bar across the top and gives the rest to the client window and the background,
// which share one rectangle and are shown in turn. In a client area 800 high with a bar 30 high,
// both get top 30 and height 770. It is called from idle time too, so it must stay cheap and
// harmless to repeat.
void CMainFrame::LayoutClient() {
    wxWindow* client = GetClientWindow();
    const wxSize size = GetClientSize();
    int top = 0;
    if (shaderBar && shaderBar->IsShown()) {
        top = shaderBar->GetBestSize().GetHeight();
        shaderBar->SetSize(0, 0, size.GetWidth(), top);
    }
    // Kept at zero or more, since a very small window can be lower than the shader bar.
    const int height = std::max(size.GetHeight() - top, 0);
    if (client)
        client->SetSize(0, top, size.GetWidth(), height);
    if (!background)
        return;
    background->SetSize(0, top, size.GetWidth(), height);
    // On GTK the project windows are notebook pages; with none the background shows instead.
    const bool anyProject = GetActiveChild() != nullptr;
    // Visibility is changed only when it differs, so that repeated calls from idle time do not
    // cause needless redrawing.
    if (client && client->IsShown() != anyProject)
        client->Show(anyProject);
    if (background->IsShown() == anyProject)
        background->Show(!anyProject);
}

// The event is not passed on, because the base frame's own size handler would spread the client
// window over the whole area, including the shader bar's row.
void CMainFrame::OnSize(wxSizeEvent& event) {
    LayoutClient();
    event.Skip(false);
}

// Null when no window is active or when the active one is of another class.
CChildFrame* CMainFrame::GetActiveChildFrame() const {
    return dynamic_cast<CChildFrame*>(GetActiveChild());
}

// The active project is looked up anew on each call and never stored, so a closed project is not
// held on to. Callers must allow for null.
CQNL4WxDoc* CMainFrame::GetActiveProject() const {
    CChildFrame* child = GetActiveChildFrame();
    return child ? dynamic_cast<CQNL4WxDoc*>(child->GetDocument()) : nullptr;
}

// With no project all texts are empty, which makes UpdateFrameState clear the panes that showed
// the last project's values.
std::array<std::string, StatusPaneCount> CMainFrame::GetStatusPaneTexts() const {
    CQNL4WxDoc* project = GetActiveProject();
    if (!project)
        return {};
    return ComputeStatusPanes(&project->Doc(), project->GetMapPane());
}

// Brings the frame in line with the active project. It runs on each idle event, so the costly
// steps are guarded by comparison with the remembered state: shownPanes, activatedChild and
// reliefShown.
void CMainFrame::UpdateFrameState() {
    // Done here so that opening the first project or closing the last one swaps background and
    // client window without a notice of its own.
    LayoutClient();
    if (wxStatusBar* bar = GetStatusBar()) {
        const auto panes = GetStatusPaneTexts();
        // Starts at 1 because pane 0 belongs to the "Ready" text and the menu help.
        for (int pane = 1; pane < StatusPaneCount; ++pane) {
            // Before the window has its size (a start that waits for another instance's save runs
            // idle time under the waiting window) a pane has none: its text waits for it.
            wxRect field;
            if (!bar->GetFieldRect(pane, field) || field.width <= 0 || field.height <= 0)
                continue;
            // Writing only changed texts avoids redrawing the status bar on each idle event.
            if (panes[pane] != shownPanes[pane]) {
                bar->SetStatusText(wxString::FromUTF8(panes[pane]), pane);
                shownPanes[pane] = panes[pane];
            }
        }
    }
    if (shaderBar) {
        CQNL4WxDoc* project = GetActiveProject();
        // GTK tells a notebook page little about activation: a newly active project is bound
        // here as the child frame's activation would, loading its relief settings.
        CChildFrame* child = GetActiveChildFrame();
        // A snapshot of the document and its three relief values. Comparing it with reliefShown
        // finds a change made elsewhere: if the azimuth goes from 315 to 300, the bar is loaded
        // once, and at the next idle event the two are equal again.
        const ReliefShown relief =
            project ? ReliefShown{&project->Doc(), project->Doc().ReliefShading, project->Doc().ReliefAzimuth,
                                  project->Doc().ReliefIntensity}
                    : ReliefShown{};
        // Must come before activatedChild is updated below, or the change of window would go
        // unnoticed. With no project in front, every legend window found is hidden.
        if (child != activatedChild) {
            // Only the project in front shows its legend window; the others keep theirs hidden
            // until they come to the front again.
            if (wxDocManager* manager = GetDocumentManager())
                for (wxDocument* candidate : manager->GetDocumentsVector())
                    if (auto* other = dynamic_cast<CQNL4WxDoc*>(candidate))
                        if (auto* legend = dynamic_cast<LegendWindow*>(other->Doc().LegendDialog);
                            legend && legend->Dialog())
                            legend->Dialog()->Show(other == project &&
                                                   other->Doc().LegendPlacement.ShowCmd != 0);
        }
        // Loading the bar on every idle event would overwrite what the user is entering in it, so
        // it happens only for another window or changed relief values. The state is remembered
        // without a project too, so the next project to open counts as new.
        if (child != activatedChild || relief != reliefShown) {
            activatedChild = child;
            reliefShown = relief;
            if (project) {
                // The document is set first, as the exchange on the next line works on it.
                shaderBar->ShaderDocument = &project->Doc();
                shaderBar->DoDataExchange(false);
            }
        }
        if (project) {
            shaderBar->ShaderDocument = &project->Doc();
            // Checked on each idle event, since themes can come and go while the same project
            // stays in front.
            shaderBar->EnableControls(project->Doc().GetThemeByType(2) != nullptr);
        } else {
            shaderBar->EnableControls(false);
        }
    }
}

// Finishes a postponed close if there is one, and otherwise updates the frame.
void CMainFrame::OnIdle(wxIdleEvent& event) {
    // A close put off for modal windows, once their loops have returned (idle events come in
    // theirs and in yields too).
    if (closeWhenModalsEnd) {
        if (!platform::AtMainLoopLevel()) {
            platform::EndModalWindows(); // the next one out, once the one inside it returned
        } else {
            // Copied and cleared before Close, which runs OnClose at once. If the mark stayed set,
            // a close the user cancels would be asked again at the next idle event.
            const bool force = *closeWhenModalsEnd;
            closeWhenModalsEnd.reset();
            Close(force);
            return;
        }
    }
    UpdateFrameState();
    // Lets wxWidgets do its own idle work as well.
    event.Skip();
}

// Runs in up to two passes: with modal windows open it only ends them and records the wish to
// close; at main loop level it stores the placement, closes the documents and destroys the frame.
void CMainFrame::OnClose(wxCloseEvent& event) {
    // A window shown modally (a run sheet, a message, a file chooser) lives on the stack of the
    // code that showed it, which waits in its loop, as does work that yields to a progress window:
    // destroyed with this window they would be freed under that code. Such windows are ended
    // first, and the close asked again once the loops have returned.
    if (!platform::AtMainLoopLevel()) {
        platform::EndModalWindows();
        if (event.CanVeto())
            event.Veto();
        // Once a forced close has been asked, it stays forced: a later close that could be refused
        // does not weaken it. A first, ordinary request stores false, which still counts as a
        // pending close because the optional then holds a value.
        closeWhenModalsEnd = closeWhenModalsEnd.value_or(false) || !event.CanVeto();
        return;
    }
    // Kept even when closing is then cancelled.
    StoreWindowPlacement();
    if (wxDocManager* manager = GetDocumentManager()) {
        // Clear closes the documents one by one and returns false when one refuses. Under force it
        // does not give up, so Veto is reached only when the event allows it.
        if (!manager->Clear(!event.CanVeto() || CQNL4WxDoc::DiscardChangesOnClose)) {
            event.Veto();
            return;
        }
    }
    // For a top-level window this is a delayed deletion, so returning through the frame's handlers
    // is still valid.
    Destroy();
}

void CMainFrame::OnFileNew(wxCommandEvent&) {
    if (wxDocManager* manager = GetDocumentManager())
        manager->CreateDocument(wxString(), wxDOC_NEW);
}

void CMainFrame::OnFileOpen(wxCommandEvent&) {
    platform::FileRequest request;
    request.title = "Open";
    request.filter = "Quenlor Project Files (*.qnl)|*.qnl|All Files (*.*)|*.*||";
    request.defaultExt = "qnl";
    // No path means the chooser was cancelled, and nothing happens.
    if (const auto path = platform::GetUi().OpenFile(request))
        wxGetApp().OpenProjectFile(*path);
}

void CMainFrame::OnFileClose(wxCommandEvent&) {
    // The document asks its save question; No or a save closes the project window.
    CQNL4WxDoc* project = GetActiveProject();
    if (project && GetDocumentManager())
        GetDocumentManager()->CloseDocument(project);
}

void CMainFrame::OnFileSave(wxCommandEvent&) {
    if (CQNL4WxDoc* project = GetActiveProject())
        project->Save();
}

void CMainFrame::OnFileSaveAs(wxCommandEvent&) {
    if (CQNL4WxDoc* project = GetActiveProject())
        project->SaveAs();
}

void CMainFrame::OnUpdateFileSave(wxUpdateUIEvent& event) {
    // Greyed while the program has no project writer.
    event.Enable(GetActiveProject() != nullptr && static_cast<bool>(CQNL4WxDoc::ProjectWriter));
}

// Finds the program that belongs to the event's command and enables the command only while that
// program is present. Two commands share one program, so the search goes by id.
void CMainFrame::OnUpdateDownloadTool(wxUpdateUIEvent& event) {
    for (const auto& [id, program] : DownloadToolCommands)
        if (id == event.GetId())
            event.Enable(IsDownloadToolPresent(program));
}

// Asks for an archive and then a target folder, extracts, and opens the extracted project. Leaving
// either chooser without a choice ends it with nothing extracted.
void CMainFrame::OnExtractArchive(wxCommandEvent&) {
    platform::FileRequest request;
    request.title = "Open Quenlor2 Archive";
    request.filter = "Quenlor2 Archives (*.qza)|*.qza||";
    request.defaultExt = "qza";
    request.initialPath = ArchiveFolder;
    const auto archive = platform::GetUi().OpenFile(request);
    if (!archive)
        return;
    // Remembered as soon as an archive is picked, even if the folder choice is then cancelled. It
    // is the starting point for the folder chooser below and for the next archive.
    ArchiveFolder = platform::GetFolder(*archive);
    const auto folder =
        platform::GetUi().ChooseFolder("Select a Directory to Extract the Quenlor6 Project", ArchiveFolder);
    if (!folder || folder->empty() || !platform::FolderExists(*folder))
        return;
    ArchiveExtraction result;
    {
        // The inner block ends the busy cursor and the progress object before any message or
        // document window appears.
        wxBusyCursor wait;
        CZipProgressData progress;
        result = ExtractProjectArchive(*archive, *folder, &progress);
    }
    if (result.cancelled)
        platform::GetUi().Message("Extracting the archive " + *archive + " was cancelled.", "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    // Tested apart from cancellation: whatever the outcome, a project is opened exactly when the
    // extraction names one. The silent flag makes the document manager use this path without
    // asking for a file.
    if (!result.projectPath.empty() && GetDocumentManager())
        GetDocumentManager()->CreateDocument(wxString::FromUTF8(result.projectPath), wxDOC_SILENT);
}

void CMainFrame::OnRecentFile(wxCommandEvent& event) {
    wxDocManager* manager = GetDocumentManager();
    if (!manager || !manager->GetFileHistory())
        return;
    // The position in the history is the distance from the first id, so the first entry gives 0.
    // The check that follows covers an id beyond the entries now in the list.
    const size_t index = static_cast<size_t>(event.GetId() - WxId(cmd::RecentFileFirst));
    if (index >= manager->GetFileHistory()->GetCount())
        return;
    const wxString path = manager->GetFileHistory()->GetHistoryFile(index);
    wxGetApp().ProcessCommandLineFile(path.utf8_string());
}

void CMainFrame::OnExit(wxCommandEvent&) {
    // Goes through OnClose like the window's own close button, so the save questions and the
    // postponing for modal windows apply here too.
    Close();
}

void CMainFrame::OnHelp(wxCommandEvent&) {
    platform::ShellOpenOrSay(wxGetApp().HelpBaseUrl);
}

// Bound so that these help commands end here: the event is not skipped, so no further handler is
// tried.
void CMainFrame::OnHelpSuppressed(wxCommandEvent&) {}

void CMainFrame::OnLaunchTerrafetch(wxCommandEvent&) {
    // Started with an argument array; the command is greyed while the tool is missing.
    StartDownloadTool("Terrafetch");
}

void CMainFrame::OnLaunchSkyfetch(wxCommandEvent&) {
    StartDownloadTool("Skyfetch");
}

bool CMainFrame::IsShaderBarShown() const {
    return shaderBar && shaderBar->IsShown();
}

// Lays out again after the change because the client area has to give up or take back the bar's
// row; hiding a child sends the frame no size event.
void CMainFrame::ToggleShaderBar() {
    if (!shaderBar)
        return;
    shaderBar->Show(!shaderBar->IsShown());
    LayoutClient();
}

void CMainFrame::OnShaderBar(wxCommandEvent&) {
    ToggleShaderBar();
}

void CMainFrame::OnUpdateShaderBar(wxUpdateUIEvent& event) {
    event.Check(IsShaderBarShown());
}

void CMainFrame::OnViewToolbar(wxCommandEvent&) {
    if (toolBar) {
        toolBar->Show(!toolBar->IsShown());
        // Makes the frame work out its client area anew, which leads to OnSize and so to
        // LayoutClient.
        SendSizeEvent();
    }
}

void CMainFrame::OnUpdateViewToolbar(wxUpdateUIEvent& event) {
    event.Check(toolBar && toolBar->IsShown());
}

void CMainFrame::OnViewStatusBar(wxCommandEvent&) {
    if (wxStatusBar* bar = GetStatusBar()) {
        bar->Show(!bar->IsShown());
        SendSizeEvent();
    }
}

// Asks for the bar afresh each time and shows no tick when there is none.
void CMainFrame::OnUpdateViewStatusBar(wxUpdateUIEvent& event) {
    event.Check(GetStatusBar() && GetStatusBar()->IsShown());
}

void CMainFrame::OnSavePreferencesAs(wxCommandEvent&) {
    wxGetApp().OnSavePreferencesAs();
}

// The sheet opens only when the load reports success, so the user sees the values now in force.
// The repaint follows in either case.
void CMainFrame::OnLoadSavedPreferences(wxCommandEvent&) {
    if (wxGetApp().OnLoadSavedPreferences())
        ShowApplicationPreferences(this);
    Refresh();
}

void CMainFrame::OnLoadDefaultPreferences(wxCommandEvent&) {
    if (wxGetApp().OnLoadDefaultPreferences())
        ShowApplicationPreferences(this);
    Refresh();
}

// Shared by all ids in ProjectCommands; it follows the active project, so the commands turn grey
// when the last project closes.
void CMainFrame::OnUpdateNeedsProject(wxUpdateUIEvent& event) {
    event.Enable(GetActiveProject() != nullptr);
}

void CMainFrame::OnUpdateNotYetAvailable(wxUpdateUIEvent& event) {
    event.Enable(false);
}
