/*
 * Checks how the settings of a fire-effects run become the text of its inputs file and come back
 * from it. Most tests set fields of a fresh record, build the text in memory and look for exact
 * CRLF lines; one writes the file and reads it through the import into a second run, which must
 * then build the same text. Others make the write fail, map output codes to layer types, names and
 * keywords, and list the band descriptions of a raster. Bands are counted from 0 in the record and
 * from 1 in the file.
 */
#include "Quenlor6/runs/SpatialZelomInputs.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdio>

using launchtest::Crlf;
using launchtest::ScratchFolder;

namespace {

class SpatialZelomInputsTest : public ::testing::Test {
protected:
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    SpatialZelomInputs z;
};

TEST_F(SpatialZelomInputsTest, FreshRecordWritesItsDefaultsAndIsNotComplete) {
    // The whole text is compared, so the order of the lines, the number of decimals and the CRLF
    // ends are all fixed here. With no fuelbed band chosen the layer number is 0.
    EXPECT_EQ(z.InputsFileText(), Crlf("#SpatialZelom-Inputs-File-Version-1\n"
                                       "FCCS_Layer_File: \n"
                                       "FCCS_Layer_Number: 0\n"
                                       "ZELOM_Region: InteriorWest\n"
                                       "ZELOM_Season: Summer\n"
                                       "ZELOM_10_Hour_FM: 6.00\n"
                                       "ZELOM_1000_Hour_FM: 10.00\n"
                                       "ZELOM_Duff_FM: 30.00\n"
                                       "ZELOM_Percent_Foliage_Branch_Consumed: 75\n"
                                       "ZELOM_Use_Expanded_Emissions: 1\n"
                                       "ZELOM_Use_Consumption_Equations: 0\n"
                                       "ZELOM_Duff_1000_Hour_x_3: 0\n"
                                       "ZELOM_10_Percent_Duff_Moisture: 1\n"
                                       "ZELOM_Moisture_Precision: 0\n"));
    EXPECT_FALSE(z.IsComplete());
    // The engine reads moistures with their decimals: a thousandth is written, not rounded.
    z.tenHourMoisture = 6.125;
    // Two decimals are the least that is written: 30.5 becomes 30.50, while 6.125 keeps its third.
    z.duffMoisture = 30.5;
    const std::string text = z.InputsFileText();
    EXPECT_NE(text.find("ZELOM_10_Hour_FM: 6.125\r\nZELOM_1000_Hour_FM: 10.00\r\nZELOM_Duff_FM: 30.50\r\n"),
              std::string::npos);
}

TEST_F(SpatialZelomInputsTest, OptionalLinesBandsAndCompleteness) {
    z.fuelbedFile = "/d/fccs.tif";
    z.fuelbedBand = 1;
    z.selectedOutputs = {111};
    // A fuelbed raster, its band and one output make the record complete; the moistures can stay
    // constants.
    EXPECT_TRUE(z.IsComplete());
    // The equations are only told to the engine with a definition file.
    z.useConsumptionEquations = true;
    z.useLegacyEmissions = true;
    // The text is a copy of the fields at this moment and has to be built again after each change
    // below.
    std::string text = z.InputsFileText();
    // Band 1 counted from 0 is layer 2 in the file.
    EXPECT_NE(text.find("FCCS_Layer_Number: 2\r\n"), std::string::npos);
    EXPECT_NE(text.find("ZELOM_Use_Consumption_Equations: 0\r\n"), std::string::npos);
    // The field and the line are opposites: legacy emissions on writes expanded emissions 0.
    EXPECT_NE(text.find("ZELOM_Use_Expanded_Emissions: 0\r\n"), std::string::npos);
    EXPECT_EQ(text.find("ZELOM_Fuelbeds_File"), std::string::npos);
    z.fuelbedDefinitionFile = "/d/beds.csv";
    text = z.InputsFileText();
    // Searching for both lines in one string also fixes the place of the definition file, directly
    // before the region.
    EXPECT_NE(text.find("ZELOM_Fuelbeds_File: /d/beds.csv\r\nZELOM_Region:"), std::string::npos);
    EXPECT_NE(text.find("ZELOM_Use_Consumption_Equations: 1\r\n"), std::string::npos);

    // A moisture raster without a band: layer number 0 and not complete. Band 10 of 12 writes 10.
    z.tenHourFile = "/d/m10.tif";
    EXPECT_FALSE(z.IsComplete());
    EXPECT_NE(z.InputsFileText().find("ZELOM_10_Hour_File: /d/m10.tif\r\nZELOM_10_Hour_Layer_Number: 0\r\n"),
              std::string::npos);
    // Band 9 from 0 is written as layer 10, which clears the gap that made the record incomplete.
    z.tenHourBand = 9;
    z.duffFile = "/d/duff.tif";
    // Band 0 is a real choice, written as layer 1, so it must not be taken for a band that was
    // never set.
    z.duffBand = 0;
    z.limitingShapefile = "/d/limit.shp";
    EXPECT_TRUE(z.IsComplete());
    text = z.InputsFileText();
    // One string holds the order of the optional block: moisture rasters, limiting shapefile, then
    // the output keywords. No 1000-hour raster is set, so nothing stands between the 10-hour and
    // the duff lines.
    EXPECT_NE(text.find("ZELOM_Moisture_Precision: 0\r\nZELOM_10_Hour_File: /d/m10.tif\r\n"
                        "ZELOM_10_Hour_Layer_Number: 10\r\nZELOM_Duff_File: /d/duff.tif\r\n"
                        "ZELOM_Duff_Layer_Number: 1\r\nZELOM_Limiting_Shapefile: /d/limit.shp\r\n"
                        "ZELOM_MINERAL_SOIL_EXPOSED:\r\n"),
              std::string::npos);
    // Every line is one the fire-effects engine reads.
    EXPECT_EQ(ImportFileWarnings(text, 9), std::vector<std::string>());
    // Everything else stays set, so the missing output alone makes the record incomplete.
    z.selectedOutputs.clear();
    EXPECT_FALSE(z.IsComplete());
}

TEST_F(SpatialZelomInputsTest, OutputsTwoAndFiveRoundTripThroughTheImport) {
    z.fuelbedFile = "/d/fccs.tif";
    z.fuelbedBand = 0;
    z.selectedOutputs = {2, 5};
    const std::string path = folder.File("inputs.txt");
    // The test never closes the stream it hands over, and the import reads the file right after,
    // so the bytes must be out when the call returns. A failed open arrives as null and ends the
    // test here.
    ASSERT_TRUE(z.WriteInputsFile(std::fopen(path.c_str(), "wb")));
    const std::string text = z.InputsFileText();
    // The text from the first match to the end is compared, so the two keywords must be the last
    // lines, in the order of the selection.
    EXPECT_EQ(text.substr(text.find("ZELOM_TOTAL")), "ZELOM_TOTAL_CO2:\r\nZELOM_TOTAL_CO:\r\n");
    ImportFileLines lines;
    ASSERT_TRUE(lines.Read(path));
    CRun run;
    ReadFireEffectsImportSettings(lines, run);
    EXPECT_EQ(run.zelom.selectedOutputs, (std::vector<int>{2, 5}));
    EXPECT_EQ(run.zelom.fuelbedBand, 0);
    EXPECT_FALSE(run.zelom.useLegacyEmissions);
    EXPECT_TRUE(run.zelom.duffTenPercentMinimum);
    // Equal text from the second run covers the settings the checks above do not name.
    EXPECT_EQ(run.zelom.InputsFileText(), text);
}

TEST_F(SpatialZelomInputsTest, AWriteThatFailsIsReported) {
    EXPECT_FALSE(z.WriteInputsFile(nullptr));
    // A full device takes the open but not the bytes.
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        // The stream is buffered, so a text this short may fail only when it is flushed; the
        // result has to include that step. Where the device cannot be opened the check is left
        // out.
        EXPECT_FALSE(z.WriteInputsFile(full));
    }
}

TEST_F(SpatialZelomInputsTest, ThemeTypesAndDisplayNames) {
    // The pairs 91 and 92 sit on either side of a change of type, from 46 to 47. A negative code
    // gets 45, the same as code 0.
    const std::pair<int, int> types[] = {{24, 47},  {110, 47}, {21, 46}, {22, 46},  {23, 46},  {107, 49},
                                         {108, 49}, {109, 49}, {93, 48}, {106, 48}, {111, 50}, {0, 45},
                                         {20, 45},  {-3, 45},  {92, 47}, {91, 46}};
    for (const auto& [code, type] : types)
        EXPECT_EQ(SpatialZelomInputs::GetOutputThemeType(code), type) << code;
    // The codes 112 and -1 lie just outside the named range at its two ends and must give the
    // fallback.
    const std::pair<int, const char*> names[] = {{0, "Flaming CO2"},
                                                 {5, "Total CO"},
                                                 {20, "Total PM10"},
                                                 {25, "Preburn 1 Hour Fuels"},
                                                 {26, "Postburn 1 Hour Fuel"},
                                                 {49, "Preburn Sound 20+\" Fuel"},
                                                 {72, "Percent Reduced Duff Fuel"},
                                                 {103, "Preburn Crown Carbon Loading"},
                                                 {106, "Postburn Total Carbon Loading"},
                                                 {107, "Preburn Duff Depth"},
                                                 {110, "Percent Reduced Duff Depth"},
                                                 {111, "Mineral Soil Exposed"},
                                                 {112, "Unknown"},
                                                 {-1, "Unknown"}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(SpatialZelomInputs::GetOutputDisplayName(code), name) << code;
    EXPECT_EQ(SpatialZelomInputs::GetOutputKeyword(103), "ZELOM_FOLIAGE_BRANCH_CARBON_PREBURN");
    EXPECT_EQ(SpatialZelomInputs::GetOutputKeyword(-1), "Unknown");
}

TEST_F(SpatialZelomInputsTest, BandDescriptionsTrimmedInBandOrder) {
    // The GTiff driver can be looked up by name only after GDAL's drivers are registered.
    GDALAllRegister();
    const std::string path = folder.File("three.tif");
    GDALDataset* set =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), 2, 2, 3, GDT_Int16, nullptr);
    ASSERT_NE(set, nullptr);
    // Band 2 gets no description, to show that it still takes its place in the list with an empty
    // text.
    set->GetRasterBand(1)->SetDescription(" FCCS ");
    set->GetRasterBand(3)->SetDescription("Elevation");
    // Closing writes the file out, so it has to come before the reader opens the same path.
    GDALClose(set);
    std::vector<BandDescription> bands;
    ASSERT_TRUE(ReadBandDescriptions(bands, path));
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].description, "FCCS");
    EXPECT_EQ(bands[0].band, 1);
    EXPECT_EQ(bands[1].description, "");
    EXPECT_EQ(bands[1].band, 2);
    EXPECT_EQ(bands[2].description, "Elevation");
    EXPECT_EQ(bands[2].band, 3);
    EXPECT_FALSE(ReadBandDescriptions(bands, folder.File("missing.tif")));
    // A failed read leaves the list of the earlier read as it was.
    EXPECT_EQ(bands.size(), 3u);
}

} // namespace
