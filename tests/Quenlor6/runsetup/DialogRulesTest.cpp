// The default fuel moistures dialog, the gridded-wind options and the wind-grid extent check.

#include "Quenlor6/runsetup/FuelMoisturesRules.h"
#include "Quenlor6/runsetup/GridExtentCheck.h"
#include "Quenlor6/runsetup/VantrelZephyrionRules.h"
#include "Quenlor6/runsetup/ZephyrionRules.h"
#include "RunSetupTestSupport.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

using platform::OleDateTime;

namespace {

// Exercises the rule objects behind the run setup dialogs without opening a window. A test sets
// fields in the fixture's run and document, lets a rule object read them through Init or a compute
// call, then looks at the object's public fields, at what ApplyToRun wrote back and at the
// messages the recording ui collected. The analysis area is fixed at 3000 wide and 2000 high with
// its south-west corner at 0, 0, and the expected grid sizes and extents follow from that.
// Messages pile up until ui->Clear(), so an exact comparison depends on where it was last called.
class DialogRulesTest : public AreaRunTest {
protected:
    DialogRulesTest() : AreaRunTest(0, 0, 3000, 2000) {}

    // A GeoTIFF grid; without a transform when cellSize is 0.
    std::string WriteGrid(const std::string& name, double west, double north, int columns, int rows,
                          double cellSize) {
        // GetDriverByName finds the GTiff driver only once the drivers are registered; registering
        // them again on a later call does no harm.
        GDALAllRegister();
        const std::string path = PathOf(name);
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDataset* dataset = driver->Create(path.c_str(), columns, rows, 1, GDT_Float32, nullptr);
        if (cellSize > 0) {
            // North-up layout: the origin is the north-west corner and the row step is negative.
            // For short.tif below the south edge is 2000 - 200 * 10 = 0 and the east edge 0 + 290
            // * 10 = 2900.
            double transform[6] = {west, cellSize, 0, north, 0, -cellSize};
            dataset->SetGeoTransform(transform);
        }
        // Closing writes the raster out. The check opens it again by path, so it must be complete
        // before the path is returned.
        GDALClose(dataset);
        return path;
    }
};

} // namespace

// The texts and the columns are not in the same order: 16 is the last column but the fourth text.
TEST_F(DialogRulesTest, DefaultMoistures) {
    FuelMoisturesRules dialog;
    EXPECT_EQ(dialog.Columns(), (FuelMoistureColumns{6, 7, 8, 60, 90, 16}));
    // Below the spin range is accepted; a letter is refused with one message.
    EXPECT_TRUE(dialog.TakeTexts({"1", "7", "8", "16", "60", "90"}));
    EXPECT_EQ(dialog.Columns()[0], 1);
    EXPECT_FALSE(dialog.TakeTexts({"6", "x", "8", "y", "60", "90"}));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Please enter an integer."});
    // The first text of the refused set, 6, was a good number, yet the column keeps 1: a set is
    // taken whole or not at all.
    EXPECT_EQ(dialog.Columns()[0], 1);
}

// Rows come from the height and columns from the width, both rounded up so that the grid covers
// the area: 2000 / 90 = 22.2 gives 23, 3000 / 90 = 33.3 gives 34, and 23 * 34 = 782.
TEST_F(DialogRulesTest, WindGridSize) {
    ZephyrionRules dialog(&run);
    dialog.resolution = 90;
    dialog.ComputeGridSize();
    EXPECT_EQ(dialog.rows, 23);
    EXPECT_EQ(dialog.columns, 34);
    EXPECT_EQ(dialog.cells, 782);
    // 100 divides both sides exactly, so no extra row or column may appear.
    dialog.resolution = 100;
    dialog.ComputeGridSize();
    EXPECT_EQ(dialog.rows, 20);
    EXPECT_EQ(dialog.columns, 30);
    EXPECT_EQ(dialog.cells, 600);
}

TEST_F(DialogRulesTest, DiurnalControls) {
    run.inputs.diurnal = true;
    ZephyrionRules dialog(&run);
    dialog.Init();
    // No projection: the box is cleared and disabled, and OK writes diurnal 0.
    EXPECT_EQ(dialog.diurnal, 0);
    EXPECT_FALSE(dialog.diurnalCheckEnabled);
    EXPECT_FALSE(dialog.diurnalControlsEnabled);
    dialog.ApplyToRun();
    EXPECT_FALSE(run.inputs.diurnal);

    document.Projection = "PROJCS[\"UTM\"]";
    // ApplyToRun has just written false to the run, so the flag has to be set again before Init
    // reads it.
    run.inputs.diurnal = true;
    dialog.Init();
    EXPECT_TRUE(dialog.diurnalCheckEnabled);
    EXPECT_TRUE(dialog.diurnalControlsEnabled);
    EXPECT_FALSE(dialog.useEndEnabled); // fixed moistures
    run.inputs.noConditioning = false;
    // The run changed after Init, and this call alone must pick up the new conditioning setting.
    dialog.UpdateDiurnalControls();
    EXPECT_TRUE(dialog.useEndEnabled);
}

// An imported decimal the whole-number boxes cannot show reaches the run unchanged unless the user
// changes its box.
TEST_F(DialogRulesTest, DiurnalDecimalsKeptUnlessChanged) {
    run.inputs.diurnalAirTemperature = 75.5;
    run.inputs.diurnalCloudCover = 12.25;
    ZephyrionRules dialog(&run);
    dialog.Init();
    // The fraction is cut off, not rounded: 75.5 shows as 75.
    EXPECT_EQ(dialog.airTemperature, 75);
    EXPECT_EQ(dialog.cloudCover, 12);
    dialog.ApplyToRun();
    EXPECT_EQ(run.inputs.diurnalAirTemperature, 75.5);
    EXPECT_EQ(run.inputs.diurnalCloudCover, 12.25);
    // Only this box now differs from what Init put in it, so only the temperature is written back;
    // the cloud cover keeps its decimal through a second apply.
    dialog.airTemperature = 80;
    dialog.ApplyToRun();
    EXPECT_EQ(run.inputs.diurnalAirTemperature, 80.0);
    EXPECT_EQ(run.inputs.diurnalCloudCover, 12.25);
}

TEST_F(DialogRulesTest, ResolutionRange) {
    ZephyrionRules dialog(&run);
    EXPECT_EQ(dialog.MinimumResolution(), 1); // no elevation theme in this document
    // 0 and 10001 lie just outside the two ends of the range. Text that is no number gets the
    // message without a range.
    EXPECT_FALSE(dialog.TakeResolution("0"));
    EXPECT_FALSE(dialog.TakeResolution("10001"));
    EXPECT_FALSE(dialog.TakeResolution("ten"));
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"Please enter an integer between 1 and 10000.",
                                                        "Please enter an integer between 1 and 10000.",
                                                        "Please enter an integer."}));
    EXPECT_TRUE(dialog.TakeResolution("150"));
    EXPECT_EQ(dialog.resolution, 150);
    // With no run there is no document to take a cell size from, and the minimum is 90.
    EXPECT_EQ(ZephyrionRules().MinimumResolution(), 90);
}

TEST_F(DialogRulesTest, TemperatureFromDailyWeather) {
    // Yesterday, today and tomorrow: min 40 at 0600, max 80 at 1500.
    const std::string full = Write("full.wtr", "English\n"
                                               "6 4 0 600 1500 40 80 80 20 1000\n"
                                               "6 5 0 600 1500 40 80 80 20 1000\n"
                                               "6 6 0 600 1500 40 80 80 20 1000\n");
    EXPECT_EQ(TemperatureAt(full, OleDateTime(2024, 6, 5, 15, 0, 0)), 80);
    EXPECT_EQ(TemperatureAt(full, OleDateTime(2024, 6, 5, 6, 0, 0)), 40);
    // 10:30 lies halfway between 0600 and 1500, where a straight line from 40 to 80 would give 60.
    // The expected 56 pins the curve used when the days on both sides are present.
    EXPECT_EQ(TemperatureAt(full, OleDateTime(2024, 6, 5, 10, 30, 0)), 56);

    const std::string noTomorrow = Write("part.wtr", "English\n"
                                                     "6 4 0 600 1500 40 80 80 20 1000\n"
                                                     "6 5 0 600 1500 40 80 80 20 1000\n");
    // With a neighbouring day missing the clock hour decides: 06:59 still counts as the hour of
    // the minimum and 15:30 as that of the maximum. Other hours get the mean, (40 + 80) / 2 = 60.
    EXPECT_EQ(TemperatureAt(noTomorrow, OleDateTime(2024, 6, 5, 6, 59, 0)), 40);
    EXPECT_EQ(TemperatureAt(noTomorrow, OleDateTime(2024, 6, 5, 15, 30, 0)), 80);
    EXPECT_EQ(TemperatureAt(noTomorrow, OleDateTime(2024, 6, 5, 11, 0, 0)), 60);
    EXPECT_EQ(TemperatureAt(noTomorrow, OleDateTime(2024, 6, 7, 11, 0, 0)), 60); // no line for the day
    // A file that cannot be opened gives 0, not a mean.
    EXPECT_EQ(TemperatureAt(PathOf("missing.wtr"), OleDateTime(2024, 6, 5, 11, 0, 0)), 0);

    const std::string metric = Write("metric.wtr", "METRIC\n6 5 0 600 1500 20 20 80 20 1000\n");
    // Metric files hold Celsius while the result is Fahrenheit: 20 * 9 / 5 + 32 = 68.
    EXPECT_EQ(TemperatureAt(metric, OleDateTime(2024, 6, 5, 6, 0, 0)), 68);

    // Temperatures past any air's are held to the options' range (-100 to 200 F), with no overflow.
    const std::string wild = Write("wild.wtr", "7 5 0 0 6 1 2147483647 6 9 0\n");
    // A single day, so the mean is wanted, and 1 + 2147483647 does not fit in a 32-bit int.
    EXPECT_EQ(TemperatureAt(wild, OleDateTime(2024, 7, 5, 3, 0, 0)), 200);
    // Three days, so the curve is used; here it is the difference between maximum and minimum that
    // exceeds a 32-bit int.
    const std::string wildAround = Write("wild3.wtr", "7 4 0 0 600 -2147483647 2147483647 80 20 0\n"
                                                      "7 5 0 0 600 -2147483647 2147483647 80 20 0\n"
                                                      "7 6 0 0 600 -2147483647 2147483647 80 20 0\n");
    EXPECT_EQ(TemperatureAt(wildAround, OleDateTime(2024, 7, 5, 5, 0, 0)), 200);
    // The conversion from Celsius would overflow as well, this time at the cold end, so the result
    // is held at -100.
    const std::string wildMetric = Write("wildm.wtr", "METRIC\n7 5 0 0 6 -2147483647 -2147483647 6 9 0\n");
    EXPECT_EQ(TemperatureAt(wildMetric, OleDateTime(2024, 7, 5, 3, 0, 0)), -100);
}

// The cover is that of the latest record at or before the asked time. 12:00 takes the 1200 record
// itself, 08:00 on the first day has nothing before it and gives 0, and the next morning still has
// the 70 of 1500. A missing file gives 1.
TEST_F(DialogRulesTest, CloudCoverFromDailyWinds) {
    const std::string wind =
        Write("w.wnd", "English\n6 5 900 5 180 10\n6 5 1200 5 180 30\n6 5 1500 5 180 70\n");
    EXPECT_EQ(CloudCoverAt(wind, OleDateTime(2024, 6, 5, 12, 0, 0)), 30);
    EXPECT_EQ(CloudCoverAt(wind, OleDateTime(2024, 6, 5, 8, 0, 0)), 0);
    EXPECT_EQ(CloudCoverAt(wind, OleDateTime(2024, 6, 6, 8, 0, 0)), 70);
    EXPECT_EQ(CloudCoverAt(PathOf("none.wnd"), OleDateTime(2024, 6, 6, 8, 0, 0)), 1);
}

TEST_F(DialogRulesTest, ConditioningPeriodEnd) {
    ZephyrionRules dialog(&run);
    // The run still has fixed moistures, so there is no period whose end could be used.
    dialog.UseConditioningPeriodEnd();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Set Conditioning period first!"});

    run.inputs.noConditioning = false;
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile =
        Write("m.wxs",
              StreamText({{2024, 6, 5, 1300}, {2024, 6, 5, 1400}, {2024, 6, 5, 1500}}, true, "Metric", 20));
    run.inputs.conditioningEnd = OleDateTime(2024, 6, 5, 14, 0, 0);
    dialog.UseConditioningPeriodEnd();
    // The stream is metric and its 20 degrees arrive in the dialog as 68 F.
    EXPECT_EQ(dialog.airTemperature, 68);
    EXPECT_EQ(dialog.cloudCover, 10);
    EXPECT_EQ(dialog.day, run.inputs.conditioningEnd);
}

// The daily files read as the run reads them: a day after the units word is a day, and a line the
// run would refuse is named, leaving the typed values as they were.
TEST_F(DialogRulesTest, DailyFilesReadAsTheRunReadsThem) {
    const std::string unitsDay = Write("unitsday.wtr", "English 6 5 0 600 1500 40 80 80 20 1000\n"
                                                       "6 6 0 600 1500 40 80 80 20 1000\n");
    EXPECT_EQ(TemperatureAt(unitsDay, OleDateTime(2024, 6, 5, 15, 0, 0)), 80);
    const std::string unitsWind = Write("unitsday.wnd", "METRIC 6 5 900 5 180 40\n6 5 1500 5 180 70\n");
    // The day after the units word is the 900 record. Were it skipped, 12:00 would come before the
    // first record and give 0 instead of 40.
    EXPECT_EQ(CloudCoverAt(unitsWind, OleDateTime(2024, 6, 5, 12, 0, 0)), 40);

    const struct {
        const char* name;
        std::string wtr, wnd, refusedLine;
    } cases[] = {
        {"a tail after a weather number", "6 5 0 600 1500x 40 80 80 20 1000\n", "6 5 900 5 180 40\n",
         "\"6 5 0 600 1500x 40 80 80 20 1000\""},
        {"a weather number too few", "English\n6 5 0 600 1500 40 80 80 20\n", "6 5 900 5 180 40\n",
         "line 2: \"6 5 0 600 1500 40 80 80 20\""},
        {"a decimal wind speed, last line", "6 5 0 600 1500 40 80 80 20 1000\n",
         "6 5 900 5 180 40\n6 5 1000 5.5 9 0", "line 2: \"6 5 1000 5.5 9 0\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Clear();
        const std::string wtr = Write("bad.wtr", c.wtr), wnd = Write("bad.wnd", c.wnd);
        std::string refused;
        // Only the row with the bad wind line contains "5.5", so this picks the file that should
        // be refused.
        const bool windRefused = c.refusedLine.find("5.5") != std::string::npos;
        if (windRefused)
            CloudCoverAt(wnd, OleDateTime(2024, 6, 5, 12, 0, 0), &refused);
        else
            TemperatureAt(wtr, OleDateTime(2024, 6, 5, 15, 0, 0), &refused);
        // The text begins with the path of the offending file and quotes the line further on.
        EXPECT_EQ(refused.rfind(windRefused ? wnd : wtr, 0), 0u) << refused;
        EXPECT_NE(refused.find(c.refusedLine), std::string::npos) << refused;

        // The same files now go through the dialog, which must show exactly the text the reader
        // gave.
        ZephyrionRules dialog(&run);
        dialog.airTemperature = 77;
        dialog.cloudCover = 33;
        run.inputs.noConditioning = false;
        run.inputs.useWeatherStream = false;
        run.inputs.weatherFile = wtr;
        run.inputs.windFile = wnd;
        run.inputs.conditioningEnd = OleDateTime(2024, 6, 5, 15, 0, 0);
        dialog.UseConditioningPeriodEnd();
        EXPECT_EQ(ui->Messages(), std::vector<std::string>{refused});
        // Both values stay even though only one of the two files is bad: the readable one must not
        // be applied by itself.
        EXPECT_EQ(dialog.airTemperature, 77);
        EXPECT_EQ(dialog.cloudCover, 33);
    }
}

TEST_F(DialogRulesTest, GridExtent) {
    // The tolerance comes from this theme's cell of 30, so it is 15, and not from the 10 of the
    // grids being tested.
    document.GridThemes.push_back(MakeTheme(3, 30.0));
    // Edges less than half a cell inside the area pass; one edge further inside is refused.
    EXPECT_TRUE(CheckGridExtent(WriteGrid("fits.tif", -10, 2010, 302, 202, 10), run));
    // The edges are west 14, north 1986, east 14 + 2980 = 2994 and south 1986 - 1980 = 6, so each
    // lies 14 or 6 inside the area, under the limit of 15.
    EXPECT_TRUE(CheckGridExtent(WriteGrid("near.tif", 14, 1986, 298, 198, 10), run));
    EXPECT_TRUE(CheckGridExtent(WriteGrid("plain.tif", 0, 0, 5, 5, 0), run)); // no transform
    EXPECT_TRUE(ui->Messages().empty());
    // The east edge is 2900, 100 short of the area, while the other three match it exactly.
    EXPECT_FALSE(CheckGridExtent(WriteGrid("short.tif", 0, 2000, 290, 200, 10), run));
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "Error: Grid extent less than analysis area extent\n"
                                 "Analysis North: 2000.00, Grid North 2000.000000\n"
                                 "Analysis South 0.00, Grid South 0.000000\n"
                                 "Analysis East 3000.00, Grid East 2900.000000\n"
                                 "Analysis West 0.00 Grid West 0.000000\n");
    ui->Clear();
    EXPECT_FALSE(CheckGridExtent(PathOf("missing.asc"), run));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error opening " + PathOf("missing.asc")});
}

TEST_F(DialogRulesTest, VantrelZephyrionOptions) {
    run.inputs.diurnal = true;
    run.inputs.griddedWindResolution = 100;
    VantrelZephyrionRules dialog(&run);
    dialog.Init();
    // Exact division gives the quotient; a remainder adds one.
    EXPECT_EQ(dialog.rows, 20);
    EXPECT_EQ(dialog.columns, 30);
    EXPECT_EQ(dialog.cells, 600);
    EXPECT_TRUE(dialog.TakeResolution("90"));
    // Taking a resolution does not recompute the grid; the size follows only with this call.
    dialog.UpdateGridSize();
    EXPECT_EQ(dialog.rows, 23);
    EXPECT_EQ(dialog.columns, 34);
    // Without a projection the diurnal box is cleared and disabled, and OK writes 0.
    EXPECT_EQ(dialog.diurnal, 0);
    EXPECT_FALSE(dialog.diurnalCheckEnabled);
    dialog.ApplyToRun();
    EXPECT_FALSE(run.inputs.diurnal);
    EXPECT_EQ(run.inputs.griddedWindResolution, 90);

    document.Projection = "PROJCS[\"UTM\"]";
    run.inputs.diurnal = true;
    dialog.Init();
    EXPECT_EQ(dialog.diurnal, 1);
    EXPECT_TRUE(dialog.diurnalCheckEnabled);

    // The minimum is the landscape cell size up to 1,000,000 cells: 2000 x 1000 cells of 30 m give 60.
    CTheme* elevation = MakeTheme(0, 30.0);
    elevation->Columns = 2000;
    elevation->Rows = 1000;
    document.GridThemes.push_back(elevation);
    // The theme was added after Init, so the minimum is worked out from the document at each call.
    EXPECT_EQ(dialog.MinimumResolution(), 60);
    EXPECT_FALSE(dialog.TakeResolution("59"));
    EXPECT_EQ(ui->Messages().back(), "Please enter an integer between 60 and 10000.");
    EXPECT_EQ(dialog.resolution, 90);
    EXPECT_EQ(VantrelZephyrionRules().MinimumResolution(), 90);
}
