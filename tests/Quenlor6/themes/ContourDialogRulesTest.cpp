/*
 * Checks the defaults, limits and messages behind the contour dialogs, and the small style sample
 * they can show. The rules get plain numbers and texts and return a setup struct or a message,
 * while the sample is painted on a recording canvas and judged by the shapes drawn.
 */
#include "Quenlor6/themes/ContourDialogRules.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/DashedLine.h"

#include "platform/core/Canvas.h"

#include <gtest/gtest.h>

TEST(ContourDialogRules, DefaultIntervals) {
    struct Case {
        double largest;
        double interval;
        const char* largestText;
    };
    // The default interval is a power of ten but not a fixed share of the largest value: 1000
    // gives 100, while 4000 gives 1000.
    const Case cases[] = {
        {1000, 100, "1000"}, {4000, 1000, "4000"}, {15, 1, "15.00"},      {5, 1, "5.00"},
        {2, 0.1, "2.00"},    {0.8, 0.01, "0.80"},  {0.01, 0.001, "0.01"},
    };
    for (const Case& c : cases) {
        const ContourDialogSetup s = ContourDialogRules::Setup(0, c.largest);
        // Compared with a tolerance because steps such as 0.1 have no exact binary form.
        EXPECT_NEAR(s.interval, c.interval, 1e-12) << c.largest;
        EXPECT_EQ(s.largestText, c.largestText) << c.largest;
    }
    const ContourDialogSetup s = ContourDialogRules::Setup(0, 1000);
    EXPECT_EQ(s.intervalDecimals, 0);
    // With interval 100 the field starts and steps at 10 and ends at 500, half of the largest
    // value.
    EXPECT_EQ(s.intervalMin, 10);
    EXPECT_EQ(s.intervalMax, 500);
    EXPECT_EQ(s.intervalStep, 10);
    EXPECT_EQ(s.offsetMax, 500);
    EXPECT_EQ(ContourDialogRules::Setup(0, 2).intervalDecimals, 2);
}

TEST(ContourDialogRules, Checks) {
    EXPECT_EQ(ContourDialogRules::Check(0, 0, 0, 100), "Invalid contour interval!");
    // The limit is half of 100: 50 passes below and 51 is refused.
    EXPECT_EQ(ContourDialogRules::Check(51, 0, 0, 100), "Invalid contour interval!");
    EXPECT_EQ(ContourDialogRules::Check(50, -1, 0, 100), "Invalid offset from zero!");
    EXPECT_EQ(ContourDialogRules::Check(50, 0, 0, 100), "");

    EXPECT_EQ(ContourPropertiesRules::IntervalText(-1), "-1");
    EXPECT_EQ(ContourPropertiesRules::IntervalText(2.5f), "2.5");
    EXPECT_EQ(ContourPropertiesRules::IntervalText(100), "100");
    EXPECT_EQ(ContourPropertiesRules::Check(""), "Title can not be blank.");
    CContourTheme theme;
    ContourPropertiesRules::Store(theme, "Elevation", false, "4", "DashDotGap", 0x00FF00);
    EXPECT_EQ(theme.Name, "Elevation");
    EXPECT_EQ(theme.Visible, 0);
    EXPECT_EQ(theme.LineWidth, 4);
    // Code 8 is the style whose pattern at width 2 is 6, 4, 2, 4.
    EXPECT_EQ(theme.LineStyle, 8);
    EXPECT_EQ(theme.Color, 0x00FF00u);
}

TEST(LineStyleSample, PointSymbolsAndDashedLines) {
    RecordingCanvas circle;
    // For point types the fourth argument picks the symbol instead of a dash style: 0 a circle, 1
    // a triangle, 2 a square.
    PaintLineStyleSample(circle, 1, 0xFF, 0, 1, 41, 12);
    ASSERT_EQ(circle.ops.size(), 1u);
    EXPECT_EQ(circle.ops[0].kind, "Ellipse");
    EXPECT_EQ(circle.ops[0].brush.colour, 0xFFu);
    RecordingCanvas triangle;
    PaintLineStyleSample(triangle, 21, 0, 1, 1, 41, 12);
    EXPECT_EQ(triangle.ops[0].kind, "Polygon");
    EXPECT_EQ(triangle.ops[0].points[0].x, 20); // apex at the centre top
    RecordingCanvas square;
    PaintLineStyleSample(square, 8, 0, 2, 1, 41, 12);
    EXPECT_EQ(square.ops[0].kind, "Rectangle");
    RecordingCanvas dashed;
    PaintLineStyleSample(dashed, 5, 0x00FF00, 1, 2, 21, 12); // a polygon shows its outline
    // Style 1 at width 2 is dash 6, gap 2, so the row from 0 to 20 splits into 0-6, 8-14 and
    // 16-20.
    ASSERT_EQ(dashed.ops.size(), 3u);
    EXPECT_EQ(dashed.ops[0].points[0].y, 5);
    EXPECT_EQ(dashed.ops[2].points[1].x, 20);
}
