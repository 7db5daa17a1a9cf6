// The main program in this process on a real (virtual) display: start with a landscape on the
// command line, the frames and bars, commands, closing projects, and exit writing the files.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/GenerateLcpDialog.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

void SendCommand(wxWindow* window, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

class AppWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root = wxtest::MakeTestRoot("quenlor6-app");
        ASSERT_FALSE(root.empty());
        std::string error;
        landscape = root + "/hills.lcp";
        ASSERT_TRUE(sample::WriteLandscape(sample::BuildLandscape(3), landscape, error)) << error;
        std::ofstream(root + "/temp/1.qnb") << "old grid";

        ASSERT_NO_FATAL_FAILURE(wxtest::StartApp(root, landscape, app));
        // Answers instead of dialogs from here on.
        platform::SetUi(&ui);
        Pump();
    }

    static void TearDownTestSuite() {
        platform::SetUi(nullptr);
        wxEntryCleanup();
        fs::remove_all(root);
    }

    static CMainFrame* Frame() { return app->GetMainFrame(); }

    static std::string root;
    static std::string landscape;
    static CQNL4App* app;
    static platform::RecordingUi ui;
};

std::string AppWindowTest::root;
std::string AppWindowTest::landscape;
CQNL4App* AppWindowTest::app = nullptr;
platform::RecordingUi AppWindowTest::ui;

TEST_F(AppWindowTest, StartOpensTheLandscapeInAProjectWindow) {
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsShown());
    EXPECT_EQ(Frame()->GetTitle().substr(0, 9), "Quenlor 6");
    EXPECT_TRUE(app->FirstInstance);
    EXPECT_FALSE(fs::exists(root + "/temp/1.qnb")); // the first instance cleans up old grids

    CChildFrame* child = Frame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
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
    EXPECT_EQ(history->GetBaseId(), WxId(cmd::RecentFileFirst));
}

TEST_F(AppWindowTest, ToolbarAndStatusBar) {
    wxToolBar* bar = Frame()->GetMainToolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->GetToolsCount(), 25u);
    for (size_t i = 0; i < 25; ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (MainToolbarEntries[i] == 0)
            EXPECT_TRUE(tool->IsSeparator()) << i;
        else
            EXPECT_EQ(tool->GetId(), WxId(MainToolbarEntries[i])) << i;
    }
    wxStatusBar* status = Frame()->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 7);

    Frame()->UpdateFrameState();
    EXPECT_EQ(status->GetStatusText(1), "Map Mode: Identify");
    EXPECT_EQ(status->GetStatusText(2), "Entire Landscape (Default)");
    EXPECT_EQ(status->GetStatusText(3),
              wxString::FromUTF8(app->GetActiveDocument()->GetVisibleTheme()->Name));
    EXPECT_FALSE(status->GetStatusText(6).empty());
}

TEST_F(AppWindowTest, ShaderBarEditsTheActiveProject) {
    CShaderBar* bar = Frame()->GetShaderBar();
    ASSERT_NE(bar, nullptr);
    Frame()->UpdateFrameState();
    CQNL4Doc* doc = app->GetActiveDocument();
    EXPECT_EQ(bar->ShaderDocument, doc);
    EXPECT_TRUE(bar->ReliefCheck->IsEnabled()); // the sample has an aspect layer
    bar->DoDataExchange(false);
    EXPECT_EQ(bar->AzimuthEdit->GetValue(), "315");
    EXPECT_EQ(bar->IntensityEdit->GetValue(), "0.5");

    bar->AzimuthEdit->ChangeValue("45.9");
    bar->IntensityEdit->ChangeValue("1.5"); // outside the spin range, still applied
    bar->ReliefCheck->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, WxId(cmd::ReliefCheck));
    click.SetEventObject(bar->ReliefCheck);
    bar->ReliefCheck->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(doc->ReliefShading, 1);
    EXPECT_EQ(doc->ReliefAzimuth, 45);
    EXPECT_FLOAT_EQ(doc->ReliefIntensity, 1.5f);

    ui.Clear();
    bar->AzimuthEdit->ChangeValue("north");
    wxCommandEvent apply(wxEVT_BUTTON, WxId(cmd::ApplyButton));
    apply.SetEventObject(bar->ApplyButton);
    bar->ApplyButton->GetEventHandler()->ProcessEvent(apply);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(doc->ReliefAzimuth, 45);
}

TEST_F(AppWindowTest, ShaderBarCommandHidesAndShowsTheBar) {
    ASSERT_TRUE(Frame()->IsShaderBarShown());
    SendCommand(Frame(), WxId(cmd::ShaderBar));
    EXPECT_FALSE(Frame()->IsShaderBarShown());
    SendCommand(Frame(), WxId(cmd::ShaderBar));
    EXPECT_TRUE(Frame()->IsShaderBarShown());
}

TEST_F(AppWindowTest, DownloadToolsAndHelpGoThroughTheUi) {
    ui.Clear();
    SendCommand(Frame(), WxId(cmd::LaunchTerrafetch));
    SendCommand(Frame(), WxId(cmd::LaunchSkyfetch));
    SendCommand(Frame(), WxId(cmd::Help));
    const auto calls = ui.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, "StartProgram");
    EXPECT_EQ(calls[0].text, platform::JoinPath(platform::ProgramFolder(), "Terrafetch"));
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(calls[1].text, platform::JoinPath(platform::ProgramFolder(), "Skyfetch"));
    EXPECT_EQ(calls[2].kind, "ShellOpen");
    EXPECT_EQ(calls[2].text, app->HelpBaseUrl);
}

TEST_F(AppWindowTest, NewProjectsOpenAndCloseAndTheBackgroundShowsWhenNoneIsLeft) {
    SendCommand(Frame(), WxId(cmd::FileNew));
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
    first->Doc().ReliefAzimuth = 200;
    auto* firstChild = dynamic_cast<CChildFrame*>(first->GetFirstView()->GetFrame());
    ASSERT_NE(firstChild, nullptr);
    firstChild->Activate();
    Pump();
    EXPECT_EQ(Frame()->GetShaderBar()->ShaderDocument, &first->Doc());
    EXPECT_EQ(Frame()->GetShaderBar()->AzimuthEdit->GetValue(), "200");
    child->Activate();
    Pump();
    EXPECT_EQ(Frame()->GetShaderBar()->AzimuthEdit->GetValue(), "315");

    child->Close();
    Pump();
    EXPECT_EQ(app->GetDocManager()->GetDocumentsVector().size(), 1u);
    EXPECT_FALSE(Frame()->GetBackground()->IsShown());

    // The landscape project is modified: the question is answered "No".
    ui.Clear();
    ASSERT_TRUE(app->GetDocManager()->CloseDocuments(false));
    Pump();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Save changes to Quenlor1?"});
    EXPECT_TRUE(app->GetDocManager()->GetDocumentsVector().empty());
    Frame()->UpdateFrameState();
    EXPECT_TRUE(Frame()->GetBackground()->IsShown());
    EXPECT_FALSE(Frame()->GetClientWindow()->IsShown());
    EXPECT_FALSE(Frame()->GetShaderBar()->ReliefCheck->IsEnabled());
    for (int pane = 1; pane < 7; ++pane)
        EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(pane), "") << pane;
}

TEST_F(AppWindowTest, LandscapeFileGenerationBuildsAndOpensTheLandscape) {
    // Command 32895: constants on a typed grid, Save As, and the new project shows it.
    const std::string built = root + "/built.lcp";
    bool seen = false;
    wxTheApp->CallAfter([&] {
        auto* dialog = dynamic_cast<CGenerateLCPDialog*>(wxWindow::FindWindowById(225));
        ASSERT_NE(dialog, nullptr);
        seen = true;
        GenerateLcpModel& model = dialog->Model();
        EXPECT_TRUE(model.gridDefinitionEditable == false);
        for (int i = 0; i < 5; ++i)
            model.SetConstant(i, true);
        EXPECT_TRUE(model.gridDefinitionEditable);
        model.values.grid.columns = 5;
        model.values.grid.rows = 4;
        model.values.grid.cellSize = 30;
        model.values.grid.lowerLeftX = 500000;
        model.values.grid.lowerLeftY = 4000000;
        dialog->Refresh();
        dialog->SaveTo(built);
    });
    SendCommand(Frame(), WxId(cmd::CreateLandscapeFile));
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

TEST_F(AppWindowTest, ExitWritesPreferencesAndLayouts) {
    Frame()->SetSize(40, 30, 900, 700);
    Pump();
    Frame()->Close();
    Pump();
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    wxTheApp->OnExit();
    const std::string cfg = root + "/app/Quenlor6.cfg";
    ASSERT_TRUE(fs::exists(cfg));
    EXPECT_TRUE(fs::exists(root + "/app/layouts.json"));
    std::ifstream in(cfg);
    std::string header, general;
    std::getline(in, header);
    std::getline(in, general);
    EXPECT_EQ(header.substr(0, 33), "Quenlor 6.2 Config file Version 8");
    // The placement of the closed window: show state 1 and its rectangle.
    EXPECT_NE(general.find(" 1 "), std::string::npos) << general;
    EXPECT_EQ(app->MainWindowPlacement.Right - app->MainWindowPlacement.Left, 900);
}

} // namespace
