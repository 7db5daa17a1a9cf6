/*
 * Checks the fire-effects engine at three levels: its formulas called directly, whole runs over a
 * small grid, and a run on the installed sample. The fixture of the whole runs writes rasters and
 * a fuelbed table into a directory of its own, turns an Options into an inputs file, loads and
 * runs a new engine on it, and reads single cells of the grids the engine keeps. A further run
 * replaces that engine, so grid pointers taken before it must not be used after it. Where the
 * runner's path is compiled in, two tests also start it as a process and look at the files it
 * leaves.
 */
#include "engines/spatialzelom/SpatialZelom.h"
#include "engines/spatialzelom/Codes.h"
#include "engines/spatialzelom/Fuelbeds.h"
#include "engines/spatialzelom/Science.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <shapefil.h>
#include <unistd.h>

namespace {

namespace sz = spatialzelom;
namespace stdfs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// The science, against the values of the papers.

TEST(SpatialZelomScience, DuffAndMineralSoilReproduceTheirRegressions) {
    // Brown et al. (1985): 83.7 - 0.426 x 30 = 70.92 % of the depth; mineral soil -8.98 + 0.899 x
    // 70.92 = 54.777 %.
    EXPECT_NEAR(sz::BrownDuffReductionPct(30), 70.92, 1e-12);
    EXPECT_NEAR(sz::BrownDuffReductionPct(100), 41.1, 1e-12);
    // 83.7 - 85.2 is -1.5, so the result is held at zero.
    EXPECT_EQ(sz::BrownDuffReductionPct(200), 0); // the fit goes negative beyond 196 %
    EXPECT_NEAR(sz::MineralSoilExposedPct(70.92), 54.77708, 1e-9);
    // Even with the whole depth gone the fit stops at -8.98 + 89.9 = 80.92 %, not at 100.
    EXPECT_NEAR(sz::MineralSoilExposedPct(100), 80.92, 1e-9);
    // -8.98 + 4.495 is -4.485, held at zero in the same way.
    EXPECT_EQ(sz::MineralSoilExposedPct(5), 0); // the fit goes negative below 10 %
    // Hough (1978), by hand: 3.4958 + 0.3833 L - 0.0237 M - 5.6075 / L.
    struct {
        // Load and consumption are in t/ac, moisture in percent.
        double load, moisture, consumed;
    } hough[] = {
        {10, 30, 3.4958 + 3.833 - 0.711 - 0.56075}, // 6.05705
        {10, 100, 3.4958 + 3.833 - 2.37 - 0.56075}, // 4.39805
        {20, 0, 3.4958 + 7.666 - 0.280375},         // 10.881425
        {2.5, 0, 3.4958 + 0.95825 - 2.243},         // 2.21105
        {1, 30, 0},                                 // a thin floor: the fit is negative
        {0, 30, 0},                                 // no floor at all
    };
    // The last two rows guard the edges of the fit. At 1 t/ac it comes to about -2.44 and must
    // give zero; at no load its last term divides by zero, and the result must still be 0.
    for (const auto& k : hough)
        EXPECT_NEAR(sz::HoughDuffConsumed(k.load, k.moisture), k.consumed, 1e-9)
            << k.load << " " << k.moisture;
    // By region: the South East takes Hough's fit on its load, the others Brown's.
    EXPECT_NEAR(sz::DuffReductionFraction(sz::SouthEast, 30, 10), 0.605705, 1e-9);
    // These three regions ignore the load and keep Brown's 70.92 % at 30 % moisture.
    for (int region : {sz::InteriorWest, sz::PacificWest, sz::NorthEast})
        EXPECT_NEAR(sz::DuffReductionFraction(region, 30, 10), 0.7092, 1e-12) << region;
    // Hough's fit cannot be taken on a load of zero, so the South East falls back to Brown's share
    // here.
    EXPECT_NEAR(sz::DuffReductionFraction(sz::SouthEast, 30, 0), 0.7092, 1e-12); // a depth but no load
    // Our smouldering limit: nothing above 110 %, in any region.
    for (int region = 0; region < sz::RegionCount; ++region) {
        // The limit itself still burns. At 110 % Brown gives 0.3684 and Hough on 10 t/ac gives
        // 0.416, both well above the 0.2 asked for, so the fall to zero just beyond it is a step
        // and not the end of a slope.
        EXPECT_GT(sz::DuffReductionFraction(region, 110, 10), 0.2) << region;
        EXPECT_EQ(sz::DuffReductionFraction(region, 110.01, 10), 0) << region;
    }
    // Never more with more moisture, in any region, on thin and thick floors.
    for (int region = 0; region < sz::RegionCount; ++region)
        for (double load : {0.5, 3.0, 12.0, 40.0}) {
            // Starts above any possible fraction, so the first moisture passes.
            double before = 2;
            // Steps of 0.5 land on 110 and on 110.5, so the walk crosses the smouldering limit.
            for (double m = 0; m <= 200; m += 0.5) {
                const double f = sz::DuffReductionFraction(region, m, load);
                // Equal values are allowed, because the curve is flat at zero beyond the limit.
                EXPECT_LE(f, before) << region << " " << load << " " << m;
                EXPECT_GE(f, 0);
                before = f;
            }
        }
}

TEST(SpatialZelomScience, TenHourWoodAndCrownFuels) {
    // 10-hour wood (0.625 in) burns wholly while the diameter taken, 2.5 - 0.05 M, covers it, that
    // is up to 37.5 %; at 45 % the fire takes 0.25 in and leaves (0.375 / 0.625)^2 = 0.36.
    EXPECT_EQ(sz::WoodConsumedFraction(sz::TenHour, 6), 1);
    // 2.5 - 0.05 x 37.5 is exactly the piece's 0.625 in, so the edge still counts as wholly burnt.
    EXPECT_EQ(sz::WoodConsumedFraction(sz::TenHour, 37.5), 1);
    EXPECT_NEAR(sz::WoodConsumedFraction(sz::TenHour, 45), 0.64, 1e-12);
    // At 50 % the diameter taken is 2.5 - 2.5 = 0, so nothing burns.
    EXPECT_EQ(sz::WoodConsumedFraction(sz::TenHour, 50), 0);
    // Reinhardt et al. (2001): branch wood loses half the foliage's share.
    sz::FuelbedLoads fuel;
    // Only three loads are set. The flaming sum at the end counts just these three, so it relies
    // on the other loads starting at zero.
    fuel.load[sz::Foliage] = 4;
    fuel.load[sz::Branch] = 6;
    fuel.load[sz::TenHour] = 2;
    sz::CellConditions cell;
    // Foliage loses 0.6 of 4 t/ac, which is 2.4; branch wood loses half that share, 0.3 of 6 t/ac,
    // which is 1.8.
    cell.foliageBranchFraction = 0.6;
    // At 45 % the 10-hour wood loses 0.64 of its 2 t/ac, which is 1.28.
    cell.tenHourPct = 45;
    sz::CellEffects e;
    sz::ComputeCell(fuel, cell, false, e);
    EXPECT_NEAR(e.consumed[sz::Foliage], 2.4, 1e-12);
    EXPECT_NEAR(e.consumed[sz::Branch], 1.8, 1e-12);
    EXPECT_NEAR(e.consumed[sz::TenHour], 1.28, 1e-12);
    // Crown fuels and 10-hour wood burn in the flaming phase alone, so the smouldering sum below
    // must be exactly zero.
    EXPECT_NEAR(e.phaseConsumed[sz::Flaming], 2.4 + 1.8 + 1.28, 1e-12);
    EXPECT_EQ(e.phaseConsumed[sz::Smoldering], 0);
}

TEST(SpatialZelomScience, WoodLosesLessWhenWetAndRottenMoreThanSound) {
    // A 4.5-inch piece losing 1.5 inches of diameter (20 % moisture) keeps (3 / 4.5)^2 of its mass.
    EXPECT_NEAR(sz::WoodConsumedFraction(sz::Sound3To6, 20), 1 - (3.0 / 4.5) * (3.0 / 4.5), 1e-12);
    // The rotten piece loses 3 inches where the sound one loses 1.5, so it keeps one ninth of its
    // mass: about 0.889 burns against 0.556.
    EXPECT_NEAR(sz::WoodConsumedFraction(sz::Rotten3To6, 20), 1 - (1.5 / 4.5) * (1.5 / 4.5), 1e-12);
    EXPECT_EQ(sz::WoodConsumedFraction(sz::Sound20Plus, 60), 0);
    // Both lists run from the smallest class to the largest and pair up by index. The comparisons
    // below, rotten with sound and each size with the one before, depend on that order.
    const int sound[] = {sz::Sound3To6, sz::Sound6To9, sz::Sound9To20, sz::Sound20Plus};
    const int rotten[] = {sz::Rotten3To6, sz::Rotten6To9, sz::Rotten9To20, sz::Rotten20Plus};
    for (int k = 0; k < 4; ++k) {
        double before = 2;
        // The moistures run well past the point where large sound wood stops burning, so the order
        // is also checked where values are held at zero.
        for (double m = 0; m <= 80; m += 1) {
            const double s = sz::WoodConsumedFraction(sound[k], m);
            EXPECT_LE(s, before);
            // At the same size and moisture rotten wood loses at least as much as sound wood;
            // equality covers the ends, where both burn wholly or not at all.
            EXPECT_GE(sz::WoodConsumedFraction(rotten[k], m), s);
            if (k > 0) {
                EXPECT_LE(s, sz::WoodConsumedFraction(sound[k - 1], m)); // bigger pieces lose less
            }
            before = s;
        }
    }
}

TEST(SpatialZelomScience, EmissionsAreConsumptionTimesFactors) {
    EXPECT_DOUBLE_EQ(sz::EmissionLbPerAcre(1.0, 1.0), 2.0); // 1 g/kg = 1 kg/t = 2 lb/ton
    sz::FuelbedLoads fuel;
    // One fuel for each phase, so that each emission can be traced to a single load: index 0 is
    // flaming, 1 smouldering and 2 their total.
    fuel.load[sz::Litter] = 2; // flaming only
    fuel.load[sz::Duff] = 10;  // smouldering only
    fuel.load[sz::DuffDepth] = 1;
    sz::CellConditions cell;
    sz::CellEffects e;
    sz::ComputeCell(fuel, cell, false, e);
    const auto& ef = sz::ExpandedEmissionFactors();
    EXPECT_NEAR(e.emissions[sz::CO2][0], 2 * 2 * ef.gramsPerKg[0][sz::CO2], 1e-9);
    // The share 0.7092 is Brown's at 30 % moisture, so this relies on a default CellConditions
    // with 30 % duff moisture and a region that takes Brown's fit.
    EXPECT_NEAR(e.emissions[sz::CO2][1], 10 * 0.7092 * 2 * ef.gramsPerKg[1][sz::CO2], 1e-9);
    // The older set has one PM2.5 factor, 13.0, for both phases, so the total follows from the
    // summed consumption: 9.092 t/ac x 2 x 13 = 236.392 lb/ac.
    cell.expandedEmissions = false;
    sz::ComputeCell(fuel, cell, false, e);
    EXPECT_NEAR(e.emissions[sz::PM25][2], (2 + 7.092) * 2 * 13.0, 1e-9); // Andreae and Merlet (2001)
    // The South East burns the same duff by Hough's fit: 10 t/ac at 30 % loses 6.05705 t/ac.
    cell.region = sz::SouthEast;
    sz::ComputeCell(fuel, cell, false, e);
    EXPECT_NEAR(e.consumed[sz::Duff], 6.05705, 1e-9);
    // The depth loses the same share as the load: 6.05705 of 10 t/ac is 0.605705, here of a depth
    // of 1 in.
    EXPECT_NEAR(e.consumed[sz::DuffDepth], 0.605705, 1e-9);
    // Mineral soil follows the share of depth lost, whichever fit gave it: 60.5705 % exposes about
    // 45.47 %.
    EXPECT_NEAR(e.mineralSoilPct, -8.98 + 0.899 * 60.5705, 1e-9);
    EXPECT_NEAR(e.emissions[sz::PM25][1], 6.05705 * 2 * 13.0, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Whole runs over small rasters written here.

constexpr double West = 500000, North = 4000000, Cell = 30;
// Rows and columns differ in number, so a swap of the two would show.
constexpr int Rows = 12, Cols = 10;

// Writes a GeoTIFF of one or more bands. Callers give each band with its northern row first
// whatever the storage order, and southUp turns the rows on the way to the file. False means that
// the file could not be created or a band not written.
bool WriteRaster(const std::string& path, int cols, int rows, double west, double north, double cell,
                 const std::vector<std::vector<float>>& bands, double noData, GDALDataType type = GDT_Float32,
                 int epsg = 26911, bool southUp = false) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    // The owner closes the dataset when the function returns, which completes the file before an
    // engine opens it.
    std::unique_ptr<GDALDataset> ds(
        driver->Create(path.c_str(), cols, rows, static_cast<int>(bands.size()), type, nullptr));
    if (!ds)
        return false;
    double gt[6] = {west, cell, 0, north, 0, -cell};
    if (southUp) { // rows stored from the south
        // The origin moves to the southern edge and the row step turns positive: 12 rows of 30 m
        // below 4000000 start at 3999640.
        gt[3] = north - rows * cell;
        gt[5] = cell;
    }
    ds->SetGeoTransform(gt);
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    ds->SetSpatialRef(&srs);
    for (size_t b = 0; b < bands.size(); ++b) {
        GDALRasterBand* band = ds->GetRasterBand(static_cast<int>(b) + 1);
        band->SetNoDataValue(noData);
        // A copy, so that turning the rows leaves the caller's band as it was.
        std::vector<float> cells = bands[b];
        // Swaps each northern row with its southern partner. Going only half way matters, since a
        // full pass would swap them all back.
        if (southUp)
            for (int r = 0; r < rows / 2; ++r)
                std::swap_ranges(cells.begin() + r * cols, cells.begin() + (r + 1) * cols,
                                 cells.begin() + (rows - 1 - r) * cols);
        // The cells go in as floats and GDAL converts them to the band's type, so moistures in
        // tenths end up as whole numbers in an Int16 raster.
        if (band->RasterIO(GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Float32, 0, 0) !=
            CE_None)
            return false;
    }
    return true;
}

// Binary mode keeps the CRLF line ends of the inputs files on every platform.
bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// Fuelbed of a cell: columns of default-table, user-table, unknown, bare and no-data cells.
float FuelbedAt(int r, int c) {
    // Columns 0, 1 and 8 come from the default table, 2 to 5 from the user's table, 6 is in
    // neither, 7 is bare ground and 9 has no data. Expected values below are picked by these
    // column numbers.
    const float byColumn[Cols] = {9010, 9010, 1, 1, 2, 3, 777, 0, 9004, -9999};
    // A second unknown number in a single cell of the southern row. It gives the warnings a count
    // of one and shows whether rows have been turned over.
    return r == Rows - 1 && c == 0 ? 888 : byColumn[c];
}

// One field for each setting that InputsText writes. The defaults describe a run that succeeds,
// and a test changes only what it is about.
struct Options {
    std::string region = "InteriorWest";
    std::string season = "Summer";
    std::string precision = "1";
    // Percent moistures for the constant settings, used where a raster is off or gives no value.
    double duff = 30, thousand = 10, ten = 6;
    // legacy is the reverse of the setting it drives: true writes ZELOM_Use_Expanded_Emissions as
    // 0.
    bool equations = false, legacy = false, duffTimes3 = false, floor10 = true;
    bool moistureRasters = true, limit = false, table = true;
    bool tenRaster = true, thousandRaster = true, duffRaster = true; // which, with moistureRasters
    int percentCrown = 75;
    std::vector<int> outputs; // empty: all
};

// Holds the input files of one test and the engine of its latest run. GoogleTest makes a new
// fixture for each test, so a test may overwrite the rasters or the table without touching the
// next one.
class SpatialZelomRun : public ::testing::Test {
protected:
    void SetUp() override {
        GDALAllRegister();
        std::vector<float> fuel, thousand, ten;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                fuel.push_back(FuelbedAt(r, c));
                // The hole at row 3, column 2 lies on fuelbed 1, which has large wood, so the
                // constant that fills it shows in the results.
                thousand.push_back(r == 3 && c == 2 ? -1.0f : 123.0f); // 12.3 % at precision 1; one hole
                // 60 is 6.0 % at precision 1, the same as the constant in Options, so with the
                // fixture's raster 10-hour wood burns alike from either source.
                ten.push_back(60);
            }
        // The landscape-like raster holds an unrelated band first, the fuelbeds second.
        ASSERT_TRUE(WriteRaster(Path("fuel.tif"), Cols, Rows, West, North, Cell, {ten, fuel}, -9999));
        // Declaring -1 as the no-data value is what turns the one cell of -1 into a hole.
        ASSERT_TRUE(
            WriteRaster(Path("thousand.tif"), Cols, Rows, West, North, Cell, {thousand}, -1, GDT_Int16));
        ASSERT_TRUE(WriteRaster(Path("ten.tif"), Cols, Rows, West, North, Cell, {ten}, -1, GDT_Int16));
        // Duff moisture on 60 m cells, shifted half a fine cell east and short of the grid's last row:
        // the upper half 30 %, the lower 150 % (beyond smouldering), one cell 5 % (raised to 10).
        std::vector<float> duff;
        // Five coarse rows cover fine rows 0 to 9 of the 12. Coarse cell (0, 0) reaches fine rows
        // 0 and 1 of column 0 only, the two cells that the log later reports as raised to 10 %.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                duff.push_back(r == 0 && c == 0 ? 50.0f : r < 3 ? 300.0f : 1500.0f);
        ASSERT_TRUE(WriteRaster(Path("duff.tif"), 6, 5, West - 15, North, 60, {duff}, -1, GDT_Int16));
        // The table also exercises the reader: a comment line first, a quoted field with a comma
        // in it, CRLF ends and empty last fields. Those fields are a fuelbed's own consumed
        // shares: 0.9 of the shrubs for fuelbed 2, 0.4 of the duff for fuelbed 3, none for fuelbed
        // 1.
        ASSERT_TRUE(WriteText(
            Path("fuelbeds.csv"),
            "# test "
            "table\r\nFuelbed,Source,duff_depth,1_hour,10_hour,100_hour,sound_3_6,sound_6_9,sound_9_20,"
            "sound_20_plus,rotten_3_6,rotten_6_9,rotten_9_20,rotten_20_plus,duff,litter,herb,shrub,foliage,"
            "branch,"
            "shrub_consumed,duff_consumed\r\n"
            "1,\"conifer, with "
            "logs\",1.5,0.6,1.4,2.0,1.5,1.2,2.0,1.0,0.8,0.7,1.0,0.5,12.0,1.2,0.3,0.8,3.5,2.0,,\r\n"
            "2,grass,0,0.9,0.1,0,0,0,0,0,0,0,0,0,0,0.2,1.1,0.4,0,0,0.9,\r\n"
            "3,hardwood,3.0,0.4,0.9,1.8,1.0,1.0,1.5,0.5,1.2,1.0,1.5,1.0,25.0,2.0,0.1,1.0,2.0,1.5,,0.4\r\n"));
    }
    std::string Path(const std::string& name) const { return dir.File(name); }

    // Turns an Options into the text of an inputs file. Rasters are named by full path, and lines
    // for switched-off rasters, the table and the polygon are left out altogether, which is how
    // those inputs are turned off.
    std::string InputsText(const Options& o) const {
        std::string t = "#SpatialZelom-Inputs-File-Version-1\n";
        t += "FCCS_Layer_File: " + Path("fuel.tif") + "\nFCCS_Layer_Number: 2\n";
        if (o.table)
            t += "ZELOM_Fuelbeds_File: fuelbeds.csv\n"; // relative to the inputs file
        t += "ZELOM_Region: " + o.region + "\nZELOM_Season: " + o.season + "\n";
        char line[200];
        // The two decimals are relied on elsewhere: the error cases search the text for
        // "ZELOM_Duff_FM: 30.00" and replace it.
        std::snprintf(line, sizeof line,
                      "ZELOM_10_Hour_FM: %.2f\nZELOM_1000_Hour_FM: %.2f\nZELOM_Duff_FM: %.2f\n", o.ten,
                      o.thousand, o.duff);
        t += line;
        t += "ZELOM_Percent_Foliage_Branch_Consumed: " + std::to_string(o.percentCrown) + "\n";
        t += std::string("ZELOM_Use_Expanded_Emissions: ") + (o.legacy ? "0" : "1") + "\n";
        t += std::string("ZELOM_Use_Consumption_Equations: ") + (o.equations ? "1" : "0") + "\n";
        t += std::string("ZELOM_Duff_1000_Hour_x_3: ") + (o.duffTimes3 ? "1" : "0") + "\n";
        t += std::string("ZELOM_10_Percent_Duff_Moisture: ") + (o.floor10 ? "1" : "0") + "\n";
        t += "ZELOM_Moisture_Precision: " + o.precision + "\n";
        if (o.moistureRasters && o.tenRaster)
            t += "ZELOM_10_Hour_File: " + Path("ten.tif") + "\nZELOM_10_Hour_Layer_Number: 1\n";
        if (o.moistureRasters && o.thousandRaster)
            t += "ZELOM_1000_Hour_File: " + Path("thousand.tif") + "\nZELOM_1000_Hour_Layer_Number: 1\n";
        if (o.moistureRasters && o.duffRaster)
            t += "ZELOM_Duff_File: " + Path("duff.tif") + "\nZELOM_Duff_Layer_Number: 1\n";
        if (o.limit)
            t += "ZELOM_Limiting_Shapefile: " + Path("limit.shp") + "\n";
        // With no outputs listed every code is selected, from the last to the first, so the engine
        // cannot rely on ascending order.
        if (o.outputs.empty()) {
            for (int code = sz::CodeCount - 1; code >= 0; --code) // any order
                t += sz::OutputKeyword(code) + ":\n";
        } else {
            for (int code : o.outputs)
                t += sz::OutputKeyword(code) + ":\n";
        }
        // CRLF line ends, as the program writes them.
        std::string crlf;
        // The text above must use a bare line feed throughout, since each one is turned into CRLF
        // here.
        for (char ch : t)
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        return crlf;
    }

    // Writes the inputs, loads them into a new engine and runs it only if the load succeeded, so
    // the code returned is that of the first step to fail. A new engine each time keeps one run's
    // settings and grids out of the next.
    int Run(const Options& o) {
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(WriteText(Path("inputs.txt"), InputsText(o)));
        engine = std::make_unique<CSpatialZelom>();
        int rc = engine->LoadInputsFile(Path("inputs.txt").c_str());
        if (rc == SPATIALZELOM_OK)
            rc = engine->RunSpatialZelom();
        return rc;
    }

    // Reads a cell of the latest run, row 0 being the northern one. A missing grid fails the test
    // and gives NaN instead of a read through a null pointer.
    float At(int code, int r, int c) const {
        const float* grid = engine->GetOutputLayer(code);
        EXPECT_NE(grid, nullptr) << code;
        return grid ? grid[r * Cols + c] : NAN;
    }

    // Writes the log of the latest run and returns its text, so it needs a run that has succeeded.
    std::string Warnings() {
        EXPECT_EQ(engine->WriteWarningsLogFile(Path("warnings.log").c_str()), SPATIALZELOM_OK);
        std::ifstream in(Path("warnings.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testfiles::TestDir dir{"spatialzelom_test_"};
    // Declared after the directory and so destroyed before it.
    std::unique_ptr<CSpatialZelom> engine;
};

// Runs both sets of emission factors and checks every cell against the sums and balances that must
// hold whatever the formulas give.
TEST_F(SpatialZelomRun, EveryCellBalancesAndTotalsAreSums) {
    for (bool legacy : {false, true}) {
        Options o;
        o.legacy = legacy;
        ASSERT_EQ(Run(o), SPATIALZELOM_OK) << engine->GetErrorMessage(Run(o));
        EXPECT_EQ(engine->GetNumberRows(), Rows);
        EXPECT_EQ(engine->GetNumberCols(), Cols);
        EXPECT_DOUBLE_EQ(engine->GetWest(), West);
        // 12 rows of 30 m below 4000000 put the south edge at 3999640.
        EXPECT_DOUBLE_EQ(engine->GetSouth(), North - Rows * Cell);
        EXPECT_DOUBLE_EQ(engine->GetResolution(), Cell);
        int cells = 0;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                // The preburn total stands for the whole cell: without a known fuelbed there is
                // nothing to balance.
                if (At(21, r, c) == SPATIALZELOM_NODATA)
                    continue;
                ++cells;
                double pre = 0, post = 0, consumed = 0;
                for (int k = 0; k < sz::ComponentCount; ++k) {
                    const float p = At(sz::ConsumptionCode(k, sz::Preburn), r, c);
                    const float q = At(sz::ConsumptionCode(k, sz::Postburn), r, c);
                    const float x = At(sz::ConsumptionCode(k, sz::Consumed), r, c);
                    const float pct = At(sz::ConsumptionCode(k, sz::PercentReduced), r, c);
                    EXPECT_NEAR(p, q + x, 1e-4) << k;
                    // A fuel that was absent reports 0 % reduced, not the result of 0 / 0.
                    EXPECT_NEAR(pct, p > 0 ? 100.0 * x / p : 0.0, 1e-3) << k;
                    // Component 0 is the total itself and duff depth is a length, so components 1
                    // to 17 are the loads that add up to codes 21 to 23.
                    if (k >= 1 && k <= 17) {
                        pre += p;
                        post += q;
                        consumed += x;
                    }
                }
                EXPECT_NEAR(At(21, r, c), pre, 1e-4);
                EXPECT_NEAR(At(22, r, c), post, 1e-4);
                EXPECT_NEAR(At(23, r, c), consumed, 1e-4);
                // Each species: flaming plus smouldering.
                for (int s = 0; s < sz::SpeciesCount; ++s)
                    EXPECT_NEAR(At(3 * s + 2, r, c), At(3 * s, r, c) + At(3 * s + 1, r, c),
                                1e-4 * std::max(1.0f, At(3 * s + 2, r, c)));
                // Carbon pools are half the biomass, the total their sum.
                EXPECT_NEAR(At(105, r, c), 0.5 * pre, 1e-4);
                EXPECT_NEAR(At(106, r, c), 0.5 * post, 1e-4);
                // The preburn pools sit at every second code from 93 to 103, and code 105 is their
                // total.
                double pools = 0;
                for (int p = 0; p < 6; ++p)
                    pools += At(93 + 2 * p, r, c);
                EXPECT_NEAR(pools, At(105, r, c), 1e-4);
                // Carbon of CO2, CO, CH4 and PM2.5 against half the biomass consumed (expanded set).
                if (!legacy && consumed > 0) {
                    // The carbon share of each gas by molar mass, 12 of 44 for CO2, 12 of 28 for
                    // CO and 12 of 16 for CH4, with 0.6 taken for PM2.5. The codes are the totals
                    // over both phases.
                    const double carbonLb = At(2, r, c) * 12.0 / 44.0 + At(5, r, c) * 12.0 / 28.0 +
                                            At(8, r, c) * 12.0 / 16.0 + At(17, r, c) * 0.6;
                    // Consumption in t/ac becomes pounds of carbon through 0.5 x 2000. The four
                    // species need not hold all the carbon, so a tenth either way is allowed.
                    EXPECT_NEAR(carbonLb / (0.5 * consumed * 2000.0), 1.0, 0.1) << r << " " << c;
                }
            }
        // 120 cells less 24 in the unknown and no-data columns and the single 888 leave 95.
        EXPECT_EQ(cells, Rows * Cols - 2 * Rows - 1); // unknown and no-data columns, one unknown cell
    }
}

TEST_F(SpatialZelomRun, MoistureRastersPrecisionAndDuffRules) {
    Options o;
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    // 123 at precision 1 is 12.3 %; the raster's hole takes the constant 10 %.
    const float pre = At(sz::ConsumptionCode(sz::Sound3To6, sz::Preburn), 0, 2);
    EXPECT_NEAR(At(sz::ConsumptionCode(sz::Sound3To6, sz::Consumed), 0, 2),
                pre * sz::WoodConsumedFraction(sz::Sound3To6, 12.3), 1e-5);
    // Row 3 is the hole, so the constant of 10 % gives a little more consumption here than the
    // 12.3 % above.
    EXPECT_NEAR(At(sz::ConsumptionCode(sz::Sound3To6, sz::Consumed), 3, 2),
                pre * sz::WoodConsumedFraction(sz::Sound3To6, 10.0), 1e-5);
    // Duff raster, nearest cell: rows 0-5 at 30 %, rows 6-9 at 150 % (nothing burns), rows 10-11
    // outside it (the constant 30 %); its first cell (5 %) covers only column 0 (centre x 15 m
    // lies in the coarse cell from -15 m to 45 m) and is raised to 10 %. Fuelbed 1 is in columns 2-3.
    const int duff = sz::ConsumptionCode(sz::Duff, sz::PercentReduced);
    EXPECT_NEAR(At(duff, 0, 2), 70.92, 1e-3);
    EXPECT_NEAR(At(duff, 5, 3), 70.92, 1e-3);
    // 150 % lies beyond the smouldering limit, so the result must be exactly zero; no duff gone
    // also leaves no mineral soil exposed.
    EXPECT_EQ(At(duff, 6, 2), 0);
    EXPECT_EQ(At(sz::MineralSoilCode, 6, 2), 0);
    EXPECT_NEAR(At(duff, 11, 2), 70.92, 1e-3);
    // Fuelbed 3 gives its own duff fraction (0.4) while the equations are off.
    EXPECT_NEAR(At(duff, 0, 5), 40.0, 1e-3);
    const std::string log = Warnings();
    // The hole lies on a known fuelbed, so it is counted.
    EXPECT_NE(log.find("1000-hour moisture raster gives no value for 1 cells"), std::string::npos) << log;
    // Rows 10 and 11 lie south of the duff raster. Only cells with a known fuelbed count: 8 in row
    // 10 and 7 in row 11, where 888 drops out as well, make 15.
    EXPECT_NE(log.find("duff moisture raster gives no value for 15 cells"), std::string::npos) << log;
    // Once per run, the rules of ours it applied.
    const size_t rules = log.find("Rules of ours in this run");
    // The heading must be there, and a second search from just behind it must find nothing, since
    // the rules are told once for a run and not for each cell.
    ASSERT_NE(rules, std::string::npos) << log;
    EXPECT_EQ(log.find("Rules of ours", rules + 1), std::string::npos) << log;
    EXPECT_NE(log.find("shrubs consumed by season (summer)", rules), std::string::npos) << log;
    EXPECT_NE(log.find("no duff smouldering above 110 % moisture", rules), std::string::npos) << log;
    EXPECT_NE(log.find("1-hour wood, litter and herbs consumed wholly", rules), std::string::npos) << log;
    EXPECT_NE(log.find("carbon taken as 0.5 of the dry weight", rules), std::string::npos) << log;
    EXPECT_NE(log.find("PM10 taken as total particulate matter", rules), std::string::npos) << log;

    // The 10 % floor: the 5 % cell (column 0, fuelbed 9010, no duff of its own) is counted.
    EXPECT_NE(log.find("raised to 10 % in 2 cells"), std::string::npos) << log;
    // 3 x 1000-hour: 36.9 % duff moisture everywhere the 1000-hour raster has a value.
    o.duffTimes3 = true;
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    // The tripled value takes the place of the duff raster. Row 6 burnt nothing at 150 %, and at 3
    // x 12.3 = 36.9 % it loses about 67.98 % of its duff.
    EXPECT_NEAR(At(duff, 6, 2), sz::BrownDuffReductionPct(36.9), 1e-3);
    // In the hole of the 1000-hour raster the moisture is 30 %: three times the constant 10 %
    // comes to that, and the duff raster holds 30.0 % here too.
    EXPECT_NEAR(At(duff, 3, 2), sz::BrownDuffReductionPct(30.0), 1e-3);
    // Precision 0 reads 123 as 123 %: no large wood burns.
    o.duffTimes3 = false;
    o.precision = "0";
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    EXPECT_EQ(At(sz::ConsumptionCode(sz::Sound3To6, sz::Consumed), 0, 2), 0);
}

TEST_F(SpatialZelomRun, DuffAndMineralSoilNeverRiseWithDuffMoisture) {
    Options o;
    // Without rasters the constant duff moisture holds over the whole grid, so reading row 0 is
    // enough.
    o.moistureRasters = false;
    // With the equations off, fuelbed 3 would burn its own 0.4 of the duff at any moisture.
    o.equations = true;
    // The positions are used as indices below: 0 is duff load, 1 duff depth and 2 mineral soil.
    o.outputs = {sz::ConsumptionCode(sz::Duff, sz::Consumed),
                 sz::ConsumptionCode(sz::DuffDepth, sz::Consumed), sz::MineralSoilCode};
    double duff = 1e9, depth = 1e9, soil = 1e9;
    // Ascending, as the comparison with the step before needs, and close about the limit: 109 and
    // 110 still burn, 111 does not.
    for (double m : {0.0, 10.0, 25.0, 60.0, 109.0, 110.0, 111.0, 180.0}) {
        o.duff = m;
        ASSERT_EQ(Run(o), SPATIALZELOM_OK);
        for (int c : {2, 5}) { // fuelbeds 1 and 3 have duff
            // Each bound is the greater of the two columns at the moisture before. For load and
            // depth that is fuelbed 3, which has the thicker floor.
            EXPECT_LE(At(o.outputs[0], 0, c), duff);
            EXPECT_LE(At(o.outputs[1], 0, c), depth);
            EXPECT_LE(At(o.outputs[2], 0, c), soil);
            if (m > sz::SmolderingLimitPct) {
                EXPECT_EQ(At(o.outputs[0], 0, c), 0);
                EXPECT_EQ(At(o.outputs[1], 0, c), 0);
                EXPECT_EQ(At(o.outputs[2], 0, c), 0);
            } else {
                // Up to and including the limit some duff must burn, so a result of zero
                // throughout cannot pass.
                EXPECT_GT(At(o.outputs[0], 0, c), 0);
            }
        }
        // Taken only after both columns have been compared, so that neither is measured against
        // the moisture it belongs to.
        duff = std::max(At(o.outputs[0], 0, 2), At(o.outputs[0], 0, 5));
        depth = std::max(At(o.outputs[1], 0, 2), At(o.outputs[1], 0, 5));
        soil = std::max(At(o.outputs[2], 0, 2), At(o.outputs[2], 0, 5));
    }
    // Only the selected grids exist.
    EXPECT_EQ(engine->GetOutputLayer(0), nullptr);
}

// The region picks the duff equation: Brown et al. (1985) where it was fitted (the Interior West,
// and the Pacific West and North East, which have no fit of their own here), Hough (1978) on the
// load in the South East. Fuelbed 1 (columns 2-3) holds 12 t/ac over 1.5 in, fuelbed 3 (column 5)
// 25 t/ac over 3 in; values by hand from the two regressions.
TEST_F(SpatialZelomRun, RegionSelectsItsDuffEquation) {
    // Depth and mineral soil follow from the share of the load. In the South East at 40 %, fuelbed
    // 1 loses 6.680108 of 12 t/ac, or 55.6676 %; that is 0.835014 of its 1.5 in and exposes -8.98
    // + 0.899 x 55.6676 = 41.0651 % mineral soil.
    struct Case {
        const char* region;
        double moisture;
        int col;
        double duff, depth, soil; // t/ac and in consumed, % mineral soil exposed
    } cases[] = {
        {"InteriorWest", 40, 2, 7.9992, 0.9999, 50.94734}, // 66.66 % of depth and load
        {"PacificWest", 40, 2, 7.9992, 0.9999, 50.94734},
        {"NorthEast", 40, 2, 7.9992, 0.9999, 50.94734},
        {"SouthEast", 40, 2, 6.680108, 0.835014, 41.065145}, // 3.4958 + 4.5996 - 0.948 - 0.467292
        {"InteriorWest", 40, 5, 16.665, 1.9998, 50.94734},
        {"SouthEast", 40, 5, 11.906, 1.42872, 33.833976},  // 3.4958 + 9.5825 - 0.948 - 0.2243
        {"InteriorWest", 80, 2, 5.9544, 0.7443, 35.62838}, // 49.62 %
        {"SouthEast", 80, 2, 5.732108, 0.716514, 33.963045},
        {"SouthEast", 80, 5, 10.958, 1.31496, 30.424968},
        {"InteriorWest", 120, 2, 0, 0, 0}, // beyond smouldering (Frandsen 1987)
        {"SouthEast", 120, 5, 0, 0, 0},
    };
    Options o;
    // The moistures of the cases come from the constant, so the duff raster must not override
    // them.
    o.moistureRasters = false;
    o.equations = true; // fuelbed 3's own duff fraction set aside
    o.outputs = {sz::ConsumptionCode(sz::Duff, sz::Consumed),
                 sz::ConsumptionCode(sz::DuffDepth, sz::Consumed), sz::MineralSoilCode};
    for (const Case& k : cases) {
        o.region = k.region;
        o.duff = k.moisture;
        ASSERT_EQ(Run(o), SPATIALZELOM_OK) << k.region;
        // Every row of a column has the same fuelbed and moisture here, apart from the 888 cell,
        // so row 0 stands for all.
        EXPECT_NEAR(At(o.outputs[0], 0, k.col), k.duff, 1e-4)
            << k.region << " " << k.moisture << " " << k.col;
        EXPECT_NEAR(At(o.outputs[1], 0, k.col), k.depth, 1e-5)
            << k.region << " " << k.moisture << " " << k.col;
        EXPECT_NEAR(At(o.outputs[2], 0, k.col), k.soil, 1e-4)
            << k.region << " " << k.moisture << " " << k.col;
    }
}

TEST_F(SpatialZelomRun, RastersOnOtherCoordinateSystemsAndSouthUpRows) {
    // The 1000-hour raster in geographic coordinates around the grid, 0.001 degree cells: its north
    // half 12.3 %, its south half 40 %; the fuelbeds stored south row first.
    OGRSpatialReference utm, geo;
    // The fuelbed grid is in UTM zone 11N and the moisture raster in latitude and longitude, so
    // the engine has to transform positions between them.
    utm.importFromEPSG(26911);
    geo.importFromEPSG(4326);
    // Keeps longitude or easting first. In GDAL's default order EPSG:4326 puts latitude first, and
    // x and y below would come back exchanged.
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    geo.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toGeo(OGRCreateCoordinateTransformation(&utm, &geo));
    // The north-west and south-east corners of the grid, transformed in place to degrees.
    double x[2] = {West, West + Cols * Cell}, y[2] = {North, North - Rows * Cell};
    ASSERT_TRUE(toGeo->Transform(2, x, y));
    const double midLat = (y[0] + y[1]) / 2, step = 0.001;
    // Two cells of margin to the north-west here and spare cells to the south-east below, because
    // the edges of a UTM grid do not run along meridians and parallels.
    const double lon0 = x[0] - 2 * step, lat0 = y[0] + 2 * step;
    const int gCols = static_cast<int>((x[1] - lon0) / step) + 3,
              gRows = static_cast<int>((lat0 - y[1]) / step) + 3;
    std::vector<float> moisture;
    // Each coarse cell is wet or dry by the latitude of its centre, so the change falls on a cell
    // edge near the middle of the grid.
    for (int r = 0; r < gRows; ++r)
        for (int c = 0; c < gCols; ++c)
            moisture.push_back(lat0 - (r + 0.5) * step > midLat ? 123.0f : 400.0f);
    ASSERT_TRUE(
        WriteRaster(Path("thousand.tif"), gCols, gRows, lon0, lat0, step, {moisture}, -1, GDT_Int16, 4326));
    std::vector<float> fuel;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            fuel.push_back(FuelbedAt(r, c));
    // Both bands hold the fuelbeds, since the inputs file reads band 2. The last argument stores
    // the rows from the south.
    ASSERT_TRUE(WriteRaster(Path("fuel.tif"), Cols, Rows, West, North, Cell, {fuel, fuel}, -9999, GDT_Float32,
                            26911, true));
    Options o;
    o.outputs = {sz::ConsumptionCode(sz::Sound3To6, sz::Consumed), 21};
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    // The storage order must not move the grid: the south edge is the same as for a north-up
    // raster.
    EXPECT_DOUBLE_EQ(engine->GetSouth(), North - Rows * Cell);
    const double pre = 1.5; // fuelbed 1, columns 2 and 3
    int wetter = 0;
    for (int r = 0; r < Rows; ++r) {
        const float consumed = At(o.outputs[0], r, 2);
        // Rows 5 and 6 are left out. A cell of 0.001 degree is about 111 m, nearly four rows, so
        // the side on which the middle rows fall depends on where its edge lies.
        const bool north = r<Rows / 2 - 1, south = r> Rows / 2;
        if (north) {
            EXPECT_NEAR(consumed, pre * sz::WoodConsumedFraction(sz::Sound3To6, 12.3), 1e-5) << r;
        }
        if (south) {
            EXPECT_NEAR(consumed, pre * sz::WoodConsumedFraction(sz::Sound3To6, 40.0), 1e-5) << r;
        }
        wetter += south;
        EXPECT_EQ(At(21, r, 6) == SPATIALZELOM_NODATA, true); // unknown fuelbed 777 stays in its column
    }
    EXPECT_GT(wetter, 0);
    // Were the rows read in stored order, 888 would appear in row 0; this line and the next tell
    // the two apart.
    EXPECT_EQ(At(21, Rows - 1, 0), SPATIALZELOM_NODATA); // 888 in the southern row
    EXPECT_NE(At(21, 0, 0), SPATIALZELOM_NODATA);
}

TEST_F(SpatialZelomRun, OwnFractionsApplyOnlyWithoutTheEquations) {
    // Spring and 40 % differ from the defaults of Options, so results that ignored either setting
    // would not match.
    Options o;
    o.moistureRasters = false;
    o.season = "Spring";
    o.percentCrown = 40;
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    const int shrub = sz::ConsumptionCode(sz::Shrub, sz::Consumed);
    // 0.9 of 0.4 t/ac is 0.36, whatever the season.
    EXPECT_NEAR(At(shrub, 0, 4), 0.4 * 0.9, 1e-5);                                   // fuelbed 2's own
    EXPECT_NEAR(At(shrub, 0, 2), 0.8 * sz::ShrubConsumedFraction(sz::Spring), 1e-5); // by season
    // The percentage in the inputs file is the foliage's share: 40 % of 3.5 t/ac is 1.4.
    EXPECT_NEAR(At(sz::ConsumptionCode(sz::Foliage, sz::Consumed), 0, 2), 3.5 * 0.4, 1e-5);
    EXPECT_NEAR(At(sz::ConsumptionCode(sz::Litter, sz::PercentReduced), 0, 2), 100, 1e-4);
    o.equations = true;
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    // With the equations on, the 0.9 from the table is set aside and the season decides for
    // fuelbed 2 as well.
    EXPECT_NEAR(At(shrub, 0, 4), 0.4 * sz::ShrubConsumedFraction(sz::Spring), 1e-5);
    // Default-table fuelbeds 9010 and 9004 carry the fuel model's loads; bare fuelbed 0 is zero.
    EXPECT_NEAR(At(sz::ConsumptionCode(sz::OneHour, sz::Preburn), 0, 0), 3.01, 1e-5);
    // Column 8 holds fuelbed 9004, column 0 above holds 9010.
    EXPECT_NEAR(At(sz::ConsumptionCode(sz::Shrub, sz::Preburn), 0, 8), 5.01, 1e-5);
    // Bare ground is a known fuelbed without fuel, so it gives zeros, not the no-data value, and
    // its percentage stays 0 in spite of a load of zero.
    EXPECT_EQ(At(21, 0, 7), 0);
    EXPECT_EQ(At(24, 0, 7), 0);
}

TEST_F(SpatialZelomRun, UnknownFuelbedsAndTheLimitingPolygonGiveNoData) {
    // A polygon over the first three columns of rows 2 to 5, with a hole over cell (3, 1).
    SHPHandle shp = SHPCreate(Path("limit.shp").c_str(), SHPT_POLYGON);
    ASSERT_NE(shp, nullptr);
    // The edges run along cell borders, so each cell centre is clearly inside or outside.
    const double n = North - 2 * Cell, s = North - 6 * Cell, e = West + 3 * Cell;
    const double hx0 = West + Cell, hx1 = West + 2 * Cell, hy0 = North - 4 * Cell, hy1 = North - 3 * Cell;
    // Two closed rings of five points each. The outer one runs clockwise and the hole the other
    // way round, which is how a shapefile tells them apart.
    double x[] = {West, West, e, e, West, hx0, hx1, hx1, hx0, hx0};
    double y[] = {s, n, n, s, s, hy0, hy0, hy1, hy1, hy0};
    // The first point of each ring.
    int parts[] = {0, 5};
    SHPObject* obj = SHPCreateObject(SHPT_POLYGON, -1, 2, parts, nullptr, 10, x, y, nullptr, nullptr);
    SHPWriteObject(shp, -1, obj);
    SHPDestroyObject(obj);
    // Closing completes the file, so it comes before the run that reads it.
    SHPClose(shp);
    Options o;
    o.limit = true;
    o.outputs = {2};
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            // Four rows of three cells less the hole leave 11 cells. All of them hold known
            // fuelbeds, so no data can come from the polygon alone.
            const bool inside = r >= 2 && r <= 5 && c <= 2 && !(r == 3 && c == 1);
            EXPECT_EQ(At(2, r, c) != SPATIALZELOM_NODATA, inside) << r << " " << c;
        }
    // Without the polygon, unknown numbers give one line each.
    o.limit = false;
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    const std::string log = Warnings();
    // Column 6 over all 12 rows.
    EXPECT_NE(log.find("Fuelbed 777 is in neither the fuelbeds file nor the default table: 12 cells"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Fuelbed 888 is in neither"), std::string::npos);
    // Searching again from just after the first match shows that the 12 cells share one line.
    EXPECT_EQ(log.find("Fuelbed 777", log.find("Fuelbed 777") + 1), std::string::npos);
    EXPECT_EQ(At(2, 0, 6), SPATIALZELOM_NODATA);
    EXPECT_EQ(At(2, Rows - 1, 0), SPATIALZELOM_NODATA);
    // Without the user's table its numbers are unknown too.
    o.table = false;
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    EXPECT_NE(Warnings().find("Fuelbed 1 is in neither"), std::string::npos);
}

// Every input of the inputs file against the grids it changes: each case runs a base and a
// changed inputs file over the fixture and lists the components (and emissions, carbon, mineral
// soil) whose grids differ anywhere.
TEST_F(SpatialZelomRun, EveryInputChangesTheOutputsItEnters) {
    // The 10-hour raster at 45 % (precision 1), wet enough to leave 10-hour wood.
    std::vector<float> ten(Rows * Cols, 450.0f);
    // 45.0 % leaves 36 % of the wood. The fixture's raster reads 6.0 %, the same as the constant,
    // and would change nothing when switched on.
    ASSERT_TRUE(WriteRaster(Path("ten.tif"), Cols, Rows, West, North, Cell, {ten}, -1, GDT_Int16));
    // A limiting polygon over the first two rows.
    SHPHandle shp = SHPCreate(Path("limit.shp").c_str(), SHPT_POLYGON);
    ASSERT_NE(shp, nullptr);
    double px[] = {West, West, West + Cols * Cell, West + Cols * Cell, West};
    double py[] = {North - 2 * Cell, North, North, North - 2 * Cell, North - 2 * Cell};
    SHPObject* obj = SHPCreateSimpleObject(SHPT_POLYGON, 5, px, py, nullptr);
    SHPWriteObject(shp, -1, obj);
    SHPDestroyObject(obj);
    SHPClose(shp);

    // The base uses constants only, so that switching on a single raster is a change of its own.
    Options base;
    base.moistureRasters = false;
    // Not the default 30: the duff raster holds 30 % in its upper part and three times the
    // 1000-hour constant is 30 % too, so with 30 the 3 x 1000-hour case would change nothing.
    base.duff = 40;
    const std::string duffGroup = "total_fuel duff duff_depth emissions carbon mineral_soil";
    // The 1000-hour moisture also drives 100-hour wood, while 10-hour wood has a setting of its
    // own and is not in the list.
    const std::string woodGroup =
        "total_fuel 100_hour sound_3_6 sound_6_9 sound_9_20 sound_20_plus rotten_3_6 "
        "rotten_6_9 rotten_9_20 rotten_20_plus emissions carbon";
    // Built from the engine's own column names, in the order in which the lists are compared
    // below.
    std::string everything;
    for (int k = 0; k < sz::ComponentCount; ++k)
        everything += std::string(k ? " " : "") + sz::ComponentColumn(k);
    everything += " emissions carbon mineral_soil";
    // The list of changes is exact: a grid that changes without being named fails the case just as
    // a named one that stays the same does.
    struct Case {
        const char* input;
        std::function<void(Options&, Options&)> change; // base, changed
        std::string changes;
    };
    const Case cases[] = {
        {"FCCS_Layer_File/Number", [](Options&, Options&) {}, everything}, // band 1 below
        {"ZELOM_Fuelbeds_File", [](Options&, Options& o) { o.table = false; }, everything},
        {"ZELOM_Region", [](Options&, Options& o) { o.region = "SouthEast"; }, duffGroup},
        // No duff fit of their own yet: the Interior West's (see the README).
        {"ZELOM_Region (PacificWest)", [](Options&, Options& o) { o.region = "PacificWest"; }, ""},
        {"ZELOM_Region (NorthEast)", [](Options&, Options& o) { o.region = "NorthEast"; }, ""},
        {"ZELOM_Season", [](Options&, Options& o) { o.season = "Spring"; },
         "total_fuel shrub emissions carbon"},
        {"ZELOM_10_Hour_FM", [](Options&, Options& o) { o.ten = 45; }, "total_fuel 10_hour emissions carbon"},
        {"ZELOM_1000_Hour_FM", [](Options&, Options& o) { o.thousand = 30; }, woodGroup},
        {"ZELOM_Duff_FM", [](Options&, Options& o) { o.duff = 80; }, duffGroup},
        {"ZELOM_Percent_Foliage_Branch_Consumed", [](Options&, Options& o) { o.percentCrown = 40; },
         "total_fuel foliage branch emissions carbon"},
        {"ZELOM_Use_Expanded_Emissions", [](Options&, Options& o) { o.legacy = true; }, "emissions"},
        {"ZELOM_Use_Consumption_Equations", [](Options&, Options& o) { o.equations = true; },
         "total_fuel duff shrub duff_depth emissions carbon mineral_soil"},
        {"ZELOM_Duff_1000_Hour_x_3", [](Options&, Options& o) { o.duffTimes3 = true; }, duffGroup},
        {"ZELOM_10_Percent_Duff_Moisture",
         [](Options& b, Options& o) {
             // Both runs are at 5 %, so only the floor separates them: the base is raised to 10 %
             // and the changed run stays at 5.
             b.duff = o.duff = 5;
             o.floor10 = false;
         },
         duffGroup},
        {"ZELOM_Moisture_Precision",
         [](Options& b, Options& o) {
             // Precision scales raster values, so both runs need the rasters: 123 is 12.3 % in the
             // base and 1.23 % in the changed run.
             b.moistureRasters = o.moistureRasters = true;
             o.precision = "2";
         },
         "total_fuel 10_hour 100_hour sound_3_6 sound_6_9 sound_9_20 sound_20_plus rotten_3_6 rotten_6_9 "
         "rotten_9_20 rotten_20_plus duff duff_depth emissions carbon mineral_soil"},
        {"ZELOM_10_Hour_File",
         [](Options&, Options& o) {
             // moistureRasters admits all three rasters, so the other two are switched off to
             // leave only the one under test.
             o.moistureRasters = true;
             o.thousandRaster = o.duffRaster = false;
         },
         "total_fuel 10_hour emissions carbon"},
        {"ZELOM_1000_Hour_File",
         [](Options&, Options& o) {
             o.moistureRasters = true;
             o.tenRaster = o.duffRaster = false;
         },
         woodGroup},
        {"ZELOM_Duff_File",
         [](Options&, Options& o) {
             o.moistureRasters = true;
             o.tenRaster = o.thousandRaster = false;
         },
         duffGroup},
        {"ZELOM_Limiting_Shapefile", [](Options&, Options& o) { o.limit = true; }, everything},
    };
    // Names the group of an output code: 0 to 20 are emissions, from 21 each component has four
    // codes, 93 to 106 are carbon, and 107 onwards is duff depth apart from the mineral soil code.
    // Code 37 gives (37 - 21) / 4 = 4. The carbon and mineral soil tests must come before the
    // division.
    auto family = [](int code) -> std::string {
        if (code <= 20)
            return "emissions";
        if (code >= 93 && code <= 106)
            return "carbon";
        if (code == sz::MineralSoilCode)
            return "mineral_soil";
        return sz::ComponentColumn(code >= 107 ? sz::DuffDepth : (code - 21) / 4);
    };
    // Runs the engine on the options and returns a copy of every grid. Copies are needed because
    // the next call replaces the engine. The options must leave the outputs empty, so that each
    // code has a grid.
    auto grids = [&](const Options& o, int band) {
        std::string text = InputsText(o);
        // Band 1 of the fuel raster holds 60 in every cell instead of fuelbed numbers. The 20
        // characters replaced are the whole setting with its value.
        if (band != 2)
            text.replace(text.find("FCCS_Layer_Number: 2"), 20, "FCCS_Layer_Number: " + std::to_string(band));
        EXPECT_TRUE(WriteText(Path("inputs.txt"), text));
        engine = std::make_unique<CSpatialZelom>();
        EXPECT_EQ(engine->LoadInputsFile(Path("inputs.txt").c_str()), SPATIALZELOM_OK);
        EXPECT_EQ(engine->RunSpatialZelom(), SPATIALZELOM_OK);
        std::vector<std::vector<float>> all;
        for (int code = 0; code < sz::CodeCount; ++code) {
            const float* g = engine->GetOutputLayer(code);
            all.emplace_back(g, g + Rows * Cols);
        }
        return all;
    };
    for (const Case& k : cases) {
        // Fresh copies for each case, so that changes do not pile up.
        Options b = base, o = base;
        k.change(b, o);
        const bool band = std::string(k.input) == "FCCS_Layer_File/Number";
        const auto before = grids(b, 2), after = grids(o, band ? 1 : 2);
        std::vector<std::string> changed;
        // Grids are compared value for value without a tolerance. The two regions with an empty
        // list must therefore reproduce the base exactly.
        for (int code = 0; code < sz::CodeCount; ++code)
            if (before[static_cast<size_t>(code)] != after[static_cast<size_t>(code)]) {
                const std::string f = family(code);
                // Several codes share a group, so each name is kept once.
                if (std::find(changed.begin(), changed.end(), f) == changed.end())
                    changed.push_back(f);
            }
        std::string list;
        std::vector<std::string> order; // the components in code order, then the others
        for (int c = 0; c < sz::ComponentCount; ++c)
            order.push_back(sz::ComponentColumn(c));
        order.insert(order.end(), {"emissions", "carbon", "mineral_soil"});
        for (const std::string& f : order)
            if (std::find(changed.begin(), changed.end(), f) != changed.end())
                list += (list.empty() ? "" : " ") + f;
        // The groups are joined in one fixed order, so a single string comparison shows missing
        // and surplus ones together.
        EXPECT_EQ(list, k.changes) << k.input;
    }
}

TEST_F(SpatialZelomRun, BadInputsGiveClearErrors) {
    // In each case one piece of a good file is replaced; the load must return the given code, and
    // its message must contain the given text.
    struct Case {
        std::string from, to;
        int code;
        const char* text;
    } cases[] = {
        {"ZELOM_Region: InteriorWest", "ZELOM_Region: Tundra", SZ_ERR_REGION, "Tundra"},
        {"ZELOM_Season: Summer", "ZELOM_Season: Monsoon", SZ_ERR_SEASON, "Monsoon"},
        {"ZELOM_Moisture_Precision: 1", "ZELOM_Moisture_Precision: 10", SZ_ERR_PRECISION, "0 to 9"},
        {"ZELOM_Moisture_Precision: 1", "ZELOM_Moisture_Precision: -1", SZ_ERR_PRECISION, "0 to 9"},
        {"FCCS_Layer_Number: 2", "FCCS_Layer_Number: 3", SZ_ERR_FUELBED_BAND, "band 3 of 2"},
        {"FCCS_Layer_Number: 2", "FCCS_Layer_Number: 0", SZ_ERR_FUELBED_BAND, "FCCS_Layer_Number 0"},
        {"fuel.tif", "missing.tif", SZ_ERR_FUELBED_FILE, "missing.tif does not open"},
        {"ZELOM_Duff_Layer_Number: 1", "ZELOM_Duff_Layer_Number: 0", SZ_ERR_MOISTURE_BAND,
         "ZELOM_Duff_Layer_Number"},
        {"ZELOM_Duff_FM: 30.00", "ZELOM_Duff_FM: wet", SZ_ERR_VALUE, "ZELOM_Duff_FM"},
        {"ZELOM_Percent_Foliage_Branch_Consumed: 75", "ZELOM_Percent_Foliage_Branch_Consumed: 101",
         SZ_ERR_MOISTURE, "101"},
        {"fuelbeds.csv", "nofile.csv", SZ_ERR_FUELBEDS_FILE, "nofile.csv"},
        {"#SpatialZelom-Inputs-File-Version-1", "#Other", SZ_ERR_INPUTS_VERSION, "first line"},
    };
    const std::string good = InputsText(Options());
    for (const Case& k : cases) {
        // Each case starts from the good text, so it holds a single mistake.
        std::string text = good;
        const size_t at = text.find(k.from);
        // Stops if the text to be replaced is not there, since the case would then load a good
        // file.
        ASSERT_NE(at, std::string::npos) << k.from;
        text.replace(at, k.from.size(), k.to);
        // Written beside the good files, so that the relative name of the fuelbeds table still
        // resolves.
        ASSERT_TRUE(WriteText(Path("bad.txt"), text));
        CSpatialZelom e;
        EXPECT_EQ(e.LoadInputsFile(Path("bad.txt").c_str()), k.code) << k.to;
        const std::string message = e.GetErrorMessage(k.code);
        EXPECT_NE(message.find(k.text), std::string::npos) << message;
        // After a refused load the engine must not run on what it had read up to the mistake.
        EXPECT_EQ(e.RunSpatialZelom(), SZ_ERR_NOT_LOADED);
    }
    // A misspelt output, or one without its colon, is refused with its line rather than left out.
    for (const auto& [to, says] :
         {std::pair<std::string, std::string>{"ZELOM_TOTAL_C02:", "names no output of the run"},
          {"zelom_total_co2:", "names no output of the run"},
          {"ZELOM_TOTAL_CO2", "has no colon"}}) {
        std::string text = good;
        const size_t at = text.find("ZELOM_TOTAL_CO2:");
        ASSERT_NE(at, std::string::npos);
        // 16 is the length of "ZELOM_TOTAL_CO2:". The replacements have a zero for the letter O,
        // small letters, or no colon.
        text.replace(at, 16, to);
        ASSERT_TRUE(WriteText(Path("bad.txt"), text));
        // Lines count from 1, hence one more than the line feeds before the place.
        const auto line = std::count(text.begin(), text.begin() + at, '\n') + 1;
        CSpatialZelom e;
        EXPECT_EQ(e.LoadInputsFile(Path("bad.txt").c_str()), SZ_ERR_VALUE) << to;
        const std::string message = e.GetErrorMessage(SZ_ERR_VALUE);
        EXPECT_NE(message.find("Line " + std::to_string(line) + ": \"" + to + "\" " + says),
                  std::string::npos)
            << message;
    }
    // The file is this engine's alone: a misspelt setting, in any letters, and an output given again
    // or with a value are refused with their line too, rather than run on the defaults.
    const struct {
        std::string from, to;
        int below;        // lines from the replaced one to the line refused
        std::string says; // after the line; %d: the replaced line
    } lineCases[] = {
        {"ZELOM_Duff_FM: 30.00", "ZELOM_Duff_Fm: 150.00", 0,
         "names no setting of the fire-effects inputs file"},
        {"ZELOM_Region: InteriorWest", "ZELOM_Regoin: X", 0,
         "names no setting of the fire-effects inputs file"},
        {"ZELOM_TOTAL_CO2:", "ZELOM_TOTAL_CO2: 1", 0, "gives an output a value"},
        {"ZELOM_TOTAL_CO2:", "ZELOM_TOTAL_CO2:\r\nZELOM_TOTAL_CO2:", 1,
         "selects an output line %d selected already"},
    };
    // The repeated output is the case that needs the offset: the replaced line stays valid and the
    // one below it is refused, with the first named in the message.
    for (const auto& k : lineCases) {
        std::string text = good;
        const size_t at = text.find(k.from);
        ASSERT_NE(at, std::string::npos) << k.from;
        text.replace(at, k.from.size(), k.to);
        ASSERT_TRUE(WriteText(Path("bad.txt"), text));
        const auto line = std::count(text.begin(), text.begin() + at, '\n') + 1;
        // Only the repeat's message has a mark to fill; the others are used as they stand.
        std::string says = k.says;
        if (const size_t mark = says.find("%d"); mark != std::string::npos)
            says.replace(mark, 2, std::to_string(line));
        // The message quotes the refused line, which is the last line of the replacement. Without
        // a line feed rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken.
        const std::string shown = k.to.substr(k.to.rfind('\n') + 1);
        CSpatialZelom e;
        EXPECT_EQ(e.LoadInputsFile(Path("bad.txt").c_str()), SZ_ERR_VALUE) << k.to;
        const std::string message = e.GetErrorMessage(SZ_ERR_VALUE);
        EXPECT_NE(message.find("Line " + std::to_string(line + k.below) + ": \"" + shown + "\" " + says),
                  std::string::npos)
            << message;
        // A repeat or a misspelt key is no unreadable value; the message says which file.
        EXPECT_EQ(message.rfind(
                      "A line of the SpatialZelom inputs file is refused: " + Path("bad.txt") + ": Line ", 0),
                  0u)
            << message;
    }
    // A broken table names its line.
    ASSERT_TRUE(WriteText(Path("fuelbeds.csv"), "fuelbed,1_hour\n1,2\n"));
    // The inputs file is good again, so the error can only come from the table, whose header lacks
    // the 10_hour column.
    ASSERT_TRUE(WriteText(Path("inputs.txt"), good));
    CSpatialZelom e;
    EXPECT_EQ(e.LoadInputsFile(Path("inputs.txt").c_str()), SZ_ERR_FUELBEDS_FILE);
    EXPECT_NE(std::string(e.GetErrorMessage(SZ_ERR_FUELBEDS_FILE)).find("line 1: no \"10_hour\" column"),
              std::string::npos)
        << e.GetErrorMessage(SZ_ERR_FUELBEDS_FILE);
    // The same engine goes on to the next error, a file that does not exist, without being made
    // anew.
    EXPECT_EQ(e.LoadInputsFile(Path("none.txt").c_str()), SZ_ERR_INPUTS_OPEN);
    // Nothing has run on this engine, so there are no statistics to write.
    EXPECT_EQ(e.WriteStatisticsCSV(Path("s.csv").c_str()), SZ_ERR_NOT_RUN);
    // A code the engine does not know still gets some text.
    EXPECT_STRNE(e.GetErrorMessage(9999), "");
}

TEST_F(SpatialZelomRun, ProgressAndCancel) {
    CSpatialZelom fresh;
    // Before anything is loaded, progress reads 0 and a run is refused instead of failing on
    // missing data.
    EXPECT_EQ(fresh.GetProgress(), 0.0);
    fresh.CancelSpatialZelom(); // harmless before anything
    EXPECT_EQ(fresh.RunSpatialZelom(), SZ_ERR_NOT_LOADED);

    Options o;
    ASSERT_TRUE(WriteText(Path("inputs.txt"), InputsText(o)));
    engine = std::make_unique<CSpatialZelom>();
    ASSERT_EQ(engine->LoadInputsFile(Path("inputs.txt").c_str()), SPATIALZELOM_OK);
    // Loading does not count as progress; only the run moves it from 0 to 1.
    EXPECT_EQ(engine->GetProgress(), 0.0);
    ASSERT_EQ(engine->RunSpatialZelom(), SPATIALZELOM_OK);
    EXPECT_EQ(engine->GetProgress(), 1.0);

    // A cancel before the run, as when the user cancels while the inputs load.
    CSpatialZelom cancelled;
    ASSERT_EQ(cancelled.LoadInputsFile(Path("inputs.txt").c_str()), SPATIALZELOM_OK);
    // The request must survive until the run starts, so the run may not clear it on entry.
    cancelled.CancelSpatialZelom();
    EXPECT_EQ(cancelled.RunSpatialZelom(), SZ_ERR_CANCELLED);
    EXPECT_LT(cancelled.GetProgress(), 1.0);
    // A cancelled run leaves no grid to read, not even one partly filled.
    EXPECT_EQ(cancelled.GetOutputLayer(2), nullptr);

    // A cancel from another thread while a larger grid runs.
    std::vector<float> fuel(1500 * 1500, 9010);
    // 2.25 million cells of one fuelbed, against 120 in the fixture, give the other thread time to
    // step in.
    ASSERT_TRUE(WriteRaster(Path("big.tif"), 1500, 1500, West, North, Cell, {fuel}, -9999));
    // Plain line feeds this time, and region, season and moistures are left out, so the engine has
    // to run on its defaults.
    std::string text =
        "#SpatialZelom-Inputs-File-Version-1\nFCCS_Layer_File: big.tif\nFCCS_Layer_Number: 1\n";
    for (int code = 0; code < sz::CodeCount; ++code)
        text += sz::OutputKeyword(code) + ":\n";
    ASSERT_TRUE(WriteText(Path("big.txt"), text));
    CSpatialZelom big;
    // One thread makes the run longer, so that the cancel arrives before it ends.
    big.SetThreadCount(1);
    ASSERT_EQ(big.LoadInputsFile(Path("big.txt").c_str()), SPATIALZELOM_OK);
    std::thread canceller([&] {
        // Waits until the run has begun, which tells this apart from the cancel before a run
        // above.
        while (big.GetProgress() < 0.02)
            std::this_thread::yield();
        big.CancelSpatialZelom();
    });
    // The code is kept and checked only after the join. An ASSERT in between could leave the
    // function with the thread still joinable, which ends the program.
    const int rc = big.RunSpatialZelom();
    canceller.join();
    EXPECT_EQ(rc, SZ_ERR_CANCELLED);
    EXPECT_LT(big.GetProgress(), 1.0);
    // Statistics are refused after a cancelled run just as before any run.
    EXPECT_EQ(big.WriteStatisticsCSV(Path("s.csv").c_str()), SZ_ERR_NOT_RUN);
}

TEST_F(SpatialZelomRun, StatisticsCsvAndRunnerRastersReadThroughGdal) {
    Options o;
    // The codes are out of order on purpose of the lookup below, which finds rows by their Code
    // column and not by position.
    o.outputs = {2, 110, 23, 111, 93, 107};
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    ASSERT_EQ(engine->WriteStatisticsCSV(Path("stats.csv").c_str()), SPATIALZELOM_OK);
    // GDAL's own CSV reader opens the file, so a badly quoted or uneven table would show up here.
    std::unique_ptr<GDALDataset> csv(static_cast<GDALDataset*>(
        GDALOpenEx(Path("stats.csv").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
    ASSERT_NE(csv, nullptr);
    ASSERT_STREQ(csv->GetDriver()->GetDescription(), "CSV");
    OGRLayer* layer = csv->GetLayer(0);
    ASSERT_EQ(layer->GetFeatureCount(), 6);
    std::map<int, std::unique_ptr<OGRFeature>> rows;
    // The loop owns each feature only for its turn, so a clone is kept, with the map as its owner.
    for (auto& f : *layer)
        rows[std::atoi(f->GetFieldAsString("Code"))].reset(f->Clone());
    ASSERT_EQ(rows.size(), 6u);
    // Total consumed: mean over the data cells, total over their acres.
    const float* grid = engine->GetOutputLayer(23);
    // The expected figures are worked out anew from the grid, leaving out cells without data as
    // the engine must.
    double sum = 0, lo = 1e30, hi = -1e30;
    int count = 0;
    for (int i = 0; i < Rows * Cols; ++i)
        if (grid[i] != SPATIALZELOM_NODATA) {
            sum += grid[i];
            lo = std::min(lo, static_cast<double>(grid[i]));
            hi = std::max(hi, static_cast<double>(grid[i]));
            ++count;
        }
    const OGRFeature& row = *rows[23];
    EXPECT_STREQ(row.GetFieldAsString("Output"), "Consumed Total Fuel");
    EXPECT_STREQ(row.GetFieldAsString("Units"), "t/ac");
    // The tolerance is a share of the largest value, since the file holds the numbers as text.
    EXPECT_NEAR(std::atof(row.GetFieldAsString("Minimum")), lo, 1e-4 * hi);
    EXPECT_NEAR(std::atof(row.GetFieldAsString("Maximum")), hi, 1e-4 * hi);
    EXPECT_NEAR(std::atof(row.GetFieldAsString("Mean")), sum / count, 1e-4 * hi);
    EXPECT_EQ(std::atoi(row.GetFieldAsString("Cells")), count);
    // A 30 m cell is 900 square metres and an acre 4046.8564224, so each cell adds about 0.2224
    // acres times its value.
    EXPECT_NEAR(std::atof(row.GetFieldAsString("Area_Total")), sum * 900 / 4046.8564224, 1e-3 * sum);
    EXPECT_STREQ(rows[2]->GetFieldAsString("Units"), "lb/ac");
    // Duff depth is in inches, where the fuel loads are in tons per acre.
    EXPECT_STREQ(rows[107]->GetFieldAsString("Output"), "Preburn Duff Depth");
    EXPECT_STREQ(rows[107]->GetFieldAsString("Units"), "in");
    EXPECT_STREQ(rows[111]->GetFieldAsString("Units"), "percent");

#ifdef SPATIALZELOM_RUN_PATH
    // Starts the runner on the inputs file that Run wrote, so its rasters can be compared with the
    // grids the engine still holds.
    const std::string command =
        std::string(SPATIALZELOM_RUN_PATH) + " " + Path("inputs.txt") + " " + Path("out") + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int code : o.outputs) {
        std::unique_ptr<GDALDataset> tif(GDALDataset::Open(
            (dir / "out" / (sz::OutputKeyword(code) + ".tif")).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_NE(tif, nullptr) << code;
        EXPECT_EQ(tif->GetRasterXSize(), Cols);
        EXPECT_EQ(tif->GetRasterYSize(), Rows);
        double gt[6];
        ASSERT_EQ(tif->GetGeoTransform(gt), CE_None);
        // Elements 0 and 3 of the transform are the west and north edges, so the raster is
        // north-up like the grid.
        EXPECT_DOUBLE_EQ(gt[0], West);
        EXPECT_DOUBLE_EQ(gt[3], North);
        EXPECT_NE(std::string(tif->GetProjectionRef()).find("UTM zone 11N"), std::string::npos);
        float cell = 0;
        // GDAL takes the column first: column 3, row 4 here is At(code, 4, 3) below. The cell lies
        // in fuelbed 1, which has a value in each of the outputs chosen.
        ASSERT_EQ(tif->GetRasterBand(1)->RasterIO(GF_Read, 3, 4, 1, 1, &cell, 1, 1, GDT_Float32, 0, 0),
                  CE_None);
        // Exact equality, because both sides are 32-bit floats and nothing is rounded on the way.
        EXPECT_EQ(cell, At(code, 4, 3));
    }
    EXPECT_TRUE(stdfs::exists(dir / "out" / "statistics.csv"));
    EXPECT_TRUE(stdfs::exists(dir / "out" / "warnings.log"));
#endif
}

// A run in strips hands over the grids and gives the statistics of the run that keeps them, strip after
// strip from the north on any count of threads, and keeps no grid; a strip that does not write stops it.
TEST_F(SpatialZelomRun, InStripsGivesTheWholeRunsGridsAndStatistics) {
    Options o;
    // The run that keeps its grids is the reference. It stays in the fixture's engine while others
    // do the strips.
    ASSERT_EQ(Run(o), SPATIALZELOM_OK);
    ASSERT_EQ(engine->WriteStatisticsCSV(Path("whole.csv").c_str()), SPATIALZELOM_OK);
    auto text = [&](const char* name) {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Against 12 rows, 5 gives strips of 5, 5 and 2 rows, 12 fits exactly, and 40 is more than the
    // grid and gives one strip of 12.
    for (int threads : {1, 3})
        for (int stripRows : {5, 12, 40}) {
            CSpatialZelom strips;
            strips.SetThreadCount(threads);
            ASSERT_EQ(strips.LoadInputsFile(Path("inputs.txt").c_str()), SPATIALZELOM_OK);
            std::map<int, std::vector<float>> grids;
            int lastRow = 0, lastCode = -1;
            bool inOrder = true;
            const int rc = strips.RunSpatialZelomInStrips(
                [&](int code, int firstRow, int rowCount, const float* values) {
                    // Strips from the north, never one before a strip already handed over.
                    std::vector<float>& grid = grids[code];
                    // Three conditions in one: the first row does not go back, each grid already
                    // holds exactly the rows north of this strip, so none is missed or repeated,
                    // and the last strip is cut to the rows left.
                    inOrder = inOrder && firstRow >= lastRow &&
                              static_cast<int>(grid.size()) == firstRow * Cols &&
                              rowCount == std::min(stripRows, Rows - firstRow);
                    lastRow = firstRow;
                    lastCode = code;
                    // Collected into a grid of the test's own, which makes the comparison
                    // independent of the engine's buffer. The map has no lock, so the calls must
                    // not overlap.
                    grid.insert(grid.end(), values, values + static_cast<size_t>(rowCount) * Cols);
                    return true;
                },
                stripRows);
            ASSERT_EQ(rc, SPATIALZELOM_OK) << threads << " " << stripRows;
            EXPECT_TRUE(inOrder) << threads << " " << stripRows;
            // Every code was selected, so every code must have arrived.
            EXPECT_EQ(static_cast<int>(grids.size()), sz::CodeCount);
            for (const auto& [code, grid] : grids) {
                ASSERT_EQ(grid.size(), static_cast<size_t>(Rows * Cols)) << code;
                // Compared byte for byte, no-data cells included, so neither strip height nor
                // thread count may change even the last bit.
                EXPECT_EQ(0,
                          std::memcmp(grid.data(), engine->GetOutputLayer(code), grid.size() * sizeof(float)))
                    << code;
            }
            // The last code handed over would be the likeliest to linger, and even its grid must
            // not be there.
            EXPECT_EQ(strips.GetOutputLayer(lastCode), nullptr);
            ASSERT_EQ(strips.WriteStatisticsCSV(Path("strips.csv").c_str()), SPATIALZELOM_OK);
            // The statistics must match as text, so they may not depend on how the cells were
            // divided among strips or threads.
            EXPECT_EQ(text("strips.csv"), text("whole.csv")) << threads << " " << stripRows;
        }
    CSpatialZelom failing;
    ASSERT_EQ(failing.LoadInputsFile(Path("inputs.txt").c_str()), SPATIALZELOM_OK);
    int calls = 0;
    // The callback accepts two strips and refuses the third. The run must report a write error
    // and, as the count shows, not call again.
    EXPECT_EQ(failing.RunSpatialZelomInStrips([&](int, int, int, const float*) { return ++calls < 3; }, 4),
              SZ_ERR_WRITE_FILE);
    EXPECT_EQ(calls, 3);
}

// The fire-effects run on the sample the build installs: its fuelbed layer and table, through the
// runner, as a user would start it.
TEST(SpatialZelomSample, RunsOnTheInstalledSample) {
    // The build directory comes from the environment. Without it the test fails here instead of
    // passing unnoticed.
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const stdfs::path samples = stdfs::path(build) / "share/quenlor6/samples";
    ASSERT_TRUE(stdfs::exists(samples / "sample-fuelbed.tif")) << samples;
    ASSERT_TRUE(stdfs::exists(samples / "sample-fuelbed.csv")) << samples;
    GDALAllRegister();
    // This test has no fixture, so it makes a directory of its own, named by process id and
    // emptied first in case an earlier process left one behind.
    const stdfs::path dir =
        stdfs::temp_directory_path() / ("spatialzelom_sample_" + std::to_string(::getpid()));
    stdfs::remove_all(dir);
    stdfs::create_directories(dir);
    std::string text = "#SpatialZelom-Inputs-File-Version-1\n";
    text += "FCCS_Layer_File: " + (samples / "sample-fuelbed.tif").string() + "\nFCCS_Layer_Number: 1\n";
    text += "ZELOM_Fuelbeds_File: " + (samples / "sample-fuelbed.csv").string() + "\n";
    text += "ZELOM_Region: InteriorWest\nZELOM_Season: Summer\nZELOM_10_Hour_FM: 6.00\n"
            "ZELOM_1000_Hour_FM: 12.00\nZELOM_Duff_FM: 40.00\nZELOM_Percent_Foliage_Branch_Consumed: 30\n"
            "ZELOM_Use_Expanded_Emissions: 1\nZELOM_Use_Consumption_Equations: 1\n";
    // The place in the list matters once: entry 3, the duff consumed, is read again below.
    const int outputs[] = {2, 17, 23, sz::ConsumptionCode(sz::Duff, sz::Consumed), sz::MineralSoilCode, 106};
    for (int code : outputs)
        text += sz::OutputKeyword(code) + ":\n";
    ASSERT_TRUE(WriteText((dir / "inputs.txt").string(), text));

    CSpatialZelom engine;
    ASSERT_EQ(engine.LoadInputsFile((dir / "inputs.txt").c_str()), SPATIALZELOM_OK);
    ASSERT_EQ(engine.RunSpatialZelom(), SPATIALZELOM_OK) << engine.GetErrorMessage(SZ_ERR_INTERNAL);
    // No warning means that every fuelbed number in the sample layer was found and the settings
    // needed no correction.
    EXPECT_EQ(engine.GetWarningCount(), 0);
    const int n = engine.GetNumberRows() * engine.GetNumberCols();
    EXPECT_EQ(n, 400 * 300);
    // Every cell has a value; fuel burns nearly everywhere and duff on the timber.
    int burned = 0, duffBurned = 0;
    const float* total = engine.GetOutputLayer(23);
    const float* duff = engine.GetOutputLayer(outputs[3]);
    for (int i = 0; i < n; ++i) {
        // Stops at the first cell without data and gives its index.
        ASSERT_NE(total[i], SPATIALZELOM_NODATA) << i;
        // A comparison adds 1 or 0, which makes this a count of the cells where fuel burnt.
        burned += total[i] > 0;
        duffBurned += duff[i] > 0;
    }
    // Of 120000 cells more than 108000 must lose fuel and more than 24000 must lose duff.
    EXPECT_GT(burned, n * 9 / 10);
    EXPECT_GT(duffBurned, n / 5);

#ifdef SPATIALZELOM_RUN_PATH
    const std::string command = std::string(SPATIALZELOM_RUN_PATH) + " " + (dir / "inputs.txt").string() +
                                " " + (dir / "out").string() + " > /dev/null";
    // The same inputs through the runner, which must succeed and leave a raster of the same size
    // for each output.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int code : outputs) {
        std::unique_ptr<GDALDataset> tif(GDALDataset::Open(
            (dir / "out" / (sz::OutputKeyword(code) + ".tif")).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_NE(tif, nullptr) << code;
        EXPECT_EQ(tif->GetRasterXSize(), 400);
        EXPECT_EQ(tif->GetRasterYSize(), 300);
    }
    std::ifstream log(dir / "out" / "warnings.log");
    const std::string warnings((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The runner's log must say outright that there were no warnings, in line with the count of
    // zero above.
    EXPECT_NE(warnings.find("No warnings."), std::string::npos) << warnings;
#endif
    // Reached only when no ASSERT has left the test, so a failed run keeps its files.
    stdfs::remove_all(dir);
}

} // namespace
