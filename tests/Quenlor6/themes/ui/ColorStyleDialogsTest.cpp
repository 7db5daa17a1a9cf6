/*
 * Drives the styling dialogs and the statistics sheet without showing them: each test builds a
 * dialog, calls its handlers directly and looks at the controls and the edited object. Answers for
 * message boxes, colour choosers and file dialogs are queued in the recording Ui and must be
 * pushed before the handler that asks for them. The dialogs work on their own state, and the tests
 * check that ramps and themes change at ApplyOk and stay as they were when it is not called or
 * refuses.
 */
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/ui/ColorControls.h"
#include "Quenlor6/themes/ui/ColorRampDialogs.h"
#include "Quenlor6/themes/ui/DrawPriorityDialog.h"
#include "Quenlor6/themes/ui/ThemeStatsSheet.h"
#include "Quenlor6/themes/ui/VectorStyleDialogs.h"

#include "../ThemeTestSupport.h"

#include "platform/core/Ui.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

using platform::ReorderMove;

namespace {

using testfiles::ReadFile;
} // namespace

TEST(ColorRampDialogs, ManageRampsAddDeleteOkAndCancel) {
    platform::ScopedRecordingUi ui;
    ColorRampList ramps;
    // The first ramp has no colours and stands for the random choice. The dialog leaves it out of
    // its list, so list index 0 is ramps[1].
    ramps.push_back(std::make_unique<CColorRamp>());
    for (uint32_t c : {1u, 2u, 3u}) {
        ramps.push_back(std::make_unique<CColorRamp>());
        ramps.back()->SetColors({c, c + 10});
    }
    {
        // The inner scope destroys the dialog without ApplyOk, which is what cancelling amounts
        // to.
        CColorRampsDialog cancelled(nullptr, ramps);
        ASSERT_EQ(cancelled.RampList()->Ramps().size(), 3u);
        cancelled.RampList()->SetSelection(0);
        ui->messageAnswers.push_back(platform::MsgResult::Yes);
        cancelled.OnDelete();
        cancelled.OnAddNew();
    } // Cancel: nothing written back
    EXPECT_EQ(ramps.size(), 4u);
    EXPECT_EQ(ramps[1]->GetColors(), (std::vector<uint32_t>{1, 11}));

    CColorRampsDialog dialog(nullptr, ramps);
    EXPECT_EQ(dialog.FindWindow(1104), dialog.RampList());
    // List index 1 is ramps[2], the one holding 2 and 12. The first answer keeps it and the second
    // deletes it.
    dialog.RampList()->SetSelection(1);
    ui->messageAnswers.push_back(platform::MsgResult::No);
    dialog.OnDelete();
    EXPECT_EQ(dialog.RampList()->Ramps().size(), 3u);
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    dialog.OnDelete();
    ASSERT_EQ(ui->Messages().back(), "Delete the selected color ramp?");
    dialog.OnAddNew();
    dialog.ApplyOk();
    // The empty ramp, the two that were kept and the new one. The empty ramp must stay at index 0
    // although the dialog never listed it.
    ASSERT_EQ(ramps.size(), 4u);
    EXPECT_TRUE(ramps[0]->IsEmpty());
    EXPECT_EQ(ramps[1]->GetColors(), (std::vector<uint32_t>{1, 11}));
    EXPECT_EQ(ramps[2]->GetColors(), (std::vector<uint32_t>{3, 13}));
    EXPECT_EQ(ramps[3]->GetColors(), (std::vector<uint32_t>{0x646464}));

    // The drop-down over the saved list shows "Random" first.
    wxFrame frame(nullptr, wxID_ANY, "ramps");
    CColorRampCombo combo(&frame, 1111);
    for (const auto& ramp : ramps)
        combo.AddRamp(ramp.get());
    ASSERT_EQ(combo.GetCount(), 4u);
    combo.SetSelection(0);
    EXPECT_TRUE(combo.GetSelectedRamp()->IsEmpty());
    // The combo hands back the same pointer it was given, not a copy, so the list of ramps has to
    // outlive it.
    EXPECT_EQ(combo.GetRamp(3), ramps[3].get());
    EXPECT_EQ(combo.GetRamp(4), nullptr);
}

TEST(ColorRampDialogs, SelectRampColoursButtons) {
    platform::ScopedRecordingUi ui;
    CColorRamp ramp;
    ramp.SetColors({0x10, 0x20});
    CRampColorsDialog dialog(nullptr, &ramp);
    for (int id = 1096; id <= 1099; ++id)
        EXPECT_NE(dialog.FindWindow(id), nullptr) << id;
    ui->colours.push_back(std::nullopt); // Cancel in the chooser keeps the new grey
    dialog.OnAddColour();
    // The new colour is added before the chooser opens, and it stays selected, so the edit below
    // changes it and not 0x20.
    EXPECT_EQ(dialog.Rules().Colours(), (std::vector<uint32_t>{0x10, 0x20, 0x808080}));
    ui->colours.push_back(0x30u);
    dialog.OnEditColour();
    // The list is now 0x30, 0x10, 0x20 and the selection moves along with the colour.
    dialog.OnMove(ReorderMove::Top);
    EXPECT_EQ(dialog.ColourList()->GetSelection(), 0);
    // Index 2 is 0x20 after the move, so 0x30 and 0x10 are left.
    dialog.Select(2);
    dialog.OnDeleteColour();
    EXPECT_EQ(ramp.GetColors(), (std::vector<uint32_t>{0x10, 0x20})); // only OK writes back
    dialog.ApplyOk();
    EXPECT_EQ(ramp.GetColors(), (std::vector<uint32_t>{0x30, 0x10}));
}

TEST(ColorRampDialogs, EndColoursAndRelativeLengths) {
    platform::ScopedRecordingUi ui;
    CRampDialog ends(nullptr, 0x0000FF, 0xFF0000);
    EXPECT_EQ(ends.FindWindow(1021), ends.TopSwatch());
    ui->colours.push_back(0x00FF00u);
    ends.PickBottom();
    // Cancelling the chooser leaves the top colour as it was.
    ui->colours.push_back(std::nullopt);
    ends.PickTop();
    ends.ApplyOk();
    EXPECT_EQ(ends.TopColor, 0x0000FFu);
    EXPECT_EQ(ends.BottomColor, 0x00FF00u);

    CRampRelLengthDialog lengths(nullptr);
    lengths.StartValue = 1;
    lengths.EndValue = 4;
    lengths.CellCount = 5;
    // Copies the members into the controls, so they must be set first.
    lengths.TransferDataToWindow();
    EXPECT_EQ(static_cast<wxTextCtrl*>(lengths.FindWindow(1026))->GetValue(), "4");
    // Whole numbers from 1 to 4 give four values for five cells, so the range is refused. An end
    // of 5 gives exactly enough.
    EXPECT_FALSE(lengths.ApplyOk());
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0],
              "Error: Selected range yields fewer values than number of cells. Increase range.");
    static_cast<wxTextCtrl*>(lengths.FindWindow(1026))->SetValue("5");
    // Reads the edited text back into EndValue.
    EXPECT_TRUE(lengths.ApplyOk());
    EXPECT_EQ(lengths.EndValue, 5);
}

TEST(VectorStyleDialogs, ShapeTypeChoosesTheDialog) {
    platform::ScopedRecordingUi ui;
    CVectorTheme theme;
    const std::pair<int, VectorStyleKind> cases[] = {
        {13, VectorStyleKind::Line}, {28, VectorStyleKind::Point}, {25, VectorStyleKind::Polygon}};
    for (const auto& [type, kind] : cases) {
        theme.ShapeType = type;
        // The dialog has no parent that would delete it, so the caller owns it.
        std::unique_ptr<CVectorStyleDialog> dialog(MakeVectorStyleDialog(nullptr, theme));
        ASSERT_NE(dialog, nullptr) << type;
        EXPECT_EQ(dialog->Kind(), kind);
        EXPECT_EQ(dialog->GetTitle(), "Properties");
    }
    theme.ShapeType = 31;
    // Null means there is no dialog for this type, and callers have to check for it.
    EXPECT_EQ(MakeVectorStyleDialog(nullptr, theme), nullptr);
    theme.ShapeType = 15;
    theme.PerimeterFlag = 1;
    // Themes with the perimeter flag get no dialog here either. Their dialog is a separate class,
    // tested below.
    EXPECT_EQ(MakeVectorStyleDialog(nullptr, theme), nullptr);
}

TEST(VectorStyleDialogs, LineDialogShowsAndStores) {
    platform::ScopedRecordingUi ui;
    CVectorTheme theme;
    theme.Name = "Roads";
    theme.ShapeType = 13;
    theme.LineWidth = 10;
    theme.LineStyle = 3;
    CVectorThemePropertiesDialog dialog(nullptr, &theme);
    EXPECT_EQ(dialog.WidthCtrl()->GetStringSelection(), "10");
    EXPECT_EQ(dialog.StyleCtrl()->GetStringSelection(), "DashDot");
    int topic = 0;
    dialog.ShowHelp = [&topic](int t) { topic = t; };
    wxCommandEvent help(wxEVT_BUTTON, 1097);
    // Sent through the button's event handler instead of calling a method, so the binding of the
    // button to ShowHelp is tested too.
    dialog.FindWindow(1097)->GetEventHandler()->ProcessEvent(help);
    EXPECT_EQ(topic, 46);

    dialog.TitleCtrl()->SetValue("");
    dialog.StyleCtrl()->SetStringSelection("DashDotDot");
    // A blank title stops the whole store: the style picked just before must not reach the theme,
    // which keeps 3.
    EXPECT_FALSE(dialog.ApplyOk());
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "Title can not be blank.");
    EXPECT_EQ(theme.Name, "Roads");
    EXPECT_EQ(theme.LineStyle, 3);

    dialog.TitleCtrl()->SetValue("Trails");
    dialog.StyleCtrl()->SetStringSelection("DashDot");
    dialog.WidthCtrl()->SetStringSelection("7");
    ui->colours.push_back(0xABCDEFu);
    dialog.PickColour();
    ASSERT_TRUE(dialog.ApplyOk());
    EXPECT_EQ(theme.Name, "Trails");
    EXPECT_EQ(theme.LineStyle, 3);
    EXPECT_EQ(theme.LineWidth, 7);
    EXPECT_EQ(theme.LineColor, 0xABCDEFu);

    CVectorTheme points;
    points.Name = "Wells";
    points.ShapeType = 1;
    points.PointShape = 1;
    CPointVectorPropertiesDialog pointDialog(nullptr, &points);
    EXPECT_EQ(pointDialog.StyleCtrl()->GetId(), 1117);
    EXPECT_EQ(pointDialog.StyleCtrl()->GetStringSelection(), "Triangle");
    pointDialog.StyleCtrl()->SetStringSelection("Square");
    ASSERT_TRUE(pointDialog.ApplyOk());
    // The style is stored as its number: Triangle was 1, and Square becomes 2.
    EXPECT_EQ(points.PointShape, 2);
}

TEST(VectorStyleDialogs, PerimetersModeAndMultiple) {
    platform::ScopedRecordingUi ui;
    CVectorTheme theme;
    theme.PerimeterFlag = 1;
    theme.DisplayMode = 1;
    theme.StepMultiple = 5;
    theme.PolygonWidth = 10;
    theme.PolygonStyle = 3;
    CVantrelPerimetersPropertiesDlg dialog(nullptr);
    dialog.SetTheme(&theme);
    EXPECT_TRUE(dialog.ModeButton(1)->GetValue());
    EXPECT_EQ(dialog.StepEdit()->GetValue(), "5");
    // The multiple can be edited in mode 1 and is greyed out in mode 0.
    EXPECT_TRUE(dialog.StepEdit()->IsEnabled());
    EXPECT_EQ(dialog.WidthCtrl()->GetStringSelection(), "10");
    EXPECT_EQ(dialog.StyleCtrl()->GetStringSelection(), "DashDot");
    dialog.SelectMode(0);
    EXPECT_FALSE(dialog.StepEdit()->IsEnabled());
    dialog.StepEdit()->SetValue("7");
    // The multiple is stored even while its field is disabled, so it is still there when the mode
    // is changed back.
    dialog.ApplyOk();
    EXPECT_EQ(theme.DisplayMode, 0);
    EXPECT_EQ(theme.StepMultiple, 7);
    // The dialog can store more than once, and each ApplyOk writes the current mode.
    dialog.SelectMode(3);
    dialog.ApplyOk();
    EXPECT_EQ(theme.DisplayMode, 3);
}

TEST(DrawPriorityDialog, MovesGiveTheNewOrder) {
    CDrawPriorityDialog dialog(nullptr, {"Roads", "Streams", std::string(400, 'x')});
    EXPECT_EQ(dialog.List()->GetCount(), 3u);
    // A very long name is shortened for display, so the list text cannot be used to identify an
    // entry. Order gives indexes instead.
    EXPECT_LT(dialog.List()->GetString(2).length(), 400u);
    dialog.OnMove(ReorderMove::Top); // no selection: nothing
    dialog.Select(1);
    dialog.OnMove(ReorderMove::Top);
    // Each entry is the original index of the item now in that place: Streams (1), Roads (0), then
    // the long name (2).
    EXPECT_EQ(dialog.Order(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(dialog.List()->GetStringSelection(), "Streams");
    // Streams is already first, so moving it up changes nothing.
    dialog.OnMove(ReorderMove::Up);
    EXPECT_EQ(dialog.Order(), (std::vector<int>{1, 0, 2}));
    dialog.Select(0);
    dialog.OnMove(ReorderMove::Bottom);
    // Moving Streams from the front of 1, 0, 2 to the end leaves 0, 2, 1.
    EXPECT_EQ(dialog.Order(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(ReorderedList(std::vector<std::string>{"a", "b", "c"}, dialog.Order()),
              (std::vector<std::string>{"a", "c", "b"}));
}

TEST(ThemeStatsSheet, PagesAndSaveAs) {
    platform::ScopedRecordingUi ui;
    ScopedThemeFolder folder;
    auto theme = MakeGrid(10, 10, std::vector<float>(100, 5.0f), -9999.0f, 0, 30.0);
    theme->Name = "Elevation";
    CThemeLegendData legend;
    legend.SetTheme(theme.get());
    legend.InsertClass(CLegendEntry(-9999.0f, 0xFFFFFF));
    legend.InsertClass(CLegendEntry(5.0f, 0x0000FF));
    // The cell rectangle includes its last row and column, so 0 to 9 covers all 100 cells.
    CpropSheetThemeStats sheet(*theme, legend, CellRect{0, 0, 9, 9}, 0, "Elevation Statistics", nullptr);
    EXPECT_EQ(sheet.GetTitle(), "Elevation Statistics");
    EXPECT_NE(sheet.FindWindow(1066), nullptr);
    EXPECT_TRUE(sheet.GeneralPage()->Text()->GetValue().StartsWith("Theme: Elevation\nUnits: "));
    wxGrid* grid = sheet.ClassesPage()->Grid();
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(grid->GetCellValue(0, 0), "No Data");
    EXPECT_EQ(grid->GetCellValue(1, 2), "100");
    // 100 cells of 30 by 30 metres are 90000 square metres, or 9 hectares. The same area is 22.24
    // acres below.
    EXPECT_EQ(grid->GetCellValue(1, 4), "9.00");
    sheet.ClassesPage()->SetAreaUnits(1);
    EXPECT_EQ(grid->GetCellValue(1, 4), "22.24");

    ASSERT_TRUE(sheet.WriteTo(folder.File("report.txt")));
    EXPECT_EQ(ReadFile(folder.File("report.txt")), sheet.Report());
    // Save As writes the page on top. With the classes page selected the file is a table, and its
    // last heading follows the area unit chosen above.
    sheet.GetBookCtrl()->SetSelection(1);
    ui->paths.push_back(folder.File("classes.csv"));
    sheet.OnSaveAs();
    const std::string header = "Elevation-" + legend.GetUnitsName() + ", Frequency, Exact Matches, Acres\r\n";
    EXPECT_EQ(ReadFile(folder.File("classes.csv")).substr(0, header.size()), header);
    // The folder does not exist, so the write fails and reports exactly one message.
    EXPECT_FALSE(sheet.WriteTo(folder.File("missing/x.csv")));
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "Error opening " + folder.File("missing/x.csv") + " as output");
}
