// The sample landscape with its overlays drawn by wx into the map picture, saved as a PNG for a
// person to look at (overlay-map.png in the build folder).
#include "../OverlayMapFixture.h"

#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include <cstdlib>
#include <cstring>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

struct PictureTarget {
    std::unique_ptr<wxMemoryDC> memoryDc;
    wxBitmap bitmap;
};

// Draws with wx over the picture and copies the result back when it goes. The DC lives in the
// first base, so it outlasts the canvas.
class PictureCanvas : private PictureTarget, public WxDcCanvas {
public:
    PictureCanvas(RgbImage& target, PictureTarget picture)
        : PictureTarget(std::move(picture)), WxDcCanvas(*memoryDc), image(target) {}
    ~PictureCanvas() override {
        memoryDc->SelectObject(wxNullBitmap);
        const wxImage drawn = bitmap.ConvertToImage();
        std::memcpy(image.Bits(), drawn.GetData(), static_cast<size_t>(image.Pitch()) * image.Height());
        memoryDc->SelectObject(bitmap);
    }
    static std::unique_ptr<Canvas> Make(RgbImage& target) {
        wxImage picture(target.Width(), target.Height(), target.Bits(), true);
        PictureTarget t;
        t.bitmap = wxBitmap(picture, 24);
        t.memoryDc = std::make_unique<wxMemoryDC>(t.bitmap);
        return std::make_unique<PictureCanvas>(target, std::move(t));
    }

private:
    RgbImage& image;
};

int CountColour(const RgbImage& image, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += image.GetPixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST_F(OverlayMap, ScreenshotShowsTheOverlaysInDrawOrder) {
    host.makeCanvas = [](RgbImage& image) { return PictureCanvas::Make(image); };
    RgbImage image;
    Render(image);
    ASSERT_EQ(image.Width(), 800);
    EXPECT_GT(CountColour(image, ContourColour), 500);
    EXPECT_GT(CountColour(image, PolygonColour), 500);
    EXPECT_GT(CountColour(image, 0x006400), 100);
    // The dashed base of the triangle (y 466) lies on top of the contours and arrows under it.
    int onBase = 0;
    for (int x = 200; x <= 600; ++x)
        for (int y = 464; y <= 468; ++y)
            onBase += image.GetPixel(x, y) == PolygonColour ? 1 : 0;
    EXPECT_GT(onBase, 600); // three-pixel dashes over three quarters of 400 columns

    const char* buildDir = std::getenv("QUENLOR_BUILD_DIR");
    const std::string path = std::string(buildDir ? buildDir : ".") + "/overlay-map.png";
    wxImage picture(image.Width(), image.Height(), image.Bits(), true);
    wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
}
