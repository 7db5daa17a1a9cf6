/*
 * Drives the two contour dialogs without showing them: values go in through the controls,
 * ApplyOk() runs the checks, and the outcome is read back from the dialog's fields or from the
 * theme it edits. A ScopedRecordingUi stands in for the message boxes and the colour picker, so it
 * has to exist before a dialog that may call them. The last test paints a dashed line sample
 * through the wx canvas into a bitmap and probes single pixels, then checks the start values of
 * the line style control.
 */
#include "Quenlor6/themes/ui/ContourDialogs.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/ui/LineStyleStatic.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include "platform/core/Ui.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

TEST(ContourDialog, DefaultsChecksAndLegendMode) {
    platform::ScopedRecordingUi ui;
    CContourDialog dialog(nullptr, nullptr, 0, 1000);
    // The first proposal is a tenth of the value range: 1000 gives 100 here, and 0.01 gives 0.001
    // for the small dialog below.
    EXPECT_EQ(dialog.Interval, 100);
    EXPECT_EQ(dialog.IntervalCtrl()->GetValue(), 100);
    EXPECT_EQ(dialog.IntervalCtrl()->GetDigits(), 0u);
    EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow(1089))->GetValue(), "1000");
    int topic = 0;
    dialog.ShowHelp = [&topic](int t) { topic = t; };
    wxCommandEvent help(wxEVT_BUTTON, 1097);
    dialog.FindWindow(1097)->GetEventHandler()->ProcessEvent(help);
    EXPECT_EQ(topic, 7);

    dialog.IntervalCtrl()->SetValue(250);
    dialog.OffsetCtrl()->SetValue(5);
    static_cast<wxCheckBox*>(dialog.FindWindow(1548))->SetValue(true);
    ASSERT_TRUE(dialog.ApplyOk());
    EXPECT_EQ(dialog.Interval, 250);
    EXPECT_EQ(dialog.Offset, 5);
    EXPECT_TRUE(dialog.CreatePolygons);
    EXPECT_FALSE(dialog.UseLegendClasses);

    dialog.SelectLegendClasses(true);
    EXPECT_TRUE(dialog.UseLegendClasses);
    EXPECT_FALSE(dialog.IntervalCtrl()->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(1547)->IsEnabled());
    dialog.SelectLegendClasses(false);
    EXPECT_TRUE(dialog.OffsetCtrl()->IsEnabled());

    // The spin keeps values in range, so an interval above half the range needs a small range.
    CContourDialog small(nullptr, nullptr, 0, 0.01);
    EXPECT_NEAR(small.Interval, 0.001, 1e-9);
    // Half of the range 0.01 is 0.005, so even the smallest value the spin can hold is refused,
    // and the refusal is the only message recorded so far.
    EXPECT_FALSE(small.ApplyOk()); // the spin's minimum 0.01 is above half the range
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "Invalid contour interval!");
}

TEST(ContourPropertiesDialog, ShowsAndStoresTheTheme) {
    platform::ScopedRecordingUi ui;
    CContourTheme theme;
    theme.Name = "Elevation";
    theme.Interval = -1;
    theme.UnitCode = 1;
    theme.LineWidth = 3;
    theme.LineStyle = 2;
    CContourPropertiesDialog dialog(nullptr, theme);
    EXPECT_EQ(dialog.IntervalCtrl()->GetValue(), "-1");
    EXPECT_EQ(dialog.UnitsCtrl()->GetLabel(), "Feet");
    EXPECT_EQ(dialog.WidthCtrl()->GetStringSelection(), "3");
    EXPECT_EQ(dialog.StyleCtrl()->GetStringSelection(), "Dot");
    EXPECT_TRUE(dialog.VisibleCtrl()->GetValue());

    // Each PickColour() call uses up one queued answer, so the answer is pushed just before the
    // call.
    ui->colours.push_back(0x00FF00);
    dialog.PickColour();
    EXPECT_EQ(dialog.SwatchColour(), 0x00FF00u);
    ui->colours.push_back(std::nullopt); // Cancel keeps the colour
    dialog.PickColour();
    EXPECT_EQ(dialog.SwatchColour(), 0x00FF00u);

    dialog.TitleCtrl()->SetValue("");
    EXPECT_FALSE(dialog.ApplyOk());
    EXPECT_EQ(ui->Messages().back(), "Title can not be blank.");
    // A refused ApplyOk() leaves the theme as it was.
    EXPECT_EQ(theme.Name, "Elevation");

    dialog.TitleCtrl()->SetValue("Contours 2");
    dialog.WidthCtrl()->SetStringSelection("7");
    dialog.StyleCtrl()->SetStringSelection("DashDotDotGap");
    dialog.VisibleCtrl()->SetValue(false);
    ASSERT_TRUE(dialog.ApplyOk());
    EXPECT_EQ(theme.Name, "Contours 2");
    EXPECT_EQ(theme.LineWidth, 7);
    EXPECT_EQ(theme.LineStyle, 9);
    EXPECT_EQ(theme.Visible, 0);
    EXPECT_EQ(theme.Color, 0x00FF00u);
}

TEST(WxDcCanvas, DashedSampleLandsInThePicture) {
    wxBitmap bitmap(40, 12, 24);
    {
        // The inner scope ends the DC before the bitmap is converted; a bitmap should not be read
        // while it is still selected into a memory DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        WxDcCanvas canvas(dc);
        PaintLineStyleSample(canvas, 3, 0x0000FF, 1, 2, 40, 12);
    }
    const wxImage image = bitmap.ConvertToImage();
    // Dash 0-6 red, gap 6-8 white, next dash from 8.
    EXPECT_EQ(image.GetRed(3, 5), 255);
    // White has full red as well, so only the green channel tells a dash (0) from the gap (255).
    EXPECT_EQ(image.GetGreen(3, 5), 0);
    EXPECT_EQ(image.GetGreen(7, 5), 255);
    EXPECT_EQ(image.GetRed(10, 5), 255);
    EXPECT_EQ(image.GetGreen(10, 5), 0);

    wxFrame frame(nullptr, wxID_ANY, "sample");
    CLineStyleStatic control(&frame, wxID_ANY);
    EXPECT_EQ(control.Kind, 3);
    // SetColor() returns the colour it replaces, here the initial 0.
    EXPECT_EQ(control.SetColor(0xFF), 0u);
    EXPECT_EQ(control.Color, 0xFFu);
}
