/*
 * Calls the colour ramp and vector style rules directly on plain values, with no dialog open. The
 * ramp tests copy ramps or colours out, edit the copies and write them back, showing what is
 * touched before and after the write. The style tests load theme fields into a values struct,
 * change it, then store it and look at which theme fields moved. The arrow test reads recorded
 * canvas operations by index, so it depends on the drawing order.
 */
#include "Quenlor6/themes/ColorDialogRules.h"
#include "Quenlor6/themes/VectorStyleDialogRules.h"
#include "Quenlor6/themes/VectorTheme.h"

#include "platform/core/Canvas.h"

#include <gtest/gtest.h>

using platform::ReorderMove;

TEST(ColorRules, BandsOfThreeAndSevenColours) {
    // Width 100: band k starts at k*100/n and is 100/n + 1 wide, from top + 1 down.
    const auto three = RampBands({1, 2, 3}, 10, 20, 110, 36);
    ASSERT_EQ(three.size(), 3u);
    // The left edge is 10 + k*100/3 in integer arithmetic: 10, 43 and 76. The width 100/3 + 1 = 34
    // covers the truncated remainder, so neighbours overlap by a pixel and the last band reaches
    // 110.
    const int threeLeft[] = {10, 43, 76};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(three[k].left, threeLeft[k]);
        EXPECT_EQ(three[k].right, threeLeft[k] + 34);
        EXPECT_EQ(three[k].top, 21);
        EXPECT_EQ(three[k].bottom, 36);
        EXPECT_EQ(three[k].colour, uint32_t(k + 1));
    }
    const auto seven = RampBands({1, 2, 3, 4, 5, 6, 7}, 0, 0, 100, 16);
    ASSERT_EQ(seven.size(), 7u);
    // Multiplying before dividing spreads the remainder: starts lie 14 or 15 apart, so a width of
    // 15 always reaches the next start and the last band ends at 85 + 15 = 100.
    const int sevenLeft[] = {0, 14, 28, 42, 57, 71, 85};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(seven[k].left, sevenLeft[k]) << k;
        EXPECT_EQ(seven[k].right, sevenLeft[k] + 15) << k;
    }
    EXPECT_TRUE(RampBands({}, 0, 0, 100, 16).empty());
}

TEST(ColorRules, ManageRampsOkStartsWithOneEmptyRampCancelChangesNothing) {
    ColorRampList ramps;
    ramps.push_back(std::make_unique<CColorRamp>());
    ramps.push_back(std::make_unique<CColorRamp>());
    ramps.back()->SetColors({1, 2});
    ramps.push_back(std::make_unique<CColorRamp>()); // a second empty one is not listed
    ramps.push_back(std::make_unique<CColorRamp>());
    ramps.back()->SetColors({3});

    // Open returns ramps by value and skips the empty ones, so of four owned ramps just {1, 2} and
    // {3} come back.
    std::vector<CColorRamp> listed = ColorRampsRules::Open(ramps);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].GetColors(), (std::vector<uint32_t>{1, 2}));
    // Edits on the copies (Cancel) leave the application's ramps alone.
    listed[0].SetColors({9});
    listed.erase(listed.begin() + 1);
    EXPECT_EQ(ramps.size(), 4u);
    EXPECT_EQ(ramps[1]->GetColors(), (std::vector<uint32_t>{1, 2}));

    CColorRamp added;
    added.SetColors({ColorRampsRules::NewRampColour});
    listed.push_back(added);
    // Copied before Save, because Save rewrites the list this element belongs to. It puts back the
    // ramp erased above, so three ramps are saved behind one empty one.
    listed.push_back(*ramps[3]);
    ColorRampsRules::Save(ramps, listed);
    ASSERT_EQ(ramps.size(), 4u);
    EXPECT_TRUE(ramps[0]->IsEmpty());
    EXPECT_EQ(ramps[1]->GetColors(), (std::vector<uint32_t>{9}));
    EXPECT_EQ(ramps[2]->GetColors(), (std::vector<uint32_t>{0x646464}));
    EXPECT_EQ(ramps[3]->GetColors(), (std::vector<uint32_t>{3}));
}

TEST(ColorRules, RampColoursKeepOneToTwentyAndMovesStopAtTheEnds) {
    CColorRamp ramp;
    ramp.SetColors({1});
    RampColorsRules rules(&ramp);
    rules.Select(0);
    EXPECT_FALSE(rules.Delete()); // the last colour stays
    EXPECT_EQ(rules.Count(), 1);
    // Nineteen additions bring the single colour to the limit of 20, and the last one added is
    // left selected at index 19.
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(rules.Add());
    EXPECT_EQ(rules.Selection(), 19);
    EXPECT_EQ(rules.Colours().back(), 0x808080u);
    EXPECT_FALSE(rules.Add());
    EXPECT_EQ(rules.Count(), 20);

    RampColorsRules small(nullptr);
    EXPECT_EQ(small.Count(), 0);
    EXPECT_FALSE(small.Move(ReorderMove::Up)); // no selection
    small.Add();
    small.Add();
    small.Add();
    small.Select(0);
    small.SetSelectedColour(10);
    small.Select(2);
    small.SetSelectedColour(30);
    small.Select(0);
    EXPECT_FALSE(small.Move(ReorderMove::Up));
    EXPECT_FALSE(small.Move(ReorderMove::Top));
    small.Select(2);
    EXPECT_FALSE(small.Move(ReorderMove::Down));
    EXPECT_FALSE(small.Move(ReorderMove::Bottom));
    EXPECT_EQ(small.Colours(), (std::vector<uint32_t>{10, 0x808080, 30}));
    // The selection travels with the moved colour, so the following calls keep moving 30: to index
    // 0, down to 1, to the bottom at 2 and up to 1, where Delete removes it.
    EXPECT_TRUE(small.Move(ReorderMove::Top));
    EXPECT_EQ(small.Selection(), 0);
    EXPECT_EQ(small.Colours(), (std::vector<uint32_t>{30, 10, 0x808080}));
    EXPECT_TRUE(small.Move(ReorderMove::Down));
    EXPECT_EQ(small.Colours(), (std::vector<uint32_t>{10, 30, 0x808080}));
    EXPECT_TRUE(small.Move(ReorderMove::Bottom));
    EXPECT_EQ(small.Colours(), (std::vector<uint32_t>{10, 0x808080, 30}));
    EXPECT_TRUE(small.Move(ReorderMove::Up));
    EXPECT_EQ(small.Colours(), (std::vector<uint32_t>{10, 30, 0x808080}));
    EXPECT_TRUE(small.Delete());
    small.Store(&ramp);
    EXPECT_EQ(ramp.GetColors(), (std::vector<uint32_t>{10, 0x808080}));

    // More than 20 colours from a preferences file: the first 20 are written back.
    std::vector<uint32_t> many(25);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint32_t(i);
    // Each colour equals its index, so a last value of 19 shows that the tail was cut and the
    // order kept.
    ramp.SetColors(many);
    RampColorsRules(&ramp).Store(&ramp);
    EXPECT_EQ(ramp.GetColorCount(), 20);
    EXPECT_EQ(ramp.GetColor(19), 19u);
}

TEST(ColorRules, RelativeLengthRange) {
    EXPECT_TRUE(RelLengthRangeAccepted(1, 5, 5));
    EXPECT_FALSE(RelLengthRangeAccepted(1, 4, 5));
    EXPECT_TRUE(RelLengthRangeAccepted(10, 2, 9));
    EXPECT_FALSE(RelLengthRangeAccepted(10, 3, 9));
}

TEST(VectorStyleRules, DialogByShapeType) {
    struct Case {
        int type;
        VectorStyleKind kind;
    };
    // These are shapefile type codes. Z and M variants such as 13 and 25 share the kind of their
    // plain form, while the null shape 0, multipatch 31 and the unassigned 2 have no style dialog.
    const Case cases[] = {
        {13, VectorStyleKind::Line}, {3, VectorStyleKind::Line},     {28, VectorStyleKind::Point},
        {1, VectorStyleKind::Point}, {25, VectorStyleKind::Polygon}, {5, VectorStyleKind::Polygon},
        {0, VectorStyleKind::None},  {31, VectorStyleKind::None},    {2, VectorStyleKind::None}};
    for (const Case& c : cases)
        EXPECT_EQ(StyleKindOfShapeType(c.type), c.kind) << c.type;
    CVectorTheme perimeters;
    perimeters.ShapeType = 5;
    // The flag has to win over the shape type, since type 5 alone gives Polygon.
    perimeters.PerimeterFlag = 1;
    EXPECT_EQ(StyleKindOfTheme(perimeters), VectorStyleKind::Perimeters);
}

TEST(VectorStyleRules, LoadStoreAndBlankTitle) {
    CVectorTheme theme;
    theme.Name = "Roads";
    theme.SourcePath = "/data/roads.shp";
    theme.ShapeType = 13;
    theme.LineWidth = 10;
    theme.LineStyle = 4;
    theme.LineColor = 0x123456;
    VectorStyleValues values = VectorStyleRules::Load(theme, VectorStyleKind::Line);
    EXPECT_EQ(values.widthText, "10");
    EXPECT_EQ(values.styleName, "DashDotDot");
    EXPECT_EQ(values.colour, 0x123456u);

    values.title.clear();
    EXPECT_EQ(VectorStyleRules::Check(values), "Title can not be blank.");
    values.title = "Main roads";
    values.styleName = "DashDot";
    values.widthText = "7";
    values.visible = false;
    // An empty message means the values are accepted.
    EXPECT_EQ(VectorStyleRules::Check(values), "");
    VectorStyleRules::Store(theme, VectorStyleKind::Line, values);
    EXPECT_EQ(theme.Name, "Main roads");
    EXPECT_EQ(theme.LineStyle, 3);
    EXPECT_EQ(theme.LineWidth, 7);
    EXPECT_EQ(theme.Visible, 0);
    EXPECT_EQ(theme.SourcePath, "/data/roads.shp");
    EXPECT_EQ(theme.PolygonStyle, 0); // the polygon fields belong to the polygon dialog

    values.pointShape = 2;
    values.widthText = "";
    // The kind selects which theme fields are written, so the same values struct now fills the
    // point fields.
    VectorStyleRules::Store(theme, VectorStyleKind::Point, values);
    EXPECT_EQ(theme.PointShape, 2);
    EXPECT_EQ(theme.PointWidth, 0); // no width selected
}

TEST(VectorStyleRules, PerimetersStoreModeAndMultiple) {
    CVectorTheme theme;
    theme.PerimeterFlag = 1;
    theme.DisplayMode = 1;
    theme.StepMultiple = 5;
    theme.PolygonWidth = 10;
    theme.PolygonStyle = 3;
    PerimeterStyleValues values = PerimeterStyleRules::Load(theme);
    EXPECT_EQ(values.mode, 1);
    EXPECT_EQ(values.stepMultiple, 5);
    EXPECT_TRUE(PerimeterStyleRules::StepEnabled(values.mode));
    // Perimeters take their width and style from the polygon fields, not the line fields; the
    // untouched LineStyle at the end checks the same for storing.
    EXPECT_EQ(values.widthText, "10");
    EXPECT_EQ(values.styleName, "DashDot");
    values.mode = 0;
    EXPECT_FALSE(PerimeterStyleRules::StepEnabled(values.mode));
    values.stepMultiple = 8;
    values.colour = 0xFF;
    PerimeterStyleRules::Store(theme, values);
    EXPECT_EQ(theme.DisplayMode, 0);
    EXPECT_EQ(theme.StepMultiple, 8); // kept although the edit is greyed
    EXPECT_EQ(theme.PolygonColor, 0xFFu);
    EXPECT_EQ(theme.PolygonStyle, 3);
    EXPECT_EQ(theme.LineStyle, 0);
}

TEST(VectorStyleRules, VectorSampleArrow) {
    struct Case {
        int width, length, half;
    };
    // The head grows with the pen: width 1 reaches back to x 23 at y 5 and 11, width 6 back to x
    // 21 at y 4 and 12.
    for (const Case c : {Case{1, 7, 3}, Case{6, 9, 4}}) {
        RecordingCanvas canvas(30, 16);
        DrawVectorArrow(canvas, 0, 0, 30, 16, c.width, 0xFF, 0xEEEEEE);
        ASSERT_EQ(canvas.ops.size(), 4u);
        const auto& shaft = canvas.ops[1];
        EXPECT_EQ(shaft.kind, "Line");
        EXPECT_EQ(shaft.pen.width, c.width);
        EXPECT_EQ(shaft.points[0].y, 8);
        EXPECT_EQ(shaft.points[1].x, 30);
        for (int s = 2; s < 4; ++s) {
            const auto& stroke = canvas.ops[s];
            EXPECT_EQ(stroke.points[0].x, 30);
            EXPECT_EQ(stroke.points[1].x, 30 - c.length);
            EXPECT_EQ(std::abs(stroke.points[1].y - 8), c.half);
        }
        // Both strokes passed the same absolute half height, so differing y values prove that they
        // lie on opposite sides of the shaft.
        EXPECT_NE(canvas.ops[2].points[1].y, canvas.ops[3].points[1].y);
    }
}
