// The legend window and the legend editors in the program's own windows on a (virtual) display:
// View > Legend with a vector theme and a contour, the creator from the title button recolouring
// the map, the saved pictures, the wind-vector editor and the predefined legends.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommandWiring.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/preferences/PreferencesSheetPages.h"
#include "Quenlor6/preferences/ui/PredefinedLegendsDialog.h"
#include "Quenlor6/preferences/ui/PreferencesPages.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/Ui.h"
#include "platform/wx/GridCellColor.h"
#include "platform/wx/MenuButton.h"
#include "tests/support/ProjectWindow.h"
#include "tests/support/UserInput.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

template <class T> T* FindModal() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<T*>(window); found && found->IsShown() && found->IsModal())
            return found;
    return nullptr;
}

using wxtest::Press;

// Runs the action on the modal dialog of type T once it is up, then leaves it with OK or Cancel.
template <class T> void WhenShown(std::function<void(T&)> action, bool ok, bool* seen = nullptr) {
    wxTheApp->CallAfter([action, ok, seen] {
        T* dialog = FindModal<T>();
        if (!dialog) {
            ADD_FAILURE() << "dialog not shown";
            return;
        }
        if (seen)
            *seen = true;
        action(*dialog);
        if (ok)
            Press(dialog, wxID_OK);
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    });
}

std::string Identify(const std::string& path) {
    const std::string command = "identify -format '%w %h' '" + path + "[0]' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char buffer[128] = {};
    const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    return std::string(buffer, n);
}

size_t CountPixels(const RgbImage& image, uint32_t colour) {
    size_t count = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            count += image.GetPixel(x, y) == colour ? 1 : 0;
    return count;
}

class LegendWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnLandscape("quenlor6-legend-window")); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProjectWindowTest::SetUp());
        ASSERT_NE(doc->VisibleTheme, nullptr);
    }

    std::pair<bool, bool> MenuState(int id) {
        wxUpdateUIEvent event(WxId(id));
        event.SetEventObject(app->GetMainFrame());
        app->GetMainFrame()->GetEventHandler()->ProcessEvent(event);
        return {event.GetSetEnabled() ? event.GetEnabled() : true,
                event.GetSetChecked() && event.GetChecked()};
    }
    CLegendDialog* Legend() {
        auto* holder = dynamic_cast<LegendWindow*>(doc->LegendDialog);
        return holder ? holder->Dialog() : nullptr;
    }
    // One line vector theme and one contour, visible, drawn on the map.
    void AddOverlays() {
        if (!doc->VectorThemes.empty())
            return;
        auto* roads = new CVectorTheme;
        roads->Name = "Roads";
        roads->ShapeType = 3;
        roads->LineColor = 0x0000C8;
        roads->LineWidth = 2;
        roads->LineStyle = 1;
        doc->VectorThemes.push_back(roads);
        doc->DrawOrder.push_back(new CVectorThemeItem{roads, nullptr, nullptr});
        auto* contour = new CContourTheme;
        contour->Name = "Elevation Contours";
        contour->Interval = 25;
        doc->ContourThemes.push_back(contour);
        doc->DrawOrder.push_back(new CVectorThemeItem{nullptr, contour, nullptr});
        doc->RebuildLegendWindow();
    }
};

} // namespace

TEST_F(LegendWindowTest, TheLegendCommandsAreEnabledOnceTheirOpenersAreInstalled) {
    for (int id : {doccmd::ViewLegend, doccmd::LandscapeThemeProperties, doccmd::GridThemeProperties,
                   doccmd::OutputThemeProperties})
        EXPECT_TRUE(IsDocCommandAvailable(id)) << id;
    EXPECT_TRUE(IsDocCommandServed(doccmd::WindVectorProperties));
    EXPECT_TRUE(MenuState(cmd::PredefinedLegends).first);
    EXPECT_TRUE(MenuState(doccmd::ViewLegend).first);

    // The three wind-vector pages join the preferences sheet.
    int windPages = 0;
    for (const PreferencesPageInfo& page : PreferencesSheetPages())
        if (page.Kind == PreferencesPageKind::WindVector) {
            wxWindow* made = MakePreferencesPage(app->GetMainFrame(), page, *app);
            EXPECT_NE(dynamic_cast<CWindVectorThemePreferencesPage*>(made), nullptr) << page.Title;
            if (made)
                made->Destroy();
            ++windPages;
        }
    EXPECT_EQ(windPages, 3);
}

TEST_F(LegendWindowTest, ViewLegendShowsTheThemeAndOverlaysAndTogglesTheWindow) {
    if (!Legend())
        Command(doccmd::ViewLegend);
    CLegendDialog* dialog = Legend();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(MenuState(doccmd::ViewLegend).second);
    AddOverlays();
    Pump(10);
    const LegendWindowLayout& layout = dialog->Layout();
    ASSERT_TRUE(layout.hasLegend);
    EXPECT_EQ(layout.title, doc->VisibleTheme->Name);
    EXPECT_EQ(layout.classes.size(), static_cast<size_t>(doc->GetVisibleThemeLegend()->GetClassCount()));
    ASSERT_EQ(layout.overlays.size(), 2u);
    EXPECT_EQ(layout.overlays[0].id, 1024);
    EXPECT_EQ(layout.overlays[1].id, 1025);
    EXPECT_EQ(layout.overlays[1].intervalText, "25 Meters");
    EXPECT_NE(dialog->FindWindow(1025), nullptr);
    EXPECT_EQ(dialog->GetTitle().utf8_string(), doc->GetTitle() + " Legend");

    dialog->SetSize(600, 80, 560, 700);
    dialog->Raise();
    Pump(30);
    const std::string shot = root + "/legend-window.png";
    const std::string grab = "import -window root '" + shot + "' 2>/dev/null";
    if (std::system(grab.c_str()) == 0) {
        EXPECT_TRUE(fs::exists(shot));
    }
    if (const char* keep = std::getenv("QUENLOR_SCREENSHOT_DIR"); keep && fs::exists(shot))
        fs::copy_file(shot, fs::path(keep) / "legend-window.png", fs::copy_options::overwrite_existing);

    Command(doccmd::ViewLegend);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(MenuState(doccmd::ViewLegend).second);
    Command(doccmd::ViewLegend);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(Legend(), dialog); // made once
}

TEST_F(LegendWindowTest, TheTitleButtonOpensTheCreatorAndOkRecoloursTheMap) {
    if (!Legend())
        Command(doccmd::ViewLegend);
    CLegendDialog* dialog = Legend();
    ASSERT_NE(dialog, nullptr);
    map->FullView();
    Pump(10);
    const uint32_t red = 0x0000FF;
    const size_t before = CountPixels(map->MapImage, red) + CountPixels(map->MapImage, 0xFF0000);
    doc->SetModifiedFlag(false);
    bool seen = false;
    WhenShown<CLegendCreatorDialog>(
        [red](CLegendCreatorDialog& creator) {
            EXPECT_EQ(creator.GetTitle(), "Create/Modify Legend");
            wxGrid* grid = creator.Grid();
            for (int row = 1; row < grid->GetNumberRows(); ++row)
                CGridCellColor::SetColor(*grid, row, 1, red);
        },
        true, &seen);
    dialog->OnTitleButton();
    Pump(20);
    EXPECT_TRUE(seen);
    const CThemeLegendData* legend = doc->GetVisibleThemeLegend();
    ASSERT_NE(legend, nullptr);
    for (int i = 1; i < legend->GetClassCount(); ++i)
        EXPECT_EQ(legend->GetClass(i).GetColor(), red);
    EXPECT_TRUE(doc->IsModified());
    map->Refresh();
    Pump(10);
    const size_t after = CountPixels(map->MapImage, red) + CountPixels(map->MapImage, 0xFF0000);
    EXPECT_GT(after, before);

    // Cancel leaves the legend as it was.
    const uint32_t kept = legend->GetClass(1).GetColor();
    WhenShown<CLegendCreatorDialog>(
        [](CLegendCreatorDialog& creator) { CGridCellColor::SetColor(*creator.Grid(), 1, 1, 0x00FF00); },
        false);
    dialog->OnTitleButton();
    Pump(5);
    EXPECT_EQ(legend->GetClass(1).GetColor(), kept);
}

TEST_F(LegendWindowTest, TheSavedPicturesHaveTheComputedSize) {
    if (!Legend())
        Command(doccmd::ViewLegend);
    CLegendDialog* dialog = Legend();
    ASSERT_NE(dialog, nullptr);
    AddOverlays();
    const LegendPictureLayout picture = dialog->PictureLayout();
    ASSERT_TRUE(picture.valid);
    EXPECT_EQ(picture.width, 2 * picture.columnWidth + 4);
    const std::string expected = std::to_string(picture.width) + " " + std::to_string(picture.height);
    const bool haveIdentify = std::system("command -v identify >/dev/null 2>&1") == 0;
    for (const char* extension : {"png", "jpg", "bmp", "gif", "tif"}) {
        const std::string path = root + "/legend." + extension;
        ui.paths.push_back(path);
        EXPECT_TRUE(dialog->OnSaveAs()) << extension;
        ASSERT_TRUE(fs::exists(path)) << extension;
        if (haveIdentify) {
            EXPECT_EQ(Identify(path), expected) << extension;
        }
    }
    // A picture that cannot be written is reported.
    ui.Clear();
    ui.paths.push_back(root + "/no-such-folder/legend.png");
    EXPECT_FALSE(dialog->OnSaveAs());
    ASSERT_EQ(ui.Messages().size(), 1u);
    // Cancel in the file dialog writes nothing.
    EXPECT_FALSE(dialog->OnSaveAs());
}

// A right click on the window drops down "Save as..." (an id the toolkit takes: no assertion);
// choosing it saves the picture the user names, extension added.
TEST_F(LegendWindowTest, TheRightClickMenuSavesThePicture) {
    if (!Legend())
        Command(doccmd::ViewLegend);
    CLegendDialog* dialog = Legend();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> labels;
    PopupMenuChooser = [&labels](wxWindow&, wxMenu& menu) {
        int chosen = wxID_NONE;
        for (wxMenuItem* item : menu.GetMenuItems()) {
            labels.push_back(item->GetItemLabelText().utf8_string());
            if (item->GetItemLabelText() == "Save as...")
                chosen = item->GetId();
        }
        return chosen;
    };
    const std::string path = root + "/right-click";
    ui.paths.push_back(path);
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetPosition(wxPoint(20, 20));
    click.SetEventObject(dialog->Content());
    dialog->Content()->GetEventHandler()->ProcessEvent(click);
    PopupMenuChooser = nullptr;
    Pump(5);
    EXPECT_EQ(labels, std::vector<std::string>{"Save as..."});
    ASSERT_FALSE(ui.Calls().empty());
    EXPECT_EQ(ui.Calls().front().kind, "SaveFile");
    EXPECT_TRUE(fs::exists(path + ".bmp"));
}

TEST_F(LegendWindowTest, WindVectorColumnsOpenTheirEditor) {
    if (!Legend())
        Command(doccmd::ViewLegend);
    CLegendDialog* dialog = Legend();
    ASSERT_NE(dialog, nullptr);
    auto* wind = new CWindVectorTheme;
    wind->Name = "Winds";
    wind->Visible = true;
    doc->WindVectorThemes.push_back(wind);
    CWVLegendData* legend = doc->CreateWindVectorLegend(wind);
    ASSERT_NE(legend, nullptr);
    doc->RebuildLegendWindow();
    ASSERT_EQ(dialog->Layout().windColumns.size(), 1u);
    EXPECT_EQ(dialog->Layout().windColumns[0].id, 1124);
    bool seen = false;
    WhenShown<CWVLegendCreatorDialog>(
        [](CWVLegendCreatorDialog& editor) {
            EXPECT_EQ(editor.GetTitle(), "Wind Vector Legend");
            EXPECT_FALSE(editor.SkipEdit()->IsEnabled()); // a point list has no density
            editor.ClassesEdit()->ChangeValue("3");
            editor.OnApplyClasses();
        },
        true, &seen);
    dialog->OnOverlayButton(1124);
    Pump(5);
    EXPECT_TRUE(seen);
    EXPECT_EQ(legend->GetClassCount(), 3);
    ASSERT_EQ(dialog->Layout().windColumns.size(), 1u);
    EXPECT_EQ(dialog->Layout().windColumns[0].rows.size(), 3u);
}

TEST_F(LegendWindowTest, PredefinedLegendsOpensFromTheMenu) {
    bool seen = false;
    WhenShown<CPredefinedLegendsDialog>(
        [](CPredefinedLegendsDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Predefined Legends");
            EXPECT_FALSE(dialog.FindWindow(1106)->IsEnabled());
            dialog.SelectType(53);
            for (const PredefinedLegendItem& item : dialog.Rules().Items)
                EXPECT_EQ(item.Wind ? item.Wind->Kind : -1, 2);
            EXPECT_TRUE(dialog.FindWindow(1106)->IsEnabled());
            EXPECT_FALSE(dialog.FindWindow(1107)->IsEnabled());
        },
        false, &seen);
    Command(cmd::PredefinedLegends);
    EXPECT_TRUE(seen);
}

namespace {

// The legend window's class rows as the user sees them: the texts of the rows shown on screen.
std::vector<std::string> ShownClassTexts(CLegendDialog* dialog) {
    std::vector<std::string> texts;
    const size_t rows = dialog->Layout().classes.size();
    const std::vector<wxWindow*>& controls = dialog->Controls();
    // Each class row is its text and its swatch, first among the window's rows.
    for (size_t i = 0; i < rows && 2 * i < controls.size(); ++i)
        if (auto* text = dynamic_cast<wxStaticText*>(controls[2 * i]); text && text->IsShownOnScreen())
            texts.push_back(text->GetLabel().utf8_string());
    return texts;
}

void MouseAt(wxWindow* window, wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(window);
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    window->GetEventHandler()->ProcessEvent(event);
}

} // namespace

// A new analysis area made on the map (the area rectangle dragged, then Create New Analysis Area)
// while the legend is open: the legend shows the new area's theme with its classes, and again after
// another theme is chosen.
TEST_F(LegendWindowTest, ANewAnalysisAreaKeepsTheLegendShowingItsClasses) {
    if (!Legend() || !Legend()->IsShown())
        Command(doccmd::ViewLegend);
    CLegendDialog* dialog = Legend();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsShown());
    // The legend open on Elevation.
    ASSERT_NE(doc->GetThemeByType(0), nullptr);
    doc->SetVisibleTheme(doc->GetThemeByType(0));
    doc->RebuildLegendWindow();
    Pump(5);
    const size_t areas = doc->AnalysisAreas.size();
    map->FullView();
    map->StartAreaTracker();
    Pump(5);
    // The tracker's bottom-right handle dragged out, then its pop-up's command.
    MouseAt(map, wxEVT_LEFT_DOWN, {33, 33});
    MouseAt(map, wxEVT_MOTION, {203, 153});
    MouseAt(map, wxEVT_LEFT_UP, {203, 153});
    wxCommandEvent create(wxEVT_MENU, WxId(mapcmd::CreateNewAnalysisArea));
    create.SetEventObject(map);
    map->GetEventHandler()->ProcessEvent(create);
    Pump(20);
    ASSERT_EQ(doc->AnalysisAreas.size(), areas + 1);
    ASSERT_NE(doc->VisibleTheme, nullptr);
    ASSERT_NE(doc->GetVisibleThemeLegend(), nullptr);
    EXPECT_EQ(dialog, Legend());
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(dialog->Layout().hasLegend);
    EXPECT_EQ(dialog->TitleButton()->GetLabel().utf8_string(), doc->VisibleTheme->Name);
    const size_t classes = static_cast<size_t>(doc->GetVisibleThemeLegend()->GetClassCount());
    EXPECT_EQ(ShownClassTexts(dialog).size(), classes);
    EXPECT_NE(dialog->GetTitle(), "");

    // Another theme of the new area.
    CTheme* elevation = doc->GetThemeByType(0);
    ASSERT_NE(elevation, nullptr);
    doc->SetVisibleTheme(elevation);
    doc->RebuildLegendWindow();
    Pump(10);
    EXPECT_EQ(dialog->TitleButton()->GetLabel().utf8_string(), elevation->Name);
    EXPECT_EQ(ShownClassTexts(dialog).size(),
              static_cast<size_t>(doc->GetVisibleThemeLegend()->GetClassCount()));
}

// An unchanged project with its legend window open saves the same file every time, also after it is
// closed and opened again in between (the window's placement is part of the file). A project of its
// own, opened on the landscape: the themes earlier tests made up have no files to read back, and a
// project opened without them asks before it is saved.
TEST_F(LegendWindowTest, AnUnchangedProjectSavesTheSameFileAfterReopening) {
    const std::string own = root + "/round-trip.lcp";
    ASSERT_TRUE(fs::copy_file(landscape, own, fs::copy_options::overwrite_existing));
    // File > New, then the landscape opened into it.
    Command(cmd::FileNew);
    Pump(10);
    ASSERT_NO_FATAL_FAILURE(FindActiveProject());
    ui.paths.push_back(own);
    Command(doccmd::OpenLandscape);
    Pump(30);
    ASSERT_NO_FATAL_FAILURE(FindActiveProject());
    ASSERT_EQ(doc->LandscapeFile, own);
    ASSERT_TRUE(doc->WindVectorThemes.empty());
    ASSERT_TRUE(doc->VectorThemes.empty());
    if (!Legend() || !Legend()->IsShown())
        Command(doccmd::ViewLegend);
    ASSERT_NE(Legend(), nullptr);
    ASSERT_TRUE(Legend()->IsShown());
    Pump(20);
    const std::string path = root + "/legend-round-trip.qnl";
    const auto read = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // File > Save As under the name; the file there already is replaced when the program asks.
    const auto saveAs = [&] {
        ui.Clear();
        ui.paths.push_back(path);
        ui.messageAnswers = {platform::MsgResult::Yes};
        Command(cmd::FileSaveAs);
        Pump(10);
        ui.messageAnswers.clear();
        for (const auto& call : ui.Calls())
            EXPECT_TRUE(call.kind != "Message" || call.text.find("already exists") != std::string::npos)
                << call.text;
    };
    saveAs();
    const std::string first = read(path);
    ASSERT_FALSE(first.empty());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Command(cmd::FileClose);
        Pump(10);
        ui.paths.push_back(path);
        Command(cmd::FileOpen);
        Pump(30);
        ASSERT_NO_FATAL_FAILURE(FindActiveProject());
        ASSERT_EQ(project->GetFilename().utf8_string(), path);
        ASSERT_NE(Legend(), nullptr);
        EXPECT_TRUE(Legend()->IsShown());
        // Opened clear of the main window's menu and tool bars.
        wxFrame* frame = app->GetMainFrame();
        EXPECT_GE(Legend()->GetScreenRect().y, frame->ClientToScreen(wxPoint(0, 0)).y);
        saveAs();
        EXPECT_EQ(read(path), first);
    }
}

// With the legend window focused, each shortcut of the File menu does what it does from the main
// window: Ctrl+S saves the changed project, Ctrl+O asks for a project to open, Ctrl+N makes a new
// project (closed again with File > Close).
TEST_F(LegendWindowTest, MenuShortcutsWorkWhileTheLegendHasTheFocus) {
    if (!Legend() || !Legend()->IsShown())
        Command(doccmd::ViewLegend);
    CLegendDialog* dialog = Legend();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsShown());
    // The pointer into the legend and the focus on its title button, as a click there would put it
    // (once: a second click soon after would be a double-click, which opens the legend editor).
    bool clicked = false;
    const auto focusLegend = [&] {
        dialog->Raise();
        Pump(10);
        if (!clicked) {
            const wxSize content = dialog->Content()->GetClientSize();
            wxtest::ClickOn(dialog->Content(), wxPoint(content.x - 12, content.y - 12));
            clicked = true;
        }
        dialog->TitleButton()->SetFocus();
        Pump(10);
        ASSERT_EQ(wxGetTopLevelParent(wxWindow::FindFocus()), dialog)
            << "the legend window has not the focus";
    };
    ASSERT_NO_FATAL_FAILURE(focusLegend());
    wxUIActionSimulator user;

    // A changed project: saved into its file, or into the file named when it has none yet.
    project->Modify(true);
    const std::string saved =
        project->GetDocumentSaved() ? project->GetFilename().utf8_string() : root + "/legend-ctrl-s.qnl";
    fs::remove(saved);
    if (!project->GetDocumentSaved())
        ui.paths.push_back(saved);
    user.Char('s', wxMOD_CONTROL);
    wxtest::PumpUntil([&] { return fs::exists(saved) && !project->IsModified(); }, 10);
    EXPECT_TRUE(fs::exists(saved)) << "Ctrl+S in the legend window saved no project";
    EXPECT_FALSE(project->IsModified()) << "Ctrl+S in the legend window left the project changed";
    ui.Clear();

    ASSERT_NO_FATAL_FAILURE(focusLegend());
    user.Char('o', wxMOD_CONTROL);
    const bool asked = wxtest::PumpUntil(
        [&] {
            const auto calls = ui.Calls();
            return std::any_of(calls.begin(), calls.end(),
                               [](const auto& call) { return call.kind == "OpenFile"; });
        },
        10);
    EXPECT_TRUE(asked) << "Ctrl+O in the legend window asked for no project";

    ASSERT_NO_FATAL_FAILURE(focusLegend());
    wxDocManager* manager = app->GetMainFrame()->GetDocumentManager();
    ASSERT_NE(manager, nullptr);
    const size_t before = manager->GetDocumentsVector().size();
    user.Char('n', wxMOD_CONTROL);
    Pump(20);
    EXPECT_EQ(manager->GetDocumentsVector().size(), before + 1)
        << "Ctrl+N in the legend window made no project";
    if (manager->GetDocumentsVector().size() > before) {
        Command(cmd::FileClose);
        Pump(20);
    }
    EXPECT_EQ(manager->GetDocumentsVector().size(), before);
}
