// The document's commands in the program's own project window on a (virtual) display: the menu
// from the command table, pointer modes, the measure window following the mouse, and the tree's
// label editing.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/map/MeasureRules.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/map/ui/MeasureDialog.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "tests/support/ProjectWindow.h"
#include "tests/support/TreePopup.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gdal_priv.h>
#include <shapefil.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

// Drives the project window with synthetic events and checks what they leave in the document, the
// map, the measure window and the recorded user-interface calls. Menu commands go through Command,
// while mouse, pop-up and label-editing events are handed straight to a window's event handler, so
// no real pointer or open menu is needed. File dialogs are answered from queues on ui, which must
// be filled before the command runs. One landscape is started for the suite, and SetUp renews just
// the view and the recorder, so several tests put back what they changed in the document.
void Click(wxWindow* window, int x, int y) {
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(window);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        window->GetEventHandler()->ProcessEvent(event);
    }
}

class CommandsWindowTest : public wxtest::ProjectWindowTest {
protected:
    // Runs once, before the first test. A fatal assertion inside StartOnLandscape returns from
    // that function alone, so the wrapper is what passes the failure on to here.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnLandscape("quenlor6-commands")); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FindActiveProject());
        // The tests click at fixed window pixels, so the map starts from the full view whatever
        // extent an earlier test left. The recorder is cleared after pumping, so calls made while
        // the window settles are not counted by the test.
        map->FullView();
        Pump();
        ui.Clear();
    }

    // The item's tree pop-up as the user opens it: each entry's label and whether it is enabled.
    std::vector<std::pair<std::string, bool>> LabelsAndStates(TreeItemHandle item) {
        // The entries keep the order of the pop-up, so comparing the whole list also checks the
        // order.
        std::vector<std::pair<std::string, bool>> entries;
        for (const wxtest::PopupEntry& entry : wxtest::TreePopupOf(*tree, item))
            entries.emplace_back(entry.label, entry.enabled);
        return entries;
    }

    // The state the menu shows for a command.
    std::pair<bool, bool> MenuState(int id) {
        wxMenuBar* bar = child->GetMenuBar();
        EXPECT_NE(bar, nullptr);
        // The fatal gtest assertions need a function returning void. This one returns a value, so
        // a failed expectation is followed by an explicit return before the pointer is used.
        if (!bar)
            return {false, false};
        wxMenuItem* item = bar->FindItem(WxId(id));
        EXPECT_NE(item, nullptr) << id;
        if (!item)
            return {false, false};
        // The state is asked for with an update event, the way wxWidgets refreshes a menu, instead
        // of being read from the item, which may still hold an older state.
        wxUpdateUIEvent event(WxId(id));
        event.SetEventObject(item->GetMenu());
        app->GetMainFrame()->GetEventHandler()->ProcessEvent(event);
        // The pair is enabled, then ticked. A handler that says nothing about enabling leaves the
        // entry enabled; a tick counts when the handler set it and set it to true.
        return {event.GetSetEnabled() ? event.GetEnabled() : true,
                event.GetSetChecked() && event.GetChecked()};
    }
};

} // namespace

TEST_F(CommandsWindowTest, TheProjectMenuCarriesTheCommandTable) {
    wxMenuBar* bar = child->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (const char* title : {"&Landscape", "&Theme", "&Analysis Area", "&Options", "&Utilities"})
        EXPECT_NE(bar->FindMenu(title), wxNOT_FOUND) << title;
    wxMenuItem* measure = bar->FindItem(WxId(doccmd::Measure));
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->GetItemLabel().utf8_string(), "&Measure");
    EXPECT_EQ(measure->GetHelp().utf8_string(), "Measure on map");

    // A landscape is open: "&Open Landscape" is greyed, the shape modes are not.
    EXPECT_FALSE(MenuState(doccmd::OpenLandscape).first);
    EXPECT_TRUE(MenuState(doccmd::CreatePolygons).first);
    EXPECT_FALSE(MenuState(doccmd::SaveShapes).first);
    // The factor is set behind the menu's back, so the tick has to come from the document.
    // Counting over the consecutive zoom ids shows that 1.3 ticks one entry, and the next check
    // that this entry is ZoomFactor30.
    doc->ZoomFactor = 1.3;
    int ticked = 0;
    for (int id = doccmd::ZoomFactor10; id <= doccmd::ZoomFactor50; ++id)
        ticked += MenuState(id).second ? 1 : 0;
    EXPECT_EQ(ticked, 1);
    EXPECT_TRUE(MenuState(doccmd::ZoomFactor30).second);
    Command(doccmd::ZoomFactor50);
    EXPECT_EQ(doc->ZoomFactor, 1.5);
    // The document outlives this test, so the zoom factor is not left at the 1.5 the command
    // stored.
    doc->ZoomFactor = 1.1;
}

TEST_F(CommandsWindowTest, PointerModesAndShapesThroughTheCommands) {
    Command(doccmd::PointerPan);
    EXPECT_EQ(map->ToolMode, toolmode::Pan);
    EXPECT_TRUE(MenuState(doccmd::PointerPan).second);
    Command(doccmd::CreateLines);
    EXPECT_EQ(map->ToolMode, toolmode::CreateLines);
    // In a shape mode each of these clicks adds a vertex, so two clicks leave an unfinished line
    // of two points in CurrentShape. That is enough to enable deleting it.
    Click(map, 100, 100);
    Click(map, 200, 150);
    EXPECT_EQ(doc->CurrentShape.size(), 2u);
    EXPECT_TRUE(MenuState(doccmd::DeleteCurrentShape).first);
    // Changing the kind of shape is refused while lines exist: one message appears and the mode
    // stays CreateLines. After ClearShapes the same command goes through.
    Command(doccmd::CreatePoints);
    // Comparing the complete list demands exactly one message with exactly this text, including
    // its double space.
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"You must clear the current lines  before creating points"});
    EXPECT_EQ(map->ToolMode, toolmode::CreateLines);
    Command(doccmd::ClearShapes);
    EXPECT_TRUE(doc->CurrentShape.empty());
    Command(doccmd::CreatePoints);
    EXPECT_EQ(map->ToolMode, toolmode::CreatePoints);
    Command(doccmd::PointerIdentify);
    EXPECT_EQ(map->ToolMode, toolmode::Identify);
}

TEST_F(CommandsWindowTest, TheMeasureWindowFollowsTheMouseAndClosingReturnsToIdentify) {
    Command(doccmd::Measure);
    // The document knows the measure window through a more general pointer; the cast reaches the
    // holder, which in turn gives access to the wx dialog and its fields.
    auto* holder = dynamic_cast<MeasureWindow*>(doc->MeasureDialog);
    ASSERT_NE(holder, nullptr);
    CMeasureDialog* dialog = holder->Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Measure");
    EXPECT_EQ(map->ToolMode, toolmode::MeasureLine);
    EXPECT_TRUE(MenuState(doccmd::Measure).second);
    // The untouched field reads "0.0" with one decimal, while a computed length is written with
    // two, so this text also tells that nothing has been measured yet.
    EXPECT_EQ(dialog->LengthEdit->GetValue().utf8_string(), "0.0");
    EXPECT_FALSE(dialog->AreaEdit->IsShown());

    // The path runs 200 pixels across and then 150 down. Its length on the ground depends on the
    // map scale, so the expected value is worked out from the points the document stored and not
    // from the pixels.
    Click(map, 100, 100);
    Click(map, 300, 100);
    Click(map, 300, 250);
    ASSERT_EQ(doc->MeasurePoints.size(), 3u);
    const double length = MeasurePathLength(doc->MeasurePoints, false);
    EXPECT_GT(length, 0);
    EXPECT_EQ(dialog->LengthEdit->GetValue().utf8_string(), platform::Format("%.2f", length));
    dialog->LengthUnits->SetSelection(1);
    // Setting a wxChoice selection from code sends no event, so the recalculation a user's choice
    // would trigger has to be called by hand. The second unit is feet: a length of 100 metres
    // would read 328.08.
    dialog->Recompute();
    EXPECT_EQ(dialog->LengthEdit->GetValue().utf8_string(), platform::Format("%.2f", length * 3.28084));
    dialog->LengthUnits->SetSelection(0);

    // Polygon mode starts afresh and shows the area.
    dialog->OnPolygon();
    EXPECT_EQ(map->ToolMode, toolmode::MeasurePolygon);
    EXPECT_TRUE(doc->MeasurePoints.empty());
    EXPECT_TRUE(dialog->AreaEdit->IsShown());
    // The same three clicks now enclose a right triangle with sides of 200 and 150 pixels, or
    // 15000 square pixels. The expected area again comes from the stored points.
    Click(map, 100, 100);
    Click(map, 300, 100);
    Click(map, 300, 250);
    EXPECT_EQ(dialog->AreaEdit->GetValue().utf8_string(),
              platform::Format("%.2f", MeasurePolygonArea(doc->MeasurePoints) * AreaUnitFactor(0, 0)));

    // Closing: identify, no measure line, the window kept for the next time in its mode.
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(close);
    // Lets events queued by the closing be handled before the state is checked.
    Pump(5);
    EXPECT_EQ(map->ToolMode, toolmode::Identify);
    EXPECT_TRUE(doc->MeasurePoints.empty());
    EXPECT_FALSE(dialog->IsShown());
    Command(doccmd::Measure);
    // The same pointer proves that the dialog was hidden and shown again, not rebuilt; that is how
    // it still knows it was in polygon mode.
    EXPECT_EQ(holder->Dialog(), dialog);
    EXPECT_EQ(map->ToolMode, toolmode::MeasurePolygon);
    // Closes the window again, so that the measuring mode is not carried into a later test.
    dialog->OnCancel();
}

TEST_F(CommandsWindowTest, TheTreeRefusesToRenameTheDefaultArea) {
    const ProjectTree& projectTree = tree->Tree();
    // The tree holds items of several kinds, so the match needs both the kind and the pointer to
    // the first analysis area.
    TreeItemHandle area = projectTree.FindItem([this](const CTreeItem& d) {
        return d.Kind == treekind::Area && d.Area == doc->AnalysisAreas.front();
    });
    ASSERT_NE(area, nullptr);
    // The event is sent without starting an edit control. A tree event is allowed until a handler
    // vetoes it, so IsAllowed shows the handler's decision.
    wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, wxTreeItemId(area));
    tree->GetEventHandler()->ProcessEvent(begin);
    EXPECT_FALSE(begin.IsAllowed());
    // The counter-check: the project item may be renamed, so the refusal above belongs to the area
    // and is not a ban on label editing as a whole.
    wxTreeEvent rename(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, wxTreeItemId(projectTree.ProjectItem));
    tree->GetEventHandler()->ProcessEvent(rename);
    EXPECT_TRUE(rename.IsAllowed());
}

TEST_F(CommandsWindowTest, TreePopupsGreyByTheirRulesAndHelpOpensTheTopic) {
    const ProjectTree& projectTree = tree->Tree();
    const std::vector<std::pair<std::string, bool>> items = LabelsAndStates(projectTree.LandscapeItem);
    // A landscape is open and unedited: "&Open" and "&Reload Landscape" are greyed; "&Properties"
    // and "&Edit Landscape" stay greyed while their dialogs are not installed.
    const bool builder = static_cast<bool>(GetDocDialogHooks().BuildLandscape);
    // Each hook converts to true when it is installed, so the expected list follows what this test
    // program has set up instead of assuming either case.
    const bool editor = static_cast<bool>(GetDocDialogHooks().EditLandscape);
    const std::vector<std::pair<std::string, bool>> expected = {{"&Properties", builder},
                                                                {"&Open", false},
                                                                {"&Edit Landscape", editor},
                                                                {"&Reload Landscape", false},
                                                                {"&Help", true}};
    EXPECT_EQ(items, expected);
    // Opening the pop-up also has to move the tree's focus to the item it was opened on.
    EXPECT_EQ(wxTreeItemId(projectTree.LandscapeItem), tree->GetFocusedItem());

    // "&Help" of the landscape with a landscape loaded: topic 32.
    wxCommandEvent help(wxEVT_MENU, WxId(doccmd::HelpLandscape));
    help.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(help);
    bool opened = false;
    // One matching call is enough; other recorded calls may stand before or after it.
    for (const auto& call : ui.Calls())
        opened |=
            call.kind == "ShellOpen" &&
            call.text.find("LU_Generate_Landscape.htm#Revising_an_Existing_LCP_File") != std::string::npos;
    EXPECT_TRUE(opened);
}

TEST_F(CommandsWindowTest, TheAreaPopupWritesALandscapeKmz) {
    const ProjectTree& projectTree = tree->Tree();
    TreeItemHandle area = projectTree.FindItem([this](const CTreeItem& d) {
        return d.Kind == treekind::Area && d.Area == doc->AnalysisAreas.front();
    });
    ASSERT_NE(area, nullptr);
    const std::vector<std::pair<std::string, bool>> items = LabelsAndStates(area);
    const auto kmzItem = std::find_if(items.begin(), items.end(),
                                      [](const auto& item) { return item.first == "Create Landscape &KMZ"; });
    ASSERT_NE(kmzItem, items.end());
    EXPECT_TRUE(kmzItem->second);

    const std::string kmz = root + "/area.kmz";
    // Queued ahead of the command, because the file dialog is answered from this list while the
    // command is running.
    ui.paths.push_back(kmz);
    wxCommandEvent command(wxEVT_MENU, WxId(doccmd::CreateLandscapeKmz));
    command.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(command);
    Pump(5);
    // The streamed text is evaluated on failure alone, and then the list has at least one message,
    // so front() is never called on an empty list.
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_TRUE(fs::exists(kmz));
    // The legend is drawn through the program's own canvas: text and boxes, not only the background.
    GDALAllRegister();
    // A KMZ is a zip archive, and GDAL's /vsizip/ prefix reads the picture inside it without
    // unpacking.
    const std::string legend = "/vsizip/" + kmz + "/Images/FuelModelLegend.png";
    GDALDataset* picture = GDALDataset::Open(legend.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    ASSERT_NE(picture, nullptr);
    const int w = picture->GetRasterXSize(), h = picture->GetRasterYSize();
    // One byte for each pixel. The width is widened before multiplying, so the product is not
    // computed in int.
    std::vector<uint8_t> red(static_cast<size_t>(w) * h);
    ASSERT_EQ(picture->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, w, h, red.data(), w, h, GDT_Byte, 0, 0),
              CE_None);
    GDALClose(picture);
    // Counts pixels in the darker half of the first band. A plain light background would give
    // none; at least 21 are needed.
    EXPECT_GT(std::count_if(red.begin(), red.end(), [](uint8_t v) { return v < 128; }), 20);
}

TEST_F(CommandsWindowTest, PopupCommandsTravelFromThePanesToTheDocument) {
    // A pop-up's command arrives at the window that showed it and goes up to the document.
    doc->Shapes = {{{1, 1}}};
    // The count is kept apart from the list of shapes, so both are set to make one finished shape.
    doc->ShapeCount = 1;
    for (wxWindow* pane : {static_cast<wxWindow*>(tree), static_cast<wxWindow*>(map)}) {
        // Refilled in each round, since the round before has just emptied it; otherwise the map's
        // check would pass without its command doing anything.
        doc->CurrentShape = {{2, 2}};
        wxCommandEvent command(wxEVT_MENU, WxId(doccmd::DeleteCurrentShape));
        command.SetEventObject(pane);
        pane->GetEventHandler()->ProcessEvent(command);
        EXPECT_TRUE(doc->CurrentShape.empty());
    }
    // Deleting the current shape leaves the finished one alone. ClearShapes removes that as well,
    // which also tidies the document for later tests.
    EXPECT_EQ(doc->ShapeCount, 1);
    Command(doccmd::ClearShapes);
    EXPECT_EQ(doc->ShapeCount, 0);
}

// Files that once took the program down, opened through its own commands: a grid claiming two
// billion columns in 58 bytes, and a line with one vertex a billion metres away drawn dashed.
TEST_F(CommandsWindowTest, HostileFilesGiveAMessageAndLeaveTheProjectOpen) {
    const char* source = std::getenv("QUENLOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const size_t grids = doc->GridThemes.size();
    // One entry answers one dialog and is itself a list, because the dialog for new themes can
    // return several files.
    ui.pathLists.push_back({std::string(source) + "/tests/fuzz/regressions/ascii_grid/grid-huge-size.asc"});
    Command(doccmd::NewGridTheme);
    // Fatal, because the next line reads the first message.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("grid-huge-size.asc"), std::string::npos) << ui.Messages()[0];
    EXPECT_EQ(doc->GridThemes.size(), grids);
    EXPECT_EQ(app->GetActiveDocument(), doc);

    const std::string shp = root + "/far.shp";
    const CHeaderData& h = doc->Header;
    // The first two vertices lie 100 metres inside opposite corners of the landscape, so part of
    // the line is in view. The third lies a billion metres east of the west edge.
    double x[3] = {h.WestEdge + 100, h.EastEdge - 100, h.WestEdge + 1e9};
    double y[3] = {h.NorthEdge - 100, h.SouthEdge + 100, h.NorthEdge - 100};
    SHPHandle file = SHPCreate(shp.c_str(), SHPT_ARC);
    SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, 3, x, y, nullptr);
    // Index -1 appends the shape as a new record. The table written below gets one row to match
    // it, as a shapefile pairs shapes and rows by position.
    SHPWriteObject(file, -1, object);
    SHPDestroyObject(object);
    SHPClose(file);
    DBFHandle table = DBFCreate((root + "/far.dbf").c_str());
    DBFAddField(table, "ID", FTInteger, 4, 0);
    DBFWriteIntegerAttribute(table, 0, 0, 1);
    DBFClose(table);
    // Drops the message from the grid, so that a message shown on failure below belongs to the
    // vector theme.
    ui.Clear();
    const size_t vectors = doc->VectorThemes.size();
    ui.pathLists.push_back({shp});
    Command(doccmd::NewVectorTheme);
    ASSERT_EQ(doc->VectorThemes.size(), vectors + 1) << (ui.Messages().empty() ? "" : ui.Messages()[0]);
    doc->VectorThemes.back()->LineStyle = 1; // dash
    doc->VectorThemes.back()->LineWidth = 1;
    doc->UpdateAllViews(0);
    map->Refresh();
    // Refresh merely marks the map for painting; Update paints at once, so the dashed line is
    // drawn within this test.
    map->Update();
    Pump(10);
    EXPECT_EQ(app->GetActiveDocument(), doc);
    EXPECT_EQ(doc->VectorThemes.size(), vectors + 1);
}
