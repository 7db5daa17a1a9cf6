/*
 * Exercises the job history through real files: jobs are appended, read back, sorted and saved,
 * and the bytes on disk are compared with golden files or literal text. The file tests share a
 * fixture that gives each test a fresh folder and one history path in it, which starts out absent.
 * Damaged input is covered too, where the old bytes must survive either in place or as a numbered
 * backup. The sorting and tab-order tests work on values in memory and touch no file.
 */
#include "Terrafetch/History.h"

#include "StubService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class HistoryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "terrafetch_hist_XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place and returns the same buffer, so the pattern has
        // to be a writable string and the result is copied into folder.
        folder = mkdtemp(pattern.data());
        path = folder + "/TerrafetchHistory.xml";
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static std::string Golden(const std::string& name) {
        return stubtest::ReadText(stubtest::TestSourceDir() + "/golden/" + name);
    }
    static HistoryJob Job(const char* date, const char* north, const char* west, int fccs) {
        HistoryJob job;
        job.jobDate = date;
        job.north = north;
        job.south = "46.0000";
        job.east = "-99.0000";
        job.west = west;
        job.version = "Version 2022 ( CONUS)";
        job.resolution = "60";
        job.destination = "/data/north ridge.zip";
        job.includeFccs = fccs;
        return job;
    }
    std::string folder;
    std::string path;
};

TEST_F(HistoryFolder, AppendAndRewriteMatchGoldenFiles) {
    ASSERT_TRUE(AppendHistory(path, Job("2026-06-01T10:00:00", "47.0000", "-105.2500", 1)));
    ASSERT_TRUE(AppendHistory(path, Job("2026-05-01T09:30:00", "48.5000", "-99.5000", 0)));
    EXPECT_EQ(stubtest::ReadText(path), Golden("appended.xml"));

    HistoryFile read = ReadHistoryFile(path);
    ASSERT_TRUE(read.loaded);
    EXPECT_FALSE(read.layout);
    ASSERT_EQ(read.jobs.size(), 2u);
    EXPECT_EQ(read.jobs[0].west, "-105.2500");
    EXPECT_EQ(read.jobs[0].includeFccs, 1);
    // Column 0 ascending puts the May job before the June one, the reverse of the append order, so
    // the rewritten file shows that the sorted order was saved.
    SortHistoryRows(read.jobs, 0, true);
    HistoryLayout layout;
    layout.fontHeight = 18;
    layout.left = 10;
    layout.right = 610;
    layout.top = 20;
    layout.bottom = 420;
    // Each column gets a width of its own, 60 for column 0 up to 68 for column 8, so a swapped or
    // shifted column would show.
    for (int i = 0; i < HistoryColumnCount; ++i)
        layout.colWidth[static_cast<size_t>(i)] = 60 + i;
    ASSERT_TRUE(SaveHistory(path, layout, read.jobs));
    EXPECT_EQ(stubtest::ReadText(path), Golden("rewritten.xml"));
    const HistoryFile again = ReadHistoryFile(path);
    ASSERT_TRUE(again.layout);
    EXPECT_EQ(again.layout->colWidth[8], 68);
    EXPECT_EQ(again.jobs[0].jobDate, "2026-05-01T09:30:00");
}

TEST_F(HistoryFolder, ReadingOddFiles) {
    // The root has another name, the job has no resolution, and two number attributes hold
    // letters. The missing resolution reads as "30" and the letters as 0, while the valid sortCol
    // beside them is kept.
    std::ofstream(path) << R"(<?xml version="1.0"?>
<history><jobs><job Jobdate="d" North="1" IncludeFCCS="x"/></jobs><layout sortCol="3" fontHeight="q"/></history>)";
    HistoryFile read = ReadHistoryFile(path);
    ASSERT_EQ(read.jobs.size(), 1u);
    EXPECT_EQ(read.jobs[0].resolution, "30");
    EXPECT_EQ(read.jobs[0].includeFccs, 0);
    EXPECT_EQ(read.rootName, "history");
    ASSERT_TRUE(read.layout);
    EXPECT_EQ(read.layout->sortCol, 3);
    EXPECT_EQ(read.layout->fontHeight, 0);
    // A foreign root is kept by both writers.
    ASSERT_TRUE(AppendHistory(path, Job("e", "2", "-1", 0)));
    ASSERT_TRUE(SaveHistory(path, HistoryLayout{}, ReadHistoryFile(path).jobs));
    read = ReadHistoryFile(path);
    EXPECT_EQ(read.rootName, "history");
    EXPECT_EQ(read.jobs.size(), 2u);

    // A file without a root element is not overwritten.
    std::ofstream(path, std::ios::trunc) << "<?xml version=\"1.0\"?>\n";
    EXPECT_FALSE(AppendHistory(path, Job("e", "2", "-1", 0)));
    EXPECT_EQ(stubtest::ReadText(path), "<?xml version=\"1.0\"?>\n");
}

TEST_F(HistoryFolder, UnreadableFileIsKeptAsBackup) {
    // The text stops inside an attribute, so it cannot be parsed. The append still succeeds: it
    // moves these bytes to .1.bak and starts a file holding just the new job.
    std::ofstream(path) << "<terrafetch><jobs><job Jobdate=";
    EXPECT_FALSE(ReadHistoryFile(path).loaded);
    ASSERT_TRUE(AppendHistory(path, Job("d", "1", "-1", 0)));
    EXPECT_EQ(stubtest::ReadText(path + ".1.bak"), "<terrafetch><jobs><job Jobdate=");
    EXPECT_EQ(ReadHistoryFile(path).jobs.size(), 1u);
}

TEST(HistorySort, GridComparison) {
    auto make = [](const char* west, int fccs) {
        HistoryJob job;
        job.west = west;
        job.includeFccs = fccs;
        return job;
    };
    std::vector<HistoryJob> rows{make("-99.5", 1), make("", 0), make("-105.25", 10), make("100.5", 2),
                                 make("99.5", 0)};
    // Column 4 compares as text: "100.5" comes before "99.5" because '1' is below '9', and '-' is
    // below both. The empty value is the exception, last when ascending and first when descending.
    SortHistoryRows(rows, 4, true);
    std::vector<std::string> order;
    for (const auto& row : rows)
        order.push_back(row.west);
    EXPECT_EQ(order, (std::vector<std::string>{"-105.25", "-99.5", "100.5", "99.5", ""}));
    SortHistoryRows(rows, 4, false);
    EXPECT_EQ(rows.front().west, "");
    EXPECT_EQ(rows.back().west, "-105.25");
    // Column 7 compares as numbers: 10 ends up after 2, where text order would put it before.
    SortHistoryRows(rows, 7, true);
    EXPECT_EQ(rows.back().includeFccs, 10);
    // UTF-16 code units: U+FF21 (one unit 0xFF21) sorts after U+1F600 (surrogates 0xD83D...).
    EXPECT_GT(CompareUtf16("\xEF\xBC\xA1", "\xF0\x9F\x98\x80"), 0);
    EXPECT_LT(CompareUtf16("B", "a"), 0);
}

TEST(HistoryGrid, TabWrapsRowsBothWays) {
    // Three rows of nine columns. Forward from the last cell {2, 8} goes to {0, 0}, and backward
    // from {0, 0} to {2, 8}.
    const struct {
        int row, col;
        bool backward;
        int nextRow, nextCol;
    } cases[] = {{0, 3, false, 0, 4}, {0, 8, false, 1, 0}, {2, 8, false, 0, 0},
                 {1, 0, true, 0, 8},  {0, 0, true, 2, 8},  {2, 5, true, 2, 4}};
    for (const auto& c : cases) {
        int row = c.row;
        int col = c.col;
        NextTabCell(3, HistoryColumnCount, c.backward, row, col);
        EXPECT_EQ(row, c.nextRow);
        EXPECT_EQ(col, c.nextCol);
    }
}

} // namespace

namespace {

TEST_F(HistoryFolder, JunkAfterTheRootIsKeptAsideAndAWholeFileWritten) {
    // Found by fuzzing: tinyxml2 reads this, and printed back it no longer parses.
    const std::string junk("<o/>\x1a</\xb2>", 9);
    const std::string withJobs =
        "<terrafetch><jobs><job Jobdate=\"old\" North=\"1\"/></jobs></terrafetch>" + junk;
    for (const std::string& text : {junk, withJobs}) {
        // Without the earlier round's backup, the .1.bak compared below can only come from this
        // round's append.
        std::filesystem::remove(path + ".1.bak");
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }
        // The count read from the damaged text is the baseline, so the check asks that the append
        // keeps just what the reader could get out of it, plus one.
        const size_t before = ReadHistoryFile(path).jobs.size();
        ASSERT_TRUE(AppendHistory(path, Job("new", "2", "-1", 0)));
        EXPECT_EQ(stubtest::ReadText(path + ".1.bak"), text);
        const HistoryFile after = ReadHistoryFile(path);
        ASSERT_TRUE(after.loaded);
        ASSERT_EQ(after.jobs.size(), before + 1);
        EXPECT_EQ(after.jobs.back().jobDate, "new");
        // The new file survives the next rewrite as well.
        ASSERT_TRUE(SaveHistory(path, HistoryLayout{}, after.jobs));
        EXPECT_EQ(ReadHistoryFile(path).jobs.size(), before + 1);
        EXPECT_FALSE(std::filesystem::exists(path + ".2.bak"));
    }
}

} // namespace
