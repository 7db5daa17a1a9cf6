// The grid definition of the landscape file generation: the ASCII and GeoTIFF grid checks with
// their texts, the first grid's extent and the latitude from the projection.
#include "Quenlor6/landscape/GenerateLcpGrid.h"
#include "platform/core/Ui.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <filesystem>
#include <fstream>

namespace {

// The grid object carries state between checks: the first accepted file fixes the extent and later
// files are compared with it. The order of calls within a test therefore matters, while the next
// test starts with an empty grid.
class GenerateLcpGridTest : public ::testing::Test {
protected:
    GenerateLcpGridTest() { GDALAllRegister(); }

    // The header must end with a line break, since the cell rows are appended directly. There are
    // three rows of four values whatever the header claims, which is enough for checks that stop
    // in the header.
    std::string Ascii(const std::string& name, const std::string& header) {
        return folder.Write(name, header + "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    }
    // A UTM 11N GeoTIFF; without a geotransform when cellSize is 0.
    std::string Tiff(const std::string& name, double west, double south, int columns, int rows,
                     double cellSize) {
        const std::string path = folder.File(name);
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDataset* data = driver->Create(path.c_str(), columns, rows, 1, GDT_Float32, nullptr);
        if (cellSize > 0) {
            // The callers give the south edge, but a geotransform starts at the top: 4880000 with
            // 30 rows of 30 m gives 4880900.
            double transform[6] = {west, cellSize, 0, south + rows * cellSize, 0, -cellSize};
            data->SetGeoTransform(transform);
            OGRSpatialReference utm;
            utm.importFromEPSG(32611);
            data->SetSpatialRef(&utm);
        }
        // Closing writes the file out, so the check that follows can open it.
        GDALClose(data);
        return path;
    }

    testfiles::TestDir folder{"lcpgrid-"};
    platform::ScopedRecordingUi ui;
    GenerateLcpGrid grid;
};

} // namespace

// The lower-case header is accepted and fixes the extent. The headers after it are in upper case,
// so the case of the keywords is not what gets them refused.
TEST_F(GenerateLcpGridTest, AsciiHeadersFixTheExtentThenMustMatchIt) {
    EXPECT_TRUE(grid.CheckAsciiGridHeader(
        Ascii("a.asc", "ncols 4\nnrows 3\nxllcorner 1000.5\nyllcorner 2000\ncellsize 30\n")));
    EXPECT_TRUE(grid.extentEstablished);
    EXPECT_EQ(4, grid.columns);
    EXPECT_EQ(3, grid.rows);
    EXPECT_DOUBLE_EQ(1000.5, grid.lowerLeftX);
    // The reference corner is set along with the lower-left one and serves for the later
    // comparisons.
    EXPECT_DOUBLE_EQ(1000.5, grid.referenceX);
    EXPECT_DOUBLE_EQ(2000, grid.referenceY);
    EXPECT_DOUBLE_EQ(30, grid.cellSize);
    EXPECT_TRUE(ui->Messages().empty());

    struct Case {
        const char* header;
        const char* message;
    };
    // Fields are checked in file order and the first mismatch ends the check, so some headers can
    // stop early. XLLCENTER 1015.5 names the same place as corner 1000.5 but is refused for its
    // keyword. The last case differs by 1e-9, which shows that cell sizes are compared exactly
    // although both print as 30.000000.
    const Case cases[] = {
        {"NCOLS 4\nNROWS 3\nXLLCENTER 1015.5\nYLLCORNER 2000\nCELLSIZE 30\n",
         "Error, XLLCORNER field not found where it is supposed to be."},
        {"NCOLS 4\nNODATA_VALUE -9999\nNROWS 3\n",
         "Error, NROWS field not found where it is supposed to be."},
        {"NCOLS 5\nNROWS 3\n", "Error, incorrect NCOLS field.\nExpected 4, found 5"},
        {"NCOLS 4\nNROWS 3\nXLLCORNER 1000.5\nYLLCORNER 2000.25\nCELLSIZE 30\n",
         "Error, incorrect YLLCORNER field.\nExpected 2000.000000, found 2000.250000"},
        {"NCOLS 4\nNROWS 3\nXLLCORNER 1000.5\nYLLCORNER 2000\nCELLSIZE 30.000000001\n",
         "Error, incorrect cell size field.\nExpected 30.000000, found 30.000000"},
    };
    for (const Case& c : cases) {
        ui->Clear();
        EXPECT_FALSE(grid.CheckAsciiGridHeader(Ascii("b.asc", c.header))) << c.header;
        // Comparing the whole list also proves that one refusal produces one message and not a
        // series.
        EXPECT_EQ(std::vector<std::string>{c.message}, ui->Messages());
    }
    ui->Clear();
    const std::string missing = (folder / "missing.asc").string();
    EXPECT_FALSE(grid.CheckAsciiGridHeader(missing));
    EXPECT_EQ("Error opening " + missing, ui->Messages().back());
}

// Fixes the extent with one GeoTIFF and then varies one property at a time, to find which
// differences are tolerated.
TEST_F(GenerateLcpGridTest, GeoTiffEdgesCellSizesAndRasterWithoutPlace) {
    EXPECT_TRUE(grid.CheckGeoTiffGrid(Tiff("first.tif", 600000.0, 4880000.0, 40, 30, 30.0)));
    EXPECT_TRUE(grid.extentEstablished);
    EXPECT_EQ(40, grid.columns);
    EXPECT_DOUBLE_EQ(4880000.0, grid.referenceY);
    EXPECT_FALSE(grid.projectionText.empty());
    EXPECT_EQ(44, grid.latitude); // UTM 11N at 4880450 m north

    // A west edge 0.1 m away is still accepted without a message; 0.2 m is refused below.
    EXPECT_TRUE(grid.CheckGeoTiffGrid(Tiff("west.tif", 600000.1, 4880000.0, 40, 30, 30.0)));
    EXPECT_TRUE(ui->Messages().empty());
    // The order of the fields differs from Tiff's parameters, where the cell size comes last.
    struct Case {
        double west, south, cell;
        int columns, rows;
        const char* message;
    };
    // The south edge is held tighter than the west: 0.1 m is refused here. The cell size must
    // agree so closely that a difference of 1e-7 fails, although six decimals don't show it.
    const Case cases[] = {
        {600000.0, 4880000.1, 30.0, 40, 30,
         "Error, incorrect South bounds value.\nExpected 4880000.000000, found 4880000.100000"},
        {600000.0, 4880000.0, 30.0, 41, 30, "Error, incorrect number of columns.\nExpected 40, found 41"},
        {600000.0, 4880000.0, 30.0, 40, 31, "Error, incorrect number of rows\nExpected 30, found 31"},
        {600000.2, 4880000.0, 30.0, 40, 30,
         "Error, incorrect West bounds value.\nExpected 600000.000000, found 600000.200000"},
        {600000.0, 4880000.0, 30.0000001, 40, 30,
         "Error, incorrect cell size field.\nExpected 30.000000, found 30.000000"},
    };
    for (const Case& c : cases) {
        ui->Clear();
        EXPECT_FALSE(grid.CheckGeoTiffGrid(Tiff("other.tif", c.west, c.south, c.columns, c.rows, c.cell)));
        EXPECT_EQ(std::vector<std::string>{c.message}, ui->Messages());
    }
    ui->Clear();
    // A cell size of 0 makes Tiff leave out the geotransform. The raster opens, but without a
    // position it can't be used as a grid.
    const std::string nowhere = Tiff("nowhere.tif", 0, 0, 40, 30, 0);
    EXPECT_FALSE(grid.CheckGeoTiffGrid(nowhere));
    EXPECT_EQ("Error opening " + nowhere + " as GeoTIFF", ui->Messages().back());
}

// Reads extents without the checks: no keyword is verified, nothing is compared and the extent
// does not count as established.
TEST_F(GenerateLcpGridTest, FirstGridExtentLeavesTheFlag) {
    grid.ReadFirstGridExtent(Ascii("a.ASC", "NCOLS 4\nNROWS 3\nXLLCENTER 10\nYLLCORNER 20\nCELLSIZE 5\n"));
    EXPECT_EQ(4, grid.columns);
    // The centre coordinate is taken over as if it were a corner, without moving it by half a cell
    // to 7.5.
    EXPECT_DOUBLE_EQ(10, grid.referenceX); // the words are not looked at
    EXPECT_DOUBLE_EQ(5, grid.cellSize);
    // The second file has a different extent and simply replaces the first, where CheckGeoTiffGrid
    // would compare an established one.
    grid.ReadFirstGridExtent(Tiff("t.tif", 600000.0, 4880000.0, 40, 30, 30.0));
    EXPECT_EQ(30, grid.rows);
    EXPECT_DOUBLE_EQ(4880000.0, grid.lowerLeftY);
    EXPECT_FALSE(grid.extentEstablished);
    // The projection stays empty although the GeoTIFF has one, so this call can't supply it.
    EXPECT_TRUE(grid.projectionText.empty());
}
