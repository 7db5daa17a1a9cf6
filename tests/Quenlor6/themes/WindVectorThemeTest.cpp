/*
 * Exercises a vector overlay from its sources to its output. The creators turn direction and speed
 * grids, packed spot grids or run wind inputs into a Grid of WindVectorPoint rows, south row
 * first, and set the extent, range and valid count that drawing and point queries are then checked
 * against. Legends built by LegendOf supply colours, relative lengths and units, so a theme and
 * its legend are handed together to Draw, GetValueAt and SaveShapefile. Shapefile import fills the
 * Points list instead of the Grid. Throughout, -9999 marks a missing direction or value, and a
 * vector counts as valid when it has both.
 */
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "Quenlor6/themes/WVLegendData.h"

#include "OverlayTestSupport.h"
#include "ThemeTestSupport.h"

#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// With the default 2 rows and 3 columns the cells are 10 wide and start at 0, 0, so the grid spans
// 30 from west to east and 20 from south to north. Expected positions in the tests follow from
// that.
std::unique_ptr<CTheme> Constant(float value, int rows = 2, int columns = 3, float noData = -9999.0f) {
    return MakeGrid(rows, columns, std::vector<float>(static_cast<size_t>(rows * columns), value), noData, 10,
                    10.0, 0.0, 0.0);
}

// Classes go in through InsertClass, so they end up in the legend's order rather than the order of
// the list. All of them get the same colour, and tests that tell classes apart by colour must set
// their own. The theme is kept as a plain pointer and may be null where a test needs only the
// classes.
CWVLegendData LegendOf(CWindVectorTheme* theme, std::initializer_list<std::pair<float, int>> classes) {
    CWVLegendData legend;
    legend.Theme = theme;
    for (auto [value, length] : classes)
        legend.InsertClass(CWVLegendEntry(value, 0x0000FF, length));
    return legend;
}

} // namespace

TEST(WindVectorTheme, GridCreators) {
    ScopedThemeFolder folder;
    // Spread direction in radians: 0 gives 180, pi gives 360 (not wrapped).
    auto b = Constant(2), c = Constant(3);
    for (auto [radians, expected] : {std::pair{0.0f, 180}, std::pair{float(std::numbers::pi), 360}}) {
        auto direction = Constant(radians);
        CWindVectorTheme spread;
        spread.Kind = 1;
        ASSERT_EQ(spread.CreateSpreadVectors(direction.get(), b.get(), c.get()), 1);
        EXPECT_EQ(spread.Grid[0][0].direction, expected);
        // The spread value is the sum of the second and third grids, 2 + 3.
        EXPECT_EQ(spread.Grid[1][2].value, 5);
        EXPECT_TRUE(spread.SpreadFlag);
        EXPECT_TRUE(spread.Visible);
        EXPECT_EQ(spread.ValidCount, 6);
    }

    // MAXSPOT packs the distance in the whole part and radians / 10 in the fraction.
    auto spot = Constant(1234.5f);
    CWindVectorTheme spots;
    spots.Kind = 2;
    ASSERT_EQ(spots.CreateSpotVectors(spot.get()), 1);
    EXPECT_EQ(spots.Grid[0][0].value, 1234);
    // The fraction 0.5 times 10 is 5 radians, which is 286.48 degrees, and the decimals are
    // dropped.
    EXPECT_EQ(spots.Grid[0][0].direction, 286);
    EXPECT_TRUE(spots.SpotFlag);

    // Cell centres from the south; the range always includes 0.
    std::vector<float> speeds = {5, 20, 10, 7, 8, 9};
    // The values are given north row first, so 5, 20, 10 is the north row and 7, 8, 9 the south
    // row.
    auto speed = MakeGrid(2, 3, speeds, -9999.0f, 10, 10.0, 0.0, 0.0);
    // The decimals show that directions are cut, not rounded: 45.9 must come out as 45.
    auto direction = Constant(45.9f);
    CWindVectorTheme wind;
    ASSERT_EQ(wind.CreateWindVectors(direction.get(), speed.get()), 1);
    // The first centre lies half a cell from the corner: 0 + 0.5 x 10.
    EXPECT_EQ(wind.Grid[0][0].x, 5);
    EXPECT_EQ(wind.Grid[0][0].y, 5);
    EXPECT_EQ(wind.Grid[0][0].value, 7); // row 0 is the south row
    EXPECT_EQ(wind.Grid[0][0].direction, 45);
    EXPECT_EQ(wind.Minimum, 0);
    EXPECT_EQ(wind.Maximum, 20);
    EXPECT_EQ(wind.Spacing, 10);
    // Three columns of width 10 put the east edge at 30.
    EXPECT_EQ(wind.ClipEast, 30);

    // Nothing present: the grid is freed.
    auto missing = Constant(-9999);
    // The speeds are good but no cell has a direction, so no vector is complete and the creator
    // returns 0.
    CWindVectorTheme empty;
    EXPECT_EQ(empty.CreateFromGrids(missing.get(), speed.get()), 0);
    EXPECT_FALSE(empty.Gridded);
    EXPECT_TRUE(empty.Grid.empty());
    EXPECT_FALSE(empty.Visible);
}

namespace {

// The value a theme gave each vector before the grids were read by rows: the cell under the point,
// read on its own.
float CellByCell(const CTheme& t, double x, double y) {
    // Written as a negated test so that a NaN coordinate also ends up as no data. Points exactly
    // on an edge count as inside.
    if (!(x >= t.West && x <= t.East && y >= t.South && y <= t.North))
        return t.NoDataValue;
    const double col = std::trunc((x - t.West) / t.CellWidth);
    // Rows are counted from the north while y grows from the south. With 2 rows of height 10 from
    // south 0, y = 5 gives 2 - 0.5 = 1.5, cut to row 1, the south row.
    const double row = std::trunc(static_cast<double>(t.Rows) - (y - t.South) / t.CellHeight);
    // Checked while still in double, so the casts below get numbers that fit. A column equal to
    // Columns or a row equal to Rows is let through for points on the far edges.
    if (!(col >= 0.0 && col <= t.Columns && row >= 0.0 && row <= t.Rows))
        return t.NoDataValue;
    // A point on the east or south edge works out one past the last cell and is pulled back into
    // it: with 3 columns of width 10, x = 30 gives column 3 and reads column 2.
    return t.GetCellValue(std::min(static_cast<int32_t>(col), t.Columns - 1),
                          std::min(static_cast<int32_t>(row), t.Rows - 1));
}

// Drops the decimals towards zero and keeps the -9999 marker.
int32_t Whole(double v) {
    return v == -9999.0 ? -9999 : static_cast<int32_t>(v);
}
// Turns a direction to its opposite in degrees. Only results above 360 wrap, so 270 becomes 90 but
// 180 becomes 360, not 0. Callers must sort out -9999 first, because it would be shifted like a
// real angle.
int32_t HalfRound(float degrees) {
    degrees += 180.0f;
    if (degrees > 360.0f)
        degrees -= 360.0f;
    return Whole(degrees);
}

// Cells with a gap of no-data and values of both signs, different for every seed.
std::unique_ptr<CTheme> Varied(int rows, int columns, double cell, double west, double south, int seed,
                               float scale) {
    std::vector<float> values(static_cast<size_t>(rows * columns));
    // The sequence depends on the seed alone, and unsigned arithmetic wraps in a defined way, so
    // each run gets the same grids and a failure can be repeated.
    uint32_t state = 2654435761u * static_cast<uint32_t>(seed + 1);
    for (float& v : values) {
        state = state * 1664525u + 1013904223u;
        // About one cell in sixteen, where the top four bits are all zero, becomes no data. In the
        // others those bits are not all zero, so the value is at least a sixteenth of scale and
        // runs up to scale. The 24 bits kept by the shift fit a float exactly.
        v = (state >> 28) == 0 ? -9999.0f : scale * static_cast<float>(state >> 8) / 16777216.0f;
    }
    return MakeGrid(rows, columns, values, -9999.0f, 10, cell, west, south);
}

} // namespace

// Overlays read by rows hold exactly what reading each cell on its own gave: sources whose cells
// and corners differ from the reference's (and reach past it), file-backed and in memory.
TEST(WindVectorTheme, GridsReadByRowsGiveTheCellByCellAnswer) {
    ScopedThemeFolder folder;
    // The reference grid covers 0 to 110 by 0 to 90. The next one covers -3 to 116 by 4 to 102 and
    // so holds every reference centre. The third covers 8 to 112 by -5 to 73, so the centres at x
    // = 5 and at y = 75 and 85 fall outside it and must read as no data.
    auto d = Varied(9, 11, 10.0, 0.0, 0.0, 1, 6.3f);
    auto b = Varied(14, 17, 7.0, -3.0, 4.0, 2, 50.0f);
    auto c = Varied(6, 8, 13.0, 8.0, -5.0, 3, 20.0f);
    // Only this source is loaded into memory, so a case that reads it along with another grid
    // mixes both ways of reading.
    ASSERT_TRUE(c->LoadIntoMemory());
    auto spot = Varied(9, 11, 10.0, 0.0, 0.0, 4, 5000.0f);

    using Expect = std::function<void(double x, double y, WindVectorPoint& p)>;
    using Make = std::function<int(CWindVectorTheme&)>;
    // Pairs a creator with the formula for one of its vectors. The reference is the grid whose
    // rows, columns and cell centres the result must take over. The functions capture the local
    // grids by reference and must not outlive them.
    struct Case {
        const char* name;
        const CTheme* reference;
        Make make;
        Expect expect;
    };
    const std::vector<Case> cases = {
        {"spread", d.get(),
         [&](CWindVectorTheme& t) { return t.CreateSpreadVectors(d.get(), b.get(), c.get()); },
         [&](double x, double y, WindVectorPoint& p) {
             const float dv = CellByCell(*d, x, y);
             // The degrees are worked out in double and narrowed to float before the half turn.
             // The results are compared bit for bit, so this order of rounding matters.
             p.direction =
                 dv == -9999.0f ? -9999 : HalfRound(static_cast<float>(dv * 180.0 / std::numbers::pi));
             // One missing rate makes the sum missing, so -9999 is never added to a real rate.
             const float vb = CellByCell(*b, x, y), vc = CellByCell(*c, x, y);
             p.value = vb != -9999.0f && vc != -9999.0f ? vb + vc : -9999.0f;
         }},
        {"wind", d.get(), [&](CWindVectorTheme& t) { return t.CreateWindVectors(d.get(), b.get()); },
         [&](double x, double y, WindVectorPoint& p) {
             p.direction = Whole(CellByCell(*d, x, y));
             p.value = CellByCell(*b, x, y);
         }},
        {"spot", spot.get(), [&](CWindVectorTheme& t) { return t.CreateSpotVectors(spot.get()); },
         [&](double x, double y, WindVectorPoint& p) {
             const float v = CellByCell(*spot, x, y);
             // A missing spot cell keeps value 0 rather than -9999, and its direction alone marks
             // it as invalid.
             if (v == -9999.0f) {
                 p.direction = -9999;
                 p.value = 0;
                 return;
             }
             double whole = 0;
             // Splits the packed number: 1234.5 leaves 1234 in whole and 0.5 x 10 = 5 radians.
             const auto radians = static_cast<float>(std::modf(static_cast<double>(v), &whole) * 10.0);
             p.direction = Whole(static_cast<float>(radians * 57.29577951308232));
             p.value = static_cast<float>(whole);
         }},
        {"growth spread", d.get(), [&](CWindVectorTheme& t) { return t.CreateFromGrids(d.get(), c.get()); },
         [&](double x, double y, WindVectorPoint& p) {
             const float dv = CellByCell(*d, x, y);
             // This creator takes its direction in degrees, so there is only the half turn and no
             // conversion from radians.
             p.direction = dv == -9999.0f ? -9999 : HalfRound(dv);
             p.value = CellByCell(*c, x, y);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CWindVectorTheme rows;
        ASSERT_EQ(test.make(rows), 1);
        const CTheme& reference = *test.reference;
        ASSERT_EQ(rows.Grid.size(), static_cast<size_t>(reference.Rows));
        int32_t valid = 0;
        // Both start at 0, which is why the expected range includes 0 even if the values all lie
        // above it.
        float least = 0, most = 0;
        int differing = 0;
        for (int32_t i = 0; i < reference.Rows; ++i) {
            std::vector<WindVectorPoint> expected(static_cast<size_t>(reference.Columns));
            for (int32_t j = 0; j < reference.Columns; ++j) {
                WindVectorPoint& p = expected[static_cast<size_t>(j)];
                p.x = static_cast<float>(reference.West + (j + 0.5) * reference.CellWidth);
                // Row i counts from the south, as the theme's Grid does, although the source grids
                // store the north row first.
                p.y = static_cast<float>(reference.South + (i + 0.5) * reference.CellHeight);
                // The lookup uses the centre after rounding to float, because that is the position
                // stored in the vector.
                test.expect(p.x, p.y, p);
                // A vector without a direction or without a value adds neither to the count nor to
                // the range.
                if (p.direction != -9999 && p.value != -9999.0f) {
                    ++valid;
                    least = std::min(least, p.value);
                    most = std::max(most, p.value);
                }
            }
            // Compares whole rows byte by byte with no tolerance. Differing rows are only counted,
            // so a mistake gives one failure per case instead of one per cell.
            differing += std::memcmp(expected.data(), rows.Grid[static_cast<size_t>(i)].data(),
                                     expected.size() * sizeof(WindVectorPoint)) != 0;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(rows.ValidCount, valid);
        EXPECT_EQ(rows.Minimum, least);
        EXPECT_EQ(rows.Maximum, most);
    }
}

// A creator asked to stop asks once a row, stops at the row it is told to and keeps nothing.
TEST(WindVectorTheme, ACancelledCreatorStopsWithinARowAndKeepsNothing) {
    ScopedThemeFolder folder;
    // With 40 rows of 30 columns, the number of calls tells asking once a row (40) from asking
    // once a cell (1200).
    auto d = Constant(1.0f, 40, 30), b = Constant(2.0f, 40, 30), c = Constant(3.0f, 40, 30);
    int asked = 0;
    CWindVectorTheme whole;
    // The limit of 1000 lies above the row count and below the cell count, so this creator
    // finishes only if it asks by rows.
    ASSERT_EQ(whole.CreateSpreadVectors(d.get(), b.get(), c.get(), [&] { return ++asked > 1000; }), 1);
    EXPECT_EQ(asked, 40);

    asked = 0;
    CWindVectorTheme stopped;
    // The fourth question is the first to answer yes, so exactly four are asked and the three rows
    // already done must be thrown away.
    EXPECT_EQ(stopped.CreateSpreadVectors(d.get(), b.get(), c.get(), [&] { return ++asked > 3; }), 0);
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(stopped.Grid.empty());
    EXPECT_FALSE(stopped.Gridded);
    EXPECT_FALSE(stopped.Visible);
    EXPECT_EQ(stopped.ValidCount, 0);
}

TEST(WindVectorTheme, RunWindSources) {
    ScopedThemeFolder folder;
    // These are the times that pick the wind for each cell. The third one, 0, marks a cell that
    // was not burned, which leaves five valid vectors out of six.
    std::vector<float> arrival = {10, 100, 0, 30, 200, 500}; // north row first
    auto arrivalTheme = MakeGrid(2, 3, arrival, -9999.0f, 37, 10.0, 0.0, 0.0);
    RunWindInputs run;
    run.arrivalTheme = arrivalTheme.get();
    run.windSource = 0;
    // Each sample is a time, a speed and a direction. Time 200 lies after both samples and takes
    // the last one.
    run.series = {{50, 10, 90}, {150, 20, 180}};
    run.seriesUnits = 1; // km/h
    CWindVectorTheme stream;
    ASSERT_EQ(stream.CreateFromRunWindGrids(run), 1);
    EXPECT_EQ(stream.Grid[1][0].direction, 90); // t 10: before every sample, takes the first
    // Speeds given in km/h are stored in mph.
    EXPECT_FLOAT_EQ(stream.Grid[1][0].value, float(10 * 0.621371));
    EXPECT_EQ(stream.Grid[0][1].direction, 180);   // t 200
    EXPECT_EQ(stream.Grid[1][2].direction, -9999); // not burned
    EXPECT_EQ(stream.ValidCount, 5);

    run.windSource = 4;
    // A single wind cell of size 10 with its lower left corner at 0, 10 covers just the north-west
    // cell of the arrival grid, so the other five vectors get no wind.
    run.gridColumns = 1;
    run.gridRows = 1;
    run.gridXll = 0;
    run.gridYll = 10;
    run.gridCellSize = 10;
    // Each entry holds an end time, its directions and its speeds. Time 10 comes before the end
    // time 60, so the first entry applies.
    run.grids = {{60, {30}, {4.0f}}, {300, {60}, {8.0f}}};
    CWindVectorTheme gridded;
    ASSERT_EQ(gridded.CreateFromRunWindGrids(run), 1);
    EXPECT_EQ(gridded.Grid[1][0].direction, 30);    // north-west cell, t 10
    EXPECT_EQ(gridded.Grid[1][1].direction, -9999); // outside the wind grid
    EXPECT_EQ(gridded.ValidCount, 1);
    // Time 10 is now past both end times, and the last entry is used instead of leaving the vector
    // empty.
    run.grids[0].endTime = 5; // t 10 after every end time but the last
    run.grids[1].endTime = 6;
    CWindVectorTheme last;
    ASSERT_EQ(last.CreateFromRunWindGrids(run), 1);
    EXPECT_EQ(last.Grid[1][0].direction, 60);

    run.windSource = 5;
    run.atmosphereUnits = 1;
    // Returns the time it was asked for as the speed, so the stored value shows which arrival time
    // reached the callback: 500 for the south-east cell. The direction has decimals to show that
    // they are cut.
    run.atmosphereWind = [](double t, double, double, double& s, double& d) {
        s = t;
        d = 270.7;
        return true;
    };
    CWindVectorTheme atmosphere;
    ASSERT_EQ(atmosphere.CreateFromRunWindGrids(run), 1);
    EXPECT_EQ(atmosphere.Grid[0][2].direction, 270);
    EXPECT_FLOAT_EQ(atmosphere.Grid[0][2].value, float(500 * 0.621371));
    // A source with nothing to read from makes the creator return 0. The same holds below for a
    // series without samples.
    run.atmosphereWind = nullptr;
    CWindVectorTheme unread;
    EXPECT_EQ(unread.CreateFromRunWindGrids(run), 0);
    run.windSource = 0;
    run.series.clear();
    EXPECT_EQ(unread.CreateFromRunWindGrids(run), 0);
}

TEST(WindVectorTheme, UnitConversions) {
    CWindVectorTheme wind;
    // EXPECT_EQ compares doubles exactly, so changing the order of the multiplications inside
    // ConvertUnits can break these checks even where the result is the same on paper.
    EXPECT_EQ(wind.ConvertUnits(1, 0, 3), 88.00019999999999);
    EXPECT_EQ(wind.ConvertUnits(1, 1, 3), 54.680640000000004);
    EXPECT_EQ(wind.ConvertUnits(1, 3, 0), 0.011363633333333335);
    EXPECT_EQ(wind.ConvertUnits(7, 2, 2), 7);
    CWindVectorTheme spread;
    spread.Kind = 1;
    // For this kind, unit 0 to unit 2 is metres per minute to chains per hour: 3.2808 feet to the
    // metre, 60 minutes to the hour, 66 feet to the chain. The value 10 becomes about 29.83.
    EXPECT_EQ(spread.ConvertUnits(10, 0, 2), 10 * 3.2808 * 60 / 66);
    EXPECT_EQ(spread.ConvertUnits(10, 2, 0), 10 * 66 / 3.2808 / 60);
    CWindVectorTheme spot;
    spot.Kind = 2;
    EXPECT_EQ(spot.ConvertUnits(10, 1, 0), 10 / 3.2808);
    // Unit 2 changes nothing for a theme of this kind, and the value comes back as given.
    EXPECT_EQ(spot.ConvertUnits(10, 0, 2), 10);
}

TEST(WVLegendData, ClassLookupInsertAndRamps) {
    // Inserted out of order on purpose. The classes are kept in ascending order, so the colours
    // set below belong to 0, 5 and 10.
    CWVLegendData legend = LegendOf(nullptr, {{10, 3}, {0, 1}, {5, 2}});
    legend.GetClass(0).SetColor(1);
    legend.GetClass(1).SetColor(2);
    legend.GetClass(2).SetColor(3);
    // A value equal to the next class still belongs to the class below it, so 5.0 gets the colour
    // of class 0. The last class also takes its own value, so 10.0 gets colour 3, and everything
    // above stays there.
    for (auto [value, colour] : {std::pair{4.9, 1u}, {5.0, 1u}, {5.1, 2u}, {10.0, 3u}, {12.0, 3u}})
        EXPECT_EQ(legend.GetColor(value), colour) << value;
    // 7 lies between the classes 5 and 10 and takes the length of class 5.
    EXPECT_EQ(legend.GetRelativeLength(7), 2);
    EXPECT_EQ(legend.GetMinRelativeLength(), 1);
    EXPECT_EQ(legend.GetMaxRelativeLength(), 3);

    CWVLegendData one = LegendOf(nullptr, {{5, 4}});
    one.SetMin(3);
    // A value below the only class has no class of its own and falls back to colour 0 and length
    // 1, as in an empty legend.
    EXPECT_EQ(one.GetColor(3), 0u);
    EXPECT_EQ(one.GetRelativeLength(3), 1);
    EXPECT_EQ(one.GetRelativeLength(7), 4);
    CWVLegendData none;
    EXPECT_EQ(none.GetColor(3), 0u);
    EXPECT_EQ(none.GetRelativeLength(3), 1);
    EXPECT_EQ(none.GetMaxRelativeLength(), 1);

    CWVLegendData order = LegendOf(nullptr, {{5, 1}, {7, 1}, {9, 1}});
    // An equal value goes in after the one already there. With -9999 sorted to the front, the
    // second 7 ends up at index 3.
    order.InsertClass(CWVLegendEntry(7, 0xAB, 1));
    order.InsertClass(CWVLegendEntry(-9999, 0, 1));
    ASSERT_EQ(order.GetClassCount(), 5);
    EXPECT_EQ(order.GetClass(0).GetValue(), -9999);
    EXPECT_EQ(order.GetClass(3).GetColor(), 0xABu);
    CWVLegendEntry entry;
    entry.SetRelativeLength(-3);
    // Negative lengths are raised to 0.
    EXPECT_EQ(entry.GetRelativeLength(), 0);

    // Red sits in the lowest byte and blue in the highest of the three.
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    CWVLegendData five = LegendOf(nullptr, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    CColorRamp rgb;
    rgb.SetColors({red, green, blue});
    five.ApplyColorRamp(rgb);
    // The three keys fall on classes 0, 2 and 4, and the classes between them get the mean of
    // their neighbours, with 255 / 2 cut to 127, or 0x7F.
    const uint32_t expected[5] = {red, 0x007F7F, green, 0x7F7F00, blue};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five.GetClass(i).GetColor(), expected[i]) << i;
    CWVLegendData two = LegendOf(nullptr, {{1, 1}, {2, 1}});
    CColorRamp keys;
    keys.SetColors({1, 2, 3, 4, 5});
    two.ApplyColorRamp(keys);
    // With fewer classes than keys, the classes pick keys from inside the ramp, here the second
    // and fourth, not its two ends.
    EXPECT_EQ(two.GetClass(0).GetColor(), 2u);
    EXPECT_EQ(two.GetClass(1).GetColor(), 4u);
    // More than a hundred classes with two keys.
    CWVLegendData many;
    for (int i = 0; i < 150; ++i)
        many.InsertClass(CWVLegendEntry(float(i), 0, 1));
    CColorRamp pair;
    pair.SetColors({0, 0x0000FE});
    many.ApplyColorRamp(pair);
    // The last class must land exactly on the last key, with no rounding left over from 149 steps.
    EXPECT_EQ(many.GetClass(149).GetColor(), 0x0000FEu);

    uint32_t steps[3] = {};
    // The count includes both ends and the caller provides room for that many colours. The middle
    // of 0 and 0xC8 (200) is 100, or 0x64.
    CWVLegendData::InterpolateColors(0x000000, 0x0000C8, 3, steps);
    EXPECT_EQ(steps[1], 0x000064u);
    CWVLegendData copy;
    copy.CopyFrom(order);
    EXPECT_EQ(copy.GetClassCount(), 5);
}

TEST(WindVectorDrawing, ArrowsPointDownwindAndSpotsHaveTrueLength) {
    ScopedThemeFolder folder;
    auto north = Constant(0, 1, 1);
    auto east = Constant(90, 1, 1);
    auto speed = Constant(10, 1, 1);
    // One cell of 10 by 10 fills 100 by 100 pixels, so a map unit is 10 pixels and the cell centre
    // falls at 50, 50.
    const OverlayRect rect{0, 0, 99, 99};
    auto arrowOf = [&](CWindVectorTheme& theme, CWVLegendData& legend) {
        RecordingCanvas canvas(100, 100);
        theme.Draw(canvas, &legend, 1.0, 0, 10, 10, 0, rect);
        return canvas.ops;
    };
    CWindVectorTheme fromNorth;
    fromNorth.CreateWindVectors(north.get(), speed.get());
    CWVLegendData legend = LegendOf(&fromNorth, {{0, 3}});
    // Turns off automatic thinning, so the skip comes from the legend and not from the arrow size.
    legend.AutomaticFlag = 0;
    auto ops = arrowOf(fromNorth, legend);
    ASSERT_EQ(ops.size(), 3u); // shaft and two barbs
    EXPECT_EQ(ops[0].points[0].x, 50);
    EXPECT_EQ(ops[0].points[0].y, 50);
    // c = 100 px, r = 1, length 3 x 100: pointing down the image.
    EXPECT_EQ(ops[0].points[1].x, 50);
    // 50 + 300 lies outside the canvas. The recorded points are not clipped, so the full length
    // can be checked.
    EXPECT_EQ(ops[0].points[1].y, 350);
    EXPECT_EQ(ops[0].pen.colour, 0x0000FFu);

    CWindVectorTheme fromEast;
    fromEast.CreateWindVectors(east.get(), speed.get());
    // The legend points to one theme at a time and is moved to each theme before that theme is
    // drawn.
    legend.Theme = &fromEast;
    ops = arrowOf(fromEast, legend);
    EXPECT_EQ(ops[0].points[1].x, -250); // points left
    EXPECT_EQ(ops[0].points[1].y, 50);

    auto spotValue = Constant(3.0f, 1, 1); // 3 m towards the north
    CWindVectorTheme spot;
    spot.Kind = 2;
    spot.CreateSpotVectors(spotValue.get());
    legend.Theme = &spot;
    ops = arrowOf(spot, legend);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_NEAR(ops[0].points[1].x, 50, 1); // cos 270 degrees is not exactly 0
    // Spot arrows ignore the relative length: the class still says 3, yet the shaft is 30 pixels
    // and not 90. Direction 0 points up here, while a wind direction of 0 points down.
    EXPECT_EQ(ops[0].points[1].y, 20);      // up the image by 3 m = 30 px

    // A class of relative length 0 still draws a head; labels in the legend's units.
    CWVLegendData zero = LegendOf(&fromNorth, {{0, 0}});
    zero.AutomaticFlag = 0;
    zero.LabelFlag = 1;
    zero.Decimals = 1;
    zero.Units = 1;
    ops = arrowOf(fromNorth, zero);
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[3].kind, "Text");
    // 10 mph is 16.0934 km/h, printed with one decimal and a trailing blank.
    EXPECT_EQ(ops[3].text, "16.1 ");

    // No legend, or hidden: nothing.
    RecordingCanvas canvas(100, 100);
    fromNorth.Draw(canvas, nullptr, 1.0, 0, 10, 10, 0, rect);
    fromNorth.Visible = false;
    fromNorth.Draw(canvas, &legend, 1.0, 0, 10, 10, 0, rect);
    EXPECT_TRUE(canvas.ops.empty());
}

TEST(WindVectorDrawing, AutomaticDensity) {
    CWindVectorTheme theme;
    // The skip is worked out from the grid's size, the legend and the arguments, so no vectors are
    // needed.
    theme.Rows = 1000;
    theme.Cols = 1000;
    CWVLegendData legend = LegendOf(&theme, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    legend.TargetSize = 35;
    EXPECT_EQ(theme.ComputeSkip(legend, 2, 4), 13);
    // Every relative length 0: the longest arrow never grows; no endless loop.
    CWVLegendData zero = LegendOf(&theme, {{1, 0}, {2, 0}});
    EXPECT_EQ(theme.ComputeSkip(zero, 2, 1), 0);
    // A tiny spacing stops at the grid's size.
    EXPECT_EQ(theme.ComputeSkip(legend, 1e-9, 4), 1000);
    // Spot vectors are thinned by the same stride.
    CWindVectorTheme spots;
    spots.Rows = 1000;
    spots.Cols = 1000;
    spots.SpotFlag = true;
    EXPECT_EQ(spots.ComputeSkip(legend, 2, 4), 13);
    // With the automatic flag off, the legend's own skip is returned unchanged.
    legend.AutomaticFlag = 0;
    legend.Skip = 4;
    EXPECT_EQ(theme.ComputeSkip(legend, 2, 4), 4);
}

TEST(WindVectorTheme, PointQueries) {
    ScopedThemeFolder folder;
    auto direction = Constant(270);
    auto speed = Constant(10);
    CWindVectorTheme theme;
    theme.CreateWindVectors(direction.get(), speed.get());
    CWVLegendData legend = LegendOf(&theme, {{0, 1}});
    legend.Units = 1;
    // 10 mph is converted to the legend's km/h.
    EXPECT_NEAR(theme.GetValueAt(15, 5, &legend), 16.0934, 1e-9);
    EXPECT_EQ(theme.GetDirectionAt(15, 5), 270);
    // The grid ends at x = 30. The -9999 for a point outside is returned as it is and not
    // converted to the legend's units.
    EXPECT_EQ(theme.GetValueAt(31, 5, &legend), -9999);
    EXPECT_EQ(theme.GetDirectionAt(-1, 5), -9999);
}

TEST(WindVectorFiles, ImportAndExportPointShapefiles) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    const std::string shp = folder.File("stations.shp");
    // The third point lies outside the clip rectangle used below. It must be dropped and must not
    // raise the maximum to 12.
    WriteShapes(shp, SHPT_POINT, {{{10, 10}}, {{20, 20}}, {{500, 500}}});
    DBFHandle table = DBFCreate(folder.File("stations.dbf").c_str());
    DBFAddField(table, "WINDSPD", FTDouble, 10, 2);
    DBFAddField(table, "Winddir", FTInteger, 4, 0);
    const double speeds[3] = {4.5, 9, 12};
    const int dirs[3] = {270, 0, 180};
    for (int r = 0; r < 3; ++r) {
        DBFWriteDoubleAttribute(table, r, 0, speeds[r]);
        DBFWriteIntegerAttribute(table, r, 1, dirs[r]);
    }
    DBFClose(table);

    CWindVectorTheme theme;
    // The four numbers are the west, east, north and south limits of the clip rectangle.
    ASSERT_EQ(theme.ImportShapefile(shp, 0, 100, 100, 0, ""), 1);
    EXPECT_EQ(theme.Name, "stations");
    ASSERT_EQ(theme.Points.size(), 2u);
    EXPECT_EQ(theme.Points[1].direction, 0);
    // For a point list the range comes from the points themselves and is not stretched to include
    // 0.
    EXPECT_EQ(theme.Minimum, 4.5);
    EXPECT_EQ(theme.Maximum, 9);
    EXPECT_EQ(theme.East, 100); // cut to the clip rectangle
    EXPECT_EQ(theme.West, 10);
    EXPECT_EQ(theme.Spacing, std::sqrt(90.0));
    EXPECT_EQ(theme.GetValueAt(10, 10, nullptr), -9999); // point lists answer nothing

    CWindVectorTheme outside;
    EXPECT_EQ(outside.ImportShapefile(shp, 1000, 2000, 2000, 1000, ""), 0);
    EXPECT_EQ(ui->Messages().back(), "Error: No points in shapefile contained in the landscape.");

    // Export: AMAP_AZI turns the source azimuth into the map angle.
    ASSERT_EQ(theme.SaveShapefile(folder.File("out.shp"), WktOf(32611), nullptr), 1);
    using F = std::vector<std::pair<std::string, DBFFieldType>>;
    EXPECT_EQ(ReadFields(folder.File("out.dbf")),
              (F{{"ENTITY", FTDouble}, {"SOURCE_AZI", FTDouble}, {"AMAP_AZI", FTDouble}, {"mph", FTDouble}}));
    table = DBFOpen(folder.File("out.dbf").c_str(), "rb");
    ASSERT_EQ(DBFGetRecordCount(table), 2);
    // The three pairs checked in this test, 270 to 0, 0 to 90 and 360 to 90, fit adding 90 and
    // wrapping at 360.
    EXPECT_EQ(DBFReadDoubleAttribute(table, 0, 2), 0);  // from 270
    EXPECT_EQ(DBFReadDoubleAttribute(table, 1, 2), 90); // from 0
    DBFClose(table);
    EXPECT_TRUE(std::filesystem::exists(folder.File("out.prj")));

    // A kind-1 theme in Chains/Hr; vectors missing a value are left out.
    auto direction = Constant(180);
    // One of the six rates is missing, so five records are written.
    std::vector<float> rates = {10, -9999, 10, 10, 10, 10};
    auto rate = MakeGrid(2, 3, rates, -9999.0f, 10, 10.0, 0.0, 0.0);
    CWindVectorTheme spread;
    spread.Kind = 1;
    ASSERT_EQ(spread.CreateFromGrids(direction.get(), rate.get()), 1);
    CWVLegendData legend = LegendOf(&spread, {{0, 1}});
    legend.Units = 2;
    ASSERT_EQ(spread.SaveShapefile(folder.File("spread.shp"), "", &legend), 1);
    // The last field is named after the unit in use: mph without a legend, Chains/Hr for the
    // legend's unit 2 on this kind.
    EXPECT_EQ(ReadFields(folder.File("spread.dbf"))[3].first, "Chains/Hr");
    table = DBFOpen(folder.File("spread.dbf").c_str(), "rb");
    EXPECT_EQ(DBFGetRecordCount(table), 5);
    // A tolerance is needed because a DBF file stores numbers as text with a limited number of
    // decimals.
    EXPECT_NEAR(DBFReadDoubleAttribute(table, 0, 3), 10 * 3.2808 * 60 / 66, 1e-4);
    EXPECT_EQ(DBFReadDoubleAttribute(table, 0, 1), 360); // 180 + 180 is not wrapped
    EXPECT_EQ(DBFReadDoubleAttribute(table, 0, 2), 90);
    DBFClose(table);
    EXPECT_FALSE(std::filesystem::exists(folder.File("spread.prj")));

    const size_t before = ui->Messages().size();
    EXPECT_EQ(spread.SaveShapefile(folder.File("nowhere/x.shp"), "", &legend), 0);
    EXPECT_EQ(ui->Messages().size(), before + 1);
}

TEST(WindVectorFiles, ImportRefusesTablesWithoutWindFields) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    const std::string shp = folder.File("bad.shp");
    WriteShapes(shp, SHPT_POINT, {{{10, 10}}});
    DBFHandle table = DBFCreate(folder.File("bad.dbf").c_str());
    // A speed without a direction field is not enough. The table exists, yet the message is the
    // one about the attribute file.
    DBFAddField(table, "speed", FTDouble, 10, 2);
    DBFWriteDoubleAttribute(table, 0, 0, 1);
    DBFClose(table);
    CWindVectorTheme theme;
    EXPECT_EQ(theme.ImportShapefile(shp, 0, 100, 100, 0, ""), 0);
    ASSERT_EQ(ui->Messages().size(), 1u);
    // rfind with position 0 tests only whether the message begins with this text.
    EXPECT_EQ(ui->Messages()[0].rfind("Error: Could not find attribute file", 0), 0u);
    EXPECT_EQ(theme.ImportShapefile(folder.File("none.shp"), 0, 100, 100, 0, ""), 0);
    EXPECT_EQ(ui->Messages().size(), 1u); // a missing shapefile says nothing
}

TEST(WindVectorFiles, ImportReprojectsPointsIntoTheLandscape) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    const std::string shp = folder.File("wind.shp");
    WriteShapes(shp, SHPT_POINT, {{{-117.5, 34.0}}});
    DBFHandle table = DBFCreate(folder.File("wind.dbf").c_str());
    // These field names differ from WINDSPD and Winddir in the import test above, and both pairs
    // are accepted.
    DBFAddField(table, "speed", FTInteger, 4, 0);
    DBFAddField(table, "dir", FTInteger, 4, 0);
    DBFWriteIntegerAttribute(table, 0, 0, 12);
    DBFWriteIntegerAttribute(table, 0, 1, 225);
    DBFClose(table);
    const std::string utm = WktOf(32611);

    WritePrj(folder.File("wind.prj"), WktOf(4326));
    CWindVectorTheme reprojected;
    ASSERT_EQ(reprojected.ImportShapefile(shp, 0, 1e7, 1e8, 0, utm), 1);
    // Zone 11 gives its central meridian, 117 degrees west, an easting of 500000. The point lies
    // half a degree further west, so it comes out somewhat below that.
    EXPECT_GT(reprojected.Points[0].x, 300000); // metres of zone 11
    EXPECT_EQ(reprojected.Points[0].value, 12);
    EXPECT_EQ(reprojected.Points[0].direction, 225);

    // The landscape's own text, or a .prj OGR cannot read: the points stay as stored.
    for (const std::string& prj : {utm, std::string("not a projection")}) {
        WritePrj(folder.File("wind.prj"), prj);
        CWindVectorTheme asStored;
        // The clip rectangle is in degrees here because the points are not converted. -117.5 has
        // an exact float value, so the comparison below can be exact.
        ASSERT_EQ(asStored.ImportShapefile(shp, -180, 180, 90, -90, utm), 1);
        EXPECT_EQ(asStored.Points[0].x, -117.5f);
    }
    EXPECT_TRUE(ui->Messages().empty());
}
