/*
 * Checks how a legend orders its classes, finds a colour for a value, fills classes from a colour
 * ramp and re-expresses class values when the unit changes. Classes stay sorted by value with the
 * no-data class at index 0, and both the lookup and the ramp rely on that place. Values and Colors
 * read the classes out in order for whole-list comparison. A legend refers to a theme for its
 * no-data value and units, though several tests run without one.
 */
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/Theme.h"

#include <gtest/gtest.h>

namespace {

// Red sits in the low byte and blue in the third, so Rgb(1, 2, 3) is 0x030201; the top byte stays
// 0.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

std::vector<float> Values(const CThemeLegendData& legend) {
    std::vector<float> out;
    for (const CLegendEntry& e : legend.GetClasses())
        out.push_back(e.GetValue());
    return out;
}

std::vector<uint32_t> Colors(const CThemeLegendData& legend) {
    std::vector<uint32_t> out;
    for (const CLegendEntry& e : legend.GetClasses())
        out.push_back(e.GetColor());
    return out;
}

} // namespace

TEST(LegendData, ColourLookup) {
    CTheme theme;
    theme.NoDataValue = 255.0f;
    CThemeLegendData legend;
    EXPECT_EQ(legend.GetColor(5.0), 0u); // no classes
    legend.SetTheme(&theme);
    // 255 is the theme's no-data value, so this class stays first although it is the largest
    // number. SetTheme comes before the inserts so that the legend knows that value.
    legend.InsertClass(CLegendEntry(255.0f, 100));
    legend.InsertClass(CLegendEntry(30.0f, 103));
    legend.InsertClass(CLegendEntry(10.0f, 101));
    legend.InsertClass(CLegendEntry(20.0f, 102));
    ASSERT_EQ(Values(legend), (std::vector<float>{255, 10, 20, 30}));
    // A value takes the first class whose value is not below it: 10.5 goes to 20 and -5 to 10.
    // Values above the last class, such as 1000 and 254, take the last class. Both -9999 and the
    // theme's own 255 take the no-data class.
    const std::pair<double, uint32_t> cases[] = {
        {-9999.0, 100}, {255.0, 100},  {10.0, 101}, {10.5, 102},  {20.0, 102},
        {30.0, 103},    {1000.0, 103}, {-5.0, 101}, {254.0, 103},
    };
    for (const auto& [value, color] : cases)
        EXPECT_EQ(legend.GetColor(value), color) << value;

    CThemeLegendData single;
    single.InsertClass(CLegendEntry(-9999.0f, 7));
    EXPECT_EQ(single.GetColor(-9999.0), 7u);
    // With only a no-data class there is nothing for an ordinary value to fall into, so the answer
    // is 0, as for an empty legend.
    EXPECT_EQ(single.GetColor(3.0), 0u);
}

TEST(LegendData, InsertKeepsOrderWithNoDataFirst) {
    CThemeLegendData legend;
    legend.InsertClass(CLegendEntry(20.0f, 1));
    legend.InsertClass(CLegendEntry(-9999.0f, 0));
    legend.InsertClass(CLegendEntry(10.0f, 2));
    EXPECT_EQ(Values(legend), (std::vector<float>{-9999, 10, 20}));
    legend.InsertClass(CLegendEntry(15.0f, 3));
    legend.InsertClass(CLegendEntry(20.0f, 4)); // after the first 20
    legend.InsertClass(CLegendEntry(5.0f, 5));
    EXPECT_EQ(Values(legend), (std::vector<float>{-9999, 5, 10, 15, 20, 20}));
    // Equal values keep their order of insertion: colour 1 came in with the first 20, colour 4
    // with the second.
    EXPECT_EQ(Colors(legend), (std::vector<uint32_t>{0, 5, 2, 3, 1, 4}));

    CThemeLegendData copy;
    copy.SetMin(1.0);
    legend.SetDecimals(2);
    legend.SetUniqueValues(1);
    legend.SetUnitsIndex(1);
    legend.SetMax(9.0);
    copy.CopyFrom(legend);
    EXPECT_EQ(copy.GetClasses(), legend.GetClasses());
    EXPECT_EQ(copy.GetDecimals(), 2);
    EXPECT_EQ(copy.IsUniqueValues(), 1);
    EXPECT_EQ(copy.GetUnitsIndex(), 1);
    // CopyFrom takes the classes, decimals, unique-values flag and units but not the limits: the
    // copy keeps its own minimum of 1, and the source's maximum of 9 does not arrive.
    EXPECT_EQ(copy.GetMin(), 1.0);
    EXPECT_EQ(copy.GetMax(), 0.0);
    legend.ClearClasses();
    EXPECT_EQ(legend.GetClassCount(), 0);
}

namespace {
// count includes the no-data class at index 0, so the ordinary classes are 1 to count - 1. Their
// colour starts at 0, while class 0 has a colour of its own to show whether a ramp touched it.
CThemeLegendData LegendWithClasses(int count) {
    CThemeLegendData legend;
    legend.InsertClass(CLegendEntry(-9999.0f, Rgb(1, 2, 3)));
    for (int i = 1; i < count; ++i)
        legend.InsertClass(CLegendEntry(static_cast<float>(i), 0));
    return legend;
}
} // namespace

TEST(LegendData, RampColouring) {
    CColorRamp greys;
    const uint32_t blackWhite[] = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
    greys.SetColors(2, blackWhite);
    CThemeLegendData legend = LegendWithClasses(11);
    legend.ApplyColorRamp(greys);
    std::vector<uint32_t> expected{Rgb(1, 2, 3)};
    // Ten classes make nine steps of 255 / 9 = 28.33, and each result is cut down, not rounded:
    // step 5 is 141.67 and gives 141.
    for (uint32_t g : {0, 28, 56, 85, 113, 141, 170, 198, 226, 255})
        expected.push_back(Rgb(g, g, g));
    EXPECT_EQ(Colors(legend), expected);

    // Three keys over six classes: the segments meet at class 3, which ends as the middle key.
    CColorRamp three;
    const uint32_t keys[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
    three.SetColors(3, keys);
    CThemeLegendData six = LegendWithClasses(6);
    six.ApplyColorRamp(three);
    // Classes 1, 3 and 5 get the keys themselves; 2 and 4 lie halfway, with 127.5 cut to 127.
    EXPECT_EQ(Colors(six), (std::vector<uint32_t>{Rgb(1, 2, 3), Rgb(255, 0, 0), Rgb(127, 127, 0),
                                                  Rgb(0, 255, 0), Rgb(0, 127, 127), Rgb(0, 0, 255)}));

    // Two keys over the largest legend: 101 classes.
    CThemeLegendData large = LegendWithClasses(101);
    large.ApplyColorRamp(greys);
    // Both ends must hit their keys exactly even over 99 steps, without drift from the fractions.
    EXPECT_EQ(large.GetClass(1).GetColor(), Rgb(0, 0, 0));
    EXPECT_EQ(large.GetClass(100).GetColor(), Rgb(255, 255, 255));

    CColorRamp one;
    const uint32_t key = Rgb(9, 8, 7);
    one.SetColors(1, &key);
    CThemeLegendData four = LegendWithClasses(4);
    four.ApplyColorRamp(one);
    // A single key has nothing to blend with and fills every class but the no-data one.
    EXPECT_EQ(Colors(four), (std::vector<uint32_t>{Rgb(1, 2, 3), key, key, key}));

    CThemeLegendData random = LegendWithClasses(20);
    // A ramp without colours gives random ones. Only their form can be checked: class 0 untouched,
    // the top byte clear, and more than 10 of the 18 later classes unlike class 1.
    random.ApplyColorRamp(CColorRamp());
    EXPECT_EQ(random.GetClass(0).GetColor(), Rgb(1, 2, 3));
    int distinct = 0;
    for (int i = 1; i < 20; ++i) {
        EXPECT_EQ(random.GetClass(i).GetColor() & 0xFF000000u, 0u);
        distinct += random.GetClass(i).GetColor() != random.GetClass(1).GetColor();
    }
    EXPECT_GT(distinct, 10);
}

TEST(LegendData, InterpolateColors) {
    uint32_t out[5] = {};
    CThemeLegendData::InterpolateColors(Rgb(0, 100, 255), Rgb(255, 0, 0), 5, out);
    EXPECT_EQ(out[0], Rgb(0, 100, 255));
    // One step of four: red 255 / 4 = 63.75 gives 63, green 100 - 25 = 75, blue 255 - 63.75 =
    // 191.25 gives 191.
    EXPECT_EQ(out[1], Rgb(63, 75, 191));
    EXPECT_EQ(out[2], Rgb(127, 50, 127));
    EXPECT_EQ(out[4], Rgb(255, 0, 0));
    uint32_t only[2] = {5, 5};
    // A count of one writes the start colour and nothing more; the second element is there to show
    // that the end colour is not written past the count.
    CThemeLegendData::InterpolateColors(Rgb(1, 1, 1), Rgb(9, 9, 9), 1, only);
    EXPECT_EQ(only[0], Rgb(1, 1, 1));
    EXPECT_EQ(only[1], 5u);
}

TEST(LegendData, UnitChangeReexpressesClassValues) {
    CTheme theme;
    theme.LayerType = 0;
    CThemeLegendData legend;
    legend.SetTheme(&theme);
    legend.InsertClass(CLegendEntry(-9999.0f, 0));
    legend.InsertClass(CLegendEntry(100.0f, 1));
    legend.InsertClass(CLegendEntry(200.0f, 2));
    EXPECT_EQ(legend.GetUnitsName(), "Meters");
    legend.SetUnits(1);
    EXPECT_EQ(legend.GetUnitsIndex(), 1);
    EXPECT_EQ(legend.GetUnitsName(), "Feet");
    // The no-data class is a marker, not a measurement, so it must come through a unit change
    // exactly.
    EXPECT_EQ(legend.GetClass(0).GetValue(), -9999.0f);
    EXPECT_NEAR(legend.GetClass(1).GetValue(), 328.08f, 1e-3f);
    EXPECT_NEAR(legend.GetClass(2).GetValue(), 656.16f, 1e-3f);
    legend.SetUnits(0);
    // Changing back multiplies and divides in float, hence the tolerance.
    EXPECT_NEAR(legend.GetClass(2).GetValue(), 200.0f, 1e-3f);

    // Stand height stored in metres x 10: class values are display values, scale undone.
    CTheme height;
    height.LayerType = 5;
    height.UnitsIndex = 3;
    CThemeLegendData heights;
    heights.SetTheme(&height);
    heights.InsertClass(CLegendEntry(-9999.0f, 0));
    heights.InsertClass(CLegendEntry(15.0f, 1));
    heights.SetUnits(1);
    // 15 * 3.2808 = 49.212. Applying the x 10 scale of the stored cells here as well would give
    // 4.92.
    EXPECT_NEAR(heights.GetClass(1).GetValue(), 49.212f, 1e-3f);

    // Torching index keeps its values in either unit.
    CTheme torching;
    torching.LayerType = 29;
    CThemeLegendData same;
    same.SetTheme(&torching);
    same.InsertClass(CLegendEntry(-9999.0f, 0));
    same.InsertClass(CLegendEntry(20.0f, 1));
    same.SetUnits(1);
    EXPECT_EQ(same.GetClass(1).GetValue(), 20.0f);
    EXPECT_EQ(same.GetUnitsName(), "km/h");
}
