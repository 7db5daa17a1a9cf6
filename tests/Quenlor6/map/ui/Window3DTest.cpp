// "3D Window" in the running program on a (virtual) display with Mesa: opened by its command,
// pictures saved through its own Save As and read back, options, the tree's theme switch and the
// project's closing.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ui/Dialog3D.h"
#include "Quenlor6/map/ui/Options3DPage.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ui/TerrainCanvas.h"
#include "Quenlor6/tree/TreeModel.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/Ui.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TreePopup.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::SendMenu;

// Packs a pixel as 0xRRGGBB. A COLORREF has red in the low byte instead, so the two cannot be
// compared directly.
uint32_t Rgb(const wxImage& image, int x, int y) {
    return (uint32_t{image.GetRed(x, y)} << 16) | (uint32_t{image.GetGreen(x, y)} << 8) | image.GetBlue(x, y);
}

// The canvas background as Rgb() returns it. The options page holds the same colour as the
// COLORREF 0xFFB5B5.
constexpr uint32_t Background = 0xB5B5FF;

// One program serves the whole suite, and the 3-D window stays open from test to test unless one
// closes it, so its orientation and the visible theme carry over. The test that closes the project
// has to stay last, because SetUp needs an active document.
class Window3DTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(StartOn("quenlor6-3d", SampleLandscape()));
        SizeMainWindow(1200, 900);
    }

    static void TearDownTestSuite() { Stop(); }

    void SetUp() override {
        doc = app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        // Drops messages left by the previous test, so that each test compares just its own.
        ui.Clear();
    }

    // Asks the main frame for the command's state the way wx does, with an update event. When no
    // handler sets a state, the command counts as enabled, which is also the wx default.
    bool Enabled(int id) {
        wxUpdateUIEvent event(WxId(id));
        app->GetMainFrame()->GetEventHandler()->ProcessEvent(event);
        return event.GetSetEnabled() ? event.GetEnabled() : true;
    }

    // The window opened by "3D Window", built and drawn.
    C3DDialog* Open() {
        Command(doccmd::View3D);
        auto* window = dynamic_cast<C3DDialog*>(doc->Dialog3D);
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        // A fixed canvas size keeps pictures from different calls comparable. The mesh is filled
        // while events are pumped, so the loop waits for it, giving up after 100 rounds. Tests
        // that need the mesh check it themselves.
        window->SetClientSize(480, 360);
        for (int i = 0; i < 100 && window->GetMesh().IsEmpty(); ++i)
            Pump(2);
        return window;
    }

    // Save As through the window's own menu, answering the file dialog with the path.
    wxImage Save(C3DDialog* window, const std::string& name) {
        const std::string path = root + "/" + name;
        // The answer is queued before the command is sent, because the file dialog takes it while
        // the menu handler is running.
        ui.paths.push_back(path);
        SendMenu(window, cmd3d::MenuId(cmd3d::SaveAs));
        wxImage image;
        // When the program wrote no file the image stays empty, and callers see that through
        // IsOk().
        if (fs::exists(path))
            image.LoadFile(wxString::FromUTF8(path));
        return image;
    }

    // Turns the view with a left drag on the canvas.
    static void Drag(C3DDialog* window, int dx, int dy) {
        TerrainCanvas* canvas = window->GetCanvas();
        const wxSize size = canvas->GetClientSize();
        const wxPoint from(size.x / 2, size.y / 2);
        // A press at the centre, one move by the offset and a release at the same spot. The button
        // counts as held during the press and the move.
        for (auto [type, point] :
             {std::pair{wxEVT_LEFT_DOWN, from}, std::pair{wxEVT_MOTION, from + wxPoint(dx, dy)},
              std::pair{wxEVT_LEFT_UP, from + wxPoint(dx, dy)}}) {
            wxMouseEvent event(type);
            event.SetPosition(point);
            event.m_leftDown = type != wxEVT_LEFT_UP;
            event.SetEventObject(canvas);
            canvas->GetEventHandler()->ProcessEvent(event);
        }
        Pump(5);
    }

    // "3D Options" (modal) through the window's menu; act runs on the page, then OK.
    static void WithOptions(C3DDialog* window, std::function<void(C3DPropertyPage&)> act) {
        bool ran = false;
        // The options dialog is modal, so SendMenu below does not return until it is closed. The
        // work is therefore queued first and runs inside the dialog's own event loop. Capturing
        // locals by reference is fine here, because they live until the dialog has ended.
        window->CallAfter([&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* sheet = dynamic_cast<C3DPropertySheet*>(top)) {
                    // The page is handled before OK is sent, so whatever act types into it is part
                    // of what gets applied.
                    act(*sheet->GetPage());
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    sheet->GetEventHandler()->ProcessEvent(ok);
                    ran = true;
                }
        });
        SendMenu(window, cmd3d::MenuId(cmd3d::Options));
        // Without this check a dialog that never appeared would pass unnoticed, since the
        // expectations inside act would not have run.
        EXPECT_TRUE(ran);
        Pump(5);
    }

    CQNL4Doc* doc = nullptr;
};

// Compares shape and ignores colour: a pixel counts only as background or not background. Two
// textures on the same terrain in the same orientation give the same silhouette.
bool SameSilhouette(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if ((Rgb(a, x, y) == Background) != (Rgb(b, x, y) == Background))
                return false;
    return true;
}

// The sizes are compared first because the byte comparison reads as much from b as a holds, at
// three bytes per pixel.
bool SamePixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

} // namespace

TEST_F(Window3DTest, ShowsTheTerrainAndSavesItsPicture) {
    EXPECT_EQ(app->Enable3D, 1); // the start-up probe found OpenGL
    EXPECT_TRUE(Enabled(doccmd::View3D));
    C3DDialog* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "3D Window");
    // One mesh row and column per cell of the landscape, which has 300 rows and 400 columns.
    EXPECT_EQ(window->GetMesh().MeshRows, 300u);
    EXPECT_EQ(window->GetMesh().MeshColumns, 400u);
    EXPECT_TRUE(ui.Messages().empty());
    // The command shows the one window there is.
    Command(doccmd::View3D);
    EXPECT_EQ(doc->Dialog3D, window);

    const wxImage picture = Save(window, "view.png");
    ASSERT_TRUE(picture.IsOk());
    // This copy lies outside the test's own folder and remains there, so without
    // overwrite_existing a second run would fail on it.
    fs::copy_file(root + "/view.png", "/tmp/i28view.png", fs::copy_options::overwrite_existing);
    const int w = picture.GetWidth(), h = picture.GetHeight();
    EXPECT_EQ(w, window->GetCanvas()->GetClientSize().x);
    // The terrain must leave all four corners free and cover the centre; later tests rely on the
    // centre pixel to tell terrain from background.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
        EXPECT_EQ(Rgb(picture, x, y), Background) << x << "," << y;
    EXPECT_NE(Rgb(picture, w / 2, h / 2), Background);

    // ".JPG" in capitals writes a JPEG; ".gif" is refused and writes nothing.
    Save(window, "view.JPG");
    // ImageMagick's identify looks at the content of the file, so another format saved under a
    // .JPG name would be noticed.
    FILE* identify = popen(("identify -format %m '" + root + "/view.JPG'").c_str(), "r");
    ASSERT_NE(identify, nullptr);
    char kind[32] = {};
    EXPECT_NE(fgets(kind, sizeof kind, identify), nullptr);
    pclose(identify);
    EXPECT_STREQ(kind, "JPEG");
    ui.Clear();
    Save(window, "view.gif");
    EXPECT_FALSE(fs::exists(root + "/view.gif"));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{UnrecognizedPictureFormatText});
    // ".dib" is a bitmap.
    EXPECT_TRUE(Save(window, "view.dib").IsOk());
}

TEST_F(Window3DTest, ANoDataSquareShowsTheBackgroundThroughItsHole) {
    C3DDialog* window = Open();
    ASSERT_NE(window, nullptr);
    CTheme* elevation = doc->GetThemeByType(0);
    ASSERT_NE(elevation, nullptr);
    // 60 x 60 cells in the middle of the 400 x 300 landscape lose their elevation.
    std::vector<float> saved;
    // Rows 120 to 179 and columns 170 to 229 surround the middle of the landscape at row 150,
    // column 200, which the view shows at the centre of the picture.
    for (int r = 120; r < 180; ++r)
        for (int c = 170; c < 230; ++c) {
            // The value is read with the column first and written with the row first. Mixing up
            // the two orders would touch cells outside the square.
            saved.push_back(elevation->GetCellValue(c, r));
            elevation->SetCellValue(r, c, elevation->NoDataValue);
        }
    window->Rebuild();
    const wxImage holed = Save(window, "hole.png");
    size_t i = 0;
    // Puts the values back in the order they were saved. This happens before the first assertion
    // on the picture, so a failure there cannot leave a hole in the shared landscape.
    for (int r = 120; r < 180; ++r)
        for (int c = 170; c < 230; ++c)
            elevation->SetCellValue(r, c, saved[i++]);
    window->Rebuild();
    ASSERT_TRUE(holed.IsOk());
    EXPECT_EQ(Rgb(holed, holed.GetWidth() / 2, holed.GetHeight() / 2), Background);
    // The centre is terrain again, which shows that the background seen before came from the
    // missing cells.
    const wxImage whole = Save(window, "whole.png");
    EXPECT_NE(Rgb(whole, whole.GetWidth() / 2, whole.GetHeight() / 2), Background);
}

// When the map has nothing to draw, a rebuild reports that it could not load a texture, and the
// terrain is still drawn.
TEST_F(Window3DTest, WithoutAMapPictureTheTextureIsKept) {
    C3DDialog* window = Open();
    ASSERT_NE(window, nullptr);
    CTheme* shown = doc->VisibleTheme;
    doc->VisibleTheme = nullptr; // nothing for the map to draw
    ui.Clear();
    window->Rebuild();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{UnableToLoadTextureText});
    const wxImage kept = Save(window, "kept.png");
    EXPECT_NE(Rgb(kept, kept.GetWidth() / 2, kept.GetHeight() / 2), Background);
    // The theme is shared by the suite, so it is restored and the window rebuilt with it.
    doc->VisibleTheme = shown;
    window->Rebuild();
}

// Turns the view, then presses OK on unchanged options and expects the opening picture again. The
// first picture must show the default orientation, so no earlier test may leave the shared window
// turned.
TEST_F(Window3DTest, OptionsApplyResetsTheOrientation) {
    C3DDialog* window = Open();
    ASSERT_NE(window, nullptr);
    const wxImage initial = Save(window, "initial.png");
    Drag(window, 80, 30);
    const wxImage turned = Save(window, "turned.png");
    EXPECT_FALSE(SamePixels(initial, turned));

    // The page opens with the window's values; OK applies them unchanged.
    WithOptions(window, [](C3DPropertyPage& page) {
        const auto text = [&page](int id) {
            return static_cast<wxTextCtrl*>(page.FindWindow(id))->GetValue();
        };
        // These are the window's defaults. Rows and columns agree with the 300 x 400 mesh, whose
        // 120000 vertices stay well under the limit of 1000000.
        EXPECT_EQ(text(id3d::ExaggerationEdit), "1");
        EXPECT_EQ(text(id3d::AzimuthEdit), "315");
        EXPECT_EQ(text(id3d::InclinationEdit), "75");
        EXPECT_EQ(text(id3d::DensityEdit), "400");
        EXPECT_EQ(text(id3d::MaxVerticesEdit), "1000000");
        EXPECT_EQ(text(id3d::RowsEdit), "300");
        EXPECT_EQ(text(id3d::ColumnsEdit), "400");
        EXPECT_EQ(text(id3d::Indices32Edit), "true");
        // The swatch gives a COLORREF, so the background 0xB5B5FF appears here with red and blue
        // exchanged.
        EXPECT_EQ(static_cast<CColorStatic*>(page.FindWindow(id3d::BackgroundSwatch))->GetColor(), 0xFFB5B5u);
    });
    const wxImage first = Save(window, "applied1.png");
    const wxImage second = Save(window, "applied2.png");
    // Two saves in a row must match byte for byte. That shows drawing is repeatable and gives the
    // comparison with the first picture its meaning.
    EXPECT_TRUE(SamePixels(first, second));
    EXPECT_TRUE(SamePixels(first, initial));
}

TEST_F(Window3DTest, ATreeThemeSwitchChangesTheTextureAndKeepsTheView) {
    C3DDialog* window = Open();
    ASSERT_NE(window, nullptr);
    // Turns the view away from its present orientation, so that a theme switch which reset it
    // would show in the silhouette.
    Drag(window, -60, 20);
    const wxImage before = Save(window, "before.png");

    // Click the Slope theme under the active area in the project tree.
    auto* view = dynamic_cast<CQNL4WxView*>(app->GetMainFrame()->GetActiveChildFrame()->GetView());
    ASSERT_NE(view, nullptr);
    auto* tree = dynamic_cast<CQNL4View*>(view->Tree);
    ASSERT_NE(tree, nullptr);
    CTheme* slope = doc->GetThemeByType(1);
    ASSERT_NE(slope, nullptr);
    // If Slope were already shown, the click would change nothing and the two pictures could not
    // differ.
    ASSERT_NE(doc->VisibleTheme, slope);
    // Looks for the item that carries the Slope theme and also belongs to an area, since the theme
    // pointer alone does not say where in the tree it sits.
    const wxTreeItemId target = wxtest::FindTreeItem(
        *tree, [&](const CTreeItem& data) { return data.GridTheme == slope && data.Area; });
    ASSERT_TRUE(target.IsOk());
    ASSERT_NO_FATAL_FAILURE(wxtest::ClickTreeItem(*tree, target));
    Pump(20);
    ASSERT_EQ(doc->VisibleTheme, slope);

    const wxImage after = Save(window, "after.png");
    EXPECT_FALSE(SamePixels(before, after));    // another texture
    EXPECT_TRUE(SameSilhouette(before, after)); // the same orientation
}

// Separates two lifetimes: the vector exaggeration is kept by the application and survives closing
// the window, while the terrain exaggeration belongs to the window and starts at 1 again.
TEST_F(Window3DTest, TheVectorExaggerationOutlivesTheWindow) {
    C3DDialog* window = Open();
    ASSERT_NE(window, nullptr);
    WithOptions(window, [](C3DPropertyPage& page) {
        static_cast<wxTextCtrl*>(page.FindWindow(id3d::VectorEdit))->SetValue("250");
        static_cast<wxTextCtrl*>(page.FindWindow(id3d::ExaggerationEdit))->SetValue("2.00");
        // A double-click on the ambient swatch picks its colour (COLORREF) in the chooser.
        ui.colours.push_back(0x00102030);
        wxWindow* swatch = page.FindWindow(id3d::AmbientSwatch);
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetEventObject(swatch);
        swatch->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(window->GetSettings().AmbientColor, 0x302010u); // red and blue swapped back
    // The page shows the vector exaggeration as a percentage, so 250 is stored as 2.5.
    EXPECT_DOUBLE_EQ(app->VectorExaggeration, 2.5);
    EXPECT_FLOAT_EQ(window->GetSettings().Exaggeration, 2.0f);
    SendMenu(window, cmd3d::MenuId(cmd3d::Close));
    Pump(10);
    // The document lets go of its window on closing, so the next command creates a new one.
    EXPECT_EQ(doc->Dialog3D, nullptr);

    window = Open();
    ASSERT_NE(window, nullptr);
    WithOptions(window, [](C3DPropertyPage& page) {
        EXPECT_EQ(static_cast<wxTextCtrl*>(page.FindWindow(id3d::VectorEdit))->GetValue(), "250");
        EXPECT_EQ(static_cast<wxTextCtrl*>(page.FindWindow(id3d::ExaggerationEdit))->GetValue(), "1");
    });
    // Pressing OK again converts 250 back to 2.5, so a round trip through the page does not change
    // the value.
    EXPECT_DOUBLE_EQ(app->VectorExaggeration, 2.5);
}

// The weak reference turns null when the window is destroyed, whereas a plain pointer would be
// left dangling. This test ends the shared project, so no test that needs a document can follow
// it.
TEST_F(Window3DTest, ClosingTheProjectClosesTheWindow) {
    wxWeakRef<C3DDialog> window = Open();
    ASSERT_TRUE(window);
    app->GetMainFrame()->GetActiveChildFrame()->Close();
    Pump(20);
    EXPECT_FALSE(window);
}
