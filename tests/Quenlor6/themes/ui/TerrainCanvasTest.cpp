// The 3-D view's GL canvas on its own: a terrain drawn into the back buffer and read back.

#include "Quenlor6/themes/ui/TerrainCanvas.h"

#include "../ThemeTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

void Pump() {
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxMilliSleep(5);
    }
}

uint32_t PixelAt(const TerrainPicture& frame, int x, int y) {
    const uint8_t* p = frame.Rgb.data() + (static_cast<size_t>(y) * frame.Width + x) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

} // namespace

TEST(TerrainCanvas, DrawsTheTexturedTerrainOverTheBackground) {
    ScopedThemeFolder folder;
    // A gentle 20 x 20 hill with a 4 x 4 hole in the middle.
    std::vector<float> cells(400);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            cells[static_cast<size_t>(r * 20 + c)] =
                (r >= 8 && r < 12 && c >= 8 && c < 12) ? -9999.0f : 1000.0f + static_cast<float>(r + c);
    auto theme = MakeGrid(20, 20, cells);
    TerrainSource source;
    source.Elevation = theme.get();
    source.Rect = {0, 0, 19, 19};
    source.East = 190;
    source.North = 190;
    source.LegendMin = 1000;
    source.LegendMax = 1038;
    TerrainMesh mesh;
    mesh.Build(source);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "3D", wxDefaultPosition, wxSize(320, 240));
    auto* canvas = new TerrainCanvas(frame);
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame->GetSizer()->Add(canvas, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    Pump();
    ASSERT_TRUE(canvas->MakeCurrent()) << canvas->GetError();
    EXPECT_GE(canvas->MaxTextureSize(), 2048);

    // A pure green map under a light straight overhead and no ambient: the top of the hill shows green.
    TerrainPicture picture;
    picture.Width = picture.Height = 8;
    picture.Rgb.assign(8 * 8 * 3, 0);
    for (size_t i = 1; i < picture.Rgb.size(); i += 3)
        picture.Rgb[i] = 255;
    canvas->SetMesh(mesh);
    canvas->SetTexture(picture);
    TerrainViewSettings settings;
    settings.Inclination = 90;
    settings.AmbientColor = 0;
    canvas->SetSettings(settings);
    canvas->ResetView();

    TerrainPicture shot;
    ASSERT_TRUE(canvas->ReadFrame(shot));
    ASSERT_GT(shot.Width, 100);
    ASSERT_GT(shot.Height, 100);
    EXPECT_EQ(PixelAt(shot, 0, 0), 0xB5B5FFu);
    EXPECT_EQ(PixelAt(shot, shot.Width - 1, shot.Height - 1), 0xB5B5FFu);
    // The hole at the middle shows the background; beside it the green terrain.
    EXPECT_EQ(PixelAt(shot, shot.Width / 2, shot.Height / 2), 0xB5B5FFu);
    const uint32_t terrain = PixelAt(shot, shot.Width / 2, shot.Height / 2 + shot.Height / 6);
    EXPECT_EQ(terrain & 0xFF00FF, 0u) << std::hex << terrain;
    EXPECT_GT((terrain >> 8) & 0xFF, 150u) << std::hex << terrain;
    EXPECT_EQ(static_cast<size_t>(canvas->DrawnTriangles()), mesh.DrawnIndices().size() / 3);
    frame->Destroy();
    Pump();
}
