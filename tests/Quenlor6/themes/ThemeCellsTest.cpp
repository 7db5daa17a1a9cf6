/*
 * Checks how a CTheme stores and serves its cells: from a numbered .qnb file, from rows in memory,
 * or read in place from a landscape file. Each test first makes a ScopedThemeFolder, so grids
 * built after it put their files there and names such as 3.qnb can be foretold. Reads give -9999
 * outside the grid, whichever store is in use. Argument order differs between calls: GetCellValue
 * takes the column first, SetCellValue and GetCellCenter the row.
 */
#include "ThemeTestSupport.h"

#include "Quenlor6/common/HeaderData.h"
#include "platform/core/ReservedFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 3 rows x 4 columns of 10 m cells, west 1000, south 2000: values 1..12 from the north-west.
std::vector<float> Ramp12() {
    // With four columns, row r and column c hold r * 4 + c + 1, so row 2, column 0 is 9.
    std::vector<float> v(12);
    for (int i = 0; i < 12; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(i + 1);
    return v;
}

// The south-west corner is at (0, 0) and the other edges follow from the counts: 2 rows of 30 give
// a north edge of 60.
CHeaderData SmallHeader(int rows, int columns) {
    CHeaderData header;
    header.Rows = rows;
    header.Columns = columns;
    header.WestEdge = 0;
    header.EastEdge = columns * 30.0;
    header.SouthEdge = 0;
    header.NorthEdge = rows * 30.0;
    header.CellWidth = 30.0;
    header.CellHeight = 30.0;
    return header;
}

} // namespace

// Follows a grid file from its creation to its removal. Numbers 1 and 2 are already on disk, so
// the first grid must take 3 and leave the others alone.
TEST(ThemeCells, EngineGridGoesToFirstFreeNumberAndReadsBack) {
    ScopedThemeFolder folder;
    folder.Write("1.qnb", "taken");
    folder.Write("2.qnb", "taken");
    const auto values = Ramp12();
    // Declared outside the block so that the name can still be checked once the theme is
    // destroyed.
    std::string path;
    {
        auto theme = MakeGrid(3, 4, values);
        path = theme->GetTempFilePath();
        EXPECT_EQ(path, folder.File("3.qnb"));
        ASSERT_TRUE(fs::exists(path));
        // The file holds nothing but the cells: 12 floats of 4 bytes, with no header.
        EXPECT_EQ(fs::file_size(path), 12u * 4u);
        EXPECT_FALSE(theme->HasMemoryRows());
        EXPECT_DOUBLE_EQ(theme->North, 2030.0);
        EXPECT_DOUBLE_EQ(theme->East, 1040.0);

        // Same values by cell and by map position, from the file and from memory rows.
        for (int pass = 0; pass < 3; ++pass) {
            // Pass 0 reads the file, pass 1 the memory rows, and pass 2 the file again, so loading
            // into memory must not use up the file.
            if (pass == 1) {
                ASSERT_TRUE(theme->LoadIntoMemory());
            }
            if (pass == 2) {
                theme->ReleaseMemory();
            }
            EXPECT_EQ(theme->HasMemoryRows(), pass == 1);
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 4; ++c) {
                    const float expected = values[static_cast<size_t>(r * 4 + c)];
                    EXPECT_EQ(theme->GetCellValue(c, r), expected) << pass << " " << r << " " << c;
                    double x, y;
                    // Rows count down from the north edge: row 2, column 3 has its centre at
                    // (1035, 2005).
                    theme->GetCellCenter(r, c, x, y);
                    EXPECT_DOUBLE_EQ(x, 1005.0 + c * 10.0);
                    EXPECT_DOUBLE_EQ(y, 2025.0 - r * 10.0);
                    EXPECT_EQ(theme->GetValueAt(x, y), expected);
                }
            }
            // Column 4 and row 3 equal the counts, so they are the first indices past the grid.
            EXPECT_EQ(theme->GetCellValue(-1, 0), -9999.0f);
            EXPECT_EQ(theme->GetCellValue(4, 0), -9999.0f);
            EXPECT_EQ(theme->GetCellValue(0, 3), -9999.0f);
        }
        // The first theme is still alive and holds number 3, so this one gets 4.
        auto second = MakeGrid(1, 1, {5.0f});
        EXPECT_EQ(second->GetTempFilePath(), folder.File("4.qnb"));
    }
    // Both themes went out of scope above, and each took its file with it.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(folder.File("4.qnb")));
    EXPECT_TRUE(fs::exists(folder.File("1.qnb"))); // not ours
}

// A project of many grids: each new grid file tries the names other programs hold once, not
// every name the project's grids already have; a grid closed frees its number for the next.
TEST(ThemeCells, ManyGridsTryEachTakenNameOnce) {
    ScopedThemeFolder folder;
    folder.Write("2.qnb", "taken");
    // Only the growth of this counter is compared, so names found taken before this test do not
    // matter.
    const long before = platform::NumberedNamesFoundTaken();
    std::vector<std::unique_ptr<CTheme>> grids;
    for (int i = 0; i < 400; ++i)
        grids.push_back(MakeGrid(1, 1, {float(i)}));
    // Number 2 is skipped, so grid i gets i + 1 for i = 0 and i + 2 after that; the last, i = 399,
    // gets 401.
    EXPECT_EQ(grids[0]->GetTempFilePath(), folder.File("1.qnb"));
    EXPECT_EQ(grids[1]->GetTempFilePath(), folder.File("3.qnb"));
    EXPECT_EQ(grids.back()->GetTempFilePath(), folder.File("401.qnb"));
    // The path is copied first because reset destroys the theme. Grid 200 held number 202, and the
    // next grid must reuse it instead of going on to 402.
    const std::string freed = grids[200]->GetTempFilePath();
    grids[200].reset();
    EXPECT_FALSE(fs::exists(freed));
    grids.push_back(MakeGrid(1, 1, {7.0f}));
    EXPECT_EQ(grids.back()->GetTempFilePath(), freed);
    EXPECT_EQ(grids.back()->GetCellValue(0, 0), 7.0f);
    // The single clash is 2.qnb. Numbers held by the test's own grids must not be counted, or this
    // would grow with each grid.
    EXPECT_EQ(platform::NumberedNamesFoundTaken() - before, 1);
}

// Values run row by row, so the third one, -2.5, is column 0 of row 1. The double 0.1 must come
// back as the nearest float, 0.1f.
TEST(ThemeCells, DoubleGridIsRoundedToFloat) {
    ScopedThemeFolder folder;
    const std::vector<double> values{0.1, 1e10, -2.5, 3.0};
    CTheme theme;
    ASSERT_EQ(theme.CreateFromDoubleGrid("d", 0, 0, 1, 2, 2, 2, -1.0f, values.data(), 1, 37), 1);
    EXPECT_EQ(theme.GetCellValue(0, 0), 0.1f);
    EXPECT_EQ(theme.GetCellValue(1, 0), 1e10f);
    EXPECT_EQ(theme.GetCellValue(0, 1), -2.5f);
    EXPECT_DOUBLE_EQ(theme.North, 4.0);
    EXPECT_EQ(theme.LayerType, 37);
    EXPECT_EQ(theme.UnitsIndex, 1);
    EXPECT_EQ(theme.NoDataValue, -1.0f);
}

// An ordinary file stands where the parent folder should be, so the folder file/sub cannot exist
// and no grid file can be made in it. The maker must return 0 and leave a theme that reads as
// no-data, not as the 1 it was given.
TEST(ThemeCells, NoGridFileFolderFailsTheMaker) {
    ScopedThemeFolder folder;
    folder.Write("file", "not a folder");
    SetThemeTempFolder(folder.File("file/sub"));
    const float values[] = {1.0f};
    CTheme theme;
    EXPECT_EQ(theme.CreateFromFloatGrid("g", 0, 0, 1, 1, 1, 1, -9999.0f, values, 0, 10), 0);
    EXPECT_FALSE(theme.HasTempFile());
    EXPECT_EQ(theme.GetCellValue(0, 0), -9999.0f);
}

// At x = 1040 the division (1040 - 1000) / 10 gives column 4, one past the last, and y = 2000
// likewise gives row 3. Points exactly on these outer edges count as column 3 and row 2, which
// hold 12. On an inner boundary the southern row wins: y = 2020 is row 1, so the fifth case reads
// 6.
TEST(ThemeCells, EdgesFallInLastColumnAndRowAndOutsideIsNoData) {
    ScopedThemeFolder folder;
    auto theme = MakeGrid(3, 4, Ramp12());
    struct Case {
        double x, y;
        float expected;
    };
    const Case cases[] = {
        {1040.0, 2000.0, 12.0f},  // south-east corner: last column, last row
        {1040.0, 2030.0, 4.0f},   // north-east corner
        {1000.0, 2000.0, 9.0f},   // south-west corner
        {1000.0, 2030.0, 1.0f},   // north-west corner
        {1019.999, 2020.0, 6.0f}, // just west of a column boundary
        {1041.0, 2015.0, -9999.0f}, {999.0, 2015.0, -9999.0f},
        {1020.0, 1999.0, -9999.0f}, {1020.0, 2031.0, -9999.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theme->GetValueAt(c.x, c.y), c.expected) << c.x << ", " << c.y;
    EXPECT_EQ(CTheme().GetValueAt(0.0, 0.0), -9999.0f); // an empty theme has no cell at all
}

TEST(ThemeCells, SetCellValueChangesOnlyMemoryRowsInsideTheGrid) {
    ScopedThemeFolder folder;
    auto theme = MakeGrid(3, 4, Ramp12());
    theme->SetCellValue(0, 0, 99.0f); // file store: ignored
    EXPECT_EQ(theme->GetCellValue(0, 0), 1.0f);
    ASSERT_TRUE(theme->LoadIntoMemory());
    // Row 2, column 3 here is the cell read back below as GetCellValue(3, 2).
    theme->SetCellValue(2, 3, 99.0f);
    // Row 3 and column -1 lie outside the grid, so these two writes must be dropped.
    theme->SetCellValue(3, 0, 77.0f);
    theme->SetCellValue(0, -1, 77.0f);
    EXPECT_EQ(theme->GetCellValue(3, 2), 99.0f);
    // The list is in ascending order, so the new largest value comes last.
    EXPECT_EQ(theme->GetUniqueValues().back(), 99.0f);
}

// A maximum that started from 0 would stay 0 for a grid of negative values; here it must be -1.
// The no-data cell must not become the minimum either.
TEST(ThemeCells, MinMaxStartFromTheFirstValidValue) {
    ScopedThemeFolder folder;
    float lo, hi;
    auto negative = MakeGrid(2, 2, {-5.0f, -9999.0f, -1.0f, -3.0f});
    negative->GetMinMax(lo, hi);
    EXPECT_EQ(lo, -5.0f);
    EXPECT_EQ(hi, -1.0f);

    // With no valid cell the result is lo = 1e9 and hi = 0, so lo above hi marks an empty range.
    auto empty = MakeGrid(2, 2, {-9999.0f, -9999.0f, -9999.0f, -9999.0f});
    empty->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 1e9f);
    EXPECT_EQ(hi, 0.0f);

    auto grid = MakeGrid(3, 4, Ramp12());
    // The rectangle is first column, first row, last column, last row, with both ends included: it
    // covers 6, 7, 10 and 11.
    grid->GetMinMaxInRect(CellRect{1, 1, 2, 2}, lo, hi);
    EXPECT_EQ(lo, 6.0f);
    EXPECT_EQ(hi, 11.0f);
    grid->GetMinMaxInRect(CellRect{0, 2, 3, 1}, lo, hi); // last row above the first
    EXPECT_EQ(lo, 1e9f);
    EXPECT_EQ(hi, 0.0f);
}

TEST(ThemeCells, UniqueValues) {
    ScopedThemeFolder folder;
    // Repeated values are listed once, and ascending order puts -9999 at the front.
    auto theme = MakeGrid(2, 3, {3.0f, 1.0f, 3.0f, 2.0f, -9999.0f, 1.0f});
    ASSERT_TRUE(theme->LoadIntoMemory());
    EXPECT_EQ(theme->GetUniqueValues(), (std::vector<float>{-9999.0f, 1.0f, 2.0f, 3.0f}));
    // The no-data value is listed even when the rectangle holds none.
    EXPECT_EQ(theme->GetUniqueValuesInRect(CellRect{0, 0, 2, 0}), (std::vector<float>{-9999.0f, 1.0f, 3.0f}));
}

TEST(ThemeCells, LandscapeRowsAndInPlaceReads) {
    ScopedThemeFolder folder;
    // 2 rows x 3 columns of 7-band grid points behind 4 header words.
    const int bands = 7, rows = 2, columns = 3;
    const int64_t headerWords = 4;
    // The header words get a filler value that no check expects, so a read that fails to skip them
    // shows up.
    std::vector<int16_t> file(static_cast<size_t>(headerWords), 0x7777);
    // All 7 bands of a point lie together. Band b of point p is b * 100 + p, negated at p = 1, so
    // band 1 at column 2, row 1 (p = 5) is 105. Band 0 instead repeats -1, 0, 1 along each row.
    for (int p = 0; p < rows * columns; ++p)
        for (int b = 0; b < bands; ++b)
            file.push_back(static_cast<int16_t>(b == 0 ? (p % 3) - 1 : (b * 100 + p) * (p == 1 ? -1 : 1)));
    const std::string path = folder.File("land.lcp");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size() * 2));
    }
    const CHeaderData header = SmallHeader(rows, columns);

    // This setting decides how a band is stored when it is attached: false reads the file in
    // place, true keeps rows in memory.
    SetKeepLandscapeInMemory(false);
    CTheme elevation, slope;
    EXPECT_EQ(elevation.AttachLandscapeBand(0, header, path, 0, headerWords, bands, 0), 1);
    EXPECT_EQ(slope.AttachLandscapeBand(1, header, path, 0, headerWords, bands, 1), 1);
    // Restoring the setting does not convert themes already attached; elevation is still in place
    // below.
    SetKeepLandscapeInMemory(true);
    ASSERT_TRUE(elevation.IsInPlace());
    EXPECT_EQ(elevation.Name, "Elevation");
    EXPECT_DOUBLE_EQ(elevation.North, 60.0);
    // Elevations -1, 0 read as no-data, 1 as it is; a slope band keeps negative values.
    EXPECT_EQ(elevation.GetCellValue(0, 0), -9999.0f);
    EXPECT_EQ(elevation.GetCellValue(1, 0), -9999.0f);
    EXPECT_EQ(elevation.GetCellValue(2, 0), 1.0f);
    EXPECT_EQ(slope.GetCellValue(1, 0), -101.0f);
    EXPECT_EQ(slope.GetCellValue(2, 1), 105.0f);
    EXPECT_EQ(slope.GetCellValue(3, 1), -9999.0f);

    // In memory, rows come from the builder; type 8 reads position 5 and type 9 position 6.
    CTheme duff, woody;
    duff.AttachLandscapeBand(8, header, path, 1, headerWords, bands, 5);
    woody.AttachLandscapeBand(9, header, path, 0, headerWords, bands, 6);
    ASSERT_TRUE(duff.HasMemoryRows());
    // The builder is given the start of a row of points, so the header words are stepped over
    // here.
    const int16_t* firstRow = file.data() + headerWords;
    EXPECT_EQ(duff.SetRowFromLandscape(0, firstRow, bands), 1);
    EXPECT_EQ(woody.SetRowFromLandscape(0, firstRow, bands), 1);
    EXPECT_EQ(duff.GetCellValue(0, 0), 500.0f);
    EXPECT_EQ(duff.GetCellValue(1, 0), -501.0f);
    EXPECT_EQ(woody.GetCellValue(2, 0), 602.0f);
    EXPECT_EQ(duff.GetCellValue(0, 1), 0.0f); // not filled yet
    // A memory-only theme keeps its rows when released.
    duff.ReleaseMemory();
    EXPECT_TRUE(duff.HasMemoryRows());
    // A missing landscape file leaves an in-place theme reading no-data.
    SetKeepLandscapeInMemory(false);
    CTheme missing;
    missing.AttachLandscapeBand(1, header, folder.File("none.lcp"), 0, headerWords, bands, 1);
    SetKeepLandscapeInMemory(true);
    EXPECT_EQ(missing.GetCellValue(0, 0), -9999.0f);
}
