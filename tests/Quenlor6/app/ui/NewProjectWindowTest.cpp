// The main program started without a file, as a user starts it: a new empty project, the status
// bar, the project's names, File > Open of a file of another kind, and the shader bar on a narrow
// window; then a landscape opened and the tree's pop-ups.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/app/ui/StartupRules.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/tree/TreeModel.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/Ui.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::SendMenu;

class NewProjectWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root = wxtest::MakeTestRoot("quenlor6-new");
        ASSERT_FALSE(root.empty());
        ASSERT_NO_FATAL_FAILURE(wxtest::StartApp(root, "", app));
        platform::SetUi(&ui);
        Pump();
    }

    static void TearDownTestSuite() {
        // Set before the frame is closed, because the Save As test and the others leave their
        // project as it is.
        CQNL4WxDoc::DiscardChangesOnClose = true;
        if (Frame())
            Frame()->Close(true);
        // wxWidgets deletes a closed frame during later event processing, so the events are pumped
        // before the program is taken down.
        Pump();
        // wxEntryCleanup does not call OnExit, so it is called here, while the recorder still
        // takes what the exit may report. The folder goes last, once nothing runs that could use
        // it.
        wxTheApp->OnExit();
        platform::SetUi(nullptr);
        wxEntryCleanup();
        fs::remove_all(root);
    }

    static CMainFrame* Frame() { return app->GetMainFrame(); }
    // Looked up anew at each call, as the active project changes once a landscape is opened; null
    // without an active project or when its tree pane is of another type.
    static CQNL4View* TreeView() {
        auto* project = Frame()->GetActiveProject();
        return project ? dynamic_cast<CQNL4View*>(project->GetTreePane()) : nullptr;
    }

    // Static because the suite's set-up is static and GoogleTest makes a new fixture object for
    // each test.
    static std::string root;
    static CQNL4App* app;
    static platform::RecordingUi ui;
};

std::string NewProjectWindowTest::root;
CQNL4App* NewProjectWindowTest::app = nullptr;
platform::RecordingUi NewProjectWindowTest::ui;

} // namespace

TEST_F(NewProjectWindowTest, TheStatusBarDropsItsPlaceholders) {
    Frame()->UpdateFrameState();
    wxStatusBar* status = Frame()->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetStatusText(1), "Map Mode: Identify");
    // No landscape, no area, no visible theme: nothing to show, not the initial texts.
    for (int pane = 2; pane < 7; ++pane)
        EXPECT_EQ(status->GetStatusText(pane), "") << pane;
}

TEST_F(NewProjectWindowTest, TheTreeRootAndTheTabShowTheSameName) {
    CChildFrame* child = Frame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetTitle(), "Quenlor1");
    CQNL4View* tree = TreeView();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetItemText(wxTreeItemId(tree->Tree().ProjectItem)), "Quenlor1");
}

TEST_F(NewProjectWindowTest, OpeningAFileThatIsNoProjectSaysSo) {
    // A landscape is named as such, with where it opens instead.
    const struct {
        // The file's name, and the text expected after the common sentence: none for notes.txt,
        // the landscape hint for the other two.
        const char* name;
        std::string after;
    } cases[] = {
        {"notes.txt", ""}, {"hills.lcp", LandscapeOpensHereText}, {"hills.tif", LandscapeOpensHereText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = root + "/" + c.name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the command runs. The content is the same in each case; only the name differs.
        std::ofstream(file) << "not a project\n";
        ui.Clear();
        ui.paths.push_back(file);
        const size_t before = app->GetDocManager()->GetDocumentsVector().size();
        SendMenu(Frame(), WxId(cmd::FileOpen));
        Pump();
        EXPECT_EQ(app->GetDocManager()->GetDocumentsVector().size(), before);
        // Comparing the whole list also proves that one message came, not several.
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The file:\n" + file +
                                                          "\nis not a Quenlor project file." + c.after});
    }
}

TEST_F(NewProjectWindowTest, SaveAsSavesUnderTheNameTheUserGave) {
    CQNL4WxDoc* project = Frame()->GetActiveProject();
    ASSERT_NE(project, nullptr);
    std::vector<std::string> written;
    // Stands in for the project writer and reports success, so no project file is written. It
    // holds a reference to a local, so it must be removed before the test returns; SaveAs is
    // therefore checked with EXPECT, which goes on after a failure.
    CQNL4WxDoc::ProjectWriter = [&written](CQNL4Doc&, const std::string& path) {
        written.push_back(path);
        return true;
    };
    ui.Clear();
    ui.paths.push_back(root + "/proj1.qnl");
    EXPECT_TRUE(project->SaveAs());
    CQNL4WxDoc::ProjectWriter = nullptr;
    EXPECT_EQ(written, std::vector<std::string>{root + "/proj1.qnl"});
    EXPECT_EQ(project->GetFilename().utf8_string(), root + "/proj1.qnl");
    const auto calls = ui.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "SaveFile");
    // The tree's root and the tab follow the new name.
    EXPECT_EQ(TreeView()->GetItemText(wxTreeItemId(TreeView()->Tree().ProjectItem)), "proj1.qnl");
}

TEST_F(NewProjectWindowTest, TheShaderBarStaysOnANarrowWindow) {
    CShaderBar* bar = Frame()->GetShaderBar();
    ASSERT_NE(bar, nullptr);
    for (int width : {1580, 1000, 700}) {
        SCOPED_TRACE(width);
        Frame()->SetSize(0, 0, width, 700);
        Pump();
        ASSERT_TRUE(Frame()->IsShaderBarShown());
        EXPECT_TRUE(bar->ApplyButton->IsShownOnScreen());
        // The last control lies inside the window.
        const wxRect frame = Frame()->GetScreenRect();
        const wxRect apply = bar->ApplyButton->GetScreenRect();
        EXPECT_GT(apply.GetWidth(), 0);
        EXPECT_LE(apply.GetRight(), frame.GetRight());
        EXPECT_GE(apply.GetTop(), frame.GetTop());
        // The project windows start below the bar.
        EXPECT_GE(Frame()->GetClientWindow()->GetScreenRect().GetTop(), bar->GetScreenRect().GetBottom());
    }
    // The same command toggles the bar: the first hides it and the project windows move up to y 0,
    // the second brings it back.
    SendMenu(Frame(), WxId(cmd::ShaderBar));
    Pump();
    EXPECT_FALSE(Frame()->IsShaderBarShown());
    EXPECT_EQ(Frame()->GetClientWindow()->GetPosition().y, 0);
    SendMenu(Frame(), WxId(cmd::ShaderBar));
    Pump();
    EXPECT_TRUE(Frame()->IsShaderBarShown());
    // Leaves the shared window large for the next test, which clicks in its tree.
    Frame()->SetSize(0, 0, 1580, 1100);
    Pump();
}

// Each pop-up is shown for real and closed with Escape; a wx assertion fails the test.
TEST_F(NewProjectWindowTest, TreePopupsRaiseNoAssertion) {
    std::string error;
    const std::string landscape = root + "/hills.lcp";
    // Takes the name of the text file that an earlier test left in the shared folder.
    ASSERT_TRUE(sample::WriteLandscape(sample::BuildLandscape(3), landscape, error)) << error;
    app->OpenLandscapeInNewDocument(landscape);
    Pump();
    CQNL4View* tree = TreeView();
    ASSERT_NE(tree, nullptr);
    const ProjectTree& projectTree = tree->Tree();
    ASSERT_NE(projectTree.LandscapeItem, nullptr);
    tree->ExpandAll();
    Pump();

    // An open pop-up holds the click's event handling until it closes, so the Escape has to come
    // from a timer that keeps firing meanwhile.
    wxTimer escape;
    int presses = 0;
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator().Char(WXK_ESCAPE);
        ++presses;
    });
    int opened = 0;
    tree->Bind(wxEVT_MENU_OPEN, [&opened](wxMenuEvent& event) {
        ++opened;
        // Passes the event on, so counting does not keep the program's own handlers from it.
        event.Skip();
    });
    escape.Start(300);
    for (TreeItemHandle item : {projectTree.ProjectItem, projectTree.LandscapeItem}) {
        wxRect label;
        ASSERT_TRUE(tree->GetBoundingRect(wxTreeItemId(item), label, true));
        // A real right click on the item's label, as the user gives it.
        wxUIActionSimulator mouse;
        // The simulator takes screen coordinates. A label at (20, 40) with height 18 is clicked at
        // client point (26, 49), just inside its left edge and halfway down.
        mouse.MouseMove(tree->ClientToScreen(label.GetPosition() + wxPoint(6, label.GetHeight() / 2)));
        Pump(5);
        mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        Pump(60);
    }
    escape.Stop();
    // The number of presses depends on timing, so only one is required; the pop-ups are counted
    // exactly, one for each item.
    EXPECT_GE(presses, 1);
    EXPECT_EQ(opened, 2); // both pop-ups were shown
}
