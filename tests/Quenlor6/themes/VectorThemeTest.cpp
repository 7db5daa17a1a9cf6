/*
 * Tests the vector overlay theme: building it from run results, choosing perimeters, measuring
 * areas, drawing, and the trip through shapefiles and binary files. Perimeter themes share one
 * path: SelectPerimetersToDraw fills DrawList from DisplayMode and StepMultiple, and both drawing
 * and shapefile export then work from that list, so a test must select before it draws or saves.
 * Drawing is checked through the operations a recording canvas keeps. File tests work in a
 * temporary folder of their own, and those that save also record the messages the user would see.
 */
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/ShapeSupport.h"

#include "OverlayTestSupport.h"
#include "ThemeTestSupport.h"

#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// One closed ring of five points, the first repeated at the end, running clockwise from the lower
// left corner.
FirePerimeterLines Square(float x0, float y0, float side) {
    return {{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}}};
}

// A perimeter theme of four shapes with elapsed minutes 0, 60, 120, 180.
void MakePerimeterTheme(CVectorTheme& theme) {
    // The squares are nested and grow with the index, so shape 3 is both the last and the largest.
    // The arrays set below run parallel to the shapes, one entry for each.
    theme.CreateFromPerimeters(
        "p", {Square(0, 0, 100), Square(0, 0, 200), Square(0, 0, 300), Square(0, 0, 400)}, {}, 30);
    theme.PerimeterFlag = 1;
    theme.ElapsedMinutes = {0, 60, 120, 180};
    theme.Month = {7, 7, 7, 7};
    theme.Day = {1, 1, 1, 2};
    // The last shape falls at 14:00 on the next day although its elapsed time is only 180 minutes;
    // the burn period case needs a second date to match.
    theme.Hour = {1300, 1400, 1500, 1400};
    theme.FireType = {1, 1, 3, 1};
    // Must come after FireType is set, because type 3 marks a barrier and a barrier gets an area
    // of 0.
    theme.ComputePerimeterAcres();
}

// Stands in for a spot of a run. It shares no base class with the real ones: the creators need
// only these getters. Braces fill it in the order launch x, launch y, landing x, landing y, launch
// time, landing time.
struct FakeSpot {
    double lx, ly, dx, dy, lt, dt;
    double GetLaunchX() const { return lx; }
    double GetLaunchY() const { return ly; }
    double GetLandX() const { return dx; }
    double GetLandY() const { return dy; }
    double GetLaunchTime() const { return lt; }
    double GetLandTime() const { return dt; }
};
struct FakeSpots {
    std::vector<FakeSpot> spots;
    int GetNumSpots() const { return static_cast<int>(spots.size()); }
    // The pointer refers into the vector and holds only while the vector is not changed; the index
    // is not checked.
    const FakeSpot* GetSpot(int i) const { return &spots[static_cast<size_t>(i)]; }
};

} // namespace

TEST(VectorTheme, StartsFromTheGivenStyle) {
    VectorThemeStyle style;
    style.LineColor = 0x123456;
    style.PointWidth = 7;
    CVectorTheme theme(style);
    EXPECT_EQ(theme.LineColor, 0x123456u);
    EXPECT_EQ(theme.PointWidth, 7);
    EXPECT_EQ(theme.Visible, 1);
    EXPECT_EQ(theme.DisplayMode, 0);
    EXPECT_EQ(theme.StepMultiple, 1);
}

TEST(VectorTheme, CreatorsFromRunResults) {
    CVectorTheme paths;
    ASSERT_EQ(
        paths.CreateFromPaths("Major Paths", 10, 0, 0, 10, {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}, {5, 5}}}), 1);
    EXPECT_EQ(paths.ShapeType, 3);
    ASSERT_EQ(paths.GetShapeCount(), 2);
    // Z carries the one-based number of the line, repeated for each of its vertices.
    EXPECT_EQ(paths.Shapes[1]->Z, (std::vector<double>{2, 2, 2}));
    // The bounds are the ones passed in: East is 10 although no vertex lies beyond x = 5.
    EXPECT_EQ(paths.East, 10);

    FakeSpots spots{{{0, 0, 30, 40, 1, 2}, {5, 5, -10, 90, 3, 4}}};
    CVectorTheme embers;
    ASSERT_EQ(embers.CreateFromMTTSpots("Ember Landings", spots), 1);
    EXPECT_EQ(embers.EmberLandingFlag, 1);
    EXPECT_EQ(embers.ShapeType, 1);
    ASSERT_EQ(embers.GetShapeCount(), 2);
    // The points sit where the embers land, not where they start, and the bounds cover the
    // landings alone: South is 40 although the launches lie at y = 0 and y = 5.
    EXPECT_EQ(embers.Shapes[1]->X[0], -10);
    EXPECT_EQ(embers.Shapes[1]->Z[0], 2);
    EXPECT_EQ(embers.West, -10);
    EXPECT_EQ(embers.East, 30);
    EXPECT_EQ(embers.North, 90);
    EXPECT_EQ(embers.South, 40);
    EXPECT_EQ(embers.EmberLandings[0].LandY, 40);
}

TEST(VectorTheme, PerimetersSeparateTouchingVertices) {
    // Vertex 1 equals vertex 3: it is pulled back along its axis-parallel incoming segment.
    FirePerimeterLines fire = {{{0, 0}, {10, 0}, {10, 10}, {10, 0}, {20, 0}}, {{1, 1}, {1, 1}}};
    CVectorTheme theme;
    // The first fire has no lines and adds no shape, so both shapes belong to fire index 1. This
    // keeps the fire index apart from the shape index in the checks below.
    std::vector<VectorThemePoint> records(2);
    records[1].FireNumber = 1;
    theme.CreateFromPerimeters("MTT Perimeters", {{}, fire}, records, 30);
    ASSERT_EQ(theme.GetShapeCount(), 2);
    const VectorShape& line = *theme.Shapes[0];
    EXPECT_DOUBLE_EQ(line.X[1], 10 - 0.3); // P.y == Q.y and P.x < Q.x
    EXPECT_DOUBLE_EQ(line.Y[1], 0);
    EXPECT_EQ(line.X[3], 10);                                   // later vertex stays
    EXPECT_EQ(theme.Shapes[1]->X, (std::vector<double>{1, 1})); // two points: never changed
    EXPECT_EQ(theme.ShapeFireIndex, (std::vector<int32_t>{1, 1}));
    // The first shape already has a Z of 2: for perimeters Z counts the fires from one, not the
    // shapes.
    EXPECT_EQ(line.Z[0], 2);
    EXPECT_EQ(theme.FireRecords.size(), 2u);
    EXPECT_EQ(theme.West, 0);
    EXPECT_EQ(theme.East, 20);
}

TEST(VectorTheme, PerimeterSelectionByDisplayMode) {
    CVectorTheme theme;
    MakePerimeterTheme(theme);
    const std::vector<VectorBurnPeriod> periods = {{7, 1, 10, 14}, {7, 2, 10, 14}};
    struct Case {
        int mode;
        int multiple;
        double step;
        std::vector<int32_t> expected;
    };
    // The expected lists run from the last shape to the first. With a multiple of 2 and a step of
    // 60 the interval is 120 minutes, which picks 0 and 120, and 180 joins as the final perimeter.
    // Mode 2 takes the perimeters at the end hour of a burn period: shape 0 at 13:00 lies inside
    // 10 to 14 but is not chosen, shape 1 at 14:00 is. Mode 3 keeps the final perimeter alone, and
    // an unknown mode selects nothing.
    const Case cases[] = {
        {0, 1, 60, {3, 2, 1, 0}},   {1, 2, 60, {3, 2, 0}}, // 0 and 120, and the final perimeter
        {1, 1, 0.25, {3, 2, 1, 0}}, // a step product below 1 minute counts every minute
        {2, 1, 60, {3, 1}},         {3, 1, 60, {3}},       {7, 1, 60, {}},
    };
    for (const Case& c : cases) {
        theme.DisplayMode = c.mode;
        theme.StepMultiple = c.multiple;
        theme.SelectPerimetersToDraw(c.step, periods);
        EXPECT_EQ(theme.DrawList, c.expected) << "mode " << c.mode;
    }
}

TEST(VectorTheme, AreasInAcres) {
    CVectorTheme theme;
    MakePerimeterTheme(theme);
    EXPECT_NEAR(theme.Acres[0], 100 * 100 * SquareMetresToAcres, 1e-9);
    EXPECT_EQ(theme.Acres[2], 0); // a barrier has no area

    // One polygon with a hole: the outer area less the hole.
    CVectorTheme holed;
    holed.ShapeType = 5;
    auto shape = std::make_unique<VectorShape>();
    shape->Type = 5;
    // Part 0 covers vertices 0 to 4 and part 1 starts at vertex 5. The outer ring runs clockwise
    // and the hole counter-clockwise, as shapefiles store them, leaving 10000 - 100 = 9900 square
    // metres.
    shape->PartStarts = {0, 5};
    shape->X = {0, 0, 100, 100, 0, 10, 20, 20, 10, 10};
    shape->Y = {0, 100, 100, 0, 0, 10, 10, 20, 20, 10};
    holed.Shapes.push_back(std::move(shape));
    EXPECT_NEAR(holed.GetPolygonAreaAcres(), (10000 - 100) * SquareMetresToAcres, 1e-9);

    CVectorTheme lines;
    lines.CreateFromPaths("l", 1, 0, 0, 1, {{{0, 0}, {1, 1}, {1, 0}}});
    // Three vertices that would enclose a triangle still have no area, since the theme holds lines
    // and not polygons.
    EXPECT_EQ(lines.GetPolygonAreaAcres(), 0);
    // The vertex (1, 1) lies exactly on the corner of this rectangle, so the edges count as
    // inside.
    EXPECT_TRUE(lines.HasVertexInRect(1, 2, 1, 2));
    EXPECT_FALSE(lines.HasVertexInRect(2, 3, 2, 3));
}

TEST(VectorTheme, DrawsPointSymbolsRingsAndDashes) {
    const OverlayRect rect{0, 0, 99, 99}; // world 0..100 maps one unit to one pixel
    // Each call draws on a new canvas, so the returned operations come from this one draw and not
    // from earlier ones.
    auto drawn = [&](CVectorTheme& theme) {
        RecordingCanvas canvas(100, 100);
        theme.Draw(canvas, 0, 100, 100, 0, rect);
        return canvas.ops;
    };
    CVectorTheme points;
    FakeSpots spots{{{0, 0, 50, 50, 0, 0}}};
    points.CreateFromMTTSpots("s", spots);
    points.PointWidth = 3;
    points.PointShape = 0;
    auto ops = drawn(points);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, "Ellipse");
    EXPECT_EQ(ops[0].points[1].x, 3); // radius w
    points.PointShape = 1;
    ops = drawn(points);
    ASSERT_EQ(ops[0].kind, "Polygon");
    EXPECT_EQ(ops[0].points[0].y, 49); // apex 1 pixel above
    EXPECT_EQ(ops[0].points[1].x, 49);
    EXPECT_EQ(ops[0].points[2].x, 52);
    points.PointShape = 2;
    ops = drawn(points);
    ASSERT_EQ(ops[0].kind, "Rectangle");
    // The spot maps to pixel 50, 50. A width of 3 gives 49 to 52 with 52 left out, so pixels 49,
    // 50 and 51 are covered, centred on the spot.
    EXPECT_EQ(ops[0].points[0].x, 49);
    EXPECT_EQ(ops[0].points[1].x, 52); // right edge excluded
    EXPECT_EQ(ops[0].pen.style, 5);
    points.PointShape = 3;
    // A point shape outside 0 to 2 draws nothing instead of falling back to another symbol.
    EXPECT_TRUE(drawn(points).empty());

    // An open ring gets its closing segment; a closed one does not.
    CVectorTheme polygons;
    polygons.ShapeType = 5;
    auto open = std::make_unique<VectorShape>();
    open->Type = 5;
    open->PartStarts = {0};
    open->X = {10, 10, 20};
    open->Y = {90, 80, 80};
    polygons.Shapes.push_back(std::move(open));
    polygons.PolygonColor = 0xFF;
    polygons.PolygonWidth = 2;
    ops = drawn(polygons);
    ASSERT_EQ(ops.size(), 1u);
    // Three stored vertices become four drawn ones, the last equal to the first. World y = 90
    // appears as pixel 10 because pixel rows count down from the north edge.
    EXPECT_EQ(ops[0].points.size(), 4u);
    EXPECT_EQ(ops[0].points.back().x, 10);
    EXPECT_EQ(ops[0].points.back().y, 10);
    EXPECT_EQ(ops[0].pen.colour, 0xFFu);
    EXPECT_EQ(ops[0].pen.width, 2);
    polygons.Shapes[0]->X.push_back(10);
    polygons.Shapes[0]->Y.push_back(90);
    // The ring is now closed in the data and still has four points, not five: the closing segment
    // is added only when the ends differ.
    EXPECT_EQ(drawn(polygons)[0].points.size(), 4u);

    CVectorTheme dashed;
    dashed.CreateFromPaths("d", 100, 0, 0, 100, {{{0, 50}, {20, 50}}});
    dashed.LineStyle = 1;
    dashed.LineWidth = 2;
    // The dashed line, 20 pixels long, reaches the canvas as three separate operations and not as
    // one styled line.
    EXPECT_EQ(drawn(dashed).size(), 3u);

    dashed.Visible = 0;
    EXPECT_TRUE(drawn(dashed).empty());
    CVectorTheme perimeters;
    MakePerimeterTheme(perimeters);
    // A perimeter theme draws what DrawList names and nothing else, so until
    // SelectPerimetersToDraw has run the four shapes stay off the canvas.
    EXPECT_TRUE(drawn(perimeters).empty()); // empty draw list
    perimeters.DisplayMode = 3;
    perimeters.SelectPerimetersToDraw(60, {});
    EXPECT_EQ(drawn(perimeters).size(), 1u);
}

TEST(ShapeSupport, AttributeTableAndTitle) {
    // Only an extension at the end of the file name is replaced. The .shp inside the folder name
    // must survive, and in /a.b/c the dot belongs to the folder, so the name gets .dbf appended.
    EXPECT_EQ(AttributeTablePath("/data.shp/fires.shp"), "/data.shp/fires.dbf");
    EXPECT_EQ(AttributeTablePath("/a/B.SHP"), "/a/B.dbf");
    EXPECT_EQ(AttributeTablePath("/a/b"), "/a/b.dbf");
    // Every part takes the name shapelib gives the .shp: the file name without its extension.
    EXPECT_EQ(AttributeTablePath("/a/effects2.tif"), "/a/effects2.dbf");
    EXPECT_EQ(AttributeTablePath("/a.b/c"), "/a.b/c.dbf");
    EXPECT_EQ(ShapefileBasePath("/a/roads.v2.shp"), "/a/roads.v2");
    EXPECT_EQ(ShapefileBasePath("/a/effects2.tif"), "/a/effects2");
    // Backslashes separate folders too, whatever platform the test runs on, and only the last
    // extension goes: roads.v2 keeps its own dot.
    EXPECT_EQ(FileTitleFromPath("C:\\maps\\roads.v2.shp"), "roads.v2");
    EXPECT_EQ(FileTitleFromPath("/maps/roads"), "roads");
    // The text "null" in brackets stands for no projection just as an empty string does; neither
    // may lead to a reprojection.
    EXPECT_FALSE(HasLandscapeProjection("[\"null\"]"));
    EXPECT_FALSE(HasLandscapeProjection(""));
}

TEST(VectorThemeFiles, ShapefileInAnotherProjectionIsReprojected) {
    ScopedThemeFolder folder;
    const std::string utm = WktOf(32611);
    const std::string shp = folder.File("roads.shp");
    // Longitude and latitude in degrees, matching the EPSG:4326 .prj written next, while the
    // landscape is in UTM zone 11 north.
    WriteShapes(shp, SHPT_ARC, {{{-117.5, 34.0}, {-117.4, 34.1}}, {{-117.45, 34.05}, {-117.3, 34.2}}});
    WritePrj(folder.File("roads.prj"), WktOf(4326));

    CVectorTheme theme;
    ASSERT_EQ(theme.LoadShapefile(shp, utm, true), 1);
    EXPECT_EQ(theme.Name, "roads");
    EXPECT_TRUE(theme.IsHoldingFile());
    ASSERT_EQ(theme.GetShapeCount(), 2);

    OGRSpatialReference from, to;
    from.importFromEPSG(4326);
    to.importFromEPSG(32611);
    // GDAL 3 otherwise takes EPSG:4326 coordinates as latitude first. The points here are x =
    // longitude, y = latitude, so without this the expected values would be wrong.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&from, &to));
    double x = -117.5, y = 34.0;
    // Transform overwrites x and y in place; from here on they hold the expected metres.
    ct->Transform(1, &x, &y);
    EXPECT_NEAR(theme.Shapes[0]->X[0], x, 1e-6);
    EXPECT_NEAR(theme.Shapes[0]->Y[0], y, 1e-6);
    // Longitude -117.5 lies about 46 km west of the zone's central meridian at easting 500000, so
    // the result is near 454000; a value left in degrees would be about -117.
    EXPECT_GT(theme.Shapes[0]->X[0], 300000); // metres now
    // The box of each shape has to follow its converted vertices; one kept from the file would
    // still be in degrees.
    EXPECT_NEAR(theme.Shapes[0]->MinX, std::min(theme.Shapes[0]->X[0], theme.Shapes[0]->X[1]), 1e-9);
    // Bounds: the transformed corners of the file's box.
    double ex = -117.3, ny = 34.2;
    ct->Transform(1, &ex, &ny);
    EXPECT_NEAR(theme.East, ex, 1e-6);
    EXPECT_NEAR(theme.North, ny, 1e-6);

    // The same .prj text as the landscape: used as stored. No landscape projection: no .prj read.
    WritePrj(folder.File("roads.prj"), utm);
    CVectorTheme same;
    ASSERT_EQ(same.LoadShapefile(shp, utm, true), 1);
    // The coordinates are degrees although the .prj claims UTM. Unchanged values show that equal
    // projection texts skip the conversion.
    EXPECT_EQ(same.Shapes[0]->X[0], -117.5);
    CVectorTheme none;
    WritePrj(folder.File("roads.prj"), WktOf(4326));
    ASSERT_EQ(none.LoadShapefile(shp, "[\"null\"]", true), 1);
    EXPECT_EQ(none.Shapes[0]->X[0], -117.5);

    CVectorTheme missing;
    EXPECT_EQ(missing.LoadShapefile(folder.File("nothing.shp"), utm, true), 0);
    // The name is taken from the path even when the load fails.
    EXPECT_EQ(missing.Name, "nothing");

    // An index declaring far more records than it holds is refused before anything is allocated.
    {
        // Opened for reading and writing so that the rest of the index is kept; writing alone
        // would truncate it. The block closes the stream before the next load.
        std::fstream shx(folder.File("roads.shx"), std::ios::in | std::ios::out | std::ios::binary);
        // Bytes 24 to 27 of a shapefile header hold the file length in 16-bit words, high byte
        // first. 0x1a000000 words are 872415232 bytes, which at 8 bytes for each index entry would
        // mean about 109 million records.
        shx.seekp(24);
        const char huge[4] = {0x1a, 0x00, 0x00, 0x00};
        shx.write(huge, 4);
    }
    CVectorTheme damaged;
    EXPECT_EQ(damaged.LoadShapefile(shp, utm, true), 0);
}

TEST(VectorThemeFiles, PerimeterShapefileAttributes) {
    ScopedThemeFolder folder;
    const std::string shp = folder.File("perims.shp");
    WriteShapes(shp, SHPT_POLYGON,
                {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, {{0, 0}, {0, 10}, {10, 10}, {0, 0}}});
    DBFHandle table = DBFCreate(folder.File("perims.dbf").c_str());
    // Written in capitals here and as Month further down: field names must be matched without
    // regard to case.
    DBFAddField(table, "MONTH", FTInteger, 2, 0);
    DBFAddField(table, "Day", FTInteger, 2, 0);
    DBFAddField(table, "Hour", FTInteger, 4, 0);
    DBFAddField(table, "Elapsed_Mi", FTDouble, 12, 2);
    DBFAddField(table, "Fire_Type", FTString, 20, 0);
    // The fire type is stored as text and read back as a number: expanding fire becomes 1 and
    // Barrier 3.
    const char* types[2] = {"expanding fire", "Barrier"};
    for (int r = 0; r < 2; ++r) {
        // Row r describes shape r, and the column numbers follow the order in which the fields
        // were added.
        DBFWriteIntegerAttribute(table, r, 0, 8);
        DBFWriteIntegerAttribute(table, r, 1, 3 + r);
        DBFWriteIntegerAttribute(table, r, 2, 1400);
        DBFWriteDoubleAttribute(table, r, 3, 60.0 * r);
        DBFWriteStringAttribute(table, r, 4, types[r]);
    }
    // Closing writes out the last record and the header, so it must come before the theme opens
    // the table.
    DBFClose(table);

    CVectorTheme theme;
    ASSERT_EQ(theme.LoadPerimeterShapefile(shp, "", true), 1);
    ASSERT_EQ(theme.PerimeterFlag, 1);
    EXPECT_EQ(theme.Month, (std::vector<int32_t>{8, 8}));
    EXPECT_EQ(theme.Day, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(theme.ElapsedMinutes, (std::vector<double>{0, 60}));
    EXPECT_EQ(theme.FireType, (std::vector<int32_t>{1, 3}));
    EXPECT_NEAR(theme.Acres[0], 10000 * SquareMetresToAcres, 1e-9);
    // The second ring does enclose area, but its row says Barrier, and that sets the acres to 0.
    EXPECT_EQ(theme.Acres[1], 0);

    // A "Month" of double type does not count: the shapes stay, shown as a plain polygon theme.
    DBFHandle wrong = DBFCreate(folder.File("perims.dbf").c_str());
    DBFAddField(wrong, "Month", FTDouble, 8, 2);
    DBFAddField(wrong, "Day", FTInteger, 2, 0);
    DBFAddField(wrong, "Hour", FTInteger, 4, 0);
    DBFAddField(wrong, "Elapsed_Mi", FTDouble, 12, 2);
    DBFAddField(wrong, "Fire_Type", FTString, 20, 0);
    for (int r = 0; r < 2; ++r)
        DBFWriteIntegerAttribute(wrong, r, 1, 1);
    DBFClose(wrong);
    CVectorTheme plain;
    // A table that does not fit is no reason to fail: the load still returns 1, and only
    // PerimeterFlag tells the two results apart.
    ASSERT_EQ(plain.LoadPerimeterShapefile(shp, "", true), 1);
    EXPECT_EQ(plain.PerimeterFlag, 0);
    EXPECT_EQ(plain.GetShapeCount(), 2);
    EXPECT_TRUE(plain.Month.empty());
}

TEST(VectorThemeFiles, ExportsCarryTheFieldsOfTheirKind) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    const std::string projection = WktOf(32611);

    // Perimeters: only the draw list, in draw-list order.
    CVectorTheme perimeters;
    MakePerimeterTheme(perimeters);
    // Set after the helper has computed the areas, so that the hectares can be checked against a
    // round number: 10 acres are 4.04686 hectares.
    perimeters.Acres[0] = 10;
    perimeters.DisplayMode = 0;
    perimeters.SelectPerimetersToDraw(60, {});
    const std::string perimPath = folder.File("perims.shp");
    ASSERT_EQ(perimeters.SaveShapefile(perimPath, projection), 1);
    using F = std::vector<std::pair<std::string, DBFFieldType>>;
    EXPECT_EQ(ReadFields(folder.File("perims.dbf")),
              // shapelib reads integer fields of width 10 or more back as doubles
              (F{{"ENTITY", FTDouble},
                 {"Fire_Type", FTString},
                 {"Month", FTInteger},
                 {"Day", FTInteger},
                 {"Hour", FTInteger},
                 {"SimTime", FTDouble},
                 {"Acres", FTDouble},
                 {"Hectares", FTDouble}}));
    DBFHandle table = DBFOpen(folder.File("perims.dbf").c_str(), "rb");
    ASSERT_EQ(DBFGetRecordCount(table), 4);
    EXPECT_EQ(DBFReadDoubleAttribute(table, 0, 5), 180); // last shape first
    // The list is 3, 2, 1, 0, so table row 1 holds shape 2, the barrier, and row 3 holds shape 0
    // with its 10 acres.
    EXPECT_STREQ(DBFReadStringAttribute(table, 1, 1), "Barrier");
    EXPECT_EQ(DBFReadDoubleAttribute(table, 1, 6), 0);
    EXPECT_NEAR(DBFReadDoubleAttribute(table, 3, 7), 4.04686, 1e-4);
    DBFClose(table);
    EXPECT_TRUE(std::filesystem::exists(folder.File("perims.prj")));

    // Spots: distances of launch to landing.
    FakeSpots spots{{{0, 0, 30, 40, 1, 2}}};
    CVectorTheme spotTheme;
    spotTheme.CreateFromVantrelSpots("spots", spots);
    ASSERT_EQ(spotTheme.SaveShapefile(folder.File("spots.shp"), ""), 1);
    table = DBFOpen(folder.File("spots.dbf").c_str(), "rb");
    ASSERT_EQ(DBFGetFieldCount(table), 9);
    // Launch (0, 0) and landing (30, 40) are 50 metres apart; the next column gives the same
    // distance in feet.
    EXPECT_EQ(DBFReadDoubleAttribute(table, 0, 7), 50);
    EXPECT_NEAR(DBFReadDoubleAttribute(table, 0, 8), 164.042, 1e-3);
    DBFClose(table);
    EXPECT_FALSE(std::filesystem::exists(folder.File("spots.prj"))); // empty projection

    // Random-ignition perimeters carry their fire numbers; others get the record number.
    CVectorTheme fires;
    std::vector<VectorThemePoint> records(2);
    // The first fire is empty, so the file gets a single record, and that record belongs to the
    // second fire.
    fires.CreateFromPerimeters("fires", {{}, Square(0, 0, 5)}, records, 30);
    ASSERT_EQ(fires.SaveShapefile(folder.File("fires.shp"), "(null)"), 1);
    EXPECT_EQ(ReadFields(folder.File("fires.dbf")), (F{{"FIRE_NUM", FTDouble}, {"VALUE", FTDouble}}));
    table = DBFOpen(folder.File("fires.dbf").c_str(), "rb");
    EXPECT_EQ(DBFReadDoubleAttribute(table, 0, 0), 1);
    EXPECT_EQ(DBFReadDoubleAttribute(table, 0, 1), 1);
    DBFClose(table);
    // The text "(null)" counts as no projection, like the empty string above, and no .prj is
    // written.
    EXPECT_FALSE(std::filesystem::exists(folder.File("fires.prj")));
    SHPHandle shp = SHPOpen(folder.File("fires.shp").c_str(), "rb");
    int count = 0, type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(type, SHPT_POLYGON);
    SHPClose(shp);

    // None of the successful saves may have raised a message; the two failures below are then the
    // only entries, in the order they happen.
    EXPECT_TRUE(ui->Messages().empty());
    CVectorTheme empty;
    EXPECT_EQ(empty.SaveShapefile(folder.File("empty.shp"), ""), 0);
    EXPECT_EQ(fires.SaveShapefile(folder.File("no/such/folder/x.shp"), ""), 0);
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[0], "Unable to save, no shapes present");
    EXPECT_NE(ui->Messages()[1].find("no/such/folder/x.shp"), std::string::npos);
}

// Saved under a name that does not end in .shp, the four parts still share one name, so the
// shapefile keeps its fields.
TEST(VectorThemeFiles, AllPartsTakeTheNameTheShapefileIsSavedUnder) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    CVectorTheme perimeters;
    MakePerimeterTheme(perimeters);
    perimeters.DisplayMode = 0;
    perimeters.SelectPerimetersToDraw(60, {});
    ASSERT_EQ(perimeters.SaveShapefile(folder.File("effects2.tif"), WktOf(32611)), 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"effects2.dbf", "effects2.prj", "effects2.shp", "effects2.shx"}));

    // Opened again, the shapes come with their table.
    DBFHandle table = DBFOpen(folder.File("effects2.dbf").c_str(), "rb");
    ASSERT_TRUE(table);
    EXPECT_EQ(DBFGetFieldCount(table), 8);
    EXPECT_EQ(DBFGetRecordCount(table), 4);
    DBFClose(table);
    SHPHandle shp = SHPOpen(folder.File("effects2.shp").c_str(), "rb");
    ASSERT_TRUE(shp);
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 4);
    SHPClose(shp);
    EXPECT_TRUE(ui->Messages().empty());
}

TEST(VectorThemeFiles, BinaryFileRoundTripsEveryKind) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;

    CVectorTheme perimeters;
    MakePerimeterTheme(perimeters);
    perimeters.Name = "Vantrel Perimeters";
    perimeters.PolygonColor = 0xABCDEF;
    ASSERT_EQ(perimeters.SaveBinary(folder.File("p.bin")), 1);
    CVectorTheme back;
    // The kind is set on the reading theme before the load, here and for the spots below, so that
    // the arrays of that kind are expected in the file.
    back.PerimeterFlag = 1;
    ASSERT_EQ(back.LoadBinary(folder.File("p.bin"), true), 1);
    EXPECT_EQ(back.Name, "Vantrel Perimeters");
    EXPECT_EQ(back.PolygonColor, 0xABCDEFu);
    EXPECT_EQ(back.GetShapeCount(), 4);
    EXPECT_EQ(back.Shapes[3]->X, perimeters.Shapes[3]->X);
    EXPECT_EQ(back.Hour, perimeters.Hour);
    EXPECT_EQ(back.ElapsedMinutes, perimeters.ElapsedMinutes);
    EXPECT_EQ(back.Acres, perimeters.Acres); // computed again

    FakeSpots spots{{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}};
    CVectorTheme both;
    both.CreateFromVantrelSpots("s", spots);
    // Puts both kinds of point records into one file. The numbers differ from field to field,
    // rising in one list and falling in the other, so swapped fields or swapped lists would show.
    both.EmberLandingFlag = 1;
    both.EmberLandings = {{6, 5, 4, 3, 2, 1}, {0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(both.SaveBinary(folder.File("s.bin")), 1);
    CVectorTheme spotsBack;
    spotsBack.SpotFireFlag = 1;
    spotsBack.EmberLandingFlag = 1;
    ASSERT_EQ(spotsBack.LoadBinary(folder.File("s.bin"), false), 1);
    EXPECT_EQ(spotsBack.SpotFires[1].LandTime, 12);
    EXPECT_EQ(spotsBack.EmberLandings[0].LaunchX, 6);

    // A multi-part polygon comes back as one ring through all its vertices.
    CVectorTheme fires;
    std::vector<VectorThemePoint> records(1);
    records[0] = {0, 10, 20, 5.5};
    fires.CreateFromPerimeters("f", {Square(0, 0, 10)}, records, 30);
    // Splits the ring into two parts by hand, without touching its five vertices, to show that the
    // part starts do not survive the binary file.
    fires.Shapes[0]->PartStarts = {0, 2};
    ASSERT_EQ(fires.SaveBinary(folder.File("f.bin")), 1);
    CVectorTheme firesBack;
    ASSERT_EQ(firesBack.LoadBinary(folder.File("f.bin"), true), 1);
    EXPECT_EQ(firesBack.Shapes[0]->PartCount(), 1);
    EXPECT_EQ(firesBack.Shapes[0]->VertexCount(), 5);
    ASSERT_EQ(firesBack.FireRecords.size(), 1u);
    EXPECT_EQ(firesBack.FireRecords[0].FireSizeAcres, 5.5);
    EXPECT_EQ(firesBack.ShapeFireIndex, (std::vector<int32_t>{0}));

    // Fire records without per-shape indices (read from elsewhere) still save a file that reloads.
    CVectorTheme noIndices;
    noIndices.CreateFromPerimeters("n", {Square(0, 0, 10), Square(20, 0, 10)}, records, 30);
    noIndices.ShapeFireIndex.clear();
    ASSERT_EQ(noIndices.SaveBinary(folder.File("n.bin")), 1);
    CVectorTheme noIndicesBack;
    ASSERT_EQ(noIndicesBack.LoadBinary(folder.File("n.bin"), true), 1);
    EXPECT_EQ(noIndicesBack.GetShapeCount(), 2);
    EXPECT_EQ(noIndicesBack.FireRecords.size(), 1u);
    // With the indices missing, each shape comes back assigned to fire 0, and the array again has
    // one entry for each shape.
    EXPECT_EQ(noIndicesBack.ShapeFireIndex, (std::vector<int32_t>{0, 0}));

    // A file that ends right after the shapes has no per-fire records.
    const auto full = std::filesystem::file_size(folder.File("f.bin"));
    // Takes the per-fire block off the end: 28 bytes for the one record, matching a 4-byte number
    // and three 8-byte doubles without padding, and two more values of 4 bytes.
    std::filesystem::resize_file(folder.File("f.bin"), full - 4 - 28 - 4);
    CVectorTheme shortFile;
    ASSERT_EQ(shortFile.LoadBinary(folder.File("f.bin"), true), 1);
    EXPECT_TRUE(shortFile.FireRecords.empty());
    EXPECT_EQ(shortFile.GetShapeCount(), 1);

    // Cut anywhere inside the shapes or the perimeter arrays: refused, theme unchanged.
    const auto size = std::filesystem::file_size(folder.File("p.bin"));
    // The casts give the list a single element type, which the range loop needs to deduce it. The
    // sizes reach from one missing byte down to a file that breaks off after 10.
    for (auto cut : {size - 1, size - 20, uintmax_t(40), uintmax_t(10)}) {
        // The copy from the previous pass is still there; without overwrite_existing copy_file
        // would throw from the second pass on.
        std::filesystem::copy_file(folder.File("p.bin"), folder.File("cut.bin"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(folder.File("cut.bin"), cut);
        CVectorTheme cutTheme;
        cutTheme.PerimeterFlag = 1;
        cutTheme.Name = "before";
        EXPECT_EQ(cutTheme.LoadBinary(folder.File("cut.bin"), true), 0) << cut;
        // The old name must survive a refused file, so a loader may change the theme only after
        // everything has been read and checked.
        EXPECT_EQ(cutTheme.Name, "before");
        EXPECT_EQ(cutTheme.GetShapeCount(), 0);
    }
    // A huge shape count is refused before anything is allocated.
    {
        std::FILE* f = std::fopen(folder.File("huge.bin").c_str(), "wb");
        const double bounds[4] = {};
        std::fwrite(bounds, sizeof bounds, 1, f);
        std::fputc(0, f);
        std::fputc(1, f);
        // Follows four doubles and two single bytes, which makes a file of 32 + 2 + 44 = 78 bytes.
        // The last number is the shape count, 2147483647, and the file ends right after it, with
        // no shape behind the claim.
        const int32_t fields[11] = {0, 0, 1, 0, 0, 3, 0, 0, 1, 5, 0x7FFFFFFF};
        std::fwrite(fields, sizeof fields, 1, f);
        std::fclose(f);
        CVectorTheme huge;
        EXPECT_EQ(huge.LoadBinary(folder.File("huge.bin"), true), 0);
    }
    CVectorTheme nothing;
    EXPECT_EQ(nothing.LoadBinary(folder.File("none.bin"), true), 0);
    EXPECT_EQ(perimeters.SaveBinary(folder.File("no/such/x.bin")), 0);
    // One message in all: the failed save reports the path it could not open, while the refused
    // loads and the absent file only return 0.
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "Error opening " + folder.File("no/such/x.bin"));
}
