/*
 * Checks line reading and CRLF writing against exact text and bytes. The reading tests feed
 * in-memory text or files with mixed line ends and compare the resulting lines. The writing tests
 * go through Open, writes and Commit, then read the target back raw. In ReplaceOnCommit mode they
 * also count folder entries, so a leftover working file would show up.
 */
#include "platform/core/TextLines.h"

#include "TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace platform;
using testing_core::ReadBytes;
using testing_core::TempDir;
using testing_core::WriteBytes;

namespace {
std::vector<std::string> Pieces(const std::string& text, size_t maxChars) {
    LineReader reader;
    reader.OpenText(text);
    std::vector<std::string> pieces;
    std::string line;
    while (reader.ReadLine(line, maxChars))
        pieces.push_back(line);
    // The loop stops at the first failed read, which must mean the end of the text.
    EXPECT_TRUE(reader.AtEnd());
    return pieces;
}
} // namespace

TEST(LineReader, ReadsInPiecesLikeFgets) {
    using V = std::vector<std::string>;
    // The line end counts towards the limit; CRLF counts once.
    EXPECT_EQ(Pieces("abc\r\ndefgh\nhi", 4), (V{"abc", "defg", "h", "hi"}));
    // "abcd" uses up the limit of 4, so the next call finds only the line end and returns an empty
    // piece.
    EXPECT_EQ(Pieces("abcd\n", 4), (V{"abcd", ""})); // a full piece leaves the line end for the next
    EXPECT_EQ(Pieces("abcdefghij\r\n", 4), (V{"abcd", "efgh", "ij"}));
    // The CR after "x" is the last character; it ends that line without adding an empty one.
    EXPECT_EQ(Pieces("\n\r\nx\r", 4), (V{"", "", "x"}));
    EXPECT_EQ(Pieces("", 4), V{});
    EXPECT_EQ(Pieces("a\rb\n", 10), (V{"a", "b"})); // a lone CR ends a line, as the engines end it
}

TEST(LineReader, ReadsFilesWithWholeLinesAndReportsTheEnd) {
    TempDir dir;
    std::string longLine(200000, 'z'); // spans several read buffers
    WriteBytes(dir / "a.txt", "first\r\n" + longLine + "\nlast");
    LineReader reader(dir / "a.txt");
    ASSERT_TRUE(reader.IsOpen());
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, longLine);
    // "last" is still unread here.
    EXPECT_FALSE(reader.AtEnd());
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.Failed());

    LineReader missing;
    EXPECT_FALSE(missing.Open(dir / "none.txt"));
    EXPECT_FALSE(missing.ReadLine(line));
}

TEST(ReadAllLines, AcceptsLfAndCrlf) {
    TempDir dir;
    // One file ends with a line end and the other does not, yet both must give the same four
    // lines: a final line end adds no empty line.
    WriteBytes(dir / "lf.txt", "a\nb\n\nc\n");
    WriteBytes(dir / "crlf.txt", "a\r\nb\r\n\r\nc");
    auto lf = ReadAllLines(dir / "lf.txt");
    auto crlf = ReadAllLines(dir / "crlf.txt");
    ASSERT_TRUE(lf && crlf);
    EXPECT_EQ(*lf, (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(*crlf, *lf);
    EXPECT_FALSE(ReadAllLines(dir / "none.txt").has_value());
    EXPECT_FALSE(ReadAllLines(dir.Path()).has_value()); // a folder cannot be read
}

TEST(CrlfWriter, WritesCrlfLineEnds) {
    TempDir dir;
    CrlfWriter writer;
    ASSERT_TRUE(writer.Open(dir / "out.wxs"));
    writer.WriteLine("RAWS_UNITS: English");
    writer.Printf("%d %.1f\n", 2024, 0.5);
    writer.Write("already\r\nsplit\n");
    // This CR and the LF that opens the next call form one line end, so the writer has to remember
    // the CR between calls.
    writer.Write("across\r");
    writer.Write("\ncalls");
    writer.WriteLine();
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(dir / "out.wxs"),
              "RAWS_UNITS: English\r\n2024 0.5\r\nalready\r\nsplit\r\nacross\r\ncalls\r\n");
}

TEST(CrlfWriter, ReportsWriteFailures) {
    CrlfWriter writer;
    // On Linux this device opens normally but fails writes with a no-space error, so the failure
    // must surface by Commit.
    ASSERT_TRUE(writer.Open("/dev/full"));
    writer.WriteLine("no room");
    EXPECT_FALSE(writer.Commit());
    TempDir dir;
    EXPECT_FALSE(writer.Open(dir / "missing/out.txt"));
    EXPECT_FALSE(writer.Open(dir / "missing/out.txt", CrlfWriter::Mode::ReplaceOnCommit));
}

TEST(CrlfWriter, ReplaceOnCommitKeepsTheOldFileUntilEverythingIsWritten) {
    TempDir dir;
    std::string target = dir / "Quenlor6.cfg";
    WriteBytes(target, "old contents\r\n");
    {
        CrlfWriter writer;
        ASSERT_TRUE(writer.Open(target, CrlfWriter::Mode::ReplaceOnCommit));
        writer.WriteLine("new");
        // Even flushed text must not reach the target before Commit.
        writer.Flush();
        EXPECT_EQ(ReadBytes(target), "old contents\r\n");
        // Leaving without Commit (an error in the caller) keeps the old file.
    }
    EXPECT_EQ(ReadBytes(target), "old contents\r\n");
    // Only the target remains, so the abandoned writer left nothing behind.
    EXPECT_EQ(dir.Count(), 1);

    CrlfWriter writer;
    ASSERT_TRUE(writer.Open(target, CrlfWriter::Mode::ReplaceOnCommit));
    writer.WriteLine("new");
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    EXPECT_EQ(dir.Count(), 1);
}

TEST(CrlfWriter, ReplaceOnCommitSurvivesAFullDisk) {
    TempDir dir;
    std::string target = dir / "project.qnl";
    WriteBytes(target, "old contents\r\n");
    // A file-size limit makes the writes fail the way a full disk does.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit limit = oldLimit;
    // Only the soft limit drops; the hard limit stays, so the old value can be restored.
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Starts as true so that a failed Open also fails the test.
    bool committed = true;
    {
        CrlfWriter writer;
        if (writer.Open(target, CrlfWriter::Mode::ReplaceOnCommit)) {
            // With CRLF ends this comes to 20890 bytes, well over the 4096 limit.
            for (int i = 0; i < 2000; ++i)
                writer.Printf("line %d\n", i);
            committed = writer.Commit();
        }
    }
    // The limit and the signal handler are process-wide, so both go back before the checks and
    // later tests run.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(committed);
    EXPECT_EQ(ReadBytes(target), "old contents\r\n");
    EXPECT_EQ(dir.Count(), 1);
}
