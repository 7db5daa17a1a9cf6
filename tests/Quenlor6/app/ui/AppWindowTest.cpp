// The main program in this process on a real (virtual) display: start with a landscape on the
// command line, the frames and bars, commands, closing projects, and exit writing the files.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/landtools/ui/GenerateLcpDialog.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <wx/checkbox.h>
#include <wx/spinbutt.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::SendMenu;

// Runs the real program once for the whole suite and drives it through menu commands, control
// events and simulated mouse input. The tests share one process and run in the order written, so
// the projects, relief settings and files that one leaves are what the next starts from. File
// pickers, messages and program launches go through ui, which records each call and answers
// pickers from the paths queued beforehand. A modal dialog is worked by a callback queued before
// the command that opens it, because the command does not return until the dialog ends. The exit
// test closes the main window, so it has to stay last.
class AppWindowTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() {
        // A temporary grid left by an earlier session, for start-up to clear.
        ASSERT_NO_FATAL_FAILURE(StartOn("quenlor6-app", [](const std::string& folder, std::string& error) {
            // The stream is a temporary, so the file is closed and on disk before the landscape is
            // made. It does not create folders, so temp must already exist when this callback
            // runs.
            std::ofstream(folder + "/temp/1.qnb") << "old grid";
            return SampleLandscape(3, "hills.lcp")(folder, error);
        }));
        Pump();
    }

    // Runs after the exit test has closed the main window and called OnExit, so Stop has to cope
    // with a program that is already shut down.
    static void TearDownTestSuite() { Stop(); }

    // Asks the program afresh on each call instead of keeping the pointer, since the main frame
    // becomes null once the exit test has closed it.
    static CMainFrame* Frame() { return app->GetMainFrame(); }
};

// Checks what start-up alone produces and changes nothing. It has to come first: later tests add
// projects, change the relief settings and close the project opened here.
TEST_F(AppWindowTest, StartOpensTheLandscapeInAProjectWindow) {
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsShown());
    // Nine characters are "Quenlor 6", so the rest of the title may vary without breaking the
    // test.
    EXPECT_EQ(Frame()->GetTitle().substr(0, 9), "Quenlor 6");
    EXPECT_TRUE(app->FirstInstance);
    EXPECT_FALSE(fs::exists(root + "/temp/1.qnb")); // the first instance cleans up old grids

    CChildFrame* child = Frame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    // A project that has not been saved is called Quenlor plus a number, followed here by the
    // landscape's file name. The question asked on closing it later uses the same "Quenlor1".
    EXPECT_EQ(child->GetTitle(), "Quenlor1 - hills.lcp");
    EXPECT_EQ(child->GetTreeWidth(), CChildFrame::IdealTreeWidth);
    EXPECT_EQ(child->GetSplitter()->GetMinimumPaneSize(), CChildFrame::MinimumTreeWidth);
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsLandscapeLoaded());
    EXPECT_EQ(doc->AnalysisAreas.size(), 1u);

    // Ten recent files, in an id range of their own.
    const wxFileHistory* history = app->GetDocManager()->GetFileHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->GetMaxFiles(), 10u);
    // wxFileHistory gives entry n the id base + n, so the command id RecentFileFirst itself opens
    // the newest file. The project menu test relies on this.
    EXPECT_EQ(history->GetBaseId(), WxId(cmd::RecentFileFirst));
}

TEST_F(AppWindowTest, ToolbarAndStatusBar) {
    wxToolBar* bar = Frame()->GetMainToolBar();
    ASSERT_NE(bar, nullptr);
    // Guards the loop below, which asks for positions 0 to 24. Further tools after these are
    // allowed.
    ASSERT_GE(bar->GetToolsCount(), 25u);
    for (size_t i = 0; i < 25; ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        // A zero in the table stands for a separator; other values are command ids, which WxId
        // turns into the ids the toolbar uses.
        if (MainToolbarEntries[i] == 0)
            EXPECT_TRUE(tool->IsSeparator()) << i;
        else
            EXPECT_EQ(tool->GetId(), WxId(MainToolbarEntries[i])) << i;
    }
    wxStatusBar* status = Frame()->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 7);

    // Called directly so that the panes hold the state of the project in front before they are
    // read.
    Frame()->UpdateFrameState();
    EXPECT_EQ(status->GetStatusText(1), "Map Mode: Identify");
    EXPECT_EQ(status->GetStatusText(2), "Entire Landscape (Default)");
    EXPECT_EQ(status->GetStatusText(3),
              wxString::FromUTF8(app->GetActiveDocument()->GetVisibleTheme()->Name));
    EXPECT_FALSE(status->GetStatusText(6).empty());
}

// Leaves the open project with relief on, azimuth 45 and intensity 1.5. Later tests that look at
// the azimuth set their own value or use a new project.
TEST_F(AppWindowTest, ShaderBarEditsTheActiveProject) {
    CShaderBar* bar = Frame()->GetShaderBar();
    ASSERT_NE(bar, nullptr);
    // Attaches the bar to the active project, which the ShaderDocument check below confirms; the
    // edits and the click that follow act on that document.
    Frame()->UpdateFrameState();
    CQNL4Doc* doc = app->GetActiveDocument();
    EXPECT_EQ(bar->ShaderDocument, doc);
    EXPECT_TRUE(bar->ReliefCheck->IsEnabled()); // the sample has an aspect layer
    // False copies from the document into the edits, so the two texts read next are the document's
    // values and not what the controls happened to hold.
    bar->DoDataExchange(false);
    EXPECT_EQ(bar->AzimuthEdit->GetValue(), "315");
    EXPECT_EQ(bar->IntensityEdit->GetValue(), "0.5");

    // ChangeValue sends no text event, so nothing reaches the document until the click below. The
    // azimuth is cut to a whole number, not rounded: "45.9" becomes 45, not 46.
    bar->AzimuthEdit->ChangeValue("45.9");
    bar->IntensityEdit->ChangeValue("1.5"); // outside the spin range, still applied
    bar->ReliefCheck->SetValue(true);
    // SetValue does not raise an event either, so the click is built by hand. Its handler applies
    // the whole bar, both edits included, not just the check box.
    wxCommandEvent click(wxEVT_CHECKBOX, WxId(cmd::ReliefCheck));
    click.SetEventObject(bar->ReliefCheck);
    bar->ReliefCheck->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(doc->ReliefShading, 1);
    EXPECT_EQ(doc->ReliefAzimuth, 45);
    EXPECT_FLOAT_EQ(doc->ReliefIntensity, 1.5f);

    ui.Clear();
    // Text that is not a number gives one message and leaves the document alone: the azimuth is
    // still the 45 applied above.
    bar->AzimuthEdit->ChangeValue("north");
    wxCommandEvent apply(wxEVT_BUTTON, WxId(cmd::ApplyButton));
    apply.SetEventObject(bar->ApplyButton);
    bar->ApplyButton->GetEventHandler()->ProcessEvent(apply);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(doc->ReliefAzimuth, 45);
}

TEST_F(AppWindowTest, ShaderBarCommandHidesAndShowsTheBar) {
    // The command is a toggle, so what each send should do depends on the bar being shown at the
    // start. Two sends put it back for the tests that follow.
    ASSERT_TRUE(Frame()->IsShaderBarShown());
    SendMenu(Frame(), WxId(cmd::ShaderBar));
    EXPECT_FALSE(Frame()->IsShaderBarShown());
    SendMenu(Frame(), WxId(cmd::ShaderBar));
    EXPECT_TRUE(Frame()->IsShaderBarShown());
}

TEST_F(AppWindowTest, DownloadToolsAndHelpGoThroughTheUi) {
    ui.Clear();
    SendMenu(Frame(), WxId(cmd::LaunchTerrafetch));
    SendMenu(Frame(), WxId(cmd::LaunchSkyfetch));
    SendMenu(Frame(), WxId(cmd::Help));
    const auto calls = ui.Calls();
    // Fatal on a wrong count, because the checks below index calls 0 to 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, "StartProgram");
    EXPECT_EQ(calls[0].text, platform::JoinPath(platform::ProgramFolder(), "Terrafetch"));
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(calls[1].text, platform::JoinPath(platform::ProgramFolder(), "Skyfetch"));
    EXPECT_EQ(calls[2].kind, "ShellOpen");
    // The help command opens the base address exactly as it stands, with no page added to it.
    EXPECT_EQ(calls[2].text, app->HelpBaseUrl);
}

// With a project open, the preferences commands, the weather conversion and the recent files
// stand on the project window's menu, and each opens its window from there.
TEST_F(AppWindowTest, TheApplicationCommandsAreOnTheProjectMenu) {
    CChildFrame* child = Frame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    wxMenuBar* bar = child->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // GetItemLabel returns the ampersand and any accelerator text as well, so these labels must
    // match in full.
    const std::pair<int, const char*> entries[] = {{cmd::SavePreferencesAs, "&Save As..."},
                                                   {cmd::LoadSavedPreferences, "&Saved Preferences"},
                                                   {cmd::LoadDefaultPreferences, "&Default Preferences"},
                                                   {cmd::ConvertWtrWnd, "&WTR and WND to WXS"},
                                                   {cmd::Help, "&Help"},
                                                   {cmd::AppAbout, "&About Quenlor..."}};
    for (const auto& [id, label] : entries) {
        wxMenuItem* item = bar->FindItem(WxId(id));
        ASSERT_NE(item, nullptr) << label;
        EXPECT_EQ(item->GetItemLabel().utf8_string(), label);
    }
    // One help menu, the same on both windows.
    EXPECT_EQ(bar->GetMenu(bar->FindMenu("Help"))->GetMenuItemCount(),
              Frame()->GetMenuBar()->GetMenu(Frame()->GetMenuBar()->FindMenu("Help"))->GetMenuItemCount());

    // Each as the project window's menu sends it.
    ui.Clear();
    // These three commands are expected to make exactly one ui call each: a save picker, an open
    // picker and a question. The converter sent afterwards must add none, which the count of 3
    // also checks.
    SendMenu(child, WxId(cmd::SavePreferencesAs));
    SendMenu(child, WxId(cmd::LoadSavedPreferences));
    SendMenu(child, WxId(cmd::LoadDefaultPreferences)); // asked first; No keeps everything
    bool converterShown = false;
    // Queued before the command is sent, since the converter is modal: SendMenu returns when the
    // dialog ends, and this callback, run by the dialog's own event loop, is what ends it. If no
    // modal dialog is up, converterShown stays false and the check below fails.
    wxTheApp->CallAfter([&converterShown] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                converterShown = dialog->GetTitle().Lower().Contains("wxs") ||
                                 dialog->GetTitle().Lower().Contains("convert");
                dialog->EndModal(wxID_CANCEL);
            }
    });
    SendMenu(child, WxId(cmd::ConvertWtrWnd));
    Pump();
    const auto calls = ui.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, "SaveFile");
    EXPECT_EQ(calls[0].text, "Quenlor2 Config File");
    EXPECT_EQ(calls[1].kind, "OpenFile");
    EXPECT_EQ(calls[1].text, "Quenlor2 Config File");
    EXPECT_EQ(calls[2].kind, "Message");
    EXPECT_EQ(calls[2].text, "Loading default preferences will overwrite any current preferences you have "
                             "defined. Continue?");
    EXPECT_TRUE(converterShown);

    // A project in the recent files opens from the project window's menu.
    const std::string project = root + "/recent.qnl";
    auto* wxDoc = dynamic_cast<CQNL4WxDoc*>(app->GetDocManager()->GetCurrentDocument());
    ASSERT_NE(wxDoc, nullptr);
    // A copy of the open project, which stays unnamed and modified for the tests after this one.
    ASSERT_TRUE(SaveProject(wxDoc->Doc(), project, nullptr));
    // Both the program's document and its wx wrapper keep a modified flag. They are set together
    // so that the test that closes all projects still gets its "Save changes to Quenlor1?"
    // question.
    wxDoc->Doc().SetModifiedFlag(true);
    wxDoc->Modify(true);
    // A saved project is a pair of files with the same base name, .qnl and .qzp, so both are
    // copied. copy_file throws if the source is missing or the target already exists.
    fs::copy_file(project, root + "/recent2.qnl");
    fs::copy_file(root + "/recent.qzp", root + "/recent2.qzp");
    // The newest entry goes to the front of the history, which puts recent2.qnl on the id
    // RecentFileFirst.
    app->GetDocManager()->AddFileToHistory(wxString::FromUTF8(root + "/recent2.qnl"));
    wxMenuItem* recent = bar->FindItem(WxId(cmd::RecentFileFirst));
    ASSERT_NE(recent, nullptr);
    EXPECT_NE(recent->GetItemLabel().Find("recent2.qnl"), wxNOT_FOUND);
    const size_t documents = app->GetDocManager()->GetDocumentsVector().size();
    SendMenu(child, WxId(cmd::RecentFileFirst));
    Pump();
    ASSERT_EQ(app->GetDocManager()->GetDocumentsVector().size(), documents + 1);
    // The document manager appends new documents, so the one just opened is at the back.
    wxDocument* opened = app->GetDocManager()->GetDocumentsVector().back();
    EXPECT_EQ(opened->GetFilename().utf8_string(), root + "/recent2.qnl");
    // Close settles the document but leaves its window; deleting the views removes the window and,
    // with the last view, the document. The pointer must not be used after that.
    opened->Close();
    opened->DeleteAllViews();
    Pump();
}

TEST_F(AppWindowTest, NewProjectsOpenAndCloseAndTheBackgroundShowsWhenNoneIsLeft) {
    // Starts with Quenlor1 as the one open project, so the new one makes two. With no landscape
    // its title is the bare project name.
    SendMenu(Frame(), WxId(cmd::FileNew));
    Pump();
    ASSERT_EQ(app->GetDocManager()->GetDocumentsVector().size(), 2u);
    CChildFrame* child = Frame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetTitle(), "Quenlor2");
    EXPECT_FALSE(app->GetActiveDocument()->IsLandscapeLoaded());
    Frame()->UpdateFrameState();
    EXPECT_FALSE(Frame()->GetShaderBar()->ReliefCheck->IsEnabled()); // no aspect layer
    EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(3), "");

    // Switching projects shows the relief settings of the one just activated.
    auto documents = app->GetDocManager()->GetDocumentsVector();
    auto* first = dynamic_cast<CQNL4WxDoc*>(documents[0]);
    ASSERT_NE(first, nullptr);
    // Written straight into the document, past the bar. 200 differs from the 45 set earlier and
    // from a new project's 315, so seeing it in the edit proves that activation reloaded the bar.
    first->Doc().ReliefAzimuth = 200;
    auto* firstChild = dynamic_cast<CChildFrame*>(first->GetFirstView()->GetFrame());
    ASSERT_NE(firstChild, nullptr);
    firstChild->Activate();
    Pump();
    EXPECT_EQ(Frame()->GetShaderBar()->ShaderDocument, &first->Doc());
    EXPECT_EQ(Frame()->GetShaderBar()->AzimuthEdit->GetValue(), "200");
    child->Activate();
    Pump();
    // The new project still has its own 315, so switching did not carry the other project's 200
    // across.
    EXPECT_EQ(Frame()->GetShaderBar()->AzimuthEdit->GetValue(), "315");

    child->Close();
    Pump();
    EXPECT_EQ(app->GetDocManager()->GetDocumentsVector().size(), 1u);
    EXPECT_FALSE(Frame()->GetBackground()->IsShown());

    // The landscape project is modified: the question is answered "No".
    ui.Clear();
    // False means the close is not forced: a modified project asks first and could refuse. A true
    // result shows that the "No" let it go without saving.
    ASSERT_TRUE(app->GetDocManager()->CloseDocuments(false));
    Pump();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Save changes to Quenlor1?"});
    EXPECT_TRUE(app->GetDocManager()->GetDocumentsVector().empty());
    Frame()->UpdateFrameState();
    EXPECT_TRUE(Frame()->GetBackground()->IsShown());
    EXPECT_FALSE(Frame()->GetClientWindow()->IsShown());
    EXPECT_FALSE(Frame()->GetShaderBar()->ReliefCheck->IsEnabled());
    // Panes 1 to 6 are cleared when no project is left. Pane 0 is left out of the check.
    for (int pane = 1; pane < 7; ++pane)
        EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(pane), "") << pane;
}

// Begins with no project open, as the test before closed them all, so the command has to work
// without a document. It ends with the rebuilt landscape's project in front.
TEST_F(AppWindowTest, LandscapeFileGenerationBuildsAndOpensTheLandscape) {
    // Command 32895: constants on a typed grid, Save As, and the new project shows it.
    const std::string built = root + "/built.lcp";
    // Shows that the callback got as far as the dialog. A failed assertion inside the lambda
    // returns from the lambda alone, not from the test.
    bool seen = false;
    wxTheApp->CallAfter([&] {
        auto* dialog = dynamic_cast<CGenerateLCPDialog*>(wxWindow::FindWindowById(225));
        ASSERT_NE(dialog, nullptr);
        seen = true;
        GenerateLcpModel& model = dialog->Model();
        // The grid definition can be typed once the first five layers are all constants, as no
        // grid file then fixes the extent. Before the loop it is locked, after it open.
        EXPECT_TRUE(model.gridDefinitionEditable == false);
        for (int i = 0; i < 5; ++i)
            model.SetConstant(i, true);
        EXPECT_TRUE(model.gridDefinitionEditable);
        // Five columns and four rows of 30 give a grid 150 wide and 120 high, reaching from
        // 500000, 4000000 to 500150, 4000120.
        model.values.grid.columns = 5;
        model.values.grid.rows = 4;
        model.values.grid.cellSize = 30;
        model.values.grid.lowerLeftX = 500000;
        model.values.grid.lowerLeftY = 4000000;
        // The values went straight into the model and not through the controls, so the dialog is
        // refreshed before it saves.
        dialog->Refresh();
        // Takes the path directly instead of asking a picker, and ends the modal dialog too:
        // nothing else in this callback closes it, and SendMenu returns after it has ended.
        dialog->SaveTo(built);
    });
    SendMenu(Frame(), WxId(cmd::CreateLandscapeFile));
    Pump();
    EXPECT_TRUE(seen);
    ASSERT_TRUE(fs::exists(built));
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->LandscapeFile, built);
    EXPECT_TRUE(doc->IsLandscapeLoaded());

    // The document's "Properties" (32896) on the sample landscape rebuilds it under another name.
    const std::string rebuilt = root + "/rebuilt.lcp";
    CQNL4Doc* sampleDoc = nullptr;
    // The project that start-up opened on this landscape was closed by the test before, so it is
    // opened again and then looked up by its path.
    app->OpenLandscapeInNewDocument(landscape);
    Pump();
    for (wxObject* d : app->GetDocManager()->GetDocuments())
        if (auto* project = dynamic_cast<CQNL4WxDoc*>(d);
            project && project->Doc().LandscapeFile == landscape)
            sampleDoc = &project->Doc();
    ASSERT_NE(sampleDoc, nullptr);
    wxTheApp->CallAfter([&] {
        auto* dialog = dynamic_cast<CGenerateLCPDialog*>(wxWindow::FindWindowById(225));
        ASSERT_NE(dialog, nullptr);
        // Opened from a project, the dialog comes with that project's landscape as its source, and
        // the controls that would clear or replace it are disabled.
        EXPECT_EQ(dialog->Model().values.sourcePath, landscape);
        EXPECT_FALSE(dialog->FindWindow(1206)->IsEnabled()); // Clear Fields
        EXPECT_FALSE(dialog->FindWindow(1177)->IsEnabled()); // Source Landscape File
        dialog->SaveTo(rebuilt);
    });
    OnLandscapeProperties(*sampleDoc);
    Pump();
    ASSERT_TRUE(fs::exists(rebuilt));
    CHeaderData from, to;
    std::FILE* a = std::fopen(landscape.c_str(), "rb");
    std::FILE* b = std::fopen(rebuilt.c_str(), "rb");
    ASSERT_TRUE(a && b);
    // Read returns 0 on success. Both headers are then compared by size, crown fuels and each
    // layer's lowest and highest value; the cells themselves are not compared.
    EXPECT_EQ(0, from.Read(a));
    EXPECT_EQ(0, to.Read(b));
    std::fclose(a);
    std::fclose(b);
    EXPECT_EQ(from.Columns, to.Columns);
    EXPECT_EQ(from.Rows, to.Rows);
    EXPECT_EQ(from.HasCrownFuels(), to.HasCrownFuels());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(from.Layers[i].Low, to.Layers[i].Low) << i;
        EXPECT_EQ(from.Layers[i].High, to.Layers[i].High) << i;
    }
    ASSERT_NE(app->GetActiveDocument(), nullptr);
    EXPECT_EQ(app->GetActiveDocument()->LandscapeFile, rebuilt);
}

// Clicks a button or toggles a check box of the dialog as the user would.
void Click(wxWindow* dialog, int id, bool checked = true) {
    wxWindow* control = dialog->FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    // An event sent straight to the handler would arrive even if the control were greyed, so this
    // check is what makes the helper fail where a user could not click.
    ASSERT_TRUE(control->IsEnabled()) << id;
    // The control's type picks the event. A check box is first set to the wanted state, as the
    // toolkit would do before telling the program; anything else is treated as a button.
    auto* box = dynamic_cast<wxCheckBox*>(control);
    if (box)
        box->SetValue(checked);
    wxCommandEvent event(box ? wxEVT_CHECKBOX : wxEVT_BUTTON, id);
    event.SetEventObject(control);
    // Lets a handler that asks the event, not the box, see the same state.
    event.SetInt(checked ? 1 : 0);
    control->GetEventHandler()->ProcessEvent(event);
}

// A missing edit gives a marker text instead of a null access, so for id 1169 a comparison fails
// showing "(no edit 1169)".
std::string Text(wxWindow* dialog, int id) {
    auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return text ? text->GetValue().utf8_string() : "(no edit " + std::to_string(id) + ")";
}

// One call is one press of an arrow: the step comes from the program's handler for that direction,
// as the button's own position is not touched here.
void Spin(wxWindow* dialog, int id, wxEventType direction) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxSpinEvent event(direction, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

TEST_F(AppWindowTest, LandscapeFileGenerationFromTheProjectMenuWithItsFilePickers) {
    const std::string folder = root + "/generate";
    fs::create_directories(folder);
    // Writes an ASCII grid of 4 columns and 3 rows with 30 unit cells. The west edge and the rows
    // differ between grids, so two of them cover the same ground when their west edges agree.
    auto grid = [&](const std::string& name, double west, const char* rows) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "ncols 4\nnrows 3\nxllcorner " << platform::Format("%.1f", west)
                            << "\nyllcorner 4123456.5\ncellsize 30\nNODATA_value -9999\n"
                            << rows;
        return path;
    };
    const std::string elevation = grid("elev.asc", 500000,
                                       "1500 1510 1520 1530\n1400 1410 1420 1430\n"
                                       "1300 1310 1320 1330\n");
    const std::string slope = grid("slope.asc", 500000, "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    const std::string aspect = grid("aspect.asc", 500000, "0 90 180 270\n0 90 180 270\n0 90 180 270\n");
    // Its west edge is one 30 unit cell east of the others, which is enough for the dialog to
    // refuse it.
    const std::string shifted = grid("fuel.asc", 500030, "1 1 1 1\n1 1 1 1\n1 1 1 1\n");
    // Swaps the last three characters, so hills.lcp becomes hills.prj, the projection file beside
    // the sample.
    const std::string prj = landscape.substr(0, landscape.size() - 3) + "prj";
    ASSERT_TRUE(fs::exists(prj));
    const std::string built = folder + "/browsed.lcp";

    // Chosen from the project window's own menu, enabled as its update handler says.
    CChildFrame* child = Frame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetMenuBar(), nullptr);
    wxMenuItem* item = child->GetMenuBar()->FindItem(WxId(cmd::CreateLandscapeFile));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabel().utf8_string(), "Create &Landscape File...");
    // Runs the menu's update handlers now, so that IsEnabled reports what a user would find on
    // opening the menu.
    item->GetMenu()->UpdateUI(Frame()->GetEventHandler());
    EXPECT_TRUE(item->IsEnabled());

    bool seen = false;
    wxTheApp->CallAfter([&] {
        auto* dialog = dynamic_cast<CGenerateLCPDialog*>(wxWindow::FindWindowById(225));
        ASSERT_NE(dialog, nullptr);
        seen = true;
        // The spins start from the defaults in the spin's own format.
        EXPECT_EQ(Text(dialog, 1169), "0.20");
        EXPECT_EQ(Text(dialog, 1181), "45");
        EXPECT_FALSE(dialog->FindWindow(1362)->IsEnabled()); // no extent yet

        // Three grids through the pickers; the first fixes the grid definition.
        ui.Clear();
        // Pickers take the queued paths in order, so the clicks must follow the same order:
        // elevation, slope, aspect.
        ui.paths = {elevation, slope, aspect};
        Click(dialog, 1144);
        Click(dialog, 1145);
        Click(dialog, 1146);
        const auto calls = ui.Calls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, "OpenFile");
        EXPECT_EQ(calls[0].text, "Select Elevation Grid File");
        EXPECT_EQ(calls[2].text, "Select Aspect Grid File");
        for (int id : {1025, 1026, 1027}) {
            EXPECT_NE(Text(dialog, id), "Needs to be set") << id;
            EXPECT_NE(Text(dialog, id).find(".asc"), std::string::npos) << Text(dialog, id);
        }
        // The edit is checked just for the file extension, as it need not show the whole path; the
        // full path is checked in the model.
        EXPECT_EQ(dialog->Model().values.themes[0].gridPath, elevation);
        EXPECT_EQ(Text(dialog, 1197), "4");
        EXPECT_EQ(Text(dialog, 1196), "3");
        EXPECT_EQ(Text(dialog, 1199), "4123456.5"); // a northing keeps its half metre
        EXPECT_FALSE(dialog->FindWindow(1197)->IsEnabled());
        EXPECT_TRUE(dialog->FindWindow(1362)->IsEnabled());

        // A grid off the definition is refused with a message; a cancelled picker changes nothing.
        ui.Clear();
        // Each click on the fuel model's picker uses one entry: first the shifted grid, then
        // nullopt, which stands for a cancelled picker. After both the layer is still unset.
        ui.paths = {shifted, std::nullopt};
        Click(dialog, 1147);
        EXPECT_EQ(ui.Messages().size(), 1u);
        Click(dialog, 1147);
        EXPECT_EQ(Text(dialog, 1028), "Needs to be set");

        // Fuel model and cover as constants; stepping the fuel model's spin refreshes its text.
        Click(dialog, 1042);
        Click(dialog, 1043);
        EXPECT_EQ(Text(dialog, 1028), "Constant: 1");
        // The fuel model starts at 1, so two steps up give 3. The cover ends at 49 after one step
        // down, so it started from 50.
        Spin(dialog, 1158, wxEVT_SPIN_UP);
        Spin(dialog, 1158, wxEVT_SPIN_UP);
        EXPECT_EQ(Text(dialog, 1156), "3");
        EXPECT_EQ(Text(dialog, 1028), "Constant: 3");
        Spin(dialog, 1159, wxEVT_SPIN_DOWN);
        EXPECT_EQ(Text(dialog, 1029), "Constant: 49");

        // The projection file through its picker gives the latitude of the grid's centre.
        ui.paths = {prj};
        // This button was disabled until the elevation grid gave an extent. The centre lies at
        // northing 4123456.5 + 3 * 30 / 2 = 4123501.5, which the projection turns into latitude 37
        // in place of the default 45.
        Click(dialog, 1362);
        EXPECT_EQ(dialog->Model().values.projectionFile, prj);
        EXPECT_EQ(Text(dialog, 1361), prj);
        EXPECT_EQ(Text(dialog, 1181), "37");

        // Save As through its picker.
        ui.Clear();
        ui.paths = {built};
        // OK asks for the destination, writes the landscape and ends the dialog, so the sent
        // command can return. The first ui call is the one checked.
        Click(dialog, wxID_OK);
        ASSERT_FALSE(ui.Calls().empty());
        EXPECT_EQ(ui.Calls()[0].kind, "SaveFile");
        EXPECT_EQ(ui.Calls()[0].text, "Select Destination Landscape File Name");
    });
    wxCommandEvent choose(wxEVT_MENU, WxId(cmd::CreateLandscapeFile));
    choose.SetEventObject(child);
    child->GetEventHandler()->ProcessEvent(choose);
    Pump();
    EXPECT_TRUE(seen);
    ASSERT_TRUE(fs::exists(built));
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->LandscapeFile, built);
    CHeaderData header;
    std::FILE* file = std::fopen(built.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(0, header.Read(file));
    std::fclose(file);
    EXPECT_EQ(header.Columns, 4);
    EXPECT_EQ(header.Rows, 3);
    EXPECT_EQ(header.Latitude, 37);
    // The lowest and highest elevations in the grid written above are 1300 and 1530. A constant
    // layer has the same value at both ends, as layer 3 shows with 3.
    EXPECT_EQ(header.Layers[0].Low, 1300);
    EXPECT_EQ(header.Layers[0].High, 1530);
    EXPECT_EQ(header.Layers[3].Low, 3);
    EXPECT_EQ(header.Layers[3].High, 3);
    EXPECT_EQ(header.Layers[4].Low, 49);
    EXPECT_TRUE(fs::exists(folder + "/browsed.prj"));

    // The source landscape through its picker takes over the grid definition; Clear Fields drops it.
    wxTheApp->CallAfter([&] {
        auto* dialog = dynamic_cast<CGenerateLCPDialog*>(wxWindow::FindWindowById(225));
        ASSERT_NE(dialog, nullptr);
        ui.Clear();
        ui.paths = {landscape};
        Click(dialog, 1177);
        // at() throws if no picker was opened, where an index would read past the end.
        EXPECT_EQ(ui.Calls().at(0).text, "Select Landscape File to Load");
        EXPECT_EQ(dialog->Model().values.sourcePath, landscape);
        EXPECT_NE(Text(dialog, 1178), "");
        EXPECT_EQ(Text(dialog, 1025), "From Source Landscape File");
        EXPECT_EQ(Text(dialog, 1197), std::to_string(dialog->Model().sourceHeader.Columns));
        // Clear Fields can be used here because the source was chosen in the dialog itself; when
        // the dialog is opened from a project's properties it is disabled.
        Click(dialog, 1206);
        EXPECT_EQ(dialog->Model().values.sourcePath, "");
        EXPECT_EQ(Text(dialog, 1178), "");
        EXPECT_EQ(Text(dialog, 1025), "Needs to be set");
        dialog->EndModal(wxID_CANCEL);
    });
    SendMenu(Frame(), WxId(cmd::CreateLandscapeFile));
    Pump();
}

// The toolbar follows the project in front: after the last project is closed (File > Close) and
// one is opened (File > Open), the pointer tools are live and a click on each sets its mode.
TEST_F(AppWindowTest, ToolbarPointerToolsAfterTheLastProjectClosedAndOneOpened) {
    // Wide enough for the pointer sweep to meet the tools tested below; one that is never met
    // fails there.
    Frame()->SetSize(0, 0, 1400, 900);
    Pump(20);
    CQNL4WxDoc* project = Frame()->GetActiveProject();
    ASSERT_NE(project, nullptr);
    const std::string saved = root + "/toolbar.qnl";
    ui.Clear();
    // The answer for the Save As picker. The file is needed again after every project is closed,
    // when File > Open loads it.
    ui.paths.push_back(saved);
    ASSERT_TRUE(project->SaveAs());

    // Where each tool lies: the toolbar names the tool the pointer enters.
    wxToolBar* bar = Frame()->GetMainToolBar();
    ASSERT_NE(bar, nullptr);
    // For each tool id, the first and last pointer x at which the toolbar reported it. The middle
    // of the two is where the click goes: 103 and 106 give 104.
    std::map<int, std::pair<int, int>> spans;
    int pointerX = 0;
    const auto entered = [&](wxCommandEvent& event) {
        const int id = event.GetSelection();
        // The toolbar sends the same event with -1 when the pointer leaves a tool, and that is not
        // recorded.
        if (id > 0) {
            auto [it, added] = spans.emplace(id, std::pair{pointerX, pointerX});
            it->second.second = pointerX;
        }
        event.Skip();
    };
    bar->Bind(wxEVT_TOOL_ENTER, entered);
    wxUIActionSimulator user;
    const wxRect strip = bar->GetScreenRect();
    const int middle = strip.y + strip.height / 2;
    // The loop variable is the one the handler reads, so events are pumped after each 3 pixel step
    // to record a tool at the position that entered it.
    for (pointerX = strip.x; pointerX < strip.GetRight(); pointerX += 3) {
        user.MouseMove(pointerX, middle);
        Pump(1);
    }
    // The handler refers to locals of this test while the toolbar lives on, so it must be removed.
    // Unbind needs the same object that was bound, hence the named lambda.
    bar->Unbind(wxEVT_TOOL_ENTER, entered);

    // File > Close of every project, the last one included.
    while (CChildFrame* child = Frame()->GetActiveChildFrame()) {
        // Each close has to take its window away, with the pump letting that finish, or the loop
        // would meet the same window again.
        wxtest::Send(child, wxEVT_MENU, WxId(cmd::FileClose));
        Pump(10);
    }
    ASSERT_TRUE(app->GetDocManager()->GetDocumentsVector().empty());
    ui.Clear();
    ui.paths.push_back(saved);
    SendMenu(Frame(), WxId(cmd::FileOpen));
    Pump(20);
    ASSERT_NE(Frame()->GetActiveProject(), nullptr);

    const std::pair<int, const char*> tools[] = {{cmd::PointerZoomIn, "Map Mode: Zoom In"},
                                                 {cmd::PointerZoomOut, "Map Mode: Zoom Out"},
                                                 {cmd::Pan, "Map Mode: Pan"},
                                                 {cmd::Identify, "Map Mode: Identify"}};
    for (const auto& [id, mode] : tools) {
        SCOPED_TRACE(mode);
        // The positions were measured before the projects were closed. They still hold because the
        // toolbar belongs to the main frame, which stayed open at the same size.
        const auto span = spans.find(WxId(id));
        ASSERT_NE(span, spans.end()) << "the pointer never met the tool";
        Pump(5);
        EXPECT_TRUE(bar->GetToolEnabled(WxId(id)));
        user.MouseMove((span->second.first + span->second.second) / 2, middle);
        Pump(3);
        user.MouseClick();
        Pump(10);
        Frame()->UpdateFrameState();
        EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(1), mode);
    }
}

TEST_F(AppWindowTest, ExitWritesPreferencesAndLayouts) {
    Frame()->SetSize(40, 30, 900, 700);
    Pump();
    Frame()->Close();
    Pump();
    // wx destroys a closed top-level window later, from the event loop, so the frame is null only
    // after the pump.
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    // The event loop goes on under the tests, so the exit step is called by hand before the files
    // it leaves are checked.
    wxTheApp->OnExit();
    const std::string cfg = root + "/app/Quenlor6.cfg";
    ASSERT_TRUE(fs::exists(cfg));
    EXPECT_TRUE(fs::exists(root + "/app/layouts.json"));
    std::ifstream in(cfg);
    std::string header, general;
    std::getline(in, header);
    std::getline(in, general);
    // 33 characters reach exactly to the version number 8; what follows on the line is not
    // compared.
    EXPECT_EQ(header.substr(0, 33), "Quenlor 6.2 Config file Version 8");
    // The placement of the closed window: show state 1 and its rectangle.
    EXPECT_NE(general.find(" 1 "), std::string::npos) << general;
    // Compares the width, not the position: with the left edge at 40 the right would be 940, and a
    // window manager that shifts the window does not change the difference.
    EXPECT_EQ(app->MainWindowPlacement.Right - app->MainWindowPlacement.Left, 900);
}

} // namespace
