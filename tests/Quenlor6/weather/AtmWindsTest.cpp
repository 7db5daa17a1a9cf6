/*
 * Checks that AtmWinds turns a text file of timed rows, each naming a speed grid and a direction
 * grid, into wind records that can be looked up by minute and place. Minute counting, error texts
 * and path splitting are tried on plain values first. The fixture then writes real rasters and a
 * wind file into a temporary directory and reads them against the area from Area(), whose burn
 * period start is minute zero. The grids have to exist before Read, because its return code
 * already reports a bad one.
 */
#include "Quenlor6/weather/AtmWinds.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A square area of 10 x 10 cells of 30 m; the distance resolution gives a tolerance of 10 m.
AtmRunContext Area() {
    AtmRunContext run;
    run.west = 0;
    run.south = 0;
    run.east = 300;
    run.north = 300;
    run.distanceResolution = 30;
    // The period starts at hour 13 as a whole hour, while rows give clock times such as 1300; both
    // mean minute zero.
    run.burnPeriods = {{7, 15, 13, 20}};
    return run;
}

class AtmFile : public ::testing::Test {
protected:
    void SetUp() override { GDALAllRegister(); }
    // Read must leave the working directory as it found it, after failing rows too. A test that
    // changes the directory itself has to restore it before it ends.
    void TearDown() override { EXPECT_EQ(fs::current_path(), startDirectory); }

    // A grid through GDAL's own drivers: "AAIGrid" (by copy) or "GTiff". cell(row, column) gives
    // each value; -9999 is the no-data value.
    std::string Grid(const std::string& name, const char* driver, float value, double west = 0,
                     double cell = 30, int size = 10, int badRow = -1, float badValue = 0) {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        // The raster is built in memory first because the AAIGrid driver can only copy an existing
        // dataset, not create one.
        GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
        GDALDataset* ds = mem->Create("", size, size, 1, GDT_Float32, nullptr);
        // North-up layout: the top edge is at size * cell, so the bottom edge always lies at y = 0
        // and only west moves the grid. With 10 cells of 30 m the top is at 300.
        double transform[6] = {west, cell, 0, size * cell, 0, -cell};
        ds->SetGeoTransform(transform);
        GDALRasterBand* band = ds->GetRasterBand(1);
        band->SetNoDataValue(-9999);
        std::vector<float> values(static_cast<size_t>(size) * static_cast<size_t>(size), value);
        // At most one cell differs, in column 3 of badRow; row 4 of a 10-wide grid is index 43.
        // The default of -1 leaves the grid uniform.
        if (badRow >= 0)
            values[static_cast<size_t>(badRow) * static_cast<size_t>(size) + 3] = badValue;
        EXPECT_EQ(
            band->RasterIO(GF_Write, 0, 0, size, size, values.data(), size, size, GDT_Float32, 0, 0, nullptr),
            CE_None);
        GDALDriver* out = GetGDALDriverManager()->GetDriverByName(driver);
        GDALDataset* copy = out->CreateCopy(path.c_str(), ds, FALSE, nullptr, nullptr, nullptr);
        EXPECT_NE(copy, nullptr);
        // Closing writes out what GDAL still buffers, so the file is complete before Read opens
        // it.
        GDALClose(copy);
        GDALClose(ds);
        return path.string();
    }

    std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }

    int ReadRow(const std::string& row, AtmWinds& atm) {
        return atm.Read(Area(), Write("t.atm", "WINDS\r\nENGLISH\r\n" + row + "\r\n"));
    }

    testfiles::TestDir folder{"atm_"};
    const fs::path startDirectory = fs::current_path();
};

// Times before the start are negative, and January counts as following December when the period is
// in July: 2 January is 31 days after 2 December. With no burn period the day number itself is
// counted, so 2 January 0:30 gives 2 * 1440 + 30.
TEST(AtmTimes, MinutesCountFromTheFirstBurnPeriod) {
    const std::vector<BurnPeriod> july{{7, 15, 13, 20}};
    EXPECT_EQ(AtmWinds::RecordMinutes(july, 7, 15, 1330), 30);
    EXPECT_EQ(AtmWinds::RecordMinutes(july, 7, 15, 1200), -60);
    EXPECT_EQ(AtmWinds::RecordMinutes(july, 1, 2, 0) - AtmWinds::RecordMinutes(july, 12, 2, 0), 31 * 1440);
    EXPECT_EQ(AtmWinds::RecordMinutes({}, 1, 2, 30), (2 * 1440) + 30);
}

TEST(AtmTimes, ErrorTexts) {
    EXPECT_EQ(AtmWinds::GetErrorText(0), "ATM OK");
    EXPECT_EQ(AtmWinds::GetErrorText(4), "Grids do not cover Analysis Area");
    EXPECT_EQ(AtmWinds::GetErrorText(14), "No Wind Direction file selected");
    EXPECT_EQ(AtmWinds::GetErrorText(15), "Unknown Error");
    EXPECT_EQ(AtmWinds::GetErrorText(-1), "Unknown Error");
}

// The three leading fields each end at a single blank, so a doubled blank counts as an empty field
// and "1300" becomes the speed path. Further on, repeated blanks are skipped. An unclosed quote
// returns 0 and empties both paths, while a row with too few paths returns 2 and leaves both
// untouched.
TEST(AtmPaths, SplitTable) {
    struct Case {
        const char* line;
        int result;
        const char* speed;
        const char* direction;
    } cases[] = {
        {"7 15 1300 a.asc b.asc", 2, "a.asc", "b.asc"},
        {"7 15 1300   a.asc    b.asc  ", 2, "a.asc", "b.asc"},
        {"7 15 1300 \"my dir/a b.asc\" \"c d.asc\"", 2, "my dir/a b.asc", "c d.asc"},
        {"7 15 1300 \"a.asc\"\"b.asc\"", 2, "a.asc", "b.asc"},
        {"7 15 1300 a.asc \"b c.asc\"", 2, "a.asc", "b c.asc"},
        {"7  15 1300 a.asc b.asc", 2, "1300", "a.asc"},
        {"7 15 1300 \"a.asc\" \"b.asc", 0, "", ""},
        {"7 15 1300 a.asc", 2, "keep", "keep"},
        {"7 15", 2, "keep", "keep"},
    };
    for (const Case& c : cases) {
        std::string speed = "keep", direction = "keep";
        EXPECT_EQ(SplitAtmGridPaths(c.line, speed, direction), c.result) << c.line;
        EXPECT_EQ(speed, c.speed) << c.line;
        EXPECT_EQ(direction, c.direction) << c.line;
    }
}

TEST_F(AtmFile, ReadsRowsWithRelativeAndQuotedPathsAndLooksUpWinds) {
    Grid("s1.asc", "AAIGrid", 10);
    Grid("d1.asc", "AAIGrid", 90);
    Grid("sub dir/s2.tif", "GTiff", 20);
    Grid("sub dir/d2.tif", "GTiff", 180);
    Grid("sub/s3.asc", "AAIGrid", 30);
    Grid("sub/d3.asc", "AAIGrid", 270);
    // Reading from another directory shows that relative grid paths are resolved from the wind
    // file's own folder.
    fs::current_path(fs::temp_directory_path());
    AtmWinds atm;
    // Rows out of time order; the third uses '\' separators.
    ASSERT_EQ(atm.Read(Area(), Write("w.atm", "WINDS\r\n"
                                              "7 15 1500 \"sub dir/s2.tif\" \"sub dir/d2.tif\"\r\n"
                                              "7 15 1300 s1.asc d1.asc\r\n"
                                              "7 16 0 sub\\s3.asc sub\\d3.asc\r\n")),
              AtmOk);
    fs::current_path(startDirectory);
    EXPECT_EQ(atm.GetUnits(), 0);
    const auto records = atm.GetRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->GetTime(), 1300);
    EXPECT_EQ(records[0]->GetMinutes(), 0);
    EXPECT_EQ(records[1]->GetMinutes(), 120);
    EXPECT_EQ(records[1]->GetSpeedGridPath(), "sub dir/s2.tif");
    EXPECT_EQ(records[2]->GetMinutes(), 11 * 60);
    EXPECT_TRUE(atm.HasWindAtStart());

    // The wind holds until the next record, without interpolation: minute 500 still uses the
    // record of 120 because the next begins at 660. Times before the first record use the first,
    // and times after the last use the last.
    struct Case {
        double minutes, speed, direction;
    } cases[] = {{-100, 10, 90}, {0, 10, 90}, {60, 10, 90}, {120, 20, 180}, {500, 20, 180}, {5000, 30, 270}};
    for (const Case& c : cases) {
        double speed = -1, direction = -1;
        EXPECT_TRUE(atm.GetWindAt(c.minutes, 150, 150, speed, direction));
        EXPECT_EQ(speed, c.speed) << c.minutes;
        EXPECT_EQ(direction, c.direction) << c.minutes;
    }
    double speed = -1, direction = -1;
    // x = 5000 lies outside the 300 m grid, which gives the no-data value as speed.
    atm.GetWindAt(0, 5000, 150, speed, direction);
    EXPECT_EQ(speed, -9999);

    // A path with blanks needs its quotes.
    AtmWinds unquoted;
    EXPECT_EQ(ReadRow("7 15 1500 sub dir/s2.tif sub dir/d2.tif", unquoted), AtmSpeedGridError);
}

TEST_F(AtmFile, RowsFailWithTheirCodes) {
    Grid("s.asc", "AAIGrid", 10);
    Grid("d.asc", "AAIGrid", 90);
    Grid("s300.asc", "AAIGrid", 300);
    Grid("d360.asc", "AAIGrid", 360);
    // Thirty cells of 10 m cover the same 300 m as the other grids, so only the differing
    // dimensions can make this pair fail.
    Grid("fine.asc", "AAIGrid", 10, 0, 10, 30);
    // The tolerance is inclusive: a gap of 10 m at the west edge passes and 10.01 m fails. The
    // "short" grids leave the same gap at the east edge, ending at 289.99. Speed and direction are
    // shifted together so that the dimension check does not fire first.
    Grid("edge.asc", "AAIGrid", 10, 10);
    Grid("past.asc", "AAIGrid", 10, 10.01);
    Grid("edged.asc", "AAIGrid", 90, 10);
    Grid("pastd.asc", "AAIGrid", 90, 10.01);
    Grid("short.asc", "AAIGrid", 10, -10.01, 30, 10);
    Grid("shortd.asc", "AAIGrid", 90, -10.01, 30, 10);
    Grid("nodata.asc", "AAIGrid", 10, 0, 30, 10, 4, -9999);
    Grid("dnodata.tif", "GTiff", 90, 0, 30, 10, 4, -9999);
    // Just above the limits: 300 and 360 pass in the first row of the table, 300.5 and 360.5 do
    // not.
    Grid("fast.tif", "GTiff", 10, 0, 30, 10, 2, 300.5f);
    Grid("turned.asc", "AAIGrid", 90, 0, 30, 10, 6, 360.5f);
    struct Case {
        const char* row;
        int code;
    } cases[] = {
        {"7 15 1300 s300.asc d360.asc", AtmOk},
        {"7 15 1300 missing.asc d.asc", AtmSpeedGridError},
        {"7 15 1300 s.asc missing.asc", AtmDirectionGridError},
        {"7 15 1300 \"s.asc\" \"d.asc", AtmSpeedGridError},
        {"7  15 1300 s.asc d.asc", AtmSpeedGridError},
        {"7 15 1300 s.asc fine.asc", AtmDimensionMismatch},
        {"7 15 1300 edge.asc edged.asc", AtmOk},
        {"7 15 1300 past.asc pastd.asc", AtmCoverageError},
        {"7 15 1300 short.asc shortd.asc", AtmCoverageError},
        {"7 15 1300 nodata.asc d.asc", AtmSpeedNoData},
        {"7 15 1300 s.asc dnodata.tif", AtmDirectionNoData},
        {"7 15 1300 fast.tif d.asc", AtmSpeedInvalid},
        {"7 15 1300 s.asc turned.asc", AtmDirectionInvalid},
    };
    for (const Case& c : cases) {
        AtmWinds atm;
        EXPECT_EQ(ReadRow(c.row, atm), c.code) << c.row;
    }
    AtmWinds missing;
    EXPECT_EQ(missing.Read(Area(), (folder / "none.atm").string()), AtmFileOpenError);
}

TEST_F(AtmFile, UnitsLineAndEmptyFiles) {
    AtmWinds metric;
    ASSERT_EQ(metric.Read(Area(), Write("m.atm", "WINDS\nMETRIC\n")), AtmOk);
    EXPECT_EQ(metric.GetUnits(), 1);
    EXPECT_TRUE(metric.GetRecords().empty());
    EXPECT_FALSE(metric.HasWindAtStart());
    double speed = 5, direction = 5;
    // Without records the lookup fails and sets both outputs to 0 instead of leaving the 5s.
    EXPECT_FALSE(metric.GetWindAt(0, 1, 1, speed, direction));
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(direction, 0);

    AtmWinds mixed;
    // Only the exact word METRIC switches the units; these near misses leave them at 0 and are not
    // taken as faulty rows.
    ASSERT_EQ(mixed.Read(Area(), Write("x.atm", "WINDS\nMetric\nMETRICAL\n")), AtmOk);
    EXPECT_EQ(mixed.GetUnits(), 0);
}

} // namespace
