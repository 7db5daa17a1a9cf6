/*
 * Pins the fixed word lists used for output keywords, project file headers, effects tables and the
 * weather editor. Much of this text is looked up by position or compared whole, so reordering a
 * list or altering one character changes what a lookup returns. Lookups that find nothing answer
 * with a plain value: 0 for a header, -1 or the caller's fallback for a code, and "" for a name.
 */
#include "Quenlor6/common/EffectsTables.h"
#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/common/WeatherEditorTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(OutputKeywords, NoKeywordBeginsAnother) {
    std::vector<std::string> all;
    for (const char* k : VantrelOutputKeywords)
        all.emplace_back(k);
    for (const char* k : MttOutputKeywords)
        all.emplace_back(k);
    for (const char* k : SorvikOutputKeywords)
        all.emplace_back(k);
    for (const char* k : TomOutputKeywords)
        all.emplace_back(k);
    // The total covers all four lists, so adding or removing a keyword means changing it here too.
    ASSERT_EQ(all.size(), 38u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i][0], '#');
        // The inner loop covers both orders of a pair, since a short keyword may begin a longer
        // one but not the reverse. Equal strings begin each other, so a keyword repeated within or
        // across the lists fails too.
        for (size_t j = 0; j < all.size(); ++j)
            if (i != j) {
                EXPECT_FALSE(all[j].starts_with(all[i])) << all[i] << " begins " << all[j];
            }
    }
}

TEST(OutputKeywords, ProjectHeadersMatchExactly) {
    EXPECT_EQ(ProjectFileVersionOf("Quenlor6 Project File Version 19"), 19);
    EXPECT_EQ(ProjectFileVersionOf("Quenlor2 Project File Version 1"), 1);
    EXPECT_EQ(ProjectFileVersionOf("Quenlor5 Project File Version 14"), 14);
    EXPECT_EQ(ProjectFileVersionOf("quenlor6 project file version 19"), 0);
    EXPECT_EQ(ProjectFileVersionOf("Quenlor6 Project File Version 19 "), 0);
    // Program name and number must belong together: Quenlor5 is accepted with 14 but not with 15.
    EXPECT_EQ(ProjectFileVersionOf("Quenlor5 Project File Version 15"), 0);
    // A header's version is its array position plus one, hence the subtraction.
    EXPECT_EQ(std::string(ProjectFileVersionHeaders[CurrentProjectFileVersion - 1]),
              "Quenlor6 Project File Version 19");
}

TEST(EffectsTables, NamesKeepTheirInchSigns) {
    EXPECT_EQ(std::string(FuelComponentNames[4]), "Sound 3-6\"");
    // The inch sign is the tenth character; losing it would leave nine.
    EXPECT_EQ(std::string(FuelComponentNames[4]).size(), 10u);
    EXPECT_EQ(std::string(FuelComponentNames[7]), "Sound 20\"+");
    EXPECT_EQ(std::string(FuelComponentNames[18]), "Duff Depth (\")");
    EXPECT_EQ(std::string(EmissionSpeciesNames[6]), "PM10");
    EXPECT_EQ(std::string(CarbonPoolNames[6]), "Total Carbon");
    EXPECT_EQ(std::string(RegionNames[0]), "InteriorWest");
    EXPECT_EQ(std::string(SeasonNames[0]), "Spring");
}

TEST(WeatherEditorTables, CodesAndNamesBothWays) {
    EXPECT_EQ(std::string(ArithmeticOperatorNames[2]), "/");
    EXPECT_EQ(std::string(ArithmeticOperatorNames[3]), "*");
    EXPECT_EQ(std::string(WeatherVariableNames[5]), "Cloud Cover");
    EXPECT_EQ(std::string(HatchStyleNames[5].name), "Diagonal Cross Hatch");
    EXPECT_EQ(CodeOfName(HatchStyleNames, "Diagonal Cross Hatch"), 5);
    // "Cross Hatch" is also the tail of "Diagonal Cross Hatch", so a lookup by substring could
    // return 5 here.
    EXPECT_EQ(CodeOfName(HatchStyleNames, "Cross Hatch"), 4);
    EXPECT_EQ(CodeOfName(HatchStyleNames, "Solid"), -1);
    EXPECT_EQ(CodeOfName(GraphLineStyleNames, "Solid"), 0);
    EXPECT_EQ(CodeOfName(GraphLineStyleNames, "solid", 99), 99);
    EXPECT_EQ(NameOfCode(VerticalLineOptionNames, 2), "Daily");
    EXPECT_EQ(NameOfCode(HatchStyleNames, 6), "");
    // The second argument picks the units, 1 for metric and 0 for Fahrenheit here; relative
    // humidity carries no unit.
    EXPECT_STREQ(WxGraphCaptionFor(WxGraphQuantity::Temperature, 1), "Temperature (C)");
    EXPECT_STREQ(WxGraphCaptionFor(WxGraphQuantity::Temperature, 0), "Temperature (F)");
    EXPECT_STREQ(WxGraphCaptionFor(WxGraphQuantity::RelativeHumidity, 1), "RH");
    EXPECT_STREQ(WxGraphCaptionFor(WxGraphQuantity::Precipitation, 1), "Precipitation (mm)");
}
