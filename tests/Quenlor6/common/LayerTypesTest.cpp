/*
 * Pins the numbering of layer types and the unit lists that hang on it. A unit label takes two
 * steps: the type picks a list from ThemeUnitCodes, and the index picks a code in that list, which
 * GetUnitName turns into text. A type, index or code outside its range is expected to give an
 * empty string, not an error.
 */
#include "Quenlor6/common/LayerTypes.h"

#include <gtest/gtest.h>

#include <set>

TEST(LayerTypes, NamesFollowTheTypeRanges) {
    EXPECT_EQ(GetLayerTypeName(0), "Elevation");
    EXPECT_EQ(GetLayerTypeName(9), "Coarse Woody Fuels");
    EXPECT_EQ(GetLayerTypeName(10), "Generic Grid");
    EXPECT_EQ(GetLayerTypeName(11), "Flame Length");
    EXPECT_EQ(GetLayerTypeName(13), "Fireline Intensity");
    EXPECT_EQ(GetLayerTypeName(39), "MTT Burn Probability");
    EXPECT_EQ(GetLayerTypeName(50), "Mineral Soil Exposed");
    EXPECT_EQ(GetLayerTypeName(-1), "");
    EXPECT_EQ(GetLayerTypeName(51), "");
}

TEST(LayerTypes, EveryListIsTerminatedAndHoldsKnownCodes) {
    for (int type = 0; type < LayerTypeCount; ++type) {
        const int count = UnitCodeCount(ThemeUnitCodes[type]);
        EXPECT_GE(count, 1) << type;
        for (int i = 0; i < count; ++i) {
            const int code = ThemeUnitCodes[type][i];
            // Code 7 has a name of its own, "10lb/ft^3", yet no layer type's list may refer to it.
            EXPECT_TRUE(code >= 0 && code < UnitNameCount && code != 7) << type;
        }
    }
    for (const int16_t* list : {WindVectorUnitCodes, SpreadVectorUnitCodes, SpotVectorUnitCodes})
        EXPECT_GE(UnitCodeCount(list), 2);
}

TEST(LayerTypes, UnitLabelsByTypeAndIndex) {
    struct Case {
        int type;
        int index;
        const char* label;
    };
    // Type 19 has four codes, so index 3 (ft/min) is its last. Type 10 has "Class" at index 0 and
    // nothing at index 1, so {10, 1} runs past its list and gives "".
    const Case cases[] = {
        {10, 0, "Class"},     {21, 0, "Radians"},
        {21, 1, "Degrees"},   {19, 2, "m/sec"},
        {19, 3, "ft/min"},    {34, 3, "ft/min"},
        {7, 1, "kg/m^3*100"}, {7, 3, "lb/ft^3*1000"},
        {8, 1, "Tons/Acre"},  {43, 1, "btu/min/ft^2"},
        {49, 0, "in"},        {45, 0, "lb/ac"},
        {12, 2, "Chains/Hr"}, {10, 1, ""},
        {51, 0, ""},          {0, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetThemeUnitsName(c.type, c.index), c.label) << c.type << "/" << c.index;
    EXPECT_EQ(UnitCodeCount(ThemeUnitCodes[19]), 4);
    EXPECT_EQ(GetUnitName(UnitCodeAt(WindVectorUnitCodes, 2)), "m/sec");
    EXPECT_EQ(GetUnitName(UnitCodeAt(SpotVectorUnitCodes, 1)), "Feet");
    EXPECT_EQ(GetUnitName(7), "10lb/ft^3");
    EXPECT_EQ(GetUnitName(32), "");
}
