// Readers of user-named files open regular files only, and never wait doing so: a FIFO without a
// writer, a device or a folder is refused at once and named, a missing file gives the system's
// reason.

#include "platform/core/RegularFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using testing_core::TempDir;
using testing_core::WriteBytes;

TEST(RegularFile, OnlyRegularFilesOpenAndNothingWaits) {
    TempDir dir;
    WriteBytes(dir / "grid.asc", "ncols 1\n");
    ASSERT_EQ(::mkfifo((dir / "fifo.asc").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir / "grid.asc").c_str(), (dir / "link.asc").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "fifo.asc").c_str(), (dir / "fifolink.asc").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder.asc").c_str(), 0700), 0);
    // why is the reason expected from each of the three calls below, empty on success. Links are
    // judged by their target, so link.asc opens and fifolink.asc does not; grid.asc/under treats a
    // file as a folder, so the system's own error is expected.
    const struct {
        std::string path;
        bool opens;
        const char* why;
    } cases[] = {
        {dir / "grid.asc", true, ""},
        {dir / "link.asc", true, ""},
        {dir / "fifo.asc", false, "not a regular file"},
        {dir / "fifolink.asc", false, "not a regular file"},
        {dir / "folder.asc", false, "not a regular file"},
        {"/dev/zero", false, "not a regular file"},
        {dir / "missing.asc", false, "No such file or directory"},
        {dir / "grid.asc/under", false, "Not a directory"},
    };
    for (const auto& c : cases) {
        std::string why;
        std::FILE* file = platform::OpenRegularFile(c.path, "rb", &why);
        EXPECT_EQ(file != nullptr, c.opens) << c.path;
        if (file) {
            // Reading the n of "ncols 1" shows that the handle is readable and stands at the first
            // byte, through the link too.
            char first = 0;
            EXPECT_EQ(std::fread(&first, 1, 1, file), 1u);
            EXPECT_EQ(first, 'n');
            std::fclose(file);
        }
        EXPECT_EQ(why, c.why) << c.path;

        // Cleared between the calls, or text left by the previous one could pass for this one's
        // reason.
        why.clear();
        EXPECT_EQ(platform::IsRegularFileToRead(c.path, &why), c.opens) << c.path;
        EXPECT_EQ(why, c.why) << c.path;

        why.clear();
        std::ifstream in;
        platform::OpenRegularStream(in, c.path, std::ios::in | std::ios::binary, &why);
        EXPECT_EQ(in.is_open(), c.opens) << c.path;
        if (c.opens) {
            // getline drops the line ending, so the stored line compares without its "\n".
            std::string line;
            EXPECT_TRUE(std::getline(in, line));
            EXPECT_EQ(line, "ncols 1");
        }
        EXPECT_EQ(why, c.why) << c.path;
    }
    EXPECT_EQ(platform::NotRegularFileText("/a/b.asc"), "/a/b.asc is not a regular file.");
}

TEST(RegularFile, AnUpdateOpenWritesInPlace) {
    TempDir dir;
    WriteBytes(dir / "table.dbf", "abc");
    // rb+ needs an existing file and does not truncate it, so X replaces only the a of abc; wb
    // would leave X alone in the file.
    std::FILE* file = platform::OpenRegularFile(dir / "table.dbf", "rb+");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fputc('X', file), 'X');
    // Closing flushes the buffered byte, so it must come before the file is read back.
    std::fclose(file);
    EXPECT_EQ(testing_core::ReadBytes(dir / "table.dbf"), "Xbc");
}
