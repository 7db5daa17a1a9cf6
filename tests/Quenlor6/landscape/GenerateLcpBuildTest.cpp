// The build of a new .lcp from constants and grids: its bytes, header, confirmation and what GDAL
// reads back.
#include "Quenlor6/landscape/GenerateLcpBuild.h"
#include "Quenlor6/common/HeaderData.h"
#include "platform/core/Ui.h"
#include "tests/support/TestDir.h"
#include "tests/support/TestFiles.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Starts each test from the same small landscape: 4 columns by 3 rows of 30 m cells, with
// constants for the themes. A test changes just the settings it is about, and gtest builds a new
// fixture for the next one, so changes don't carry over.
class GenerateLcpBuildTest : public ::testing::Test {
protected:
    GenerateLcpBuildTest() {
        GDALAllRegister();
        // With constants throughout, a build needs no grid file. Tests that want a file or a
        // source clear the flag for one theme.
        for (auto& t : settings.themes)
            t.constant = true;
        settings.grid.columns = 4;
        settings.grid.rows = 3;
        settings.grid.cellSize = 30;
        settings.grid.lowerLeftX = 600000;
        // This is the lower edge. With three rows of 30 m the upper edge, which GDAL reports as
        // the origin, is 4880090.
        settings.grid.lowerLeftY = 4880000;
        // Themes 0 to 4 get distinct values, so swapped bands would show. Themes 5 to 7 keep their
        // defaults, which the first test expects in the file as 150, 10 and 20.
        settings.themes[0].value = 1234;
        settings.themes[1].value = 12;
        settings.themes[2].value = 270;
        settings.themes[3].value = 102;
        settings.themes[4].value = 40;
    }
    std::string Path(const std::string& name) const { return folder.File(name); }
    // The same grid given in kilometres.
    void UseKilometres() {
        // Cell size and corner are divided by 1000 together with the unit change, so a build that
        // converts to metres must arrive at the fixture's original numbers.
        settings.gridUnits = 2;
        settings.grid.cellSize = 0.03;
        settings.grid.lowerLeftX = 600;
        settings.grid.lowerLeftY = 4880;
    }
    // The grid's projection set to UTM zone 11N; that projection.
    OGRSpatialReference ProjectOnUtm11() {
        // The reference is returned as well as stored, so that a test can compare it with the one
        // GDAL reads from the result.
        OGRSpatialReference utm;
        utm.importFromEPSG(32611);
        char* wkt = nullptr;
        utm.exportToWkt(&wkt);
        settings.grid.projectionText = wkt;
        CPLFree(wkt);
        return utm;
    }
    static std::string Bytes(const std::string& path) { return testfiles::ReadFile(path); }
    // Reads a little-endian 16-bit value. The bytes go through uint8_t first, because a signed
    // char of 0x80 or more would spread its sign over the high byte. Bytes D2 04 give 1234, and F1
    // D8 give 55537, which as int16_t is -9999.
    static int16_t Cell(const std::string& bytes, size_t offset) {
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                                    (static_cast<uint8_t>(bytes[offset + 1]) << 8));
    }

    testfiles::TestDir folder{"lcpbuild-"};
    // Records the messages and calls for the tests to inspect, and takes answers queued in
    // messageAnswers. With nothing queued the confirmation lets the build go on.
    platform::ScopedRecordingUi ui;
    GenerateLcpSettings settings;
};

} // namespace

// Builds the landscape without and then with crown fuels and checks it twice: as raw bytes at
// computed offsets, and through CHeaderData.
TEST_F(GenerateLcpBuildTest, AllConstantLandscapeBytesAndHeader) {
    for (const bool crown : {false, true}) {
        SCOPED_TRACE(crown);
        settings.includeCrown = crown;
        settings.grid.latitude = crown ? -33.9 : 45.7;
        // The upper-case suffix must select the .lcp format just as the lower-case one does.
        const std::string path = Path(crown ? "crown.lcp" : "plain.LCP");
        // Drops the first build's messages, so that Calls().front() below is the confirmation of
        // the current one.
        ui->Clear();
        ASSERT_EQ(0, BuildLandscape(settings, path)) << (ui->Messages().empty() ? "" : ui->Messages()[0]);
        const std::string bytes = Bytes(path);
        // Two bytes per band: five bands make 10 bytes a cell and eight make 16. After the
        // 7316-byte header, twelve cells bring the file to 7436 or 7508 bytes.
        const size_t perCell = crown ? 16 : 10;
        ASSERT_EQ(7316u + 12 * perCell, bytes.size());
        // The values as stored, in band order. The stand height of 15 metres is kept in tenths,
        // hence 150.
        const int16_t expected[8] = {1234, 12, 270, 102, 40, 150, 10, 20};
        // The bands of a cell lie next to each other, not in separate planes. Without crown fuels,
        // band 3 of cell 2 is at 7316 + 2 * 10 + 3 * 2 = 7342.
        for (size_t cell = 0; cell < 12; ++cell)
            for (size_t band = 0; band < perCell / 2; ++band)
                EXPECT_EQ(expected[band], Cell(bytes, 7316 + cell * perCell + band * 2));
        CHeaderData header;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_EQ(0, header.Read(file));
        std::fclose(file);
        // The fraction is cut off toward zero, so -33.9 becomes -33, where rounding down would
        // give -34.
        EXPECT_EQ(crown ? -33 : 45, header.Latitude);
        // The flag is 20 plus one for crown fuels, and it tells a reader whether a cell has five
        // or eight values.
        EXPECT_EQ(crown ? 21 : 20, header.CrownFuelFlag);
        for (int i = 0; i < (crown ? 8 : 5); ++i) {
            // A constant theme has equal low and high values and a single distinct value.
            EXPECT_EQ(expected[i], header.Layers[i].Low) << i;
            EXPECT_EQ(expected[i], header.Layers[i].High) << i;
            EXPECT_EQ(1, header.Layers[i].ValueCount) << i;
        }
        if (crown) {
            EXPECT_EQ(1, header.UnitCodes[5]); // metres, stored in tenths
            // The confirmation shows the height in metres, 15.0000, although the file holds 150.
            // Whole-number themes such as elevation appear without decimals.
            const std::string confirmation = ui->Calls().front().text;
            EXPECT_NE(std::string::npos,
                      confirmation.find("\tHeight\tRange: 15.0000 - 15.0000\tUnits: Meters\n"));
            EXPECT_NE(std::string::npos,
                      confirmation.find("\tElevation\tRange: 1234 - 1234\tUnits: Meters\n"));
        }
    }
}

// Checks first that a grid given in kilometres reaches the .lcp in metres, then that refused
// builds report their code and leave no file.
TEST_F(GenerateLcpBuildTest, KilometresGdalReadsAndRefusals) {
    UseKilometres();
    const OGRSpatialReference utm = ProjectOnUtm11();
    const std::string path = Path("km.lcp");
    ASSERT_EQ(0, BuildLandscape(settings, path));
    CHeaderData header;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_EQ(0, header.Read(file));
    std::fclose(file);
    // The header records kilometres as the unit the user chose, while the cell width itself has
    // been converted from 0.03 to 30 metres.
    EXPECT_EQ(2, header.LinearUnit);
    EXPECT_DOUBLE_EQ(30, header.CellWidth);

    GDALDataset* data = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    ASSERT_NE(nullptr, data);
    // The fixture leaves crown fuels off, so five bands are written.
    EXPECT_EQ(5, data->GetRasterCount());
    EXPECT_EQ(GDT_Int16, data->GetRasterBand(1)->GetRasterDataType());
    double transform[6] = {};
    ASSERT_EQ(CE_None, data->GetGeoTransform(transform));
    EXPECT_DOUBLE_EQ(600000, transform[0]);
    EXPECT_DOUBLE_EQ(30, transform[1]);
    // GDAL gives the upper edge: 4880000 + 3 * 30.
    EXPECT_DOUBLE_EQ(4880090, transform[3]);
    // The reference belongs to the dataset, so it has to be compared before GDALClose.
    const OGRSpatialReference* read = data->GetSpatialRef();
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(read->IsSame(&utm));
    EXPECT_STREQ("Elevation", data->GetRasterBand(1)->GetDescription());
    GDALClose(data);

    // Declined, out of 16 bits, a grid that does not load: nothing written.
    ui->messageAnswers.push_back(platform::MsgResult::Cancel);
    // The queued Cancel answers the confirmation, which comes before the output file is created.
    EXPECT_EQ(-7, BuildLandscape(settings, Path("declined.lcp")));
    EXPECT_FALSE(std::filesystem::exists(Path("declined.lcp")));
    // An .lcp cell holds at most 32767, so 40000 can't be stored and the build stops with -4.
    settings.themes[0].value = 40000;
    EXPECT_EQ(-4, BuildLandscape(settings, Path("big.lcp")));
    EXPECT_NE(std::string::npos, ui->Messages().back().find("Elevation value 40000"));
    // Puts the elevation back in range, so that the missing slope grid is the one reason left for
    // the next -4.
    settings.themes[0].value = 10;
    settings.themes[1].constant = false;
    settings.themes[1].gridPath = Path("missing.asc");
    EXPECT_EQ(-4, BuildLandscape(settings, Path("missing.lcp")));
    EXPECT_EQ("Error opening " + Path("missing.asc"), ui->Messages().back());
    EXPECT_FALSE(std::filesystem::exists(Path("missing.lcp")));
}

// A GeoTIFF built in kilometres keeps the grid as shown, leaves the three crown bands unwritten and
// unlabelled without crown fuels, and names its bands inside the file; a five-band .lcp's side
// file still describes all eight bands.
TEST_F(GenerateLcpBuildTest, KilometreGeoTiffWithoutCrownDescribesItselfWhenCopiedAlone) {
    UseKilometres();
    ProjectOnUtm11();
    ASSERT_EQ(0, BuildLandscape(settings, Path("km.tif"))) << ui->Messages().back();
    // The side file exists next to the original, but the copy below leaves it behind. Whatever
    // GDAL then reads from the copy must be inside the GeoTIFF itself.
    EXPECT_TRUE(std::filesystem::exists(Path("km.tif.aux.xml")));
    std::filesystem::create_directories(folder / "alone");
    const std::string alone = (folder / "alone" / "km.tif").string();
    std::filesystem::copy_file(Path("km.tif"), alone);

    GDALDataset* data = static_cast<GDALDataset*>(GDALOpen(alone.c_str(), GA_ReadOnly));
    ASSERT_NE(nullptr, data);
    double transform[6] = {};
    ASSERT_EQ(CE_None, data->GetGeoTransform(transform));
    // Unlike the .lcp, the GeoTIFF is not converted to metres: the corner stays at 600 and the
    // cell at 0.03.
    EXPECT_DOUBLE_EQ(600, transform[0]);
    EXPECT_DOUBLE_EQ(0.03, transform[1]);
    // 4880 + 3 * 0.03 is not exact in binary, so a small tolerance is allowed here.
    EXPECT_NEAR(4880.09, transform[3], 1e-9);
    ASSERT_EQ(8, data->GetRasterCount());
    // The GeoTIFF has eight bands even without crown fuels. The last three must carry no name or
    // unit that would suggest they hold data.
    for (int b = 6; b <= 8; ++b) {
        SCOPED_TRACE(b);
        EXPECT_STREQ("", data->GetRasterBand(b)->GetDescription());
        EXPECT_STREQ("", data->GetRasterBand(b)->GetUnitType());
    }
    GDALClose(data);

    // Needs gdalinfo on the path. Its error output is merged in, so a failure to run shows up in
    // the test's message.
    const std::string info = testfiles::CommandOutput("gdalinfo '" + alone + "' 2>&1");
    for (const char* shown :
         {"Description = Elevation", "Unit Type: Meters", "Description = Fuel Model", "Unit Type: Class",
          "Description = Canopy Cover", "Unit Type: Percent", "RepresentationType=THEMATIC"})
        EXPECT_NE(std::string::npos, info.find(shown)) << shown << "\n" << info;
    EXPECT_EQ(std::string::npos, info.find("Stand Height")) << info;

    ASSERT_EQ(0, BuildLandscape(settings, Path("five.lcp")));
    // The side file is read as plain text, because the .lcp has five bands and GDAL would not
    // offer the descriptions of bands 6 to 8.
    std::ifstream side(Path("five.lcp.aux.xml"));
    const std::string xml((std::istreambuf_iterator<char>(side)), {});
    EXPECT_NE(std::string::npos, xml.find("<PAMRasterBand band=\"8\">")) << xml;
    EXPECT_NE(std::string::npos, xml.find("Canopy Bulk Density")) << xml;
}

// Rebuilding a ten-layer landscape through the builder's eight themes names the layers that stay
// behind before anything is written.
TEST_F(GenerateLcpBuildTest, LayersTheBuilderLeavesBehindAreNamedFirst) {
    // Cuts the sample down to 8 x 6 cells. The band vectors must then hold 8 * 6 = 48 values to
    // agree with the new size.
    sample::Landscape land = sample::BuildLandscape(2);
    land.columns = 8;
    land.rows = 6;
    for (auto& band : land.bands)
        band.assign(48, 5);
    std::string error;
    ASSERT_TRUE(sample::WriteLandscape(land, Path("ten.lcp"), error)) << error;
    settings.sourcePath = Path("ten.lcp");
    // One theme taken from the source is enough to make it take part in the build; the others stay
    // constants.
    settings.themes[0].constant = false;
    settings.themes[0].useSource = true;
    settings.grid.columns = 8;
    settings.grid.rows = 6;
    settings.grid.lowerLeftX = land.west;
    // The sample stores its north edge, so the lower edge is six cell heights below it. The grid
    // then matches the source's extent.
    settings.grid.lowerLeftY = land.north - 6 * land.cellSize;
    ui->messageAnswers.push_back(platform::MsgResult::Cancel);
    EXPECT_EQ(-7, BuildLandscape(settings, Path("eight.lcp")));
    ASSERT_FALSE(ui->Messages().empty());
    const std::string question = ui->Messages().back();
    // The three crown layers are listed because crown fuels are off. The last two have no theme in
    // the builder, so they would be listed either way.
    EXPECT_NE(std::string::npos,
              question.find("Not carried over from the source landscape: Stand Height, Canopy Base Height, "
                            "Canopy Bulk Density, Duff Loading, Coarse Woody Fuels"))
        << question;
    EXPECT_FALSE(std::filesystem::exists(Path("eight.lcp")));
}

// Follows the cells of an ASCII grid into the landscape, including one no-data cell, and checks
// what the header says about them.
TEST_F(GenerateLcpBuildTest, GridCellsComeFromTheirFile) {
    const std::string grid = Path("slope.asc");
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // build reads it.
    std::ofstream(grid)
        << "NCOLS 4\nNROWS 3\nXLLCORNER 600000\nYLLCORNER 4880000\nCELLSIZE 30\nNODATA_VALUE -1\n"
           "1 2 3 4\n5 6 -1 8\n9 10 11 12\n";
    settings.themes[1].constant = false;
    settings.themes[1].gridPath = grid;
    ASSERT_EQ(0, BuildLandscape(settings, Path("grid.lcp")));
    const std::string bytes = Bytes(Path("grid.lcp"));
    // The file's own no-data value, -1, is replaced by the landscape's -9999. Row order is
    // unchanged, with the northern row first.
    const int16_t slopes[12] = {1, 2, 3, 4, 5, 6, -9999, 8, 9, 10, 11, 12};
    // Slope is the second band, hence the 2 added to the cell's offset: cell 6 is read at 7316 +
    // 60 + 2 = 7378.
    for (size_t cell = 0; cell < 12; ++cell)
        EXPECT_EQ(slopes[cell], Cell(bytes, 7316 + cell * 10 + 2)) << cell;
    CHeaderData header;
    std::FILE* file = std::fopen(Path("grid.lcp").c_str(), "rb");
    ASSERT_EQ(0, header.Read(file));
    std::fclose(file);
    EXPECT_EQ(1, header.Layers[1].Low);
    EXPECT_EQ(12, header.Layers[1].High);
    // Twelve cells give eleven distinct values, because the no-data cell is not counted. It is
    // also kept out of the low value, which would otherwise be -9999.
    EXPECT_EQ(11, header.Layers[1].ValueCount);
    // The header keeps the path of the grid a layer came from, which lets a later rebuild find it
    // again.
    EXPECT_EQ(grid, header.LayerFiles[1]);
}

// Gives four themes in other units and expects a GeoTIFF to hold them all converted, with
// fractions cut off and not rounded.
TEST_F(GenerateLcpBuildTest, GeoTiffInStandardUnits) {
    settings.includeCrown = true;
    settings.themes[0].units = 1; // 1000 feet
    settings.themes[0].value = 1000;
    settings.themes[1].units = 1; // 100 percent is 45 degrees
    settings.themes[1].value = 100;
    settings.themes[5].units = 1; // 33 feet is 10.06 m
    settings.themes[5].value = 33;
    settings.themes[7].units = 2; // already kg/m3 x 100
    settings.themes[7].value = 25;
    const std::string path = Path("built.tif");

    // No projection: refused before anything is written.
    EXPECT_EQ(-6, BuildLandscape(settings, path));
    EXPECT_EQ("Error, no projection information.", ui->Messages().back());
    EXPECT_FALSE(std::filesystem::exists(path));

    const OGRSpatialReference utm = ProjectOnUtm11();
    ASSERT_EQ(0, BuildLandscape(settings, path)) << ui->Messages().back();
    GDALDataset* data = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(8, data->GetRasterCount());
    double transform[6] = {};
    ASSERT_EQ(CE_None, data->GetGeoTransform(transform));
    const double expectedTransform[6] = {600000, 30, 0, 4880090, 0, -30};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(expectedTransform[i], transform[i]) << i;
    EXPECT_TRUE(data->GetSpatialRef() && data->GetSpatialRef()->IsSame(&utm));
    EXPECT_STREQ("DEFLATE", data->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"));
    // 1000 feet are 304.8 m and become 304. A slope of 100 percent is 45 degrees. 33 feet are
    // 10.06 m, or 100.6 tenths, stored as 100. The density of 25 is already in the stored unit and
    // passes through unchanged.
    const int32_t expected[8] = {304, 45, 270, 102, 40, 100, 10, 25};
    const char* names[8] = {"Elevation",
                            "Slope",
                            "Aspect",
                            "Fuel Model",
                            "Canopy Cover",
                            "Stand Height",
                            "Canopy Base Height",
                            "Canopy Bulk Density"};
    for (int b = 1; b <= 8; ++b) {
        SCOPED_TRACE(b);
        GDALRasterBand* band = data->GetRasterBand(b);
        // The GeoTIFF uses 32-bit cells, where the .lcp has 16-bit ones.
        EXPECT_EQ(GDT_Int32, band->GetRasterDataType());
        EXPECT_STREQ(names[b - 1], band->GetDescription());
        int hasNoData = 0;
        // The value alone would not prove that no-data is set, as GDAL also returns a number when
        // there is none. The flag filled in here settles it.
        EXPECT_EQ(-9999, band->GetNoDataValue(&hasNoData));
        EXPECT_TRUE(hasNoData);
        const char* representation = band->GetMetadataItem("RepresentationType");
        EXPECT_STREQ("THEMATIC", representation ? representation : "");
        int32_t cells[12] = {};
        ASSERT_EQ(CE_None, band->RasterIO(GF_Read, 0, 0, 4, 3, cells, 4, 3, GDT_Int32, 0, 0));
        for (int32_t v : cells)
            EXPECT_EQ(expected[b - 1], v);
    }
    EXPECT_STREQ("Meters", data->GetRasterBand(1)->GetUnitType());
    EXPECT_STREQ("Meters * 10", data->GetRasterBand(6)->GetUnitType());
    GDALClose(data);

    // Read back as a landscape: the same grid.
    CHeaderData header;
    // The dataset is closed by now, so this opens the finished file afresh, through the route used
    // for landscapes that are not .lcp.
    ASSERT_EQ(0, header.ReadFromGdal(path));
    EXPECT_EQ(4, header.Columns);
    EXPECT_EQ(3, header.Rows);
    EXPECT_DOUBLE_EQ(30, header.CellWidth);
    EXPECT_TRUE(header.HasCrownFuels());
}
