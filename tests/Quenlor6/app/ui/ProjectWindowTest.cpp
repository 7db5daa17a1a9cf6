// Projects saved and opened through the program's own document manager, with the zip progress
// window on a real (virtual) display.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ZipProgress.h"
#include "Quenlor6/document/ui/ProgressDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "tests/support/ScreenFrame.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include <wx/display.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

class ProjectWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root = wxtest::MakeTestRoot("quenlor6-project");
        ASSERT_FALSE(root.empty());
        std::string error;
        landscape = root + "/hills.lcp";
        ASSERT_TRUE(sample::WriteLandscape(sample::BuildLandscape(3), landscape, error)) << error;
        ASSERT_NO_FATAL_FAILURE(wxtest::StartApp(root, landscape, app));
        platform::SetUi(&ui);
        // Count the progress windows the program makes.
        installed = ProgressWindow::Create;
        ProgressWindow::Create = [] {
            ++windowsMade;
            return installed();
        };
        Pump();
    }

    static void TearDownTestSuite() {
        ProgressWindow::Create = installed;
        platform::SetUi(nullptr);
        wxEntryCleanup();
        fs::remove_all(root);
    }

    static CMainFrame* Frame() { return app->GetMainFrame(); }
    // The landscape project opened at start-up.
    static CQNL4WxDoc* ActiveWxDoc() {
        const auto documents = app->GetDocManager()->GetDocumentsVector();
        return documents.empty() ? nullptr : dynamic_cast<CQNL4WxDoc*>(documents.front());
    }

    static std::string root;
    static std::string landscape;
    static CQNL4App* app;
    static platform::RecordingUi ui;
    static std::function<std::unique_ptr<ProgressWindow>()> installed;
    static int windowsMade;
};

std::string ProjectWindowTest::root;
std::string ProjectWindowTest::landscape;
CQNL4App* ProjectWindowTest::app = nullptr;
platform::RecordingUi ProjectWindowTest::ui;
std::function<std::unique_ptr<ProgressWindow>()> ProjectWindowTest::installed;
int ProjectWindowTest::windowsMade = 0;

// Presses Cancel in the progress window once it has shown a position, and records positions.
class CancelPresser : public wxTimer {
public:
    void Notify() override {
        CProgressDialog* dialog = ProgressDialogWindow::Current();
        if (!dialog)
            return;
        positions.push_back(dialog->GetPos());
        mainEnabledMeanwhile = mainEnabledMeanwhile && !wxTheApp->GetTopWindow()->IsEnabled();
        if (dialog->GetPos() > 0 && !pressed) {
            pressed = true;
            dialog->OnCancel();
        }
    }
    std::vector<int> positions;
    bool pressed = false;
    bool mainEnabledMeanwhile = true;
};

} // namespace

TEST_F(ProjectWindowTest, ALandscapeOpenedAtTheStartLeavesItsProjectUnmodified) {
    // Nothing to save yet: File > Exit asks no question.
    CQNL4WxDoc* project = ActiveWxDoc();
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(project->Doc().LandscapeLoaded);
    EXPECT_FALSE(project->IsModified());
}

TEST_F(ProjectWindowTest, SaveAndReopenThroughTheDocumentManager) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    // Nothing stored in the data zip: no progress window.
    const std::string path = root + "/plain.qnl";
    windowsMade = 0;
    ASSERT_TRUE(wxDoc->OnSaveDocument(wxString::FromUTF8(path)));
    EXPECT_EQ(windowsMade, 0);
    EXPECT_TRUE(fs::exists(root + "/plain.qzp"));
    EXPECT_TRUE(Frame()->IsEnabled());
    const size_t themes = wxDoc->Doc().GridThemes.size();
    auto* frame = dynamic_cast<CChildFrame*>(wxDoc->GetFirstView()->GetFrame());
    ASSERT_NE(frame, nullptr);
    const int treeWidth = frame->GetTreeWidth();

    // A copy, as the saved project is the open document now.
    fs::copy_file(path, root + "/copy.qnl");
    fs::copy_file(root + "/plain.qzp", root + "/copy.qzp");
    wxDocument* opened =
        app->GetDocManager()->CreateDocument(wxString::FromUTF8(root + "/copy.qnl"), wxDOC_SILENT);
    ASSERT_NE(opened, nullptr) << (ui.Messages().empty() ? "" : ui.Messages().back());
    Pump();
    auto* back = dynamic_cast<CQNL4WxDoc*>(opened);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Doc().GridThemes.size(), themes);
    EXPECT_EQ(back->Doc().AnalysisAreas.size(), 1u);
    EXPECT_EQ(back->Doc().VisibleTheme, back->Doc().GetThemeByType(3));
    auto* backFrame = dynamic_cast<CChildFrame*>(back->GetFirstView()->GetFrame());
    ASSERT_NE(backFrame, nullptr);
    EXPECT_EQ(backFrame->GetTreeWidth(), treeWidth);
    EXPECT_FALSE(back->IsModified());
    backFrame->Close();
    Pump();
}

TEST_F(ProjectWindowTest, CancelWhileALargeProjectOpensStopsIt) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    CQNL4Doc& doc = wxDoc->Doc();
    // A run with two large grids: many progress reports per member.
    auto* run = new CRun;
    run->document = &doc;
    run->name = "Large";
    std::vector<float> cells(1500 * 1500);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<float>((i * 2654435761u) % 1000);
    for (int g = 0; g < 2; ++g) {
        auto* theme = new CTheme;
        theme->CreateFromFloatGrid("Big", 0, 0, 30, 30, 1500, 1500, -9999.0f, cells.data(), 0, 12);
        run->themes.push_back(theme);
        auto* legend = new CThemeLegendData;
        legend->SetTheme(theme);
        run->legends.push_back(legend);
    }
    doc.AnalysisAreas[0]->Runs.push_back(run);
    const std::string path = root + "/large.qnl";
    windowsMade = 0;
    ASSERT_TRUE(wxDoc->OnSaveDocument(wxString::FromUTF8(path)));
    EXPECT_EQ(windowsMade, 1); // one window for both members
    EXPECT_TRUE(Frame()->IsEnabled());

    const size_t documents = app->GetDocManager()->GetDocumentsVector().size();
    CancelPresser presser;
    presser.Start(2);
    ui.Clear();
    fs::copy_file(path, root + "/large2.qnl");
    fs::copy_file(root + "/large.qzp", root + "/large2.qzp");
    wxDocument* opened =
        app->GetDocManager()->CreateDocument(wxString::FromUTF8(root + "/large2.qnl"), wxDOC_SILENT);
    presser.Stop();
    Pump();
    EXPECT_TRUE(presser.pressed);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(app->GetDocManager()->GetDocumentsVector().size(), documents);
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().front(), "Opening the project " + root + "/large2.qnl was cancelled.");
    EXPECT_TRUE(presser.mainEnabledMeanwhile);
    EXPECT_TRUE(std::is_sorted(presser.positions.begin(), presser.positions.end()));
    EXPECT_EQ(ProgressDialogWindow::Current(), nullptr);
    EXPECT_TRUE(Frame()->IsEnabled());
}

TEST_F(ProjectWindowTest, TheTextIsCompactedAndTheBarOnlyMovesForward) {
    ProgressDialogWindow window;
    CProgressDialog* dialog = window.Dialog();
    EXPECT_FALSE(Frame()->IsEnabled());
    const std::string longPath = "/home/user/" + std::string(200, 'x') + "/projects/fire/members/12.tmp";
    window.SetText(longPath);
    const std::string shown = dialog->GetShownText();
    EXPECT_LT(shown.size(), longPath.size());
    EXPECT_EQ(shown.substr(0, 6), "/home/");
    EXPECT_EQ(shown.substr(shown.size() - 6), "12.tmp");
    window.SetRange(100);
    window.SetPos(40);
    window.SetPos(30);
    EXPECT_EQ(window.GetPos(), 40);
    window.Reset();
    EXPECT_EQ(window.GetPos(), 0);
    EXPECT_FALSE(window.CheckCancel());
    dialog->OnCancel();
    EXPECT_TRUE(window.CheckCancel());
    EXPECT_TRUE(dialog->IsShown()); // Cancel only raises the flag
}

TEST_F(ProjectWindowTest, SaveAndArchiveThenExtractAndOpen) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    auto* child = dynamic_cast<CChildFrame*>(wxDoc->GetFirstView()->GetFrame());
    ASSERT_NE(child, nullptr);
    const std::string project = root + "/archived.qnl";
    const std::string archive = root + "/archived.qza";
    ui.Clear();
    if (wxDoc->GetFilename().empty())
        ui.paths.push_back(project);
    ui.paths.push_back(archive);
    wxCommandEvent archiveCommand(wxEVT_MENU, WxId(doccmd::SaveAndArchive));
    child->GetEventHandler()->ProcessEvent(archiveCommand);
    Pump();
    ASSERT_TRUE(fs::exists(archive)) << (ui.Messages().empty() ? "" : ui.Messages().back());

    const std::string d = root + "/extracted";
    fs::create_directories(d);
    const size_t documents = app->GetDocManager()->GetDocumentsVector().size();
    ui.Clear();
    ui.paths.push_back(archive);
    ui.paths.push_back(d);
    wxCommandEvent extractCommand(wxEVT_MENU, WxId(cmd::ExtractArchive));
    Frame()->GetEventHandler()->ProcessEvent(extractCommand);
    Pump();
    EXPECT_EQ(app->GetDocManager()->GetDocumentsVector().size(), documents + 1);
    EXPECT_EQ(Frame()->ArchiveFolder, root);
    auto* opened = dynamic_cast<CQNL4WxDoc*>(app->GetDocManager()->GetDocumentsVector().back());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Doc().LandscapeFile, d + "/hills.lcp");
    EXPECT_EQ(opened->GetFilename().utf8_string().substr(0, d.size()), d);
}

// A project reopened shows what it was saved showing: its visible theme and its relief shading
// (the shader bar's box and values), and its window and a run sheet of each kind opened in it lie
// whole on the screen, the sheets over the project's window.
TEST_F(ProjectWindowTest, AReopenedProjectShowsItsThemeAndReliefAndItsRunSheetOnTheScreen) {
    CQNL4WxDoc* wxDoc = Frame()->GetActiveProject(); // the project in front
    ASSERT_NE(wxDoc, nullptr);
    CQNL4Doc& doc = wxDoc->Doc();
    auto* frame = dynamic_cast<CChildFrame*>(wxDoc->GetFirstView()->GetFrame());
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CQNL4WxView*>(wxDoc->GetFirstView());
    auto* tree = dynamic_cast<CQNL4View*>(view->Tree);
    ASSERT_NE(tree, nullptr);

    // The slope shown by a click on its tree item.
    CTheme* slope = doc.GetThemeByType(1);
    ASSERT_NE(slope, nullptr);
    void* item = tree->Tree().FindItem([&](const CTreeItem& d) { return d.GridTheme == slope && d.Area; });
    ASSERT_NE(item, nullptr);
    tree->EnsureVisible(wxTreeItemId(item));
    Pump(5);
    wxRect label;
    ASSERT_TRUE(tree->GetBoundingRect(wxTreeItemId(item), label, true));
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(label.GetPosition() + wxPoint(4, label.GetHeight() / 2));
    click.m_leftDown = true;
    click.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(click);
    Pump(10);
    ASSERT_EQ(doc.VisibleTheme, slope);

    // Relief shading ticked on the shader bar with azimuth 200 and intensity 0.75.
    CShaderBar* bar = Frame()->GetShaderBar();
    ASSERT_NE(bar, nullptr);
    Frame()->UpdateFrameState();
    bar->AzimuthEdit->ChangeValue("200");
    bar->IntensityEdit->ChangeValue("0.75");
    bar->ReliefCheck->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, WxId(cmd::ReliefCheck));
    tick.SetEventObject(bar->ReliefCheck);
    bar->ReliefCheck->GetEventHandler()->ProcessEvent(tick);
    ASSERT_EQ(doc.ReliefShading, 1);

    const std::string path = root + "/shown.qnl";
    ui.Clear();
    ui.paths.push_back(path);
    wxCommandEvent saveAs(wxEVT_MENU, WxId(cmd::FileSaveAs));
    Frame()->GetEventHandler()->ProcessEvent(saveAs);
    Pump();
    ASSERT_TRUE(fs::exists(path)) << (ui.Messages().empty() ? "" : ui.Messages().back());
    // The relief off again in the open project, so the reopened one has only its file to go by.
    bar->ReliefCheck->SetValue(false);
    bar->ReliefCheck->GetEventHandler()->ProcessEvent(tick);
    fs::copy_file(path, root + "/shown2.qnl");
    fs::copy_file(root + "/shown.qzp", root + "/shown2.qzp");

    wxDocument* opened =
        app->GetDocManager()->CreateDocument(wxString::FromUTF8(root + "/shown2.qnl"), wxDOC_SILENT);
    ASSERT_NE(opened, nullptr) << (ui.Messages().empty() ? "" : ui.Messages().back());
    Pump();
    auto* back = dynamic_cast<CQNL4WxDoc*>(opened);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Doc().VisibleTheme, nullptr);
    EXPECT_EQ(back->Doc().VisibleTheme->LayerType, 1);
    Frame()->UpdateFrameState();
    Pump(5);
    EXPECT_EQ(bar->ShaderDocument, &back->Doc());
    EXPECT_TRUE(bar->ReliefCheck->GetValue());
    EXPECT_EQ(bar->AzimuthEdit->GetValue(), "200");
    EXPECT_EQ(bar->IntensityEdit->GetValue(), "0.75");
    EXPECT_EQ(back->Doc().ReliefShading, 1);

    // A new run's sheet of each kind in the reopened project.
    auto* backFrame = dynamic_cast<CChildFrame*>(back->GetFirstView()->GetFrame());
    ASSERT_NE(backFrame, nullptr);
    for (int command : {doccmd::NewQuenlorRun, doccmd::NewVantrelRun, doccmd::NewSpatialZelomRun}) {
        SCOPED_TRACE("command " + std::to_string(command));
        bool shown = false;
        wxRect sheetRect, screen, over;
        wxSize whole;
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* sheet = dynamic_cast<RunSheetFrame*>(window); sheet && sheet->IsModal()) {
                    Pump(20);
                    shown = true;
                    sheetRect = sheet->GetScreenRect();
                    whole = sheet->GetBestSize();
                    const int display = wxDisplay::GetFromWindow(sheet);
                    screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
                                 .GetClientArea();
                    over = backFrame->GetScreenRect();
                    sheet->EndModal(wxID_CANCEL);
                    return;
                }
        });
        wxCommandEvent newRun(wxEVT_MENU, WxId(command));
        backFrame->GetEventHandler()->ProcessEvent(newRun);
        Pump();
        ASSERT_TRUE(shown);
        const std::string where = std::to_string(sheetRect.width) + "x" + std::to_string(sheetRect.height) +
                                  "+" + std::to_string(sheetRect.x) + "+" + std::to_string(sheetRect.y);
        EXPECT_TRUE(screen.Contains(sheetRect)) << "sheet " << where;
        EXPECT_TRUE(sheetRect.width >= whole.x && sheetRect.height >= whole.y)
            << "sheet " << where << " cut off, it needs " << whole.x << "x" << whole.y;
        EXPECT_TRUE(screen.Contains(over)) << "the project's window " << over.width << "x" << over.height
                                           << "+" << over.x << "+" << over.y << " lies off the screen";
        EXPECT_TRUE(over.Intersects(sheetRect));
    }
    backFrame->Close();
    Pump();
}

namespace {

// Another save in a folder, held at its first move as another Quenlor6's commit would be.
std::promise<void>* otherSaveHeld = nullptr;
std::shared_future<void> otherSaveGoesOn;
void HoldOtherSave(int step) {
    if (step == 1 && otherSaveHeld) {
        std::exchange(otherSaveHeld, nullptr)->set_value();
        otherSaveGoesOn.wait();
    }
}

// The output of a command.
std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// Clicks Cancel in the window of a wait for another save as soon as it is on the screen (its
// button stands at its bottom right); false when no such window came.
bool ClickCancelInTheWaitWindow() {
    for (int attempt = 0; attempt < 1200; ++attempt) {
        const std::string id = CommandOutput("xdotool search --onlyvisible --name '^Quenlor6$' 2>/dev/null");
        int x = 0, y = 0, width = 0, height = 0;
        if (!id.empty() &&
            std::sscanf(
                CommandOutput("xdotool getwindowgeometry --shell " + id.substr(0, id.find('\n'))).c_str(),
                "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width, &height) == 4) {
            const std::string click = "timeout 60 xdotool mousemove " + std::to_string(x + width - 40) + " " +
                                      std::to_string(y + height - 25) + " click 1";
            return std::system(click.c_str()) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

// A save that has to wait for another Quenlor6 saving in its folder says so in a window naming the
// file; a click on the window's Cancel gives the save up: the user is told, nothing is written, and
// the other save ends whole.
TEST_F(ProjectWindowTest, ASaveWaitingForAnotherSaysSoAndCancelGivesItUp) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    const std::string folder = root + "/shared";
    fs::create_directory(folder);
    const std::string path = folder + "/waiting.qnl";
    std::promise<void> held, goOn;
    otherSaveHeld = &held;
    otherSaveGoesOn = goOn.get_future().share();
    platform::CommitStepHook = HoldOtherSave;
    std::thread other([&] {
        platform::FileSetReplacement set(folder);
        std::ofstream(set.TempPathFor(folder + "/other.txt")) << "the other save's";
        set.Commit();
    });
    held.get_future().wait();

    // The user's click, once the window is there (the other save goes on if it never comes).
    bool clicked = false;
    std::promise<void> saveEnded;
    std::thread user([&, ended = saveEnded.get_future()] {
        clicked = ClickCancelInTheWaitWindow();
        if (!clicked || ended.wait_for(std::chrono::minutes(2)) != std::future_status::ready)
            goOn.set_value();
    });
    ui.Clear();
    const bool saved = wxDoc->OnSaveDocument(wxString::FromUTF8(path));
    saveEnded.set_value();
    user.join();
    if (otherSaveGoesOn.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        goOn.set_value();
    other.join();
    platform::CommitStepHook = nullptr;
    Pump();

    EXPECT_TRUE(clicked);
    EXPECT_FALSE(saved);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages().front().find(path), std::string::npos) << ui.Messages().front();
    EXPECT_NE(ui.Messages().front().find("Cancelled while another Quenlor6 was saving in the folder"),
              std::string::npos)
        << ui.Messages().front();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"other.txt"});
    EXPECT_TRUE(Frame()->IsEnabled());
}

// A large save shows its progress window from its first theme file on, not only once the data zip
// is written, and keeps the program answering meanwhile: Cancel then stops it before the rest of
// the theme files are written, and the project files on disk stay as they were.
TEST_F(ProjectWindowTest, ALargeSaveShowsItsProgressFromItsFirstThemeFileAndCancelStopsIt) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    CQNL4Doc& doc = wxDoc->Doc();
    const std::string path = root + "/cancelled.qnl", zip = root + "/cancelled.qzp";
    ASSERT_TRUE(wxDoc->OnSaveDocument(wxString::FromUTF8(path)));
    std::ifstream oldProject(path, std::ios::binary), oldZip(zip, std::ios::binary);
    const std::string projectBefore((std::istreambuf_iterator<char>(oldProject)), {});
    const std::string zipBefore((std::istreambuf_iterator<char>(oldZip)), {});

    // The files are counted in the test's own temporary folder, which no other program uses.
    ASSERT_EQ(CRun::GetTemporaryFolder().rfind(root, 0), 0u) << CRun::GetTemporaryFolder();
    constexpr int grids = 6;
    auto* run = new CRun;
    run->document = &doc;
    run->name = "Several";
    std::vector<float> cells(600 * 600);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<float>((i * 2654435761u) % 1000);
    for (int g = 0; g < grids; ++g) {
        auto* theme = new CTheme;
        theme->CreateFromFloatGrid("Grid", 0, 0, 30, 30, 600, 600, -9999.0f, cells.data(), 0, 12);
        run->themes.push_back(theme);
        auto* legend = new CThemeLegendData;
        legend->SetTheme(theme);
        run->legends.push_back(legend);
    }
    doc.AnalysisAreas[0]->Runs.push_back(run);

    // The user's Cancel once the window shows a file done; the files written by then are counted.
    struct FirstSight : public wxTimer {
        void Notify() override {
            CProgressDialog* dialog = ProgressDialogWindow::Current();
            if (!dialog || pressed || dialog->GetPos() == 0)
                return;
            pressed = true;
            written = 0;
            // The save's member files, in its private folder under the temporary folder.
            std::error_code ec;
            for (const auto& folder : fs::directory_iterator(CRun::GetTemporaryFolder(), ec))
                if (folder.is_directory() && folder.path().filename().string().rfind("qnl", 0) == 0)
                    for (const auto& entry : fs::directory_iterator(folder.path(), ec)) {
                        (void)entry;
                        ++written;
                    }
            dialog->OnCancel();
        }
        bool pressed = false;
        int written = -1;
    } user;
    user.Start(2);
    ui.Clear();
    const bool saved = wxDoc->OnSaveDocument(wxString::FromUTF8(path));
    user.Stop();
    Pump();

    EXPECT_TRUE(user.pressed);
    EXPECT_FALSE(saved);
    EXPECT_GE(user.written, 1);
    EXPECT_LT(user.written, grids) << "the window showed only once every theme file was written";
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages().front().find("The save was cancelled."), std::string::npos)
        << ui.Messages().front();
    std::ifstream newProject(path, std::ios::binary), newZip(zip, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(newProject)), {}), projectBefore);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(newZip)), {}), zipBefore);
    EXPECT_EQ(ProgressDialogWindow::Current(), nullptr);
    EXPECT_TRUE(Frame()->IsEnabled());
}

namespace {

// What a progress window was asked to show, kept beside the real window.
struct ProgressSeen {
    std::vector<std::string> texts;
    std::vector<int> positions; // asked for, in order
    std::vector<int> ranges;
    int resets = 0;
};

class RecordedProgressWindow : public ProgressWindow {
public:
    RecordedProgressWindow(std::unique_ptr<ProgressWindow> window, ProgressSeen& record)
        : real(std::move(window)), seen(record) {}
    void SetCaption(const std::string& caption) override { real->SetCaption(caption); }
    void SetText(const std::string& text) override {
        if (seen.texts.empty() || seen.texts.back() != text)
            seen.texts.push_back(text);
        real->SetText(text);
    }
    void SetRange(int upper) override {
        seen.ranges.push_back(upper);
        real->SetRange(upper);
    }
    void SetPos(int position) override {
        seen.positions.push_back(position);
        real->SetPos(position);
    }
    int GetPos() const override { return real->GetPos(); }
    void Reset() override {
        ++seen.resets;
        real->Reset();
    }
    bool CheckCancel() override { return real->CheckCancel(); }

private:
    std::unique_ptr<ProgressWindow> real;
    ProgressSeen& seen;
};

} // namespace

// A save of many small grids: its window names each theme by the name the user knows, never a
// work file, and its one bar runs forward once from the start of the save to its end.
TEST_F(ProjectWindowTest, ASaveShowsItsThemesByNameOnOneBarAcrossAllItsFiles) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    CQNL4Doc& doc = wxDoc->Doc();
    ASSERT_FALSE(doc.AnalysisAreas.empty());
    constexpr int grids = 12;
    auto* run = new CRun;
    run->document = &doc;
    run->name = "Burnt Ridge";
    std::vector<float> cells(40 * 40);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<float>(i % 97);
    std::vector<std::string> names;
    for (int g = 0; g < grids; ++g) {
        auto* theme = new CTheme;
        names.push_back("Flame Length " + std::to_string(g + 1));
        theme->CreateFromFloatGrid(names.back(), 0, 0, 30, 30, 40, 40, -9999.0f, cells.data(), 0, 12);
        run->themes.push_back(theme);
        auto* legend = new CThemeLegendData;
        legend->SetTheme(theme);
        run->legends.push_back(legend);
    }
    auto& runs = doc.AnalysisAreas[0]->Runs;
    runs.push_back(run);

    ProgressSeen seen;
    const auto maker = ProgressWindow::Create;
    ProgressWindow::Create = [&] { return std::make_unique<RecordedProgressWindow>(maker(), seen); };
    ui.Clear();
    const bool saved = wxDoc->OnSaveDocument(wxString::FromUTF8(root + "/named.qnl"));
    ProgressWindow::Create = maker;
    runs.erase(std::find(runs.begin(), runs.end(), run));
    delete run;
    Pump();

    ASSERT_TRUE(saved) << (ui.Messages().empty() ? "" : ui.Messages().back());
    ASSERT_FALSE(seen.texts.empty());
    std::vector<std::string> workFiles;
    for (const std::string& text : seen.texts)
        if (text.find(".tmp") != std::string::npos ||
            text.find(CRun::GetTemporaryFolder()) != std::string::npos)
            workFiles.push_back(text);
    EXPECT_EQ(workFiles, std::vector<std::string>{}) << "work files were shown";
    for (const std::string& name : names)
        EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), "Burnt Ridge: " + name), seen.texts.end())
            << name << " was never shown";
    EXPECT_EQ(seen.resets, 0) << "the bar started again";
    EXPECT_EQ(seen.ranges, std::vector<int>{CZipProgressData::BarSteps});
    ASSERT_FALSE(seen.positions.empty());
    EXPECT_TRUE(std::is_sorted(seen.positions.begin(), seen.positions.end())) << "the bar went back";
    EXPECT_EQ(seen.positions.back(), CZipProgressData::BarSteps);
    // It moves on with the files, not in one jump at the end.
    const size_t steps = std::set<int>(seen.positions.begin(), seen.positions.end()).size();
    EXPECT_GE(steps, static_cast<size_t>(2 * grids)) << "writing and adding each file moves the bar";
}

namespace {

// A run of small grids named as the user named them, added to the document's first area.
CRun* AddNamedRun(CQNL4Doc& doc, const std::string& runName, int grids, std::vector<std::string>& names) {
    auto* run = new CRun;
    run->document = &doc;
    run->name = runName;
    std::vector<float> cells(40 * 40);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<float>(i % 97);
    for (int g = 0; g < grids; ++g) {
        auto* theme = new CTheme;
        names.push_back("Flame Length " + std::to_string(g + 1));
        theme->CreateFromFloatGrid(names.back(), 0, 0, 30, 30, 40, 40, -9999.0f, cells.data(), 0, 12);
        run->themes.push_back(theme);
        auto* legend = new CThemeLegendData;
        legend->SetTheme(theme);
        run->legends.push_back(legend);
    }
    doc.AnalysisAreas[0]->Runs.push_back(run);
    return run;
}

void DropRun(CQNL4Doc& doc, CRun* run) {
    auto& runs = doc.AnalysisAreas[0]->Runs;
    runs.erase(std::find(runs.begin(), runs.end(), run));
    delete run;
}

} // namespace

// A save's second half goes over the same files again to put them into the data file: its text
// says so rather than starting the names over. The project opened again names its run's themes
// too, never the paths they are extracted to, on one bar that runs forward once.
TEST_F(ProjectWindowTest, ASaveSaysWhatItsSecondHalfDoesAndAnOpenNamesThemesAndRuns) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    CQNL4Doc& doc = wxDoc->Doc();
    ASSERT_FALSE(doc.AnalysisAreas.empty());
    std::vector<std::string> names;
    CRun* run = AddNamedRun(doc, "Burnt Ridge", 6, names);

    ProgressSeen saving;
    const auto maker = ProgressWindow::Create;
    ProgressWindow::Create = [&] { return std::make_unique<RecordedProgressWindow>(maker(), saving); };
    ui.Clear();
    const bool saved = wxDoc->OnSaveDocument(wxString::FromUTF8(root + "/reopened.qnl"));
    ProgressWindow::Create = maker;
    DropRun(doc, run);
    Pump();
    ASSERT_TRUE(saved) << (ui.Messages().empty() ? "" : ui.Messages().back());
    const std::string second = "Compressing into reopened.qzp: ";
    const auto firstOfSecondHalf =
        std::find_if(saving.texts.begin(), saving.texts.end(),
                     [&](const std::string& t) { return t.rfind(second, 0) == 0; });
    ASSERT_NE(firstOfSecondHalf, saving.texts.end()) << "the second half never said what it does";
    for (auto text = firstOfSecondHalf; text != saving.texts.end(); ++text)
        EXPECT_EQ(text->rfind(second, 0), 0u) << *text << ": a name shown again as if the save began anew";
    EXPECT_NE(std::find(saving.texts.begin(), saving.texts.end(), second + "Burnt Ridge: Flame Length 1"),
              saving.texts.end());

    fs::copy_file(root + "/reopened.qnl", root + "/reopened2.qnl");
    fs::copy_file(root + "/reopened.qzp", root + "/reopened2.qzp");
    ProgressSeen opening;
    ProgressWindow::Create = [&] { return std::make_unique<RecordedProgressWindow>(maker(), opening); };
    ui.Clear();
    wxDocument* opened =
        app->GetDocManager()->CreateDocument(wxString::FromUTF8(root + "/reopened2.qnl"), wxDOC_SILENT);
    ProgressWindow::Create = maker;
    Pump();
    ASSERT_NE(opened, nullptr) << (ui.Messages().empty() ? "" : ui.Messages().back());
    ASSERT_FALSE(opening.texts.empty());
    for (const std::string& text : opening.texts)
        EXPECT_TRUE(text.find(root) == std::string::npos && text.find(".tmp") == std::string::npos)
            << text << ": a work file was shown";
    for (const std::string& name : names)
        EXPECT_NE(std::find(opening.texts.begin(), opening.texts.end(), "Burnt Ridge: " + name),
                  opening.texts.end())
            << name << " was never shown";
    EXPECT_EQ(opening.resets, 0) << "the bar started again";
    EXPECT_EQ(opening.ranges, std::vector<int>{CZipProgressData::BarSteps});
    ASSERT_FALSE(opening.positions.empty());
    EXPECT_TRUE(std::is_sorted(opening.positions.begin(), opening.positions.end())) << "the bar went back";
    EXPECT_EQ(opening.positions.back(), CZipProgressData::BarSteps);
    if (auto* frame = opened->GetFirstView() ? opened->GetFirstView()->GetFrame() : nullptr)
        frame->Close();
    Pump();
}

namespace {

// A drive that is slow to give the project's first member: the open waits on it, its progress
// window answering meanwhile, until the user cancels or a long while has passed.
class SlowOpenWindow : public ProgressWindow {
public:
    explicit SlowOpenWindow(std::unique_ptr<ProgressWindow> window) : real(std::move(window)) {}
    void SetCaption(const std::string& caption) override { real->SetCaption(caption); }
    void SetText(const std::string& text) override { real->SetText(text); }
    void SetRange(int upper) override { real->SetRange(upper); }
    void SetPos(int position) override { real->SetPos(position); }
    int GetPos() const override { return real->GetPos(); }
    void Reset() override { real->Reset(); }
    bool CheckCancel() override {
        // Counted in rounds: a loaded machine gives them later, not fewer.
        for (int round = 0; !waited && round < 4000 && !real->CheckCancel(); ++round)
            wxMilliSleep(5);
        waited = true;
        return real->CheckCancel();
    }

private:
    std::unique_ptr<ProgressWindow> real;
    bool waited = false;
};

// The user at the screen who clicks the progress window's Cancel once, through the display
// (xdotool), when the button stays where the window manager put it. Where the window lies among
// the others is read from the X server then.
class ClickCancelOnce : public wxTimer {
public:
    std::string mainTitle; // the main window's, as the screen shows it
    bool clicked = false;
    std::optional<int> progressPlace, mainPlace;
    bool inScreen = false;
    std::string command;

    void Notify() override {
        CProgressDialog* dialog = ProgressDialogWindow::Current();
        wxWindow* cancel = dialog ? dialog->FindWindow(wxID_CANCEL) : nullptr;
        if (clicked || !cancel || !cancel->IsShownOnScreen())
            return;
        const wxRect rect = cancel->GetScreenRect();
        if (rect != seen) {
            seen = rect;
            steady = 0;
            return;
        }
        if (++steady < 10)
            return;
        wxtest::ScreenFrames frames;
        progressPlace = frames.StackPlace(dialog->GetTitle().utf8_string());
        mainPlace = frames.StackPlace(mainTitle);
        const int display = wxDisplay::GetFromWindow(dialog);
        inScreen = display != wxNOT_FOUND &&
                   wxDisplay(static_cast<unsigned>(display)).GetClientArea().Contains(rect);
        const wxPoint middle = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
        command = "xdotool mousemove --sync " + std::to_string(middle.x) + " " + std::to_string(middle.y) +
                  " click 1";
        clicked = true;
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            ADD_FAILURE() << command << " failed";
    }

private:
    wxRect seen;
    int steady = 0;
};

} // namespace

// Under a window manager too, a project's open shows its progress above the main window, its
// Cancel on the screen, and a click on it stops the open.
TEST_F(ProjectWindowTest, AnOpensProgressStaysAboveTheMainWindowAndTakesAClickOnCancel) {
    CQNL4WxDoc* wxDoc = ActiveWxDoc();
    ASSERT_NE(wxDoc, nullptr);
    CQNL4Doc& doc = wxDoc->Doc();
    ASSERT_FALSE(doc.AnalysisAreas.empty());
    std::vector<std::string> names;
    CRun* run = AddNamedRun(doc, "Cold Creek", 2, names);
    const bool saved = wxDoc->OnSaveDocument(wxString::FromUTF8(root + "/clicked.qnl"));
    DropRun(doc, run);
    ASSERT_TRUE(saved);
    Pump();
    // A copy: the saved project is the open document now.
    fs::copy_file(root + "/clicked.qnl", root + "/clicked2.qnl");
    fs::copy_file(root + "/clicked.qzp", root + "/clicked2.qzp");

    const size_t documents = app->GetDocManager()->GetDocumentsVector().size();
    const auto maker = ProgressWindow::Create;
    ProgressWindow::Create = [&] { return std::make_unique<SlowOpenWindow>(maker()); };
    ClickCancelOnce user;
    user.mainTitle = Frame()->GetTitle().utf8_string();
    user.Start(50);
    ui.Clear();
    wxDocument* opened =
        app->GetDocManager()->CreateDocument(wxString::FromUTF8(root + "/clicked2.qnl"), wxDOC_SILENT);
    user.Stop();
    ProgressWindow::Create = maker;
    Pump();

    ASSERT_TRUE(user.clicked) << "the progress window never showed its Cancel";
    ASSERT_TRUE(user.progressPlace && user.mainPlace) << "the windows were not found on the screen";
    EXPECT_GT(*user.progressPlace, *user.mainPlace) << "the progress window lay under the main window";
    EXPECT_TRUE(user.inScreen) << "Cancel lay outside the screen";
    EXPECT_EQ(opened, nullptr) << "the click did not reach Cancel: " << user.command;
    EXPECT_EQ(app->GetDocManager()->GetDocumentsVector().size(), documents);
    // Only that: the part read is not offered for saving over the project's file.
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Opening the project " + root + "/clicked2.qnl was cancelled."});
    EXPECT_TRUE(Frame()->IsEnabled());
}
