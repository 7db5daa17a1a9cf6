// The theme dialogs in the program's own windows on a (virtual) display: the preferences sheet's
// pages, "Manage Color Ramps", the overlay draw order, vector theme properties, the statistics
// sheet and the point attributes window.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/PointDialog.h"
#include "Quenlor6/preferences/PreferencesSheetPages.h"
#include "Quenlor6/preferences/ui/PreferencesPages.h"
#include "Quenlor6/preferences/ui/PreferencesSheet.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/ui/ColorControls.h"
#include "Quenlor6/themes/ui/ColorRampDialogs.h"
#include "Quenlor6/themes/ui/DrawPriorityDialog.h"
#include "Quenlor6/themes/ui/ThemeStatsSheet.h"
#include "Quenlor6/themes/ui/VectorStyleDialogs.h"
#include "Quenlor6/tree/TreeModel.h"
#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"
#include "tests/support/ForwardingCanvas.h"
#include "tests/support/ProjectWindow.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

using wxtest::FindShown;
using wxtest::Press;

// Runs the action on the modal dialog of type T once it is up, then leaves it with OK or Cancel.
template <class T> void WhenShown(std::function<void(T&)> action, bool ok) {
    // CallAfter only queues the lambda; it runs from the event loop, in these tests the one the
    // modal dialog starts. So WhenShown has to be called before the command that opens the dialog,
    // since that command does not return until the dialog has closed.
    wxTheApp->CallAfter([action, ok] {
        T* dialog = FindShown<T>();
        if (!dialog) {
            // With no dialog of type T found there is nothing to press, so the failure is recorded
            // here and the action is skipped.
            ADD_FAILURE() << "dialog not shown";
            return;
        }
        action(*dialog);
        if (ok)
            Press(dialog, wxID_OK);
        else
            dialog->EndModal(wxID_CANCEL);
    });
}

using wxtest::ForwardingCanvas;

// The program's own host, with overlays drawn into a recording.
class RecordingHost : public DocumentHost {
public:
    // Keeps references only: the real host and the recording must both outlive this object.
    RecordingHost(DocumentHost& real, RecordingCanvas& target) : host(real), recording(target) {}
    void UpdateAllViews(int hint) override { host.UpdateAllViews(hint); }
    void SetModifiedFlag(bool modified) override { host.SetModifiedFlag(modified); }
    bool IsModified() const override { return host.IsModified(); }
    void SetTitle(const std::string& title) override { host.SetTitle(title); }
    std::string GetTitle() const override { return host.GetTitle(); }
    MapViewHost* GetMapView() override { return nullptr; }
    TreeViewHost* GetTreeView() override { return nullptr; }
    // The image argument is ignored. Each canvas handed out forwards to the same recording, so the
    // drawing of several canvases ends up in one list, in the order it was made.
    std::unique_ptr<Canvas> CreateImageCanvas(RgbImage&) override {
        return std::make_unique<ForwardingCanvas>(recording);
    }

private:
    DocumentHost& host;
    RecordingCanvas& recording;
};

// The landscape is started once for the suite, so changes to app outlast a test. Tests that edit
// preference records through the sheet therefore copy the theme and vector records first and put
// them back.
class ThemeDialogsWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnLandscape("quenlor6-theme-dialogs")); }

    void SetUp() override {
        // A fatal failure in the base SetUp only returns from that function. The wrapper stops
        // this one too, before doc is dereferenced on the next line.
        ASSERT_NO_FATAL_FAILURE(ProjectWindowTest::SetUp());
        ASSERT_NE(doc->ActiveArea, nullptr);
    }

    // Asks the main frame for a command's state with an update event, as wxWidgets does for menus.
    // If no handler calls Enable, the result is true, so a true result alone does not prove that
    // the command has a handler.
    bool MenuEnabled(int id) {
        wxUpdateUIEvent event(WxId(id));
        app->GetMainFrame()->GetEventHandler()->ProcessEvent(event);
        return event.GetSetEnabled() ? event.GetEnabled() : true;
    }

    // Adds a theme with one horizontal line through the middle of the first grid theme, west edge
    // to east edge, so that it crosses any view of the whole landscape. The document needs at
    // least one grid theme, because front() is called unchecked.
    CVectorTheme* AddLineTheme(const std::string& name, uint32_t colour) {
        const CTheme* land = doc->GridThemes.front();
        const double midY = (land->North + land->South) / 2;
        auto* theme = new CVectorTheme();
        // The bounds go in as east, west, south, north, unlike RenderMap below, which takes west,
        // north, east, south.
        theme->CreateFromPaths(name, land->East, land->West, land->South, land->North,
                               {{{land->West, midY}, {land->East, midY}}});
        theme->LineColor = colour;
        doc->VectorThemes.push_back(theme);
        auto* item = new CVectorThemeItem();
        item->VectorTheme = theme;
        // The newest theme goes to the front of DrawOrder, which is the top of the map: entry 0 is
        // painted last. VectorThemes is appended to instead, so the two lists run in opposite
        // orders.
        doc->DrawOrder.insert(doc->DrawOrder.begin(), item);
        return theme;
    }

    // Pen colour of the overlay drawn last into a recording of the map.
    uint32_t LastOverlayColour() {
        RecordingCanvas recording(400, 300);
        DocumentHost* real = doc->GetHost();
        RecordingHost host(*real, recording);
        // The document points at a local host from here on, so the real one has to be put back
        // before this function returns.
        doc->SetHost(&host);
        const CTheme* land = doc->GridThemes.front();
        RgbImage image;
        // The view covers the first grid theme exactly, and the rectangle's far corner 399, 299 is
        // the last pixel of the 400 by 300 recording.
        doc->RenderMap(image, land->West, land->North, land->East, land->South, ClientRect{0, 0, 399, 299});
        doc->SetHost(real);
        // The last operation belongs to the topmost overlay. With nothing drawn the result is
        // 0xFFFFFFFF, which no 24-bit theme colour can equal, so a comparison with a real colour
        // fails.
        return recording.ops.empty() ? 0xFFFFFFFF : recording.ops.back().pen.colour;
    }
};

} // namespace

TEST_F(ThemeDialogsWindowTest, PreferencesSheetPagesAreBuiltWhenShown) {
    CPreferencesSheet sheet(app->GetMainFrame(), "Preferences", *app,
                            MakeBackgroundPictureHooks(app->BackgroundImage, [] {}), 0, &app->Services);
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    std::vector<std::string> titles;
    for (const PreferencesPageInfo& page : PreferencesSheetPages())
        titles.push_back(page.Title);
    // Both counts are asserted before any page is fetched by index, so the fixed positions 1, 2
    // and 5 used below exist.
    ASSERT_EQ(titles.size(), 54u);
    ASSERT_EQ(book->GetPageCount(), titles.size());
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(book->GetPageText(i).utf8_string(), titles[i]) << i;
    EXPECT_EQ(titles[1], "Generic Grid");
    EXPECT_EQ(titles[2], "Vector Themes");
    EXPECT_EQ(titles[5], "Max Spot Vectors");

    // The spot page greys the density and stores no skip; "Auto" shows a stored 1.
    auto* spot = dynamic_cast<CWindVectorThemePreferencesPage*>(book->GetPage(5));
    ASSERT_NE(spot, nullptr);
    // Page 5 edits record 2. The values have to be set before EnsureCreated, because the controls
    // take their state from the record when they are built. With AutoDensity 1 the skip of 4 comes
    // back as 0.
    app->WindVectorPrefs[2].SkipCells = 4;
    app->WindVectorPrefs[2].AutoDensity = 1;
    spot->EnsureCreated();
    EXPECT_FALSE(spot->SkipEdit()->IsEnabled());
    EXPECT_TRUE(spot->AutoRadio()->GetValue());
    ASSERT_TRUE(spot->TransferDataFromWindow());
    EXPECT_EQ(app->WindVectorPrefs[2].SkipCells, 0);
    EXPECT_EQ(app->WindVectorPrefs[2].AutoDensity, 1);

    auto* generic = dynamic_cast<CThemePreferencesPage*>(book->GetPage(1));
    ASSERT_NE(generic, nullptr);
    // This has to be checked before the page is selected, as selecting it is what creates its
    // controls.
    EXPECT_FALSE(generic->IsCreated());
    EXPECT_TRUE(generic->TransferDataFromWindow()); // never shown: the record stays
    sheet.Show();
    book->SetSelection(1);
    Pump();
    EXPECT_TRUE(generic->IsCreated());
    // Page 1 edits record 10, which is copied here and restored after the checks.
    const CThemePreference before = app->ThemePrefs[10];
    // Turning the predefined legend off disables the legend list and enables the ramp list, as
    // checked after the transfer.
    generic->SetUsePredefined(false);
    // Decimals are stored as the list index, so selection 5 means 5, while the width is chosen by
    // its text and "10" is stored as the number 10.
    generic->DecimalsCtrl()->SetSelection(5);
    generic->WidthCtrl()->SetStringSelection("10");
    ASSERT_TRUE(generic->TransferDataFromWindow());
    EXPECT_EQ(app->ThemePrefs[10].Decimals, 5);
    EXPECT_EQ(app->ThemePrefs[10].ContourLineWidth, 10);
    EXPECT_FALSE(generic->LegendCtrl()->IsEnabled());
    EXPECT_TRUE(generic->RampCtrl()->IsEnabled());
    app->ThemePrefs[10] = before;

    auto* vectors = dynamic_cast<CVectorPreferencesPage*>(book->GetPage(2));
    ASSERT_NE(vectors, nullptr);
    book->SetSelection(2);
    Pump();
    ASSERT_TRUE(vectors->IsCreated());
    const CVectorPreferences vectorBefore = app->VectorPrefs;
    // The lists are looked up by control id. The shape is stored as a code, "Square" becoming 2,
    // but the line width as the number shown.
    vectors->List(1117)->SetStringSelection("Square");
    vectors->List(1085)->SetStringSelection("1");
    // The answer for the colour picker must be queued before PickColour asks for it. Index 1 is
    // the line colour, as the check on LineColor shows.
    ui.colours.push_back(0x0000FFu);
    vectors->PickColour(1);
    ASSERT_TRUE(vectors->TransferDataFromWindow());
    EXPECT_EQ(app->VectorPrefs.PointShape, 2);
    EXPECT_EQ(app->VectorPrefs.LineWidth, 1);
    EXPECT_EQ(app->VectorPrefs.LineColor, 0x0000FFu);
    app->VectorPrefs = vectorBefore;
    sheet.Hide();
}

TEST_F(ThemeDialogsWindowTest, ManageColorRampsFromTheMainWindow) {
    EXPECT_TRUE(MenuEnabled(cmd::ColorRamps));
    // Counts only ramps that exist and hold colours; null and empty entries are left out, since
    // the list after OK is rebuilt with its own empty first entry.
    const size_t listed = [this] {
        size_t n = 0;
        for (const auto& ramp : app->ColorRamps)
            n += ramp && !ramp->IsEmpty();
        return n;
    }();
    WhenShown<CColorRampsDialog>([](CColorRampsDialog& dialog) { dialog.OnAddNew(); }, true);
    Command(cmd::ColorRamps);
    // One empty ramp at the front, the ramps counted before, and the new one at the back: 7 listed
    // ramps would give 9.
    ASSERT_EQ(app->ColorRamps.size(), listed + 2);
    EXPECT_TRUE(app->ColorRamps.front()->IsEmpty());
    // A ramp just added holds a single grey, 0x64 or 100 in each channel.
    EXPECT_EQ(app->ColorRamps.back()->GetColors(), (std::vector<uint32_t>{0x646464}));
}

TEST_F(ThemeDialogsWindowTest, DrawPriorityOkAndCancel) {
    CVectorTheme* first = AddLineTheme("Roads", 0x0000FF);
    CVectorTheme* second = AddLineTheme("Streams", 0xFF0000); // now first in the order: on top
    EXPECT_TRUE(MenuEnabled(doccmd::ArrangeVectorThemes));
    EXPECT_EQ(LastOverlayColour(), 0xFF0000u);

    // Adding the themes may have marked the document, so the flag is cleared to make the check
    // after Cancel meaningful.
    doc->SetModifiedFlag(false);
    WhenShown<CDrawPriorityDialog>(
        [](CDrawPriorityDialog& dialog) {
            // Row 1 is Roads, because Streams was added later and took row 0. The moves change
            // only the dialog's own list; Cancel must leave DrawOrder and the modified flag alone.
            dialog.Select(1);
            dialog.OnMove(platform::ReorderMove::Top);
            dialog.OnMove(platform::ReorderMove::Bottom);
        },
        false);
    Command(doccmd::ArrangeVectorThemes);
    EXPECT_EQ(doc->DrawOrder[0]->VectorTheme, second);
    EXPECT_FALSE(doc->IsModified());

    WhenShown<CDrawPriorityDialog>(
        [](CDrawPriorityDialog& dialog) {
            dialog.Select(1);
            dialog.OnMove(platform::ReorderMove::Top);
        },
        true);
    // After OK Roads is entry 0 and Streams entry 1, so the last pen colour changes from 0xFF0000
    // to 0x0000FF.
    Command(doccmd::ArrangeVectorThemes);
    EXPECT_EQ(doc->DrawOrder[0]->VectorTheme, first);
    EXPECT_EQ(doc->DrawOrder[1]->VectorTheme, second);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(LastOverlayColour(), 0x0000FFu);
}

TEST_F(ThemeDialogsWindowTest, VectorPropertiesAndStatisticsCommands) {
    CVectorTheme* theme = AddLineTheme("Trails", 0x00FF00);
    // Stands in for the selected tree item. The context keeps its address, so the same caret can
    // be pointed at another theme and run further down.
    CTreeItem caret;
    caret.Kind = treekind::VectorTheme;
    caret.VectorTheme = theme;
    DocCommandContext context(*doc);
    context.Caret = &caret;
    WhenShown<CVectorThemePropertiesDialog>(
        [this](CVectorThemePropertiesDialog& dialog) {
            dialog.TitleCtrl()->SetValue("");
            // The message list must hold exactly one entry after this press. The second OK, sent
            // by WhenShown once the action returns, finds a valid title and closes the dialog.
            Press(&dialog, wxID_OK); // refused, the dialog stays
            EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Title can not be blank."}));
            dialog.TitleCtrl()->SetValue("Foot trails");
            dialog.StyleCtrl()->SetStringSelection("DashDot");
        },
        true);
    ASSERT_TRUE(ExecuteDocCommand(doccmd::VectorThemeProperties, context));
    Pump(5);
    EXPECT_EQ(theme->Name, "Foot trails");
    // The style is stored as a code: "DashDot" becomes 3.
    EXPECT_EQ(theme->LineStyle, 3);

    // A perimeter theme: the mode and multiple are stored and the perimeters chosen again.
    CRun run;
    run.vantrel.timeStep = 60;
    CVectorTheme perimeters;
    // With these two fields set and a run on the caret, the same command opens the perimeters
    // dialog instead of the general one.
    perimeters.PerimeterFlag = 1;
    perimeters.ShapeType = 5;
    // An entry with no perimeter behind it. If OK did not rebuild the list, 99 would still be
    // there.
    perimeters.DrawList = {99};
    caret.VectorTheme = &perimeters;
    caret.Run = &run;
    WhenShown<CVantrelPerimetersPropertiesDlg>(
        [](CVantrelPerimetersPropertiesDlg& dialog) {
            dialog.SelectMode(1);
            dialog.StepEdit()->SetValue("4");
        },
        true);
    ASSERT_TRUE(ExecuteDocCommand(doccmd::VectorThemeProperties, context));
    Pump(5);
    EXPECT_EQ(perimeters.DisplayMode, 1);
    EXPECT_EQ(perimeters.StepMultiple, 4);
    EXPECT_TRUE(perimeters.DrawList.empty()); // chosen again from its (empty) perimeters

    ASSERT_NE(doc->VisibleTheme, nullptr);
    WhenShown<CpropSheetThemeStats>(
        [this](CpropSheetThemeStats& sheet) {
            EXPECT_EQ(sheet.GetTitle().utf8_string(), doc->VisibleTheme->Name + " Statistics");
            // A match at position 0 means that the report starts with the theme line, CRLF
            // included.
            EXPECT_EQ(sheet.Report().rfind("Theme: " + doc->VisibleTheme->Name + "\r\n", 0), 0u);
            EXPECT_GT(sheet.Stats().ValidCount, 0);
        },
        true);
    OnThemeStatistics(*doc);
    Pump(5);
}

TEST_F(ThemeDialogsWindowTest, PointWindowTabsFollowTheRuns) {
    auto& hooks = GetDocDialogHooks();
    const auto runSheet = hooks.ShowRunSheet;
    // Creating a run would otherwise bring up its sheet. The hooks are shared by the whole
    // program, so the old one is put back right after the two calls and before any assertion can
    // leave the test.
    hooks.ShowRunSheet = [](CRun&) {};
    CRun* first = OnNewRun(*doc, NewRunKind::Basic);
    CRun* second = OnNewRun(*doc, NewRunKind::Basic);
    hooks.ShowRunSheet = runSheet;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->name = "Morning";
    second->name = "Afternoon";
    const size_t runs = doc->ActiveArea->Runs.size();

    const CTheme* land = doc->GridThemes.front();
    // The centre of the landscape lies inside the grid, so the first theme has a cell value to
    // show there instead of "N/A".
    OnPointAttributes(*doc, (land->West + land->East) / 2, (land->North + land->South) / 2);
    Pump(10);
    auto* holder = dynamic_cast<PointWindow*>(doc->PointDialog);
    ASSERT_NE(holder, nullptr);
    CPointDialog* dialog = holder->Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    // Tab 0 is the landscape and each run has one tab after it, in run order. With two runs there
    // are three tabs, and index 2, the run count, is the newest run.
    ASSERT_EQ(dialog->Tabs()->GetPageCount(), 1 + runs);
    EXPECT_EQ(dialog->Tabs()->GetPageText(0), "Landscape");
    EXPECT_EQ(dialog->Tabs()->GetPageText(runs), "Afternoon");
    EXPECT_EQ(dialog->Table(0)->GetNumberRows(), static_cast<int>(doc->GridThemes.size()));
    EXPECT_NE(dialog->Table(0)->GetCellValue(0, 1), "N/A");

    // The tab of the run about to be deleted is made current, so deletion has to move the
    // selection. Both the dialog's own tab index and the notebook's must fall back to 0.
    dialog->SelectTab(static_cast<int>(runs));
    // The answer to the confirmation must be waiting before OnDeleteRun asks.
    ui.messageAnswers.push_back(platform::MsgResult::Yes);
    ASSERT_TRUE(OnDeleteRun(*doc, *doc->ActiveArea, second, second->treeItem, "Afternoon"));
    Pump(10);
    EXPECT_EQ(dialog->Tabs()->GetPageCount(), runs);
    EXPECT_EQ(dialog->GetCurrentTab(), 0);
    EXPECT_EQ(dialog->Tabs()->GetSelection(), 0);
    dialog->Raise();
    Pump(20);
    const std::string shot = root + "/point-window.png";
    const std::string grab = "import -window root '" + shot + "' 2>/dev/null";
    // The grab relies on the ImageMagick import command. A nonzero exit status, as when it is not
    // installed, does not fail the test.
    if (std::system(grab.c_str()) == 0) {
        EXPECT_TRUE(fs::exists(shot));
    }
    if (const char* keep = std::getenv("QUENLOR_SCREENSHOT_DIR"))
        fs::copy_file(shot, fs::path(keep) / "point-window.png", fs::copy_options::overwrite_existing);
}
