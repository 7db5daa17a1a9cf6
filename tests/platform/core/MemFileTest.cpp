/*
 * Exercises a byte buffer that behaves like a file: writes and reads share one position, seeking
 * moves it, and the contents can be cut, detached or exchanged with a disk file. The first test is
 * a single sequence in which each expected length and position follows from the steps before it,
 * so its lines cannot be reordered. The second covers growth over many small writes, the round
 * trip through disk, a failed load and an empty buffer.
 */
#include "platform/core/MemFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(MemFile, WritesReadsAndSeeks) {
    MemFile file("Run Log", 4);
    EXPECT_EQ(file.GetFilePath(), "Run Log");
    file.Write("Quenlor6 run\r\n");
    file.Write("abc", 3);
    // 14 bytes from the first write, line end included, plus 3 from the second.
    EXPECT_EQ(file.GetLength(), 17u);
    EXPECT_EQ(file.GetPosition(), 17u);
    EXPECT_EQ(file.GetText(), "Quenlor6 run\r\nabc");

    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u); // at the end
    EXPECT_EQ(file.Seek(-3, MemFile::SeekFrom::End), 14);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // A seek to before the start returns -1 and leaves the position where it was.
    EXPECT_EQ(file.Seek(-100, MemFile::SeekFrom::Current), -1);
    EXPECT_EQ(file.GetPosition(), 17u);

    // Overwrite in the middle, then write past the end: the gap reads as zeros.
    file.Seek(0, MemFile::SeekFrom::Begin);
    file.Write("q");
    // The end is at 17, so the position becomes 19. Writing "z" there makes the length 20, with
    // bytes 17 and 18 as the gap.
    EXPECT_EQ(file.Seek(2, MemFile::SeekFrom::End), 19);
    file.Write("z");
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(file.GetText(), std::string("quenlor6 run\r\nabc\0\0z", 20));

    file.SetLength(3);
    EXPECT_EQ(file.GetText(), "que");
    std::vector<uint8_t> bytes = file.Detach();
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetFilePath(), "Run Log");
}

TEST(MemFile, GrowsToLargeSizesAndRoundTripsThroughDisk) {
    MemFile file("Spot Fire List", 1 << 20);
    std::string line = "123456789\r\n";
    for (int i = 0; i < 200000; ++i)
        file.Write(line);
    // 200000 lines of 11 bytes make 2200000, more than twice the 1 << 20 given to the constructor.
    EXPECT_EQ(file.GetLength(), 200000u * line.size());

    testing_core::TempDir dir;
    ASSERT_TRUE(file.SaveToFile(dir / "log.txt"));
    MemFile copy;
    ASSERT_TRUE(copy.LoadFromFile(dir / "log.txt"));
    EXPECT_EQ(copy.GetText(), file.GetText());
    EXPECT_FALSE(copy.LoadFromFile(dir / "missing.txt"));
    EXPECT_EQ(copy.GetLength(), file.GetLength()); // unchanged after a failed load

    MemFile empty;
    ASSERT_TRUE(empty.SaveToFile(dir / "empty.txt"));
    EXPECT_EQ(testing_core::ReadBytes(dir / "empty.txt"), "");
}
