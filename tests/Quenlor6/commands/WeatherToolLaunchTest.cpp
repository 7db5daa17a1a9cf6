/*
 * Checks the arguments the weather download program is started with: south, west, north and east
 * of the landscape in degrees. Each test writes small GeoTIFF files into a scratch folder and
 * either points the document at one and launches, or hands the path straight to the argument
 * maker. A launch goes through the recording Ui, so the program and its arguments are read back
 * from the recorded call. PROJ computes the expected corners of the UTM case independently.
 */
#include "DocFixtures.h"

#include "Quenlor6/commands/WeatherToolLaunch.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "platform/core/Ui.h"
#include "tests/support/GdalRaster.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <proj.h>

#include <cstdlib>

namespace {

// The single band gets no pixel values, because only size, geotransform and reference system
// matter here. gt is in GDAL's order: west edge, cell width, rotation, north edge, rotation,
// negative cell height.
void WriteRaster(const std::string& path, int columns, int rows, const double (&gt)[6],
                 const std::string& wkt) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), columns, rows, 1, GDT_Int32, nullptr);
    double transform[6];
    std::copy(std::begin(gt), std::end(gt), transform);
    ds->SetGeoTransform(transform);
    // An empty wkt leaves the file without a reference system, as the bare raster of the last test
    // needs.
    if (!wkt.empty())
        ds->SetProjection(wkt.c_str());
    // Closing writes the header out, so it must happen before the tested code opens the path.
    GDALClose(ds);
}

// PROJ's own answer: longitude and latitude of a UTM 11N point.
void UtmToLonLat(double x, double y, double& lon, double& lat) {
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, "EPSG:32611", "EPSG:4326", nullptr);
    // EPSG:4326 puts latitude first; normalizing makes x the longitude and y the latitude, which
    // the reads below rely on.
    PJ* transform = proj_normalize_for_visualization(context, raw);
    const PJ_COORD out = proj_trans(transform, PJ_FWD, proj_coord(x, y, 0, 0));
    lon = out.xy.x;
    lat = out.xy.y;
    proj_destroy(transform);
    proj_destroy(raw);
    proj_context_destroy(context);
}

class WeatherTool : public ::testing::Test {
protected:
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    CQNL4Doc doc;

    // Expects exactly one recorded call, so a test that launches again must clear the Ui in
    // between.
    std::vector<std::string> LaunchArgs() {
        OnLaunchSkyfetch(doc);
        const auto calls = ui->Calls();
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.back().kind, "StartProgram");
        EXPECT_EQ(calls.back().text, SkyfetchProgramPath());
        return calls.back().args;
    }
};

} // namespace

TEST_F(WeatherTool, UtmLandscapeGivesSouthWestNorthEastAsProjComputesThem) {
    const double west = 500000, north = 4500000, cell = 30;
    const int columns = 400, rows = 300;
    const std::string path = folder.File("utm.tif");
    WriteRaster(path, columns, rows, {west, cell, 0, north, 0, -cell}, Utm11Wkt());
    doc.LandscapeLoaded = true;
    doc.LandscapeFile = path;
    doc.Projection = Utm11Wkt();

    const auto args = LaunchArgs();
    ASSERT_EQ(args.size(), 4u);
    double nwLon, nwLat, seLon, seLat;
    UtmToLonLat(west, north, nwLon, nwLat);
    // The south-east corner is 500000 + 400 * 30 = 512000 east and 4500000 - 300 * 30 = 4491000
    // north.
    UtmToLonLat(west + columns * cell, north - rows * cell, seLon, seLat);
    const double expected[4] = {seLat, nwLon, nwLat, seLon};
    for (int i = 0; i < 4; ++i) {
        // Six decimals, C locale.
        const size_t point = args[i].find('.');
        ASSERT_NE(point, std::string::npos) << args[i];
        EXPECT_EQ(args[i].size() - point - 1, 6u) << args[i];
        EXPECT_NEAR(std::strtod(args[i].c_str(), nullptr), expected[i], 1e-6) << i;
    }
    EXPECT_LT(std::strtod(args[0].c_str(), nullptr), std::strtod(args[2].c_str(), nullptr));
    EXPECT_LT(std::strtod(args[1].c_str(), nullptr), std::strtod(args[3].c_str(), nullptr));
}

TEST_F(WeatherTool, GeographicLandscapeKeepsSixDecimalsAndIgnoresRotation) {
    const std::string path = folder.File("geo.tif");
    // Rotation terms are left out of the corners.
    WriteRaster(path, 10, 4, {-120, 0.5, 0.01, 47, 0.02, -0.5}, testgdal::EpsgWkt(4326));
    // The corners are 47 - 4 * 0.5 = 45 and -120 + 10 * 0.5 = -115; with the rotation terms they
    // would be 45.2 and -114.96.
    EXPECT_EQ(MakeLandscapeExtentArguments(path),
              (std::vector<std::string>{"45.000000", "-120.000000", "47.000000", "-115.000000"}));
}

TEST_F(WeatherTool, NoArgumentsWithoutUsableProjection) {
    // No landscape.
    EXPECT_TRUE(LaunchArgs().empty());
    ui->Clear();

    const std::string path = folder.File("utm.tif");
    WriteRaster(path, 4, 4, {500000, 30, 0, 4500000, 0, -30}, Utm11Wkt());
    doc.LandscapeLoaded = true;
    doc.LandscapeFile = path;
    // The raster has a valid system of its own, so the document's projection alone decides here.
    // The program is still started, just without arguments.
    for (const char* projection : {"", "[\"null\"]"}) {
        doc.Projection = projection;
        EXPECT_TRUE(LaunchArgs().empty()) << projection;
        ui->Clear();
    }

    // A file moved away since it was loaded, a file without reference system, and one whose
    // system cannot reach WGS84.
    doc.Projection = Utm11Wkt();
    doc.LandscapeFile = folder.File("gone.tif");
    EXPECT_TRUE(LaunchArgs().empty());
    const std::string bare = folder.File("bare.tif");
    WriteRaster(bare, 4, 4, {0, 1, 0, 4, 0, -1}, "");
    EXPECT_TRUE(MakeLandscapeExtentArguments(bare).empty());
    const std::string local = folder.File("local.tif");
    WriteRaster(local, 4, 4, {0, 1, 0, 4, 0, -1}, "LOCAL_CS[\"site grid\",UNIT[\"metre\",1]]");
    EXPECT_TRUE(MakeLandscapeExtentArguments(local).empty());
}
