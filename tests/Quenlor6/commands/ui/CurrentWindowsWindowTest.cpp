// The project's modeless windows stay current as the user changes the project: the legend window
// after a new analysis area shows another theme, the point window after an edit rule changed the
// cells under its point, and the 3-D window after the run whose theme it showed was deleted.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/PointDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/landtools/ui/LandscapeEditDialogs.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/map/ui/Dialog3D.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/RunOutputsPageRules.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "platform/core/Ui.h"
#include "tests/support/ProjectWindow.h"

#include "FlameLengthRun.h"
#include "tests/support/TreePopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace fs = std::filesystem;

namespace {

using wxtest::FindShown;
using wxtest::Pump;
using wxtest::Send;
using wxtest::WhenShown;

// The event goes straight to the window's handler and is handled before this returns, so the real
// pointer plays no part. The left button reads as held for a press and for motion, which turns
// each motion into a drag, and as up for a release or a double click.
void Mouse(wxWindow* window, wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// The program is started once for the whole suite, not once per test. What a test leaves in the
// project, such as a new area or edited cells, can meet the next one, so the tests read counts and
// cell values first and compare against those.
class CurrentWindowsWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() {
        // A fatal assertion inside StartOnSamples only returns from that function. The wrapper
        // makes this one return too, before the main window is sized.
        ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-current-windows"));
        SizeMainWindow();
    }

    static void TearDownTestSuite() {
        // The handler outlives the test that set it, and the one ScriptNextRunSheet installs
        // refers to a local `launched`. It is cleared before the program stops so that no sheet
        // can call it.
        SetRunSheetShownHandler(nullptr);
        Stop();
    }

    // A command that opens a scripted dialog needs its script queued before this call. The pumping
    // afterwards lets pending events, such as repaints, finish before the caller looks at the
    // windows.
    void DocCommand(int id) {
        Send(child, wxEVT_MENU, WxId(id));
        Pump(5);
    }

    // A click on the label of the first tree item that passes `wanted`.
    void ClickTreeItem(const std::function<bool(const CTreeItem&)>& wanted) {
        const wxTreeItemId target = wxtest::FindTreeItem(*tree, wanted);
        ASSERT_TRUE(target.IsOk());
        ASSERT_NO_FATAL_FAILURE(wxtest::ClickTreeItem(*tree, target));
        // Focus is also set directly, so it rests on the target whatever the click did with it.
        // DeleteRun is sent right after such a click.
        tree->SetFocusedItem(target);
        Pump(10);
    }

    // The legend window as View > Legend shows it.
    CLegendDialog* Legend() {
        // The command is sent only while no legend is visible, so a window that is already open is
        // reused. The result is null if the command showed none.
        if (!FindShown<CLegendDialog>())
            DocCommand(doccmd::ViewLegend);
        return FindShown<CLegendDialog>();
    }

    // The 3-D window's picture, saved through its own Save As.
    wxImage Picture3D(C3DDialog* window, const std::string& name) {
        // The mesh can still be empty when the window has just opened. The wait ends after 100
        // rounds, so a mesh that never fills gives a failed comparison and not a hang.
        for (int i = 0; i < 100 && window->GetMesh().IsEmpty(); ++i)
            Pump(2);
        Pump(10);
        const std::string path = root + "/" + name;
        // Save As takes its file name from this queue, so the path has to be there before the
        // command is sent.
        ui.paths.push_back(path);
        Send(window, wxEVT_MENU, cmd3d::MenuId(cmd3d::SaveAs));
        wxImage image;
        // If nothing was written the image stays invalid, which callers catch with IsOk.
        if (fs::exists(path))
            image.LoadFile(wxString::FromUTF8(path));
        return image;
    }
};

} // namespace

TEST_F(CurrentWindowsWindowTest, TheLegendWindowShowsTheThemeOfANewAnalysisArea) {
    CTheme* slope = doc->GetThemeByType(1);
    ASSERT_NE(slope, nullptr);
    // Asking for an area as well as the theme passes over any item that shows the same theme
    // outside an analysis area.
    ClickTreeItem([&](const CTreeItem& item) { return item.GridTheme == slope && item.Area; });
    ASSERT_EQ(doc->VisibleTheme, slope);
    CLegendDialog* legend = Legend();
    ASSERT_NE(legend, nullptr);
    // This is the starting point: the legend has to show the slope first, or its later title would
    // not prove a change.
    EXPECT_EQ(legend->Layout().title, slope->Name);

    // A rectangle dragged out on the map becomes the new area, which opens on its fuel models.
    map->FullView();
    DocCommand(doccmd::NewAnalysisArea);
    // The drag below draws a rectangle only while the tracker is active. It covers 170 by 120
    // pixels, from 33 to 203 across and from 33 to 153 down.
    ASSERT_EQ(map->TrackerActive, 1);
    Mouse(map, wxEVT_LEFT_DOWN, {33, 33});
    Mouse(map, wxEVT_MOTION, {203, 153});
    Mouse(map, wxEVT_LEFT_UP, {203, 153});
    const size_t areas = doc->AnalysisAreas.size();
    Send(map, wxEVT_MENU, WxId(mapcmd::CreateNewAnalysisArea));
    Pump(10);
    ASSERT_EQ(doc->AnalysisAreas.size(), areas + 1);
    ASSERT_EQ(doc->VisibleTheme, doc->GetThemeByType(3));
    // `legend` is the window opened before the area was made and nothing here reopens it, so a new
    // title can only come from the program updating it.
    EXPECT_EQ(legend->Layout().title, doc->VisibleTheme->Name);
    ASSERT_NE(doc->GetVisibleThemeLegend(), nullptr);
    // The class count is compared as well, because a window could renew its title and still list
    // the classes of the earlier theme.
    EXPECT_EQ(legend->Layout().classes.size(),
              static_cast<size_t>(doc->GetVisibleThemeLegend()->GetClassCount()));
}

TEST_F(CurrentWindowsWindowTest, ThePointWindowShowsTheCellsAnEditRuleChanged) {
    // The point window for the middle of the map, opened by a double click in identify mode.
    map->FullView();
    DocCommand(doccmd::PointerIdentify);
    const wxPoint middle(map->GetClientSize().GetWidth() / 2, map->GetClientSize().GetHeight() / 2);
    Mouse(map, wxEVT_LEFT_DCLICK, middle);
    Pump(10);
    CPointDialog* point = FindShown<CPointDialog>();
    ASSERT_NE(point, nullptr);
    wxGrid* values = point->Table(0);
    ASSERT_NE(values, nullptr);
    int coverRow = -1;
    // The row is found by its label, so the test does not depend on the order of the table.
    // coverRow stays -1 if the label is missing.
    for (int r = 0; r < values->GetNumberRows(); ++r)
        if (values->GetCellValue(r, 0) == "Canopy Cover")
            coverRow = r;
    ASSERT_GE(coverRow, 0);
    const wxString before = values->GetCellValue(coverRow, 1);
    // A cell that already showed 7 would look the same after the edit, and the test would prove
    // nothing.
    ASSERT_NE(before, "7");

    // A rule setting the canopy cover to 7 on every fuel model, made and applied in the editor.
    bool ran = false;
    WhenShown<CLandscapeEditDialog> editor([&](CLandscapeEditDialog* window) {
        ran = true;
        // The inner script is queued before button 1386 is pressed, since that press opens the
        // rule dialog and comes back only when it has closed. The row count can therefore be
        // checked directly after it.
        WhenShown<CLcpRuleDialog> rule([](CLcpRuleDialog* dialog) {
            auto* target = dynamic_cast<wxChoice*>(dialog->FindWindow(1388));
            target->SetStringSelection("Canopy Cover");
            // Setting the selection from code raises no event in wxWidgets, so the dialog has to
            // be told of the choice separately.
            Send(target, wxEVT_CHOICE, 1388, target->GetSelection());
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1395))->SetValue("7");
            auto* available = dynamic_cast<wxListBox*>(dialog->FindWindow(1399));
            // Each press of 1401 takes the selected model out of this list, so index 0 is the next
            // one and the loop ends when the list is empty. With every model in the rule, the cell
            // under the point is changed whatever its fuel model is.
            while (available->GetCount() > 0) {
                available->SetSelection(0);
                Send(dialog->FindWindow(1401), wxEVT_BUTTON, 1401);
            }
            Send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON, wxID_OK);
        });
        Send(window->FindWindow(1386), wxEVT_BUTTON, 1386);
        wxGrid* rules = window->RulesGrid();
        ASSERT_GT(rules->GetNumberRows(), 0);
        ui.messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::No}; // apply, do not save
        // The new rule is in the last row, and column 3 holds its Apply cell.
        wxGridEvent apply(rules->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, rules, rules->GetNumberRows() - 1, 3);
        rules->GetEventHandler()->ProcessEvent(apply);
        Pump(5);
        // Still in the editor, the point window shows the cell as it is now.
        EXPECT_EQ(point->Table(0)->GetCellValue(coverRow, 1), "7");
        Send(window->FindWindow(wxID_OK), wxEVT_BUTTON, wxID_OK);
    });
    DocCommand(doccmd::EditLandscape);
    // The expectations above sit in a callback. Without this check the test would pass if the
    // editor never opened.
    EXPECT_TRUE(ran);
    // Only the flag is cleared, the cells keep their 7. The project then no longer counts as
    // edited for whatever runs next.
    doc->LandscapeModified = false;
}

TEST_F(CurrentWindowsWindowTest, The3DWindowLeavesTheThemeOfADeletedRun) {
    // The helper scripts the run sheet first and then calls this lambda, which has to open that
    // sheet.
    ASSERT_TRUE(flamerun::LaunchFlameLengthRun(ui, root, [&] { DocCommand(doccmd::NewQuenlorRun); }));
    CRun* run = doc->ActiveArea->Runs.back();
    CTheme* flame = run->FindTheme(11);
    ASSERT_NE(flame, nullptr);
    ClickTreeItem([&](const CTreeItem& item) { return item.GridTheme == flame; });
    ASSERT_EQ(doc->VisibleTheme, flame);

    DocCommand(doccmd::View3D);
    auto* window = dynamic_cast<C3DDialog*>(doc->Dialog3D);
    ASSERT_NE(window, nullptr);
    // Both 3-D windows get the same client size, because their pictures are compared byte by byte.
    window->SetClientSize(480, 360);
    const wxImage showingRun = Picture3D(window, "run.png");
    ASSERT_TRUE(showingRun.IsOk());

    // Delete Run from the run's pop-up, answered Yes.
    ClickTreeItem([&](const CTreeItem& item) { return item.Kind == treekind::Run && item.Run == run; });
    ui.messageAnswers = {platform::MsgResult::Yes};
    DocCommand(doccmd::DeleteRun);
    // With the run gone the document falls back to the theme of type 3. From here on `run` and
    // `flame` must not be used.
    ASSERT_EQ(doc->VisibleTheme, doc->GetThemeByType(3));
    const wxImage afterDelete = Picture3D(window, "deleted.png");

    // What a 3-D window opened now shows.
    window->Close();
    // The closed window is given time to go away, so that View3D builds a new one that carries
    // nothing over from the old.
    Pump(10);
    DocCommand(doccmd::View3D);
    auto* fresh = dynamic_cast<C3DDialog*>(doc->Dialog3D);
    ASSERT_NE(fresh, nullptr);
    fresh->SetClientSize(480, 360);
    const wxImage fuelModels = Picture3D(fresh, "fresh.png");
    ASSERT_TRUE(afterDelete.IsOk());
    ASSERT_TRUE(fuelModels.IsOk());
    // std::equal reads as many bytes from the second picture as the first one has, so the sizes
    // must agree first. A picture of 480 by 360 has 518400 bytes, three per pixel.
    ASSERT_EQ(afterDelete.GetSize(), fuelModels.GetSize());
    EXPECT_TRUE(std::equal(afterDelete.GetData(),
                           afterDelete.GetData() + afterDelete.GetWidth() * afterDelete.GetHeight() * 3,
                           fuelModels.GetData()))
        << "the 3-D window still drapes the deleted run's theme";
    // This is the counter-check: if both themes drew the same picture, the equality above would
    // hold even for a window that never changed.
    EXPECT_FALSE(std::equal(showingRun.GetData(),
                            showingRun.GetData() + showingRun.GetWidth() * showingRun.GetHeight() * 3,
                            fuelModels.GetData()));
    fresh->Close();
    Pump(10);
}
