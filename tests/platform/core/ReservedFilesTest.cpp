#include "platform/core/ReservedFiles.h"

#include "platform/core/Paths.h"

#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace platform;
using testing_core::TempDir;

// Numbers held by others are skipped, numbers given back are used first (lowest first), and one
// another program takes meanwhile is skipped too; names of another kind or folder do not count.
TEST(ReserveNumberedFileInSeries, TakesTheFirstFreeNumberAndReusesThoseGivenBack) {
    TempDir dir;
    testing_core::WriteBytes(dir / "1.qnb", "another program's");
    std::filesystem::create_directory(dir / "2.qnb");
    testing_core::WriteBytes(dir / "1.jpg", "x");

    std::vector<std::string> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(ReserveNumberedFileInSeries(dir.Path(), i % 2 ? "qnb" : ".qnb"));
    EXPECT_EQ(made, (std::vector<std::string>{dir / "3.qnb", dir / "4.qnb", dir / "5.qnb", dir / "6.qnb",
                                              dir / "7.qnb"}));
    for (const std::string& path : made)
        EXPECT_TRUE(FileExists(path)) << path;
    struct stat info {};
    ASSERT_EQ(0, ::stat(made[0].c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);

    ReleaseNumberedFile(made[3]); // 6
    ReleaseNumberedFile(made[1]); // 4
    ReleaseNumberedFile(made[2]); // 5
    EXPECT_FALSE(FileExists(made[1]));
    testing_core::WriteBytes(dir / "5.qnb", "taken by another program meanwhile");
    EXPECT_EQ(ReserveNumberedFileInSeries(dir.Path(), "qnb"), dir / "4.qnb");
    EXPECT_EQ(ReserveNumberedFileInSeries(dir.Path(), "qnb"), dir / "6.qnb");
    EXPECT_EQ(ReserveNumberedFileInSeries(dir.Path(), "qnb"), dir / "8.qnb");
    EXPECT_EQ(testing_core::ReadBytes(dir / "5.qnb"), "taken by another program meanwhile");
    EXPECT_EQ(ReserveNumberedFileInSeries(dir.Path(), "jpg"), dir / "2.jpg");

    TempDir other;
    EXPECT_EQ(ReserveNumberedFileInSeries(other.Path(), "qnb"), other / "1.qnb");
    EXPECT_EQ(ReserveNumberedFileInSeries(dir / "missing", "qnb"), "");
}

// Many files of one series cost one create each beside the names others hold: not a try of every
// name the series already has.
TEST(ReserveNumberedFileInSeries, ManyFilesTryEachTakenNameOnce) {
    TempDir dir;
    for (const char* foreign : {"1.qnb", "2.qnb", "40.qnb"})
        testing_core::WriteBytes(dir / foreign, "another program's");
    const long before = NumberedNamesFoundTaken();
    std::vector<std::string> made;
    for (int i = 0; i < 300; ++i)
        made.push_back(ReserveNumberedFileInSeries(dir.Path(), "qnb"));
    // Given back and made again, in a series that has moved far past them.
    for (int i = 0; i < 300; i += 3)
        ReleaseNumberedFile(made[static_cast<size_t>(i)]);
    for (int i = 0; i < 300; i += 3)
        EXPECT_EQ(ReserveNumberedFileInSeries(dir.Path(), "qnb"), made[static_cast<size_t>(i)]);
    EXPECT_EQ(NumberedNamesFoundTaken() - before, 3);
    EXPECT_EQ(made.back(), dir / "303.qnb");
    EXPECT_EQ(dir.Count(), 303);
}

TEST(ReserveNumberedFileInSeries, ThreadsNeverShareAName) {
    TempDir dir;
    constexpr int threads = 8, each = 40;
    std::vector<std::vector<std::string>> names(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                names[t].push_back(ReserveNumberedFileInSeries(dir.Path(), "qnb"));
                if (i % 4 == 3) { // give one back now and then: another thread takes it
                    ReleaseNumberedFile(names[t][static_cast<size_t>(i - 1)]);
                    names[t][static_cast<size_t>(i - 1)] = ReserveNumberedFileInSeries(dir.Path(), "qnb");
                }
            }
        });
    for (auto& w : workers)
        w.join();
    std::set<std::string> all;
    for (auto& list : names)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), size_t(threads * each));
    EXPECT_FALSE(all.count(""));
    EXPECT_EQ(dir.Count(), threads * each);
    EXPECT_TRUE(all.count(dir / "320.qnb"));
}
