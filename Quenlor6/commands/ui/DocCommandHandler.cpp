/*
 * Connects a project window's menus, toolbar and tree to the document's command table.
 * InstallDocumentCommands registers the handlers once per process, then gives each window a
 * DocCommandHandler chained behind its document and, when it has a tree, a TreeBinding. A command
 * event becomes a DocCommandContext with the map, the tree and the focused item, and
 * ExecuteDocCommand runs it; update events pass through the table's rules to grey and tick items.
 * Tree clicks, edits and keys go to ProjectTreeActions, which reaches the surrounding windows
 * through WxTreeActionHost.
 */
#include "Quenlor6/commands/ui/DocCommandHandler.h"

#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommandWiring.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/commands/TreeActions.h"
#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/commands/ui/ContourCommand.h"
#include "Quenlor6/commands/ui/CreateRasterThemeDialog.h"
#include "Quenlor6/commands/ui/ThemeDialogCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/map/ui/MeasureDialog.h"
#include "Quenlor6/themes/ui/ContourDialogs.h"
#include "Quenlor6/tree/ui/QNL4View.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

std::function<void(wxMenu& menu)> TreePopupHook;

// One set of hooks for the process, made on first use. Callers get a reference and look the hook
// up at each call, so a hook installed later still takes effect.
DocCommandAppHooks& GetDocCommandAppHooks() {
    static DocCommandAppHooks hooks;
    return hooks;
}

namespace {

using namespace doccmd;

void ShowAppHelpTopic(int topic) {
    if (const auto& show = GetDocCommandAppHooks().ShowHelpTopic)
        show(topic);
}

// Without a hook the answer is 0, the value passed on to MakeDocCommandState.
int AppEnable3D() {
    const auto& enable3D = GetDocCommandAppHooks().Enable3D;
    return enable3D ? enable3D() : 0;
}

// Null when the document has no map view or one of another class, so callers test the result
// before using it.
CMapView* MapViewOf(CQNL4Doc& doc) {
    return dynamic_cast<CMapView*>(doc.GetMapView());
}

// The map view's own work behind the document's view commands.
void RegisterMapViewCommands() {
    // Each of these commands is one CMapView method without arguments. A new one of that shape
    // needs just a row here.
    static constexpr std::pair<int, void (CMapView::*)()> moves[] = {{FullView, &CMapView::FullView},
                                                                     {ZoomIn, &CMapView::ZoomIn},
                                                                     {ZoomOut, &CMapView::ZoomOut},
                                                                     {Back, &CMapView::OnBack},
                                                                     {Forward, &CMapView::OnForward}};
    for (const auto& entry : moves)
        RegisterDocCommand(entry.first, [move = entry.second](DocCommandContext& c) {
            if (CMapView* map = MapViewOf(c.Doc))
                (map->*move)();
        });
    RegisterDocCommand(NewAnalysisArea, [](DocCommandContext& c) {
        // Tracking starts only with both a map view and a loaded landscape; otherwise the command
        // does nothing.
        if (CMapView* map = MapViewOf(c.Doc); map && c.Doc.IsLandscapeLoaded())
            map->StartAreaTracker();
    });
    RegisterDocCommand(Measure, [](DocCommandContext& c) { ShowMeasureWindow(c.Doc); });
    // The point the map view's pop-up was opened on.
    RegisterDocCommand(PointAttributes, [](DocCommandContext& c) {
        if (CMapView* map = MapViewOf(c.Doc)) {
            // IdentifyPoint is in client pixels. It is converted when the command runs, so the
            // result follows the view's mapping at that moment.
            const dPoint point = map->ClientToWorld(map->IdentifyPoint.x, map->IdentifyPoint.y);
            OnPointAttributes(c.Doc, point.x, point.y);
        }
    });
    RegisterDocCommand(ContourProperties, [](DocCommandContext& c) {
        CContourPropertiesDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                                        *c.Caret->ContourTheme);
        dialog.ShowHelp = [](int topic) { ShowAppHelpTopic(topic); };
        // The follow-up steps come from the command's own table entry and run only after OK, so a
        // cancelled dialog triggers none of them.
        if (dialog.ShowModal() == wxID_OK)
            RunAfterSteps(c.Doc, FindDocCommand(ContourProperties)->Steps);
    });
}

// Handlers are registered for the process, not per window: they get their document from the
// context. The flag makes the second and later project windows skip the work.
void RegisterAllOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterStandardDocCommands();
    RegisterMapViewCommands();
    InstallContourCommands();
    InstallThemeDialogCommands();
    InstallCreateRasterThemeDialog();
}

// Every id the document answers: the table's and the tree pop-ups' extra items.
std::vector<int> DocumentCommandIds() {
    std::vector<int> ids;
    for (const DocCommandInfo& info : DocCommandTable())
        ids.push_back(info.Id);
    ids.push_back(WindVectorBringToTop);
    ids.push_back(AreaThemesItem);
    return ids;
}

CQNL4View* TreeOf(CQNL4WxDoc& doc) {
    return dynamic_cast<CQNL4View*>(doc.GetTreePane());
}

// The windows around the tree, for its actions.
class WxTreeActionHost : public TreeActionHost {
public:
    WxTreeActionHost(CQNL4View& treeView, CQNL4Doc& document) : view(treeView), doc(document) {}
    void FullView() override {
        if (CMapView* map = MapViewOf(doc))
            map->FullView();
    }
    // Sends the command as a menu event through the top window, so it takes the usual routing.
    // ProcessEvent is synchronous: the command has been handled when this returns. The event
    // object is a window, not a menu, so CommandLabel then looks for the text in the menu bar.
    void SendCommand(int id) override {
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        if (!top)
            return;
        wxCommandEvent command(wxEVT_MENU, WxId(id));
        command.SetEventObject(top);
        top->GetEventHandler()->ProcessEvent(command);
    }
    void ShowContextMenuAtCursor() override;
    void ShowRunSheet(CRun& run) override {
        if (const auto& show = GetDocDialogHooks().ShowRunSheet)
            show(run);
    }
    bool LegendShown() const override { return IsLegendWindowShown(doc); }
    // Mesh and texture again; the 3-D view keeps its orientation.
    void Rebuild3D() override {
        if (doc.Dialog3D)
            doc.Dialog3D->Rebuild();
    }
    // Set by TreeBinding, which builds the pop-up. While it is empty, a request for the context
    // menu is ignored.
    std::function<void(const wxPoint&)> showMenu;

private:
    CQNL4View& view;
    CQNL4Doc& doc;
};

void WxTreeActionHost::ShowContextMenuAtCursor() {
    // The position is in screen coordinates, as ShowContextMenu expects; that method converts it
    // for the hit test.
    if (showMenu)
        showMenu(wxGetMousePosition());
}

// The tree's side of the user's actions; lives as long as the tree control.
class TreeBinding {
public:
    // The actions receive the host by reference, so host must stay declared before actions:
    // members are built in order of declaration and destroyed in reverse.
    TreeBinding(CQNL4View& treeView, CQNL4WxDoc& document)
        : view(treeView), doc(document), host(treeView, document.Doc()),
          actions(treeView.Tree(), document.Doc(), host) {
        host.showMenu = [this](const wxPoint& screen) { ShowContextMenu(screen); };
        view.Bind(wxEVT_LEFT_DOWN, &TreeBinding::OnLeftDown, this);
        view.Bind(wxEVT_RIGHT_DOWN, &TreeBinding::OnRightDown, this);
        // The pop-up answers the window's context-menu request only: the tree's item-menu
        // event comes from the same click and showed it a second time.
        view.Bind(wxEVT_TREE_ITEM_ACTIVATED, &TreeBinding::OnActivated, this);
        view.Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &TreeBinding::OnBeginLabelEdit, this);
        view.Bind(wxEVT_TREE_END_LABEL_EDIT, &TreeBinding::OnEndLabelEdit, this);
        view.Bind(wxEVT_TREE_KEY_DOWN, &TreeBinding::OnKeyDown, this);
        // Help items are bound on the tree itself and answered by OnHelp, not by the document's
        // command table.
        for (const auto& [kind, items] : HelpItems())
            for (int id : items)
                view.Bind(wxEVT_MENU, &TreeBinding::OnHelp, this, WxId(id));
        view.Bind(wxEVT_UPDATE_UI, &TreeBinding::OnUpdateDeleteAllWindVectors, this,
                  WxId(DeleteAllWindVectors));
    }

    // The pop-up of the item under a screen point, greyed by the tree's rules.
    void ShowContextMenu(const wxPoint& screen) {
        int flags = 0;
        const wxTreeItemId id = view.HitTest(view.ScreenToClient(screen), flags);
        ProjectTree& tree = view.Tree();
        if (!id.IsOk()) {
            // A click on empty space clears the current item, so that it does not stay on the one
            // clicked before. An item without data also leaves it null, and no menu appears in
            // either case.
            tree.CurrentItem = nullptr;
            return;
        }
        CTreeItem* data = view.GetTreeItem(id);
        tree.CurrentItem = data;
        if (!data)
            return;
        const auto& items = TreePopup(data->Kind);
        if (items.empty())
            return;
        const std::set<int> greyed = actions.GreyedPopupCommands(id.GetID());
        wxMenu menu;
        for (const TreePopupItem& item : items) {
            // Command 0 in a pop-up table stands for a separator.
            if (item.Command == 0) {
                menu.AppendSeparator();
                continue;
            }
            menu.Append(WxId(item.Command), wxString::FromUTF8(item.Text));
            // An item counts as served in one of three ways: it is a help item, it is Save and a
            // project writer is installed, or the command table has a handler that is available.
            // It must also be absent from the greyed set, so a served command listed there is
            // still disabled.
            const bool served = IsHelpItem(item.Command) ||
                                (item.Command == FileSave && static_cast<bool>(CQNL4WxDoc::ProjectWriter)) ||
                                (IsDocCommandServed(item.Command) && IsDocCommandAvailable(item.Command));
            menu.Enable(WxId(item.Command), served && !greyed.count(item.Command));
        }
        // OnCommand and OnHelp work on the focused item, so the clicked item is selected before
        // the menu can send a command.
        view.SelectItem(id);
        if (TreePopupHook)
            TreePopupHook(menu);
        else
            view.PopupMenu(&menu, view.ScreenToClient(screen));
    }

    ProjectTreeActions& Actions() { return actions; }

private:
    static const std::map<int, std::vector<int>>& HelpItems() {
        static const std::map<int, std::vector<int>> items = {
            {0,
             {HelpProject, HelpLandscape, HelpAnalysisAreas, HelpArea, HelpRuns, HelpRun, HelpLandscapeTheme,
              HelpGridThemes, HelpVectorThemes, HelpGridTheme, HelpVectorTheme, HelpOutputTheme, HelpContours,
              HelpContour, HelpWindVectors, HelpWindVectorTheme, HelpTextOutput}}};
        return items;
    }
    static bool IsHelpItem(int id) {
        // All help ids are kept under key 0. at() throws if that key is removed, so the
        // constructor's loop and this lookup both depend on it.
        const auto& help = HelpItems().at(0);
        return std::find(help.begin(), help.end(), id) != help.end();
    }

    void OnLeftDown(wxMouseEvent& event) {
        // The control selects, expands or starts an edit first.
        event.Skip();
        const wxPoint point = event.GetPosition();
        // The hit test waits until the control has finished with the click. If the click expanded
        // or collapsed a branch, the test sees the new layout.
        view.CallAfter([this, point] {
            int flags = 0;
            const wxTreeItemId id = view.HitTest(point, flags);
            // Only the icon, the label and the state icon count as the item. A click on the expand
            // button or to the right of the label can still find an item, but onItem is then
            // false.
            const bool onItem = (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                          wxTREE_HITTEST_ONITEMSTATEICON)) != 0;
            actions.OnClick(id.IsOk() ? id.GetID() : nullptr, onItem, false);
        });
    }
    void OnRightDown(wxMouseEvent& event) {
        int flags = 0;
        const wxTreeItemId id = view.HitTest(event.GetPosition(), flags);
        // Unlike a left click, this runs at once, before the control's own handling, and always
        // reports a hit on the item. The item may be null on empty space. Skip afterwards lets the
        // normal right-click processing continue.
        actions.OnClick(id.IsOk() ? id.GetID() : nullptr, true, true);
        event.Skip();
    }
    void OnActivated(wxTreeEvent& event) {
        // When the actions do not take the double click, Skip leaves it to the control's default
        // behaviour.
        if (!actions.OnDoubleClick(event.GetItem().GetID()))
            event.Skip();
    }
    void OnBeginLabelEdit(wxTreeEvent& event) {
        if (!actions.OnBeginLabelEdit(event.GetItem().GetID()))
            event.Veto();
    }
    void OnEndLabelEdit(wxTreeEvent& event) {
        // An empty optional means the edit was cancelled. A label cleared and confirmed arrives as
        // an empty string, so the actions can tell the two apart.
        std::optional<std::string> text;
        if (!event.IsEditCancelled())
            text = event.GetLabel().utf8_string();
        actions.OnEndLabelEdit(event.GetItem().GetID(), text);
        // The actions set the item's text themselves (trimmed), or leave it.
        event.Veto();
    }
    void OnKeyDown(wxTreeEvent& event) {
        // Delete is consumed here. Other keys are skipped, so arrow keys and the control's other
        // shortcuts keep working.
        if (event.GetKeyCode() != WXK_DELETE) {
            event.Skip();
            return;
        }
        const wxTreeItemId caret = view.GetFocusedItem();
        if (caret.IsOk())
            actions.OnDeleteKey(caret.GetID());
    }
    void OnHelp(wxCommandEvent& event) {
        const wxTreeItemId caret = view.GetFocusedItem();
        // The actions work with system command ids, so the wx id is mapped back first. A topic of
        // 0 or less opens no help.
        const int topic =
            actions.HelpTopic(SystemCommandId(event.GetId()), caret.IsOk() ? caret.GetID() : nullptr);
        if (topic > 0)
            ShowAppHelpTopic(topic);
    }
    void OnUpdateDeleteAllWindVectors(wxUpdateUIEvent& event) {
        event.Enable(actions.CanDeleteAllWindVectors());
    }

    CQNL4View& view;
    CQNL4WxDoc& doc;
    WxTreeActionHost host;
    ProjectTreeActions actions;
};

// The menu text of a command, for messages; empty when no menu holds it.
std::string CommandLabel(const wxCommandEvent& event) {
    wxMenuItem* item = nullptr;
    if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject()))
        item = menu->FindItem(event.GetId());
    if (!item)
        if (auto* frame = dynamic_cast<wxFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
            if (wxMenuBar* bar = frame->GetMenuBar())
                item = bar->FindItem(event.GetId());
    return item ? item->GetItemLabelText().utf8_string() : std::string();
}

// The document's handler of its commands, chained behind the wx document.
class DocCommandHandler : public wxEvtHandler {
public:
    // Both events are bound for each id, so running a command and showing its state stay together.
    // Ids are bound in wx form, and the handlers turn them back with SystemCommandId.
    explicit DocCommandHandler(CQNL4WxDoc& document) : doc(document) {
        for (int id : DocumentCommandIds()) {
            Bind(wxEVT_MENU, &DocCommandHandler::OnCommand, this, WxId(id));
            Bind(wxEVT_UPDATE_UI, &DocCommandHandler::OnUpdate, this, WxId(id));
        }
    }

private:
    void OnCommand(wxCommandEvent& event) {
        const int id = SystemCommandId(event.GetId());
        CQNL4Doc& project = doc.Doc();
        // The context is built afresh for each command. Without a tree or a focused item its caret
        // members keep their defaults, so handlers that need an item must check for it.
        DocCommandContext context(project);
        context.Map = GetMapModeTarget(project);
        context.Operation = CommandLabel(event);
        if (CQNL4View* tree = TreeOf(doc)) {
            context.Tree = &tree->Tree();
            const wxTreeItemId caret = tree->GetFocusedItem();
            if (caret.IsOk()) {
                context.CaretItem = caret.GetID();
                context.Caret = tree->GetTreeItem(caret);
                context.CaretText = tree->GetItemText(caret).utf8_string();
            }
        }
        // A command the router does not take is skipped, so the search for a handler goes on.
        if (!ExecuteDocCommand(id, context))
            event.Skip();
    }

    void OnUpdate(wxUpdateUIEvent& event) {
        const int id = SystemCommandId(event.GetId());
        CQNL4Doc& project = doc.Doc();
        // The map may be missing; the state then counts the tool mode as Identify.
        MapModeTarget* map = GetMapModeTarget(project);
        const DocCommandState state =
            MakeDocCommandState(project, map ? map->GetToolMode() : toolmode::Identify,
                                IsLegendWindowShown(project), AppEnable3D());
        const CommandUpdate update = GetCommandUpdate(id, state);
        const bool served = IsDocCommandServed(id) && IsDocCommandAvailable(id);
        // Pop-up menus grey their own items; only a command that could do nothing there (no
        // window behind it, or the precondition of its handler unmet) is greyed here too.
        if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject()); menu && !menu->GetMenuBar()) {
            if (!served || (update.SetsEnabled && !update.Enabled))
                event.Enable(false);
            else
                event.Skip();
            return;
        }
        // The whole state, also for a command the project always takes: a tool greyed while no
        // project was open comes back with the next one.
        event.Enable(served && (!update.SetsEnabled || update.Enabled));
        // The tick is touched only for rules that set one, because wx expects Check on checkable
        // items alone.
        if (update.SetsCheck)
            event.Check(update.Checked);
    }

    CQNL4WxDoc& doc;
};

void AppendCommand(wxMenu* menu, int id) {
    // An id without a table entry adds no item and reports nothing, so a missing menu item can
    // mean a missing entry.
    const DocCommandInfo* info = FindDocCommand(id);
    if (!info)
        return;
    const wxString help = wxString::FromUTF8(PromptStatusText(*info));
    const wxString text = wxString::FromUTF8(info->MenuText);
    // wx fixes an item's kind when it is created. A new rule that sets a tick must be added here,
    // or its item is made as a plain one.
    const bool checkable = info->Rule == UpdateRule::ZoomFactor || info->Rule == UpdateRule::ModeTick ||
                           info->Rule == UpdateRule::LandscapeModeTick ||
                           info->Rule == UpdateRule::MeasureTick || info->Rule == UpdateRule::Legend;
    if (checkable)
        menu->AppendCheckItem(WxId(id), text, help);
    else
        menu->Append(WxId(id), text, help);
}

// An id of 0 becomes a separator. The caller owns the returned menu until it is attached to a menu
// bar or a parent menu, which then deletes it.
wxMenu* MenuOf(std::initializer_list<int> ids) {
    auto* menu = new wxMenu;
    for (int id : ids) {
        if (id == 0)
            menu->AppendSeparator();
        else
            AppendCommand(menu, id);
    }
    return menu;
}

// Follows the recent-file list while it exists: every window's menu shows the same list.
class RecentFilesMenu : public wxMenu {
public:
    // Registers with the file history for later changes, then fills in the names already known.
    // Without a document manager the menu stays empty.
    RecentFilesMenu() {
        if (wxDocManager* manager = wxDocManager::GetDocumentManager()) {
            manager->FileHistoryUseMenu(this);
            manager->FileHistoryAddFilesToMenu(this);
        }
    }
    // The history keeps a plain pointer to each registered menu, so a menu must leave it before it
    // goes. Manager and history are tested because the menu may be destroyed after them.
    ~RecentFilesMenu() override {
        if (wxDocManager* manager = wxDocManager::GetDocumentManager(); manager && manager->GetFileHistory())
            manager->FileHistoryRemoveMenu(this);
    }
};

} // namespace

// Makes a new menu at each call, since a wxMenu can have only one parent. The shared entries come
// from shared code, not from a shared object.
wxMenu* CreateRecentFilesMenu() {
    return new RecentFilesMenu;
}

wxMenu* CreatePreferencesMenu() {
    auto* preferences = new wxMenu;
    preferences->Append(WxId(cmd::EditPreferences), "Edit &Preferences", "Set Preferences");
    preferences->Append(WxId(cmd::SavePreferencesAs), "&Save As...", "Save Preferences As...");
    preferences->Append(WxId(cmd::LoadSavedPreferences), "&Saved Preferences",
                        "Load Previously Saved Preferences");
    preferences->Append(WxId(cmd::LoadDefaultPreferences), "&Default Preferences",
                        "Load Default Preferences");
    return preferences;
}

wxMenu* CreateHelpMenu() {
    auto* help = new wxMenu;
    help->Append(WxId(cmd::Help), "&Help");
    help->Append(WxId(cmd::AppAbout), "&About Quenlor...", "Display program information");
    return help;
}

// Commands in the document table go through AppendCommand or MenuOf and take their text from the
// table; cmd:: items have their text here. Each menu passes to the bar, and the caller owns the
// bar until a frame takes it.
wxMenuBar* CreateDocumentMenuBar() {
    auto* file = new wxMenu;
    file->Append(WxId(cmd::FileNew), "&New\tCtrl+N", "Create a new document");
    file->Append(WxId(cmd::FileOpen), "&Open...\tCtrl+O", "Open an existing document");
    file->Append(WxId(cmd::FileClose), "&Close", "Close the active document");
    file->Append(WxId(cmd::FileSave), "&Save\tCtrl+S", "Save the active document");
    file->Append(WxId(cmd::FileSaveAs), "Save &As...", "Save the active document with a new name");
    AppendCommand(file, SaveAndArchive);
    file->AppendSeparator();
    file->Append(WxId(cmd::ExtractArchive), "&Extract and Open Archive...");
    file->Append(WxId(cmd::CreateLandscapeFile), "Create &Landscape File...");
    file->Append(WxId(cmd::ConvertLcpToGeoTiff), "Convert LCP to &GeoTIFF");
    file->AppendSeparator();
    file->AppendSubMenu(CreateRecentFilesMenu(), "Recent &Files");
    file->AppendSeparator();
    file->Append(WxId(cmd::AppExit), "E&xit", "Quit the application; prompts to save documents");

    // The closing 0 puts a separator before the Zoom Factor submenu, which is added separately
    // because MenuOf builds flat lists.
    wxMenu* view = MenuOf({ViewLegend, FullView, ZoomIn, ZoomOut, 0});
    view->AppendSubMenu(MenuOf({ZoomFactor10, ZoomFactor20, ZoomFactor30, ZoomFactor40, ZoomFactor50}),
                        "Zoom &Factor");
    AppendCommand(view, View3D);
    view->AppendSeparator();
    AppendCommand(view, Back);
    AppendCommand(view, Forward);
    view->AppendSeparator();
    view->AppendCheckItem(WxId(cmd::ViewToolbar), "&Toolbar", "Show or hide the toolbar");
    view->AppendCheckItem(WxId(cmd::ViewStatusBar), "&Status Bar", "Show or hide the status bar");
    view->AppendCheckItem(WxId(cmd::ShaderBar), "Shader &Bar");

    wxMenu* landscape =
        MenuOf({OpenLandscape, EditLandscape, ReloadLandscape, SaveLandscape, LandscapeProperties});
    landscape->Append(WxId(cmd::LaunchTerrafetchLandscape), "&Terrafetch");
    wxMenu* theme = MenuOf({NewGridTheme, NewVectorTheme, ArrangeVectorThemes, Contour});
    wxMenu* area = MenuOf({NewAnalysisArea, 0, NewQuenlorRun, NewVantrelRun, NewSpatialZelomRun, ImportRun, 0,
                           CritiquePdf, CritiqueHtml});
    auto* options = new wxMenu;
    options->AppendSubMenu(
        MenuOf({SaveShapes, doccmd::ClearShapes, doccmd::DeleteCurrentShape, doccmd::DeleteLastShape}),
        "&Shape");
    options->AppendSubMenu(MenuOf({PointerZoomIn, PointerZoomOut, PointerPan, doccmd::CreatePoints,
                                   doccmd::CreateLines, doccmd::CreatePolygons, PointerIdentify, Measure}),
                           "&Pointer Mode");
    wxMenu* utilities = MenuOf({Skyfetch});
    utilities->Append(WxId(cmd::LaunchTerrafetch), "&Terrafetch");
    utilities->AppendSeparator();
    utilities->Append(WxId(cmd::ColorRamps), "&Color Ramps", "Manage Color Ramps");
    utilities->Append(WxId(cmd::PredefinedLegends), "Predefined &Legends",
                      "Create/Modify Predefined Legends");
    utilities->AppendSubMenu(CreatePreferencesMenu(), "&Preferences");
    utilities->Append(WxId(cmd::ConvertWtrWnd), "&WTR and WND to WXS",
                      "Convert Wtr and Wnd Files to Wxs Stream");
    wxMenu* help = CreateHelpMenu();

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(view, "&View");
    bar->Append(landscape, "&Landscape");
    bar->Append(theme, "&Theme");
    bar->Append(area, "&Analysis Area");
    bar->Append(options, "&Options");
    bar->Append(utilities, "&Utilities");
    bar->Append(help, "&Help");
    return bar;
}

void InstallDocumentCommands(CQNL4WxView* view) {
    // A null view or one without a project document gets no commands, and nothing is registered.
    CQNL4WxDoc* doc = view ? view->GetProjectDocument() : nullptr;
    if (!doc)
        return;
    RegisterAllOnce();
    // Chained behind the document: the wx document/view routing offers every menu and toolbar
    // command of the active project to it. The handler goes with the project window.
    auto* handler = new DocCommandHandler(*doc);
    // The chain is linked in both directions: the forward link lets events reach the handler, and
    // the backward link lets Unlink take it out again.
    doc->SetNextHandler(handler);
    handler->SetPreviousHandler(doc);
    wxWindow* frame = view->GetFrame();
    if (auto* child = dynamic_cast<wxFrame*>(frame))
        child->SetMenuBar(CreateDocumentMenuBar());
    // The tree is optional. Without it binding stays null, deleting it later is harmless, and the
    // context-menu event is not bound.
    auto* tree = dynamic_cast<CQNL4View*>(view->Tree);
    TreeBinding* binding = tree ? new TreeBinding(*tree, *doc) : nullptr;
    if (frame) {
        frame->Bind(wxEVT_DESTROY, [frame, handler, binding](wxWindowDestroyEvent& event) {
            event.Skip();
            // Destroy events of child windows travel up to the frame as well. Without this test,
            // the first child to go would delete the handler and the binding while the window is
            // still in use.
            if (event.GetWindow() != frame)
                return;
            // Leaves the chain before deletion, so the document keeps no pointer to a deleted
            // handler.
            handler->Unlink();
            delete handler;
            delete binding;
        });
    }
    if (tree) {
        // The child frame asks the tree for every context menu inside the project window.
        tree->Bind(wxEVT_CONTEXT_MENU, [binding](wxContextMenuEvent& event) {
            // A request from the keyboard carries no position, so the mouse position is used in
            // its place.
            binding->ShowContextMenu(event.GetPosition() == wxDefaultPosition ? wxGetMousePosition()
                                                                              : event.GetPosition());
        });
    }
}
