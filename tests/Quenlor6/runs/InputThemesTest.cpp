/*
 * Writes small GeoTIFFs, a sample landscape and a shapefile to disk, has a run turn them into map
 * themes, and checks the themes, their legends and what the map side was told. The fixture pairs
 * one run with one TestLink: what the run builds and deletes shows up in the link's area themes,
 * visible theme and call log, which the tests read back. The create calls also remove: with no
 * band chosen the earlier theme goes and none follows. The theme temp folder is a setting outside
 * the fixture, so it is swapped before a test and put back after it.
 */
#include "Quenlor6/runs/RasterBandGrid.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>

using namespace launchtest;

namespace {

class InputThemesTest : public ::testing::Test {
protected:
    // Tiff and the shapefile test call methods on the driver that GetDriverByName returns, and
    // that is null until the drivers are registered. Once for the suite is enough, since GDAL's
    // driver table is global.
    static void SetUpTestSuite() { GDALAllRegister(); }
    void SetUp() override {
        // The old folder has to be read before the new one is set; the other way round TearDown
        // would put back this test's own folder and later tests would inherit it.
        previousTemp = GetThemeTempFolder();
        SetThemeTempFolder(folder.File("temp"));
        run.document = FakeDocument();
        run.analysisArea = FakeArea();
    }
    void TearDown() override { SetThemeTempFolder(previousTemp); }

    // A GeoTIFF of rows x columns with the given bands (values row by row), optional geotransform.
    std::string Tiff(const std::string& name, int columns, int rows, GDALDataType type,
                     const std::vector<std::vector<double>>& bands, bool geoTransform = true,
                     const double* noData = nullptr) {
        const std::string path = folder.File(name);
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDataset* ds =
            driver->Create(path.c_str(), columns, rows, static_cast<int>(bands.size()), type, nullptr);
        if (geoTransform) {
            // West edge, cell width, rotation, north edge, rotation, cell height. The height is
            // negative because rows run southwards, so two rows put the south edge at 4000090 - 2
            // * 30 = 4000030.
            double gt[6] = {500000.0, 30.0, 0.0, 4000090.0, 0.0, -30.0};
            EXPECT_EQ(CE_None, ds->SetGeoTransform(gt));
        }
        for (size_t b = 0; b < bands.size(); ++b) {
            // GDAL counts bands from 1, the vector from 0.
            GDALRasterBand* band = ds->GetRasterBand(static_cast<int>(b) + 1);
            if (noData) {
                EXPECT_EQ(CE_None, band->SetNoDataValue(*noData));
            }
            // RasterIO takes a non-const buffer even when it writes, hence the copy. GDT_Float64
            // describes this buffer, not the file: GDAL converts the values to the band's own
            // type.
            std::vector<double> values = bands[b];
            EXPECT_EQ(CE_None, band->RasterIO(GF_Write, 0, 0, columns, rows, values.data(), columns, rows,
                                              GDT_Float64, 0, 0));
        }
        // Closing flushes what GDAL still holds in memory; a reader that opened the path earlier
        // could find an incomplete file.
        GDALClose(ds);
        return path;
    }

    // gtest constructs the fixture anew for each test, with current_test_info() already set, so
    // the folder carries the test's name. Members are destroyed in reverse order: the run goes
    // before the link, and the folder last.
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string previousTemp;
    TestLink link;
    CRun run;
};

TEST_F(InputThemesTest, RasterBandGridOpensReadsAndFails) {
    const std::string two =
        Tiff("two.tif", 3, 2, GDT_Float32, {{1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}});
    RasterBandGrid grid;
    // Open counts bands from 1, so 2 picks the values 10 to 60. It returns 1 on success and a
    // negative code for each kind of failure below.
    ASSERT_EQ(1, grid.Open(two, 2, true));
    EXPECT_EQ(2, grid.GetNumRows());
    EXPECT_EQ(3, grid.GetNumCols());
    EXPECT_DOUBLE_EQ(500000.0, grid.GetWest());
    EXPECT_DOUBLE_EQ(4000030.0, grid.GetSouth());
    EXPECT_DOUBLE_EQ(30.0, grid.GetCellSize());
    // Indexes run row by row from the north-west corner, starting at 0: with three columns, index
    // 3 is the first cell of the second row. The six cells end at index 5, so 6 and -1 both give
    // the -9999 of a cell without data.
    EXPECT_FLOAT_EQ(40.0f, grid.GetCellValueByIndex(3));
    EXPECT_FLOAT_EQ(-9999.0f, grid.GetCellValueByIndex(6));
    EXPECT_FLOAT_EQ(-9999.0f, grid.GetCellValueByIndex(-1));

    RasterBandGrid beyond;
    EXPECT_EQ(-2, beyond.Open(two, 3, true));
    EXPECT_EQ(2, beyond.GetNumRows()); // the size read before the failure stays
    EXPECT_FLOAT_EQ(-9999.0f, beyond.GetCellValueByIndex(0));
    RasterBandGrid noTransform;
    // The band exists here, so -3 can only come from the absent geotransform; -2 above is the
    // absent band and -1 below the file that does not open.
    EXPECT_EQ(-3, noTransform.Open(Tiff("plain.tif", 2, 2, GDT_Float32, {{1, 2, 3, 4}}, false), 1, true));
    RasterBandGrid missing;
    EXPECT_EQ(-1, missing.Open(folder.File("none.tif"), 1, true));

    // Bytes are signed when the no-data value is negative.
    const double signedNoData = -128, unsignedNoData = 255;
    // The stored byte 255 has all bits set, which is -1 read as signed and 255 read as unsigned.
    // The value 7 is the same either way.
    RasterBandGrid signedBytes, unsignedBytes;
    ASSERT_EQ(1, signedBytes.Open(Tiff("s.tif", 2, 1, GDT_Byte, {{255, 7}}, true, &signedNoData), 1, true));
    EXPECT_FLOAT_EQ(-1.0f, signedBytes.GetCellValueByIndex(0));
    EXPECT_FLOAT_EQ(7.0f, signedBytes.GetCellValueByIndex(1));
    ASSERT_EQ(1,
              unsignedBytes.Open(Tiff("u.tif", 2, 1, GDT_Byte, {{255, 7}}, true, &unsignedNoData), 1, true));
    EXPECT_FLOAT_EQ(255.0f, unsignedBytes.GetCellValueByIndex(0));
    RasterBandGrid shorts;
    ASSERT_EQ(1, shorts.Open(Tiff("i.tif", 2, 1, GDT_Int16, {{-5, 300}}), 1, true));
    EXPECT_FLOAT_EQ(-5.0f, shorts.GetCellValueByIndex(0));
}

TEST_F(InputThemesTest, FireEffectsGridThemesAreBuiltReplacedAndRemoved) {
    run.zelom.fuelbedFile =
        Tiff("fuelbeds.tif", 3, 2, GDT_Int32, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    // The run counts bands from 0, unlike RasterBandGrid::Open, so 0 means the first band of the
    // file.
    run.zelom.fuelbedBand = 0;
    run.CreateFuelbedTheme();
    ASSERT_NE(nullptr, run.zelom.fuelbedTheme);
    CTheme* fuelbed = run.zelom.fuelbedTheme;
    EXPECT_EQ("Fuelbed", fuelbed->Name);
    EXPECT_EQ(44, fuelbed->LayerType);
    EXPECT_EQ(2, fuelbed->Rows);
    EXPECT_EQ(3, fuelbed->Columns);
    // The column comes first, then the row: column 0 of row 1 holds 4, while the reverse order
    // would give 2.
    EXPECT_FLOAT_EQ(4.0f, fuelbed->GetCellValue(0, 1));
    EXPECT_EQ(1u, run.legends.size());
    EXPECT_EQ((std::vector<const CTheme*>{fuelbed}), link.areaThemes);

    // The second band through the 10-hour grid; a theme without a band is removed, not rebuilt.
    run.zelom.tenHourFile = run.zelom.fuelbedFile;
    run.zelom.tenHourBand = 1;
    run.CreateTenHourFmTheme();
    ASSERT_NE(nullptr, run.zelom.tenHourTheme);
    EXPECT_EQ("10 Hour FM", run.zelom.tenHourTheme->Name);
    EXPECT_EQ(18, run.zelom.tenHourTheme->LayerType);
    EXPECT_FLOAT_EQ(7.0f, run.zelom.tenHourTheme->GetCellValue(0, 0));

    // A displayed theme leaves the map for the fuel model first.
    CTheme fuelModel;
    link.fuelTheme = &fuelModel;
    link.visible = fuelbed;
    // -1 means that no band is chosen. From the next call on, the local pointer fuelbed must not
    // be followed, as the run has dropped that theme.
    run.zelom.fuelbedBand = -1;
    run.CreateFuelbedTheme();
    EXPECT_EQ(nullptr, run.zelom.fuelbedTheme);
    EXPECT_EQ(&fuelModel, link.visible);
    EXPECT_EQ(1u, run.legends.size());
    EXPECT_EQ((std::vector<const CTheme*>{run.zelom.tenHourTheme}), link.areaThemes);

    // A grid that cannot be read still gives a theme, without data.
    run.zelom.duffFile = folder.File("none.tif");
    // A band is chosen here, so the theme is built although its file is missing; only a band of -1
    // leaves the pointer null.
    run.zelom.duffBand = 0;
    run.CreateDuffFmTheme();
    ASSERT_NE(nullptr, run.zelom.duffTheme);
    EXPECT_EQ(27, run.zelom.duffTheme->LayerType);
    EXPECT_EQ(0, run.zelom.duffTheme->Rows);
    run.DeleteDuffFmTheme();
    run.DeleteTenHourFmTheme();
    EXPECT_TRUE(run.legends.empty());
    EXPECT_TRUE(link.areaThemes.empty());
}

TEST_F(InputThemesTest, IdealLandscapeThemesFromALandscapeFile) {
    std::string error;
    ASSERT_TRUE(sample::WriteSamples(folder.path, 3, error)) << error;
    run.treat.idealLandscapeFile = folder.File("sample.lcp");
    run.CreateLandscapeThemes();
    const char* names[] = {"Fuel Model", "Canopy Cover", "Stand Height", "Canopy Base Height",
                           "Canopy Bulk Density"};
    for (int i = 0; i < 5; ++i) {
        const CTheme* t = run.idealLandscapeThemes[i];
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(names[i], t->Name);
        // The names stand in layer-type order, from 3 for the fuel model to 7 for the bulk
        // density, so the array index gives the type.
        EXPECT_EQ(i + 3, t->LayerType);
        EXPECT_EQ(300, t->Rows);
        EXPECT_EQ(400, t->Columns);
        EXPECT_DOUBLE_EQ(600000.0, t->West);
        EXPECT_DOUBLE_EQ(4881000.0, t->South);
    }
    EXPECT_EQ(5u, run.idealLandscapeLegends.size());
    EXPECT_EQ(5u, link.areaThemes.size());
    run.DeleteIdealLandscapeThemes();
    for (const CTheme* t : run.idealLandscapeThemes)
        EXPECT_EQ(nullptr, t);
    EXPECT_TRUE(run.idealLandscapeLegends.empty());
    EXPECT_TRUE(link.areaThemes.empty());

    // A file that is no landscape builds nothing.
    run.treat.idealLandscapeFile = folder.File("none.lcp");
    // The pointers were cleared above, so null here shows that nothing new was built.
    run.CreateLandscapeThemes();
    EXPECT_EQ(nullptr, run.idealLandscapeThemes[0]);
}

TEST_F(InputThemesTest, LimitingShapeThemeJoinsTheDrawOrderAndIsReplaced) {
    // A square polygon, written the way other programs write shapefiles.
    const std::string shape = folder.File("limit.shp");
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDataset* data = driver->Create(shape.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, data);
    OGRLayer* layer = data->CreateLayer("limit", nullptr, wkbPolygon, nullptr);
    OGRFeature feature(layer->GetLayerDefn());
    OGRLinearRing ring;
    // The ring repeats its first point to close, so four corners take five points. The first
    // element names std::pair because the list's type is deduced from it; the bare braces that
    // follow convert to that type.
    for (const auto& [x, y] : {std::pair{500000.0, 4000000.0},
                               {500090.0, 4000000.0},
                               {500090.0, 4000090.0},
                               {500000.0, 4000090.0},
                               {500000.0, 4000000.0}})
        ring.addPoint(x, y);
    OGRPolygon polygon;
    // addRing and SetGeometry both copy what they are given, so the local ring and polygon keep
    // their own storage and need no hand-over.
    polygon.addRing(&ring);
    feature.SetGeometry(&polygon);
    EXPECT_EQ(OGRERR_NONE, layer->CreateFeature(&feature));
    GDALClose(data);

    run.zelom.limitingShapefile = shape;
    run.CreateFireEffectsInputThemes(); // only the limiting shape is named
    ASSERT_TRUE(run.zelom.limitingShapeTheme);
    EXPECT_EQ("Limiting Shape", run.zelom.limitingShapeTheme->Name);
    EXPECT_EQ(1, run.zelom.limitingShapeTheme->GetShapeCount());
    EXPECT_EQ(nullptr, run.zelom.fuelbedTheme);
    EXPECT_EQ(1, std::count(link.log.begin(), link.log.end(), "AddVectorThemeToDisplay"));

    // Building again replaces the theme: the old one leaves the tree and the draw order first.
    link.log.clear();
    // The whole log is compared, so the order counts as well as the calls: both removals must come
    // before the new theme is added.
    run.CreateLimitingShapeTheme();
    ASSERT_TRUE(run.zelom.limitingShapeTheme);
    EXPECT_EQ(
        (std::vector<std::string>{"DeleteOverlayChildItem", "DeleteVectorTheme", "AddVectorThemeToDisplay"}),
        link.log);

    // A shapefile that does not load gives no theme and keeps its name.
    link.log.clear();
    run.zelom.limitingShapefile = folder.File("none.shp");
    run.CreateLimitingShapeTheme();
    EXPECT_FALSE(run.zelom.limitingShapeTheme);
    EXPECT_EQ(folder.File("none.shp"), run.zelom.limitingShapefile);
    // Only additions are counted, since taking away the earlier theme may log calls of its own.
    EXPECT_EQ(0, std::count(link.log.begin(), link.log.end(), "AddVectorThemeToDisplay"));
}

} // namespace
