/*
 * Follows contour themes from generation through drawing to files. Small synthetic grids go
 * through Generate, so the expected levels and positions can be worked out by hand, while the
 * drawing and file tests fill in Lines themselves. Shapefiles are read back with shapelib and
 * binary files with LoadBinary, including shortened ones. Tests that generate or save create a
 * ScopedThemeFolder first.
 */
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include "OverlayTestSupport.h"
#include "ThemeTestSupport.h"

#include "platform/core/Canvas.h"
#include "platform/core/ProgressChannel.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// 10 x 10 cells, each cell's value ten times its column: contours run north-south.
std::unique_ptr<CTheme> Ramp(int layerType = 10) {
    std::vector<float> values(100);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            values[static_cast<size_t>(r * 10 + c)] = 10.0f * c;
    // Cells are 10 wide with the south-west corner at 1000, 2000, so ten rows put the north edge
    // at 2100 and the centre of column c at x 1005 + 10*c.
    auto grid = MakeGrid(10, 10, values, -9999.0f, layerType, 10.0, 1000.0, 2000.0);
    grid->Name = "ramp";
    return grid;
}

// A multiset ignores the order of the lines but keeps duplicates, so comparing it also checks how
// many lines each level has.
std::multiset<float> Levels(const CContourTheme& theme) {
    std::multiset<float> levels;
    for (const ContourLine& line : theme.Lines)
        levels.insert(line.Level);
    return levels;
}

} // namespace

TEST(ContourTheme, GeneratorOptions) {
    using V = std::vector<std::string>;
    // The texts are compared exactly: levels carry six decimals, the no-data value is written
    // short.
    EXPECT_EQ(CContourTheme::BuildOptions(10, 5, nullptr, false, -9999),
              (V{"LEVEL_INTERVAL=10.000000", "LEVEL_BASE=5.000000", "ELEV_FIELD=1", "NODATA=-9999"}));
    // A base of 0 leaves LEVEL_BASE out, and polygons need two fields, one for each bound of a
    // band, in place of the single ELEV_FIELD.
    EXPECT_EQ(CContourTheme::BuildOptions(10, 0, nullptr, true, -1.5f),
              (V{"LEVEL_INTERVAL=10.000000", "ELEV_FIELD_MIN=1", "ELEV_FIELD_MAX=2", "POLYGONIZE=YES",
                 "NODATA=-1.5"}));
    CThemeLegendData legend;
    legend.InsertClass(CLegendEntry(-9999, 0));
    legend.InsertClass(CLegendEntry(10, 0));
    legend.InsertClass(CLegendEntry(20, 0));
    // Interval -1 switches to the legend's class values as fixed levels; the no-data class is
    // passed along with the others.
    EXPECT_EQ(CContourTheme::BuildOptions(-1, 0, &legend, false, -9999)[0],
              "FIXED_LEVELS=-9999.000000,10.000000,20.000000");
}

TEST(ContourTheme, LinesOfASyntheticGridAtEqualIntervals) {
    ScopedThemeFolder folder;
    auto grid = Ramp();
    CContourTheme theme;
    ContourStyle style{0x00FF00, 2, 3};
    ASSERT_TRUE(CContourTheme::Generate(theme, grid.get(), 25, 0, nullptr, style, nullptr, false, false));
    // Column values run from 0 to 90, so 25, 50 and 75 are the multiples crossed, each by one
    // unbroken line.
    EXPECT_EQ(Levels(theme), (std::multiset<float>{25, 50, 75}));
    EXPECT_EQ(theme.Name, "ramp");
    EXPECT_EQ(theme.Interval, 25);
    EXPECT_EQ(theme.Color, 0x00FF00u);
    EXPECT_EQ(theme.LineStyle, 2);
    EXPECT_EQ(theme.LineWidth, 3);
    EXPECT_EQ(theme.PolygonFlag, 0);
    EXPECT_EQ(theme.West, 1000);
    EXPECT_EQ(theme.North, 2100);
    for (const ContourLine& line : theme.Lines) {
        // Level 25 lies between the centres of columns 2 and 3 (x 1025 and 1035).
        const float x = 1000 + 5 + line.Level / 10 * 10;
        // Levels are interpolated between cell centres: 25 is halfway from 20 to 30, giving x
        // 1030, and 50 falls on the centre of column 5 at x 1055.
        for (const fPoint& p : line.Points)
            EXPECT_NEAR(p.x, x, 1e-3);
    }

    // Legend classes give the levels; interval -1 is kept.
    CThemeLegendData legend;
    legend.SetTheme(grid.get());
    legend.InsertClass(CLegendEntry(-9999, 0));
    legend.InsertClass(CLegendEntry(30, 0));
    legend.InsertClass(CLegendEntry(60, 0));
    CContourTheme fixed;
    ASSERT_TRUE(CContourTheme::Generate(fixed, grid.get(), -1, 0, &legend, style, nullptr, false, false));
    // The class at -9999 yields no line because the grid never goes below 0.
    EXPECT_EQ(Levels(fixed), (std::multiset<float>{30, 60}));
    EXPECT_EQ(fixed.Interval, -1);

    // Without a legend there are no fixed levels; without a grid nothing at all.
    CContourTheme none;
    EXPECT_FALSE(CContourTheme::Generate(none, grid.get(), 0, 0, nullptr, style, nullptr, false, false));
    EXPECT_FALSE(CContourTheme::Generate(none, nullptr, 10, 0, nullptr, style, nullptr, false, false));
}

TEST(ContourTheme, PolygonsKeepOnlyTheirOuterRings) {
    ScopedThemeFolder folder;
    // A peak in the middle: the band below 50 is a square with a hole.
    std::vector<float> values(81, 0.0f);
    // Index 40 is row 4, column 4, the centre of the 9 x 9 grid.
    values[40] = 100.0f;
    auto grid = MakeGrid(9, 9, values);
    CContourTheme theme;
    ASSERT_TRUE(
        CContourTheme::Generate(theme, grid.get(), 50, 0, nullptr, ContourStyle(), nullptr, true, false));
    EXPECT_EQ(theme.PolygonFlag, 1);
    ASSERT_FALSE(theme.Lines.empty());
    for (const ContourLine& line : theme.Lines) {
        // A closed ring repeats its first point, so even a triangle needs four.
        ASSERT_GE(line.Points.size(), 4u);
        EXPECT_EQ(line.Points.front().x, line.Points.back().x); // rings come closed
        EXPECT_EQ(line.Points.front().y, line.Points.back().y);
    }
    // One outline per band: the outer band's hole is not a line of its own.
    EXPECT_EQ(Levels(theme), (std::multiset<float>{50, 100, 150}));

    // Run contours: polygons kept as outlines.
    CContourTheme outlines;
    ASSERT_TRUE(
        CContourTheme::Generate(outlines, grid.get(), 50, 0, nullptr, ContourStyle(), nullptr, true, true));
    // The final argument clears the flag without changing the rings, so the same shapes are
    // treated as lines from here on.
    EXPECT_EQ(outlines.PolygonFlag, 0);
    EXPECT_EQ(outlines.Lines.size(), theme.Lines.size());
}

TEST(ContourTheme, CancelBeforeContouringAndUnitCode) {
    ScopedThemeFolder folder;
    auto grid = Ramp(0); // elevation: metres, feet
    CThemeLegendData legend;
    legend.SetTheme(grid.get());
    // Index 1 chooses the second unit of this layer type, feet, and Generate takes the unit from
    // the legend.
    legend.SetUnitsIndex(1);
    legend.InsertClass(CLegendEntry(-9999, 0));
    legend.InsertClass(CLegendEntry(100, 0));
    platform::ProgressChannel progress;
    CContourTheme theme;
    // A positive interval takes precedence over the legend classes: levels follow the step of 50,
    // and the legend supplies just the unit.
    ASSERT_TRUE(
        CContourTheme::Generate(theme, grid.get(), 50, 0, &legend, ContourStyle(), &progress, false, false));
    EXPECT_EQ(theme.UnitCode, 1); // feet
    EXPECT_EQ(progress.GetPercent(), 100);
    // Levels are display values: 90 m is about 295 ft, so lines at 50 .. 250 ft.
    EXPECT_EQ(Levels(theme), (std::multiset<float>{50, 100, 150, 200, 250}));

    // The request is made before the call, on a channel that has already reached 100, so Generate
    // has to notice it by itself and leave the theme without lines.
    progress.RequestCancel();
    CContourTheme cancelled;
    EXPECT_FALSE(CContourTheme::Generate(cancelled, grid.get(), 50, 0, &legend, ContourStyle(), &progress,
                                         false, false));
    EXPECT_TRUE(cancelled.Lines.empty());
}

TEST(ContourTheme, DrawsEachLineWithItsStyle) {
    CContourTheme theme;
    theme.Lines.push_back({10, {{0, 50}, {20, 50}}});
    theme.Lines.push_back({20, {{0, 10}, {50, 10}, {50, 0}}});
    theme.LineStyle = 1;
    theme.LineWidth = 2;
    theme.Color = 0x0000C8;
    RecordingCanvas canvas(100, 100);
    theme.Draw(canvas, 0, 100, 100, 0, OverlayRect{0, 0, 99, 99});
    // The first line is about 20 pixels long and gives at most three dashes, so a fourth operation
    // shows that the second line was drawn too.
    ASSERT_GE(canvas.ops.size(), 4u);
    EXPECT_EQ(canvas.ops[0].points[0].x, 0);
    EXPECT_EQ(canvas.ops[0].points[1].x, 6);
    EXPECT_EQ(canvas.ops[0].pen.colour, 0x0000C8u);
    theme.Visible = 0;
    RecordingCanvas hidden(100, 100);
    theme.Draw(hidden, 0, 100, 100, 0, OverlayRect{0, 0, 99, 99});
    EXPECT_TRUE(hidden.ops.empty());
}

TEST(ContourThemeFiles, ShapefileByPolygonFlag) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    CContourTheme theme;
    // Both rings are closed, with five and four points, so the same lines are valid as arcs and as
    // polygons.
    theme.Lines.push_back({25, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}});
    theme.Lines.push_back({50, {{1, 1}, {1, 2}, {2, 2}, {1, 1}}});
    for (int polygon = 0; polygon <= 1; ++polygon) {
        theme.PolygonFlag = static_cast<uint8_t>(polygon);
        const std::string path = folder.File(polygon ? "poly.shp" : "line.shp");
        // The projection text is passed for the polygon file alone, which is why just poly.prj is
        // expected below.
        ASSERT_EQ(theme.SaveShapefile(path, polygon ? WktOf(32611) : std::string()), 1);
        SHPHandle shp = SHPOpen(path.c_str(), "rb");
        int count = 0, type = 0;
        SHPGetInfo(shp, &count, &type, nullptr, nullptr);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(type, polygon ? SHPT_POLYGON : SHPT_ARC);
        SHPObject* second = SHPReadObject(shp, 1);
        EXPECT_EQ(second->nVertices, 4);
        // SHPReadObject allocates the shape, and the caller has to release it.
        SHPDestroyObject(second);
        SHPClose(shp);
        const std::string dbf = AttributeTablePath(path);
        EXPECT_EQ(ReadFields(dbf), (std::vector<std::pair<std::string, DBFFieldType>>{{"ENTITY", FTDouble},
                                                                                      {"VALUE", FTDouble}}));
        DBFHandle table = DBFOpen(dbf.c_str(), "rb");
        // Record 1 is the second line: ENTITY holds the zero-based number and VALUE the contour
        // level.
        EXPECT_EQ(DBFReadDoubleAttribute(table, 1, 0), 1);
        EXPECT_EQ(DBFReadDoubleAttribute(table, 1, 1), 50);
        DBFClose(table);
    }
    EXPECT_TRUE(std::filesystem::exists(folder.File("poly.prj")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("line.prj")));
    // Checked before the failing save, so the single message counted afterwards must come from
    // that failure.
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(theme.SaveShapefile(folder.File("missing/x.shp"), ""), 0);
    EXPECT_EQ(ui->Messages().size(), 1u);
}

TEST(ContourThemeFiles, BinaryRoundTripAndCutFiles) {
    ScopedThemeFolder folder;
    CContourTheme theme;
    theme.Name = "Arrival Time";
    theme.Interval = -1;
    theme.UnitCode = 25;
    theme.Color = 0x112233;
    theme.LineStyle = 4;
    theme.LineWidth = 3;
    theme.Visible = 0;
    theme.PolygonFlag = 1;
    theme.West = 1;
    theme.North = 4;
    theme.Lines.push_back({25, {{0, 0}, {0, 10}, {10, 10}}});
    theme.Lines.push_back({50, {}});
    ASSERT_EQ(theme.SaveBinary(folder.File("c.bin")), 1);
    // The sum is 151 bytes. The name takes its 12 characters plus one, the polygon flag is the
    // single byte at offset 74, and each line takes 24 bytes plus 8 per point: 48 for three
    // points, 24 for the empty line.
    EXPECT_EQ(std::filesystem::file_size(folder.File("c.bin")),
              32u + 13 + 4 + 12 + 1 + 12 + 1 + 4 + (24 + 24) + 24);

    CContourTheme back;
    // The second argument tells the loader whether the file contains the polygon flag; it must
    // match the file, or everything behind offset 74 shifts by a byte.
    ASSERT_EQ(back.LoadBinary(folder.File("c.bin"), true), 1);
    EXPECT_EQ(back.Name, "Arrival Time");
    EXPECT_EQ(back.Interval, -1);
    EXPECT_EQ(back.UnitCode, 25);
    EXPECT_EQ(back.Color, 0x112233u);
    EXPECT_EQ(back.LineStyle, 4);
    EXPECT_EQ(back.LineWidth, 3);
    EXPECT_EQ(back.Visible, 0);
    EXPECT_EQ(back.PolygonFlag, 1);
    EXPECT_EQ(back.West, 1);
    EXPECT_EQ(back.North, 4);
    ASSERT_EQ(back.Lines.size(), 2u);
    EXPECT_EQ(back.Lines[0].Points.size(), 3u);
    EXPECT_EQ(back.Lines[0].Points[2].x, 10);
    EXPECT_TRUE(back.Lines[1].Points.empty());

    // Older project files have no polygon flag.
    CContourTheme old;
    theme.PolygonFlag = 0;
    theme.SaveBinary(folder.File("c.bin"));
    std::vector<char> bytes(std::filesystem::file_size(folder.File("c.bin")));
    {
        std::FILE* f = std::fopen(folder.File("c.bin").c_str(), "rb");
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    const size_t flagAt = 32 + 13 + 4 + 12 + 1 + 12;
    // Dropping this one byte turns the current layout into the older one, 150 bytes long.
    bytes.erase(bytes.begin() + static_cast<long>(flagAt));
    {
        std::FILE* f = std::fopen(folder.File("old.bin").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(old.LoadBinary(folder.File("old.bin"), false), 1);
    EXPECT_EQ(old.Lines.size(), 2u);
    EXPECT_EQ(old.PolygonFlag, 0);

    // The lengths must fall, since the same file is shortened each time. 149 ends inside the last
    // line's header, 50 just behind the name, and 20 within the first 32 bytes.
    for (uintmax_t cut : {uintmax_t(bytes.size() - 1), uintmax_t(50), uintmax_t(20)}) {
        std::filesystem::resize_file(folder.File("old.bin"), cut);
        CContourTheme cutTheme;
        EXPECT_EQ(cutTheme.LoadBinary(folder.File("old.bin"), false), 0) << cut;
        EXPECT_TRUE(cutTheme.Lines.empty());
        // A failed load leaves the default name even where the cut comes after the stored one, so
        // partly read data must not reach the theme.
        EXPECT_EQ(cutTheme.Name, "Contour");
    }
    CContourTheme missing;
    EXPECT_EQ(missing.LoadBinary(folder.File("none.bin"), true), 0);
}
