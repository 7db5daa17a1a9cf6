/*
 * Builds a document with a sample landscape and three overlays on it, and renders the map into a
 * picture through whatever canvas a test supplies. SetUp works in a fresh temp folder, makes the
 * overlays from the loaded landscape and a written shapefile, passes them to the document and
 * lists them in its draw order; plain pointers stay behind for the tests. A test sets the host's
 * makeCanvas and then calls Render. TearDown puts back the shared theme temp folder and removes
 * the files.
 */
#pragma once
// The sample landscape loaded into a document, with a contour overlay of its elevation, a polygon
// shapefile in longitude and latitude (reprojected on loading), and wind vectors from its aspect
// and slope, in the draw order vector, contour, wind (the vector theme on top).

#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include "OverlayTestSupport.h"
#include "tests/support/ViewlessHost.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class OverlayMapHost : public testhost::ViewlessHost {
public:
    // Calling an empty std::function throws, so makeCanvas has to be set before the document asks
    // for an image canvas.
    std::unique_ptr<Canvas> CreateImageCanvas(RgbImage& image) override { return makeCanvas(image); }

    std::function<std::unique_ptr<Canvas>(RgbImage&)> makeCanvas;
};

// These two and the wind arrows' 0x006400 differ, so a pen colour tells which overlay a drawing
// call belongs to.
inline constexpr uint32_t ContourColour = 0xC80000; // blue
inline constexpr uint32_t PolygonColour = 0x0000FF; // red

class OverlayMap : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable string,
        // and folder is set only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "qoverlays-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        previousTempFolder = GetThemeTempFolder();
        SetThemeTempFolder(folder.string());
        std::string error;
        ASSERT_TRUE(sample::WriteSamples(folder, 1, error)) << error;
        ASSERT_EQ(doc.LoadLandscape((folder / "sample.lcp").string()), 0);
        ASSERT_TRUE(doc.HasProjection());
        ASSERT_NE(doc.ActiveArea, nullptr);

        CTheme* elevation = doc.LandscapeThemes[0];
        auto contour = std::make_unique<CContourTheme>();
        ContourStyle style;
        style.Color = ContourColour;
        ASSERT_TRUE(
            CContourTheme::Generate(*contour, elevation, 100, 0, nullptr, style, nullptr, false, false));
        ASSERT_FALSE(contour->Lines.empty());

        // A triangle over the middle of the landscape, written in WGS84.
        OGRSpatialReference utm, geographic;
        utm.importFromEPSG(32611);
        geographic.importFromEPSG(4326);
        // Without the traditional order EPSG:4326 takes latitude first, and the transformed ring
        // would have x and y swapped against the shapefile's longitude, latitude.
        utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::unique_ptr<OGRCoordinateTransformation> toGeographic(
            OGRCreateCoordinateTransformation(&utm, &geographic));
        std::vector<FixturePoint> ring = {
            {603000, 4883000}, {606000, 4888000}, {609000, 4883000}, {603000, 4883000}};
        for (FixturePoint& p : ring)
            toGeographic->Transform(1, &p.x, &p.y);
        const std::string shp = (folder / "area.shp").string();
        WriteShapes(shp, SHPT_POLYGON, {ring});
        // Written before the load and under the shapefile's base name, the .prj is what marks the
        // coordinates as degrees to be reprojected.
        WritePrj((folder / "area.prj").string(), WktOf(4326));
        auto vector = std::make_unique<CVectorTheme>();
        ASSERT_EQ(vector->LoadShapefile(shp, doc.Projection, true), 1);
        vector->PolygonColor = PolygonColour;
        vector->PolygonWidth = 3;
        vector->PolygonStyle = 1;

        auto wind = std::make_unique<CWindVectorTheme>();
        ASSERT_EQ(wind->CreateWindVectors(doc.LandscapeThemes[2], doc.LandscapeThemes[1]), 1);
        wind->Name = "Wind Vectors";

        // Taken before release empties the owners; from then on the document's lists hold the
        // themes.
        vectorTheme = vector.get();
        contourTheme = contour.get();
        windTheme = wind.get();
        doc.VectorThemes.push_back(vector.release());
        doc.ContourThemes.push_back(contour.release());
        doc.WindVectorThemes.push_back(wind.release());
        doc.DrawOrder.push_back(new CVectorThemeItem{vectorTheme, nullptr, nullptr});
        doc.DrawOrder.push_back(new CVectorThemeItem{nullptr, contourTheme, nullptr});
        doc.DrawOrder.push_back(new CVectorThemeItem{nullptr, nullptr, windTheme});
        CWVLegendData* legend = doc.CreateWindVectorLegend(windTheme);
        ASSERT_NE(legend, nullptr);
        legend->Skip = 12;
        legend->AutomaticFlag = 0;
        legend->LineWidth = 1;
        for (int i = 0; i < legend->GetClassCount(); ++i)
            legend->GetClass(i).SetColor(0x006400); // dark green
    }
    void TearDown() override {
        SetThemeTempFolder(previousTempFolder);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The whole landscape into a 800 x 600 picture.
    void Render(RgbImage& image) {
        // 12000 by 9000 map units over 800 by 600 pixels make 15 units to a pixel both ways.
        doc.RenderMap(image, 600000, 4890000, 612000, 4881000, ClientRect{0, 0, 799, 599});
    }

    std::filesystem::path folder;
    std::string previousTempFolder;
    OverlayMapHost host;
    // Declared after host, whose address it is given, so the document is destroyed first.
    CQNL4Doc doc{&host};
    CVectorTheme* vectorTheme = nullptr;
    CContourTheme* contourTheme = nullptr;
    CWindVectorTheme* windTheme = nullptr;
};
