// The landscape file generation dialog's rules: enabling, source texts, the grid definition,
// Clear Fields and Save As.
#include "Quenlor6/landscape/GenerateLcpModel.h"
#include "platform/core/Ui.h"
#include "tests/support/TestDir.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Each test gets a fresh model and a recorder for its messages. The tests call the model's setters
// as the dialog would and write to values directly for fields that need no rule applied.
class GenerateLcpModelTest : public ::testing::Test {
protected:
    // Writes a 4 x 3 grid in UTM-sized coordinates under the given name and returns its path. The
    // same content serves as slope or elevation.
    std::string Grid(const std::string& name) const {
        return folder.Write(name, "ncols 4\nnrows 3\nxllcorner 600000\nyllcorner 4880000\ncellsize 30\n"
                                  "NODATA_value -1\n1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    }

    testfiles::TestDir folder{"lcpmodel-"};
    platform::ScopedRecordingUi ui;
    GenerateLcpModel model;
};

} // namespace

// Walks one model through a series of toggles. Later expectations rely on the grid and constants
// chosen earlier, so the order of the steps matters.
TEST_F(GenerateLcpModelTest, SourceTextsAndEnablingThroughToggles) {
    // Themes 0 to 4 are required in a landscape, so they ask to be set. Themes 5 to 7 belong to
    // crown fuels and read NA until those are included.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ("Needs to be set", model.SourceText(i)) << i;
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ("NA", model.SourceText(i)) << i;
        EXPECT_FALSE(model.Enabling(i).browse);
        EXPECT_FALSE(model.Enabling(i).units);
    }
    EXPECT_FALSE(model.Enabling(0).useSource);
    EXPECT_TRUE(model.Enabling(0).browse);

    model.SetConstant(3, true);
    // Whole-number themes show no decimals; theme 6 further down shows two, as 1.00.
    EXPECT_EQ("Constant: 1", model.SourceText(3));
    EXPECT_TRUE(model.Enabling(3).constantEdit);
    EXPECT_FALSE(model.Enabling(3).browse);

    const std::string grid = Grid("slope.asc");
    ASSERT_TRUE(model.ChooseGrid(1, grid));
    EXPECT_EQ(grid, model.SourceText(1));
    // The hook shortens the path for display. It ignores its arguments here, so the text proves
    // that SourceText went through it.
    model.compactPath = [](int, const std::string&) { return std::string("...\\slope.asc"); };
    EXPECT_EQ("...\\slope.asc", model.SourceText(1));
    // Use-source without a source reads as unset; unchecking brings the grid back.
    model.SetUseSource(1, true);
    // The use-source flag takes precedence over the chosen grid, even while there is no source to
    // read from.
    EXPECT_EQ("Needs to be set", model.SourceText(1));
    // Set directly and not through LoadSource, so the file need not exist: the text and the
    // enabling look at whether the path is empty.
    model.values.sourcePath = "/data/source.lcp";
    EXPECT_EQ("From Source Landscape File", model.SourceText(1));
    EXPECT_TRUE(model.Enabling(1).useSource);
    model.SetUseSource(1, false);
    EXPECT_EQ("...\\slope.asc", model.SourceText(1));
    model.values.sourcePath.clear();

    // Crown on: the crown themes come alive; off again keeps their values.
    model.SetConstant(6, true);
    // The constant for theme 6 was set while crown fuels were off, and it shows as soon as they
    // are included.
    model.SetIncludeCrown(true);
    EXPECT_EQ("Constant: 1.00", model.SourceText(6));
    EXPECT_EQ("Needs to be set", model.SourceText(5));
    EXPECT_TRUE(model.Enabling(5).browse);
    EXPECT_FALSE(model.Enabling(5).useSource); // no source with crown fuels
    model.SetIncludeCrown(false);
    EXPECT_EQ("NA", model.SourceText(6));
    EXPECT_TRUE(model.values.themes[6].constant);
}

// The grid definition can be typed in while the five required themes are constants. Once a theme
// needs a file, the extent has to come from that file.
TEST_F(GenerateLcpModelTest, GridDefinitionAndClearFields) {
    for (int i = 0; i < 5; ++i)
        model.SetConstant(i, true);
    EXPECT_TRUE(model.gridDefinitionEditable);
    // One theme that is no longer constant is enough to lock the fields, even before a grid has
    // been chosen for it.
    model.SetConstant(0, false);
    EXPECT_FALSE(model.gridDefinitionEditable);
    ASSERT_TRUE(model.ChooseGrid(0, Grid("elev.asc")));
    // Takes the extent from the chosen grid into the model's values, where the build reads it.
    model.UpdateGridDefinition();
    EXPECT_EQ(4, model.values.grid.columns);
    EXPECT_EQ(3, model.values.grid.rows);
    EXPECT_DOUBLE_EQ(600000, model.values.grid.lowerLeftX);
    EXPECT_TRUE(model.values.grid.extentEstablished);

    model.values.projectionFile = "/data/utm.prj";
    model.values.description = "test";
    // Clears the themes' sources, the extent and the description, but not everything: the cell
    // size and projection file stay for the next landscape.
    model.ClearFields();
    EXPECT_TRUE(model.values.themes[0].gridPath.empty());
    EXPECT_FALSE(model.values.themes[1].constant);
    EXPECT_EQ(0, model.values.grid.columns);
    // The corner is reset to -1 and not to 0 as the counts are.
    EXPECT_DOUBLE_EQ(-1.0, model.values.grid.lowerLeftX);
    EXPECT_FALSE(model.values.grid.extentEstablished);
    EXPECT_TRUE(model.values.description.empty());
    EXPECT_DOUBLE_EQ(30, model.values.grid.cellSize);        // kept
    EXPECT_EQ("/data/utm.prj", model.values.projectionFile); // kept
    EXPECT_DOUBLE_EQ(50, model.values.themes[4].value);
}

// Covers the two things that stop a save before it writes: an output that is also an input, and a
// theme that was left unset.
TEST_F(GenerateLcpModelTest, SaveAsRefusesSourcesAndAsksAboutUnsetThemes) {
    const std::string grid = Grid("slope.asc");
    ASSERT_TRUE(model.ChooseGrid(1, grid));
    for (int i : {0, 2, 3, 4})
        model.SetConstant(i, true);
    model.UpdateGridDefinition();
    // The grid under another spelling and through a link.
    const std::string refused = "Error! Destination Landscape file same as source Landscape file, can not "
                                "overwrite source Landscape.";
    std::filesystem::create_symlink(grid, folder / "link.asc");
    // Neither spelling equals the stored grid path as text, so the refusal depends on comparing
    // the files themselves and following the link.
    for (const std::string& path : {(folder / "." / "slope.asc").string(), (folder / "link.asc").string()}) {
        EXPECT_NE(0, model.SaveAs(path));
        EXPECT_EQ(refused, ui->Messages().back());
    }
    // Neither landscape exists on disk, so here the names must be compared, and a difference in
    // upper and lower case does not make them distinct.
    model.values.sourcePath = (folder / "Source.LCP").string();
    EXPECT_NE(0, model.SaveAs((folder / "source.lcp").string()));
    EXPECT_EQ(refused, ui->Messages().back());
    // Removes the source again, so that the rest of the test deals with the unset theme alone.
    model.values.sourcePath.clear();

    // An unset theme asks first; No writes nothing.
    model.SetConstant(4, false);
    const std::string out = (folder / "out.lcp").string();
    // No gives the same -7 as Cancel does at the build's confirmation, so a caller can treat both
    // as declined.
    ui->messageAnswers.push_back(platform::MsgResult::No);
    EXPECT_EQ(-7, model.SaveAs(out));
    EXPECT_NE(std::string::npos, ui->Messages().back().find("Canopy Cover"));
    EXPECT_FALSE(std::filesystem::exists(out));
    model.SetConstant(4, true);
    // No answer is queued now, and the save runs through to the file. The model then remembers the
    // path and that it was created.
    EXPECT_EQ(0, model.SaveAs(out));
    EXPECT_TRUE(model.created);
    EXPECT_EQ(out, model.outputPath);
    EXPECT_TRUE(std::filesystem::exists(out));
}

// Saves a landscape, loads it as the source of a second model and saves it again in both formats.
// Cells, ranges and unit codes must survive the .lcp round trip, while the GeoTIFF converts to its
// standard units.
TEST_F(GenerateLcpModelTest, SourceLandscapeRebuiltAsLcpAndGeoTiff) {
    // A crown landscape with a slope grid and constants, in feet for the stand height.
    const std::string grid = Grid("slope.asc");
    ASSERT_TRUE(model.ChooseGrid(1, grid));
    // Theme 1 is left out because it takes the slope grid; the rest become constants.
    for (int i : {0, 2, 3, 4, 5, 6, 7})
        model.SetConstant(i, true);
    model.SetIncludeCrown(true);
    model.values.themes[0].value = 812;
    model.values.themes[5].units = 1; // 20 feet, stored as 200 under code 2
    model.values.themes[5].value = 20;
    model.values.grid.latitude = 44;
    OGRSpatialReference utm;
    utm.importFromEPSG(32611);
    char* wkt = nullptr;
    utm.exportToWkt(&wkt);
    // With a projection set, saving also writes a .prj next to the .lcp, which LoadSource finds
    // below. The GeoTIFF at the end could not be built without it.
    model.values.grid.projectionText = wkt;
    CPLFree(wkt);
    const std::string first = (folder / "first.lcp").string();
    ASSERT_EQ(0, model.SaveAs(first));

    GenerateLcpModel rebuild;
    ASSERT_TRUE(rebuild.LoadSource(first));
    EXPECT_TRUE(rebuild.values.includeCrown);
    EXPECT_EQ(4, rebuild.values.grid.columns);
    EXPECT_DOUBLE_EQ(30, rebuild.values.grid.cellSize);
    EXPECT_DOUBLE_EQ(600000, rebuild.values.grid.referenceX);
    EXPECT_TRUE(rebuild.values.grid.extentEstablished);
    EXPECT_EQ(1, rebuild.values.themes[5].units); // "Feet"
    // Elevation was a constant and has no grid to return to, so its cells come from the source
    // landscape.
    EXPECT_EQ("From Source Landscape File", rebuild.SourceText(0));
    EXPECT_EQ(grid, rebuild.values.themes[1].gridPath); // the slope grid still exists
    EXPECT_EQ((folder / "first.prj").string(), rebuild.values.projectionFile);
    EXPECT_FALSE(rebuild.values.themes[1].useSource);
    // The name differs from the source in case alone and is refused, as it would overwrite the
    // file being read.
    EXPECT_NE(0, rebuild.SaveAs((folder / "FIRST.lcp").string())); // the source itself

    const std::string second = (folder / "second.lcp").string();
    // This build mixes two kinds of input: slope from its original grid and the other themes from
    // the source landscape.
    ASSERT_EQ(0, rebuild.SaveAs(second));
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string a = bytes(first), b = bytes(second);
    // Asserted first, so that the comparison of the cells starts from files with the same number
    // of bands and cells.
    ASSERT_EQ(a.size(), b.size());
    // The header is skipped because its texts may differ between the two files; its ranges and
    // units are compared field by field below.
    EXPECT_EQ(a.substr(CHeaderData::HeaderSize), b.substr(CHeaderData::HeaderSize)); // same cells
    CHeaderData ha, hb;
    std::FILE* fa = std::fopen(first.c_str(), "rb");
    std::FILE* fb = std::fopen(second.c_str(), "rb");
    ASSERT_EQ(0, ha.Read(fa));
    ASSERT_EQ(0, hb.Read(fb));
    std::fclose(fa);
    std::fclose(fb);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ha.Layers[i].Low, hb.Layers[i].Low) << i;
        EXPECT_EQ(ha.Layers[i].High, hb.Layers[i].High) << i;
        EXPECT_EQ(ha.UnitCodes[i], hb.UnitCodes[i]) << i;
    }

    // As GeoTIFF: feet-tenths heights become metre-tenths; read back as a landscape.
    const std::string tif = (folder / "rebuilt.tif").string();
    ASSERT_EQ(0, rebuild.SaveAs(tif)) << ui->Messages().back();
    CHeaderData fromTif;
    ASSERT_EQ(0, fromTif.ReadFromGdal(tif));
    EXPECT_EQ(4, fromTif.Columns);
    EXPECT_EQ(3, fromTif.Rows);
    EXPECT_DOUBLE_EQ(600000, fromTif.WestEdge);
    EXPECT_DOUBLE_EQ(4880000, fromTif.SouthEdge);
    GDALDataset* data = static_cast<GDALDataset*>(GDALOpen(tif.c_str(), GA_ReadOnly));
    ASSERT_NE(nullptr, data);
    int32_t cell = 0;
    // GDAL counts bands from 1, so band 6 is theme 5. One cell is enough because the theme is
    // constant.
    ASSERT_EQ(CE_None, data->GetRasterBand(6)->RasterIO(GF_Read, 0, 0, 1, 1, &cell, 1, 1, GDT_Int32, 0, 0));
    // 200 / 3.2808 is 60.96, and the fraction is cut off.
    EXPECT_EQ(60, cell); // 200 feet-tenths / 3.2808
    ASSERT_EQ(CE_None, data->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 1, 1, &cell, 1, 1, GDT_Int32, 0, 0));
    EXPECT_EQ(812, cell);
    GDALClose(data);
    GenerateLcpModel fromGeoTiff;
    ASSERT_TRUE(fromGeoTiff.LoadSource(tif));
    // The first rebuild reported unit 1 for this theme. The GeoTIFF holds metres, so the unit
    // changes along with the values.
    EXPECT_EQ(2, fromGeoTiff.values.themes[5].units); // "Meters*10"
}

// Gives LoadSource four files that fail at different stages and expects a message of its own for
// each, with no source path left behind.
TEST_F(GenerateLcpModelTest, UnreadableSourcesLeaveItUnset) {
    const std::string old = (folder / "old.lcp").string();
    {
        // The block closes the stream, so the four bytes are on disk before the file is loaded.
        // The version number is read from the start of the file.
        std::ofstream out(old, std::ios::binary);
        const int32_t version = 1;
        out.write(reinterpret_cast<const char*>(&version), sizeof version);
    }
    const std::string shortFile = (folder / "short.lcp").string();
    // Sixteen bytes are far fewer than the 7316 of a header, and they don't begin with version 1,
    // so this reaches the general read error.
    std::ofstream(shortFile) << "xxxxxxxxxxxxxxxx";
    const std::string notTiff = (folder / "plain.tif").string();
    std::ofstream(notTiff) << "not a raster";
    // The .tif suffix sends the last case through GDAL, whose failure has its own text with the
    // path in it.
    const struct {
        std::string path, message;
    } cases[] = {
        {(folder / "none.lcp").string(), "Failed to open landscape file!"},
        {old, "Cannot Use Version 1.0 LCP File Format"},
        {shortFile, "Error opening file"},
        {notTiff, "Error reading Landscape Header from GDAL Datasource for " + notTiff},
    };
    // The same model is used throughout, so a path kept from one failed load would show up in the
    // next round as well.
    for (const auto& c : cases) {
        EXPECT_FALSE(model.LoadSource(c.path)) << c.path;
        EXPECT_EQ(c.message, ui->Messages().back());
        EXPECT_TRUE(model.values.sourcePath.empty());
    }
}

// A file that exists but can't be parsed is refused when it is chosen, not later during the build,
// and the model keeps no trace of its path.
TEST_F(GenerateLcpModelTest, ProjectionFileMustDescribeAProjection) {
    const std::string bad = (folder / "bad.prj").string();
    std::ofstream(bad) << "not a projection";
    EXPECT_FALSE(model.SetProjectionFile(bad));
    EXPECT_EQ("Unrecognized projection.", ui->Messages().back());
    EXPECT_TRUE(model.values.projectionFile.empty());
}
