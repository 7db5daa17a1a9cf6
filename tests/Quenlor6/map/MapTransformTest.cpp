/*
 * Checks the arithmetic that ties world coordinates to window pixels: fitting, zooming, scale
 * figures and saved view states. A MapGeometry holds the scale in pixels per metre, the size of
 * the whole picture and the scroll position, and the functions change it in place. World y grows
 * northwards while pixel y grows downwards, so vertical conversions count from Area.North.
 * Expected values are worked out by hand from the one Area shared by the tests.
 */
#include "Quenlor6/map/MapTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 3000 m wide and 1500 m high.
const MapExtent Area{5000.0, 4000.0, 3500.0, 1000.0};

} // namespace

TEST(MapTransform, FullViewOfAWideAndATallWindow) {
    // Relatively wider than the area: the height fills, the width is the area's.
    MapGeometry wide;
    // A client size of 299 counts as 300 pixels, so the height allows 300 / 1500 = 0.2 and the
    // width 1000 / 3000, and the smaller scale wins. The width becomes 3000 * 0.2 = 600, while the
    // filled side keeps the client's own 299.
    FitFullView(Area, wide, 999, 299);
    EXPECT_DOUBLE_EQ(wide.Scale, 300.0 / 1500.0);
    EXPECT_EQ(wide.TotalWidth, 600);
    EXPECT_EQ(wide.TotalHeight, 299);
    EXPECT_EQ(wide.PosX, 0);
    EXPECT_EQ(wide.PosY, 0);

    // Relatively taller: the width fills.
    MapGeometry tall;
    FitFullView(Area, tall, 299, 999);
    EXPECT_DOUBLE_EQ(tall.Scale, 300.0 / 3000.0);
    EXPECT_EQ(tall.TotalWidth, 299);
    EXPECT_EQ(tall.TotalHeight, 150);

    // Same shape: both stay the client size.
    MapGeometry same;
    FitFullView(Area, same, 599, 299);
    EXPECT_EQ(same.TotalWidth, 599);
    EXPECT_EQ(same.TotalHeight, 299);
}

TEST(MapTransform, ClientToWorldInvertsTheScrollPlane) {
    MapGeometry g;
    g.Scale = 0.37;
    g.TotalWidth = 1110;
    g.TotalHeight = 555;
    g.PosX = 123;
    g.PosY = 45;
    const MapWindow window = ComputeMapWindow(Area, g, 400, 300);
    // The last point falls near pixel (987, 510), well outside the 400 by 300 client, so the
    // inverse has to hold beyond the visible part too.
    for (const dPoint p : {dPoint{1000, 5000}, dPoint{1500.5, 4700.25}, dPoint{3999, 3501}}) {
        const double cx = (p.x - Area.West) * g.Scale - g.PosX;
        const double cy = (Area.North - p.y) * g.Scale - g.PosY;
        const dPoint back = ClientToWorld(Area, g, cx, cy);
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
        // Overlays land on the same pixel through the view window.
        const IntPoint pixel = WorldToClient(window, g, 400, 300, p);
        // WorldToClient returns whole pixels, hence the tolerance of one.
        EXPECT_NEAR(pixel.x, cx, 1.0);
        EXPECT_NEAR(pixel.y, cy, 1.0);
    }
    EXPECT_DOUBLE_EQ(window.West, 123 / 0.37 + 1000);
    // The window spans one pixel more than the client size, in line with the full view's fitting.
    EXPECT_DOUBLE_EQ(window.East - window.West, 401 / 0.37);
    EXPECT_DOUBLE_EQ(window.North - window.South, 301 / 0.37);
}

TEST(MapTransform, ZoomKeepsTheCentrePixel) {
    MapGeometry g;
    FitFullView(Area, g, 600, 300);
    const int cx = 300, cy = 150;
    for (int step = 0; step < 6; ++step) {
        const dPoint before = ClientToWorld(Area, g, cx, cy);
        ZoomAboutPixel(Area, g, 1.5, true, cx, cy, 600, 300);
        const dPoint after = ClientToWorld(Area, g, cx, cy);
        // The whole-pixel scroll extent and position move the point by at most a pixel or two.
        EXPECT_NEAR(after.x, before.x, 2.0 / g.Scale) << step;
        EXPECT_NEAR(after.y, before.y, 2.0 / g.Scale) << step;
        // The extent is rounded up to whole pixels, so the last partial pixel of the area can
        // still be scrolled to.
        EXPECT_EQ(g.TotalWidth, static_cast<int>(std::ceil(3000 * g.Scale)));
    }
    // Zooming out far enough brings the whole area back at position 0.
    for (int step = 0; step < 12; ++step)
        ZoomAboutPixel(Area, g, 1.5, false, cx, cy, 600, 300);
    // Twelve steps out against six in end at or below the starting size, where a leftover scroll
    // position would push the picture out of view.
    EXPECT_EQ(g.PosX, 0);
    EXPECT_EQ(g.PosY, 0);
}

TEST(MapTransform, ZoomInKeepsPositionZeroWhileThePictureFits) {
    MapGeometry g;
    g.Scale = 0.2;
    SetExtentForScale(Area, g); // 600 x 300 in a window of 1000 x 300
    // Holding pixel 900 still would ask for a position of 900 * 1.1 - 900 = 90, but the picture is
    // only 660 wide in a window of 1000, so x stays 0. The height grows to 330 in a window of 300,
    // so y does scroll.
    ZoomAboutPixel(Area, g, 1.1, true, 900, 150, 1000, 300);
    EXPECT_LE(g.TotalWidth, 1000);
    EXPECT_EQ(g.PosX, 0);
    EXPECT_GT(g.PosY, 0);
}

TEST(MapTransform, ZoomToRectangleAndAreaFromRectangle) {
    MapGeometry g;
    g.Scale = 0.2;
    SetExtentForScale(Area, g);
    const double scale = g.Scale;
    // Left and right are given in reverse, as when the mouse is dragged leftwards, and must be put
    // in order first.
    ASSERT_TRUE(ZoomToRectangle(Area, g, PixelRect{160, 40, 100, 70}, 600, 300));
    // 60 x 30 pixels: k = min(600 / 60, 300 / 30) = 10
    EXPECT_DOUBLE_EQ(g.Scale, scale * 10);
    // The rectangle's top left corner, pixel (100, 40), is multiplied by 10 and becomes the scroll
    // position, so it lands on client pixel (0, 0).
    EXPECT_EQ(g.PosX, 1000);
    EXPECT_EQ(g.PosY, 400);
    const dPoint corner = ClientToWorld(Area, g, 0, 0);
    EXPECT_NEAR(corner.x, 1000 + 100 / scale, 1e-6);
    EXPECT_NEAR(corner.y, 5000 - 40 / scale, 1e-6);

    MapGeometry unchanged = g;
    // A rectangle one pixel wide is refused, and the geometry must be left as it was.
    EXPECT_FALSE(ZoomToRectangle(Area, g, PixelRect{10, 10, 11, 50}, 600, 300));
    EXPECT_EQ(g.Scale, unchanged.Scale);

    MapGeometry fit;
    fit.Scale = 0.2;
    EXPECT_FALSE(RectangleToArea(Area, fit, PixelRect{10, 10, 11, 50}).has_value());
    // Both axes are reversed here. Sorted, the rectangle runs from 10 to 50 and from 10 to 30,
    // giving west 1050, east 1250, north 4950 and south 4850.
    const auto bounds = RectangleToArea(Area, fit, PixelRect{50, 30, 10, 10});
    ASSERT_TRUE(bounds.has_value());
    EXPECT_DOUBLE_EQ(bounds->West, 1000 + 10 / 0.2);
    EXPECT_DOUBLE_EQ(bounds->East, 1000 + 50 / 0.2);
    EXPECT_DOUBLE_EQ(bounds->North, 5000 - 10 / 0.2);
    EXPECT_DOUBLE_EQ(bounds->South, 5000 - 30 / 0.2);
}

TEST(MapTransform, ScaleDenominator) {
    // 96 dpi, 960 pixels = 0.254 m on screen showing 960 / 0.2 = 4800 m.
    EXPECT_NEAR(ComputeScaleDenominator(960, 0.2, 96), 4800 / 0.254, 1e-6);
    // No width on screen means no scale. The -1 marks that case, and the formatter turns it into a
    // word instead of a number.
    EXPECT_EQ(ComputeScaleDenominator(0, 0.2, 96), -1.0);
    EXPECT_EQ(FormatScaleDenominator(ComputeScaleDenominator(0, 0.2, 96)), "Undefined");
    EXPECT_EQ(FormatScaleDenominator(18897.6), "Scale: 1 : 18898");
}

TEST(MapTransform, ViewStateRoundTrip) {
    MapGeometry g;
    g.Scale = 0.5;
    g.PosX = 77;
    g.PosY = 12;
    const ViewState state = MakeViewState(g, nullptr, nullptr);
    MapGeometry restored;
    // The state carries scale and position but no extent, so applying it works the extent out from
    // the area: 3000 * 0.5 = 1500 and 1500 * 0.5 = 750.
    ApplyViewState(state, Area, restored);
    EXPECT_EQ(restored.Scale, 0.5);
    EXPECT_EQ(restored.PosX, 77);
    EXPECT_EQ(restored.PosY, 12);
    EXPECT_EQ(restored.TotalWidth, 1500);
    EXPECT_EQ(restored.TotalHeight, 750);
}
