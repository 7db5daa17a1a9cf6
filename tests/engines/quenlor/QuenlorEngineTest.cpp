/*
 * Runs the engine whole, through CQuenlor, on small generated landscapes and compares its grids
 * with the science library, with numbers worked out by hand or with one another. A test writes a
 * TestLandscape as an .lcp and an inputs text into its own folder; Launch then sets the landscape,
 * resets the progress, loads the inputs and launches, and the test reads the grids back by slot
 * number. A launch needs both the landscape and the inputs in place, and several tests check the
 * refusal and its text when one is absent or bad. Others cancel a launch from a second thread or
 * start the quenlor-run program.
 */
#include "engines/quenlor/Quenlor.h"

#include "engines/firescience/CellFire.h"
#include "engines/firescience/Units.h"
#include "engines/firescience/WindAdjustment.h"
#include "tests/engines/quenlor/TestLandscape.h"
#include "tests/support/CpuClock.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace fsci = firescience;
using quenlortest::TestLandscape;
using quenlortest::WriteText;

namespace {

// GoogleTest makes a new fixture object for each test, so workDir belongs to one test and names
// such as in.txt can be used again in the next. P turns a bare name into a path in that folder.
class QuenlorEngineTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return workDir.File(name); }

    testfiles::TestDir workDir{"quenlor_engine_"};
};

// An inputs file as the program writes it, with CRLF line ends.
std::string Inputs(const std::string& moistures, const std::string& body, const std::string& outputs) {
    // The blocks are joined as they are, so moistures, body and outputs must each end with a line
    // feed unless empty. The processor line is always 2; the cancel tests replace that exact text
    // to get one thread, so a change here must be made there too.
    std::string text =
        "Quenlor-Inputs-File-Version-1\n" + moistures + "\n" + body +
        "FOLIAR_MOISTURE_CONTENT: 100.000000\nNUMBER_PROCESSORS: 2\n#SELECTED QUENLOR OUTPUTS\n" + outputs +
        "#END SELECTED QUENLOR OUTPUTS\n";
    std::string crlf;
    for (char c : text) {
        // A carriage return goes in before every line feed, so the callers' text must hold bare
        // line feeds; one already written as CRLF would get a second carriage return.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// The list for the cancel test, which wants the cells to take long. The two crown indices are not
// in it, nor the two wind grids.
const char* AllOutputs =
    "FLAMELENGTH:\nINTENSITY:\nSPREADRATE:\nHEATAREA:\nCROWNSTATE:\nCROWNFRACTIONBURNED:\n"
    "SOLARRADIATION:\nFUELMOISTURE1:\nFUELMOISTURE10:\nFUELMOISTURE100:\nFUELMOISTURE1000:\n"
    "MIDFLAME:\nHORIZRATE:\nMAXSPREADDIR:\nMAXSPOT:\nMAXSPOT_DIR:\nMAXSPOT_DX:\n"
    "ELLIPSEDIM_A:\nELLIPSEDIM_B:\nELLIPSEDIM_C:\n";

// The direction is the one the wind comes from, in degrees: 0 drives a fire south on flat ground.
// -1 asks for an uphill and -2 for a downhill wind on each cell. The text ends with a line feed so
// that more lines can be added after it.
std::string Wind(double speed, int direction) {
    std::ostringstream s;
    s << "WIND_SPEED: " << speed << "\nWIND_DIRECTION: " << direction
      << "\nWIND_SPEED_UNITS: 0 (mph @ 20')\n";
    return s.str();
}

// The count comes from the number of lines given, so it always agrees with them; the test of a
// wrong count writes its block by hand. A line holds the model, the 1, 10 and 100-hour, herbaceous
// and woody moistures in percent and, if given, the 1000-hour one. Model 0 serves the models
// without a line of their own, and -1 there gives them no value.
std::string Moistures(const std::vector<std::string>& lines) {
    std::string text = "FUEL_MOISTURES_DATA: " + std::to_string(lines.size()) + "\n";
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// The tolerance is one part in 10000 of the expected value, but never under 0.0001, so that values
// near zero can still pass. An expected 50 allows 0.005 either way; an expected 0.2 allows 0.0001.
// The grids hold floats while the expected values are doubles.
void ExpectNear(double expected, double actual, const char* what) {
    EXPECT_NEAR(expected, actual, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

// Expected cell values straight from the science library.
fsci::CellFire Reference(int fuel, double moisturePct, double herb, double woody,
                         const fsci::CellInputs& in) {
    // Find's result is used without a check, so the fuel number must be one the standard set
    // holds. One dead moisture serves the 1, 10, 100 and 1000-hour fuels.
    fsci::FuelModelSet models;
    fsci::PreparedFuel prepared(
        *models.Find(fuel),
        fsci::FuelMoistures::FromPercent(moisturePct, moisturePct, moisturePct, herb, woody, moisturePct));
    return fsci::EvaluateCell(prepared, in);
}

// Stops at the first step that fails and returns its code, which the caller hands to
// CommandFileError for the text. It can be called again on the same object, as the test of the
// solver's warnings does.
int Launch(CQuenlor& q, const std::string& lcp, const std::string& inputs) {
    q.SetUseDiskForLCP(0);
    int rc = q.SetLandscapeFile(lcp.c_str());
    if (rc != QUENLOR_OK)
        return rc;
    q.ResetQuenlorProgress();
    rc = q.CommandFileLoad(inputs.c_str());
    if (rc != QUENLOR_OK)
        return rc;
    return q.LaunchQuenlor(0);
}

} // namespace

// Checks the numbers an .lcp gives back: extent, units, cell values, value lists and projection.
// The landscape has 3 rows and 2 columns, unequal so that a swap of the two would show.
TEST_F(QuenlorEngineTest, ReadsLcpLayersUnitsAndHeaderValues) {
    TestLandscape land(3, 2);
    land.units = {1, 1, 2, 0, 0, 1, 4, 2, 1, 0}; // feet, percent slope, cover classes, ...
    land.Fill(0, 3280);
    land.Fill(1, 100); // 100 % = 45 degrees
    land.Fill(2, 270);
    land.Set(3, 0, 0, 1);
    land.Set(3, 1, 1, 102);
    land.Set(3, 2, 1, 91);
    land.Fill(4, 3);
    land.Fill(5, 66);
    land.Fill(6, 33);
    land.Fill(7, 1);
    land.Set(0, 2, 0, 3000);
    ASSERT_TRUE(land.WriteLcp(P("land.lcp")));
    // The projection is found in the .prj with the same base name as the .lcp. Its false easting
    // of 500000 equals the landscape's west edge, so that edge lies on the central meridian and
    // the convergence angle checked at the end is near 0.
    ASSERT_TRUE(WriteText(P("land.prj"),
                          "PROJCS[\"WGS_1984_UTM_Zone_11N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                          "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                          "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                          "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                          "PARAMETER[\"Central_Meridian\",-117.0],PARAMETER[\"Scale_Factor\",0.9996],"
                          "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]"));

    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("land.lcp").c_str()));
    EXPECT_EQ(3, q.GetNumRows());
    EXPECT_EQ(2, q.GetNumCols());
    EXPECT_DOUBLE_EQ(500000, q.GetWest());
    // Two columns of 30 m from 500000 reach 500060, and three rows down from 4000000 reach
    // 3999910.
    EXPECT_DOUBLE_EQ(500060, q.GetEast());
    EXPECT_DOUBLE_EQ(3999910, q.GetSouth());
    EXPECT_DOUBLE_EQ(30, q.GetCellSize());
    EXPECT_EQ(1, q.GetUnits(0));
    EXPECT_EQ(0, q.GetUnits(4));
    EXPECT_EQ(45, q.GetLatitude());
    EXPECT_EQ(3000, q.GetLayerValueByCell(0, 2, 0));
    EXPECT_EQ(102, q.GetLayerValue(3, 500045, 3999955)); // row 1, column 1
    // One metre west of the landscape's edge, a place outside gives -9999 instead of the nearest
    // cell.
    EXPECT_EQ(-9999, q.GetLayerValue(3, 499999, 3999955));
    EXPECT_EQ(-9999, q.GetLayerValueByCell(8, 0, 0)); // no ground fuels

    ASSERT_EQ(3, q.GetLayerHeaderValCount(3));
    std::set<int> fuels;
    // The value list is numbered from 1 to its count, not from 0. The set takes away the order, so
    // only the members are compared here; the next test also checks the order.
    for (int i = 1; i <= q.GetLayerHeaderValCount(3); ++i)
        fuels.insert(q.GetLayerHeaderVal(3, i));
    EXPECT_EQ((std::set<int>{1, 91, 102}), fuels);

    EXPECT_NE(std::string(q.GetProjectionString()).find("Transverse_Mercator"), std::string::npos);
    // East of the central meridian in the north: grid north lies east of true north.
    EXPECT_NEAR(0.0, q.CalcConvergenceAngle(), 0.01); // at the central meridian itself
}

TEST_F(QuenlorEngineTest, LargeLcpReadsInChunksOnEveryThreadWithItsValueLists) {
    // Enough rows for several chunks per thread; every cell lands in its band and the value lists
    // come from the cells.
    const TestLandscape land = quenlortest::BenchmarkLandscape(300);
    ASSERT_TRUE(land.WriteLcp(P("big.lcp")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("big.lcp").c_str()));
    // Compares every cell of the eight layers with the landscape that was written. Mismatches are
    // summed and checked once a layer, so a fault gives one message and not up to 90000.
    for (int layer = 0; layer < 8; ++layer) {
        std::set<int> values;
        int mismatches = 0;
        for (int r = 0; r < 300; ++r)
            for (int c = 0; c < 300; ++c) {
                // The layers are stored row by row from the top: row 2, column 5 of this landscape
                // is at 2 * 300 + 5 = 605.
                const int v = land.layers[layer][static_cast<size_t>(r) * 300 + c];
                values.insert(v);
                mismatches += q.GetLayerValueByCell(layer, r, c) != v;
            }
        EXPECT_EQ(0, mismatches) << layer;
        const int count = q.GetLayerHeaderValCount(layer);
        // A layer with more than 99 distinct values has no list, and its count is -1 instead of a
        // number of values.
        if (values.size() > 99) {
            EXPECT_EQ(-1, count) << layer;
            continue;
        }
        ASSERT_EQ(static_cast<int>(values.size()), count) << layer;
        // std::set runs in ascending order, so this also requires the engine's list to be
        // ascending, beginning at index 1.
        int index = 1;
        for (int v : values)
            EXPECT_EQ(v, q.GetLayerHeaderVal(layer, index++)) << layer;
    }
}

// Covers two lifetimes: the cells in memory do not depend on the file once it is read, and the
// value lists do not depend on the cells once these are resampled.
TEST_F(QuenlorEngineTest, CellsOutliveTheFileReplacedAndValueListsOutliveResampling) {
    TestLandscape land(40, 40);
    land.crown = false;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c)
            land.Set(3, r, c, 1 + (r * 40 + c) % 2); // models 1 and 2 on alternate cells
    ASSERT_TRUE(land.WriteLcp(P("a.lcp")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("a.lcp").c_str()));
    // A landscape rewritten in place while a run holds it (a copy over it, shorter first, then
    // new cells): the one read stays as read.
    std::filesystem::resize_file(P("a.lcp"), 100);
    TestLandscape other(40, 40);
    other.crown = false;
    // Model 9 does not occur in the first landscape, so a 9 read back below could only have come
    // from the new file.
    other.Fill(3, 9);
    ASSERT_TRUE(other.WriteLcp(P("a.lcp")));
    EXPECT_EQ(2, q.GetLayerValueByCell(3, 0, 1));
    // Twice the cell size takes the odd cells, model 2 only; the value list stays the file's.
    ASSERT_EQ(QUENLOR_OK, q.ResampleLandscape(60));
    // A 60 m cell takes the value under its centre. Cell 0 has its centre at 30 m, where column 1
    // begins, and cell 1 at 90 m, where column 3 begins; both columns hold model 2.
    for (int c : {0, 1})
        EXPECT_EQ(2, q.GetLayerValueByCell(3, 0, c));
    ASSERT_EQ(2, q.GetLayerHeaderValCount(3));
    EXPECT_EQ(2, q.GetLayerHeaderVal(3, 2));
}

TEST_F(QuenlorEngineTest, ReadsGeoTiffLandscapeAndRejectsBadFiles) {
    // Drivers must be registered before one is asked for by name; without this GetDriverByName
    // returns null.
    GDALAllRegister();
    const int rows = 4, cols = 5;
    {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDataset* ds = driver->Create(P("land.tif").c_str(), cols, rows, 8, GDT_Int16, nullptr);
        ASSERT_NE(ds, nullptr);
        // GDAL's order: west edge, cell width, rotation, north edge, rotation, cell height. The
        // height is negative because the rows run southward from the north edge.
        double gt[6] = {560000, 30, 0, 4500000, 0, -30}; // about 2.2 degrees east of zone 11's meridian
        ds->SetGeoTransform(gt);
        OGRSpatialReference srs;
        srs.importFromEPSG(32611);
        ds->SetSpatialRef(&srs);
        const int values[8] = {1200, 10, 90, 2, 50, 150, 20, 15};
        for (int b = 0; b < 8; ++b) {
            std::vector<int16_t> cells(rows * cols, static_cast<int16_t>(values[b]));
            // Only the first cell of the fuel band differs from the band's value, which gives that
            // layer a list of exactly two models, 2 and 102.
            cells[0] = b == 3 ? 102 : cells[0];
            ASSERT_EQ(CE_None, ds->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, 0, cols, rows, cells.data(),
                                                                  cols, rows, GDT_Int16, 0, 0));
        }
        // Closing writes out what GDAL still holds in memory, so it has to come before the engine
        // opens the file.
        GDALClose(ds);
    }
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("land.tif").c_str()));
    EXPECT_EQ(rows, q.GetNumRows());
    // A northing of 4500000 in this zone lies between 40 and 41 degrees north, and the latitude is
    // given as a whole degree.
    EXPECT_EQ(40, q.GetLatitude());
    EXPECT_EQ(3, q.GetUnits(5));
    EXPECT_EQ(102, q.GetLayerValueByCell(3, 0, 0));
    EXPECT_EQ(2, q.GetLayerHeaderValCount(3));
    EXPECT_GT(q.CalcConvergenceAngle(), 0.1);
    EXPECT_FALSE(std::string(q.GetProjectionString()).empty());

    // Truncated .lcp, a 7-band GeoTIFF, a GeoTIFF cut short of its cells and a missing file each
    // fail with a text.
    TestLandscape land(10, 10);
    ASSERT_TRUE(land.WriteLcp(P("cut.lcp")));
    std::filesystem::resize_file(P("cut.lcp"), 7316 + 100);
    {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDataset* ds = driver->Create(P("seven.tif").c_str(), 2, 2, 7, GDT_Int16, nullptr);
        double gt[6] = {0, 30, 0, 0, 0, -30};
        ds->SetGeoTransform(gt);
        GDALClose(ds);
        ds = driver->Create(P("cut.tif").c_str(), 40, 40, 8, GDT_Int16, nullptr);
        ds->SetGeoTransform(gt);
        GDALClose(ds);
        // 40 x 40 cells in 8 bands of 2 bytes make the 25600. At 10000 bytes the file still begins
        // as a GeoTIFF but cannot hold all of its cells.
        std::filesystem::resize_file(P("cut.tif"), 10000); // of 25600 bytes of cells
    }
    // A new engine for each file, so its zero rows show that the failed read left nothing behind
    // and not that an earlier landscape was cleared.
    for (const std::string& bad : {P("cut.lcp"), P("seven.tif"), P("cut.tif"), P("missing.lcp")}) {
        CQuenlor other;
        int rc = other.SetLandscapeFile(bad.c_str());
        EXPECT_NE(QUENLOR_OK, rc) << bad;
        EXPECT_STRNE("", other.CommandFileError(rc));
        EXPECT_EQ(0, other.GetNumRows());
    }
}

// The plainest case: flat ground, no canopy and one burnable model, so that each grid can be set
// against the library after a change of units. The same engine is then used to check what is left
// after the landscape's cells are released.
TEST_F(QuenlorEngineTest, FlatFuelModel1MatchesScienceAndUnselectedSlotsHaveNoGrid) {
    TestLandscape land(2, 2);
    land.crown = false;
    // In a grid of 2 x 2 this is index 1 * 2 + 1 = 3, the cell read further down for no-data.
    land.Set(3, 1, 1, 99); // non-burnable
    ASSERT_TRUE(land.WriteLcp(P("flat.lcp")));
    const double waf = fsci::UnshelteredWaf(1.0); // fuel model 1 is 1 ft deep
    const double wind20 = 14;                     // whole, as the run sheet takes it
    const double midflame = wind20 * waf;
    // The default line gives -1 throughout, so only model 1 has moistures. They are the 8, 100 and
    // 100 percent that are passed to Reference below.
    ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"0 -1 -1 -1 -1 -1 -1", "1 8 8 8 100 100 8"}),
                                              Wind(wind20, 0) + "CROWN_FIRE_METHOD: ScottReinhardt\n",
                                              "FLAMELENGTH:\nSPREADRATE:\nINTENSITY:\nHEATAREA:\nMIDFLAME:\n"
                                              "CROWNSTATE:\nFUELMOISTURE1:\nMAXSPREADDIR:\nELLIPSEDIM_B:\n"
                                              "ELLIPSEDIM_C:\n")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("flat.lcp"), P("in.txt"))) << q.CommandFileError(2);
    EXPECT_EQ(1.0, q.QueryQuenlorProgress());

    fsci::CellInputs in;
    in.wind20ftMiPerH = wind20;
    const fsci::CellFire ref = Reference(1, 8, 100, 100, in);
    // Checks the library against the plain product of wind and adjustment factor first, so that a
    // difference in the grid after it points to the engine.
    EXPECT_NEAR(midflame, ref.midflameWindMiPerH, 1e-9);
    ExpectNear(midflame, q.GetOutputLayer(QUENLOR_MIDFLAME)[0], "midflame");
    // The library works in feet, minutes and Btu, the grids in metric units: 0.3048 turns ft/min
    // into m/min and ft into m, 3.46141 turns Btu/ft/s into kW/m, and 11.3565 turns Btu/ft2 into
    // kJ/m2.
    ExpectNear(ref.crown.rosFtPerMin * 0.3048, q.GetOutputLayer(QUENLOR_SPREADRATE)[0], "spread rate");
    ExpectNear(ref.crown.firelineIntensityBtuPerFtPerS * 3.46141, q.GetOutputLayer(QUENLOR_INTENSITY)[0],
               "intensity");
    ExpectNear(ref.crown.flameLengthFt * 0.3048, q.GetOutputLayer(QUENLOR_FLAMELENGTH)[0], "flame length");
    ExpectNear(ref.surface.heatPerAreaBtuPerFt2 * 11.3565, q.GetOutputLayer(QUENLOR_HEATAREA)[0], "heat");
    // b is half the ellipse's length and c the distance from its centre to the point of ignition,
    // so b + c is the rate at the head. Only their sum is compared here.
    ExpectNear((ref.surface.ellipseBFtPerMin + ref.surface.ellipseCFtPerMin) * 0.3048,
               q.GetOutputLayer(QUENLOR_ELLIPSEDIM_B)[0] + q.GetOutputLayer(QUENLOR_ELLIPSEDIM_C)[0],
               "b + c");
    // 1 stands for a surface fire; passive and active crown fires have higher numbers.
    EXPECT_EQ(1.0f, q.GetOutputLayer(QUENLOR_CROWNSTATE)[0]);
    // Moistures go in as percent and come out as fractions: 8 becomes 0.08.
    EXPECT_FLOAT_EQ(0.08f, q.GetOutputLayer(QUENLOR_FUELMOISTURE1)[0]);
    // Wind from the north drives the head fire south.
    EXPECT_NEAR(fsci::kPi, q.GetOutputLayer(QUENLOR_MAXSPREADDIR)[0], 1e-4);
    // Sanity against the published magnitude for this case (tens of metres a minute).
    EXPECT_GT(q.GetOutputLayer(QUENLOR_SPREADRATE)[0], 10.0f);
    EXPECT_LT(q.GetOutputLayer(QUENLOR_SPREADRATE)[0], 60.0f);

    EXPECT_EQ(-9999.0f, q.GetOutputLayer(QUENLOR_SPREADRATE)[3]); // fuel model 99
    EXPECT_EQ(-9999.0f, q.GetOutputLayer(QUENLOR_FUELMOISTURE1)[3]);
    // A slot that was not asked for has no grid, and its pointer is null. The wind grids are null
    // as well, because this run has one wind for the whole landscape.
    for (int slot : {QUENLOR_SOLARRADIATION, QUENLOR_HORIZRATE, QUENLOR_MAXSPOT, QUENLOR_FUELMOISTURE100,
                     QUENLOR_TORCHINGINDEX, QUENLOR_WINDDIRGRID, QUENLOR_WINDSPEEDGRID})
        EXPECT_EQ(nullptr, q.GetOutputLayer(slot)) << slot;
    // Slot numbers outside the range, on either side, also give null, so a caller can test the
    // pointer alone.
    EXPECT_EQ(nullptr, q.GetOutputLayer(24));
    EXPECT_EQ(nullptr, q.GetOutputLayer(-1));

    // Releasing the landscape's cells keeps the outputs and their geometry; a new launch needs the
    // landscape read again.
    const double west = q.GetWest(), north = q.GetNorth(), cellSize = q.GetCellSize();
    const float rate = q.GetOutputLayer(QUENLOR_SPREADRATE)[0];
    q.ReleaseLandscapeCells();
    EXPECT_EQ(rate, q.GetOutputLayer(QUENLOR_SPREADRATE)[0]);
    EXPECT_EQ(2, q.GetNumRows());
    EXPECT_EQ(2, q.GetNumCols());
    EXPECT_EQ(west, q.GetWest());
    EXPECT_EQ(north, q.GetNorth());
    EXPECT_EQ(cellSize, q.GetCellSize());
    EXPECT_EQ(-9999.0, q.GetLayerValueByCell(3, 0, 0));
    EXPECT_NE(QUENLOR_OK, q.LaunchQuenlor(0));
    EXPECT_NE(QUENLOR_OK, q.ResampleLandscape(60));
    // Only the landscape has to be read again. The inputs loaded before are still in force, and
    // the launch gives the same rate without another CommandFileLoad.
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("flat.lcp").c_str()));
    ASSERT_EQ(QUENLOR_OK, q.LaunchQuenlor(0));
    EXPECT_EQ(rate, q.GetOutputLayer(QUENLOR_SPREADRATE)[0]);
}

// Sets the wind across the slope so that neither alone gives the direction of spread, then checks
// uphill and downhill winds, and lastly the rate toward a fixed direction.
TEST_F(QuenlorEngineTest, SlopeWithCrossWindAndFixedDirection) {
    TestLandscape land(1, 2);
    land.crown = false;
    land.Fill(1, 30);  // degrees
    land.Fill(2, 180); // faces south: upslope is north
    land.Fill(3, 2);
    ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}),
                                              Wind(10, 90) + "CROWN_FIRE_METHOD: Finney\n",
                                              "SPREADRATE:\nMAXSPREADDIR:\nHORIZRATE:\nELLIPSEDIM_A:\n")));
    ASSERT_TRUE(land.WriteLcp(P("slope.lcp")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("slope.lcp"), P("in.txt")));

    // The same case as in the inputs file, given straight to the library. No canopy is set, to
    // match the landscape's crown flag.
    fsci::CellInputs in;
    in.wind20ftMiPerH = 10;
    in.windFromDeg = 90; // wind from the east, across the slope
    in.slopeDeg = 30;
    in.aspectDeg = 180;
    in.crownMethod = fsci::CrownFireMethod::Finney;
    fsci::FuelModelSet models;
    fsci::PreparedFuel prepared(*models.Find(2), fsci::FuelMoistures::FromPercent(6, 7, 8, 60, 90, 10));
    const fsci::CellFire fire = fsci::EvaluateCell(prepared, in);
    ExpectNear(fire.crown.rosFtPerMin * 0.3048, q.GetOutputLayer(QUENLOR_SPREADRATE)[0], "spread rate");
    ExpectNear(fire.surface.maxSpreadDirDeg * fsci::kDegToRad, q.GetOutputLayer(QUENLOR_MAXSPREADDIR)[0],
               "direction");
    // Between west (downwind) and north (upslope).
    EXPECT_GT(fire.surface.maxSpreadDirDeg, 270.0);
    EXPECT_LT(fire.surface.maxSpreadDirDeg, 360.0);
    ExpectNear(fire.surface.ellipseAFtPerMin * 0.3048, q.GetOutputLayer(QUENLOR_ELLIPSEDIM_A)[0], "a");
    // The spread rate is measured along the slope, the horizontal one on the map, so the function
    // also needs the direction, the slope and the aspect. On a slope of 30 degrees the map rate
    // must come out lower, as checked next.
    ExpectNear(fsci::HorizontalRosFtPerMin(fire.crown.rosFtPerMin, fire.surface.maxSpreadDirDeg, 30, 180) *
                   0.3048,
               q.GetOutputLayer(QUENLOR_HORIZRATE)[0], "horizontal");
    EXPECT_LT(q.GetOutputLayer(QUENLOR_HORIZRATE)[0], q.GetOutputLayer(QUENLOR_SPREADRATE)[0]);

    // Uphill and downhill winds follow each cell's aspect; a flat cell takes the default direction.
    TestLandscape hill(1, 2);
    hill.crown = false;
    // Only cell 0 is given a slope. Cell 1 stays flat, has no uphill side and so takes the default
    // direction.
    hill.Set(1, 0, 0, 5); // gentle, so a downhill wind beats the slope
    hill.Set(2, 0, 0, 180);
    ASSERT_TRUE(hill.WriteLcp(P("hill.lcp")));
    // With the slope facing south, an uphill wind (-1) drives the fire north, to 0, and a downhill
    // wind (-2) drives it south, to pi.
    for (const auto& [mode, expected] : {std::pair{-1, 0.0}, std::pair{-2, fsci::kPi}}) {
        ASSERT_TRUE(
            WriteText(P("updown.txt"),
                      Inputs(Moistures({"0 6 7 8 60 90 10"}),
                             Wind(10, mode) + "DEFAULT_UPHILL_DOWNHILL_DIRECTION: 45\n", "MAXSPREADDIR:\n")));
        CQuenlor updown;
        ASSERT_EQ(QUENLOR_OK, Launch(updown, P("hill.lcp"), P("updown.txt")));
        const double d = updown.GetOutputLayer(QUENLOR_MAXSPREADDIR)[0];
        // A fire heading north may come out just above 0 or just below 2 pi. Adding 0.5, taking
        // the remainder and subtracting 0.5 brings both close to 0: 6.283 becomes 6.783, then
        // about 0.4998, then about -0.0002. A direction of pi passes through unchanged.
        EXPECT_NEAR(expected, std::fmod(d + 0.5, 2 * fsci::kPi) - 0.5, 1e-3) << mode;
        // The default direction is where the wind comes from, so 45 drives the flat cell's fire
        // toward 225.
        EXPECT_NEAR(225 * fsci::kDegToRad, updown.GetOutputLayer(QUENLOR_MAXSPREADDIR)[1], 1e-3) << mode;
    }

    // A fixed spread direction gives the rate toward it: backing is slower than the head.
    ASSERT_TRUE(WriteText(P("fixed.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}),
                                                 Wind(10, 90) + "SPREAD_DIRECTION_FROM_NORTH: " +
                                                     std::to_string(static_cast<int>(std::lround(std::fmod(
                                                         fire.surface.maxSpreadDirDeg + 180, 360)))) +
                                                     "\n",
                                                 "SPREADRATE:\n")));
    CQuenlor fixed;
    ASSERT_EQ(QUENLOR_OK, Launch(fixed, P("slope.lcp"), P("fixed.txt")));
    EXPECT_NEAR(fire.surface.backingRosFtPerMin * 0.3048, fixed.GetOutputLayer(QUENLOR_SPREADRATE)[0],
                0.02 * fire.surface.backingRosFtPerMin);
}

// Runs one cell of timber under a canopy by both crown fire methods and compares state, crown
// fraction burned, spread rate and flame length with the library, then looks at the three spotting
// slots.
TEST_F(QuenlorEngineTest, CrownFireCellForEachMethod) {
    TestLandscape land(1, 1);
    land.Fill(3, 10);
    land.Fill(4, 60);  // percent
    land.Fill(5, 200); // 20 m
    land.Fill(6, 10);  // 1 m
    land.Fill(7, 30);  // 0.30 kg/m3
    ASSERT_TRUE(land.WriteLcp(P("crown.lcp")));
    for (const auto& [name, method] : {std::pair{"Finney", fsci::CrownFireMethod::Finney},
                                       std::pair{"ScottReinhardt", fsci::CrownFireMethod::ScottReinhardt}}) {
        ASSERT_TRUE(WriteText(
            P("in.txt"),
            Inputs(Moistures({"10 4 5 6 70 80 8"}), Wind(25, 270) + "CROWN_FIRE_METHOD: " + name + "\n",
                   "CROWNSTATE:\nCROWNFRACTIONBURNED:\nSPREADRATE:\nFLAMELENGTH:\nMAXSPOT:\n"
                   "MAXSPOT_DIR:\nMAXSPOT_DX:\n")));
        CQuenlor q;
        ASSERT_EQ(QUENLOR_OK, Launch(q, P("crown.lcp"), P("in.txt"))) << name;
        fsci::CellInputs in;
        in.wind20ftMiPerH = 25;
        in.windFromDeg = 270;
        in.crownMethod = method;
        // The landscape's canopy in the library's units and order: base height 1 m, bulk density
        // 0.30 kg/m3, height 20 m, cover 0.6. The last value, 100, is the foliar moisture that
        // Inputs always writes.
        in.canopy = {1.0, 0.30, 20.0, 0.6, 100.0};
        fsci::FuelModelSet models;
        fsci::PreparedFuel prepared(*models.Find(10), fsci::FuelMoistures::FromPercent(4, 5, 6, 70, 80, 8));
        const fsci::CellFire fire = fsci::EvaluateCell(prepared, in);
        // Makes sure the case really is a crown fire. With a surface fire the comparisons after it
        // could pass without touching the crown fire code.
        ASSERT_NE(fsci::CrownActivity::Surface, fire.crown.activity) << name;
        EXPECT_EQ(static_cast<float>(fire.crown.activity), q.GetOutputLayer(QUENLOR_CROWNSTATE)[0]) << name;
        ExpectNear(fire.crown.crownFractionBurned, q.GetOutputLayer(QUENLOR_CROWNFRACTIONBURNED)[0], name);
        ExpectNear(fire.crown.rosFtPerMin * 0.3048, q.GetOutputLayer(QUENLOR_SPREADRATE)[0], name);
        ExpectNear(fire.crown.flameLengthFt * 0.3048, q.GetOutputLayer(QUENLOR_FLAMELENGTH)[0], name);

        // Spotting from the torching trees, downwind (east); the combined value packs both.
        const float dx = q.GetOutputLayer(QUENLOR_MAXSPOT_DX)[0];
        const float dir = q.GetOutputLayer(QUENLOR_MAXSPOT_DIR)[0];
        const float combined = q.GetOutputLayer(QUENLOR_MAXSPOT)[0];
        EXPECT_GT(dx, 10.0f) << name;
        // Wind from 270 carries the embers toward 90. This slot is in degrees, while MAXSPREADDIR
        // is in radians.
        EXPECT_NEAR(90.0f, dir, 1e-3) << name;
        // The combined slot keeps whole metres before the point and a tenth of the direction in
        // radians after it. With 345.6 m toward 90 degrees it would hold 345.15708.
        EXPECT_EQ(std::floor(dx), std::floor(combined)) << name;
        // Unpacks the direction: 0.15708 * 10 is 1.5708 radians, and times 57.2958 that is 90
        // degrees. The small amount added keeps a result just under 90 from being cut to 89.
        EXPECT_EQ(90, static_cast<int>((combined - std::floor(combined)) * 10.0 * 57.29577951308232 + 1e-3));
    }
}

// The ellipse the travel-time engine spreads by: under a uniform canopy (a passive crown fire by one
// method, active by the other) the crown fire's length-to-breadth ratio 1 + 0.125 U20; beside it,
// without canopy, the surface ellipse to the bit.
TEST_F(QuenlorEngineTest, CrownFireCellsTakeTheCrownFireShape) {
    TestLandscape land(1, 2);
    land.Fill(3, 10);
    // Only cell 0 gets a canopy. Cell 1 has the same fuel and wind without one, and is the surface
    // fire to compare with.
    land.Set(4, 0, 0, 60);  // percent
    land.Set(5, 0, 0, 200); // 20 m
    land.Set(6, 0, 0, 10);  // 1 m
    land.Set(7, 0, 0, 30);  // 0.30 kg/m3
    ASSERT_TRUE(land.WriteLcp(P("crown.lcp")));
    // method goes into the inputs file and m to the library, so the two must name the same method.
    // wind is the 20 ft speed in mi/h used by both.
    struct Case {
        const char* method;
        fsci::CrownFireMethod m;
        double wind;
    };
    for (const Case& k : {Case{"Finney", fsci::CrownFireMethod::Finney, 25},
                          Case{"ScottReinhardt", fsci::CrownFireMethod::ScottReinhardt, 25},
                          Case{"ScottReinhardt", fsci::CrownFireMethod::ScottReinhardt, 40}}) {
        ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"10 4 5 6 70 80 8"}),
                                                  Wind(k.wind, 270) + "CROWN_FIRE_METHOD: " + k.method + "\n",
                                                  "CROWNSTATE:\nSPREADRATE:\nELLIPSEDIM_A:\nELLIPSEDIM_B:\n"
                                                  "ELLIPSEDIM_C:\n")));
        CQuenlor q;
        ASSERT_EQ(QUENLOR_OK, Launch(q, P("crown.lcp"), P("in.txt"))) << k.method;
        const float* a = q.GetOutputLayer(QUENLOR_ELLIPSEDIM_A);
        const float* b = q.GetOutputLayer(QUENLOR_ELLIPSEDIM_B);
        const float* c = q.GetOutputLayer(QUENLOR_ELLIPSEDIM_C);
        ASSERT_GE(q.GetOutputLayer(QUENLOR_CROWNSTATE)[0], 2.0f)
            << k.method << " " << k.wind; // passive or active
        // The ratio is 1 + 0.125 * 25 = 4.125 for the first two cases and 1 + 0.125 * 40 = 6 for
        // the third. b / a is length over breadth, as both are half axes.
        const double lb = 1 + 0.125 * k.wind;
        EXPECT_NEAR(b[0] / a[0], lb, 0.01 * lb) << k.method << " " << k.wind;
        // The shape may change, but b + c must still be the head's spread rate, or the ellipse
        // would no longer reach as far as the fire does.
        EXPECT_NEAR(b[0] + c[0], q.GetOutputLayer(QUENLOR_SPREADRATE)[0], 1e-4 * (b[0] + c[0]));

        ASSERT_EQ(1.0f, q.GetOutputLayer(QUENLOR_CROWNSTATE)[1]) << k.method;
        fsci::CellInputs in;
        in.wind20ftMiPerH = k.wind;
        in.windFromDeg = 270;
        in.crownMethod = k.m;
        fsci::FuelModelSet models;
        fsci::PreparedFuel prepared(*models.Find(10), fsci::FuelMoistures::FromPercent(4, 5, 6, 70, 80, 8));
        const fsci::SurfaceFire sf = fsci::EvaluateCell(prepared, in).surface;
        // Exact equality holds only if the factor is applied in double and the result rounded to
        // float once. Rounding to float before multiplying could change the last bit.
        EXPECT_EQ(static_cast<float>(sf.ellipseAFtPerMin * fsci::kMetersPerFoot), a[1]);
        EXPECT_EQ(static_cast<float>(sf.ellipseBFtPerMin * fsci::kMetersPerFoot), b[1]);
        EXPECT_EQ(static_cast<float>(sf.ellipseCFtPerMin * fsci::kMetersPerFoot), c[1]);
    }
}

// Checks that both crown indices give no-data, not a number, in a cell where a crown fire has no
// meaning.
TEST_F(QuenlorEngineTest, CrownIndicesAreNoDataWithoutCanopyFuel) {
    // Timber with a canopy, the same timber without canopy fuel, and grass too wet to spread.
    TestLandscape land(1, 3);
    land.Fill(3, 10);
    land.Set(3, 0, 2, 1);
    land.Fill(4, 60);
    land.Fill(5, 200);
    land.Fill(6, 10);
    // Bulk density alone separates the cells: the second has cover, height and base height like
    // the others but no canopy fuel. The third has the fuel, so its no-data comes from the wet
    // grass beneath.
    land.Set(7, 0, 0, 30);
    land.Set(7, 0, 2, 30);
    ASSERT_TRUE(land.WriteLcp(P("indices.lcp")));
    // Model 1 has a line of its own with dead fuel at 30 percent, which takes the place of the
    // default line for the grass; the timber, model 10, uses the default.
    ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"0 4 5 6 70 80 8", "1 30 30 30 70 80 30"}),
                                              Wind(10, 270), "TORCHINGINDEX:\nCROWNINGINDEX:\n")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("indices.lcp"), P("in.txt")));
    for (int slot : {QUENLOR_TORCHINGINDEX, QUENLOR_CROWNINGINDEX}) {
        const float* grid = q.GetOutputLayer(slot);
        ASSERT_NE(nullptr, grid);
        EXPECT_GT(grid[0], 0.0f) << slot;
        EXPECT_EQ(-9999.0f, grid[1]) << slot;
        EXPECT_EQ(-9999.0f, grid[2]) << slot;
    }
}

// Guards the shortcuts taken when few slots are selected: leaving out work that a slot seems not
// to need must not alter a single bit of it.
TEST_F(QuenlorEngineTest, EachSlotAloneMatchesTheLaunchOfAllSlots) {
    // A launch computes only what its slots need: alone or together, every cell has the same bits.
    const char* keywords[] = {"FLAMELENGTH",      "SPREADRATE",          "INTENSITY",     "HEATAREA",
                              "CROWNSTATE",       "SOLARRADIATION",      "FUELMOISTURE1", "FUELMOISTURE10",
                              "MIDFLAME",         "HORIZRATE",           "MAXSPREADDIR",  "ELLIPSEDIM_A",
                              "ELLIPSEDIM_B",     "ELLIPSEDIM_C",        "MAXSPOT",       "FUELMOISTURE100",
                              "FUELMOISTURE1000", "CROWNFRACTIONBURNED", "TORCHINGINDEX", "CROWNINGINDEX",
                              "MAXSPOT_DIR",      "MAXSPOT_DX"};
    const TestLandscape land = quenlortest::BenchmarkLandscape(60);
    ASSERT_TRUE(land.WriteLcp(P("mixed.lcp")));
    std::string all;
    for (const char* k : keywords)
        all += std::string(k) + ":\n";
    const size_t cells = 60 * 60;
    // The two bodies differ in wind, crown method and spread direction: one wind for the whole
    // landscape, and then uphill winds with a fixed direction of spread.
    for (const std::string& body :
         {Wind(15, 225) + "CROWN_FIRE_METHOD: ScottReinhardt\n",
          Wind(30, -1) + "CROWN_FIRE_METHOD: Finney\nSPREAD_DIRECTION_FROM_NORTH: 120\n"}) {
        ASSERT_TRUE(WriteText(P("all.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), body, all)));
        CQuenlor together;
        ASSERT_EQ(QUENLOR_OK, Launch(together, P("mixed.lcp"), P("all.txt")));
        // The index in keywords is also used as the slot number, so the list has to stay in the
        // order of the engine's slot constants.
        for (int slot = 0; slot < static_cast<int>(std::size(keywords)); ++slot) {
            ASSERT_TRUE(WriteText(P("one.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), body,
                                                       std::string(keywords[slot]) + ":\n")));
            CQuenlor alone;
            ASSERT_EQ(QUENLOR_OK, Launch(alone, P("mixed.lcp"), P("one.txt")));
            const float* expected = together.GetOutputLayer(slot);
            const float* actual = alone.GetOutputLayer(slot);
            ASSERT_NE(nullptr, expected) << keywords[slot];
            ASSERT_NE(nullptr, actual) << keywords[slot];
            // memcmp compares bits, which is stricter than comparing floats: 0 and -0 count as
            // different here.
            EXPECT_EQ(0, std::memcmp(expected, actual, cells * sizeof(float))) << keywords[slot] << body;
            // With one slot selected, every other slot must stay null, so that work done on the
            // way to the one grid does not show up as an output nobody asked for.
            for (int other = 0; other < QUENLOR_NUM_OUTPUTS; ++other) {
                if (other != slot) {
                    EXPECT_EQ(nullptr, alone.GetOutputLayer(other)) << keywords[slot];
                }
            }
        }
        // Non-burnable cells are no-data in every grid; burnable ones never are in the spread rate.
        const float* rate = together.GetOutputLayer(QUENLOR_SPREADRATE);
        const float* moisture = together.GetOutputLayer(QUENLOR_FUELMOISTURE1);
        for (size_t i = 0; i < cells; ++i) {
            const int fuel = land.layers[3][i];
            // Both sides are true or both false, so this checks the two directions at once. Taking
            // 90 and up as non-burnable fits only as long as the benchmark landscape has no
            // burnable model numbered from 101 on.
            EXPECT_EQ(fuel >= 90, rate[i] == -9999.0f) << i;
            EXPECT_EQ(fuel >= 90, moisture[i] == -9999.0f) << i;
        }
    }
}

// Spoils one thing at a time in an inputs file that is otherwise good, and requires a refusal with
// a text that differs from the others. Later blocks check what certain texts name, and which
// errors come from the launch instead of the load.
TEST_F(QuenlorEngineTest, ErrorsEachHaveTheirOwnText) {
    TestLandscape land(2, 2);
    land.crown = false;
    land.Set(3, 0, 1, 2);
    ASSERT_TRUE(land.WriteLcp(P("two.lcp")));
    ASSERT_TRUE(WriteText(P("junk.asc"), "this is not a grid\n"));
    // These lines stop after the woody moisture; the 1000-hour value may be left out, and files
    // built from them do load further down.
    const std::string good = Moistures({"0 -1 -1 -1 -1 -1 -1", "1 6 7 8 60 90", "2 6 7 8 60 90"});
    struct Case {
        const char* name;
        std::string inputs;
    };
    // The order matters: the block after the loop takes the missing moisture case by its index, 2,
    // so a new case belongs at the end.
    const std::vector<Case> cases = {
        {"crown method", Inputs(good, Wind(5, 0) + "CROWN_FIRE_METHOD: Sideways\n", "")},
        {"wind speed", Inputs(good, "WIND_SPEED: fast\nWIND_DIRECTION: 0\n", "")},
        {"missing moisture", Inputs(Moistures({"0 -1 -1 -1 -1 -1 -1", "1 6 7 8 60 90"}), Wind(5, 0), "")},
        {"wind grid", Inputs(good,
                             "GRIDDED_WIND_SPEED_FILE: " + P("junk.asc") +
                                 "\nGRIDDED_WINDS_DIRECTION_FILE: " + P("junk.asc") + "\n" + Wind(5, 0),
                             "")},
        {"generated winds",
         Inputs(good, Wind(5, 0) + "GRIDDED_WINDS_GENERATE: Maybe\nGRIDDED_WINDS_RESOLUTION: 100\n", "")},
        {"version", "Quenlor-Inputs-File-Version-9\r\n"},
        {"moisture block", Inputs("FUEL_MOISTURES_DATA: 3\n1 6 7 8 60 90\n", Wind(5, 0), "")},
    };
    std::set<std::string> texts;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteText(P("in.txt"), c.inputs));
        CQuenlor q;
        ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("two.lcp").c_str()));
        int rc = q.CommandFileLoad(P("in.txt").c_str());
        EXPECT_NE(QUENLOR_OK, rc) << c.name;
        std::string text = q.CommandFileError(rc);
        EXPECT_FALSE(text.empty()) << c.name;
        // Keeps the first line only, since what follows it may be the same for several errors. If
        // there is no line feed, find returns npos and substr keeps the whole text.
        texts.insert(std::string(text.substr(0, text.find('\n'))));
        EXPECT_NE(QUENLOR_OK, q.LaunchQuenlor(0)) << c.name; // nothing loaded
    }
    // Equal sizes mean that no two cases share a first line, because a set would have merged them.
    EXPECT_EQ(cases.size(), texts.size());

    // The missing moisture names the model.
    {
        ASSERT_TRUE(WriteText(P("in.txt"), cases[2].inputs));
        CQuenlor q;
        q.SetLandscapeFile(P("two.lcp").c_str());
        int rc = q.CommandFileLoad(P("in.txt").c_str());
        EXPECT_NE(std::string(q.CommandFileError(rc)).find("Fuel model 2"), std::string::npos);
    }
    // No landscape: the inputs load, the launch refuses.
    {
        ASSERT_TRUE(WriteText(P("in.txt"), Inputs(good, Wind(5, 0), "FLAMELENGTH:\n")));
        CQuenlor q;
        EXPECT_NE(QUENLOR_OK, q.SetLandscapeFile(P("nowhere.lcp").c_str()));
        // The load succeeds without a landscape, so the lack of one shows only at the launch. With
        // a landscape set, as in the loop above, a model without moistures is already refused by
        // the load.
        ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("in.txt").c_str()));
        int rc = q.LaunchQuenlor(0);
        EXPECT_NE(QUENLOR_OK, rc);
        // The text must not be one that a faulty inputs file gives, so the user is not sent to
        // look in the wrong place.
        EXPECT_EQ(0, texts.count(q.CommandFileError(rc)));
        EXPECT_NE(std::string(q.CommandFileError(rc)).find("landscape"), std::string::npos);
        EXPECT_LT(q.QueryQuenlorProgress(), 1.0);
        EXPECT_EQ(nullptr, q.GetOutputLayer(0));
    }
    // A missing inputs file.
    {
        CQuenlor q;
        int rc = q.CommandFileLoad(P("none.txt").c_str());
        EXPECT_NE(QUENLOR_OK, rc);
        EXPECT_EQ(0, texts.count(q.CommandFileError(rc)));
    }
    // A misspelt output between the output markers is refused with its line; the same keyword
    // outside them, the vector marks and comments inside them are not outputs and pass.
    {
        // The line in the message counts from the top of the file: the version, four lines of
        // moistures, a blank one, three of wind, two fixed ones and the opening marker make 12.
        // The three output lines are then 13, 14 and 15.
        const std::string misspelt =
            Inputs(good, Wind(5, 0), "FLAMELENGTH:\n#SPREAD_VECTORS\nFLAMELENGHT:\n");
        ASSERT_TRUE(WriteText(P("in.txt"), misspelt));
        CQuenlor q;
        const int rc = q.CommandFileLoad(P("in.txt").c_str());
        EXPECT_NE(QUENLOR_OK, rc);
        EXPECT_NE(std::string(q.CommandFileError(rc)).find("Line 15: \"FLAMELENGHT:\" names no output"),
                  std::string::npos)
            << q.CommandFileError(rc);
        ASSERT_TRUE(WriteText(P("in.txt"), Inputs(good, Wind(5, 0) + "FLAMELENGHT: 1\n",
                                                  "# a note\n#SPREAD_VECTORS\nINTENSITY:\n")));
        EXPECT_EQ(QUENLOR_OK, q.CommandFileLoad(P("in.txt").c_str()));
    }
}

// Follows one landscape of 10 x 10 cells through an analysis area, a slot selected by call instead
// of by the file, and the preparation for random ignitions.
TEST_F(QuenlorEngineTest, AnalysisAreaLimitsTheGridAndSelectOutputLayerAddsSlots) {
    TestLandscape land(10, 10);
    land.crown = false;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            land.Set(3, r, c, c < 5 ? 1 : 2);
    ASSERT_TRUE(land.WriteLcp(P("ten.lcp")));
    // West at 500120 is where column 4 starts and east at 500210 where column 6 ends: three
    // columns. North at 3999970 and south at 3999910 keep rows 1 and 2. The list of outputs is
    // empty.
    ASSERT_TRUE(
        WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}),
                                      Wind(5, 0) + "ANALYSIS_AREA_EAST: 500210\nANALYSIS_AREA_WEST: 500120\n"
                                                   "ANALYSIS_AREA_NORTH: 3999970\nANALYSIS_AREA_SOUTH: "
                                                   "3999910\n",
                                      "")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("ten.lcp").c_str()));
    // The selection is made before the inputs are loaded and has to outlast them, since the file
    // names no output.
    ASSERT_EQ(QUENLOR_OK, q.SelectOutputLayer(QUENLOR_SPREADRATE, 1));
    EXPECT_NE(QUENLOR_OK, q.SelectOutputLayer(24, 1));
    ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("in.txt").c_str()));
    ASSERT_EQ(QUENLOR_OK, q.LaunchQuenlor(0));
    EXPECT_EQ(2, q.GetNumRows());
    EXPECT_EQ(3, q.GetNumCols());
    EXPECT_DOUBLE_EQ(500120, q.GetWest());
    EXPECT_DOUBLE_EQ(3999910, q.GetSouth());
    const float* ros = q.GetOutputLayer(QUENLOR_SPREADRATE);
    ASSERT_NE(nullptr, ros);
    EXPECT_NE(ros[0], ros[2]); // fuel model 1 at column 4, model 2 at column 6
    // In a grid three columns wide, index 3 is the first cell of the second row, so it has the
    // same fuel as index 0.
    EXPECT_EQ(ros[0], ros[3]);

    // Reversed sides and an area beside the landscape each say what is wrong.
    int rc = q.SetAnalysisArea(100, 200, 300, 400);
    EXPECT_NE(QUENLOR_OK, rc);
    EXPECT_NE(std::string(q.CommandFileError(rc)).find("East must exceed west and north must exceed south"),
              std::string::npos)
        << q.CommandFileError(rc);
    rc = q.SetAnalysisArea(10, 0, 10, 0);
    EXPECT_NE(QUENLOR_OK, rc);
    EXPECT_NE(std::string(q.CommandFileError(rc)).find("does not lie within the landscape"),
              std::string::npos)
        << q.CommandFileError(rc);

    // Random-ignition preparation: a coarser landscape over the same extent, outputs dropped.
    q.ResetBurn();
    EXPECT_EQ(nullptr, q.GetOutputLayer(QUENLOR_SPREADRATE));
    EXPECT_EQ(0.0, q.QueryQuenlorProgress());
    CQuenlor coarse;
    ASSERT_EQ(QUENLOR_OK, coarse.SetLandscapeFile(P("ten.lcp").c_str()));
    ASSERT_EQ(QUENLOR_OK, coarse.ResampleLandscape(60));
    // 300 m at 60 m a cell makes 5 rows over the same extent.
    EXPECT_EQ(5, coarse.GetNumRows());
    EXPECT_EQ(5, coarse.GetNumCols());
    EXPECT_DOUBLE_EQ(60, coarse.GetCellSize());
    EXPECT_EQ(1, coarse.GetLayerValueByCell(3, 0, 1)); // centre 90 m: column 3
    EXPECT_EQ(2, coarse.GetLayerValueByCell(3, 0, 2)); // centre 150 m: column 5
    // A cell size of zero, for which no number of cells exists, is refused.
    EXPECT_NE(QUENLOR_OK, coarse.ResampleLandscape(0));
}

// Takes winds from two grids coarser than the landscape and follows them through: found beside the
// inputs file, changed to the engine's units, returned on their own geometry and used in the cells
// they cover.
TEST_F(QuenlorEngineTest, GriddedWindsGiveWindSlotsOnTheWindGrid) {
    TestLandscape land(4, 4);
    land.crown = false;
    ASSERT_TRUE(land.WriteLcp(P("four.lcp")));
    // 60 m wind cells over the 30 m landscape: speeds in km/h at 10 m, direction from the west.
    const std::string header = "ncols 2\nnrows 2\nxllcorner 500000\nyllcorner 3999880\ncellsize 60\n"
                               "NODATA_value -9999\n";
    // The rows of an ASCII grid run from north to south, so 40 and, in the direction file, 0
    // belong to the south-east cell, index 3.
    ASSERT_TRUE(WriteText(P("speed.asc"), header + "10 20\n30 40\n"));
    ASSERT_TRUE(WriteText(P("dir.asc"), header + "270 270\n270 0\n"));
    ASSERT_TRUE(
        WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}),
                                      "GRIDDED_WIND_SPEED_FILE: speed.asc\nGRIDDED_WINDS_DIRECTION_FILE: "
                                      "dir.asc\nWIND_SPEED: 0\nWIND_DIRECTION: 0\nWIND_SPEED_UNITS: 1 "
                                      "(km/h @ 10m)\n",
                                      "MIDFLAME:\nMAXSPREADDIR:\n")));
    // Files of the same names in the current folder must not stand in for those beside the inputs.
    const std::filesystem::path elsewhere = workDir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // A single cell of 120 m with a speed of 99 from the east. If these files were read, the wind
    // grid would have 1 row instead of 2 and the fire would run west.
    const std::string decoyHeader = "ncols 1\nnrows 1\nxllcorner 500000\nyllcorner 3999880\ncellsize 120\n"
                                    "NODATA_value -9999\n";
    ASSERT_TRUE(WriteText((elsewhere / "speed.asc").string(), decoyHeader + "99\n"));
    ASSERT_TRUE(WriteText((elsewhere / "dir.asc").string(), decoyHeader + "90\n"));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);
    CQuenlor q;
    const int rc = Launch(q, P("four.lcp"), P("in.txt"));
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // which on failure leaves the function at once and would have left later tests in this folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(QUENLOR_OK, rc);
    EXPECT_EQ(2, q.GetNumWindRows());
    EXPECT_EQ(2, q.GetNumWindCols());
    EXPECT_EQ(60, q.GetWindsResolution());
    double west = 0, south = 0;
    q.GetWindCorners(&west, &south);
    EXPECT_DOUBLE_EQ(500000, west);
    EXPECT_DOUBLE_EQ(3999880, south);
    // Neither wind slot is among the outputs asked for; a run with gridded winds provides both all
    // the same.
    const float* speed = q.GetOutputLayer(QUENLOR_WINDSPEEDGRID);
    const float* dir = q.GetOutputLayer(QUENLOR_WINDDIRGRID);
    ASSERT_NE(nullptr, speed);
    ASSERT_NE(nullptr, dir);
    // 40 km/h is 24.85 mi/h, and dividing by 1.15 brings it from 10 m down to 20 ft: about 21.61.
    EXPECT_NEAR(40 / 1.609344 / 1.15, speed[3], 1e-3); // mi/h at 20 ft
    EXPECT_EQ(0.0f, dir[3]);
    // Landscape cell (0,0) lies in wind cell (0,0): wind from the west drives it east.
    EXPECT_NEAR(fsci::kPi / 2, q.GetOutputLayer(QUENLOR_MAXSPREADDIR)[0], 1e-4);
    // Landscape cell 15 is row 3, column 3. At two landscape cells to a wind cell it falls in wind
    // cell (1, 1), where the wind is from the north.
    EXPECT_NEAR(fsci::kPi, q.GetOutputLayer(QUENLOR_MAXSPREADDIR)[15], 1e-4); // from the north: south
}

// Gives the engine wind grids whose geometry is valid as text but absurd in size, and requires it
// to come through without a crash or a nonsensical grid.
TEST_F(QuenlorEngineTest, WindGridsFarAwayOrWithExtremeCellsAreRefused) {
    TestLandscape land(4, 4);
    land.crown = false;
    ASSERT_TRUE(land.WriteLcp(P("four.lcp")));
    // Origins and cell sizes that put the area's cell indexes far beyond what int holds.
    const char* geometries[] = {"xllcorner -1e300\nyllcorner 3999880\ncellsize 60\n",
                                "xllcorner 1e300\nyllcorner -1e300\ncellsize 60\n",
                                "xllcorner 500000\nyllcorner 3999880\ncellsize 1e-300\n",
                                "xllcorner 500000\nyllcorner 3999880\ncellsize 1e300\n"};
    // The first origin gives a column index of about 1e300 / 60. Converting a double that large to
    // int is undefined in C++, so the range has to be checked before the conversion. The trace
    // puts the geometry into any failure message.
    for (const char* geometry : geometries) {
        SCOPED_TRACE(geometry);
        const std::string header = std::string("ncols 2\nnrows 2\n") + geometry + "NODATA_value -9999\n";
        ASSERT_TRUE(WriteText(P("speed.asc"), header + "10 20\n30 40\n"));
        ASSERT_TRUE(WriteText(P("dir.asc"), header + "270 270\n270 0\n"));
        ASSERT_TRUE(
            WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}),
                                          "GRIDDED_WIND_SPEED_FILE: speed.asc\nGRIDDED_WINDS_DIRECTION_"
                                          "FILE: dir.asc\nWIND_SPEED: 0\nWIND_DIRECTION: 0\n",
                                          "MIDFLAME:\n")));
        CQuenlor q;
        const int rc = Launch(q, P("four.lcp"), P("in.txt"));
        // Either refused or, for a huge cell over the whole area, run on the one wind cell.
        if (rc == QUENLOR_OK) {
            // If the run is accepted, it may not report more rows than the file has, nor a
            // resolution that has turned negative on its way to an int.
            EXPECT_LE(q.GetNumWindRows(), 2);
            EXPECT_GE(q.GetWindsResolution(), 0);
        }
    }
}

namespace {

// The diurnal test writes this beside its .lcp after a first launch without it has been refused.
const char* Utm11Prj = "PROJCS[\"WGS_1984_UTM_Zone_11N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                       "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                       "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                       "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                       "PARAMETER[\"Central_Meridian\",-117.0],PARAMETER[\"Scale_Factor\",0.9996],"
                       "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// A north-south ridge across the middle of the landscape (metres), grass everywhere.
TestLandscape RidgeLandscape(int rows, int cols, double height) {
    TestLandscape land(rows, cols);
    land.crown = false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The distance from the crest in units of 300 m. The exponential is 1 at s = 0 and one
            // half at s = 1: with 80 columns and a height of 100 the crest is at column 40, 1100
            // m, and ten columns away the ground is at about 1050 m. A height of 0 gives a flat
            // landscape at 1000 m.
            const double s = (c - cols / 2.0) * 30.0 / 300.0;
            land.Set(0, r, c, static_cast<int>(1000 + height * std::exp(-std::log(2.0) * s * s)));
        }
    return land;
}

// A domain wind of 10 mi/h from the west, straight across the ridge, with the resolution of the
// wind grid in metres. The diurnal lines are put at the end when given.
std::string Generated(int resolution, const std::string& diurnal = "") {
    return Wind(10, 270) +
           "GRIDDED_WINDS_GENERATE: Yes\nGRIDDED_WINDS_RESOLUTION: " + std::to_string(resolution) + "\n" +
           diurnal;
}

const char* Diurnal = "GRIDDED_WINDS_DIURNAL: Yes\nGRIDDED_WINDS_DIURNAL_AIRTEMP: 85.000000\n"
                      "GRIDDED_WINDS_DIURNAL_CLOUDCOVER: 10.000000\nGRIDDED_WINDS_DIURNAL_DATE:  07 15 2000\n"
                      "GRIDDED_WINDS_DIURNAL_TIME:  0 30 14\n";

} // namespace

// Checks generated winds in two steps: on flat ground the solver must leave the domain wind as it
// is, and over a ridge it must speed the wind up at the crest and pass each cell its own wind.
TEST_F(QuenlorEngineTest, GeneratedWindsFillTheWindGridAndDriveEachCell) {
    const std::string outputs = "MIDFLAME:\nWINDDIRGRID:\nWINDSPEEDGRID:\n";
    // Flat: every wind cell keeps the domain wind; 40 x 50 cells of 30 m at 90 m make 14 x 17 wind cells.
    {
        TestLandscape land = RidgeLandscape(40, 50, 0);
        ASSERT_TRUE(land.WriteLcp(P("flat.lcp")));
        ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), Generated(90), outputs)));
        CQuenlor q;
        ASSERT_EQ(QUENLOR_OK, Launch(q, P("flat.lcp"), P("in.txt")));
        EXPECT_EQ(14, q.GetNumWindRows());
        EXPECT_EQ(17, q.GetNumWindCols());
        EXPECT_EQ(90, q.GetWindsResolution());
        double west = 0, south = 0;
        q.GetWindCorners(&west, &south);
        EXPECT_DOUBLE_EQ(500000, west);
        // The wind grid starts at the landscape's north-west corner and is rounded up to whole
        // cells: 1200 m needs 14 rows of 90 m. They cover 1260 m, so the grid's south side lies 60
        // m beyond the landscape's.
        EXPECT_DOUBLE_EQ(4000000 - 14 * 90, south);
        const float* speed = q.GetOutputLayer(QUENLOR_WINDSPEEDGRID);
        const float* dir = q.GetOutputLayer(QUENLOR_WINDDIRGRID);
        ASSERT_NE(nullptr, speed);
        ASSERT_NE(nullptr, dir);
        for (int i = 0; i < 14 * 17; ++i) {
            EXPECT_NEAR(10.0, speed[i], 1e-2) << i;
            EXPECT_NEAR(270.0, dir[i], 0.1) << i;
        }
    }
    // A ridge: the crest's wind cells blow harder, and each landscape cell burns in its wind cell's wind.
    TestLandscape land = RidgeLandscape(30, 80, 100);
    ASSERT_TRUE(land.WriteLcp(P("ridge.lcp")));
    ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), Generated(60), outputs)));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("ridge.lcp"), P("in.txt")));
    ASSERT_EQ(15, q.GetNumWindRows());
    ASSERT_EQ(40, q.GetNumWindCols());
    const float* speed = q.GetOutputLayer(QUENLOR_WINDSPEEDGRID);
    const float* midflame = q.GetOutputLayer(QUENLOR_MIDFLAME);
    // The middle one of the 15 wind rows. At two landscape rows to a wind row it begins at
    // landscape row 14, hence 2 * row below.
    const int row = 7;
    // Wind column 19 covers landscape columns 38 and 39, right beside the crest at 40; column 2
    // covers columns 4 and 5, more than a kilometre upwind.
    EXPECT_GT(speed[row * 40 + 19], 1.05 * speed[row * 40 + 2]);
    // Fuel is the same everywhere, so midflame over 20 ft wind must be one constant along the row.
    // It is taken from landscape column 4 over wind column 2, and each other column c is then held
    // against wind column c / 2; a cell using its neighbour's wind would break the ratio.
    const double ratio = midflame[(2 * row) * 80 + 4] / speed[row * 40 + 2];
    for (int c = 0; c < 80; ++c)
        EXPECT_NEAR(ratio, midflame[(2 * row) * 80 + c] / speed[row * 40 + c / 2], 1e-4) << c;
}

// Winds that stop short of the tolerance are a warning and not a failure: the launch returns
// QUENLOR_OK and GetRunWarnings tells what was reached. The three launches on one object show
// none, one and none again.
TEST_F(QuenlorEngineTest, WindsShortOfTheirToleranceAreUsedAndReported) {
    TestLandscape land = RidgeLandscape(30, 80, 100);
    ASSERT_TRUE(land.WriteLcp(P("ridge.lcp")));
    ASSERT_TRUE(
        WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), Generated(60), "WINDSPEEDGRID:\n")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("ridge.lcp"), P("in.txt")));
    EXPECT_STREQ("", q.GetRunWarnings());

    // One iteration is too few over this ridge, which brings the warning about without a difficult
    // landscape. Setting 0 further down lifts this limit again.
    q.SetWindSolverIterations(1);
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("ridge.lcp"), P("in.txt")));
    const std::string warning = q.GetRunWarnings();
    EXPECT_NE(std::string::npos, warning.find("Terrain winds did not converge")) << warning;
    EXPECT_NE(std::string::npos, warning.find("after 1 iterations")) << warning;
    // The residual reached is told, and it is above the tolerance.
    const size_t at = warning.find("divergence at ");
    ASSERT_NE(std::string::npos, at) << warning;
    // The text searched for is 14 characters long, so the number starts there. stod reads as far
    // as the number goes and ignores the words after it.
    EXPECT_GT(std::stod(warning.substr(at + 14)), 1e-7);
    ASSERT_NE(nullptr, q.GetOutputLayer(QUENLOR_WINDSPEEDGRID)); // the winds are still written

    // The next launch starts without the last one's warnings.
    q.SetWindSolverIterations(0);
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("ridge.lcp"), P("in.txt")));
    EXPECT_STREQ("", q.GetRunWarnings());
}

// Launches the same inputs twice, without and with a .prj beside the landscape. The first must
// fail, say that the projection is lacking and leave no wind grid.
TEST_F(QuenlorEngineTest, DiurnalWindsNeedAProjection) {
    TestLandscape land = RidgeLandscape(20, 20, 60);
    ASSERT_TRUE(land.WriteLcp(P("ridge.lcp")));
    ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), Generated(30, Diurnal),
                                              "WINDSPEEDGRID:\nWINDDIRGRID:\n")));
    {
        CQuenlor q;
        const int rc = Launch(q, P("ridge.lcp"), P("in.txt"));
        ASSERT_NE(QUENLOR_OK, rc);
        EXPECT_NE(std::string(q.CommandFileError(rc)).find("projection"), std::string::npos);
        EXPECT_EQ(nullptr, q.GetOutputLayer(QUENLOR_WINDSPEEDGRID));
    }
    // The landscape file is not touched between the two launches; the new .prj is the only
    // difference.
    ASSERT_TRUE(WriteText(P("ridge.prj"), Utm11Prj));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("ridge.lcp"), P("in.txt")));
    ASSERT_NE(nullptr, q.GetOutputLayer(QUENLOR_WINDSPEEDGRID));
    EXPECT_EQ(20, q.GetNumWindCols());
}

// Cancels in the middle of the wind solver and measures how much work is still done afterwards,
// which shows whether the solver looks for the cancel often enough.
TEST_F(QuenlorEngineTest, CancelWhileGeneratingWindsReturnsWithinASecond) {
    TestLandscape land = RidgeLandscape(600, 600, 150);
    ASSERT_TRUE(land.WriteLcp(P("big.lcp")));
    // One thread: the test measures the solver's cancel, not how long a busy machine takes to bring
    // a team of threads to a barrier.
    std::string text = Inputs(Moistures({"0 6 7 8 60 90 10"}), Generated(30), "WINDSPEEDGRID:\n");
    // The text replaced is 20 characters long and must occur exactly as Inputs writes it.
    // Otherwise find returns npos and replace throws.
    text.replace(text.find("NUMBER_PROCESSORS: 2"), 20, "NUMBER_PROCESSORS: 1");
    ASSERT_TRUE(WriteText(P("in.txt"), text));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("big.lcp").c_str()));
    q.ResetQuenlorProgress();
    ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("in.txt").c_str()));
    // Written by the worker and read by the test's thread, hence atomic. finished is set last, so
    // once it is seen the result and the CPU time are in place.
    std::atomic<int> result{0};
    std::atomic<bool> finished{false};
    std::atomic<double> cpuAtEnd{0};
    std::thread worker([&] {
        result = q.LaunchQuenlor(0);
        cpuAtEnd = testclock::ProcessCpuSeconds();
        finished = true;
    });
    // Waits for the wind stage. Testing finished as well ends the loop if the launch fails or is
    // over sooner; without it the test would wait for ever.
    while (!finished && q.GetRunState() != QuenlorGriddedWinds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the launch time to get from the start of the stage well into its work.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Taken just before the cancel, to tell a launch that was stopped from one that had already
    // gone past the winds. It is asserted only after the join: an ASSERT that left the function
    // with the thread still joinable would end the whole program.
    const int stateAtCancel = q.GetRunState();
    const double cpuAtCancel = testclock::ProcessCpuSeconds();
    q.CancelQuenlor();
    worker.join();
    ASSERT_EQ(QuenlorGriddedWinds, stateAtCancel) << "the winds were done before the cancel";
    EXPECT_NE(QUENLOR_OK, result.load());
    EXPECT_NE(std::string(q.CommandFileError(result)).find("cancel"), std::string::npos);
    // One thread's work after the cancel, in CPU seconds: within a second on a machine of its own.
    EXPECT_LT(cpuAtEnd - cpuAtCancel, 1.0);
}

namespace {

// Hourly stream records, hot and dry or wet, from 2024-07-01 00:00 for the given hours.
std::string Stream(int hours, int temperatureF, int humidity, double rainIn) {
    std::ostringstream s;
    // Both ends are written, so there is one record more than there are hours: 90 hours make 91
    // records, the last at 1800 on July 4.
    s << "RAWS_ELEVATION: 0\nRAWS_UNITS: English\nRAWS: " << hours + 1 << "\n";
    for (int h = 0; h <= hours; ++h) {
        int day = 1 + h / 24, hour = h % 24;
        // The time is four digits, so hours under ten get a zero in front: 9 becomes 0900 and
        // midnight 0000.
        s << "2024 7 " << day << " " << (hour < 10 ? "0" : "") << hour << "00 " << temperatureF << " "
          << humidity << " " << rainIn << " 5 0 0 \n";
    }
    return s.str();
}

} // namespace

// Conditions the same four cells under dry and under wet weather from opposite starting moistures,
// then by daily weather records, and finally over a period the weather does not cover.
TEST_F(QuenlorEngineTest, ConditioningDriesOrWetsFuelsAndSharesSites) {
    TestLandscape land(2, 2);
    land.crown = false;
    // Cell 3 alone differs in slope, so cells 0 to 2 share a site and must end with identical
    // moistures, while the sunshine on cell 3 must differ.
    land.Set(1, 1, 1, 30); // one sloped cell
    land.Set(2, 1, 1, 180);
    ASSERT_TRUE(land.WriteLcp(P("cond.lcp")));
    const std::string period = "CONDITIONING_PERIOD_START: 07 01 0000\nCONDITIONING_PERIOD_END: 07 04 1300\n";
    const std::string outputs = "FUELMOISTURE1:\nFUELMOISTURE10:\nFUELMOISTURE100:\nFUELMOISTURE1000:\n"
                                "SOLARRADIATION:\nSPREADRATE:\n";
    // Starts at 15 percent under 95 degrees, 10 percent humidity and no rain, so moistures can be
    // expected to fall. The wet run starts at 5 percent with rain in every hour and should rise.
    ASSERT_TRUE(WriteText(P("dry.txt"), Inputs(Moistures({"0 15 15 15 100 100 15"}),
                                               period + Stream(90, 95, 10, 0) + Wind(5, 0), outputs)));
    ASSERT_TRUE(WriteText(P("wet.txt"), Inputs(Moistures({"0 5 5 5 100 100 5"}),
                                               period + Stream(90, 50, 95, 0.1) + Wind(5, 0), outputs)));
    CQuenlor dry, wet;
    ASSERT_EQ(QUENLOR_OK, Launch(dry, P("cond.lcp"), P("dry.txt"))) << dry.CommandFileError(13);
    ASSERT_EQ(QUENLOR_OK, Launch(wet, P("cond.lcp"), P("wet.txt")));
    EXPECT_EQ(1.0, dry.QueryQuenlorProgress());
    for (int slot : {QUENLOR_FUELMOISTURE1, QUENLOR_FUELMOISTURE10, QUENLOR_FUELMOISTURE100}) {
        const float* d = dry.GetOutputLayer(slot);
        const float* w = wet.GetOutputLayer(slot);
        ASSERT_NE(nullptr, d);
        // Each run is held against its own starting value, 0.15 or 0.05 as a fraction, and not
        // against an exact result of the moisture model.
        EXPECT_LT(d[0], 0.15f) << slot;
        EXPECT_GT(w[0], 0.05f) << slot;
        EXPECT_EQ(d[0], d[1]) << slot; // same site, same moisture
        EXPECT_EQ(d[0], d[2]) << slot;
    }
    EXPECT_LT(dry.GetOutputLayer(QUENLOR_FUELMOISTURE1)[0], 0.08f);
    // Early afternoon in July: sunshine on open flat ground.
    EXPECT_GT(dry.GetOutputLayer(QUENLOR_SOLARRADIATION)[0], 300.0f);
    EXPECT_NE(dry.GetOutputLayer(QUENLOR_SOLARRADIATION)[0], dry.GetOutputLayer(QUENLOR_SOLARRADIATION)[3]);
    // The moistures have to reach the fire behaviour: the same fuel, wind and slope burn faster in
    // the dry run.
    EXPECT_GT(dry.GetOutputLayer(QUENLOR_SPREADRATE)[0], wet.GetOutputLayer(QUENLOR_SPREADRATE)[0]);

    // The older daily weather and wind blocks condition the same way.
    // The count names one line more than was copied, as for a period starting on the file's first day.
    const std::string daily =
        "\nWEATHER_DATA: 5\n6 30 0 600 1500 80 98 20 8 0\n7 1 0 600 1500 80 98 20 8 0\n"
        "7 2 0 600 1500 80 98 20 8 0\n7 3 0 600 1500 80 98 20 8 0\n\nWEATHER_DATA_UNITS: "
        "English\n\nWIND_DATA: 2\n6 30 0 5 0 0\n7 3 0 5 0 0\n\nWIND_DATA_UNITS: English\n";
    ASSERT_TRUE(
        WriteText(P("daily.txt"),
                  Inputs(Moistures({"0 15 15 15 100 100 15"}),
                         "CONDITIONING_PERIOD_START: 07 01 1300\nCONDITIONING_PERIOD_END: 07 02 1300\n" +
                             daily + Wind(5, 0),
                         outputs)));
    CQuenlor old;
    ASSERT_EQ(QUENLOR_OK, Launch(old, P("cond.lcp"), P("daily.txt")));
    EXPECT_LT(old.GetOutputLayer(QUENLOR_FUELMOISTURE1)[0], 0.1f);

    // A period the stream does not cover is refused with its own text.
    ASSERT_TRUE(
        WriteText(P("short.txt"),
                  Inputs(Moistures({"0 15 15 15 100 100 15"}),
                         "CONDITIONING_PERIOD_START: 07 01 0000\nCONDITIONING_PERIOD_END: 07 09 1300\n" +
                             Stream(30, 95, 10, 0) + Wind(5, 0),
                         outputs)));
    // The 30 hours of this stream end at 0600 on July 2, a week short of the period's end on July
    // 9. The engine must refuse and not go on with the last record.
    CQuenlor shortRun;
    int rc = Launch(shortRun, P("cond.lcp"), P("short.txt"));
    EXPECT_NE(QUENLOR_OK, rc);
    EXPECT_NE(std::string(shortRun.CommandFileError(rc)).find("cover"), std::string::npos);
    EXPECT_EQ(nullptr, shortRun.GetOutputLayer(QUENLOR_FUELMOISTURE1));
}

// The counterpart of the wind solver's cancel test for the cells themselves; it also checks that
// the object can be used again afterwards.
TEST_F(QuenlorEngineTest, CancelFromAnotherThreadStopsTheLaunchWithinASecond) {
    TestLandscape land(1500, 1500);
    land.crown = false;
    for (int r = 0; r < land.rows; ++r)
        for (int c = 0; c < land.cols; ++c) {
            // Slopes run from 0 to 39 and aspects from 0 to 359, both changing from cell to cell,
            // so neighbours seldom have equal inputs and the 2.25 million cells stay real work.
            land.Set(1, r, c, (r * 7 + c) % 40);
            land.Set(2, r, c, (r * 13 + c * 3) % 360);
        }
    ASSERT_TRUE(land.WriteLcp(P("big.lcp")));
    std::string text = Inputs(Moistures({"0 6 7 8 60 90 10"}),
                              Wind(10, -1) + "DEFAULT_UPHILL_DOWNHILL_DIRECTION: 45\n", AllOutputs);
    // One thread, as in the wind test, so that the CPU time after the cancel is the work of one
    // worker.
    text.replace(text.find("NUMBER_PROCESSORS: 2"), 20, "NUMBER_PROCESSORS: 1");
    ASSERT_TRUE(WriteText(P("in.txt"), text));

    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, q.SetLandscapeFile(P("big.lcp").c_str()));
    q.ResetQuenlorProgress();
    ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("in.txt").c_str()));
    EXPECT_EQ(QuenlorIdle, q.GetRunState());
    std::atomic<int> result{0};
    std::atomic<bool> finished{false};
    std::atomic<double> cpuAtEnd{0};
    std::thread worker([&] {
        result = q.LaunchQuenlor(0);
        cpuAtEnd = testclock::ProcessCpuSeconds();
        finished = true;
    });
    // Waits until a tenth is done, so the cancel arrives while cells are being worked on. As
    // before, finished keeps the loop from running on after an early end.
    while (!finished && (q.GetRunState() != QuenlorFireBehavior || q.QueryQuenlorProgress() < 0.1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double progressAtCancel = q.QueryQuenlorProgress();
    const double cpuAtCancel = testclock::ProcessCpuSeconds();
    q.CancelQuenlor();
    worker.join();
    // Placed after the join for the same reason as in the wind test: leaving with a joinable
    // thread would end the program.
    ASSERT_LT(progressAtCancel, 1.0) << "the launch ended before it could be cancelled";
    EXPECT_NE(QUENLOR_OK, result.load());
    EXPECT_NE(std::string(q.CommandFileError(result)).find("cancel"), std::string::npos);
    // One thread's work after the cancel, in CPU seconds: within a second on a machine of its own.
    EXPECT_LT(cpuAtEnd - cpuAtCancel, 1.0);
    // A cancelled launch never shows full progress, so 1 can be read as finished, and the state
    // goes back to idle.
    EXPECT_LT(q.QueryQuenlorProgress(), 1.0);
    EXPECT_EQ(QuenlorIdle, q.GetRunState());

    // The same object runs to the end after a reset, and progress ends at exactly 1.
    q.ResetQuenlorProgress();
    EXPECT_EQ(0.0, q.QueryQuenlorProgress());
    // An area of 300 m by 300 m keeps this second launch to 10 x 10 cells of the landscape that is
    // still loaded.
    ASSERT_TRUE(
        WriteText(P("small.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}),
                                         Wind(10, -2) + "ANALYSIS_AREA_EAST: 500300\nANALYSIS_AREA_WEST: "
                                                        "500000\nANALYSIS_AREA_NORTH: 4000000\n"
                                                        "ANALYSIS_AREA_SOUTH: 3999700\n",
                                         AllOutputs)));
    ASSERT_EQ(QUENLOR_OK, q.CommandFileLoad(P("small.txt").c_str()));
    ASSERT_EQ(QUENLOR_OK, q.LaunchQuenlor(0));
    EXPECT_EQ(1.0, q.QueryQuenlorProgress());
    EXPECT_EQ(10, q.GetNumRows());
}

// Runs the separate quenlor-run program as a user would and reads its GeoTIFFs back with GDAL:
// geometry, a value, name and unit, then the compressions and two failing calls.
TEST_F(QuenlorEngineTest, RunnerWritesTheProducedOutputsAsGeoTiffs) {
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    const std::filesystem::path runner = build ? std::filesystem::path(build) / "bin" / "quenlor-run" : "";
    // Without the variable or the program the test is reported as skipped, not as passed. build is
    // null when the variable is not set, so it is tested first.
    if (!build || !std::filesystem::exists(runner))
        GTEST_SKIP() << "quenlor-run is not built";
    TestLandscape land(3, 4);
    land.crown = false;
    ASSERT_TRUE(land.WriteLcp(P("run.lcp")));
    ASSERT_TRUE(WriteText(P("in.txt"),
                          Inputs(Moistures({"0 6 7 8 60 90 10"}), Wind(10, 0), "FLAMELENGTH:\nMAXSPOT:\n")));
    // The quotes keep paths with blanks together, and both output streams go to a log file instead
    // of among the test's own lines.
    const std::string command = "'" + runner.string() + "' '" + P("run.lcp") + "' '" + P("in.txt") + "' '" +
                                P("out") + "' > '" + P("log.txt") + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_TRUE(std::filesystem::exists(P("out/MAXSPOT.tif")));
    // Only the outputs asked for are written; the spread rate was not.
    EXPECT_FALSE(std::filesystem::exists(P("out/SPREADRATE.tif")));
    GDALAllRegister();
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(P("out/FLAMELENGTH.tif").c_str(), GA_ReadOnly));
    ASSERT_NE(nullptr, ds);
    EXPECT_EQ(4, ds->GetRasterXSize());
    EXPECT_EQ(3, ds->GetRasterYSize());
    double gt[6];
    ASSERT_EQ(CE_None, ds->GetGeoTransform(gt));
    // The GeoTIFF's origin is the landscape's north-west corner: elements 0 and 3 are its west and
    // north edges.
    EXPECT_DOUBLE_EQ(500000, gt[0]);
    EXPECT_DOUBLE_EQ(4000000, gt[3]);
    float value = 0;
    EXPECT_EQ(CE_None, ds->GetRasterBand(1)->RasterIO(GF_Read, 1, 1, 1, 1, &value, 1, 1, GDT_Float32, 0, 0));
    EXPECT_GT(value, 0.1f);
    EXPECT_STREQ("FLAMELENGTH", ds->GetRasterBand(1)->GetDescription());
    EXPECT_STREQ("m", ds->GetRasterBand(1)->GetUnitType());
    GDALClose(ds);

    // Every compression writes the same cells; an unknown one is a usage error.
    for (const char* compress : {"none", "deflate", "zstd"}) {
        // The compression's name also serves as the output folder, so the three runs do not
        // overwrite one another.
        const std::string again = "'" + runner.string() + "' --compress " + compress + " '" + P("run.lcp") +
                                  "' '" + P("in.txt") + "' '" + P(compress) + "' > '" + P("log3.txt") +
                                  "' 2>&1";
        ASSERT_EQ(0, std::system(again.c_str())) << compress;
        GDALDataset* other = static_cast<GDALDataset*>(
            GDALOpen(P(std::string(compress) + "/FLAMELENGTH.tif").c_str(), GA_ReadOnly));
        ASSERT_NE(nullptr, other) << compress;
        float cells[12] = {};
        EXPECT_EQ(CE_None,
                  other->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 4, 3, cells, 4, 3, GDT_Float32, 0, 0));
        // The value read before was at column 1, row 1. In this whole grid, four columns wide,
        // that is index 1 * 4 + 1 = 5. The comparison is exact, since these compressions lose
        // nothing.
        EXPECT_EQ(value, cells[5]) << compress;
        GDALClose(other);
    }
    const std::string unknown = "'" + runner.string() + "' --compress lzw '" + P("run.lcp") + "' '" +
                                P("in.txt") + "' '" + P("out4") + "' > '" + P("log4.txt") + "' 2>&1";
    EXPECT_NE(0, std::system(unknown.c_str()));

    // A failing launch exits non-zero with the engine's text.
    ASSERT_TRUE(
        WriteText(P("bad.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), "CROWN_FIRE_METHOD: None\n", "")));
    const std::string bad = "'" + runner.string() + "' '" + P("run.lcp") + "' '" + P("bad.txt") + "' '" +
                            P("out2") + "' > '" + P("log2.txt") + "' 2>&1";
    EXPECT_NE(0, std::system(bad.c_str()));
}

// Checks that a model from the custom file burns by its own numbers, and that a file that is
// absent, incomplete or damaged stops the run with a text that says where.
TEST_F(QuenlorEngineTest, CustomFuelsFromTheFmdFile) {
    TestLandscape land(1, 2);
    land.crown = false;
    land.Set(3, 0, 0, 1);
    land.Set(3, 0, 1, 50);
    ASSERT_TRUE(land.WriteLcp(P("custom.lcp")));
    // Model 50 is fuel model 1 under another number.
    ASSERT_TRUE(WriteText(P("fuels.fmd"), "ENGLISH\n50 0.74 0 0 0 0 3500 1800 1500 1 12 8000 8000\n"));
    const std::string body = Wind(8, 0) + "CUSTOM_FUELS_FILE: fuels.fmd\n";
    ASSERT_TRUE(WriteText(P("in.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), body, "SPREADRATE:\n")));
    CQuenlor q;
    ASSERT_EQ(QUENLOR_OK, Launch(q, P("custom.lcp"), P("in.txt"))) << q.CommandFileError(9);
    // Both cells have the same fuel under two numbers, so their rates must agree to within float
    // rounding.
    EXPECT_FLOAT_EQ(q.GetOutputLayer(QUENLOR_SPREADRATE)[0], q.GetOutputLayer(QUENLOR_SPREADRATE)[1]);
    EXPECT_GT(q.GetOutputLayer(QUENLOR_SPREADRATE)[1], 1.0f);

    // Without the file, or with a file that lacks the model, the launch names the model.
    for (const std::string& fuels : {std::string(), std::string("CUSTOM_FUELS_FILE: none.fmd\n")}) {
        ASSERT_TRUE(WriteText(P("in2.txt"), Inputs(Moistures({"0 6 7 8 60 90 10"}), Wind(8, 0) + fuels, "")));
        CQuenlor other;
        ASSERT_EQ(QUENLOR_OK, other.SetLandscapeFile(P("custom.lcp").c_str()));
        int rc = other.CommandFileLoad(P("in2.txt").c_str());
        EXPECT_NE(QUENLOR_OK, rc) << fuels;
        EXPECT_NE(std::string(other.CommandFileError(rc)).find(fuels.empty() ? "Fuel model 50" : "none.fmd"),
                  std::string::npos)
            << other.CommandFileError(rc);
    }

    // A model that does not read ends the run with its file, line and value, wherever it stands:
    // never a list of models cut short with the standard model in the place of the rest.
    ASSERT_TRUE(WriteText(P("fuels.fmd"), "ENGLISH\n50 0.74 0 0 0 0 3500 1800 1500 1 12 8000 8000\n"
                                          "101 0.74 0 0 0 0 3500 1800 1500 1 12 8000 8000x\n"));
    const std::string refusal = P("fuels.fmd") + ": line 3: field 13, \"8000x\", is not a number";
    CQuenlor damaged;
    const int rc = Launch(damaged, P("custom.lcp"), P("in.txt"));
    EXPECT_NE(QUENLOR_OK, rc);
    EXPECT_NE(std::string(damaged.CommandFileError(rc)).find(refusal), std::string::npos)
        << damaged.CommandFileError(rc);
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    const std::filesystem::path runner = build ? std::filesystem::path(build) / "bin" / "quenlor-run" : "";
    // Returns instead of skipping, because the checks above have already run and their result
    // should count.
    if (!build || !std::filesystem::exists(runner))
        return;
    const std::string command = "'" + runner.string() + "' '" + P("custom.lcp") + "' '" + P("in.txt") +
                                "' '" + P("out") + "' > '" + P("log.txt") + "' 2>&1";
    EXPECT_NE(0, std::system(command.c_str()));
    std::ifstream log(P("log.txt"));
    // Reads the whole log, blanks and line ends included. The extra parentheses around the first
    // iterator keep the line from being parsed as a function declaration.
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(refusal), std::string::npos) << said;
}
