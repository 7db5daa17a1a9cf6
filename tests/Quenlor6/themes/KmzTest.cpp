// The KML text of the KMZ exports: escaping, colours, member names, the fixed blocks, densifying,
// arrow spacing and geometry, and the fire-size rows.

#include "Quenlor6/themes/Kmz.h"
#include "Quenlor6/themes/CellRect.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/WVLegendData.h"

#include "ThemeTestSupport.h"
#include "platform/core/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Measures as the plain painter does and keeps what the picture draws.
class RecordingKmzPainter : public PlainKmzPainter {
public:
    RecordingCanvas canvas;
    bool Paint(int width, int height, uint32_t background, const std::function<void(Canvas&)>& draw,
               KmzPicture& picture) override {
        // The callback goes to the recording canvas first and is then handed on unchanged, so the
        // base class still decides the result and the picture. Nothing clears the recorded ops, so
        // they add up over several paints.
        draw(canvas);
        return PlainKmzPainter::Paint(width, height, background, draw, picture);
    }
};

TEST(KmzText, EscapingColoursAndMemberNames) {
    // The ampersands that the escaping itself puts in must not be escaped a second time, which is
    // why the mixed text is compared whole. The apostrophe passes through unchanged.
    EXPECT_EQ(EscapeKmlText("A & \"B\" <1> it's"), "A &amp; &quot;B&quot; &lt;1&gt; it's");
    EXPECT_EQ(EscapeKmlText(""), "");
    // KML writes colours as alpha, blue, green, red, and the colours here hold red in the low
    // byte, so the hex digits go over in the same order behind an opaque ff.
    EXPECT_EQ(KmlColor(0x563412), "ff563412");
    EXPECT_EQ(KmlColor(0x0000FF), "ff0000ff"); // pure red
    EXPECT_EQ(KmzImageMemberName("Fuel Model"), "Images/FuelModel.png");
    EXPECT_EQ(KmzImageMemberName("Fuel Model", {}, "Legend"), "Images/FuelModelLegend.png");
    EXPECT_EQ(KmzImageMemberName("Canopy Cover", "Ideal"), "Images/IdealCanopyCover.png");
    // A name cannot lead a reader that extracts the package out of its folder.
    EXPECT_EQ(KmzImageMemberName("../x"), "Images/.._x.png");
}

TEST(KmzText, IconStyleAndRasterFolderMatchTheTemplates) {
    PlainKmzPainter painter;
    KmzWriter kmz(painter);
    WriteKmlIconStyle(kmz);
    EXPECT_EQ(kmz.Text(),
              "\t\t<Style id=\"QnlIconStyle\">\n\t\t\t<IconStyle>\n\t\t\t\t<scale>1.0</scale>\n"
              "\t\t\t\t<heading>0.0</heading>\n\t\t\t\t<Icon>\n\t\t\t\t\t<href>Images/qnl.png</href>\n"
              "\t\t\t\t\t<refreshInterval>0.0</refreshInterval>\n"
              "\t\t\t\t\t<viewRefreshTime>0.0</viewRefreshTime>\n"
              "\t\t\t\t\t<viewBoundScale>0.0</viewBoundScale>\n\t\t\t\t</Icon>\n\t\t\t</IconStyle>\n"
              "\t\t\t<LabelStyle>\n\t\t\t\t<color>7fffaaff</color>\n\t\t\t\t<scale>1.0</scale>\n"
              "\t\t\t</LabelStyle>\n\t\t</Style>\n");
    // Text gives access to the writer's own buffer; emptying it leaves only the folder block for
    // the second comparison.
    kmz.Text().clear();
    KmlRasterFolder folder;
    folder.name = "Fuel Model";
    folder.visible = true;
    folder.pictureMember = "Images/FuelModel.png";
    folder.legendMember = "Images/FuelModelLegend.png";
    folder.west = -117.5;
    folder.east = -117.25;
    folder.south = 34.125;
    folder.north = 34.5;
    folder.legendWidth = 120;
    folder.legendHeight = 80;
    WriteKmlRasterFolder(kmz, folder);
    EXPECT_EQ(
        kmz.Text(),
        "\t\t\t<Folder targetId=\"Fuel Model\" id=\"Fuel Model\">\n\t\t\t\t<name>Fuel Model</name>\n"
        "\t\t\t\t<visibility>1</visibility>\n\t\t\t\t<GroundOverlay>\n\t\t\t\t\t<name>Fuel Model</name>\n"
        "\t\t\t\t\t<visibility>1</visibility>\n\t\t\t\t\t<color>afffffff</color>\n"
        "\t\t\t\t\t<drawOrder>-1</drawOrder>\n\t\t\t\t\t<Icon>\n\t\t\t\t\t\t<href>Images/FuelModel.png</"
        "href>\n"
        "\t\t\t\t\t\t<refreshInterval>0.0</refreshInterval>\n\t\t\t\t\t\t<viewRefreshTime>0.0</"
        "viewRefreshTime>\n"
        "\t\t\t\t\t\t<viewBoundScale>1.0</viewBoundScale>\n\t\t\t\t\t</Icon>\n"
        "\t\t\t\t\t<altitude>0.0</altitude>\n\t\t\t\t\t<LatLonBox>\n\t\t\t\t\t\t<north>34.5000</north>\n"
        "\t\t\t\t\t\t<south>34.1250</south>\n\t\t\t\t\t\t<east>-117.2500</east>\n"
        "\t\t\t\t\t\t<west>-117.5000</west>\n\t\t\t\t\t</LatLonBox>\n\t\t\t\t</GroundOverlay>\n"
        "\t\t\t\t<ScreenOverlay>\n\t\t\t\t\t<name>Fuel Model Legend</name>\n"
        "\t\t\t\t\t<visibility>1</visibility>\n\t\t\t\t\t<drawOrder>0</drawOrder>\n\t\t\t\t\t<Icon>\n"
        "\t\t\t\t\t\t<href>Images/FuelModelLegend.png</href>\n\t\t\t\t\t\t<refreshInterval>0.0</"
        "refreshInterval>\n"
        "\t\t\t\t\t\t<viewRefreshTime>0.0</viewRefreshTime>\n\t\t\t\t\t\t<viewBoundScale>0.0</"
        "viewBoundScale>\n"
        "\t\t\t\t\t</Icon>\n"
        "\t\t\t\t\t<overlayXY yunits=\"fraction\" xunits=\"fraction\" y=\"1.0\" x=\"0.0\"/>\n"
        "\t\t\t\t\t<screenXY yunits=\"fraction\" xunits=\"fraction\" y=\"1.0\" x=\"0.0\"/>\n"
        "\t\t\t\t\t<size yunits=\"pixels\" xunits=\"pixels\" y=\"80.000000\" x=\"120.000000\"/>\n"
        "\t\t\t\t\t<rotation>0.0</rotation>\n\t\t\t\t</ScreenOverlay>\n\t\t\t</Folder>\n");
}

TEST(KmzText, DensifyingDividesOnlyLongerSegments) {
    // Only the points between the ends come back. 75 / 30 = 2.5 is rounded up to 3 pieces of 25,
    // which gives the two inner points 25 and 50; a segment of one piece has none.
    const auto two = DensifySegment(0, 0, 75, 0, 30); // 2.5 steps
    ASSERT_EQ(two.size(), 2u);
    EXPECT_DOUBLE_EQ(two[0].first, 25);
    EXPECT_DOUBLE_EQ(two[1].first, 50);
    EXPECT_TRUE(DensifySegment(0, 0, 30, 0, 30).empty()); // exactly one step
    EXPECT_TRUE(DensifySegment(0, 0, 10, 0, 0).empty());  // no step
    // A vertex far away in a file: the pieces are bounded, and a NaN length gives none.
    EXPECT_EQ(DensifySegment(0, 0, 1e300, 0, 30).size(), static_cast<size_t>(MaxSegmentPieces) - 1);
    EXPECT_TRUE(DensifySegment(0, 0, std::nan(""), 0, 30).empty());
}

TEST(KmzText, WindVectorSpacing) {
    // e = sqrt(R w C w) / 100.
    const struct {
        // side serves as both the row and the column count, so the formula reduces to side * w /
        // 100. That gives 45, 301, 4000 and 20 for the four cases, while the expected spacings are
        // 60, 300, 3000 and 200: the function settles on other values than the raw result, and in
        // the last case on the cell width.
        int side;
        double w, expected;
    } cases[] = {{150, 30, 60}, {1003, 30.01, 300}, {4000, 100, 3000}, {10, 200, 200}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GetWindVectorSpacing(c.side, c.side, c.w), c.expected) << c.side << " " << c.w;
    EXPECT_NEAR(std::sqrt(1003.0 * 30.01 * 1003.0 * 30.01 / 10000), 301, 0.1);
}

TEST(KmzText, ArrowsSquaresAndSkippedRecords) {
    CWindVectorTheme wind;
    CWVLegendData legend;
    legend.InsertClass(CWVLegendEntry(0, 0x0000FF));
    legend.InsertClass(CWVLegendEntry(10, 0x00FF00));
    legend.InsertClass(CWVLegendEntry(20, 0xFF0000));
    WindArrowGeometry arrow;
    // The record holds x, y, direction and value. A value of 0 turns the arrow into a square
    // reaching 5 from the centre at a spacing of 80, with the fifth point repeating the first to
    // close it.
    ASSERT_TRUE(MakeWindArrow(wind, legend, 100, 100, 80, {0, 0, 90, 0}, arrow));
    EXPECT_TRUE(arrow.square);
    EXPECT_DOUBLE_EQ(arrow.x[0], 95);
    EXPECT_DOUBLE_EQ(arrow.y[0], 105);
    EXPECT_DOUBLE_EQ(arrow.x[4], arrow.x[0]);
    // A north wind (from 0) points south: tip below the centre, tail above.
    ASSERT_TRUE(MakeWindArrow(wind, legend, 100, 100, 80, {0, 0, 0, 15}, arrow));
    EXPECT_FALSE(arrow.square);
    // 15 lies above the break at 10 and below the one at 20, hence class 2.
    EXPECT_EQ(arrow.classIndex, 2);
    // For index 2 of three classes the 2 * 0.67 / 2 term is at its largest, so L = 80 * (0.67 +
    // 0.33) * 0.5 = 40: half the spacing to each side of the centre.
    const double L = 80 * ((2 * 0.67 / 2 + 0.33) * 0.5);
    EXPECT_NEAR(arrow.x[1], 100, 1e-9);
    EXPECT_NEAR(arrow.y[1], 100 - L, 1e-9);
    EXPECT_NEAR(arrow.y[4], 100 + L, 1e-9);
    EXPECT_FALSE(MakeWindArrow(wind, legend, 0, 0, 80, {0, 0, 0, -1}, arrow));
    // Spotting vectors: a zero distance gives no placemark; the tip lies v map units toward d.
    wind.SpotFlag = true;
    EXPECT_FALSE(MakeWindArrow(wind, legend, 0, 0, 80, {0, 0, 90, 0}, arrow));
    // Here the tip is reckoned from the record's own position and not from the centre passed in:
    // 10 + 50 = 60 with direction 90, y staying at 20.
    ASSERT_TRUE(MakeWindArrow(wind, legend, 0, 0, 80, {10, 20, 90, 50}, arrow));
    EXPECT_NEAR(arrow.x[1], 60, 1e-9);
    EXPECT_NEAR(arrow.y[1], 20, 1e-9);
    // One class: a middle length rather than a division by zero.
    CWVLegendData single;
    single.InsertClass(CWVLegendEntry(0, 0));
    wind.SpotFlag = false;
    ASSERT_TRUE(MakeWindArrow(wind, single, 0, 0, 80, {0, 0, 0, 5}, arrow));
    EXPECT_NEAR(arrow.y[4], 40, 1e-9);
}

TEST(KmzText, WindVectorFolderDescriptions) {
    CWindVectorTheme wind;
    wind.Name = "Wind";
    wind.West = 0;
    wind.East = 60;
    wind.South = 0;
    wind.North = 60;
    wind.Rows = wind.Cols = 2;
    wind.Gridded = true;
    wind.Grid = {{{15, 15, 90, 0.5f}, {45, 15, 90, 12.7f}}, {{15, 45, 90, 0}, {45, 45, 90, -1}}};
    CWVLegendData legend;
    legend.InsertClass(CWVLegendEntry(0, 0x0000FF));
    legend.InsertClass(CWVLegendEntry(10, 0x00FF00));
    // Spacing 60 on cells of 30: one arrow from row 0, column 0.
    KmlTransform transform;
    ASSERT_EQ(transform.Create(
                  "PROJCS[\"WGS 84 / UTM zone 11N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID["
                  "\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\","
                  "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_"
                  "origin\",0],PARAMETER[\"central_meridian\",-117],PARAMETER[\"scale_factor\",0.9996],"
                  "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]"),
              0);
    const std::string path = (std::filesystem::temp_directory_path() / "kmz_wind_test.kmz").string();
    // One decimal is kept for 0.5, 12.7 is cut to 12 and not rounded to 13, and a value of 0 has
    // no description at all: the expected text runs from the coordinates straight to the end of
    // the placemark.
    const struct {
        float value;
        const char* description;
    } cases[] = {{0.5f, "<description>Speed: 0.5, Direction: 90</description>"},
                 {12.7f, "<description>Speed: 12, Direction: 90</description>"},
                 {0.0f, "</coordinates>\n\t\t\t\t</LineString>\n</Placemark>\n"}};
    for (const auto& c : cases) {
        wind.Grid[0][0].value = c.value;
        PlainKmzPainter painter;
        KmzWriter kmz(painter);
        ASSERT_TRUE(kmz.Create(path));
        ASSERT_TRUE(
            WriteKmlWindVectorFolder(kmz, wind, legend, transform, "WindVectorStyle", "Wind Vectors", {}));
        EXPECT_NE(kmz.Text().find(c.description), std::string::npos) << kmz.Text();
        // The second search begins one character past the first hit, so finding nothing means
        // there is no second placemark. The check above it makes sure the folder is not empty.
        EXPECT_EQ(kmz.Text().find("<Placemark>", kmz.Text().find("<Placemark>") + 1), std::string::npos);
        kmz.Discard();
    }
    // The period ends one minute before the given hour, as an hhmm number: 18 gives 17:59, written
    // 1759.
    EXPECT_EQ(BurnPeriodEndText(24), 2359);
    EXPECT_EQ(BurnPeriodEndText(18), 1759);
}

TEST(KmzText, FireSizeRows) {
    // The record numbered -1 must be left out. Counted in, its 99 would be the largest fire and
    // lift the average from 110 / 10 = 11 to 209 / 11 = 19.
    std::string list = "FIRE_NUM, XStart, YStart, FireSize Acres, FireSize Ha\r\n-1, 0, 0, 99, 40\r\n";
    for (int i = 1; i <= 10; ++i)
        list += std::to_string(i) + ", 100.0, 200.0, " + std::to_string(2 * i) + ".0, 1.0\r\n";
    const std::string rows = FireSizeRows(list);
    // The ten sizes are 2, 4 and so on to 20. In rising order the 90th percentile is the entry at
    // zero-based index 10 * 0.9 = 9, which is 20, and the 50th the one at index 5, which is 12.
    const char* expected[] = {"90th Percentile</B></td><td>20<", "70th Percentile</B></td><td>16<",
                              "50th Percentile</B></td><td>12<", "30th Percentile</B></td><td>8<",
                              "10th Percentile</B></td><td>4<",  "Largest Fire</B></td><td>20<",
                              "Average Size</B></td><td>11<"};
    // Each search starts where the last one hit, so the rows must also appear in this order.
    size_t at = 0;
    for (const char* text : expected) {
        const size_t found = rows.find(text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    EXPECT_EQ(FireSizeRows("FIRE_NUM, XStart\r\n"), "");
}

} // namespace

// Crown fire activity is labelled by class name; every name ends before its colour box.
TEST(KmzText, LegendNamesLeaveRoomForTheColourBoxes) {
    ScopedThemeFolder folder;
    constexpr int CrownFireActivity = 15;
    auto theme = MakeGrid(2, 2, {0, 1, 2, 3}, -9999.0f, CrownFireActivity);
    CThemeLegendData legend;
    legend.SetUniqueValues(1);
    legend.InsertClass(CLegendEntry(-9999.0f, 0xFFFFFF));
    for (int i = 0; i <= 3; ++i)
        legend.InsertClass(CLegendEntry(static_cast<float>(i), 0x0000FFu * static_cast<uint32_t>(i + 1)));
    legend.SetMax(3);
    RecordingKmzPainter painter;
    KmzPicture picture;
    ASSERT_TRUE(MakeThemeLegendImage(painter, picture, *theme, legend, CellRect{0, 0, 1, 1}));
    // Ends as the left edge of the last rectangle drawn; the -1 it starts from makes the check
    // below fail when none was drawn.
    double boxLeft = -1;
    for (const auto& op : painter.canvas.ops)
        if (op.kind == "Rectangle")
            boxLeft = op.points.at(0).x;
    ASSERT_GT(boxLeft, 0);
    int labels = 0;
    for (const auto& op : painter.canvas.ops) {
        if (op.kind != "Text" || op.points.at(0).x != 5)
            continue;
        int w = 0, h = 0;
        // Measured by the same painter the legend image was made with, so 5 + w is the right edge
        // of the name.
        painter.TextExtent(op.text, 8, false, w, h);
        EXPECT_LT(5 + w, boxLeft) << op.text;
        ++labels;
    }
    // Without the count the loop would also pass with no names found.
    EXPECT_EQ(labels, 5); // "No Data" and the four classes
}
