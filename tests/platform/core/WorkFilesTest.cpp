#include "platform/core/WorkFiles.h"

#include "platform/core/Paths.h"

#include "TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using testing_core::TempDir;

TEST(ReserveNumberedFile, TakesFirstFreeNumberSkippingFilesAndFolders) {
    TempDir dir;
    testing_core::WriteBytes(dir / "1.qnb", "x");
    std::filesystem::create_directory(dir / "2.qnb");
    testing_core::WriteBytes(dir / "4.qnb", "x");
    testing_core::WriteBytes(dir / "3.jpg", "x"); // another kind does not count

    std::string first = ReserveNumberedFile(dir.Path(), ".qnb");
    EXPECT_EQ(first, dir / "3.qnb");
    EXPECT_TRUE(FileExists(first)); // reserved, so the next call moves on
    EXPECT_EQ(ReserveNumberedFile(dir.Path(), "qnb"), dir / "5.qnb");
    EXPECT_EQ(ReserveNumberedFile(dir.Path(), "jpg"), dir / "1.jpg");
    RemoveFile(first);
    EXPECT_EQ(ReserveNumberedFile(dir.Path(), "qnb"), dir / "3.qnb");
}

TEST(ReserveNumberedFile, WorkFilesAreTheUsersAlone) {
    TempDir dir;
    const mode_t mask = ::umask(0); // even with nothing masked
    const std::string work = ReserveNumberedFile(dir.Path(), "qnb");
    const std::string inputs = ReserveUniqueFile(dir.Path(), "inputs_", "txt", true);
    const std::string shared = ReserveUniqueFile(dir.Path(), "extract_", "part");
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(0, ::stat(work.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    ASSERT_EQ(0, ::stat(inputs.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    // Files that become the user's own (an extracted member renamed into place) keep the usual mode.
    ASSERT_EQ(0, ::stat(shared.c_str(), &info));
    EXPECT_EQ(0666u, info.st_mode & 0777u);
}

TEST(ReserveNumberedFile, FailsInAFolderThatCannotBeWritten) {
    TempDir dir;
    EXPECT_EQ(ReserveNumberedFile(dir / "missing", "qnb"), "");
}

TEST(ReserveNumberedFile, ThreadsNeverShareAName) {
    TempDir dir;
    constexpr int threads = 8, each = 25;
    std::vector<std::vector<std::string>> names(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i)
                names[t].push_back(ReserveNumberedFile(dir.Path(), "tif"));
        });
    for (auto& w : workers)
        w.join();
    std::set<std::string> all;
    for (auto& list : names)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), size_t(threads * each));
    EXPECT_FALSE(all.count(""));
    EXPECT_TRUE(all.count(dir / "1.tif"));
    EXPECT_TRUE(all.count(dir / "200.tif"));
}

TEST(ReserveUniqueFile, CreatesDistinctFilesWithPrefix) {
    TempDir dir;
    std::string a = ReserveUniqueFile(dir.Path(), "tmp", "csv");
    std::string b = ReserveUniqueFile(dir.Path(), "tmp", ".csv");
    EXPECT_NE(a, b);
    EXPECT_TRUE(FileExists(a));
    EXPECT_EQ(GetFileNameFromPath(a).substr(0, 3), "tmp");
    EXPECT_EQ(GetExtension(b), ".csv");
}

TEST(FileReplacement, CommitReplacesAndKeepsPermissions) {
    TempDir dir;
    std::string target = dir / "land.lcp";
    testing_core::WriteBytes(target, "old");
    chmod(target.c_str(), 0640);
    {
        FileReplacement replace(target);
        ASSERT_TRUE(replace.IsReady());
        EXPECT_EQ(GetFolder(replace.TempPath()), dir.Path());
        EXPECT_EQ(GetExtension(replace.TempPath()), ".lcp");
        testing_core::WriteBytes(replace.TempPath(), "new");
        EXPECT_EQ(testing_core::ReadBytes(target), "old");
        EXPECT_TRUE(replace.Commit());
    }
    EXPECT_EQ(testing_core::ReadBytes(target), "new");
    struct stat st {};
    stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Count(), 1);
}

TEST(FileReplacement, WithoutCommitTheOldFileStays) {
    TempDir dir;
    std::string target = dir / "project.qnl";
    testing_core::WriteBytes(target, "old");
    {
        FileReplacement replace(target);
        testing_core::WriteBytes(replace.TempPath(), "half");
    }
    EXPECT_EQ(testing_core::ReadBytes(target), "old");
    EXPECT_EQ(dir.Count(), 1);
}

namespace {

int killAtStep = -1;
void KillAt(int step) {
    if (step == killAtStep)
        ::raise(SIGKILL);
}

// Writes a set of three files (a, b and c) holding tag, in a child killed at the given commit step
// (-1: not killed). True when the child was killed.
bool WriteSetKilledAt(const std::string& folder, const std::string& tag, int step) {
    const pid_t child = ::fork();
    if (child == 0) {
        killAtStep = step;
        CommitStepHook = KillAt;
        FileSetReplacement set(folder);
        for (const char* name : {"a.lcp", "a.prj", "a.lcp.aux.xml"})
            testing_core::WriteBytes(set.TempPathFor(folder + "/" + name), tag + name);
        ::_exit(set.Commit() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

std::string SetState(const std::string& folder) {
    std::string state;
    for (const char* name : {"a.lcp", "a.prj", "a.lcp.aux.xml"}) {
        const std::string bytes = testing_core::ReadBytes(folder + "/" + name);
        state += bytes.substr(0, 3) + " ";
    }
    return state;
}

} // namespace

// A kill at any step of a commit leaves, once the folder is cleaned up (the next save there, an
// open, the program's start), the whole old set or the whole new one, and no temporaries.
TEST(FileSetReplacement, AKillAtAnyStepLeavesTheOldSetOrTheNewOne) {
    for (int step = 0; step <= 4; ++step) {
        TempDir dir;
        ASSERT_FALSE(WriteSetKilledAt(dir.Path(), "old", -1));
        const bool killed = WriteSetKilledAt(dir.Path(), "new", step);
        EXPECT_EQ(killed, step <= 3) << step;
        FinishInterruptedSaves(dir.Path());
        const std::string state = SetState(dir.Path());
        EXPECT_TRUE(state == "old old old " || state == "new new new ") << "step " << step << ": " << state;
        EXPECT_EQ(state == "new new new ", step >= 1) << step; // once the list is written, the set is new
        EXPECT_EQ(dir.Count(), 3) << step;
    }
}

// Temporaries a kill left are removed; those of a save still running stay.
TEST(FinishInterruptedSaves, RemovesWhatAKillLeftButNotWhatASaveHolds) {
    TempDir dir;
    FileReplacement running(dir / "other.txt");
    FileSetReplacement runningSet(dir.Path());
    testing_core::WriteBytes(runningSet.TempPathFor(dir / "set.txt"), "in progress");
    testing_core::WriteBytes(dir / "project.qnl", "old");
    testing_core::WriteBytes(dir / "project~tmpabcd1234.qnl", "left by a kill");
    testing_core::WriteBytes(dir / "notes~tmp.txt", "the user's");
    std::filesystem::create_directory(dir / ".save~tmpQWERTY");
    testing_core::WriteBytes(dir / ".save~tmpQWERTY/project.qnl", "half");
    std::filesystem::last_write_time(dir / ".save~tmpQWERTY",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    FinishInterruptedSaves(dir.Path());
    EXPECT_FALSE(std::filesystem::exists(dir / "project~tmpabcd1234.qnl"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".save~tmpQWERTY"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes~tmp.txt"));
    EXPECT_TRUE(std::filesystem::exists(running.TempPath()));
    EXPECT_EQ(testing_core::ReadBytes(dir / "project.qnl"), "old");
    EXPECT_TRUE(runningSet.Commit());
    EXPECT_EQ(testing_core::ReadBytes(dir / "set.txt"), "in progress");
}
