// Every command a user can reach does something: the program starts on the sample landscape, a
// basic run is made through its sheet, then every enabled item of the project's menus, the main
// toolbar, each project-tree pop-up and the map's pop-ups is chosen in turn. Each must open a
// window, change the project or the view, or speak through the Ui (message, question, file
// dialog, shell open, program start). Modal dialogs are closed as a user would close them.
// Which items are enabled comes from the program itself, so windows built later join the walk.

#include "FlameLengthRun.h"
#include "PolygonTheme.h"

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/WeatherToolLaunch.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/commands/ui/CreateRasterThemeDialog.h"
#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/RunOutputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "tests/support/ProjectWindow.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::Send;

// Hands the event straight to the window's handler, with no real pointer involved. A double click
// sets neither button flag, as only the two plain press types are compared.
void Mouse(wxWindow* window, wxEventType type, const wxPoint& point) {
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(window);
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN;
    window->GetEventHandler()->ProcessEvent(event);
}

// Closes every modal dialog it finds as the user's Cancel would, remembering their titles; during
// a launch it presses the progress dialog's "Ok" once the run has ended.
class ModalCloser : public wxTimer {
public:
    // Titles in the order of closing. Try empties the list before a command and takes the first
    // title as that command's effect.
    std::vector<std::string> closed;
    // Set while the test fills in and launches a run, so that the timer leaves the run sheet open
    // until its own OK is sent.
    bool keepSheet = false;

    // Timer events also arrive inside a dialog's modal loop, which is what lets a command blocked
    // in ShowModal return without a user.
    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* progress = dynamic_cast<CUPDialog*>(window); progress && progress->IsShown()) {
                // The label is checked so that a run still in progress is not cancelled through
                // the same button.
                wxButton* button = progress->GetCancelButton();
                if (button->GetLabel() == "Ok" && button->IsEnabled())
                    Send(button, wxEVT_BUTTON, button->GetId());
                continue;
            }
            // These two get a Cancel button event instead of EndModal, so their own handlers close
            // them. They are not entered in closed.
            if (dynamic_cast<CEditorDialog*>(window) || dynamic_cast<CWXSEditDialog*>(window)) {
                if (window->IsShown())
                    Send(window, wxEVT_BUTTON, wxID_CANCEL);
                continue;
            }
            auto* dialog = dynamic_cast<wxDialog*>(window);
            // Dialogs that are not modal stay open here; Try can then see them as new windows, and
            // Tidy closes them.
            if (!dialog || !dialog->IsModal())
                continue;
            if (keepSheet && dynamic_cast<CRunSheet*>(dialog))
                continue;
            closed.push_back(dialog->GetTitle().utf8_string());
            dialog->EndModal(wxID_CANCEL);
            // One dialog is ended per tick, and the walk over the window list stops there because
            // closing can change that list. A dialog beneath it is met on a later tick.
            return;
        }
    }
};

// A menu item as the program offers it: where it stands, its label, id and state.
struct Entry {
    // The path of menu titles down to the item, joined with " > " for submenus.
    std::string where;
    std::string label;
    int id = 0;
    bool enabled = false;
    // Stays false for an item that cannot carry a tick.
    bool checked = false;
};

// Flattens the menu depth first: a submenu's title becomes part of where and gives no entry of its
// own. States are read as they stand, so callers run UpdateUI on the menu first.
std::vector<Entry> ReadMenu(wxMenu& menu, const std::string& where) {
    std::vector<Entry> entries;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string label = item->GetItemLabelText().utf8_string();
        if (wxMenu* sub = item->GetSubMenu()) {
            auto inner = ReadMenu(*sub, where + " > " + label);
            entries.insert(entries.end(), inner.begin(), inner.end());
            continue;
        }
        entries.push_back(
            {where, label, item->GetId(), item->IsEnabled(), item->IsCheckable() && item->IsChecked()});
    }
    return entries;
}

// The program is started once and shared by all tests of the suite, so each test has to leave the
// sample project open and active, and put back any program-wide hook or setting it changed.
class CommandWalkTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-walk", 1));
        SizeMainWindow(1500, 1000);
    }

    static void TearDownTestSuite() {
        // The hooks outlive the fixture objects, so they are emptied before the program stops.
        SetRunSheetShownHandler(nullptr);
        TreePopupHook = nullptr;
        CMapView::PopupHook = nullptr;
        Stop();
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FindActiveProject());
        // Every 40 ms the closer looks for dialogs. Without it the first modal dialog would hold
        // the test forever.
        closer.Start(40);
    }

    void TearDown() override { closer.Stop(); }

    // What the user can see of the program's state; a command that changes none of it, opens no
    // window and says nothing through the Ui did nothing.
    std::string Fingerprint() const {
        std::ostringstream out;
        CMainFrame* frame = app->GetMainFrame();
        // The history position is included next to its size, since stepping back through the views
        // moves the position and leaves the size alone.
        out << project->IsModified() << '|' << doc->ZoomFactor << '|' << map->ToolMode << '|'
            << map->ScaleDenominator << '|' << map->GetViewStart().x << ',' << map->GetViewStart().y << '|'
            << map->TrackerActive << '|' << doc->VisibleTheme << '|' << doc->ActiveArea << '|'
            << doc->GridThemes.size() << '|' << doc->VectorThemes.size() << '|' << doc->ContourThemes.size()
            << '|' << doc->WindVectorThemes.size() << '|' << doc->AnalysisAreas.size() << '|'
            << doc->ShapeCount << '|' << doc->CurrentShape.size() << '|' << doc->MeasurePoints.size() << '|'
            << doc->ViewHistory.size() << '|'
            << std::distance(doc->ViewHistory.begin(), doc->ViewHistoryCurrent) << '|';
        // The item pointers are written in drawing order, so moving a theme up or down shows
        // although the counts stay the same.
        for (const CVectorThemeItem* item : doc->DrawOrder)
            out << item << ',';
        // The number of runs in each area shows a run that was added or deleted.
        for (const CQuenlor2WorkArea* area : doc->AnalysisAreas)
            out << area->Runs.size() << ',';
        out << '|' << (frame->GetToolBar() && frame->GetToolBar()->IsShown()) << '|'
            << (frame->GetStatusBar() && frame->GetStatusBar()->IsShown()) << '|' << frame->IsShaderBarShown()
            << '|' << app->GetDocManager()->GetDocuments().size() << '|';
        // Pointers rather than a count, so one window taking the place of another is noticed too.
        for (wxWindow* window : wxTopLevelWindows)
            if (window->IsShown())
                out << window << ',';
        return out.str();
    }

    // Windows are compared by identity. The result is a copy, so callers may close windows while
    // going through it.
    std::set<wxWindow*> ShownWindows() const {
        std::set<wxWindow*> shown;
        for (wxWindow* window : wxTopLevelWindows)
            if (window->IsShown())
                shown.insert(window);
        return shown;
    }

    // Back to the walk's project window alone: windows the command opened are closed, other
    // projects closed unsaved, the bars shown again, no area rectangle on the map.
    void Tidy(const std::set<wxWindow*>& before) {
        // The rectangle goes first, so the next command does not meet the map in area mode.
        map->TrackerActive = 0;
        // Only windows missing from the earlier set are closed, and the forced close cannot be
        // vetoed.
        for (wxWindow* window : ShownWindows())
            if (!before.count(window))
                window->Close(true);
        wxDocManager* manager = app->GetDocManager();
        // GetDocumentsVector returns a copy, so closing a document does not upset this loop.
        for (wxDocument* other : manager->GetDocumentsVector())
            if (other != project) {
                // Answers the save question a changed project may raise, so nothing is written to
                // disk.
                ui.messageAnswers.push_back(platform::MsgResult::No);
                manager->CloseDocument(other, true);
            }
        CMainFrame* frame = app->GetMainFrame();
        // The command toggles the bar, so it is sent only when the bar is hidden; sent blindly it
        // would hide a visible one.
        if (frame->GetToolBar() && !frame->GetToolBar()->IsShown())
            Send(frame, wxEVT_MENU, WxId(cmd::ViewToolbar));
        if (frame->GetStatusBar() && !frame->GetStatusBar()->IsShown())
            Send(frame, wxEVT_MENU, WxId(cmd::ViewStatusBar));
        if (!frame->IsShaderBarShown())
            frame->ToggleShaderBar();
        // A command may have opened or activated another project window, and later commands depend
        // on which one is active.
        if (child != app->GetMainFrame()->GetActiveChildFrame())
            child->Activate();
        // An answer that no question used up would otherwise answer a question of the next
        // command.
        ui.messageAnswers.clear();
        Pump(5);
    }

    struct Step {
        // Shown in the report, and also searched by Try for the ids of the commands that close or
        // exit.
        std::string name;
        std::function<void()> run;
        // Whether the item was ticked when the list was built. Walk accepts that such an item does
        // nothing.
        bool checked = false;
        // What the user does before choosing the item (opening the pop-up).
        std::function<void()> prepare;
    };

    // Runs a command and says whether anything came of it.
    std::string Try(const Step& step) {
        // Preparation comes before the snapshots below, so the mode change or pop-up it causes is
        // not mistaken for an effect of the command.
        if (step.prepare) {
            step.prepare();
            Pump(3);
        }
        const std::set<wxWindow*> before = ShownWindows();
        // A close or exit asks its save question first; Cancel keeps the program.
        project->Modify(step.name.find("#57602") != std::string::npos ||
                        step.name.find("#57665") != std::string::npos);
        if (project->IsModified())
            ui.messageAnswers.push_back(platform::MsgResult::Cancel);
        // Taken after the modified flag is set, so setting it does not count as a change.
        const std::string state = Fingerprint();
        // Calls recorded during preparation are dropped, leaving only those of the command itself.
        ui.Clear();
        closer.closed.clear();
        // A command that opens a modal dialog returns only after the closer has ended it. The
        // events pumped afterwards let queued work finish before the effect is judged.
        step.run();
        Pump(8);
        std::string effect;
        // A modal dialog is already gone by now and the set of windows may look untouched, so the
        // closer's list is asked first. The fingerprint comes last as the least telling answer.
        if (!closer.closed.empty())
            effect = "modal '" + closer.closed.front() + "'";
        else if (ShownWindows() != before)
            effect = "window";
        else if (!ui.Calls().empty())
            effect = "ui " + ui.Calls().front().kind + " '" + ui.Calls().front().text + "'";
        else if (Fingerprint() != state)
            effect = "state";
        // Runs after the effect is settled, as it closes the very windows that prove it.
        Tidy(before);
        return effect;
    }

    std::vector<Entry> MenuBarEntries(wxMenuBar* bar) {
        std::vector<Entry> entries;
        // A window without a menu bar simply offers no entries.
        if (!bar)
            return entries;
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            wxMenu* menu = bar->GetMenu(i);
            // Menu states are normally refreshed when a menu opens. None opens here, so the update
            // is asked for by hand, through the main window's handler for either bar.
            menu->UpdateUI(app->GetMainFrame()->GetEventHandler());
            const auto inner = ReadMenu(*menu, bar->GetMenuLabelText(i).utf8_string());
            entries.insert(entries.end(), inner.begin(), inner.end());
        }
        return entries;
    }

    // The pop-up the tree shows for an item, greyed as the program greys it.
    std::vector<Entry> TreePopup(const wxTreeItemId& item) {
        std::vector<Entry> entries;
        // The hook receives the finished menu and copies its entries out. It refers to locals of
        // this method, so it must be replaced before the method returns.
        TreePopupHook = [&](wxMenu& menu) {
            menu.UpdateUI(tree->GetEventHandler());
            entries = ReadMenu(menu, "tree '" + tree->GetItemText(item).utf8_string() + "'");
        };
        OpenTreePopup(item);
        // An empty function instead of null, so that a hook is still in place when the walk's
        // preparation opens the pop-up again.
        TreePopupHook = [](wxMenu&) {};
        return entries;
    }

    void OpenTreePopup(const wxTreeItemId& item) {
        // GetBoundingRect fails for an item that is scrolled out of view, so the item is brought
        // into view and the events pumped first.
        tree->EnsureVisible(item);
        Pump(2);
        wxRect label;
        // Without a rectangle no request is sent, and TreePopup then returns an empty list.
        if (!tree->GetBoundingRect(item, label, true))
            return;
        // Context menu events carry screen coordinates. Three pixels in from the label's corner
        // still hits the item.
        wxContextMenuEvent request(wxEVT_CONTEXT_MENU, tree->GetId(),
                                   tree->ClientToScreen(label.GetPosition() + wxPoint(3, 3)));
        request.SetEventObject(tree);
        tree->GetEventHandler()->ProcessEvent(request);
    }

    // Every item of the tree by its path of labels, parents first.
    void CollectTreeItems(const wxTreeItemId& item, const std::vector<std::string>& path,
                          std::vector<std::vector<std::string>>& paths) {
        // Each level extends its own copy of the path, so siblings do not see each other's labels.
        std::vector<std::string> here = path;
        here.push_back(tree->GetItemText(item).utf8_string());
        paths.push_back(here);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
             c = tree->GetNextChild(item, cookie))
            CollectTreeItems(c, here, paths);
    }

    // Looks the item up afresh from its labels, because a command may rebuild the tree and leave
    // stored item ids stale. Among siblings with the same label the first is taken; an invalid id
    // means the path no longer exists.
    wxTreeItemId FindTreeItem(const std::vector<std::string>& path) {
        wxTreeItemId item = tree->GetRootItem();
        if (!item.IsOk() || path.empty() || tree->GetItemText(item).utf8_string() != path[0])
            return {};
        for (size_t i = 1; i < path.size(); ++i) {
            // Opens each level on the way down, so that the item found can be scrolled into view.
            tree->Expand(item);
            wxTreeItemIdValue cookie;
            wxTreeItemId found;
            for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk() && !found.IsOk();
                 c = tree->GetNextChild(item, cookie))
                if (tree->GetItemText(c).utf8_string() == path[i])
                    found = c;
            if (!found.IsOk())
                return {};
            item = found;
        }
        return item;
    }

    // The map's point pop-up at the middle of the map, greyed as the program greys it.
    std::vector<Entry> MapPopup(int tool, bool rightDouble, bool tracker) {
        std::vector<Entry> entries;
        // Works as the tree's hook does: it reads the menu into a local and is swapped for an
        // empty function before returning.
        CMapView::PopupHook = [&](CMapView& view, int, wxMenu& menu, const wxPoint&) {
            menu.UpdateUI(view.GetEventHandler());
            entries = ReadMenu(menu, "map");
        };
        OpenMapPopup(tool, rightDouble, tracker);
        CMapView::PopupHook = [](CMapView&, int, wxMenu&, const wxPoint&) {};
        return entries;
    }

    void OpenMapPopup(int tool, bool rightDouble, bool tracker) {
        const wxPoint middle(map->GetClientSize().GetWidth() / 2, map->GetClientSize().GetHeight() / 2);
        map->ToolMode = tool;
        if (tracker)
            map->StartAreaTracker();
        // The shapes pop-up needs a shape under the pointer. One is placed only when there is
        // none, so repeated preparation does not pile up points.
        if (tool == toolmode::CreatePoints && doc->ShapeCount == 0)
            Mouse(map, wxEVT_LEFT_DOWN, middle);
        Mouse(map, rightDouble ? wxEVT_RIGHT_DCLICK : wxEVT_RIGHT_DOWN, middle);
    }

    // Walks the items, each twice at most: an item that did nothing is tried again after all
    // others, when the program's state has moved on (a zoom factor chosen again, say).
    void Walk(const std::vector<Step>& steps, std::vector<std::string>& silent, int& walked) {
        // Points into steps, which must therefore stay unchanged until the second round is over.
        std::vector<const Step*> again;
        // QUENLOR_WALK_LOG=1 lists each item with what came of it.
        const bool log = std::getenv("QUENLOR_WALK_LOG") != nullptr;
        for (const Step& step : steps) {
            // Counts items, not attempts: the second round does not add to it.
            ++walked;
            const std::string effect = Try(step);
            if (log)
                std::printf("%s -> %s\n", step.name.c_str(), effect.empty() ? "(nothing)" : effect.c_str());
            if (effect.empty())
                again.push_back(&step);
        }
        // If zoom factor 2 was in effect at first, choosing it did nothing; by now another factor
        // has been chosen, and the same item changes the view.
        for (const Step* step : again) {
            // A mode or factor already ticked is in effect: choosing it again shows nothing new.
            if (Try(*step).empty() && !step->checked)
                silent.push_back(step->name);
        }
    }

    ModalCloser closer;
};

// Ends in "#" and the id given by SystemCommandId, the form in which Try looks for the close and
// exit commands.
std::string Name(const Entry& entry) {
    return entry.where + ": " + entry.label + " #" + std::to_string(SystemCommandId(entry.id));
}

} // namespace

TEST_F(CommandWalkTest, CreateRasterThemeDialogOffersTheNumericFieldsAndNamesTheTheme) {
    const std::string shp = root + "/stands.shp";
    WritePolygonTheme(shp, doc->Header);
    CVectorTheme theme;
    theme.Name = "Stands";
    theme.SourcePath = shp;
    CCreateRasterThemeDlg dialog(app->GetMainFrame(), &theme);
    ASSERT_EQ(dialog.FieldList()->GetCount(), 1u);
    EXPECT_EQ(dialog.FieldList()->GetString(0).utf8_string(), "FM");
    EXPECT_TRUE(dialog.NameEdit()->GetValue().empty());
    // Typed text is there to show that choosing a field replaces it with theme name, underscore
    // and field name.
    dialog.NameEdit()->SetValue("typed");
    dialog.SelectField(0);
    EXPECT_EQ(dialog.NameEdit()->GetValue().utf8_string(), "Stands_FM");
    // A null theme is allowed and gives an empty field list.
    CCreateRasterThemeDlg empty(app->GetMainFrame(), nullptr);
    EXPECT_EQ(empty.FieldList()->GetCount(), 0u);
}

TEST_F(CommandWalkTest, EveryEnabledCommandDoesSomething) {
    // A basic run made through its sheet, launched on the real engine, and a polygon theme.
    closer.keepSheet = true;
    bool launched = false;
    bool sheetSeen = false;
    // The handler is called when a run sheet is shown. sheetSeen limits the work below to the
    // first call.
    SetRunSheetShownHandler([&](CRunSheet& sheet) {
        if (sheetSeen)
            return;
        sheetSeen = true;
        // The work is queued, so it runs once the handler has returned and events are processed
        // again.
        sheet.CallAfter([&] {
            flamerun::ChooseSampleInputs(ui, root, sheet.inputsPage);
            // A failed ASSERT leaves only this lambda. launched then stays false, and the check
            // after the pumping ends the test.
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
            for (int box : {OutFlameLength, OutSpreadVectors}) {
                wxCheckBox* check = sheet.outputsPage->boxes[box];
                if (check && check->IsEnabled()) {
                    // SetValue sends no event, so the checkbox event is sent by hand for the page
                    // to take note.
                    check->SetValue(true);
                    Send(check, wxEVT_CHECKBOX, check->GetId(), 1);
                }
            }
            // Launch comes before OK. The closer confirms the progress dialog once the run has
            // ended.
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            launched = true;
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });
    Send(child, wxEVT_MENU, WxId(doccmd::NewQuenlorRun));
    Pump(20);
    SetRunSheetShownHandler(nullptr);
    // From here on a run sheet opened by a command is closed like any other modal dialog.
    closer.keepSheet = false;
    ASSERT_TRUE(launched) << "the run sheet did not open";
    ASSERT_EQ(doc->ActiveArea->Runs.size(), 1u);
    EXPECT_NE(doc->ActiveArea->Runs.front()->FindTheme(11), nullptr) << "the run made no flame length";

    const std::string shp = root + "/stands.shp";
    WritePolygonTheme(shp, doc->Header);
    // Queues the answer for the file dialog that the next command opens.
    ui.pathLists.push_back({shp});
    Send(child, wxEVT_MENU, WxId(doccmd::NewVectorTheme));
    Pump(10);
    ASSERT_EQ(doc->VectorThemes.size(), 1u);
    ui.Clear();
    map->FullView();
    Pump();

    std::vector<std::string> silent;
    int walked = 0;

    // The project's menus, then those of the main window's own menu (shown without a project)
    // that the project's lack.
    std::vector<Step> steps;
    std::set<int> inProjectMenus;
    for (const Entry& entry : MenuBarEntries(child->GetMenuBar())) {
        // Greyed items are entered too, so a command the project greys is not tried through the
        // main window's menu instead.
        inProjectMenus.insert(entry.id);
        if (!entry.enabled)
            continue;
        // The id is copied into the lambda because entry is gone by the time the step runs.
        steps.push_back(
            {Name(entry), [this, id = entry.id] { Send(child, wxEVT_MENU, id); }, entry.checked, {}});
    }
    for (const Entry& entry : MenuBarEntries(app->GetMainFrame()->GetMenuBar())) {
        if (!entry.enabled || inProjectMenus.count(entry.id))
            continue;
        steps.push_back({"main window " + Name(entry),
                         [this, id = entry.id] { Send(app->GetMainFrame(), wxEVT_MENU, id); },
                         entry.checked,
                         {}});
    }
    Walk(steps, silent, walked);

    // The main toolbar, enabled as the idle update enables it.
    steps.clear();
    wxToolBar* toolbar = app->GetMainFrame()->GetToolBar();
    ASSERT_NE(toolbar, nullptr);
    for (int id : MainToolbarEntries) {
        if (id == 0)
            continue;
        // Asks the toolbar's handler for the button's state. If no handler sets one, the button
        // counts as enabled.
        wxUpdateUIEvent update(WxId(id));
        update.SetEventObject(toolbar);
        toolbar->GetEventHandler()->ProcessEvent(update);
        if (update.GetSetEnabled() && !update.GetEnabled())
            continue;
        const bool checked = update.GetSetChecked() && update.GetChecked();
        steps.push_back({"toolbar #" + std::to_string(id),
                         [toolbar, id] {
                             wxCommandEvent event(wxEVT_TOOL, WxId(id));
                             event.SetEventObject(toolbar);
                             toolbar->GetEventHandler()->ProcessEvent(event);
                         },
                         checked,
                         {}});
    }
    Walk(steps, silent, walked);

    // Each item's pop-up in the project tree.
    tree->ExpandAll();
    // Paths are gathered before any pop-up is read, and all pop-ups are read before any command is
    // chosen, since commands can alter the tree.
    std::vector<std::vector<std::string>> paths;
    CollectTreeItems(tree->GetRootItem(), {}, paths);
    steps.clear();
    for (const auto& path : paths) {
        const wxTreeItemId item = FindTreeItem(path);
        if (!item.IsOk())
            continue;
        for (const Entry& entry : TreePopup(item)) {
            if (!entry.enabled)
                continue;
            // The tick state is passed as false, so a tree command that does nothing twice is
            // always reported.
            steps.push_back({Name(entry), [this, id = entry.id] { Send(tree, wxEVT_MENU, id); }, false,
                             [this, path] {
                                 // An earlier command may have removed or renamed the item. The
                                 // pop-up is then left out and the command is sent all the same.
                                 const wxTreeItemId again = FindTreeItem(path);
                                 if (again.IsOk())
                                     OpenTreePopup(again);
                             }});
        }
    }
    Walk(steps, silent, walked);

    // The map's pop-ups: the point pop-up in identify mode, the area rectangle's, and the shapes
    // pop-up over a new shape.
    steps.clear();
    struct MapMenu {
        int tool;
        bool rightDouble;
        bool tracker;
    };
    for (const MapMenu& menu :
         {MapMenu{toolmode::Identify, false, false}, MapMenu{toolmode::Identify, false, true},
          MapMenu{toolmode::CreatePoints, true, false}}) {
        // Reading the pop-up already sets the tool mode, and the preparation sets it again before
        // each chosen item.
        for (const Entry& entry : MapPopup(menu.tool, menu.rightDouble, menu.tracker)) {
            if (!entry.enabled)
                continue;
            steps.push_back({Name(entry), [this, id = entry.id] { Send(map, wxEVT_MENU, id); }, false,
                             [this, menu] { OpenMapPopup(menu.tool, menu.rightDouble, menu.tracker); }});
        }
        // Takes the rectangle away, so the next pop-up is read without it.
        map->TrackerActive = 0;
    }
    map->ToolMode = toolmode::Identify;
    Walk(steps, silent, walked);
    map->ToolMode = toolmode::Identify;

    std::printf("Command walk: %d enabled items chosen\n", walked);
    // Guards against a walk that passes because the menus came up empty or mostly greyed.
    EXPECT_GT(walked, 60);
    // All silent items are collected into one message, so a single run shows the whole list.
    std::string list;
    for (const std::string& name : silent)
        list += "\n  " + name;
    EXPECT_TRUE(silent.empty()) << "enabled but silent:" << list;
    // The walk ends in the project it started with.
    EXPECT_EQ(app->GetMainFrame()->GetActiveChildFrame(), child);
}

TEST_F(CommandWalkTest, FileCloseClosesTheProjectWindowAfterTheSaveQuestion) {
    // A second project, changed: Cancel keeps it, No closes its window unsaved.
    Send(child, wxEVT_MENU, WxId(cmd::FileNew));
    Pump(10);
    CChildFrame* second = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, child);
    auto* secondProject = dynamic_cast<CQNL4WxDoc*>(second->GetDocument());
    ASSERT_NE(secondProject, nullptr);
    // Counted with the second project open, so it should hold after Cancel and drop by one after
    // No.
    const size_t projects = app->GetDocManager()->GetDocuments().size();
    // Only a changed project asks the save question this test answers.
    secondProject->Modify(true);
    ui.Clear();
    ui.messageAnswers = {platform::MsgResult::Cancel};
    Send(second, wxEVT_MENU, WxId(cmd::FileClose));
    Pump(10);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].rfind("Save changes to ", 0), 0u) << ui.Messages()[0];
    EXPECT_EQ(app->GetDocManager()->GetDocuments().size(), projects);

    ui.messageAnswers = {platform::MsgResult::No};
    Send(second, wxEVT_MENU, WxId(cmd::FileClose));
    Pump(20);
    // The Ui was not cleared in between, so the count covers the question answered with Cancel and
    // the one answered with No.
    EXPECT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(app->GetDocManager()->GetDocuments().size(), projects - 1);
    EXPECT_EQ(app->GetMainFrame()->GetActiveChildFrame(), child);
}

TEST_F(CommandWalkTest, SaveWaitsForTheProjectWriterAndPrintIsGreyed) {
    wxToolBar* toolbar = app->GetMainFrame()->GetToolBar();
    ASSERT_NE(toolbar, nullptr);
    const auto enabled = [toolbar](int id) {
        wxUpdateUIEvent update(WxId(id));
        update.SetEventObject(toolbar);
        toolbar->GetEventHandler()->ProcessEvent(update);
        return !update.GetSetEnabled() || update.GetEnabled();
    };
    // The writer is shared by the whole program. It is kept here and put back before the final
    // checks, so later tests find it again.
    const auto writer = CQNL4WxDoc::ProjectWriter;
    CQNL4WxDoc::ProjectWriter = nullptr;
    EXPECT_FALSE(enabled(cmd::FileSave));
    EXPECT_FALSE(enabled(cmd::FilePrint));

    // With a writer, Save of a project never saved asks for its file through the Ui.
    std::string written;
    // Records the path and reports success without writing a file.
    CQNL4WxDoc::ProjectWriter = [&written](CQNL4Doc&, const std::string& path) {
        written = path;
        return true;
    };
    EXPECT_TRUE(enabled(cmd::FileSave));
    // Marked as changed so that the cleared flag checked below can only come from the save.
    project->Modify(true);
    ui.Clear();
    ui.paths = {root + "/walked.qnl"};
    wxCommandEvent save(wxEVT_TOOL, WxId(cmd::FileSave));
    save.SetEventObject(toolbar);
    toolbar->GetEventHandler()->ProcessEvent(save);
    Pump(5);
    CQNL4WxDoc::ProjectWriter = writer;
    EXPECT_EQ(written, root + "/walked.qnl");
    EXPECT_FALSE(project->IsModified());
    EXPECT_EQ(project->GetFilename().utf8_string(), root + "/walked.qnl");
}

TEST_F(CommandWalkTest, DownloadToolsAreOfferedOnlyWhenTheirProgramIsThere) {
    const auto enabled = [this](int id) {
        wxUpdateUIEvent update(WxId(id));
        // The event comes from the menu that holds the item, as it would if wxWidgets refreshed
        // that menu itself. The item must therefore exist in the project's menu bar.
        update.SetEventObject(child->GetMenuBar()->FindItem(WxId(id))->GetMenu());
        app->GetMainFrame()->GetEventHandler()->ProcessEvent(update);
        return !update.GetSetEnabled() || update.GetEnabled();
    };
    const std::string tools = root + "/tools";
    fs::create_directories(tools);
    SetDownloadToolFolder(tools);
    // The folder exists but is still empty, so all three commands must be greyed.
    for (int id : {cmd::LaunchTerrafetch, cmd::LaunchTerrafetchLandscape, doccmd::Skyfetch})
        EXPECT_FALSE(enabled(id)) << id;
    for (const char* name : {"Terrafetch", "Skyfetch"}) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its permissions change.
        std::ofstream(tools + "/" + name) << "#!/bin/sh\n";
        fs::permissions(tools + "/" + name, fs::perms::owner_exec, fs::perm_options::add);
    }
    for (int id : {cmd::LaunchTerrafetch, cmd::LaunchTerrafetchLandscape, doccmd::Skyfetch})
        EXPECT_TRUE(enabled(id)) << id;
    ui.Clear();
    Send(child, wxEVT_MENU, WxId(cmd::LaunchTerrafetchLandscape));
    ASSERT_EQ(ui.Calls().size(), 1u);
    EXPECT_EQ(ui.Calls()[0].kind, "StartProgram");
    EXPECT_EQ(ui.Calls()[0].text, tools + "/Terrafetch");
    // The folder setting is program-wide, so it is pointed back at the program's own folder for
    // whatever runs next.
    SetDownloadToolFolder(platform::ProgramFolder());
}
