// The landscape editor in the program's own windows on a (virtual) display: command 32967 opens
// it, a rule is made through the rule dialog, tested and applied from its row's buttons, and the
// editor comes back at its stored place after the layouts were written and read again.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/landtools/ui/LandscapeEditDialogs.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "tests/support/ProjectWindow.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using platform::MsgResult;
using wxtest::Pump;

// The loop does not stop at the first match, so with several shown dialogs of type T the last one
// in the list is returned. Hidden ones are skipped, and the result is null if none is shown.
template <class T> T* FindShown() {
    T* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsShown())
            found = dialog;
    return found;
}

// Runs the action on the modal dialog of type T once it is up.
template <class T> void WhenShown(std::function<void(T&)> action) {
    // The call is queued and runs once events are handled again, which for a modal dialog is
    // inside its own loop. It must therefore be made before the command that opens the dialog. The
    // action is captured by value because this function has returned by then.
    wxTheApp->CallAfter([action] {
        T* dialog = FindShown<T>();
        if (!dialog) {
            ADD_FAILURE() << "dialog not shown";
            return;
        }
        action(*dialog);
    });
}

using wxtest::Press;

// wxWidgets sends no event when a selection is set from code, so one is built with the control's
// id and the new index, as a user's pick would give. A failed assertion leaves only this function,
// and the caller goes on.
void Choose(wxWindow* dialog, int id, const wxString& text) {
    auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(id));
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->SetStringSelection(text)) << text;
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    choice->GetEventHandler()->ProcessEvent(event);
}

// The event names the cell by row and column, so the cell need not be scrolled into view.
void ClickCell(wxGrid* grid, int row, int col) {
    wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col);
    grid->GetEventHandler()->ProcessEvent(event);
}

class LandscapeEditorWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnLandscape("quenlor6-landscape-editor")); }

    RgbImage MapPicture() {
        // Pending repaints are handled first, so the picture shows the latest state of the
        // project.
        Pump(20);
        // The hook may be unset or may return null. Both cases give an empty image, which the test
        // detects with IsNull.
        const RgbImage* picture =
            GetDocDialogHooks().MapPicture ? GetDocDialogHooks().MapPicture(*doc) : nullptr;
        return picture ? *picture : RgbImage();
    }
};

} // namespace

TEST_F(LandscapeEditorWindowTest, ARuleMadeInTheRuleDialogIsTestedAndAppliedFromItsRow) {
    CTheme* cover = doc->LandscapeThemes[4];
    ASSERT_NE(cover, nullptr);
    // The canopy cover is put on the map because the rule changes that theme. With another theme
    // visible, the pictures before and after could be the same.
    doc->SetVisibleTheme(cover);
    doc->UpdateAllViews(0);
    const RgbImage before = MapPicture();
    ASSERT_FALSE(before.IsNull());
    const size_t rulesBefore = doc->EditRules.size();

    // The scripts below write to these locals by reference. That works because Command returns
    // only after the editor has closed, while the locals still exist.
    bool ran = false;
    std::string tested;
    int expected = -1;
    WhenShown<CLandscapeEditDialog>([&](CLandscapeEditDialog& editor) {
        ran = true;
        EXPECT_EQ(editor.GetTitle().utf8_string(), "Landscape Editor");
        wxGrid* grid = editor.RulesGrid();
        EXPECT_EQ(grid->GetNumberRows(), static_cast<int>(rulesBefore));
        EXPECT_EQ(grid->GetCornerLabelValue().utf8_string(), "Rule");
        EXPECT_EQ(grid->GetColLabelValue(1).utf8_string(), "Rule Description");

        // The rule dialog: canopy cover set to 7 in the first fuel model offered.
        WhenShown<CLcpRuleDialog>([](CLcpRuleDialog& dialog) {
            Choose(&dialog, 1388, "Canopy Cover");
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1395))->SetValue("7");
            auto* available = dynamic_cast<wxListBox*>(dialog.FindWindow(1399));
            ASSERT_GT(available->GetCount(), 0u);
            available->SetSelection(0);
            Press(&dialog, 1401);
            // Button 1401 moved the one selected model from list 1399 to list 1400.
            EXPECT_EQ(dynamic_cast<wxListBox*>(dialog.FindWindow(1400))->GetCount(), 1u);
            EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1393))->GetValue().utf8_string(),
                      dialog.Rules().Description());
            // A raster clause refused, then added and taken out again by its "Delete" cell.
            Press(&dialog, 1374);
            EXPECT_EQ(ui.Messages().back(), "Error. An existing raster theme must be selected.");
            Choose(&dialog, 1389, "Elevation");
            EXPECT_EQ(dialog.FindWindow(1408)->GetLabel().utf8_string(), "Meters");
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1390))->SetValue("0");
            Press(&dialog, 1374);
            wxGrid* clauses = dialog.ClauseGrid();
            ASSERT_EQ(clauses->GetNumberRows(), 1);
            // No operator is picked here, so the ">=" is the one the dialog starts with.
            EXPECT_EQ(clauses->GetCellValue(0, 0).utf8_string(), "Elevation >= 0");
            EXPECT_EQ(clauses->GetCellValue(0, 1).utf8_string(), "Delete");
            ClickCell(clauses, 0, 1);
            EXPECT_EQ(clauses->GetNumberRows(), 0);
            // The clause has to leave the rule as well as the grid. The finished rule then depends
            // on the fuel model alone.
            EXPECT_TRUE(dialog.Rules().Rule().Clauses.empty());
            Press(&dialog, wxID_OK);
        });
        Press(&editor, 1386);
        ASSERT_EQ(grid->GetNumberRows(), static_cast<int>(rulesBefore) + 1);
        // Rows count from 0 and their labels from 1, so the first rule is row 0 with the label
        // "1". The same row number also indexes the editor's rule list.
        const int row = grid->GetNumberRows() - 1;
        EXPECT_EQ(grid->GetRowLabelValue(row).utf8_string(), std::to_string(row + 1));
        EXPECT_EQ(grid->GetCellValue(row, 0).utf8_string(), "Canopy Cover");
        LcpRule* rule = editor.Rules().Rules()[row];
        EXPECT_EQ(grid->GetCellValue(row, 1).utf8_string(), rule->Description);
        // rfind with position 0 finds the text only at the very start. The rest of the description
        // depends on which model was offered first, so it is left open.
        EXPECT_EQ(rule->Description.rfind("Set Canopy Cover = 7 IF Fuel Model = (", 0), 0u);
        EXPECT_EQ(grid->GetCellValue(row, 3).utf8_string(), "Apply");
        // The whole rule can be read: the user narrows its column by dragging the heading's edge,
        // the description wraps within it and its row grows to hold every line.
        {
            wxWindow* labels = grid->GetGridColLabelWindow();
            const int y = labels->GetClientSize().GetHeight() / 2;
            // This is the right edge of column 1 in window coordinates. With columns of 80 and 400
            // pixels it lies at 480, or at 450 when the grid is scrolled right by 30.
            const int edge =
                grid->CalcScrolledPosition(wxPoint(grid->GetColSize(0) + grid->GetColSize(1), 0)).x;
            // The resize goes through simulated mouse input, so it passes through the grid's own
            // drag handling. Each step is pumped so that the grid sees the move, the press and the
            // release one after the other.
            wxUIActionSimulator user;
            user.MouseMove(labels->ClientToScreen(wxPoint(edge - 1, y)));
            Pump(3);
            user.MouseDown();
            Pump(3);
            // The drag goes left by the column's width less 120. A column of 400 pixels is pulled
            // 280 to the left and ends near 120, and the check against 140 leaves some room for
            // the exact grab point.
            user.MouseMove(labels->ClientToScreen(wxPoint(edge - 1 - (grid->GetColSize(1) - 120), y)));
            Pump(3);
            user.MouseUp();
            Pump(10);
            const int width = grid->GetColSize(1);
            EXPECT_LT(width, 140);
            wxClientDC dc(grid->GetGridWindow());
            dc.SetFont(grid->GetDefaultCellFont());
            // The text must be wider than the column on one line, or there would be nothing to
            // wrap and the height checks would mean little.
            ASSERT_GT(dc.GetTextExtent(grid->GetCellValue(row, 1)).GetWidth(), width);
            wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, 1);
            wxGridCellRenderer* renderer = grid->GetCellRenderer(row, 1);
            EXPECT_GE(grid->GetRowSize(row), renderer->GetBestHeight(*grid, *attr, dc, row, 1, width));
            EXPECT_GT(grid->GetRowSize(row), grid->GetDefaultRowSize());
            // The grid hands out the renderer and the attribute with a reference added for the
            // caller, so both have to be released here.
            renderer->DecRef();
            attr->DecRef();
        }

        // The expected count comes from a copy of the rule and is taken before Apply changes the
        // cells. It is compared later with the number in the message.
        LcpRule copy(*rule);
        expected = doc->TestLandscapeEditRule(&copy);
        ui.messageAnswers = {MsgResult::Yes};
        ClickCell(grid, row, 2);
        // The message is kept now, because the steps that follow can add others behind it.
        tested = ui.Messages().empty() ? "" : ui.Messages().back();

        // Apply, and No to saving.
        ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
        ClickCell(grid, row, 3);

        // Edit Rule cancelled: the rule and its row stay as they were.
        const std::string kept = rule->Description;
        // Button 1388 edits the rule at the grid cursor, so the cursor is set first. In the rule
        // dialog the same number belongs to the theme choice; ids are looked up per dialog.
        grid->SetGridCursor(row, 1);
        WhenShown<CLcpRuleDialog>([](CLcpRuleDialog& dialog) {
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1395))->SetValue("9");
            dialog.EndModal(wxID_CANCEL);
        });
        Press(&editor, 1388);
        // Had the typed 9 reached the listed rule before OK, its description would differ here.
        EXPECT_EQ(editor.Rules().Rules()[row]->Description, kept);
        EXPECT_EQ(grid->GetCellValue(row, 1).utf8_string(), kept);

        // Place and widths for the next opening.
        editor.Move(123, 87);
        grid->SetColSize(1, 333);
        Press(&editor, wxID_OK);
    });
    Command(doccmd::EditLandscape);
    ASSERT_TRUE(ran);
    ASSERT_GT(expected, 0);
    // One factor is widened before the multiplication, so a large grid does not overflow int.
    const long long total = static_cast<long long>(cover->Rows) * cover->Columns;
    ASSERT_FALSE(doc->EditRules.empty());
    const std::string description = doc->EditRules.back()->Description;
    EXPECT_EQ(tested, platform::Format("%d cells of %lld would be modified by rule:\n%s", expected, total,
                                       description.c_str()));
    EXPECT_EQ(doc->EditRules.size(), rulesBefore + 1);
    // Saving was answered with No, so the changed landscape still counts as modified.
    EXPECT_TRUE(doc->LandscapeModified);
    int sevens = 0;
    for (int r = 0; r < cover->Rows; ++r)
        for (int c = 0; c < cover->Columns; ++c)
            sevens += cover->GetCellValue(c, r) == 7 ? 1 : 0;
    // Cells that held 7 before the rule are counted too, so the sum may be higher: with 100 cells
    // changed and 3 already at 7 it is 103.
    EXPECT_GE(sevens, expected);
    const RgbImage after = MapPicture();
    ASSERT_EQ(after.Width(), before.Width());
    EXPECT_NE(std::vector<uint8_t>(after.Bits(), after.Bits() + after.Pitch() * after.Height()),
              std::vector<uint8_t>(before.Bits(), before.Bits() + before.Pitch() * before.Height()));

    // The layouts as the program writes them at exit and reads them at start.
    const GridWindowLayout stored = app->LcpRuleLayout;
    ASSERT_TRUE(stored.Loaded);
    ASSERT_EQ(stored.ColWidths.size(), 6u);
    // Entry 0 holds the width of the row labels, so column 1 of the grid is found at entry 2.
    EXPECT_EQ(stored.ColWidths[2], 333);
    ASSERT_TRUE(app->WriteLayouts());
    // The layout is emptied between writing and reading, so the comparison can succeed only with
    // what was stored.
    app->LcpRuleLayout = GridWindowLayout();
    app->ReadLayouts();
    EXPECT_EQ(app->LcpRuleLayout, stored);

    ran = false;
    WhenShown<CLandscapeEditDialog>([&](CLandscapeEditDialog& editor) {
        ran = true;
        const wxRect place = editor.GetScreenRect();
        // The place is compared with the stored one and not with 123 and 87, since a window
        // manager may put a window elsewhere than asked.
        EXPECT_EQ(place.GetLeft(), stored.Left);
        EXPECT_EQ(place.GetTop(), stored.Top);
        EXPECT_EQ(editor.RulesGrid()->GetColSize(1), 333);
        EXPECT_EQ(editor.RulesGrid()->GetRowLabelSize(), stored.ColWidths[0]);
        EXPECT_EQ(editor.RulesGrid()->GetNumberRows(), static_cast<int>(rulesBefore) + 1);
        Press(&editor, wxID_CANCEL);
    });
    Command(doccmd::EditLandscape);
    EXPECT_TRUE(ran);
}
