#include "platform/core/WorkFiles.h"

#include "platform/core/MountPoints.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"

#include "KilledSaves.h"
#include "TempDir.h"
#include "tests/support/HeldSave.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace killedsaves;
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
        // In a private folder of the program's beside the target, under the target's name.
        EXPECT_EQ(replace.TempPath().rfind(dir.Path() + "/.save~tmp", 0), 0u) << replace.TempPath();
        EXPECT_EQ(GetFileNameFromPath(replace.TempPath()), "land.lcp");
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
    for (int step = 0; step <= 5; ++step) {
        TempDir dir;
        ASSERT_FALSE(WriteSetKilledAt(dir.Path(), "old", -1));
        const bool killed = WriteSetKilledAt(dir.Path(), "new", step);
        EXPECT_EQ(killed, step <= 4) << step;
        FinishInterruptedSaves(dir.Path());
        const std::string state = SetState(dir.Path());
        EXPECT_TRUE(state == "old old old " || state == "new new new ") << "step " << step << ": " << state;
        EXPECT_EQ(state == "new new new ", step >= 1) << step; // once the list is written, the set is new
        EXPECT_EQ(dir.Count(), 3) << step;
    }
}

// What kills left of the program's own temporaries goes, and a running save keeps its own; a
// folder's other files stay whatever their names: a list of moves the program did not write,
// naming files in another folder, is never carried out, and what looks like a set is named once
// in the log.
TEST(FinishInterruptedSaves, TouchesOnlyWhatTheProgramRecordedMaking) {
    namespace fs = std::filesystem;
    TempDir dir, other;
    testing_core::WriteBytes(other / "victim.txt", "keep");
    testing_core::WriteBytes(other / "gone.txt", "stay");
    testing_core::WriteBytes(dir / "project.qnl", "old");
    // As an earlier version wrote its list, older than any save in progress.
    fs::create_directory(dir / ".save~tmpQWERTY");
    testing_core::WriteBytes(dir / ".save~tmpQWERTY/payload", "foreign");
    testing_core::WriteBytes(dir / ".save~tmpQWERTY/commit",
                             "payload\t" + other / "victim.txt" + "\n-\t" + other / "gone.txt" + "\n");
    fs::last_write_time(dir / ".save~tmpQWERTY", fs::file_time_type::clock::now() - std::chrono::minutes(1));
    // As this version writes one, with a secret of its own making.
    const std::string forged = dir / ".save~tmp0a1b2c3d4e5f";
    const std::string secret(32, 'a');
    fs::create_directories(forged + "/files");
    testing_core::WriteBytes(forged + "/owner", secret);
    testing_core::WriteBytes(forged + "/files/payload", "foreign");
    testing_core::WriteBytes(forged + "/commit", "quenlor6 journal " + secret + "\n" +
                                                     std::string("m\0payload\0project.qnl\0", 22));
    // The user's own files named like temporaries.
    testing_core::WriteBytes(dir / "notes~tmp20241215.txt", "the user's");
    testing_core::WriteBytes(dir / "project~tmpabcd1234.qnl", "the user's too");
    fs::create_directory(dir / ".save~tmp-my-backups");
    testing_core::WriteBytes(dir / ".save~tmp-my-backups/project.qnl", "a backup");
    const auto before = Tree(dir.Path()), otherBefore = Tree(other.Path());
    const int notes = Notes();

    KilledAfter([&] {
        FileSetReplacement set(dir.Path());
        testing_core::WriteBytes(set.TempPathFor(dir / "a.txt"), "half");
        FileReplacement replace(dir / "project.qnl");
        testing_core::WriteBytes(replace.TempPath(), "half");
        ::raise(SIGKILL);
    });
    EXPECT_EQ(Tree(dir.Path()).size(), before.size() + 8); // two set folders, their owners, files/ and files
    EXPECT_EQ(Notes(), notes + 2);
    logLines.clear();
    SetWorkFilesLog(Collect);
    FileReplacement running(dir / "other.txt"); // cleans the folder up first
    testing_core::WriteBytes(running.TempPath(), "in progress");
    for (int round = 0; round < 2; ++round)
        FinishInterruptedSaves(dir.Path());
    SetWorkFilesLog(nullptr);
    auto after = Tree(dir.Path());
    const std::string runningSet =
        fs::relative(GetFolder(GetFolder(running.TempPath())), dir.Path()).string();
    std::erase_if(after, [&](const auto& file) { return file.first.rfind(runningSet, 0) == 0; });
    EXPECT_EQ(after, before);
    EXPECT_EQ(Tree(other.Path()), otherBefore);
    EXPECT_EQ(Notes(), notes + 1);
    ASSERT_EQ(logLines.size(), 3u);
    for (const std::string name : {"/.save~tmpQWERTY ", "/.save~tmp0a1b2c3d4e5f ", "/.save~tmp-my-backups "})
        EXPECT_EQ(
            std::count_if(logLines.begin(), logLines.end(),
                          [&](const std::string& line) { return line.find(name) != std::string::npos; }),
            1)
            << name;
    EXPECT_TRUE(running.Commit());
    EXPECT_EQ(testing_core::ReadBytes(dir / "other.txt"), "in progress");
    EXPECT_EQ(Notes(), notes);
}

// A set killed once its list of moves was written is finished only as the program wrote it: a
// set folder swapped for another, a list naming files outside the folder (the set stays, as the
// only copy of its new files), and a target that has become a link or a folder since are left as
// they are.
TEST(FinishInterruptedSaves, FinishesAKilledSetOnlyAsItWasWritten) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& set, const TempDir& dir, const TempDir& outside)> change;
        const char* lcp; // a.lcp afterwards (through a link)
        const char* prj; // a.prj afterwards
        bool setStays;
    };
    const std::vector<Case> cases = {
        {"as written", [](const std::string&, const TempDir&, const TempDir&) {}, "new", "new", false},
        {"set folder swapped",
         [](const std::string& set, const TempDir&, const TempDir& outside) {
             fs::remove_all(set);
             fs::create_directories(set + "/files");
             testing_core::WriteBytes(set + "/files/a.lcp", "foreign");
             testing_core::WriteBytes(set + "/commit", "a.lcp\t" + outside / "victim.txt" + "\n");
         },
         "old", "old", true},
        {"set folder swapped for one whose owner file is a FIFO",
         [](const std::string& set, const TempDir&, const TempDir&) {
             fs::remove_all(set);
             fs::create_directories(set + "/files");
             ASSERT_EQ(::mkfifo((set + "/owner").c_str(), 0600), 0);
         },
         "old", "old", true},
        {"list rewritten to leave the folder",
         [](const std::string& set, const TempDir&, const TempDir& outside) {
             const std::string secret = testing_core::ReadBytes(set + "/owner");
             testing_core::WriteBytes(set + "/commit", "quenlor6 journal " + secret + "\n" +
                                                           std::string("m\0a.lcp\0../", 11) +
                                                           fs::path(outside.Path()).filename().string() +
                                                           std::string("/victim.txt\0m\0a.prj\0", 20) +
                                                           outside / "victim.txt" + std::string(1, '\0'));
         },
         "old", "old", true},
        {"target now a link",
         [](const std::string&, const TempDir& dir, const TempDir& outside) {
             fs::remove(dir / "a.lcp");
             fs::create_symlink(outside / "victim.txt", dir / "a.lcp");
         },
         "keep", "new", false},
        {"target now a folder",
         [](const std::string&, const TempDir& dir, const TempDir&) {
             fs::remove(dir / "a.prj");
             fs::create_directory(dir / "a.prj");
         },
         "new", "", false},
    };
    for (const Case& c : cases) {
        TempDir dir, outside;
        testing_core::WriteBytes(outside / "victim.txt", "keep");
        const int notes = Notes();
        for (int step : {-1, 1})
            KilledAfter([&] {
                killAtStep = step;
                CommitStepHook = KillAt;
                FileSetReplacement set(dir.Path());
                for (const char* name : {"a.lcp", "a.prj"})
                    testing_core::WriteBytes(set.TempPathFor(dir / name), step < 0 ? "old" : "new");
                set.Commit();
            });
        const std::string set = SetFolderIn(dir.Path());
        ASSERT_FALSE(set.empty()) << c.what;
        c.change(set, dir, outside);
        SetWorkFilesLog(Collect);
        FinishInterruptedSaves(dir.Path());
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(testing_core::ReadBytes(outside / "victim.txt"), "keep") << c.what;
        EXPECT_EQ(Tree(outside.Path()).size(), 1u) << c.what;
        EXPECT_EQ(testing_core::ReadBytes(dir / "a.lcp"), c.lcp) << c.what;
        if (*c.prj) {
            EXPECT_EQ(testing_core::ReadBytes(dir / "a.prj"), c.prj) << c.what;
        } else {
            EXPECT_TRUE(fs::is_directory(dir / "a.prj")) << c.what;
        }
        EXPECT_EQ(fs::exists(set), c.setStays) << c.what;
        EXPECT_EQ(Notes(), notes) << c.what;
    }
}

// At start-up every recorded set is settled wherever it is, notes of folders now gone are
// forgotten, and notes a kill cut short are dropped.
TEST(FinishRecordedSaves, SettlesEverySetOfTheRecord) {
    namespace fs = std::filesystem;
    TempDir state, finished, undone, gone;
    SetWorkRecordFolder(state / "record");
    for (const auto& [folder, step] : {std::pair{&finished, 1}, std::pair{&undone, 0}})
        for (int at : {-1, step})
            KilledAfter([&, folder = folder, at = at] {
                killAtStep = at;
                CommitStepHook = KillAt;
                FileSetReplacement set(folder->Path());
                testing_core::WriteBytes(set.TempPathFor(*folder / "a.txt"), at < 0 ? "old" : "new");
                set.Commit();
            });
    KilledAfter([&] {
        FileReplacement replace(gone / "a.txt");
        testing_core::WriteBytes(replace.TempPath(), "half");
        ::raise(SIGKILL);
    });
    fs::remove_all(gone.Path());
    testing_core::WriteBytes(state / "record/0123.new", "quenlor6 work");
    // Three notes and the cut one, besides the lock files of the folders whose commits were killed.
    auto record = Tree(state / "record");
    EXPECT_EQ(std::erase_if(record, [](const auto& file) { return file.first.ends_with(".lock"); }), 2u);
    EXPECT_EQ(record.size(), 4u);

    logLines.clear();
    SetWorkFilesLog(Collect);
    FinishRecordedSaves();
    SetWorkFilesLog(nullptr);
    EXPECT_EQ(Tree(finished.Path()), (std::map<std::string, std::string>{{"a.txt", "new"}}));
    EXPECT_EQ(Tree(undone.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
    // A folder gone from a drive that is there cannot come back: its note goes, said once.
    EXPECT_TRUE(Tree(state / "record").empty());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("Forgotten: a save in " + gone.Path() + " "), std::string::npos)
        << logLines[0];
    SetWorkRecordFolder({});
}

// A kill while a set folder is made (before its owner file is made, before the secret is written
// in it) leaves a folder the clean-up knows as the program's: it goes whole with its note, by the
// folder's next clean-up or by the start.
TEST(FinishInterruptedSaves, AKillBeforeTheSecretIsWrittenLeavesNothing) {
    TempDir state;
    SetWorkRecordFolder(state / "record");
    for (const bool atStart : {false, true})
        for (const bool single : {true, false})
            for (int step = 0; step <= 2; ++step) {
                const std::string what = std::string(atStart ? "start, " : "folder, ") +
                                         (single ? "one file, step " : "set, step ") + std::to_string(step);
                TempDir dir;
                testing_core::WriteBytes(dir / "a.txt", "old");
                KilledAfter([&] {
                    killAtStep = std::min(step, 1);
                    MakeStepHook = KillAt;
                    if (single)
                        FileReplacement replace(dir / "a.txt");
                    else
                        FileSetReplacement set(dir.Path());
                });
                const std::string set = SetFolderIn(dir.Path());
                ASSERT_FALSE(set.empty()) << what;
                ASSERT_EQ(Notes(), 1) << what;
                if (step == 2) { // as a write cut midway leaves it: the secret's first half
                    const auto note = *std::filesystem::directory_iterator(state / "record");
                    const std::string text = testing_core::ReadBytes(note.path().string());
                    const size_t at = text.find('\n', text.find('\n') + 1) + 1;
                    testing_core::WriteBytes(set + "/owner", text.substr(at, 16));
                }
                if (atStart)
                    FinishRecordedSaves();
                else
                    FinishInterruptedSaves(dir.Path());
                EXPECT_EQ(Tree(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}})) << what;
                EXPECT_TRUE(Tree(state / "record").empty()) << what;
            }
    SetWorkRecordFolder({});
}

namespace {

// A mount table of the system's form with the root and the given mount points, and the drive of the
// tests' folders where that is not the root (a tmpfs /tmp): the system's drive of the cases.
void WriteMountTable(const std::string& path, const std::vector<std::string>& points) {
    static const std::string tests = MountPointOf(std::filesystem::temp_directory_path().string());
    std::string text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    if (tests != "/")
        text += "23 22 0:99 / " + tests + " rw - tmpfs tmpfs rw\n";
    int id = 40;
    for (const std::string& point : points) {
        std::string escaped;
        for (const char c : point)
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        text += std::to_string(id++) + " 22 8:17 / " + escaped + " rw,nosuid - vfat /dev/sdb1 rw,uid=1000\n";
    }
    testing_core::WriteBytes(path, text);
}

} // namespace

// A save killed once its list of moves was written, in a folder that is away at the next start (a
// drive not plugged in, a share not mounted), is finished when the folder is back: by a later
// start, or by the next read or save there.
TEST(FinishRecordedSaves, ASetWhoseFolderIsAwayIsFinishedWhenItIsBack) {
    namespace fs = std::filesystem;
    TempDir state, top;
    SetWorkRecordFolder(state / "record");
    const std::string drive = top / "my drive", away = top / "away";
    WriteMountTable(state / "mountinfo", {drive});
    SetMountTable(state / "mountinfo");
    for (const bool byStart : {true, false}) {
        fs::create_directory(drive);
        for (int at : {-1, 1})
            KilledAfter([&] {
                killAtStep = at;
                CommitStepHook = KillAt;
                FileSetReplacement set(drive);
                for (const char* name : {"a.lcp", "a.prj"})
                    testing_core::WriteBytes(set.TempPathFor(drive + "/" + name), at < 0 ? "old" : "new");
                set.Commit();
            });
        fs::rename(drive, away);
        logLines.clear();
        SetWorkFilesLog(Collect);
        FinishRecordedSaves();
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(Notes(), 1) << byStart;
        ASSERT_EQ(logLines.size(), 1u) << byStart;
        EXPECT_NE(logLines[0].find(drive), std::string::npos) << logLines[0];
        fs::rename(away, drive);
        if (byStart)
            FinishRecordedSaves();
        else
            FinishInterruptedSaves(drive);
        EXPECT_EQ(Tree(drive), (std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}}))
            << byStart;
        EXPECT_EQ(Notes(), 0) << byStart;
        fs::remove_all(drive);
    }
    SetMountTable({});
    SetWorkRecordFolder({});
}

// A note is kept only while its folder's drive is away: its mount point missing, or an empty
// folder with nothing mounted on it. On a drive that is there (the mount table lists it, empty or
// not), a note whose folder is gone is dropped, said once in the log; the drive's other files are
// left as they are.
TEST(FinishRecordedSaves, ANoteIsKeptOnlyWhileItsDriveIsAway) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* folder; // under the test's folder; "drive" is a mount point
        std::function<void(const std::string& top)> change;
        bool kept;
        bool listed = true; // the mount table still lists the drive afterwards
    };
    const std::vector<Case> cases = {
        {"drive unplugged, its mount point gone", "drive/work",
         [](const std::string& top) { fs::remove_all(top + "/drive"); }, true},
        {"drive unplugged, its mount point left empty", "drive/work",
         [](const std::string& top) {
             fs::remove_all(top + "/drive");
             fs::create_directory(top + "/drive");
         },
         true, false},
        {"folder deleted from a drive that is there", "drive/work",
         [](const std::string& top) { fs::remove_all(top + "/drive/work"); }, false},
        {"folder deleted from a drive that is there, leaving it empty", "drive/work",
         [](const std::string& top) {
             fs::remove_all(top + "/drive/work");
             fs::remove(top + "/drive/other.txt");
         },
         false},
        {"folder deleted from the system's drive", "work",
         [](const std::string& top) { fs::remove_all(top + "/work"); }, false},
    };
    for (const Case& c : cases) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        WriteMountTable(state / "mountinfo", {top / "drive"});
        SetMountTable(state / "mountinfo");
        const std::string folder = top / c.folder;
        fs::create_directories(folder);
        testing_core::WriteBytes(top / "drive-label", "x");
        testing_core::WriteBytes(top / "drive/other.txt", "the drive's");
        SaveOldThenKilledNew(folder, 2);
        c.change(top.Path());
        if (!c.listed)
            WriteMountTable(state / "mountinfo", {});
        for (int start = 0; start < 2; ++start) {
            logLines.clear();
            SetWorkFilesLog(Collect);
            FinishRecordedSaves();
            SetWorkFilesLog(nullptr);
            EXPECT_EQ(Notes(), c.kept ? 1 : 0) << c.what;
            // Said once in a run, whether kept or dropped.
            ASSERT_EQ(logLines.size(), start == 0 ? 1u : 0u) << c.what;
            if (!logLines.empty()) {
                EXPECT_NE(logLines[0].find(c.kept ? "Kept for later: a save in " + folder + " "
                                                  : "Forgotten: a save in " + folder + " "),
                          std::string::npos)
                    << c.what << ": " << logLines[0];
            }
        }
        if (fs::exists(top / "drive/other.txt")) {
            EXPECT_EQ(testing_core::ReadBytes(top / "drive/other.txt"), "the drive's") << c.what;
        }
    }
    SetMountTable({});
    SetWorkRecordFolder({});
}

// A set killed after its first move is found again wherever its folder is: renamed, and saved
// again there, it is finished before the newer save (or, saved by a program that did not know of
// it, dropped as older than those files); the folder named back at its old path, the next start
// leaves the newer pair whole.
TEST(FinishRecordedSaves, AKilledSaveNeverLandsOverANewerOne) {
    namespace fs = std::filesystem;
    for (const bool sameRecord : {true, false}) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string folder = top / "work", renamed = top / "renamed";
        fs::create_directory(folder);
        SaveOldThenKilledNew(folder, 2);
        ASSERT_EQ(Tree(folder).count("a.lcp"), 1u);
        ASSERT_EQ(testing_core::ReadBytes(folder + "/a.lcp"), "new"); // moved
        ASSERT_EQ(testing_core::ReadBytes(folder + "/a.prj"), "old"); // not yet
        fs::rename(folder, renamed);
        // The newer save, by this program or by one keeping its record elsewhere.
        if (!sameRecord)
            SetWorkRecordFolder(state / "elsewhere");
        {
            FileSetReplacement set(renamed);
            for (const char* name : {"a.lcp", "a.prj"})
                testing_core::WriteBytes(set.TempPathFor(renamed + "/" + name), "newer");
            ASSERT_TRUE(set.Commit());
        }
        SetWorkRecordFolder(state / "record");
        fs::rename(renamed, folder);
        logLines.clear();
        SetWorkFilesLog(Collect);
        FinishRecordedSaves();
        FinishInterruptedSaves(folder);
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(Tree(folder), (std::map<std::string, std::string>{{"a.lcp", "newer"}, {"a.prj", "newer"}}))
            << sameRecord;
        EXPECT_EQ(Notes(), 0) << sameRecord;
        if (sameRecord) {
            EXPECT_TRUE(logLines.empty()) << logLines.front();
        } else {
            ASSERT_EQ(logLines.size(), 1u);
            EXPECT_NE(logLines[0].find("Dropped: a save in " + folder + " "), std::string::npos)
                << logLines[0];
        }
    }
    SetWorkRecordFolder({});
}

// A folder renamed while the program was not running: the next start finds the set beside the
// old name by its secret and finishes it there; a set of another record there is left alone.
TEST(FinishRecordedSaves, AFolderRenamedWhileTheProgramWasNotRunningIsFinishedUnderItsNewName) {
    namespace fs = std::filesystem;
    TempDir state, top;
    SetWorkRecordFolder(state / "record");
    const std::string folder = top / "work", renamed = top / "work (fire 2)";
    fs::create_directory(folder);
    fs::create_directory(top / "other");
    SaveOldThenKilledNew(folder, 2);
    fs::rename(folder, renamed);
    logLines.clear();
    SetWorkFilesLog(Collect);
    FinishRecordedSaves();
    SetWorkFilesLog(nullptr);
    EXPECT_EQ(Tree(renamed), (std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}}));
    EXPECT_EQ(Notes(), 0);
    EXPECT_TRUE(logLines.empty()) << logLines.front();
    EXPECT_TRUE(Tree(top / "other").empty());
    SetWorkRecordFolder({});
}

// A folder replaced by a copy of it (a new inode at the same path, as a FAT or exFAT drive gives
// each time it is plugged in) still finishes its set: by the start or by the folder's clean-up.
TEST(FinishRecordedSaves, AFolderReplacedByACopyStillFinishesItsNote) {
    namespace fs = std::filesystem;
    for (const bool byStart : {true, false}) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string folder = top / "work";
        fs::create_directory(folder);
        SaveOldThenKilledNew(folder, 2);
        struct stat before {};
        ASSERT_EQ(::stat(folder.c_str(), &before), 0);
        fs::copy(folder, top / "copy", fs::copy_options::recursive);
        fs::remove_all(folder);
        fs::rename(top / "copy", folder);
        struct stat after {};
        ASSERT_EQ(::stat(folder.c_str(), &after), 0);
        ASSERT_NE(before.st_ino, after.st_ino);
        if (byStart)
            FinishRecordedSaves();
        else
            FinishInterruptedSaves(folder);
        EXPECT_EQ(Tree(folder), (std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}}))
            << byStart;
        EXPECT_EQ(Notes(), 0) << byStart;
    }
    SetWorkRecordFolder({});
}

// A save whose set holds another's (a project's data zip is saved in the project save's set),
// killed with both made: the outer set's clean-up takes the nested note with it, and the next
// start has nothing left to keep or say.
TEST(FinishRecordedSaves, ANestedSetsNoteGoesWithItsOuterSet) {
    for (const bool folderFirst : {true, false}) {
        TempDir state, dir;
        SetWorkRecordFolder(state / "record");
        testing_core::WriteBytes(dir / "a.qnl", "old");
        KilledAfter([&] {
            FileSetReplacement outer(dir.Path());
            FileReplacement inner(outer.TempPathFor(dir / "a.qzp"));
            testing_core::WriteBytes(inner.TempPath(), "half");
            ::raise(SIGKILL);
        });
        ASSERT_EQ(Notes(), 2);
        logLines.clear();
        SetWorkFilesLog(Collect);
        if (folderFirst)
            FinishInterruptedSaves(dir.Path()); // the next open or save there
        FinishRecordedSaves();
        FinishRecordedSaves();
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(Notes(), 0) << folderFirst;
        EXPECT_TRUE(logLines.empty()) << logLines.front();
        EXPECT_EQ(Tree(dir.Path()), (std::map<std::string, std::string>{{"a.qnl", "old"}}));
    }
    SetWorkRecordFolder({});
}

// A project folder deleted with a save killed in it, whose set held another's: one line says the
// save is forgotten, and the nested note goes with it unsaid.
TEST(FinishRecordedSaves, AGoneFolderWithANestedSaveIsSaidOnce) {
    namespace fs = std::filesystem;
    TempDir state, top;
    SetWorkRecordFolder(state / "record");
    const std::string folder = top / "fire";
    fs::create_directory(folder);
    testing_core::WriteBytes(folder + "/a.qnl", "old");
    KilledAfter([&] {
        FileSetReplacement outer(folder);
        FileReplacement inner(outer.TempPathFor(folder + "/a.qzp"));
        testing_core::WriteBytes(inner.TempPath(), "half");
        ::raise(SIGKILL);
    });
    ASSERT_EQ(Notes(), 2);
    fs::remove_all(folder);
    logLines.clear();
    SetWorkFilesLog(Collect);
    FinishRecordedSaves();
    FinishRecordedSaves();
    SetWorkFilesLog(nullptr);
    EXPECT_EQ(Notes(), 0);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("Forgotten: a save in " + folder + " "), std::string::npos) << logLines[0];
    SetWorkRecordFolder({});
}

// A set save killed after its first move in a folder on a drive, the folder then copied with its
// set folder (as cp -r or a file manager does) and the copy opened, with the drive unplugged or
// not: the copy is finished, and the note waits for the folder the save was cut in, which the
// start finishes whole once the drive is there. Nothing is left as it is.
TEST(FinishRecordedSaves, ACopyFinishedElsewhereLeavesTheNoteToItsOwnFolder) {
    namespace fs = std::filesystem;
    for (const bool unplugged : {true, false}) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string stick = top / "stick", away = top / "away", folder = stick + "/fire",
                          copy = top / "laptop/fire";
        WriteMountTable(state / "mountinfo", {stick});
        SetMountTable(state / "mountinfo");
        fs::create_directories(folder);
        SaveOldThenKilledNew(folder, 2);
        ASSERT_EQ(testing_core::ReadBytes(folder + "/a.lcp"), "new");
        ASSERT_EQ(testing_core::ReadBytes(folder + "/a.prj"), "old");
        fs::create_directories(top / "laptop");
        fs::copy(folder, copy, fs::copy_options::recursive);
        ASSERT_FALSE(SetFolderIn(copy).empty());
        logLines.clear();
        SetWorkFilesLog(Collect);
        if (unplugged) {
            fs::rename(stick, away);
            WriteMountTable(state / "mountinfo", {});
        }
        FinishInterruptedSaves(copy); // the copy opened
        FinishRecordedSaves();
        EXPECT_EQ(Tree(copy), (std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}}))
            << unplugged;
        if (unplugged) {
            EXPECT_EQ(Notes(), 1);
            fs::rename(away, stick);
            WriteMountTable(state / "mountinfo", {stick});
            FinishRecordedSaves();
        }
        FinishInterruptedSaves(folder);
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(Tree(folder), (std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}}))
            << unplugged;
        EXPECT_EQ(Notes(), 0) << unplugged;
        // The copy's finish is said, naming the folder that waits; while away it is kept, said so.
        ASSERT_EQ(logLines.size(), unplugged ? 2u : 1u) << unplugged;
        EXPECT_NE(logLines[0].find("Finished: a save cut short in " + folder + ", in its copy " + copy),
                  std::string::npos)
            << logLines[0];
        if (unplugged) {
            EXPECT_NE(logLines[1].find("Kept for later: a save in " + folder + " "), std::string::npos)
                << logLines[1];
        }
    }
    SetMountTable({});
    SetWorkRecordFolder({});
}

// A set save killed after its first move; before the next start its folder is renamed and another
// folder put under the old name: a new one (opened, too), or a copy of the renamed one with its set
// folder. The start finishes the renamed folder whole, leaves a new folder as it is (a copy is
// finished as well), and says so.
TEST(FinishRecordedSaves, AFolderRenamedWithANewOneUnderItsNameIsFinishedAndSaid) {
    namespace fs = std::filesystem;
    using Tree = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        bool copied;
        bool opened;
        Tree after; // the folder under the old name afterwards
    };
    const std::vector<Case> cases = {
        {"a new folder", false, false, {{"a.lcp", "another"}}},
        {"a new folder, opened", false, true, {{"a.lcp", "another"}}},
        {"a copy", true, false, {{"a.lcp", "new"}, {"a.prj", "new"}}},
    };
    for (const Case& c : cases) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string folder = top / "fire", renamed = top / "fire-v1";
        fs::create_directory(folder);
        SaveOldThenKilledNew(folder, 2);
        fs::rename(folder, renamed);
        if (c.copied) {
            fs::copy(renamed, folder, fs::copy_options::recursive);
        } else {
            fs::create_directory(folder);
            testing_core::WriteBytes(folder + "/a.lcp", "another");
        }
        logLines.clear();
        SetWorkFilesLog(Collect);
        if (c.opened)
            FinishInterruptedSaves(folder);
        EXPECT_EQ(Notes(), 1) << c.what;
        FinishRecordedSaves();
        FinishRecordedSaves();
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(::Tree(renamed), (Tree{{"a.lcp", "new"}, {"a.prj", "new"}})) << c.what;
        EXPECT_EQ(::Tree(folder), c.after) << c.what;
        EXPECT_EQ(Notes(), 0) << c.what;
        ASSERT_EQ(logLines.size(), 1u) << c.what;
        EXPECT_NE(
            logLines[0].find("Finished: a save in " + folder + " that was cut short, in " + renamed + " "),
            std::string::npos)
            << logLines[0];
    }
    SetWorkRecordFolder({});
}

// The look beside an old name never enters a folder the mount table lists (a share that does not
// answer would hang the start): what stands there is left as it is, and the note is forgotten.
TEST(FinishRecordedSaves, TheLookBesideAnOldNameEntersNoOtherDrive) {
    namespace fs = std::filesystem;
    TempDir state, top;
    SetWorkRecordFolder(state / "record");
    const std::string folder = top / "work", share = top / "share";
    fs::create_directory(folder);
    SaveOldThenKilledNew(folder, 2);
    fs::rename(folder, share);
    WriteMountTable(state / "mountinfo", {share});
    SetMountTable(state / "mountinfo");
    const auto before = Tree(share);
    logLines.clear();
    SetWorkFilesLog(Collect);
    FinishRecordedSaves();
    SetWorkFilesLog(nullptr);
    EXPECT_EQ(Tree(share), before);
    EXPECT_EQ(Notes(), 0);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("Forgotten: a save in " + folder + " "), std::string::npos) << logLines[0];
    SetMountTable({});
    SetWorkRecordFolder({});
}

// The record's folder on a drive where it cannot be made is named with the system's reason for the
// folder above it, not the missing folder that leaves.
TEST(WorkRecordProblem, NamesTheRealReasonTheFolderCannotBeMade) {
    const std::string above = "/sys/quenlor6-work-record-test";
    if (::mkdir(above.c_str(), 0700) == 0 || errno == ENOENT) {
        ::rmdir(above.c_str());
        GTEST_SKIP() << "a folder can be made in /sys here";
    }
    const int reason = errno;
    SetWorkRecordFolder(above + "/work-sets");
    const std::string problem = WorkRecordProblem();
    SetWorkRecordFolder({});
    EXPECT_EQ(problem, "The folder that records saves in progress, " + above +
                           "/work-sets, cannot be made: " + SystemErrorText(reason));
}

namespace {

using namespace heldsave;

} // namespace

// Two saves of one set at once: the first held before its last move, the second waits for the
// first to finish its moves and then puts its own set whole; no mix of the two is left.
TEST(FileSetReplacement, ASecondSaveWaitsForTheFirstsMoves) {
    TempDir dir;
    int held[2], goOn[2], waiting[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    const auto save = [&](const std::string& tag, const std::function<void()>& setUp) {
        const pid_t child = ::fork();
        if (child == 0) {
            setUp();
            FileSetReplacement set(dir.Path());
            for (const char* name : {"a.lcp", "a.prj", "a.lcp.aux.xml"})
                testing_core::WriteBytes(set.TempPathFor(dir / name), tag + name);
            ::_exit(set.Commit() ? 0 : 1);
        }
        return child;
    };
    const pid_t first = save("one", [&] {
        ::close(waiting[0]);
        ::close(waiting[1]);
        holdAtStep = 3; // before the third and last move
        heldFd = held[1];
        goOnFd = goOn[0];
        CommitStepHook = HoldAt;
    });
    ASSERT_TRUE(Awaited(held[0]));
    EXPECT_EQ(SetState(dir.Path()), "one one  "); // two moved, one not yet
    const pid_t second = save("two", [&] {
        waitingFd = waiting[1];
        SetCommitWaitHook(SayWaiting);
    });
    ::close(waiting[1]);
    // The second save says it waits (a second that did not would end and close the pipe).
    const bool waited = Awaited(waiting[0]);
    EXPECT_TRUE(waited);
    Signal(goOn[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(SetState(dir.Path()), "two two two ");
    EXPECT_EQ(dir.Count(), 3);
    for (int fd : {held[0], held[1], goOn[0], goOn[1], waiting[0]})
        ::close(fd);
}

namespace {

int noticeFd = -1, cancelFd = -1;

// The notice of the process that waits: its text goes to the test, and the test's byte cancels.
class PipeNotice : public TurnWaitNotice {
public:
    bool Cancelled() override {
        pollfd ready{cancelFd, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }
};

std::unique_ptr<TurnWaitNotice> MakePipeNotice(const std::string& text) {
    EXPECT_EQ(::write(noticeFd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
    return std::make_unique<PipeNotice>();
}

std::string ReadUntilNul(int fd) {
    std::string text;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\0')
        text += c;
    return text;
}

} // namespace

// A save or an open in a folder whose turn another program's commit holds says so, naming the
// file and that another Quenlor6 is saving there, and the user can give the wait up: the save
// writes nothing, the open reads nothing, and the held commit then ends whole.
TEST(FileSetReplacement, AWaitForAnotherSaveSaysSoAndCanBeCancelled) {
    for (const bool saving : {true, false}) {
        TempDir dir;
        int held[2], goOn[2], notice[2], cancel[2];
        for (int* ends : {held, goOn, notice, cancel})
            ASSERT_EQ(::pipe(ends), 0);
        const pid_t first = ::fork();
        if (first == 0) {
            holdAtStep = 3; // before the last move
            heldFd = held[1];
            goOnFd = goOn[0];
            CommitStepHook = HoldAt;
            FileSetReplacement set(dir.Path());
            for (const char* name : {"a.lcp", "a.prj", "a.lcp.aux.xml"})
                testing_core::WriteBytes(set.TempPathFor(dir / name), std::string("one") + name);
            ::_exit(set.Commit() ? 0 : 1);
        }
        ASSERT_TRUE(Awaited(held[0]));
        const pid_t second = ::fork();
        if (second == 0) {
            noticeFd = notice[1];
            cancelFd = cancel[0];
            SetTurnWaitNotice(MakePipeNotice);
            if (!saving)
                ::_exit(FinishInterruptedSaves(dir.Path(), dir / "a.lcp") ? 0 : 3);
            FileSetReplacement set(dir.Path());
            for (const char* name : {"a.lcp", "a.prj", "a.lcp.aux.xml"})
                testing_core::WriteBytes(set.TempPathFor(dir / name), std::string("two") + name);
            const bool committed = set.Commit();
            ::_exit(committed ? 0 : errno == ECANCELED ? 3 : 1);
        }
        ::close(notice[1]);
        const std::string text = ReadUntilNul(notice[0]);
        EXPECT_EQ(text, "Another Quenlor6 is saving files in " + dir.Path() + ".\n" +
                            (saving ? "Saving " : "Opening ") + dir / "a.lcp" +
                            " waits until it has finished.");
        Signal(cancel[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(second, &status, 0), second);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << saving << " " << status;
        Signal(goOn[1]);
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(SetState(dir.Path()), "one one one ") << saving;
        EXPECT_EQ(dir.Count(), 3) << saving;
        for (int fd : {held[0], held[1], goOn[0], goOn[1], notice[0], cancel[0], cancel[1]})
            ::close(fd);
    }
}
