// Frame rules without a display: status panes, placement, caption, start-up steps.

#include "Quenlor6/app/ui/FrameRules.h"
#include "Quenlor6/app/ui/StartupRules.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gdal.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Makes a folder of its own under /tmp and removes it with all its contents when the object goes,
// so that tests leave nothing behind and cannot meet each other's files.
class Scratch {
public:
    Scratch() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/frame-rules-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Scratch() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (fs::path(path) / name).string(); }
    std::string path;
};

// A map view reduced to plain fields, which a test sets before it asks for the pane texts. The
// defaults are mode 3, Identify, and scale 0, which is shown as undefined.
struct FakeMap : MapStatusSource {
    int GetToolMode() const override { return mode; }
    double GetValueAtMouse() const override { return value; }
    void GetMouseWorldPoint(double& px, double& py) const override {
        px = x;
        py = y;
    }
    double GetScaleDenominator() const override { return scale; }
    int mode = 3;
    double value = 0;
    double x = 0, y = 0;
    double scale = 0;
};

TEST(StatusPanes, InitialTextsAndIndicators) {
    EXPECT_EQ(StatusIndicators, (std::array<int, 7>{0, 106, 134, 132, 133, 131, 130}));
    EXPECT_STREQ(StatusPaneInitialText(1), "Map Mode For Map View Tool Mode");
    EXPECT_STREQ(StatusPaneInitialText(2), "New Analysis Area (No Name)");
    EXPECT_STREQ(StatusPaneInitialText(3), "Visible Theme (None)");
    EXPECT_STREQ(StatusPaneInitialText(4), "Theme Point Value");
    EXPECT_STREQ(StatusPaneInitialText(5), "Coordinates   (x, y)");
    EXPECT_STREQ(StatusPaneInitialText(6), "Scale: 1 : XXXXXXX");
}

TEST(StatusPanes, MapModeTexts) {
    const char* texts[] = {
        "Map Mode: Zoom In",         "Map Mode: Zoom Out",      "Map Mode: Pan",
        "Map Mode: Identify",        "Map Mode: Create Points", "Map Mode: Create Lines",
        "Map Mode: Create Polygons", "Map Mode: Measure Lines", "Map Mode: Measure Polygons"};
    // The tool mode is the index into the table, 0 to 8. Numbers on either side of that range fall
    // back to the text of mode 3, Identify.
    for (int mode = 0; mode <= 8; ++mode)
        EXPECT_EQ(MapModePaneText(mode), texts[mode]);
    EXPECT_EQ(MapModePaneText(-1), "Map Mode: Identify");
    EXPECT_EQ(MapModePaneText(9), "Map Mode: Identify");
}

TEST(StatusPanes, ScaleAndCoordinates) {
    EXPECT_EQ(ScalePaneText(0), "Undefined");
    EXPECT_EQ(ScalePaneText(-5), "Undefined");
    // Scale and coordinates are shown as whole numbers, rounded and not cut: 44062.4 gives 44062,
    // while 4889991.6 gives 4889992.
    EXPECT_EQ(ScalePaneText(44062.4), "Scale: 1 : 44062");
    EXPECT_EQ(CoordinatesPaneText(600008.4, 4889991.6), "600008, 4889992");
}

// Without a document even the mode pane is empty, although the map could supply a mode.
TEST(StatusPanes, NoProjectLeavesEveryPaneEmpty) {
    FakeMap map;
    for (const std::string& text : ComputeStatusPanes(nullptr, &map))
        EXPECT_EQ(text, "");
}

// The sample landscape is written once for the suite and shared through the static scratch folder;
// the recording user interface is new for each test and collects the messages of a load.
class StatusPanesWithLandscape : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registers the GDAL drivers before a landscape is written or loaded.
        GDALAllRegister();
        scratch = new Scratch;
        std::string error;
        ASSERT_TRUE(sample::WriteLandscape(sample::BuildLandscape(7), scratch->File("hills.lcp"), error))
            << error;
    }
    // Deleting the scratch object also removes the landscape file from the disk.
    static void TearDownTestSuite() { delete scratch; }
    static Scratch* scratch;
    platform::ScopedRecordingUi ui;
};
Scratch* StatusPanesWithLandscape::scratch = nullptr;

TEST_F(StatusPanesWithLandscape, PanesOfAProjectWithAndWithoutAVisibleTheme) {
    CQNL4Doc doc;
    FakeMap map;
    // A new project: the mode shows, nothing else.
    auto panes = ComputeStatusPanes(&doc, &map);
    // This is the default mode 3 of the fake map; the mode does not depend on a landscape being
    // loaded.
    EXPECT_EQ(panes[1], "Map Mode: Identify");
    for (int pane = 2; pane < StatusPaneCount; ++pane)
        EXPECT_EQ(panes[pane], "") << pane;

    ASSERT_EQ(doc.LoadLandscape(scratch->File("hills.lcp")), 0) << testing::PrintToString(ui->Messages());
    // Loading a landscape makes one of its themes visible without further calls, and panes 3 to 6
    // depend on that.
    ASSERT_NE(doc.GetVisibleTheme(), nullptr);
    const CThemeLegendData* legend = doc.GetVisibleThemeLegend();
    ASSERT_NE(legend, nullptr);
    map.mode = 2;
    map.value = 163;
    map.x = 600008.4;
    map.y = 4889991.6;
    map.scale = 0;
    panes = ComputeStatusPanes(&doc, &map);
    EXPECT_EQ(panes[1], "Map Mode: Pan");
    EXPECT_EQ(panes[2], "Entire Landscape (Default)");
    EXPECT_EQ(panes[3], doc.GetVisibleTheme()->Name);
    // The value is followed by the units of the visible theme's legend in brackets.
    EXPECT_EQ(panes[4], "163 (" + legend->GetUnitsName() + ")");
    EXPECT_EQ(panes[5], "600008, 4889992");
    EXPECT_EQ(panes[6], "Undefined");

    // A value equal to the theme's own no-data value is shown as NA, without units.
    map.value = doc.GetVisibleTheme()->NoDataValue;
    EXPECT_EQ(ComputeStatusPanes(&doc, &map)[4], "NA");

    // The theme hidden: only mode and area remain.
    doc.SetVisibleTheme(nullptr);
    panes = ComputeStatusPanes(&doc, &map);
    EXPECT_EQ(panes[2], "Entire Landscape (Default)");
    // Coordinates and scale are blanked along with the theme name and value, although the map
    // still reports a mouse position.
    for (int pane = 3; pane < StatusPaneCount; ++pane)
        EXPECT_EQ(panes[pane], "") << pane;
}

TEST(StatusPanes, ValueTextUsesTheLegendDecimalsAndNeedsALegend) {
    CThemeLegendData legend;
    legend.SetDecimals(2);
    // Two decimals turn 12.345 into 12.35. Only the first five characters are compared, which
    // leaves out whatever the legend adds after the number.
    EXPECT_EQ(ValuePaneText(12.345, -9999, &legend).substr(0, 5), "12.35");
    // A good value is still NA when there is no legend to give its decimals and units.
    EXPECT_EQ(ValuePaneText(12.345, -9999, nullptr), "NA");
    EXPECT_EQ(ValuePaneText(-9999, -9999, &legend), "NA");
}

TEST(WindowPlacementRules, SwappedSidesArePutInOrderAndStoredSo) {
    WindowPlacement saved{1, 900, 700, 100, 50};
    const WindowPlacement current{1, 0, 0, 640, 480};
    const ScreenRect work{0, 0, 1600, 1200};
    // The saved placement is both input and output: left 900 and right 100 change places, as do
    // top 700 and bottom 50, and the caller's copy is corrected too. The result lies within the
    // work area, so it is applied unchanged.
    const WindowPlacement applied = RestoreMainWindowPlacement(saved, current, work);
    EXPECT_EQ(saved, (WindowPlacement{1, 100, 50, 900, 700}));
    EXPECT_EQ(applied, saved);
}

TEST(WindowPlacementRules, OffScreenOrMissingRectangleGivesTheDefaultPlacement) {
    const WindowPlacement current{1, 10, 20, 650, 500};
    const ScreenRect work{0, 0, 1600, 1200};
    // In turn: wholly to the right of the work area, all -1, all zero, and wholly to the left and
    // above. Each time the saved placement itself is overwritten with the current one, which is
    // why the return value is not needed.
    for (WindowPlacement saved :
         {WindowPlacement{1, 2000, 100, 2600, 700}, WindowPlacement{1, -1, -1, -1, -1},
          WindowPlacement{0, 0, 0, 0, 0}, WindowPlacement{1, -900, -700, -100, -50}}) {
        RestoreMainWindowPlacement(saved, current, work);
        EXPECT_EQ(saved, current);
    }
    // Partly visible is kept; the show state is stored but the window opens normal.
    WindowPlacement partly{3, 1500, 1100, 2100, 1600};
    // Only the corner from 1500, 1100 to 1600, 1200 is on the screen, and that is enough to keep
    // the position. The stored show state stays 3, while the placement handed back has 1.
    const WindowPlacement applied = RestoreMainWindowPlacement(partly, current, work);
    EXPECT_EQ(partly.ShowCmd, 3);
    EXPECT_EQ(applied.Left, 1500);
    EXPECT_EQ(applied.ShowCmd, 1);
}

TEST(WindowPlacementRules, TooLargeOrPartlyOffScreenPlacementIsFittedToTheWorkArea) {
    const ScreenRect work{0, 30, 1280, 800};
    // A window larger than the work area shrinks to it; a smaller one keeps its size and is only
    // moved. In the second case 600 by 500 moves left by 1600 - 1280 = 320 and up by 1100 - 800 =
    // 300. In the third it moves right by 50 and down by 30, as the work area begins at 30. The
    // show state passes through unchanged.
    const struct {
        WindowPlacement placement, fitted;
    } cases[] = {
        {{1, 40, 60, 1480, 960}, {1, 0, 30, 1280, 800}},        // the default size on a small screen
        {{1, 1000, 600, 1600, 1100}, {1, 680, 300, 1280, 800}}, // partly off the right and bottom
        {{1, -50, 0, 550, 400}, {1, 0, 30, 600, 430}},          // partly off the left and top
        {{3, 100, 100, 740, 580}, {3, 100, 100, 740, 580}},     // whole already: as it was
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToWorkArea(c.placement, work), c.fitted);
}

TEST(ChildCaption, TitleAndLandscapeFileName) {
    // The title loses its extension and the landscape loses its folder. The last argument is the
    // window number, added after a colon when it is not 0.
    EXPECT_EQ(ChildFrameCaption("fire1.qnl", true, "/data/maps/hills.lcp", 0), "fire1 - hills.lcp");
    // Backslashes separate folders as well as slashes do, also on a system whose own paths use
    // only slashes.
    EXPECT_EQ(ChildFrameCaption("fire1.qnl", true, "C:\\maps\\hills.lcp", 2), "fire1 - hills.lcp:2");
    EXPECT_EQ(ChildFrameCaption("Quenlor1", true, "hills.lcp", 0), "Quenlor1 - hills.lcp");
    // A leading dot does not begin an extension, or the title would end up empty.
    EXPECT_EQ(ChildFrameCaption(".hidden", true, "hills.lcp", 0), ".hidden - hills.lcp");
    // Without a landscape the title is kept whole, extension included, and the landscape text is
    // not used.
    EXPECT_EQ(ChildFrameCaption("fire1.qnl", false, "No Landscape File", 0), "fire1.qnl");
    EXPECT_EQ(GetFileNameFromPath("no-separator.lcp"), "no-separator.lcp");
}

TEST(StartupSteps, DeletesOnlyTheProgramsNumberedGridFilesOfTheFolder) {
    Scratch scratch;
    // The storage folder is the user's choice: only our own numbered files go, never a user's
    // file that merely shares the extension, nor the file a link points at.
    const std::vector<std::string> kept = {"3.jpg",  "keep.qnbx", "survey.qnb", "0.qnb",         "07.qnb",
                                           "1a.qnb", ".qnb",      "12.QNB",     "1234567890.qnb"};
    // Near misses of the pattern: another or a longer extension, a name with letters, zero, a
    // leading zero, no number at all, capitals, and ten digits.
    for (const std::string& name : kept)
        std::ofstream(scratch.File(name)) << "x";
    // The three files that must go: plain numbers without a leading zero, here up to eight digits
    // long.
    for (const char* name : {"1.qnb", "2.qnb", "12345678.qnb"})
        std::ofstream(scratch.File(name)) << "x";
    std::ofstream(scratch.File("precious.txt")) << "x";
    // The link has a name that fits the pattern, yet both it and its target must stay.
    fs::create_symlink(scratch.File("precious.txt"), scratch.File("5.qnb"));
    fs::create_directory(scratch.File("sub"));
    std::ofstream(scratch.File("sub/4.qnb")) << "x";
    // A folder with a fitting name is not a grid file and stays; the file in sub shows that the
    // search does not go down into subfolders.
    fs::create_directory(scratch.File("9.qnb"));
    EXPECT_EQ(DeleteWorkGrids(scratch.path), 3);
    EXPECT_FALSE(fs::exists(scratch.File("1.qnb")));
    EXPECT_FALSE(fs::exists(scratch.File("12345678.qnb")));
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(scratch.File(name))) << name;
    EXPECT_TRUE(fs::exists(scratch.File("precious.txt")));
    EXPECT_TRUE(fs::is_symlink(scratch.File("5.qnb")));
    EXPECT_TRUE(fs::exists(scratch.File("sub/4.qnb")));
    EXPECT_TRUE(fs::exists(scratch.File("9.qnb")));
    // A folder that does not exist counts as nothing deleted and is no error.
    EXPECT_EQ(DeleteWorkGrids(scratch.File("missing")), 0);
    EXPECT_EQ(DeleteWorkGrids(""), 0);
}

TEST(StartupSteps, CommandLineFiles) {
    EXPECT_EQ(ClassifyCommandLineFile(""), CommandLineFile::None);
    // The extension decides, whatever its case; the files named here do not exist, so nothing is
    // opened.
    EXPECT_EQ(ClassifyCommandLineFile("/a/hills.LCP"), CommandLineFile::Landscape);
    EXPECT_EQ(ClassifyCommandLineFile("/a/hills.tif"), CommandLineFile::Landscape);
    EXPECT_EQ(ClassifyCommandLineFile("/a/fire1.qnl"), CommandLineFile::Project);
}

TEST(StartupSteps, ZephyrionDataFollowsTheApplicationFolderOnlyWhenUnset) {
    StartupFolders folders;
    folders.AppFolder = "/tmp/app-folder";
    folders.DataFolder = "/nonexistent/share";
    // Both places have to be cleared, because CPLGetConfigOption falls back to the environment
    // when the option itself is not set.
    unsetenv("ZEPHYRION_DATA");
    CPLSetConfigOption("ZEPHYRION_DATA", nullptr);
    const char* gdalDataBefore = CPLGetConfigOption("GDAL_DATA", nullptr);
    // Copied into a string, as the pointer GDAL returns may not stay valid once options are
    // changed.
    const std::string gdalData = gdalDataBefore ? gdalDataBefore : "";
    ConfigureGdal(folders);
    EXPECT_STREQ(CPLGetConfigOption("ZEPHYRION_DATA", ""), "/tmp/app-folder/zephyrion-data");
    EXPECT_STREQ(CPLGetConfigOption("GDAL_PAM_ENABLED", ""), "YES");
    // Without bundled data folders GDAL keeps the system's own.
    const char* gdalDataAfter = CPLGetConfigOption("GDAL_DATA", nullptr);
    EXPECT_EQ(gdalDataAfter ? std::string(gdalDataAfter) : std::string(), gdalData);

    // A value that is already set wins: the second call has another application folder and must
    // not replace it.
    CPLSetConfigOption("ZEPHYRION_DATA", "/kept");
    folders.AppFolder = "/elsewhere";
    ConfigureGdal(folders);
    EXPECT_STREQ(CPLGetConfigOption("ZEPHYRION_DATA", ""), "/kept");
    // Options and environment belong to the whole process, so they are cleared again for the tests
    // that follow.
    CPLSetConfigOption("ZEPHYRION_DATA", nullptr);
    unsetenv("ZEPHYRION_DATA");
}

} // namespace
