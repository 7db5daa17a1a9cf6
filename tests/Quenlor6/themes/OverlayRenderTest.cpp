/*
 * Checks what overlays put on the map and how the document's services make and use them. The tests
 * on the fixture render into a recording canvas and read order and position from the recorded
 * calls, or look at the legend the fixture set up. The others build small themes by hand and go
 * through the run overlay builder, the polygon cache of a rule clause and the shared document
 * settings, which have to be reset after use.
 */
#include "OverlayMapFixture.h"
#include "ThemeTestSupport.h"

#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/runs/RunOverlays.h"
#include "Quenlor6/settings/AppSettings.h"

#include "platform/core/Canvas.h"
#include "tests/support/ForwardingCanvas.h"

using wxtest::ForwardingCanvas;

TEST_F(OverlayMap, RendererDrawsTheDrawOrderLastEntryFirst) {
    RecordingCanvas recording(800, 600);
    // The host has to give away ownership of each canvas, so it returns a thin forwarder while the
    // recording itself stays with the test.
    host.makeCanvas = [&](RgbImage&) { return std::make_unique<ForwardingCanvas>(recording); };
    RgbImage image;
    Render(image);

    // Wind vectors first (last entry), then the contours, then the vector theme on top.
    auto lastOf = [&](uint32_t colour) {
        int last = -1;
        for (size_t i = 0; i < recording.ops.size(); ++i)
            if (recording.ops[i].pen.colour == colour)
                last = static_cast<int>(i);
        return last;
    };
    auto firstOf = [&](uint32_t colour) {
        for (size_t i = 0; i < recording.ops.size(); ++i)
            if (recording.ops[i].pen.colour == colour)
                return static_cast<int>(i);
        return -1;
    };
    const int windFirst = firstOf(0x006400), windLast = lastOf(0x006400);
    const int contourFirst = firstOf(ContourColour), contourLast = lastOf(ContourColour);
    const int polygonFirst = firstOf(PolygonColour), polygonLast = lastOf(PolygonColour);
    // An overlay that was not drawn gives -1, which could pass the less-than checks below, so
    // presence is settled first.
    ASSERT_GE(windFirst, 0);
    ASSERT_GE(contourFirst, 0);
    ASSERT_GE(polygonFirst, 0);
    EXPECT_LT(windLast, contourFirst);
    EXPECT_LT(contourLast, polygonFirst);
    EXPECT_EQ(polygonLast, static_cast<int>(recording.ops.size()) - 1);

    // The reprojected triangle lands where its UTM corners map: (603000, 4883000) -> (200, 466).
    const auto& ring = recording.ops[static_cast<size_t>(polygonFirst)].points;
    EXPECT_NEAR(ring.front().x, 200, 1);
    EXPECT_NEAR(ring.front().y, 466, 1);

    // A hidden overlay is left out.
    recording.ops.clear();
    contourTheme->Visible = 0;
    Render(image);
    EXPECT_EQ(firstOf(ContourColour), -1);
    // Shows that the second render did draw, so the missing contours are not just an empty
    // recording.
    EXPECT_GE(firstOf(PolygonColour), 0);
}

TEST_F(OverlayMap, WindVectorLegendFollowsThePreferences) {
    CWVLegendData* legend = doc.GetWindVectorLegend(windTheme);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->Theme, windTheme);
    EXPECT_EQ(legend->GetClassCount(), 5); // the factory class count
    EXPECT_EQ(legend->GetMax(), windTheme->Maximum);
    EXPECT_EQ(legend->GetClass(4).GetRelativeLength(), 5);
}

TEST(DocumentOverlays, BasicRunsGetTheirVectorOverlays) {
    ScopedThemeFolder folder; // the themes' grid files
    std::vector<float> radians(6, 0.0f), b(6, 2.0f), c(6, 3.0f);
    CTheme direction, ellipseB, ellipseC;
    direction.CreateFromFloatGrid("Max Spread Direction", 0, 0, 10, 10, 2, 3, -9999, radians.data(), 0, 21);
    ellipseB.CreateFromFloatGrid("Elliptical Dimension b", 0, 0, 10, 10, 2, 3, -9999, b.data(), 0, 23);
    ellipseC.CreateFromFloatGrid("Elliptical Dimension c", 0, 0, 10, 10, 2, 3, -9999, c.data(), 0, 24);

    RunOverlayBuilder* builder = GetRunOverlayBuilder();
    ASSERT_NE(builder, nullptr); // installed with the document's overlay services
    Owned<CWindVectorTheme> spread = builder->CreateSpreadVectors(&direction, &ellipseB, &ellipseC, {});
    ASSERT_TRUE(spread);
    builder->SetName(spread.get(), "Spread Vectors");
    EXPECT_EQ(spread->Name, "Spread Vectors");
    EXPECT_EQ(spread->Kind, 1);
    // A spread toward 0 is stored as the direction it comes from, 180, and the value is the sum of
    // the two ellipse dimensions, 2 + 3 = 5.
    EXPECT_EQ(spread->Grid[0][0].direction, 180);
    EXPECT_EQ(spread->Grid[0][0].value, 5);
    EXPECT_FALSE(builder->CreateSpreadVectors(&direction, &ellipseB, nullptr, {})); // no c: no vectors
}

TEST(DocumentOverlays, VectorClausesTestThePolygonsOfTheirTheme) {
    CVectorTheme theme;
    theme.ShapeType = 5;
    auto shape = std::make_unique<VectorShape>();
    shape->Type = 5;
    // Points 0 to 4 form the outer ring and 5 to 9 the hole, each ending on its first point.
    shape->PartStarts = {0, 5}; // outer ring clockwise, hole counter-clockwise
    shape->X = {0, 0, 100, 100, 0, 40, 60, 60, 40, 40};
    shape->Y = {0, 100, 100, 0, 0, 40, 40, 60, 60, 40};
    theme.Shapes.push_back(std::move(shape));
    LcpRuleClause clause;
    clause.Raster = false;
    clause.VectorRef.Theme = &theme;
    FillClausePolygonCache(clause);
    ASSERT_TRUE(clause.HasPolygonCache());
    EXPECT_TRUE(clause.TestVector(10, 10));
    EXPECT_FALSE(clause.TestVector(50, 50)); // in the hole
    EXPECT_FALSE(clause.TestVector(150, 50));
}

TEST(DocumentOverlays, NewOverlayStylesComeFromThePreferences) {
    AppSettings settings;
    settings.VectorPrefs.LineColor = 0x123456;
    settings.VectorPrefs.PointWidth = 6;
    settings.ThemePrefs[0].ContourColor = 0x00AA00;
    settings.ThemePrefs[0].ContourLineWidth = 2;
    SetDocumentSettings(&settings);
    const VectorThemeStyle style = GetDocVectorThemeStyle();
    const ContourStyle contour = GetDocContourStyle(0);
    // Reset before the checks, since the pointer set above refers to a local; style and contour
    // are copies and stay usable.
    SetDocumentSettings(nullptr);
    EXPECT_EQ(style.LineColor, 0x123456u);
    EXPECT_EQ(style.PointWidth, 6);
    EXPECT_EQ(contour.Color, 0x00AA00u);
    EXPECT_EQ(contour.LineWidth, 2);
    EXPECT_EQ(GetDocVectorThemeStyle().PointWidth, 3); // factory value without settings
}
