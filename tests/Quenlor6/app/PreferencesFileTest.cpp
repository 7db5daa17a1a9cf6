/*
 * Checks how preferences are written to and read from a line-based text file, across the current
 * format and several older ones, along with the fallback to factory and built-in defaults, the
 * load and save commands, and the factory values themselves. The round-trip tests fill one
 * settings object, write it, read it into a second and compare the two. The tests of older formats
 * assemble a file line by line and preset some fields beforehand, so that a record the reader
 * skipped can be told from one it reset. Lines are recognised by position, so adding or dropping
 * one shifts the meaning of those after it.
 */
#include "Quenlor6/preferences/FactoryPreferences.h"
#include "Quenlor6/settings/AppSettings.h"
#include "TestFolder.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include "Quenlor6/common/LayerTypes.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace {

// The classes of a vector legend as (value, colour, relative length).
using WVClass = std::tuple<float, uint32_t, int32_t>;

// Turns the classes into tuples, whose equality compares all three parts. The order is kept, so
// comparing two results also checks how the classes are sorted.
std::vector<WVClass> ClassesOf(const CWVLegendData& legend) {
    std::vector<WVClass> out;
    for (int32_t i = 0; i < legend.GetClassCount(); ++i)
        out.emplace_back(legend.GetClass(i).GetValue(), legend.GetClass(i).GetColor(),
                         legend.GetClass(i).GetRelativeLength());
    return out;
}

// One theme-preference block: the preference line and an empty ramp.
void AddFillerBlock(std::vector<std::string>& lines, int layerType) {
    // The 7 is the class count. It differs from the constructor's 10 and the built-in 20, so
    // finding 7 in a record proves that the block was read into it.
    lines.push_back(std::to_string(layerType) + " 100 1 0 1 16777215 7 0 0 ");
    // The ramp line starts with its number of colours, so a lone 0 is an empty ramp.
    lines.push_back("0");
}

// The last line gets a line ending too, and an empty string in the list becomes a blank line,
// which still counts as a record in the file.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Marks the records a file must leave alone.
void MarkUntouched(AppSettings& s) {
    // Call this before reading. The marks 9, 77 and 5 are values the test files do not supply, so
    // a mark that is still there afterwards shows that the reader did not touch the record.
    for (CThemePreference& pref : s.ThemePrefs)
        pref.ContourLineWidth = 9;
    for (CWindVectorPreferences& pref : s.WindVectorPrefs)
        pref.TargetSize = 77;
    s.WxGraphSettings.VLineWidth = 5;
}

// A populated set of preferences exercising every part of the file.
void Populate(AppSettings& s, const std::string& tempFolder) {
    s.MainWindowPlacement = {3, 10, 20, 810, 620};
    auto ramp = std::make_unique<CColorRamp>();
    // The last colour has all 32 bits set, so it comes back unchanged only if colours are handled
    // as unsigned numbers.
    ramp->SetColors(std::vector<uint32_t>{255, 65280, 16711680, 0xFFFFFFFF});
    s.ColorRamps.push_back(std::move(ramp));
    // The second ramp has no colours, which checks that an empty ramp keeps its place in the list.
    s.ColorRamps.push_back(std::make_unique<CColorRamp>());
    s.VectorPrefs = {2, 255, 7, 3, 65280, 2, 4, 16711680, 5};
    // The values vary with the type so that a block read into the wrong record shows up. Type 12,
    // for example, gets colour 1012, 2 decimals, 14 classes and units 0.
    for (int t = 0; t < 51; ++t) {
        CThemePreference& p = s.ThemePrefs[t];
        p.ContourColor = static_cast<uint32_t>(1000 + t);
        p.Decimals = t % 10;
        p.ClassCount = 2 + t;
        p.UnitsIndex = t % 3;
        p.Ramp.SetColors(std::vector<uint32_t>{static_cast<uint32_t>(t), 16777215});
    }
    s.ThemePrefs[12].UsePredefinedLegend = 1;
    // The double blank and the trailing blank must both survive, so the name has to be read to the
    // end of its line without trimming or splitting.
    s.ThemePrefs[12].PredefinedLegendName = "Spread  with blanks ";
    auto legend = std::make_unique<CPredefinedThemeLegend>();
    legend->Name = "Flame lengths";
    legend->LayerType = 11;
    legend->SetMin(0.25);
    legend->SetMax(123456.789);
    legend->SetDecimals(2);
    legend->SetUnitsIndex(1);
    legend->InsertClass(CLegendEntry(0.1f, 65535));
    // A float holds this number as 98765.4296875, and 0.1 is inexact as well. The text must carry
    // enough digits to give the same floats back, because the classes are later compared for
    // equality.
    legend->InsertClass(CLegendEntry(98765.4321f, 255));
    s.PredefinedLegends.push_back(std::move(legend));
    // The record is reset first, so the fields not set below hold their initial values whatever
    // the constructor of the settings put there.
    s.WindVectorPrefs[1] = {};
    s.WindVectorPrefs[1].Kind = 1;
    s.WindVectorPrefs[1].UsePredefinedLegend = 1;
    s.WindVectorPrefs[1].PredefinedLegendName = "Spread arrows";
    s.WindVectorPrefs[1].UnitsIndex = 2;
    s.WindVectorPrefs[1].Ramp.SetColors(std::vector<uint32_t>{1, 2, 3});
    auto wv = std::make_unique<CPredefinedWVThemeLegend>();
    wv->Name = "Gusts";
    wv->Kind = 0;
    wv->Units = 2;
    wv->SetMax(42.5);
    wv->InsertClass({7.5f, 255, 3});
    s.PredefinedWVLegends.push_back(std::move(wv));
    s.TempFolder = tempFolder;
    s.BackgroundColor = 1234567;
    s.UseBackgroundImage = 1;
    // The picture does not need to exist, because the test only records the path that the reader
    // passes to its callback.
    s.BackgroundImagePath = "/no/such/picture.png";
    s.WxGraphSettings.RecordColor[1] = 42;
    s.WxGraphSettings.VarWidth[3] = 4;
    s.WxGraphSettings.PrecipHatch = 3;
    s.WxGraphSettings.HLineStyle[4] = 2;
    s.WxGraphSettings.VLineOption = 2;
}

} // namespace

// Equal bytes after a second write cover the whole file, but a field that writer and reader both
// ignored would still pass. The field checks that follow are there to catch that.
TEST(PreferencesFile, Version8WriteReadWriteGivesIdenticalBytes) {
    TestFolder folder;
    AppSettings first;
    Populate(first, folder.Path());
    std::string path1 = folder.File("first.cfg");
    ASSERT_TRUE(first.WriteConfigFile(path1));
    std::string bytes = testfiles::ReadFile(path1);
    // The header is 33 characters plus carriage return and line feed, which makes 35.
    EXPECT_EQ(bytes.substr(0, 35), "Quenlor 6.2 Config file Version 8\r\n");
    // Lines end in carriage return and line feed, so even a blank line never puts two line feeds
    // side by side. Finding such a pair would mean a line was ended without its carriage return.
    EXPECT_EQ(bytes.find("\n\n"), std::string::npos);

    AppSettings second;
    std::vector<std::string> pictures;
    // The callback must be set before the read, since the reader is what calls it.
    second.LoadBackgroundImage = [&pictures](const std::string& p) { pictures.push_back(p); };
    ASSERT_EQ(second.ReadConfigFile(path1), 1);
    std::string path2 = folder.File("second.cfg");
    ASSERT_TRUE(second.WriteConfigFile(path2));
    EXPECT_EQ(testfiles::ReadFile(path2), bytes);

    EXPECT_EQ(second.MainWindowPlacement, first.MainWindowPlacement);
    ASSERT_EQ(second.ColorRamps.size(), 2u);
    // The list holds pointers, so both sides are dereferenced to compare the ramps and not their
    // addresses.
    EXPECT_EQ(*second.ColorRamps[0], *first.ColorRamps[0]);
    EXPECT_TRUE(second.ColorRamps[1]->IsEmpty());
    EXPECT_EQ(second.VectorPrefs, first.VectorPrefs);
    for (int t = 0; t < 51; ++t)
        EXPECT_EQ(second.ThemePrefs[t], first.ThemePrefs[t]) << "layer type " << t;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(second.WindVectorPrefs[k], first.WindVectorPrefs[k]) << "kind " << k;
    ASSERT_EQ(second.PredefinedLegends.size(), 1u);
    const CPredefinedThemeLegend& legend = *second.PredefinedLegends[0];
    EXPECT_EQ(legend.Name, "Flame lengths");
    EXPECT_EQ(legend.LayerType, 11);
    EXPECT_EQ(legend.GetUnitsIndex(), 1);
    EXPECT_EQ(legend.GetClasses(), first.PredefinedLegends[0]->GetClasses());
    ASSERT_EQ(second.PredefinedWVLegends.size(), 1u);
    EXPECT_EQ(ClassesOf(*second.PredefinedWVLegends[0]), ClassesOf(*first.PredefinedWVLegends[0]));
    EXPECT_EQ(second.PredefinedWVLegends[0]->Units, 2);
    EXPECT_EQ(second.TempFolder, folder.Path());
    EXPECT_EQ(second.BackgroundColor, 1234567u);
    EXPECT_EQ(second.UseBackgroundImage, 1);
    EXPECT_EQ(pictures, std::vector<std::string>{"/no/such/picture.png"});
    EXPECT_EQ(second.WxGraphSettings, first.WxGraphSettings);
}

TEST(PreferencesFile, Version0HasNoHeaderShiftsLateTypesAndHasNoVectorPart) {
    TestFolder folder;
    // The opening number counts the colour ramps and the other five are the window placement. Here
    // it is 1, so one ramp line follows, itself starting with its count of 2 colours. The third
    // line holds the vector preferences.
    std::vector<std::string> lines = {"1 3 10 20 810 620", "2 255 65280", "255 1 2 65280 1 4 16711680 2 3"};
    // This format has 32 blocks, numbered 0 to 31. Block 28 gets its own values because it is the
    // first one that moves to another layer type.
    for (int k = 0; k < 32; ++k) {
        if (k == 28) {
            lines.push_back("28 4660 3 2 2 0 12 1 1 Fire Legend");
            lines.push_back("1 123");
        } else {
            AddFillerBlock(lines, k);
        }
    }
    // After the number of legends come a name, a line of numbers and the class lines. In the
    // number line the 2 announces two class lines, the 1 is the decimals and the 29 is the layer
    // type. The tail holds the storage folder, the landscape flag, the background colour, the
    // picture flag and the picture path.
    lines.insert(lines.end(), {"1", "Old Crown", "0 1 0.000000 1.000000 2 1 29", "-9999.000000 16777215",
                               "0.500000 255", folder.Path(), "0", "12345", "7", ""});
    WriteFileBytes(folder.File("v0.cfg"), Join(lines));

    AppSettings s;
    // The marks and the 0 below are set before the read, so that the later checks show what the
    // reader changed and what it left.
    MarkUntouched(s);
    s.KeepLandscapeInMemory = 0;
    ASSERT_EQ(s.ReadConfigFile(folder.File("v0.cfg")), 1);

    EXPECT_EQ(s.MainWindowPlacement, (WindowPlacement{3, 10, 20, 810, 620}));
    ASSERT_EQ(s.ColorRamps.size(), 1u);
    EXPECT_EQ(s.ColorRamps[0]->GetColors(), (std::vector<uint32_t>{255, 65280}));
    EXPECT_EQ(s.VectorPrefs.PolygonColor, 16711680u);
    EXPECT_EQ(s.VectorPrefs.PolygonWidth, 3);
    // Block 27 is the last one that keeps its own number.
    EXPECT_EQ(s.ThemePrefs[27].ClassCount, 7);
    // Block 28 lands on layer type 31 with its stored type raised by 3.
    const CThemePreference& moved = s.ThemePrefs[31];
    EXPECT_EQ(moved.LayerType, 31);
    EXPECT_EQ(moved.ContourColor, 4660u);
    EXPECT_EQ(moved.ClassCount, 12);
    EXPECT_EQ(moved.UsePredefinedLegend, 1);
    // The name is the rest of the line after the flag, so the blank inside it does not end it.
    EXPECT_EQ(moved.PredefinedLegendName, "Fire Legend");
    EXPECT_EQ(moved.Ramp.GetColors(), std::vector<uint32_t>{123});
    EXPECT_EQ(s.ThemePrefs[34].ClassCount, 7);       // block 31
    EXPECT_EQ(s.ThemePrefs[35].ContourLineWidth, 9); // beyond the file's blocks
    // The types the file predates get fixed values.
    for (int t = 28; t <= 30; ++t) {
        // The file has nothing for these three types, yet they do not keep their marks: the line
        // width goes from 9 to 1, with 10 classes and 2 decimals.
        EXPECT_EQ(s.ThemePrefs[t].LayerType, t);
        EXPECT_EQ(s.ThemePrefs[t].ClassCount, 10);
        EXPECT_EQ(s.ThemePrefs[t].Decimals, 2);
        EXPECT_EQ(s.ThemePrefs[t].ContourColor, 9830400u);
        EXPECT_EQ(s.ThemePrefs[t].ContourLineWidth, 1);
    }
    ASSERT_EQ(s.PredefinedLegends.size(), 1u);
    EXPECT_EQ(s.PredefinedLegends[0]->Name, "Old Crown");
    // Types in legends are shifted like those of the blocks: 29 in the file becomes 32.
    EXPECT_EQ(s.PredefinedLegends[0]->LayerType, 32);
    EXPECT_EQ(s.PredefinedLegends[0]->GetClassCount(), 2);
    EXPECT_EQ(s.TempFolder, folder.Path());
    // The file says 0 and the setting was 0 before the read, so the 1 comes from the reader itself
    // and not from the stored number.
    EXPECT_EQ(s.KeepLandscapeInMemory, 1);
    EXPECT_EQ(s.BackgroundColor, 12345u);
    // The file holds 7, which is reduced to a plain flag of 1.
    EXPECT_EQ(s.UseBackgroundImage, 1);
    // The marks are still there because this format has no wind-vector records and no
    // weather-graph lines.
    for (const CWindVectorPreferences& pref : s.WindVectorPrefs)
        EXPECT_EQ(pref.TargetSize, 77);
    EXPECT_EQ(s.WxGraphSettings.VLineWidth, 5);
}

TEST(PreferencesFile, Version2ShiftsBlocksFrom28AndKeepsTypesItLacks) {
    TestFolder folder;
    std::vector<std::string> lines = {"Quenlor 5.0 Config file Version 2", "0 1 0 0 100 100",
                                      "0 0 1 0 0 3 0 0 1"};
    // The 40 blocks, 0 to 39, end up on types 0 to 27 and 31 to 42. Nothing in the file supplies
    // types 28 to 30 or 43 to 50.
    for (int k = 0; k < 40; ++k)
        AddFillerBlock(lines, k);
    // This is the number of predefined legends, and the file ends right after it.
    lines.push_back("0");
    WriteFileBytes(folder.File("v2.cfg"), Join(lines));

    AppSettings s;
    MarkUntouched(s);
    // Preset so that the check below can tell a folder that was left alone from one that was
    // cleared.
    s.TempFolder = "/kept";
    ASSERT_EQ(s.ReadConfigFile(folder.File("v2.cfg")), 1);
    EXPECT_EQ(s.ThemePrefs[31].LayerType, 31); // the file said 28
    EXPECT_EQ(s.ThemePrefs[31].ClassCount, 7);
    EXPECT_EQ(s.ThemePrefs[42].LayerType, 42); // block 39
    EXPECT_EQ(s.ThemePrefs[42].ContourLineWidth, 1);
    // Types 28 to 30 get their fixed values here too, replacing the mark, whereas the types from
    // 43 on keep it.
    EXPECT_EQ(s.ThemePrefs[28].ClassCount, 10);
    EXPECT_EQ(s.ThemePrefs[30].Decimals, 2);
    for (int t = 43; t <= 50; ++t)
        EXPECT_EQ(s.ThemePrefs[t].ContourLineWidth, 9) << t;
    EXPECT_EQ(s.TempFolder, "/kept"); // no tail in the file
    EXPECT_TRUE(s.PredefinedLegends.empty());
    EXPECT_EQ(s.WindVectorPrefs[0].TargetSize, 77);
}

TEST(PreferencesFile, Version3ShiftsBlocksAndHasTheVectorPart) {
    TestFolder folder;
    std::vector<std::string> lines = {"Quenlor 5.0 Config file Version 3", "0 1 0 0 100 100",
                                      "0 0 1 0 0 3 0 0 1"};
    for (int k = 0; k < 40; ++k)
        AddFillerBlock(lines, k);
    // The legend announces 0 classes, so the wind-vector record follows its number line directly.
    // In that record the third number, 2, is the line width and the ninth, 12, is the class count;
    // the lone 0 after it is an empty ramp.
    lines.insert(lines.end(),
                 {"1", "Old Torching", "0 1 0.000000 9.000000 0 0 29", "0 0 2 0 8 1 0 32 12 0 ", "0"});
    WriteFileBytes(folder.File("v3.cfg"), Join(lines));

    AppSettings s;
    ASSERT_EQ(s.ReadConfigFile(folder.File("v3.cfg")), 1);
    EXPECT_EQ(s.ThemePrefs[42].LayerType, 42); // block 39
    EXPECT_EQ(s.ThemePrefs[29].ClassCount, 10);
    ASSERT_EQ(s.PredefinedLegends.size(), 1u);
    // The legend was saved with type 29, and 3 is added as in the older formats.
    EXPECT_EQ(s.PredefinedLegends[0]->LayerType, 32);
    EXPECT_EQ(s.WindVectorPrefs[0].LineWidth, 2);
    EXPECT_EQ(s.WindVectorPrefs[0].ClassCount, 12);
    EXPECT_EQ(s.WindVectorPrefs[1].ClassCount, 5); // the file ended before it
}

// Layer types of no layer, in a theme block or a legend of an old file, are not shifted into
// arithmetic overflow: a block takes its place's type, a legend keeps what it said.
TEST(PreferencesFile, Version3LayerTypesOutOfRange) {
    TestFolder folder;
    std::vector<std::string> lines = {"Quenlor 5.0 Config file Version 3", "0 1 0 0 100 100",
                                      "0 0 1 0 0 3 0 0 1"};
    // Adding 3 to 2147483647 would overflow a signed int, which is undefined in C++. Block 30
    // therefore has to take its type from its place, 30 + 3 = 33, and block 31, with its -5,
    // likewise becomes 34.
    for (int k = 0; k < 40; ++k)
        AddFillerBlock(lines, k == 30 ? 2147483647 : k == 31 ? -5 : k);
    lines.insert(lines.end(), {"1", "Wild", "0 1 0.000000 9.000000 0 0 2147483647", "0"});
    WriteFileBytes(folder.File("v3.cfg"), Join(lines));

    AppSettings s;
    ASSERT_EQ(s.ReadConfigFile(folder.File("v3.cfg")), 1);
    EXPECT_EQ(s.ThemePrefs[33].LayerType, 33);
    EXPECT_EQ(s.ThemePrefs[34].LayerType, 34);
    ASSERT_EQ(s.PredefinedLegends.size(), 1u);
    // A legend has no place in a sequence to take a type from, so the number is kept as it was
    // read.
    EXPECT_EQ(s.PredefinedLegends[0]->LayerType, 2147483647);
}

TEST(PreferencesFile, Version5ReadsTenNumberVectorLinesAndLeavesLaterTypesAtConstructorValues) {
    TestFolder folder;
    std::vector<std::string> lines = {"Quenlor 6.0 Config file Version 5", "0 1 0 0 100 100",
                                      "0 0 1 0 0 3 0 0 1"};
    // There are 44 blocks, 0 to 43, and from this version on no shift is applied: block 43 stays
    // on type 43.
    for (int k = 0; k < 44; ++k)
        AddFillerBlock(lines, k);
    // The leading 0 means no grid legends. Three wind-vector records follow, each with its ramp
    // line, then one wind legend with two classes, then the tail. The second record has its flag
    // set but no name after it, and the second class has a negative length.
    lines.insert(lines.end(),
                 {"0", "0 2 3 1 10 4 1 40 8 1 Breezy Legend", "1 255", "1 0 1 0 8 1 0 32 5 1 ", "0",
                  "2 0 1 0 8 1 0 32 5 0 ", "0", "1", "Gusts", "0.000000 30.000000 1 9 2 2 0 35 1 1 2 1",
                  "10.000000 255 3", "5.000000 65280 -2", "", "1", "0", "0", "",
                  // weather-graph lines a version-5 reader never looks at
                  "1 2 3", "1 2 3 4 5", "9 9 9 9", "1 1 1 1 1", "1 2 3 4 5", "1 1 1 1 1", "0 1 9"});
    WriteFileBytes(folder.File("v5.cfg"), Join(lines));

    AppSettings s; // layer types 44 to 50 keep their constructor values
    // Preset to a value that can be recognised later, because a ten-number line has no units and
    // the reader must leave this field alone.
    s.WindVectorPrefs[0].UnitsIndex = 2;
    ASSERT_EQ(s.ReadConfigFile(folder.File("v5.cfg")), 1);
    const CWindVectorPreferences& wind = s.WindVectorPrefs[0];
    EXPECT_EQ(wind.Decimals, 2);
    EXPECT_EQ(wind.LineWidth, 3);
    EXPECT_EQ(wind.LabelFontSize, 10);
    EXPECT_EQ(wind.TargetSize, 40);
    EXPECT_EQ(wind.ClassCount, 8);
    EXPECT_EQ(wind.UsePredefinedLegend, 1);
    EXPECT_EQ(wind.PredefinedLegendName, "Breezy Legend");
    EXPECT_EQ(wind.UnitsIndex, 2); // not in a version-5 line
    EXPECT_EQ(wind.Ramp.GetColors(), std::vector<uint32_t>{255});
    // The flag makes no sense without a legend name, so the reader turns it off.
    EXPECT_EQ(s.WindVectorPrefs[1].UsePredefinedLegend, 0); // flag 1 without a name
    ASSERT_EQ(s.PredefinedWVLegends.size(), 1u);
    const CPredefinedWVThemeLegend& gusts = *s.PredefinedWVLegends[0];
    EXPECT_EQ(gusts.Name, "Gusts");
    EXPECT_EQ(gusts.Kind, 1);
    EXPECT_EQ(gusts.Units, 1);
    EXPECT_DOUBLE_EQ(gusts.GetMax(), 30.0);
    ASSERT_EQ(gusts.GetClassCount(), 2);
    EXPECT_EQ(ClassesOf(gusts)[0], (WVClass{5.0f, 65280, 0})); // sorted; negative length 0
    EXPECT_EQ(ClassesOf(gusts)[1], (WVClass{10.0f, 255, 3}));
    // The file stops at type 43, and these seven types are not given replacement values as types
    // 28 to 30 are in older files.
    for (int t = 44; t <= 50; ++t) {
        EXPECT_EQ(s.ThemePrefs[t].ClassCount, 10);
        EXPECT_EQ(s.ThemePrefs[t].Decimals, 0);
        EXPECT_EQ(s.ThemePrefs[t].NoDataColor, 16777215u);
    }
    // Checks the last block of the file, to show that the reader took all 44 and that none was
    // shifted.
    EXPECT_EQ(s.ThemePrefs[43].ClassCount, 7);
    // The graph lines in the file hold other numbers, so equality with a fresh object shows they
    // were not read.
    EXPECT_EQ(s.WxGraphSettings, CWxGraphSettings());
}

TEST(PreferencesFile, Version8HandWritten) {
    TestFolder folder;
    std::vector<std::string> lines = {"Quenlor 6.2 Config file Version 8", "0 1 0 0 100 100",
                                      "0 0 1 0 0 3 0 0 1"};
    for (int k = 0; k < 51; ++k) {
        if (k == 5) {
            lines.push_back("5 0 0 0 1 16777215 10 0 1 "); // flag without a name
            // Three colours are announced and two given, so the missing one is filled with 0 and
            // the ramp becomes 1, 2, 0.
            lines.push_back("3 1 2");                      // one colour missing
        } else if (k == 6) {
            lines.push_back("6 0 0 0 1 16777215 10 0 1 Tall  trees");
            // The announced count wins over what the line holds, so the 3 is dropped and the ramp
            // is 1, 2.
            lines.push_back("2 1 2 3"); // one colour more than announced
        } else {
            AddFillerBlock(lines, k);
        }
    }
    // Wind-vector lines have an eleventh number in this version, the units, which is 2 in the
    // first record. The 0 after the third ramp means no wind legends. The tail and seven
    // weather-graph lines close the file.
    lines.insert(lines.end(), {"1",
                               "Cover",
                               "1 3 0.000000 100.000000 1 0 4",
                               "50.000000 255", //
                               "0 0 1 0 8 1 1 32 5 0 2 ",
                               "0", //
                               "1 0 1 0 8 1 0 32 5 0 1 ",
                               "0", //
                               "2 0 1 0 8 1 0 32 5 0 0 ",
                               "0", //
                               "0",
                               "/no/such/folder",
                               "0",
                               "255",
                               "0",
                               "", //
                               "1 2 3",
                               "4 5 6 7 8",
                               "3 3 3 3",
                               "1 2 3 4 -1",
                               "9 9 9 9 9",
                               "4 4 4 4 4",
                               "2 99 3"});
    WriteFileBytes(folder.File("v8.cfg"), Join(lines));

    AppSettings s;
    s.TempFolder = "/program";
    s.KeepLandscapeInMemory = 0;
    int pictureCalls = 0;
    // The callback only counts. The picture flag in the file is 0, so it must not be called.
    s.LoadBackgroundImage = [&pictureCalls](const std::string&) { ++pictureCalls; };
    ASSERT_EQ(s.ReadConfigFile(folder.File("v8.cfg")), 1);
    EXPECT_EQ(s.ThemePrefs[5].UsePredefinedLegend, 0);
    EXPECT_EQ(s.ThemePrefs[5].Ramp.GetColors(), (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(s.ThemePrefs[6].UsePredefinedLegend, 1);
    EXPECT_EQ(s.ThemePrefs[6].PredefinedLegendName, "Tall  trees");
    EXPECT_EQ(s.ThemePrefs[6].Ramp.GetColors(), (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(s.PredefinedLegends.size(), 1u);
    EXPECT_EQ(s.PredefinedLegends[0]->GetUnitsIndex(), 0); // canopy cover: always 0
    // The flag for unique values is the first number of the legend's number line.
    EXPECT_EQ(s.PredefinedLegends[0]->IsUniqueValues(), 1);
    EXPECT_EQ(s.WindVectorPrefs[0].UnitsIndex, 2);
    // Automatic density is the seventh number of the wind-vector line, 1 for the first record and
    // 0 for the others.
    EXPECT_EQ(s.WindVectorPrefs[0].AutoDensity, 1);
    EXPECT_EQ(s.TempFolder, "/program"); // the named folder does not exist
    EXPECT_EQ(s.KeepLandscapeInMemory, 1);
    EXPECT_EQ(s.BackgroundColor, 255u);
    EXPECT_EQ(s.UseBackgroundImage, 0);
    EXPECT_EQ(pictureCalls, 0);
    const CWxGraphSettings& g = s.WxGraphSettings;
    EXPECT_EQ(g.RecordColor[2], 3u);
    EXPECT_EQ(g.VarColor[4], 8u);
    EXPECT_EQ(g.VarWidth[0], 3);
    // The fourth graph line holds four line styles and then the precipitation hatch, so its last
    // number, -1, belongs here and not to a fifth style.
    EXPECT_EQ(g.PrecipHatch, -1);
    EXPECT_EQ(g.VarStyle[3], 4);
    EXPECT_EQ(g.HLineColor[0], 9u);
    EXPECT_EQ(g.HLineStyle[4], 4);
    // The last graph line carries three values for the vertical lines: the option, the colour and
    // the width.
    EXPECT_EQ(g.VLineOption, 2);
    EXPECT_EQ(g.VLineColor, 99u);
    EXPECT_EQ(g.VLineWidth, 3);
    EXPECT_EQ(g.DefaultVLineColor, 0xE1E1E1u); // never stored
}

// An empty file is a successful read that supplies nothing. If it were treated as a failure, the
// factory file or the built-in defaults would be used and the class count would not stay at 10.
TEST(PreferencesFile, EmptyFileCountsAsRead) {
    TestFolder folder;
    WriteFileBytes(folder.File(PreferencesFileName), "");
    WriteFileBytes(folder.File(FactoryPreferencesFileName), "garbage that must not be read\r\n");
    AppSettings s;
    s.AppFolder = folder.Path();
    s.TempFolder = "/program";
    // These numbers are set so that the placement checked below must come from the read, which
    // replaces them with 1 and four times -1.
    s.MainWindowPlacement = {3, 1, 2, 3, 4};
    s.LoadConfigFile(0);
    EXPECT_EQ(s.MainWindowPlacement, (WindowPlacement{1, -1, -1, -1, -1}));
    EXPECT_EQ(s.TempFolder, "/program");
    EXPECT_EQ(s.ThemePrefs[40].ClassCount, 10); // not the built-in 20
    EXPECT_EQ(s.ThemePrefs[29].Decimals, 0);    // nor the values of types old files lack
    EXPECT_TRUE(s.ColorRamps.empty());
    EXPECT_EQ(s.VectorPrefs, CVectorPreferences());
}

TEST(PreferencesFile, MissingFilesFallBackToFactoryThenBuiltInDefaults) {
    TestFolder folder;
    TestFolder data;
    AppSettings factory;
    // The value 33 is neither the constructor's 10 nor the built-in 20, so it identifies the
    // factory file as the source.
    factory.ThemePrefs[3].ClassCount = 33;
    ASSERT_TRUE(factory.WriteConfigFile(data.File(FactoryPreferencesFileName)));

    AppSettings s;
    s.AppFolder = folder.Path();
    s.DataFolder = data.Path();
    s.LoadConfigFile(0); // no Quenlor6.cfg: the installed factory file
    EXPECT_EQ(s.ThemePrefs[3].ClassCount, 33);

    // This object has no data folder set and its application folder holds neither file, so loading
    // ends at the built-in defaults.
    AppSettings none;
    none.AppFolder = folder.Path();
    none.TempFolder = "/program";
    none.LoadConfigFile(0);
    // With no default storage folder given, the application folder takes its place. Once one is
    // set, as below, it is preferred.
    EXPECT_EQ(none.TempFolder, folder.Path());
    none.DefaultTempFolder = "/var/cache/q6";
    none.ApplyBuiltInDefaults();
    EXPECT_EQ(none.TempFolder, "/var/cache/q6");
    // Each pair is a layer type and its expected decimals. Neighbours such as 6 and 7, with 0 and
    // 9, or 43, 44 and 45, with 9, 0 and 2, fix the points at which the value changes.
    const std::vector<std::pair<int, int>> decimals = {{0, 0},  {6, 0},  {7, 9},  {10, 2}, {16, 2}, {19, 9},
                                                       {28, 2}, {31, 9}, {42, 0}, {43, 9}, {44, 0}, {45, 2}};
    for (auto [type, expected] : decimals)
        EXPECT_EQ(none.ThemePrefs[type].Decimals, expected) << "layer type " << type;
    for (const CThemePreference& pref : none.ThemePrefs) {
        EXPECT_EQ(pref.ClassCount, 20);
        EXPECT_EQ(pref.ContourColor, 9830400u);
    }

    // The factory file is read even when the user's file exists.
    WriteFileBytes(folder.File(PreferencesFileName), "");
    AppSettings reset;
    reset.AppFolder = folder.Path();
    reset.DataFolder = data.Path();
    // The argument 1 asks for the factory preferences. Reading the empty user file instead would
    // leave the class count at 10, not 33.
    reset.LoadConfigFile(1);
    EXPECT_EQ(reset.ThemePrefs[3].ClassCount, 33);
}

// A FIFO (or a folder) named like the preferences or the layouts file is the user's: the start-up
// says so, nothing waits on it, and the exit saves the other file and leaves it as it is.
TEST(PreferencesFile, ASettingsFileThatIsNotRegularIsNamedAndLeftAlone) {
    TestFolder folder;
    AppSettings s;
    s.AppFolder = folder.Path();
    EXPECT_EQ(s.SettingsFilesNotice(), "");
    std::string failures;
    // The first exit writes both files, so the loop starts from an ordinary folder.
    ASSERT_TRUE(s.WriteSettingsFilesAtExit(failures)) << failures;
    // The two passes swap the roles: first the preferences path is the FIFO, then the layouts
    // path.
    for (const bool fifoPreferences : {true, false}) {
        const std::string odd = fifoPreferences ? s.PreferencesFilePath() : s.LayoutsFilePath();
        const std::string other = fifoPreferences ? s.LayoutsFilePath() : s.PreferencesFilePath();
        // The name must be free, because mkfifo fails when something already exists at that path.
        std::filesystem::remove(odd);
        ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
        // The other file is removed so that its presence after the exit proves that it was written
        // anew.
        std::filesystem::remove(other);
        // Opening a FIFO for reading normally waits for a writer, and there is none here. A reader
        // that simply opened the path would hang the test at this point.
        s.LoadConfigFile(0);
        s.ReadLayouts();
        EXPECT_EQ(s.SettingsFilesNotice(), odd + " is not a regular file. The " +
                                               (fifoPreferences ? "preferences" : "window layouts") +
                                               " are not read from it, and are not saved over it at exit.");
        // Leaving the FIFO alone does not count as a failed save, so the result is still true.
        EXPECT_TRUE(s.WriteSettingsFilesAtExit(failures)) << failures;
        EXPECT_TRUE(std::filesystem::is_fifo(odd));
        EXPECT_TRUE(std::filesystem::is_regular_file(other));
        // The FIFO must go before the next pass, in which this path belongs to the ordinary file.
        std::filesystem::remove(odd);
    }
}

TEST(PreferencesFile, LongNamesAndLineBreaksSurviveTheFile) {
    TestFolder folder;
    AppSettings s;
    // A reader that cut the line at some fixed length would take the rest of the name for the next
    // record, so the following layer type is checked as well.
    const std::string longName(700, 'x');
    s.ThemePrefs[0].UsePredefinedLegend = 1;
    s.ThemePrefs[0].PredefinedLegendName = longName;
    s.WindVectorPrefs[2].UsePredefinedLegend = 1;
    // A line break inside a name would split its record. Each carriage return or line feed is
    // written as one blank, so this name comes back with two blanks and the one below with a
    // single blank.
    s.WindVectorPrefs[2].PredefinedLegendName = "two\r\nlines";
    auto legend = std::make_unique<CPredefinedThemeLegend>();
    legend->Name = "evil\nname";
    s.PredefinedLegends.push_back(std::move(legend));
    auto ramp = std::make_unique<CColorRamp>();
    // Forty colours make a long ramp line, which must come back complete and in order.
    std::vector<uint32_t> keys(40);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<uint32_t>(i * 1000);
    ramp->SetColors(keys);
    s.ColorRamps.push_back(std::move(ramp));
    ASSERT_TRUE(s.WriteConfigFile(folder.File("long.cfg")));

    AppSettings back;
    ASSERT_EQ(back.ReadConfigFile(folder.File("long.cfg")), 1);
    EXPECT_EQ(back.ThemePrefs[0].PredefinedLegendName, longName);
    EXPECT_EQ(back.ThemePrefs[1], s.ThemePrefs[1]);
    EXPECT_EQ(back.WindVectorPrefs[2].PredefinedLegendName, "two  lines");
    ASSERT_EQ(back.PredefinedLegends.size(), 1u);
    EXPECT_EQ(back.PredefinedLegends[0]->Name, "evil name");
    ASSERT_EQ(back.ColorRamps.size(), 1u);
    EXPECT_EQ(back.ColorRamps[0]->GetColors(), keys);
    // The graph settings come at the end of the file, so their equality shows that none of the odd
    // names pushed later lines out of place.
    EXPECT_EQ(back.WxGraphSettings, s.WxGraphSettings);
}

TEST(PreferencesFile, EveryTruncationAndGarbledLineReadsWithoutHarm) {
    TestFolder folder;
    AppSettings full;
    Populate(full, folder.Path());
    std::string text = full.ConfigFileText();
    std::vector<size_t> lineEnds;
    // Collects the position of each line feed, so that the file can be cut after any chosen line.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            lineEnds.push_back(i);
    const std::string path = folder.File("cut.cfg");
    for (size_t n = 0; n < lineEnds.size(); ++n) {
        // Adding 1 keeps the line feed. The first cut leaves just the header, and the last one
        // leaves the whole text.
        WriteFileBytes(path, text.substr(0, lineEnds[n] + 1));
        AppSettings s;
        ASSERT_EQ(s.ReadConfigFile(path), 1);
        // The complete file has two ramps and one legend, so a cut file must never produce more
        // than that.
        EXPECT_LE(s.ColorRamps.size(), 2u);
        EXPECT_LE(s.PredefinedLegends.size(), 1u);
    }
    // Counts that announce far more than the file holds, and lines of nonsense.
    std::string garbled = text;
    // The first line starting with "2 " is the one after the header, where the 2 counts the colour
    // ramps. Skipping the line feed and replacing one character turns it into a count too large
    // for 32 bits.
    garbled.replace(garbled.find("\n2 ") + 1, 1, "99999999999");
    WriteFileBytes(path, garbled);
    AppSettings g;
    EXPECT_EQ(g.ReadConfigFile(path), 1);
    WriteFileBytes(path,
                   "Quenlor 6.2 Config file Version 8\r\nx y z\r\n2147483647 -5\r\n\r\n\r\n\x01\x02\r\n");
    AppSettings h;
    EXPECT_EQ(h.ReadConfigFile(path), 1);
    // Text where numbers are expected leaves the placement at its initial values.
    EXPECT_EQ(h.MainWindowPlacement, (WindowPlacement{1, -1, -1, -1, -1}));
}

TEST(PreferencesCommands, SaveAndLoadThroughTheUi) {
    TestFolder folder;
    platform::ScopedRecordingUi ui;
    AppSettings s;
    s.AppFolder = folder.Path();
    s.ColorRamps.push_back(std::make_unique<CColorRamp>());
    const std::string saved = folder.File("mine.cfg");

    // The recorded interface answers the file dialog from this queue, so the path goes in before
    // the command runs.
    ui->paths.push_back(saved);
    s.OnSavePreferencesAs();
    // The folder in this path does not exist, so the write fails, and the message must carry the
    // path together with the system's reason.
    ui->paths.push_back(folder.File("missing/folder/x.cfg"));
    s.OnSavePreferencesAs();
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"Config file successfully saved to disk",
                                        "Error saving config file!\n" + folder.File("missing/folder/x.cfg") +
                                            " could not be written: No such file or directory."}));
    auto calls = ui->Calls();
    EXPECT_EQ(calls[0].kind, "SaveFile");
    EXPECT_EQ(calls[0].text, "Quenlor2 Config File");

    // Loading the same file twice does not duplicate the lists.
    ui->Clear();
    // The settings already hold one ramp and the file holds one. Lists that were added to instead
    // of replaced would have three after two loads.
    ui->paths.push_back(saved);
    EXPECT_TRUE(s.OnLoadSavedPreferences());
    ui->paths.push_back(saved);
    EXPECT_TRUE(s.OnLoadSavedPreferences());
    EXPECT_EQ(s.ColorRamps.size(), 1u);
    EXPECT_TRUE(ui->Messages().empty());

    // A file that cannot be opened: the user's own file again, then the message.
    WriteFileBytes(folder.File(PreferencesFileName), "0 2 1 2 3 4\r\n");
    ui->paths.push_back(folder.File("nothing.cfg"));
    // The result stays false although the user's own file was read successfully as a replacement.
    EXPECT_FALSE(s.OnLoadSavedPreferences());
    EXPECT_EQ(s.MainWindowPlacement, (WindowPlacement{2, 1, 2, 3, 4}));
    EXPECT_TRUE(s.ColorRamps.empty());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error loading config file!"});
}

TEST(PreferencesCommands, DefaultPreferencesAskFirst) {
    TestFolder folder;
    platform::ScopedRecordingUi ui;
    AppSettings s;
    s.AppFolder = folder.Path();
    s.ColorRamps.push_back(std::make_unique<CColorRamp>());
    ui->messageAnswers.push_back(platform::MsgResult::No);
    EXPECT_FALSE(s.OnLoadDefaultPreferences());
    // Answering No leaves the settings as they were. The ramp is still there, and the question is
    // the only call recorded.
    EXPECT_EQ(s.ColorRamps.size(), 1u);
    auto calls = ui->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(
        calls[0].text,
        "Loading default preferences will overwrite any current preferences you have defined. Continue?");
    EXPECT_EQ(calls[0].buttons, platform::MsgButtons::YesNo);

    // "defaults.cfg" missing: empty lists, the application folder, 20 classes everywhere.
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    EXPECT_TRUE(s.OnLoadDefaultPreferences());
    EXPECT_TRUE(s.ColorRamps.empty());
    EXPECT_EQ(s.TempFolder, folder.Path());
    EXPECT_EQ(s.ThemePrefs[50].ClassCount, 20);
}

TEST(FactoryPreferences, InstalledFileIsWhatTheWriterMakes) {
    const char* source = std::getenv("QUENLOR_SOURCE_DIR");
    // The installed file is found through this variable. Without it the test is skipped, since
    // building a string from a null pointer is undefined.
    if (!source)
        GTEST_SKIP() << "QUENLOR_SOURCE_DIR not set";
    AppSettings factory;
    SetFactoryPreferences(factory);
    TestFolder folder;
    ASSERT_TRUE(factory.WriteConfigFile(folder.File("defaults.cfg")));
    std::string installed = testfiles::ReadFile(std::string(source) + "/data/defaults.cfg");
    // The comparison is byte for byte, so a change to the factory values or to the output format
    // requires the installed file to be made again.
    EXPECT_EQ(installed, testfiles::ReadFile(folder.File("defaults.cfg")))
        << "regenerate data/defaults.cfg with quenlor6_make_defaults";

    // Read back, it gives the built-in defaults and keeps the program's storage folder.
    AppSettings read;
    // Set before the read so that a storage folder taken from the installed file would be noticed.
    read.TempFolder = "/program";
    WriteFileBytes(folder.File("copy.cfg"), installed);
    ASSERT_EQ(read.ReadConfigFile(folder.File("copy.cfg")), 1);
    EXPECT_EQ(read.TempFolder, "/program");
    EXPECT_EQ(read.ThemePrefs[20].ClassCount, 20);
    EXPECT_EQ(read.ThemePrefs[20].Decimals, 2);
    EXPECT_EQ(read.MainWindowPlacement, (WindowPlacement{1, -1, -1, -1, -1}));
    EXPECT_EQ(read.VectorPrefs, CVectorPreferences());
    EXPECT_EQ(read.WindVectorPrefs[2].Kind, 2);
    EXPECT_EQ(read.PredefinedLegends.size(), factory.PredefinedLegends.size());
    EXPECT_EQ(read.ColorRamps.size(), factory.ColorRamps.size());
}

// Finds the legend that a layer type uses: its preference must ask for one, and both type and name
// must match. The result is null if there is none. The pointer refers to an object owned by the
// settings, so it must not outlive them or a change to that list.
const CPredefinedThemeLegend* FactoryLegend(const AppSettings& s, int layerType) {
    const CThemePreference& pref = s.ThemePrefs[layerType];
    for (const auto& legend : s.PredefinedLegends)
        if (pref.UsePredefinedLegend && legend->LayerType == layerType &&
            legend->Name == pref.PredefinedLegendName)
            return legend.get();
    return nullptr;
}

TEST(FactoryPreferences, EveryLayerHasFixedReadableColours) {
    AppSettings s;
    SetFactoryPreferences(s);
    for (int t = 0; t < 51; ++t) {
        SCOPED_TRACE(t);
        const CThemePreference& pref = s.ThemePrefs[t];
        // An empty ramp would mean colours from the clock, different at each start.
        ASSERT_GE(pref.Ramp.GetColorCount(), 2);
        for (uint32_t key : pref.Ramp.GetColors())
            EXPECT_NE(key, pref.NoDataColor);
        // Two identical legends are coloured with the same ramp so that their colours can be
        // compared. Any dependence on time or chance would make them differ.
        CThemeLegendData a, b;
        for (CThemeLegendData* legend : {&a, &b}) {
            // The no-data class, with the lowest value, comes first. That is why the checks below
            // start at index 1 and why a legend has one class more than the class count.
            legend->InsertClass(CLegendEntry(-9999.0f, pref.NoDataColor));
            for (int i = 1; i <= pref.ClassCount; ++i)
                legend->InsertClass(CLegendEntry(static_cast<float>(i), 0));
            legend->ApplyColorRamp(pref.Ramp);
        }
        for (int32_t i = 1; i < a.GetClassCount(); ++i) {
            EXPECT_EQ(a.GetClass(i).GetColor(), b.GetClass(i).GetColor());
            EXPECT_NE(a.GetClass(i).GetColor(), pref.NoDataColor) << "class " << i;
        }
        // Only types whose preference names a legend are checked here; for the others the lookup
        // gives null.
        if (const CPredefinedThemeLegend* legend = FactoryLegend(s, t)) {
            for (int32_t i = 1; i < legend->GetClassCount(); ++i)
                EXPECT_NE(legend->GetClass(i).GetColor(), pref.NoDataColor) << "class " << i;
            EXPECT_EQ(legend->GetDecimals(), pref.Decimals);
        }
    }
    // Circular for aspect: north reads the same from both sides.
    EXPECT_EQ(s.ThemePrefs[2].Ramp.GetColors().front(), s.ThemePrefs[2].Ramp.GetColors().back());
    // Decimals that show a flame length of 0.28 m and a 1-h moisture of 0.064.
    EXPECT_EQ(s.ThemePrefs[11].Decimals, 2);
    EXPECT_EQ(s.ThemePrefs[17].Decimals, 3);
    for (int k = 0; k < WindVectorKindCount; ++k) {
        EXPECT_GE(s.WindVectorPrefs[k].Ramp.GetColorCount(), 2);
        // Arrows at every second cell would hide the map beneath at any zoom.
        EXPECT_EQ(s.WindVectorPrefs[k].AutoDensity, 1) << k;
    }
    // Spread directions in azimuth degrees (the second unit of the direction list), in classes
    // whose labels differ: 0, 45, 90 ... rather than radians rounded to 0, 1, 1, 2.
    EXPECT_EQ(s.ThemePrefs[21].UnitsIndex, 1);
    EXPECT_EQ(s.ThemePrefs[21].ClassCount, 8);
    EXPECT_EQ(s.ThemePrefs[21].Decimals, 0);
    // Each of the eight sectors in its own colour.
    CThemeLegendData sectors;
    sectors.InsertClass(CLegendEntry(-9999.0f, s.ThemePrefs[21].NoDataColor));
    // The class values are 45, 90 and so on up to 360, one for each sector.
    for (int i = 1; i <= 8; ++i)
        sectors.InsertClass(CLegendEntry(static_cast<float>(45 * i), 0));
    sectors.ApplyColorRamp(s.ThemePrefs[21].Ramp);
    // A set keeps equal colours once, so a size of 8 means that all eight differ.
    std::set<uint32_t> colours;
    for (int32_t i = 1; i < sectors.GetClassCount(); ++i)
        colours.insert(sectors.GetClass(i).GetColor());
    EXPECT_EQ(colours.size(), 8u);
}

TEST(FactoryPreferences, FireBehaviourClassesAndFuelFamilies) {
    AppSettings s;
    SetFactoryPreferences(s);
    const CPredefinedThemeLegend* crown = FactoryLegend(s, 15);
    // This stops the test before the pointer is used, which a plain EXPECT would not do.
    ASSERT_NE(crown, nullptr);
    // Unburnable, surface, passive, active: four different colours.
    std::vector<uint32_t> crownColors;
    for (double v : {0.0, 1.0, 2.0, 3.0})
        crownColors.push_back(crown->GetColor(v));
    // std::unique only finds equal neighbours, so the colours are sorted first. When it returns
    // the end of the range, there were no duplicates.
    std::sort(crownColors.begin(), crownColors.end());
    EXPECT_EQ(std::unique(crownColors.begin(), crownColors.end()), crownColors.end());

    // Flame length in metres at the 1, 2, 4, 8, 11 ft breaks.
    const CPredefinedThemeLegend* flame = FactoryLegend(s, 11);
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->GetUnitsIndex(), 0);
    // One foot is 0.3048 m, so 0.28 and 0.1 share the lowest class while 0.5 lies in the next. The
    // breaks at 8 and 11 ft are about 2.44 and 3.35 m, which separates 2, 3 and 5 m and puts 5 and
    // 7 together in the top class.
    EXPECT_EQ(flame->GetColor(0.28), flame->GetColor(0.1));
    EXPECT_NE(flame->GetColor(0.28), flame->GetColor(0.5));
    EXPECT_NE(flame->GetColor(2.0), flame->GetColor(3.0));
    EXPECT_NE(flame->GetColor(3.0), flame->GetColor(5.0));
    EXPECT_EQ(flame->GetColor(5.0), flame->GetColor(7.0));
    // Zero length has a colour of its own, apart from the lowest class of real flames.
    EXPECT_NE(flame->GetColor(0.0), flame->GetColor(0.1));

    // Rate of spread in chains per hour.
    const CPredefinedThemeLegend* spread = FactoryLegend(s, 12);
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(GetThemeUnitsName(12, spread->GetUnitsIndex()), "Chains/Hr");
    EXPECT_NE(spread->GetColor(10.0), spread->GetColor(30.0));

    // Fuel models: one class per model, shaded within a family, families apart.
    const CPredefinedThemeLegend* fuel = FactoryLegend(s, 3);
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->IsUniqueValues(), 1);
    // Colours have red in the lowest byte, then green, then blue. For example, 65280 shifted right
    // by 8 gives 255, which is pure green.
    auto green = [](uint32_t c) { return static_cast<int>((c >> 8) & 255); };
    auto red = [](uint32_t c) { return static_cast<int>(c & 255); };
    auto blue = [](uint32_t c) { return static_cast<int>((c >> 16) & 255); };
    for (int timberLitter : {8, 9, 10, 181, 185, 189})
        EXPECT_GT(green(fuel->GetColor(timberLitter)), red(fuel->GetColor(timberLitter))) << timberLitter;
    for (int grass : {1, 2, 3, 101, 105, 109})
        EXPECT_LT(blue(fuel->GetColor(grass)), red(fuel->GetColor(grass))) << grass;
    EXPECT_NE(fuel->GetColor(101), fuel->GetColor(102));
    EXPECT_GT(blue(fuel->GetColor(98)), red(fuel->GetColor(98))); // water
}

TEST(PreferencesFile, TheChosenStorageFolderHoldsWorkFilesAfterARestart) {
    TestFolder folder;
    const std::string chosen = folder.File("chosen");
    // The folder has to exist, because the reader does not take over a storage folder that is
    // missing.
    platform::CreateFolders(chosen);
    // The work-file folder is shared by the whole process, so its value is kept here and put back
    // at the end for the tests that follow.
    const std::string previous = GetThemeTempFolder();
    AppSettings before;
    before.AppFolder = folder.Path();
    before.TempFolder = chosen;
    ASSERT_TRUE(before.WriteConfigFile(before.PreferencesFilePath()));

    // The next start: the default storage folder until the file is read.
    AppSettings after;
    after.AppFolder = folder.Path();
    // Both the default and the current folder differ from the chosen one, so the checks below can
    // only pass if reading the file changed them.
    after.DefaultTempFolder = after.TempFolder = folder.File("default");
    SetThemeTempFolder(after.TempFolder);
    after.LoadConfigFile(0);
    EXPECT_EQ(after.TempFolder, chosen);
    // Loading must update the shared folder as well as the settings field, since the themes and
    // the runs take their path from there.
    EXPECT_EQ(GetThemeTempFolder(), chosen);       // grid work files
    EXPECT_EQ(CRun::GetTemporaryFolder(), chosen); // engine inputs files
    SetThemeTempFolder(previous);
}
