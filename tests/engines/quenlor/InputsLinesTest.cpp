// Every line of the shared inputs file is read or named: a keyword no engine reads, an output given
// again or with a value is said with its line number, and the run goes on as it would without it.

#include "engines/inputs/Keywords.h"
#include "engines/quenlor/Quenlor.h"
#include "tests/engines/quenlor/TestLandscape.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using quenlortest::TestLandscape;
using quenlortest::WriteText;

namespace {

// The basic sample's lines: the wind speed on line 5, the first output on line 10.
const char* BasicHead = "Quenlor-Inputs-File-Version-1\r\n"
                        "FUEL_MOISTURES_DATA: 1\r\n"
                        "0 6 7 8 60 90 10\r\n"
                        "\r\n"
                        "WIND_SPEED: 15\r\n"
                        "WIND_DIRECTION: 225\r\n"
                        "WIND_SPEED_UNITS: 0 (mph @ 20')\r\n"
                        "NUMBER_PROCESSORS: 2\r\n"
                        "#SELECTED QUENLOR OUTPUTS\r\n"
                        "FLAMELENGTH:\r\n"
                        "SPREADRATE:\r\n";
const char* BasicTail = "#END SELECTED QUENLOR OUTPUTS\r\n";

// The sample's lines with the first text `from` replaced.
std::string Basic(const std::string& from, const std::string& to) {
    std::string text = BasicHead;
    text.replace(text.find(from), from.size(), to);
    return text + BasicTail;
}

class InputsLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestLandscape land(3, 3);
        land.crown = false;
        ASSERT_TRUE(land.WriteLcp(P("land.lcp")));
    }
    std::string P(const std::string& name) const { return dir.File(name); }

    // The launch's flame lengths and its warnings; empty grids when the launch failed.
    std::vector<float> Launch(const std::string& inputs, std::string& warnings) {
        EXPECT_TRUE(WriteText(P("in.txt"), inputs));
        CQuenlor q;
        EXPECT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("land.lcp").c_str()));
        int rc = q.CommandFileLoad(P("in.txt").c_str());
        if (rc == QUENLOR_OK)
            rc = q.LaunchQuenlor(0);
        EXPECT_EQ(QUENLOR_OK, rc) << q.CommandFileError(rc);
        warnings = q.GetRunWarnings();
        const float* cells = q.GetOutputLayer(QUENLOR_FLAMELENGTH);
        return cells ? std::vector<float>(cells, cells + 9) : std::vector<float>();
    }

    testfiles::TestDir dir{"inputs_lines_"};
};

} // namespace

TEST_F(InputsLinesTest, LinesNoEngineReadsAreNamedAndTheRunIsAsWithoutThem) {
    std::string quiet;
    const std::vector<float> plain = Launch(std::string(BasicHead) + BasicTail, quiet);
    ASSERT_EQ(9u, plain.size());
    EXPECT_EQ("", quiet);
    struct Case {
        const char* name;
        std::string inputs;
        std::string warnings;
    };
    const std::vector<Case> cases = {
        {"misspelt setting with a value", std::string(BasicHead) + BasicTail + "WIND_SPEDE: 40\r\n",
         "Line 13: \"WIND_SPEDE: 40\" names nothing an engine reads; the line is not used.\n"},
        {"misspelt setting in other letters", Basic("NUMBER", "Foliar_Moisture: 90\r\nNUMBER"),
         "Line 8: \"Foliar_Moisture: 90\" names nothing an engine reads; the line is not used.\n"},
        {"output twice", Basic("SPREADRATE:\r\n", "SPREADRATE:\r\nFLAMELENGTH:\r\n"),
         "Line 12: \"FLAMELENGTH:\" selects an output line 10 selected already.\n"},
        {"output twice in other letters, outside the markers",
         std::string(BasicHead) + BasicTail + "flamelength:\r\n",
         "Line 13: \"flamelength:\" selects an output line 10 selected already.\n"},
        {"output with a value", Basic("SPREADRATE:", "SPREADRATE: 0"),
         "Line 11: \"SPREADRATE: 0\" gives an output a value; the value is not read and the output is "
         "selected.\n"},
        // A setting given again is named with both lines and the one used, the last; here both give the
        // same speed (runner_arguments shows the last one taken).
        {"setting twice, in other letters and with a blank before the colon",
         Basic("WIND_DIRECTION", "Wind_Speed : 15\r\nWIND_DIRECTION"),
         "Line 6: \"Wind_Speed : 15\" gives a setting line 5 gave already; line 6 is used.\n"},
        {"two at once, each with its line",
         std::string(BasicHead) + BasicTail + "WIND_SPEDE: 40\r\nSPREADRATE:\r\n",
         "Line 13: \"WIND_SPEDE: 40\" names nothing an engine reads; the line is not used.\n"
         "Line 14: \"SPREADRATE:\" selects an output line 11 selected already.\n"},
        // Shared files: what another engine reads stays quiet here, as do comments.
        {"other engines' keywords and comments",
         std::string(BasicHead) + BasicTail +
             "MTT_RESOLUTION: 30\r\nTrevasseNumLat: 6\r\nTREAT_FRACTION: 0.1\r\nVANTREL_TIMESTEP: 30\r\n"
             "ROS_ADJUST_FILE: a.adj\r\n# WIND_SPEDE: 40\r\n#MTT_ROS\r\nUSE_MEMORY_OUTPUTS: 0\r\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string warnings;
        EXPECT_EQ(plain, Launch(c.inputs, warnings));
        EXPECT_EQ(c.warnings, warnings);
    }
}

TEST_F(InputsLinesTest, TheLinesStayWithTheLoadedFileAcrossLaunches) {
    ASSERT_TRUE(WriteText(P("in.txt"), std::string(BasicHead) + BasicTail + "WIND_SPEDE: 40\r\n"));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("land.lcp").c_str()));
    ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("in.txt").c_str()));
    const std::string line =
        "Line 13: \"WIND_SPEDE: 40\" names nothing an engine reads; the line is not used.\n";
    // Said from the load on, and by every launch of the file.
    EXPECT_EQ(line, q.GetInputsWarnings());
    EXPECT_EQ(line, q.GetRunWarnings());
    for (int launch = 0; launch < 2; ++launch) {
        ASSERT_EQ(QUENLOR_OK, q.LaunchQuenlor(0));
        EXPECT_EQ(line, q.GetRunWarnings());
    }
    // A file without such lines, or one that does not load, leaves none.
    ASSERT_TRUE(WriteText(P("clean.txt"), std::string(BasicHead) + BasicTail));
    ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("clean.txt").c_str()));
    EXPECT_STREQ("", q.GetInputsWarnings());
    ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("in.txt").c_str()));
    EXPECT_NE(QUENLOR_OK, q.CommandFileLoad(P("missing.txt").c_str()));
    EXPECT_STREQ("", q.GetRunWarnings());
}

// A one-number setting is the number alone (the wind-speed units keep the name the program writes
// after theirs), a date has its three numbers and no more, and a data block is given once: anything
// else is refused where it stands, with the run's earlier lines still said.
TEST_F(InputsLinesTest, ANumberIsReadAloneADateWholeAndABlockOnce) {
    struct Case {
        const char* name;
        std::string inputs;
        std::string refusal; // empty: the file loads
    };
    const std::string file = P("in.txt");
    const std::vector<Case> cases = {
        {"a number and another", Basic("WIND_SPEED: 15", "WIND_SPEED: 4 0"),
         file + ", line 5: WIND_SPEED: \"4 0\""},
        {"two signs", Basic("WIND_DIRECTION: 225", "WIND_DIRECTION: +-1"),
         file + ", line 6: WIND_DIRECTION: \"+-1\""},
        {"units with a number after them", Basic("0 (mph @ 20')", "0 2"),
         file + ", line 7: WIND_SPEED_UNITS: \"0 2\""},
        {"units with their name", Basic("0 (mph @ 20')", "1 (km/h @ 10m)"), ""},
        {"a count and another", Basic("FUEL_MOISTURES_DATA: 1", "FUEL_MOISTURES_DATA: 1 0"),
         file + ", line 2: FUEL_MOISTURES_DATA: \"1 0\""},
        {"a date with a fourth number",
         Basic("NUMBER_PROCESSORS", "GRIDDED_WINDS_DIURNAL_DATE: 06 21 2000 5\r\nNUMBER_PROCESSORS"),
         file + ", line 8: GRIDDED_WINDS_DIURNAL_DATE: \"06 21 2000 5\""},
        {"a date short of one",
         Basic("NUMBER_PROCESSORS", "GRIDDED_WINDS_DIURNAL_TIME: 0 30\r\nNUMBER_PROCESSORS"),
         file + ", line 8: GRIDDED_WINDS_DIURNAL_TIME: \"0 30\""},
        // A moisture line holds six or seven whole numbers, every word read whole.
        {"a letter for a digit in a moisture", Basic("0 6 7 8 60 90 10", "0 6 7 8 60 90 1O"),
         file + ", line 3: \"0 6 7 8 60 90 1O\": \"1O\" is not a whole number."},
        {"a moisture with a letter after it", Basic("0 6 7 8 60 90 10", "0 6 7 8 60 90 10x"),
         file + ", line 3: \"0 6 7 8 60 90 10x\": \"10x\" is not a whole number."},
        {"an eighth number in a moisture line", Basic("0 6 7 8 60 90 10", "0 6 7 8 60 90 10 12"),
         file + ", line 3: \"0 6 7 8 60 90 10 12\" does not hold a fuel model and 5 or 6 moistures."},
        {"a moisture line after a blank line", Basic("0 6 7 8 60 90 10", "\r\n0 6 7 8 60 90 1O"),
         file + ", line 4: \"0 6 7 8 60 90 1O\""},
        // Every block line refused names its file and line.
        {"a weather record that does not read",
         Basic("NUMBER_PROCESSORS",
               "RAWS_UNITS: English\r\nRAWS: 1\r\n2024 7 1 1100 70 40 0.0x0 5 180 10\r\nNUMBER_PROCESSORS"),
         file + ", line 10: record \"2024 7 1 1100 70 40 0.0x0 5 180 10\" cannot be read."},
        {"a wind line short of two",
         Basic("NUMBER_PROCESSORS", "WIND_DATA: 1\r\n7 1 1300 10\r\nNUMBER_PROCESSORS"),
         file + ", line 9: \"7 1 1300 10\" does not hold 6 numbers."},
        // A daily weather or wind line is read whole: a word that is not a whole number refuses it.
        {"a daily weather line with a letter after its rain start",
         Basic("NUMBER_PROCESSORS",
               "WEATHER_DATA: 1\r\n7 1 0 600 1500 50 90 80 20 1500 10x 1400\r\nNUMBER_PROCESSORS"),
         file + ", line 9: \"7 1 0 600 1500 50 90 80 20 1500 10x 1400\": \"10x\" is not a whole number."},
        {"a wind line with a word after its six numbers",
         Basic("NUMBER_PROCESSORS", "WIND_DATA: 1\r\n7 1 1300 10 270 20 calm\r\nNUMBER_PROCESSORS"),
         file + ", line 9: \"7 1 1300 10 270 20 calm\": \"calm\" is not a whole number."},
        {"moistures twice",
         std::string(BasicHead) + BasicTail + "FUEL_MOISTURES_DATA: 1\r\n0 6 7 8 60 90 10\r\n",
         file +
             ", line 13: \"FUEL_MOISTURES_DATA: 1\" gives a data block line 2 gave already; an inputs file "
             "holds one of each."},
        {"winds twice, in other letters",
         Basic("NUMBER_PROCESSORS", "WIND_DATA: 0\r\n wind_data : 0\r\nNUMBER_PROCESSORS"),
         file + ", line 9: \"wind_data : 0\" gives a data block line 8 gave already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteText(file, c.inputs));
        CQuenlor q;
        ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("land.lcp").c_str()));
        const int rc = q.CommandFileLoad(file.c_str());
        if (c.refusal.empty()) {
            EXPECT_EQ(QUENLOR_OK, rc) << q.CommandFileError(rc);
            continue;
        }
        EXPECT_NE(QUENLOR_OK, rc);
        EXPECT_NE(std::string(q.CommandFileError(rc)).find(c.refusal), std::string::npos)
            << q.CommandFileError(rc);
    }
}

// A setting has the kind and range of its field on the run sheet: a wind speed whole from 0 to 180,
// azimuths whole from 0 to 359; a line without a colon, one beyond a block's count and a version line
// that is not the file's first line as it stands are refused.
TEST_F(InputsLinesTest, ASettingTakesTheKindAndRangeOfItsSheetField) {
    const std::string file = P("in.txt");
    const struct {
        const char* name;
        std::string inputs;
        std::string refusal; // empty: the file loads
    } cases[] = {
        {"a whole speed", Basic("WIND_SPEED: 15", "WIND_SPEED: 180"), ""},
        {"no wind", Basic("WIND_SPEED: 15", "WIND_SPEED: 0"), ""},
        {"a speed with decimals", Basic("WIND_SPEED: 15", "WIND_SPEED: 15.5"),
         file + ", line 5: WIND_SPEED: \"15.5\""},
        {"a whole speed written with a point", Basic("WIND_SPEED: 15", "WIND_SPEED: 15.0"),
         file + ", line 5: WIND_SPEED: \"15.0\""},
        {"a speed with an exponent", Basic("WIND_SPEED: 15", "WIND_SPEED: 3e1"),
         file + ", line 5: WIND_SPEED: \"3e1\""},
        {"a speed beyond the sheet's", Basic("WIND_SPEED: 15", "WIND_SPEED: 181"),
         file + ", line 5: WIND_SPEED: \"181\""},
        {"a speed beyond any int", Basic("WIND_SPEED: 15", "WIND_SPEED: 2147483648"),
         file + ", line 5: WIND_SPEED: \"2147483648\""},
        {"north written as 360", Basic("WIND_DIRECTION: 225", "WIND_DIRECTION: 360"),
         file + ", line 6: WIND_DIRECTION: \"360\""},
        {"the last azimuth", Basic("WIND_DIRECTION: 225", "WIND_DIRECTION: 359"), ""},
        {"a spread direction with decimals",
         Basic("NUMBER_PROCESSORS", "SPREAD_DIRECTION_FROM_NORTH: 45.5\r\nNUMBER_PROCESSORS"),
         file + ", line 8: SPREAD_DIRECTION_FROM_NORTH: \"45.5\""},
        {"a spread direction of 360",
         Basic("NUMBER_PROCESSORS", "SPREAD_DIRECTION_FROM_NORTH: 360\r\nNUMBER_PROCESSORS"),
         file + ", line 8: SPREAD_DIRECTION_FROM_NORTH: \"360\""},
        {"a setting without its colon", Basic("WIND_SPEED: 15", "WIND_SPEED 25"),
         "Unexpected line 5: \"WIND_SPEED 25\""},
        {"a moisture line beyond the count",
         Basic("0 6 7 8 60 90 10", "0 6 7 8 60 90 10\r\n1 6 7 8 60 90 10"),
         "Unexpected line 4: \"1 6 7 8 60 90 10\""},
        {"an indented version line", "  " + Basic("WIND_SPEED: 15", "WIND_SPEED: 15"),
         "does not start with Quenlor-Inputs-File-Version-1"},
        {"a blank line before the version", "\r\n" + Basic("WIND_SPEED: 15", "WIND_SPEED: 15"),
         "does not start with Quenlor-Inputs-File-Version-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteText(file, c.inputs));
        CQuenlor q;
        ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("land.lcp").c_str()));
        const int rc = q.CommandFileLoad(file.c_str());
        if (c.refusal.empty()) {
            EXPECT_EQ(QUENLOR_OK, rc) << q.CommandFileError(rc);
            continue;
        }
        EXPECT_NE(QUENLOR_OK, rc);
        EXPECT_NE(std::string(q.CommandFileError(rc)).find(c.refusal), std::string::npos)
            << q.CommandFileError(rc);
    }
}

// A weather-stream record is its ten values, each read whole; after them a word is a note, but a
// number is a column the record does not have and is refused with its file, line and value.
TEST_F(InputsLinesTest, AWeatherRecordIsTenWholeValuesAndANoteAfterThem) {
    const std::string file = P("in.txt");
    const struct {
        const char* record;
        std::string refusal; // empty: the file loads
    } cases[] = {
        {"2024 7 1 1100 70 40 0.00 5 180 10", ""},
        {"2024 7 1 1100 70 40 0.00 5 180 10 calm", ""},
        {"2024 7 1 1100 70 40 0.00 5 180 10 #station 12", ""},
        {"2024 7 1 1100 70 40 0.00 5 180 10 12", "\"12\" follows its tenth value."},
        {"2024 7 1 1100 70 40 0.00 5 180 10 -.5", "\"-.5\" follows its tenth value."},
        {"2024 7 1 1100 70 40 0.00 5 180 10 7x", "\"7x\" follows its tenth value."},
        {"2024 7 1 1100 70 40 0.00 5 180 0x", "cannot be read."},
        {"2024 7 1 1100x 70 40 0.00 5 180 10", "cannot be read."},
        {"2024 7 1 1100 70 40 0.00 5 180", "cannot be read."},
        // The rain alone is a decimal; the program's stream reader takes no other value with one.
        {"2024 7 1 1100 70 40 0.125 5 180 10", ""},
        {"2024 7 1 1100 7.6 40 0.00 5 180 10", "\"7.6\" is not a whole number."},
        {"2024 7 1 1100 70 40.0 0.00 5 180 10", "\"40.0\" is not a whole number."},
        {"2024 7 1 1100 70 40 0.00 5.5 180 10", "\"5.5\" is not a whole number."},
        {"2024 7 1 1100 70 40 0.00 5 1.8e2 10", "\"1.8e2\" is not a whole number."},
        {"2024 7 1 1100 70 40 0.00 5 180 10.", "\"10.\" is not a whole number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        ASSERT_TRUE(
            WriteText(file, Basic("NUMBER_PROCESSORS", "RAWS_UNITS: English\r\nRAWS: 1\r\n" +
                                                           std::string(c.record) + "\r\nNUMBER_PROCESSORS")));
        CQuenlor q;
        ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("land.lcp").c_str()));
        const int rc = q.CommandFileLoad(file.c_str());
        if (c.refusal.empty()) {
            EXPECT_EQ(QUENLOR_OK, rc) << q.CommandFileError(rc);
            continue;
        }
        EXPECT_NE(QUENLOR_OK, rc);
        const std::string expected = file + ", line 10: record \"" + c.record + "\"";
        const std::string error = q.CommandFileError(rc);
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
}

// The lists behind the readers: a keyword of any engine is quiet in the shared file, each output's
// slot is its place in the list, and an effects key is read in its own letters only.
TEST(InputsKeywords, EveryEnginesKeywordIsQuietAndTheEffectsKeysKeepTheirCase) {
    namespace kw = quenlor::keywords;
    std::vector<std::string> lines = {"Quenlor-Inputs-File-Version-1"};
    // Each once: a keyword two engines read is one setting, as are the direction grid's two spellings.
    std::set<std::string_view> given = {"GRIDDED_WIND_DIRECTION_FILE"};
    for (const auto* list :
         {&kw::BasicSettings(), &kw::TravelTimeSettings(), &kw::TreatmentSettings(), &kw::GrowthSettings()})
        for (std::string_view key : *list)
            if (given.insert(key).second)
                lines.push_back(std::string(key) + ": 1");
    for (std::string_view key : kw::BasicOutputs())
        lines.push_back(std::string(key) + ":");
    EXPECT_EQ(std::vector<std::string>(), kw::SharedInputsWarnings(lines, 1));
    EXPECT_EQ(24u, kw::BasicOutputs().size());
    EXPECT_EQ(14, kw::BasicOutputSlot("MAXSPOT"));
    EXPECT_EQ(23, kw::BasicOutputSlot("WINDSPEEDGRID"));
    EXPECT_EQ(-1, kw::BasicOutputSlot("MAXSPOT_DIRECTION"));

    const auto isOutput = [](std::string_view key) { return key == "ZELOM_TOTAL_CO"; };
    const std::vector<std::string> effects = {"#SpatialZelom-Inputs-File-Version-1",
                                              "ZELOM_Duff_FM: 40.00",
                                              "  ZELOM_TOTAL_CO:",
                                              "ZELOM_Duff_Fm: 150.00",
                                              "ZELOM_DUFF_FM: 1",
                                              "ZELOM_TOTAL_CO: 2",
                                              "ZELOM_TOTAL_CO:",
                                              "ZELOM_TOTAL_CO2:",
                                              "ZELOM_Region X",
                                              "ZELOM_Season : Summer",
                                              "ZELOM_Duff_FM : 50"};
    EXPECT_EQ((std::vector<std::string>{
                  "Line 4: \"ZELOM_Duff_Fm: 150.00\" names no setting of the fire-effects inputs file",
                  "Line 5: \"ZELOM_DUFF_FM: 1\" names no setting of the fire-effects inputs file",
                  "Line 6: \"ZELOM_TOTAL_CO: 2\" selects an output line 3 selected already",
                  "Line 7: \"ZELOM_TOTAL_CO:\" selects an output line 3 selected already",
                  "Line 8: \"ZELOM_TOTAL_CO2:\" names no output of the run",
                  "Line 9: \"ZELOM_Region X\" has no colon",
                  // A blank before the colon is read as in the shared file.
                  "Line 11: \"ZELOM_Duff_FM : 50\" gives a setting line 2 gave already"}),
              kw::EffectsInputsFaults(effects, 1, isOutput));
}
