/*
 * Checks that grid layouts survive being written as one line of JSON and read back, and that
 * damaged input leaves the defaults in place. One AppSettings writes its records into its
 * AppFolder and a second one reads them from there; the other tests call the text and file
 * functions directly. The Loaded flag ties both directions together: a record not loaded is left
 * out of the file, and one that cannot be read stays not loaded. Each test makes its own values
 * and folder, so their order does not matter.
 */
#include "Quenlor6/settings/GridLayouts.h"
#include "Quenlor6/settings/AppSettings.h"
#include "TestFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

TEST(GridLayouts, WrittenRecordsReadBackIntoTheirOwnMembers) {
    TestFolder folder;
    AppSettings s;
    s.AppFolder = folder.Path();
    // The values differ from record to record, so members swapped in writing or reading show up.
    // LcpRuleLayout has no column widths, which checks that an empty list comes back as well.
    s.WxLayout = {true, 1, 2, 3, 4, {10, 20}, 11};
    s.QuenlorWxLayout = {true, 5, 6, 7, 8, {30}, 12};
    s.LcpRuleLayout = {true, 9, 10, 11, 12, {}, 13};
    s.AtmLayout = {true, {40, 50, 60}, 15};
    s.ThemeClassesLayout = {true, {1}, 9};
    ASSERT_TRUE(s.WriteLayouts());

    std::string text = testfiles::ReadFile(folder.File(LayoutsFileName));
    // Guards the substr below, where size() - 2 would wrap round for a shorter text.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find('\n'), text.size() - 1);             // one line
    EXPECT_EQ(text.find("BpCUG_Layout"), std::string::npos); // never loaded: not written
    EXPECT_NE(text.find("\"AtmCUG_Layout\":{\"colWidths\":[40,50,60],\"fontSize\":15}"), std::string::npos);

    AppSettings back;
    back.AppFolder = folder.Path();
    back.ReadLayouts();
    EXPECT_EQ(back.WxLayout, s.WxLayout);
    EXPECT_EQ(back.QuenlorWxLayout, s.QuenlorWxLayout);
    EXPECT_EQ(back.LcpRuleLayout, s.LcpRuleLayout);
    EXPECT_EQ(back.AtmLayout, s.AtmLayout);
    EXPECT_EQ(back.ThemeClassesLayout, s.ThemeClassesLayout);
    // BpLayout was left out of the file, so reading must leave it at its default, with font size
    // 14.
    EXPECT_EQ(back.BpLayout, GridLayout());
    EXPECT_EQ(back.BpLayout.FontSize, 14);
}

TEST(GridLayouts, NothingLoadedWritesNull) {
    EXPECT_EQ(LayoutsToJson(GridLayouts()), "null");
    TestFolder folder;
    ASSERT_TRUE(WriteLayoutsFile(folder.File("layouts.json"), GridLayouts()));
    EXPECT_EQ(testfiles::ReadFile(folder.File("layouts.json")), "null\r\n");
}

TEST(GridLayouts, BadFilesAndMembersAreTreatedAsAbsent) {
    const GridLayouts defaults;
    const char* absentCases[] = {
        "",
        "null",
        "{\"AtmCUG_Layout\": {\"colWidths\": [1, 2]", // cut short
        "[1, 2, 3]",                                  // not an object
        "\"text\"",                                   //
        "{\"WxCUG_Layout\": {\"top\": 1, \"right\": 2, \"bottom\": 3, \"colWidths\": [5], \"fontSize\": 9}}",
        "{\"AtmCUG_Layout\": {\"colWidths\": [1, \"wide\"], \"fontSize\": 9}}",
        "{\"AtmCUG_Layout\": {\"colWidths\": [1, 2]}}",             // no fontSize
        "{\"AtmCUG_Layout\": {\"colWidths\": 7, \"fontSize\": 9}}", // not an array
        "{\"AtmCUG_Layout\": {\"colWidths\": [1e300], \"fontSize\": 9}}",
        "{\"AtmCUG_Layout\": null, \"WxCUG_Layout\": null}",
        "{\"AtmCUG_Layout\": [1, 2]}",
    };
    for (const char* text : absentCases) {
        GridLayouts layouts;
        ReadLayoutsText(text, layouts);
        // Comparing with untouched defaults also shows that nothing is half stored: the widths [1,
        // "wide"] do not leave a 1 behind.
        EXPECT_EQ(layouts, defaults) << text;
    }

    TestFolder folder;
    GridLayouts fromMissingFile;
    ReadLayoutsFile(folder.File("none.json"), fromMissingFile);
    EXPECT_EQ(fromMissingFile, defaults);
}

TEST(GridLayouts, ValuesConvertAsIntegers) {
    GridLayouts layouts;
    // true becomes 1, 3.9 and 12.7 lose their fractions to give 3 and 12, and the text after the
    // closing brace is ignored.
    ReadLayoutsText(
        "{\"ConditionCUG_Layout\": {\"colWidths\": [true, 3.9, -2], \"fontSize\": 12.7}} trailing text",
        layouts);
    EXPECT_TRUE(layouts.ConditionLayout.Loaded);
    EXPECT_EQ(layouts.ConditionLayout.ColWidths, (std::vector<int>{1, 3, -2}));
    EXPECT_EQ(layouts.ConditionLayout.FontSize, 12);
}

TEST(GridLayouts, WindowMemberStopsAtTheFirstBadKey) {
    GridLayouts layouts;
    // Keys are taken in a fixed order, so left and top are stored before the text in right stops
    // the reading. The widths and font size after it are valid but stay at their defaults, and
    // Loaded stays false.
    ReadLayoutsText("{\"LcpRuleCUG_Layout\": {\"left\": 1, \"top\": 2, \"right\": \"x\", \"bottom\": 4, "
                    "\"colWidths\": [5], \"fontSize\": 9}}",
                    layouts);
    EXPECT_FALSE(layouts.LcpRuleLayout.Loaded);
    EXPECT_EQ(layouts.LcpRuleLayout.Left, 1);
    EXPECT_EQ(layouts.LcpRuleLayout.Top, 2);
    EXPECT_EQ(layouts.LcpRuleLayout.Right, 0);
    EXPECT_TRUE(layouts.LcpRuleLayout.ColWidths.empty());
    EXPECT_EQ(layouts.LcpRuleLayout.FontSize, 14);
}

TEST(GridLayouts, WriteIntoAMissingFolderFails) {
    TestFolder folder;
    GridLayouts layouts;
    // One loaded record gives the writer real content, so the missing folder is what makes it
    // fail; the folder is not made on the way.
    layouts.BpLayout = {true, {1}, 10};
    EXPECT_FALSE(WriteLayoutsFile(folder.File("missing/layouts.json"), layouts));
}
