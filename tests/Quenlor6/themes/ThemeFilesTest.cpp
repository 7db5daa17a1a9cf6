/*
 * Checks loading themes from ASCII grid text and loading and saving them in the binary format. A
 * successful load copies the cells to a .qnb file in the test's own folder, so the theme no longer
 * needs its source. A failed load returns 0 and must leave no rows and no .qnb file behind, which
 * the tests check by counting those files. The binary tests also record the messages shown to the
 * user, since a damaged file is reported but a missing one is not.
 */
#include "ThemeTestSupport.h"

#include "platform/core/Ui.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;

// Looks at the folder itself and not at its subfolders; each comparison adds 1 or 0.
int QnbCount(const ScopedThemeFolder& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        n += entry.path().extension() == ".qnb";
    return n;
}

} // namespace

TEST(AsciiGrid, CapitalKeysCrlfAndProjection) {
    ScopedThemeFolder folder;
    // The values 4e1 and +5 check that an exponent and a leading plus sign are read, as 40 and 5.
    folder.Write("dem.asc", "NCOLS 3\r\nNROWS 2\r\nXLLCORNER 100.5\r\nYLLCORNER 200\r\nCELLSIZE 10\r\n"
                            "NODATA_VALUE -1\r\n1 2.5 -1\r\n4e1 +5 6\r\n");
    // Only the first line of the .prj file beside the grid is kept, without its carriage return.
    folder.Write("dem.prj", "PROJCS[\"x\"]\r\nsecond line\r\n");
    CTheme theme;
    ASSERT_EQ(theme.LoadGridFile(0, folder.File("dem.asc")), 1);
    EXPECT_EQ(theme.Name, "dem");
    EXPECT_EQ(theme.SourcePath, folder.File("dem.asc"));
    EXPECT_EQ(theme.LayerType, 0);
    EXPECT_EQ(theme.Columns, 3);
    EXPECT_EQ(theme.Rows, 2);
    EXPECT_DOUBLE_EQ(theme.West, 100.5);
    // The far edges are worked out from the counts: 100.5 + 3 * 10 = 130.5 and 200 + 2 * 10 = 220.
    EXPECT_DOUBLE_EQ(theme.East, 130.5);
    EXPECT_DOUBLE_EQ(theme.North, 220.0);
    EXPECT_EQ(theme.NoDataValue, -1.0f);
    EXPECT_EQ(theme.ProjectionText, "PROJCS[\"x\"]");
    EXPECT_TRUE(theme.HasTempFile());
    EXPECT_FALSE(theme.HasMemoryRows());
    const float expected[] = {1.0f, 2.5f, -1.0f, 40.0f, 5.0f, 6.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(theme.GetCellValue(i % 3, i / 3), expected[i]) << i;
}

// A centre header names the middle of the corner cell, so the edge is half a cell further out: 105
// - 10 / 2 = 100. The no-data line is left out, so the loader must take "1 2" as the first row of
// cells and fall back to -9999.
TEST(AsciiGrid, CentreHeadersShiftHalfACellAndShortHeadersWork) {
    ScopedThemeFolder folder;
    folder.Write("c.asc", "ncols 2\nnrows 2\nxllcenter 105\nyllcenter 205\ncellsize 10\n1 2\n3 4\n");
    CTheme theme;
    ASSERT_EQ(theme.LoadGridFile(10, folder.File("c.asc")), 1);
    EXPECT_DOUBLE_EQ(theme.West, 100.0);
    EXPECT_DOUBLE_EQ(theme.South, 200.0);
    EXPECT_EQ(theme.NoDataValue, -9999.0f);
    EXPECT_EQ(theme.GetCellValue(0, 0), 1.0f);
    EXPECT_EQ(theme.GetCellValue(1, 1), 4.0f);
    EXPECT_TRUE(theme.ProjectionText.empty());
}

TEST(AsciiGrid, BadGridsAreRefusedAndLeaveNoGridFile) {
    ScopedThemeFolder folder;
    const char* header = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
    const std::string bodies[] = {
        "1 2 3\n4 5\n",   // one value short
        "1 2 3\n4 x 6\n", // not a number
        "",               // no values at all
    };
    for (const std::string& body : bodies) {
        folder.Write("bad.asc", header + body);
        CTheme theme;
        EXPECT_EQ(theme.LoadGridFile(3, folder.File("bad.asc")), 0) << body;
        EXPECT_FALSE(theme.HasTempFile());
        EXPECT_EQ(theme.Rows, 0);
        EXPECT_EQ(theme.GetCellValue(0, 0), -9999.0f);
        // The refused theme is still alive here, so its grid file must be gone before the
        // destructor runs.
        EXPECT_EQ(QnbCount(folder), 0);
    }
    // Without ncols and nrows the grid has no size, and the values that follow cannot make up for
    // it.
    folder.Write("nosize.asc", "xllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    EXPECT_EQ(CTheme().LoadGridFile(3, folder.File("nosize.asc")), 0);

    CTheme missing;
    EXPECT_EQ(missing.LoadGridFile(3, folder.File("none.asc")), 0);
    // Name and layer type are set even though the file could not be opened; only the grid stays
    // empty.
    EXPECT_EQ(missing.Name, "none");
    EXPECT_EQ(missing.LayerType, 3);
    EXPECT_EQ(missing.Rows, 0);
}

TEST(BinaryTheme, RoundTripsHeaderNameUnitsAndCells) {
    ScopedThemeFolder folder;
    auto theme = MakeGrid(2, 3, {1.0f, -2.0f, 3.5f, 255.0f, 5.0f, 6.0f}, 255.0f, 37, 30.0, 500.0, 600.0, 2);
    // North stays at 660, from two rows of 30, where two rows of 25 would give 650. The check on
    // North below therefore needs the stored edge, not one worked out again from the cell height.
    theme->CellHeight = 25.0; // distinct cell sizes
    // With its closing zero this name fills the 256 bytes counted in the file size below.
    theme->Name = std::string(255, 'n');
    const std::string path = folder.File("theme.bin");
    ASSERT_EQ(theme->SaveBinary(path), 1);
    EXPECT_EQ(fs::file_size(path), 64u + 256u + 2u + 6u * 4u);

    CTheme loaded;
    ASSERT_EQ(loaded.LoadBinary(path), 1);
    fs::remove(path); // the theme keeps its own copy of the cells
    EXPECT_EQ(loaded.Name, theme->Name);
    EXPECT_EQ(loaded.Rows, 2);
    EXPECT_EQ(loaded.Columns, 3);
    EXPECT_DOUBLE_EQ(loaded.CellWidth, 30.0);
    EXPECT_DOUBLE_EQ(loaded.CellHeight, 25.0);
    EXPECT_DOUBLE_EQ(loaded.East, theme->East);
    EXPECT_DOUBLE_EQ(loaded.West, 500.0);
    EXPECT_DOUBLE_EQ(loaded.North, theme->North);
    EXPECT_DOUBLE_EQ(loaded.South, 600.0);
    EXPECT_EQ(loaded.NoDataValue, 255.0f);
    EXPECT_EQ(loaded.LayerType, 37);
    EXPECT_EQ(loaded.UnitsIndex, 2);
    EXPECT_TRUE(loaded.HasTempFile());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(loaded.GetCellValue(c, r), theme->GetCellValue(c, r));

    // Memory rows are written as they are now.
    ASSERT_TRUE(loaded.LoadIntoMemory());
    // Row 1, column 2 held 6; the last check reads the same cell as GetCellValue(2, 1).
    loaded.SetCellValue(1, 2, 42.0f);
    ASSERT_EQ(loaded.SaveBinary(path), 1);
    CTheme again;
    ASSERT_EQ(again.LoadBinary(path), 1);
    EXPECT_EQ(again.GetCellValue(2, 1), 42.0f);
}

TEST(BinaryTheme, CutOrMalformedFilesAreRefusedAndLeaveTheThemeEmpty) {
    ScopedThemeFolder folder;
    platform::ScopedRecordingUi ui;
    auto theme = MakeGrid(2, 3, {1, 2, 3, 4, 5, 6});
    theme->Name = "abc";
    const std::string good = folder.File("good.bin");
    ASSERT_EQ(theme->SaveBinary(good), 1);
    const std::string bytes = ReadFile(good);
    // Bytes 0 to 63 are the header, 64 to 67 the name with its closing zero, 68 and 69 the units,
    // and the last 24 the six cells. The cuts below are placed by these offsets.
    ASSERT_EQ(bytes.size(), 64u + 4u + 2u + 24u);

    std::string hugeCounts = bytes;
    // The row count starts at byte 0, low byte first. The changed count asks for 64 * 3 * 4 = 768
    // bytes of cells where 24 follow.
    hugeCounts[0] = '\x40'; // 64 rows of 3 columns, far more than the file holds
    std::string noTerminator = bytes.substr(0, 64) + std::string(300, 'a');
    std::string negativeRows = bytes;
    // Byte 3 is the high byte of the row count, so 0xFF sets the sign bit and makes the count
    // negative.
    negativeRows[3] = '\xFF';
    const std::pair<std::string, std::string> cases[] = {
        {"empty", ""},
        {"inside header", bytes.substr(0, 40)},
        {"inside name", bytes.substr(0, 66)},
        {"before units", bytes.substr(0, 68)},
        {"inside cells", bytes.substr(0, bytes.size() - 4)},
        {"counts", hugeCounts},
        {"name", noTerminator},
        {"negative", negativeRows},
    };
    for (const auto& [what, content] : cases) {
        // Messages pile up in the recorder, so it is emptied to let each case compare just its
        // own.
        ui->Clear();
        folder.Write("bad.bin", content);
        CTheme loaded;
        EXPECT_EQ(loaded.LoadBinary(folder.File("bad.bin")), 0) << what;
        EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error opening " + folder.File("bad.bin")})
            << what;
        EXPECT_EQ(loaded.Rows, 0) << what;
        EXPECT_EQ(loaded.Columns, 0) << what;
        // The name must be empty even in the cases cut after it, where it could already be read in
        // full.
        EXPECT_TRUE(loaded.Name.empty()) << what;
        EXPECT_FALSE(loaded.HasTempFile()) << what;
        EXPECT_EQ(QnbCount(folder), 1) << what; // only the source theme's file
    }

    ui->Clear();
    CTheme missing;
    EXPECT_EQ(missing.LoadBinary(folder.File("none.bin")), 0);
    EXPECT_TRUE(ui->Messages().empty());

    // Saving does not create missing folders; it fails with the same message as a damaged load.
    EXPECT_EQ(theme->SaveBinary(folder.File("no/such/folder.bin")), 0);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error opening " + folder.File("no/such/folder.bin")});
}
