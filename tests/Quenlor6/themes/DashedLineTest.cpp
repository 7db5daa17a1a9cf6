/*
 * Checks how dash patterns are built and how a line is walked pixel by pixel into separate dashes.
 * BuildDashPattern fills an array with alternating dash and gap lengths, CDashedLine uses them up
 * from MoveTo through each LineTo and adds pieces to a DashPath, and StrokeDashedPath draws those
 * pieces. Expected results are exact pixel lists. The last test covers the step from map
 * coordinates to integer pixels.
 */
#include "Quenlor6/themes/DashedLine.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::vector<std::pair<int, int>>>;

// Turns the pieces into plain integer pairs, so a whole path can be compared and printed by the
// test library.
Pieces ToPairs(const DashPath& path) {
    Pieces out;
    for (const auto& piece : path.Pieces()) {
        out.emplace_back();
        for (const CanvasPoint& p : piece)
            out.back().emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    return out;
}

// The member order matters: members are initialised as declared, so path and pattern exist before
// line is built on them. Declared after line, pattern would be zeroed once its lengths had been
// filled in.
struct Walk {
    DashPath path;
    int32_t pattern[8] = {};
    CDashedLine line;
    Walk(int width, int style) : line(path, pattern, BuildDashPattern(pattern, width, style)) {}
};

} // namespace

TEST(DashPattern, TableOfStyles) {
    struct Case {
        int style;
        std::vector<int32_t> expected;
    };
    // At width 2 a dash is three widths (6), a dot one (2), and a gap one or, from style 6 on, two
    // (4). Codes outside the table, such as 11 and -1, get the longest pattern.
    const Case cases[] = {
        {0, {}},
        {1, {6, 2}},
        {2, {2, 2}},
        {3, {6, 2, 2, 2}},
        {4, {6, 2, 2, 2, 2, 2}},
        {5, {6, 2, 2, 2, 2, 2, 2, 2}},
        {6, {6, 4}},
        {7, {2, 4}},
        {8, {6, 4, 2, 4}},
        {9, {6, 4, 2, 4, 2, 4}},
        {10, {6, 4, 2, 4, 2, 4, 2, 4}},
        {11, {6, 4, 2, 4, 2, 4, 2, 4}},
        {-1, {6, 4, 2, 4, 2, 4, 2, 4}},
    };
    for (const Case& c : cases) {
        // The -7 marks entries that were not written, and eight entries hold the longest pattern.
        int32_t lengths[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        const uint32_t n = BuildDashPattern(lengths, 2, c.style);
        EXPECT_EQ(std::vector<int32_t>(lengths, lengths + n), c.expected) << "style " << c.style;
        if (n == 0) {
            EXPECT_EQ(lengths[0], -7) << "solid writes nothing";
        }
    }
}

TEST(DashPattern, StyleNamesRoundTrip) {
    for (int code = 0; code < DashStyleCount; ++code)
        EXPECT_EQ(DashStyleFromName(DashStyleName(code)), code);
    EXPECT_EQ(DashStyleName(42), "Solid");
    EXPECT_EQ(DashStyleFromName("dash"), 0); // names are exact
}

TEST(DashedLine, DashOfWidthTwoAlongTwentyPixels) {
    Walk w(2, 1);
    w.line.MoveTo(0, 0);
    w.line.LineTo(20, 0);
    // The period is 6 + 2 = 8 steps, so the third dash starts at 16 and is cut to 4 steps by the
    // end of the line.
    EXPECT_EQ(ToPairs(w.path), (Pieces{{{0, 0}, {6, 0}}, {{8, 0}, {14, 0}}, {{16, 0}, {20, 0}}}));
}

TEST(DashedLine, PhaseCarriesAcrossVerticesAndRestartsAtMoveTo) {
    Walk w(2, 1);
    w.line.MoveTo(0, 0);
    w.line.LineTo(3, 0); // halfway through the first dash
    w.line.LineTo(3, 5); // the dash goes on for 3 more steps down
    // Three steps right and three down complete the dash of 6, two more use up the gap, and the
    // next dash begins exactly on the end point, leaving a piece with one point.
    EXPECT_EQ(ToPairs(w.path), (Pieces{{{0, 0}, {3, 0}, {3, 3}}, {{3, 5}}}));

    w.path.Clear();
    w.line.MoveTo(10, 10); // a new part starts with a full dash
    w.line.LineTo(10, 20);
    EXPECT_EQ(ToPairs(w.path), (Pieces{{{10, 10}, {10, 16}}, {{10, 18}, {10, 20}}}));
}

TEST(DashedLine, DiagonalStepsCountAlongTheMajorAxis) {
    Walk w(1, 1); // dash 3, gap 1
    w.line.MoveTo(0, 0);
    w.line.LineTo(8, 4);
    // Bresenham steps: exactly 4 minor steps, and the walk ends on the vertex.
    EXPECT_EQ(ToPairs(w.path), (Pieces{{{0, 0}, {3, 1}}, {{4, 2}, {7, 3}}, {{8, 4}}}));
}

TEST(DashedLine, EdgeCases) {
    {
        Walk solid(3, 0); // straight through
        solid.line.MoveTo(1, 1);
        solid.line.LineTo(9, 9);
        solid.line.LineTo(9, 1);
        EXPECT_EQ(ToPairs(solid.path), (Pieces{{{1, 1}, {9, 9}, {9, 1}}}));
    }
    {
        Walk zero(2, 1); // zero-length segment inside a dash: a LineTo to the point
        zero.line.MoveTo(5, 5);
        zero.line.LineTo(5, 5);
        EXPECT_EQ(ToPairs(zero.path), (Pieces{{{5, 5}, {5, 5}}}));
    }
    {
        Walk gap(2, 1); // zero-length segment inside a gap: nothing
        gap.line.MoveTo(0, 0);
        gap.line.LineTo(7, 0);
        // The seventh step is inside the gap. Clearing drops the first dash but not the position
        // in the pattern, so just the zero-length segment is judged.
        gap.path.Clear();
        gap.line.LineTo(7, 0);
        EXPECT_TRUE(gap.path.Pieces().empty());
    }
    {
        Walk exact(2, 1); // the dash ends on the last step: no zero-length piece after it
        exact.line.MoveTo(0, 0);
        exact.line.LineTo(6, 0);
        EXPECT_EQ(ToPairs(exact.path), (Pieces{{{0, 0}, {6, 0}}}));
    }
    {
        // Lengths scale with the width, so stepping through this pattern would never use up any
        // distance.
        Walk widthZero(0, 3); // every element 0 long: drawn whole
        widthZero.line.MoveTo(0, 0);
        widthZero.line.LineTo(30, 0);
        EXPECT_EQ(ToPairs(widthZero.path), (Pieces{{{0, 0}, {30, 0}}}));
    }
}

TEST(DashedLine, StrokeDrawsEachPieceWithTheWidePen) {
    Walk w(2, 1);
    w.line.MoveTo(0, 0);
    w.line.LineTo(20, 0);
    RecordingCanvas canvas(50, 50);
    StrokeDashedPath(0x0000FF, canvas, 2, w.path);
    ASSERT_EQ(canvas.ops.size(), 3u);
    for (const auto& op : canvas.ops) {
        EXPECT_EQ(op.kind, "Polyline");
        EXPECT_EQ(op.pen.colour, 0x0000FFu);
        EXPECT_EQ(op.pen.width, 2);
        // The pen stays solid because the gaps come from the separate pieces; a dashed pen would
        // break them up again.
        EXPECT_EQ(op.pen.style, 0);
    }
}

#include "Quenlor6/themes/OverlayGeometry.h"

#include <limits>

TEST(OverlayMapping, VerticesFarOutsideOrNotANumberStayIntegers) {
    OverlayMapping mapping;
    mapping.west = 0;
    mapping.east = 100;
    mapping.north = 100;
    mapping.south = 0;
    mapping.rect = OverlayRect{0, 0, 99, 99};
    EXPECT_EQ(mapping.PixelX(50.5), 50);
    // Rows count downwards from the north edge: 100 - 49.5 = 50.5, cut to 50.
    EXPECT_EQ(mapping.PixelY(49.5), 50);
    // Coordinates from a file: far away they stay far outside the picture, on their own side.
    EXPECT_GT(mapping.PixelX(1e300), 1 << 28);
    // Converting a double outside the range of int is undefined in C++, so huge values have to be
    // limited first, keeping their sign. The same holds for infinity in the north, which lands
    // above the picture.
    EXPECT_LT(mapping.PixelX(-1e300), -(1 << 28));
    EXPECT_LT(mapping.PixelY(std::numeric_limits<double>::infinity()), -(1 << 28));
    // NaN compares false with every limit, so it needs a fixed result of its own.
    EXPECT_EQ(mapping.PixelX(std::numeric_limits<double>::quiet_NaN()), 0);
}
