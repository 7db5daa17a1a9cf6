#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

namespace {

// 10 x 8 cells of 30 m from west 1000, north 9000; fuel model 101 + column % 3, aspect 315.
class RenderDocument : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path =
            WriteLcpIn(folder, {.rows = 8, .columns = 10}, [](int band, int, int column) {
                switch (band) {
                case 2:
                    return 315;
                case 3:
                    return 101 + column % 3;
                default:
                    return 10;
                }
            });
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        legend = doc.GetVisibleThemeLegend();
        ASSERT_NE(legend, nullptr);
        // One class per model with fixed colours, so pixels can be checked exactly.
        legend->ClearClasses();
        legend->InsertClass(CLegendEntry(-9999.0f, 0xFFFFFF));
        legend->InsertClass(CLegendEntry(101.0f, MakeColorRef(100, 110, 120)));
        legend->InsertClass(CLegendEntry(102.0f, MakeColorRef(10, 20, 250)));
        legend->InsertClass(CLegendEntry(103.0f, MakeColorRef(200, 30, 40)));
    }
    // A window 60 m larger than the landscape on every side, 10 m per pixel.
    void Render() { doc.RenderMap(image, 940, 9060, 1360, 8700, ClientRect{0, 0, 41, 35}); }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    CThemeLegendData* legend = nullptr;
    RgbImage image;
};

} // namespace

TEST_F(RenderDocument, PixelsOutsideTheAreaKeepTheWindowColour) {
    Render();
    ASSERT_EQ(image.Width(), 42);
    ASSERT_EQ(image.Height(), 36);
    EXPECT_EQ(image.GetPixel(0, 0), host.windowColour);
    EXPECT_EQ(image.GetPixel(5, 20), host.windowColour); // x 995: west of the landscape
    EXPECT_EQ(image.GetPixel(20, 35), host.windowColour);
    // x 1005 lies in column 0 (model 101), x 1035 in column 1 (102), x 1065 in column 2 (103).
    EXPECT_EQ(image.GetPixel(6, 6), MakeColorRef(100, 110, 120));
    EXPECT_EQ(image.GetPixel(9, 6), MakeColorRef(10, 20, 250));
    EXPECT_EQ(image.GetPixel(12, 29), MakeColorRef(200, 30, 40));
    EXPECT_EQ(image.GetPixel(35, 6), MakeColorRef(100, 110, 120)); // x 1295: column 9
    EXPECT_EQ(image.GetPixel(36, 6), host.windowColour);           // x 1305
    EXPECT_EQ(host.canvasesMade, 0);                               // no overlays, no canvas

    // A smaller area leaves the rest of the landscape in the window colour too.
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    Render();
    EXPECT_EQ(image.GetPixel(6, 6), host.windowColour);
    EXPECT_EQ(image.GetPixel(9, 12), MakeColorRef(10, 20, 250));
}

TEST_F(RenderDocument, ThemeWithoutLegendRendersBlack) {
    legend->SetTheme(nullptr);
    EXPECT_EQ(doc.GetVisibleThemeLegend(), nullptr);
    Render();
    EXPECT_EQ(image.GetPixel(9, 6), 0u);
    EXPECT_EQ(image.GetPixel(0, 0), host.windowColour);
}

TEST_F(RenderDocument, NothingIsDrawnWithoutAreaOrTheme) {
    doc.VisibleTheme = nullptr;
    Render();
    EXPECT_TRUE(image.IsNull());
}

TEST_F(RenderDocument, ReliefShadeByAspect) {
    const uint32_t grey = MakeColorRef(128, 128, 128);
    struct Case {
        int aspect;
        int expected;
    };
    for (const Case& c : {Case{315, 173}, Case{135, 83}, Case{45, 128}, Case{225, 128}, Case{-9999, 128}})
        EXPECT_EQ(doc.ComputeReliefShade(grey, c.aspect), MakeColorRef(c.expected, c.expected, c.expected))
            << c.aspect;
    EXPECT_EQ(doc.ComputeReliefShade(MakeColorRef(250, 0, 100), 315), MakeColorRef(255, 45, 145));
    EXPECT_EQ(doc.ComputeReliefShade(MakeColorRef(250, 0, 100), 135), MakeColorRef(205, 0, 55));
    // Folded angles: 675 - 315 = 360 counts as 0.
    EXPECT_EQ(doc.ComputeReliefShade(grey, 675), MakeColorRef(173, 173, 173));

    doc.SetReliefSettings(1, 315, 0.5f);
    doc.LandscapeThemes[2]->SetCellValue(0, 1, 135);
    Render();
    EXPECT_EQ(image.GetPixel(6, 6), MakeColorRef(145, 155, 165));
    EXPECT_EQ(image.GetPixel(9, 6), MakeColorRef(0, 0, 205)); // aspect 135 darkens
    EXPECT_EQ(image.GetPixel(0, 0), host.windowColour);
}
