/*
 * Checks the ways grid data passes through GDAL: importing GeoTIFF bands into a CTheme, loading
 * landscape bands from an in-memory dataset, and exporting a theme to GeoTIFF. A RasterSpec
 * describes a small raster, WriteTiff puts it on disk, a theme imports it, and Cells flattens the
 * theme so that one comparison covers the whole grid. The landscape test passes one header through
 * its loads, and each load leaves a value range in that layer's slot. The export test reads its
 * result back with GDAL alone, so it does not depend on the import code.
 */
#include "ThemeTestSupport.h"

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <optional>

namespace {

// The defaults make 3 x 2 cells, so values needs six entries unless the size is changed too.
// RasterIO reads columns * rows doubles from the buffer and cannot tell if the vector is shorter.
struct RasterSpec {
    GDALDataType type = GDT_Float32;
    int columns = 3;
    int rows = 2;
    int bands = 1;
    std::vector<double> values; // row by row, the same for every band unless bandValues is set
    // Once this is set it replaces values for every band, so it needs an entry per band: band b,
    // counted from 1, takes entry b - 1.
    std::vector<std::vector<double>> bandValues;
    std::optional<double> noData;
    bool georeferenced = true;
    std::vector<std::string> descriptions;
};

// A failed ASSERT returns from this helper only; the calling test carries on with its import, so
// look at the first failure reported.
void WriteTiff(const std::string& path, const RasterSpec& spec) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDataset* ds = driver->Create(path.c_str(), spec.columns, spec.rows, spec.bands, spec.type, nullptr);
    ASSERT_NE(ds, nullptr);
    if (spec.georeferenced) {
        // Origin at the north-west corner (1000, 5000), cells 30 wide and 25 high. The height is
        // negative because rows run southwards, and it differs from the width so that swapping the
        // two would show.
        double gt[6] = {1000.0, 30.0, 0.0, 5000.0, 0.0, -25.0};
        ds->SetGeoTransform(gt);
        OGRSpatialReference srs;
        srs.importFromEPSG(32611);
        ds->SetSpatialRef(&srs);
    }
    for (int b = 1; b <= spec.bands; ++b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        std::vector<double> values =
            spec.bandValues.empty() ? spec.values : spec.bandValues[static_cast<size_t>(b - 1)];
        // The buffer holds doubles whatever the band's type, and GDAL converts while writing.
        // EXPECT rather than ASSERT lets a failed write still reach GDALClose below.
        EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, spec.columns, spec.rows, values.data(), spec.columns,
                                 spec.rows, GDT_Float64, 0, 0, nullptr),
                  CE_None);
        if (spec.noData)
            band->SetNoDataValue(*spec.noData);
        if (static_cast<size_t>(b) <= spec.descriptions.size())
            band->SetDescription(spec.descriptions[static_cast<size_t>(b - 1)].c_str());
    }
    // Closing flushes cells and tags to disk and frees the dataset. The import opens the file by
    // path, so it must come after this.
    GDALClose(ds);
}

// Row by row, the order in which RasterSpec lists its values. GetCellValue takes the column first,
// then the row.
std::vector<float> Cells(const CTheme& theme) {
    std::vector<float> out;
    for (int r = 0; r < theme.Rows; ++r)
        for (int c = 0; c < theme.Columns; ++c)
            out.push_back(theme.GetCellValue(c, r));
    return out;
}

} // namespace

TEST(GdalImport, DataTypesAndNoDataRules) {
    ScopedThemeFolder folder;
    struct Case {
        const char* what;
        GDALDataType type;
        std::optional<double> noData;
        std::vector<double> values;
        float expectedNoData;
        std::vector<float> expected;
    };
    // A byte raster with no-data -1 is read as signed: 128 becomes 128 - 256 = -128 and 255
    // becomes -1, which then matches the no-data value. No-data -200 fits neither reading, so the
    // cells stay unsigned and 255 is used, as for a byte raster that declares none. The other
    // types fall back to -9999 when the file has no value of its own. A complex band still imports
    // with success, but its cells are all zero.
    const Case cases[] = {
        {"byte, no-data -1: signed",
         GDT_Byte,
         -1.0,
         {0, 1, 127, 128, 254, 255},
         -1.0f,
         {0, 1, 127, -128, -2, -1}},
        {"byte, no-data -200",
         GDT_Byte,
         -200.0,
         {0, 1, 127, 128, 254, 255},
         255.0f,
         {0, 1, 127, 128, 254, 255}},
        {"byte, none", GDT_Byte, std::nullopt, {0, 1, 2, 3, 4, 255}, 255.0f, {0, 1, 2, 3, 4, 255}},
        {"int16, none", GDT_Int16, std::nullopt, {-3, 1, 2, 3, 4, 5}, -9999.0f, {-3, 1, 2, 3, 4, 5}},
        {"uint16", GDT_UInt16, 0.0, {0, 65535, 2, 3, 4, 5}, 0.0f, {0, 65535, 2, 3, 4, 5}},
        {"uint32", GDT_UInt32, std::nullopt, {4000000000.0, 1, 2, 3, 4, 5}, -9999.0f, {4e9f, 1, 2, 3, 4, 5}},
        {"int32", GDT_Int32, -1.0, {-7, 1, 2, 3, 4, -1}, -1.0f, {-7, 1, 2, 3, 4, -1}},
        {"float64", GDT_Float64, -9999.0, {0.1, 1, 2, 3, 4, -9999}, -9999.0f, {0.1f, 1, 2, 3, 4, -9999}},
        {"complex: zero cells", GDT_CInt16, std::nullopt, {1, 1, 2, 3, 4, 5}, -9999.0f, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RasterSpec spec;
        spec.type = c.type;
        spec.noData = c.noData;
        spec.values = c.values;
        // Each round overwrites the same file; the theme of the round before has already gone out
        // of scope.
        WriteTiff(folder.File("r.tif"), spec);
        CTheme theme;
        ASSERT_EQ(theme.ImportGdalRaster(10, folder.File("r.tif")), 1) << c.what;
        EXPECT_EQ(theme.NoDataValue, c.expectedNoData) << c.what;
        EXPECT_EQ(Cells(theme), c.expected) << c.what;
        EXPECT_TRUE(theme.HasMemoryRows());
        EXPECT_FALSE(theme.HasTempFile());
    }
}

// Bands are counted from 1, and the description of a band becomes part of the theme's name only
// when it is not empty.
TEST(GdalImport, GeometryNamesBandsAndFailures) {
    ScopedThemeFolder folder;
    RasterSpec spec;
    spec.columns = 4;
    spec.rows = 3;
    spec.bands = 3;
    spec.values.assign(12, 1.0);
    // Each band is filled with its own number, so a single cell tells which band was read.
    spec.bandValues = {std::vector<double>(12, 1.0), std::vector<double>(12, 2.0),
                       std::vector<double>(12, 3.0)};
    spec.descriptions = {"", "Red", ""};
    WriteTiff(folder.File("multi.tiff"), spec);

    CTheme first;
    ASSERT_EQ(first.LoadGridFile(4, folder.File("multi.tiff")), 1); // .tiff goes through GDAL
    EXPECT_EQ(first.Name, "multi");
    EXPECT_EQ(first.LayerType, 4);
    EXPECT_EQ(first.BandNumber, 1);
    // Column 3, row 2 is the last cell of the 4 x 3 grid.
    EXPECT_EQ(first.GetCellValue(3, 2), 1.0f);
    EXPECT_DOUBLE_EQ(first.West, 1000.0);
    EXPECT_DOUBLE_EQ(first.North, 5000.0);
    // The far edges come from the cell counts: 1000 + 4 * 30 = 1120 east and 5000 - 3 * 25 = 4925
    // south.
    EXPECT_DOUBLE_EQ(first.East, 1120.0);
    EXPECT_DOUBLE_EQ(first.South, 4925.0);
    EXPECT_DOUBLE_EQ(first.CellWidth, 30.0);
    EXPECT_DOUBLE_EQ(first.CellHeight, 25.0);
    EXPECT_NE(first.ProjectionText.find("32611"), std::string::npos);

    CTheme red;
    ASSERT_EQ(red.ImportGdalBand(10, folder.File("multi.tiff"), 2), 1);
    EXPECT_EQ(red.Name, "multi - Red");
    EXPECT_EQ(red.BandNumber, 2);
    EXPECT_EQ(red.GetCellValue(0, 0), 2.0f);
    CTheme third;
    ASSERT_EQ(third.ImportGdalBand(10, folder.File("multi.tiff"), 3), 1);
    EXPECT_EQ(third.Name, "multi");

    // A band past the last one and a file that does not exist both give 0.
    EXPECT_EQ(CTheme().ImportGdalBand(10, folder.File("multi.tiff"), 4), 0);
    EXPECT_EQ(CTheme().ImportGdalRaster(10, folder.File("none.tif")), 0);
    EXPECT_EQ(CTheme().ImportGdalBand(10, folder.File("none.tif"), 1), 0);

    RasterSpec plain;
    plain.values.assign(6, 1.0);
    plain.georeferenced = false;
    WriteTiff(folder.File("plain.tif"), plain);
    CTheme noTransform;
    // Without a geotransform the whole-raster import answers -1, distinct from the 0 for a missing
    // file, and leaves no rows in memory. The single-band import answers 0 for the same file, so
    // callers cannot tell the two cases apart there.
    EXPECT_EQ(noTransform.ImportGdalRaster(10, folder.File("plain.tif")), -1);
    EXPECT_FALSE(noTransform.HasMemoryRows());
    EXPECT_EQ(CTheme().ImportGdalBand(10, folder.File("plain.tif"), 1), 0);
}

TEST(LandscapeBand, UnitNormalisationRangeAndReload) {
    GDALAllRegister();
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    ASSERT_NE(mem, nullptr);
    GDALDatasetUniquePtr ds(mem->Create("", 3, 2, 3, GDT_Int16, nullptr));
    ASSERT_TRUE(ds);
    const int16_t elevation[] = {-5, 0, 100, 250, -9999, 7};
    const int16_t aspect[] = {1, 7, 13, 25, -1, 19};
    const int16_t cover[] = {1, 2, 3, 4, 99, -9999};
    const int16_t* bands[] = {elevation, aspect, cover};
    // GDAL counts bands from 1, the array from 0. The const_cast is needed because RasterIO takes
    // a non-const buffer for both directions; with GF_Write it only reads from it.
    for (int b = 0; b < 3; ++b)
        ASSERT_EQ(ds->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, 0, 3, 2, const_cast<int16_t*>(bands[b]), 3,
                                                     2, GDT_Int16, 0, 0, nullptr),
                  CE_None);

    CHeaderData header;
    header.Rows = 2;
    header.Columns = 3;
    header.WestEdge = 7.0; // does not match the columns: recomputed from the east edge
    header.EastEdge = 90.0;
    header.NorthEdge = 60.0;
    header.SouthEdge = 0.0;
    header.CellWidth = 30.0;
    header.CellHeight = 30.0;

    CTheme elevationTheme;
    ASSERT_EQ(elevationTheme.LoadLandscapeBand(0, header, ds->GetRasterBand(1), 0), 1);
    EXPECT_EQ(elevationTheme.Name, "Elevation");
    // 90 - 3 columns * 30 = 0, in place of the header's 7.
    EXPECT_DOUBLE_EQ(elevationTheme.West, 0.0);
    EXPECT_EQ(Cells(elevationTheme), (std::vector<float>{-5, 0, 100, 250, -9999, 7}));
    // The range leaves out the -9999 cell; otherwise Low would be -9999.
    EXPECT_EQ(header.Layers[0].Low, -5);
    EXPECT_EQ(header.Layers[0].High, 250);

    CTheme aspectTheme;
    ASSERT_EQ(aspectTheme.LoadLandscapeBand(2, header, ds->GetRasterBand(2), 0), 1);
    EXPECT_EQ(aspectTheme.UnitsIndex, 2);
    // Codes become degrees as 90 - 15 * (code - 1), wrapped into 0 to 360: 1 gives 90, 7 gives 0,
    // 13 gives -90 and so 270, 19 gives 180. 25 is outside the codes and stays as it is, while -1
    // turns into no-data.
    EXPECT_EQ(Cells(aspectTheme), (std::vector<float>{90, 0, 270, 25, -9999, 180}));
    EXPECT_EQ(header.Layers[2].Low, 0);
    EXPECT_EQ(header.Layers[2].High, 270);

    CTheme coverTheme;
    ASSERT_EQ(coverTheme.LoadLandscapeBand(4, header, ds->GetRasterBand(3), 0), 1);
    EXPECT_EQ(coverTheme.UnitsIndex, 1);
    // Codes 1 to 4 become 10, 30, 60 and 75 percent. 99 becomes 0, a valid cell that sets Low
    // below, while -9999 stays no-data.
    EXPECT_EQ(Cells(coverTheme), (std::vector<float>{10, 30, 60, 75, 0, -9999}));
    EXPECT_EQ(header.Layers[4].Low, 0);
    EXPECT_EQ(header.Layers[4].High, 75);

    // A reload reads the band again without unit normalisation.
    EXPECT_EQ(coverTheme.ReloadFromBand(ds->GetRasterBand(3)), 1);
    EXPECT_EQ(Cells(coverTheme), (std::vector<float>{1, 2, 3, 4, 99, -9999}));
}

TEST(GeoTiffExport, DisplayValuesGeometryAndBandDescription) {
    ScopedThemeFolder folder;
    // Stand height in metres x 10, with a no-data value of its own.
    auto theme = MakeGrid(2, 3, {150, -1, 300, 0, 10, -1}, -1.0f, 5, 30.0, 1000.0, 2000.0, 3);
    // The height is changed after the grid is made, so North has to move with it: 2000 + 2 rows *
    // 20 = 2040.
    theme->CellHeight = 20.0;
    theme->North = 2040.0;
    theme->Name = "Stand Height";
    CThemeLegendData legend;
    legend.SetTheme(theme.get());
    legend.SetUnitsIndex(1); // feet
    OGRSpatialReference srs;
    srs.importFromEPSG(32611);
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    const std::string projection = wkt;
    // exportToWkt allocates the text and the caller frees it with CPLFree, once the string above
    // holds its own copy.
    CPLFree(wkt);

    const std::string path = folder.File("out.tif");
    ASSERT_EQ(theme->ExportGeoTiff(projection, path, legend), 1);

    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    EXPECT_DOUBLE_EQ(gt[0], 1000.0);
    EXPECT_DOUBLE_EQ(gt[1], 30.0);
    EXPECT_DOUBLE_EQ(gt[2], 0.0);
    EXPECT_DOUBLE_EQ(gt[3], 2040.0);
    EXPECT_DOUBLE_EQ(gt[4], 0.0);
    // Negative again for north-up rows, taken from CellHeight and not from the width of 30.
    EXPECT_DOUBLE_EQ(gt[5], -20.0);
    EXPECT_NE(std::string(ds->GetProjectionRef()).find("32611"), std::string::npos);
    GDALRasterBand* band = ds->GetRasterBand(1);
    EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
    int hasNoData = 0;
    EXPECT_EQ(band->GetNoDataValue(&hasNoData), -1.0);
    EXPECT_TRUE(hasNoData);
    EXPECT_STREQ(band->GetDescription(), "Stand Height");
    EXPECT_STREQ(band->GetUnitType(), "Feet");
    EXPECT_STREQ(band->GetMetadataItem("RepresentationType"), "ATHEMATIC");
    EXPECT_STREQ(band->GetMetadataItem("UnitOfMeasure"), "Feet");
    float cells[6];
    ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 3, 2, cells, 3, 2, GDT_Float32, 0, 0, nullptr), CE_None);
    // Stored 150 is 15.0 m, and 15 * 3.2808 = 49.212 feet. The -1 cells are written unconverted,
    // so they still equal the band's no-data value.
    const float expected[] = {49.212f, -1.0f, 98.424f, 0.0f, 3.2808f, -1.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(cells[i], expected[i], 1e-4f) << i;
}
