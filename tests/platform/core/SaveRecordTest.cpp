#include "platform/core/WorkFiles.h"

#include "platform/core/MountPoints.h"
#include "platform/core/Paths.h"

#include "KilledSaves.h"
#include "TempDir.h"
#include "tests/support/PermissionsObeyed.h"
#include "tests/support/SmallDisk.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The start-up clean-up of the record of saves (and the open's) where drives come and go and what
// it reads cannot always be read.

using namespace platform;
using namespace killedsaves;
using testing_core::TempDir;

namespace {

const std::map<std::string, std::string> savedWhole{{"a.lcp", "new"}, {"a.prj", "new"}};

std::string LogText() {
    std::string text;
    for (const std::string& line : logLines)
        text += line + "\n";
    return text.empty() ? "nothing" : text;
}

// Runs work in a child with mounts of its own, a memory file system standing for drive A at
// mountPoint (which must exist). The text work gives back lists what was not as expected ("skip: "
// and the reason when it could not be tried here); empty, with why set, when no such mounts can be
// had here at all.
std::optional<std::string> OnDriveA(const std::string& mountPoint, const std::function<std::string()>& work,
                                    std::string& why) {
    return smalldisk::OnSmallDisk(mountPoint, 4096, work, why);
}

std::string Text(const std::map<std::string, std::string>& tree) {
    std::string text;
    for (const auto& [name, bytes] : tree)
        text += name + "=" + bytes + " ";
    return text;
}

// Output of a shell command, its last line ending dropped; empty when it failed.
std::string Shell(const std::string& command) {
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[512];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    if (::pclose(pipe) != 0)
        return {};
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out.empty() ? std::string("ok") : out;
}

} // namespace

// A save killed between its moves on drive A, then another drive mounted at A's mount point (a user
// swapping USB sticks): the starts (and opens) meanwhile keep the note, whatever B holds, and leave
// B's files as they are; once A is back the next start finishes A's pair.
TEST(FinishRecordedSaves, ANoteWaitsForItsOwnDriveWhateverIsMountedInItsPlace) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool folderOnB; // B holds a folder of the same name
        bool opened;    // a project is opened from it meanwhile
    };
    const std::vector<Case> cases = {
        {"an empty drive", false, false},
        {"a drive with a folder of that name", true, false},
        {"a drive with a folder of that name, opened", true, true},
    };
    for (const Case& c : cases) {
        TempDir state, top;
        const std::string drive = top / "stick", fire = drive + "/fire";
        fs::create_directory(drive);
        std::string why;
        const auto answer = OnDriveA(
            drive,
            [&]() -> std::string {
                // Two memory drives are told apart only by the ids their file systems give.
                if (DriveIdentity(drive).empty())
                    return "skip: a memory file system has no id on this kernel";
                SetWorkRecordFolder(state / "record");
                fs::create_directory(fire);
                SaveOldThenKilledNew(fire, 2);
                if (::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1024k") != 0)
                    return "skip: no second memory file system: " + std::string(std::strerror(errno));
                if (c.folderOnB) {
                    fs::create_directory(fire);
                    testing_core::WriteBytes(fire + "/a.lcp", "B's");
                }
                const auto onB = Tree(drive);
                std::string wrong;
                logLines.clear();
                SetWorkFilesLog(Collect);
                if (c.opened)
                    FinishInterruptedSaves(fire);
                FinishRecordedSaves();
                FinishRecordedSaves();
                SetWorkFilesLog(nullptr);
                if (Notes() != 1)
                    wrong += "B's start spent the note; ";
                if (Tree(drive) != onB)
                    wrong += "B changed: " + Text(Tree(drive)) + "; ";
                if (logLines.size() != 1 || LinesWith({"Kept for later: a save in " + fire + " ",
                                                       "another drive is mounted in its place"}) != 1)
                    wrong += "log: " + (logLines.empty() ? std::string("nothing") : logLines.front()) + "; ";
                if (::umount2(drive.c_str(), 0) != 0)
                    return wrong + "B not unmounted: " + std::strerror(errno);
                FinishRecordedSaves();
                if (Tree(fire) != std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}})
                    wrong += "A's folder once back: " + Text(Tree(fire)) + "; ";
                if (Notes() != 0)
                    wrong += "the note stayed once A was back; ";
                SetWorkRecordFolder({});
                return wrong;
            },
            why);
        if (!answer)
            GTEST_SKIP() << why;
        if (answer->rfind("skip: ", 0) == 0)
            GTEST_SKIP() << *answer;
        EXPECT_EQ(*answer, "") << c.what;
    }
}

// Two sticks in one port get one device number: drive B, an ext4 image on the loop device drive A's
// image was on, is told from A by its own identity, and keeps A's note until A is back.
TEST(FinishRecordedSaves, ADriveOnTheSameDeviceNumberIsToldByItsOwnIdentity) {
    namespace fs = std::filesystem;
    TempDir state, top;
    const std::string drive = top / "stick", fire = drive + "/fire";
    const std::string imageA = top / "a.img", imageB = top / "b.img";
    fs::create_directory(drive);
    for (const std::string& image : {imageA, imageB})
        if (Shell("truncate -s 8M " + image + " && mkfs.ext4 -q -F " + image).empty())
            GTEST_SKIP() << "no ext4 image can be made here (mkfs.ext4)";
    std::string why;
    const auto answer = OnDriveA(
        drive,
        [&]() -> std::string {
            const std::string loop = Shell("losetup --find --show " + imageA);
            if (loop.rfind("/dev/loop", 0) != 0)
                return "skip: no loop device here";
            const auto plug = [&](const std::string& image) {
                return Shell("losetup " + loop + " " + image) == "ok" &&
                       ::mount(loop.c_str(), drive.c_str(), "ext4", 0, nullptr) == 0;
            };
            const auto unplug = [&] {
                ::umount2(drive.c_str(), 0);
                Shell("losetup -d " + loop);
            };
            if (::mount(loop.c_str(), drive.c_str(), "ext4", 0, nullptr) != 0) {
                Shell("losetup -d " + loop);
                return "skip: the loop device cannot be mounted: " + std::string(std::strerror(errno));
            }
            struct stat onA {};
            ::stat(drive.c_str(), &onA);
            SetWorkRecordFolder(state / "record");
            fs::create_directory(fire);
            SaveOldThenKilledNew(fire, 2);
            unplug();
            if (!plug(imageB)) {
                unplug();
                return "skip: the loop device was taken meanwhile";
            }
            struct stat onB {};
            ::stat(drive.c_str(), &onB);
            std::string wrong;
            if (onA.st_dev != onB.st_dev)
                wrong += "the two drives have two device numbers; ";
            logLines.clear();
            SetWorkFilesLog(Collect);
            FinishRecordedSaves();
            SetWorkFilesLog(nullptr);
            if (Notes() != 1)
                wrong += "B's start spent the note; ";
            if (LinesWith({"Kept for later: a save in " + fire + " ", "another drive"}) != 1)
                wrong += "log: " + (logLines.empty() ? std::string("nothing") : logLines.front()) + "; ";
            unplug();
            if (!plug(imageA)) {
                unplug();
                return wrong + "A could not be plugged back";
            }
            FinishRecordedSaves();
            if (Tree(fire) != std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}})
                wrong += "A's folder once back: " + Text(Tree(fire)) + "; ";
            if (Notes() != 0)
                wrong += "the note stayed once A was back; ";
            unplug();
            SetWorkRecordFolder({});
            return wrong;
        },
        why);
    if (!answer)
        GTEST_SKIP() << why;
    if (answer->rfind("skip: ", 0) == 0)
        GTEST_SKIP() << *answer;
    EXPECT_EQ(*answer, "");
}

// Notes of the versions before memory drives' and drive identities, and lists of moves without an
// end mark, are still read, and finish their saves.
TEST(FinishRecordedSaves, NotesOfTheVersionBeforeAreStillRead) {
    namespace fs = std::filesystem;
    for (const int version : {4, 3}) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string fire = top / "fire";
        fs::create_directory(fire);
        SaveOldThenKilledNew(fire, 2);
        for (const auto& entry : fs::directory_iterator(state / "record")) {
            if (entry.path().extension() != ".set")
                continue;
            // Version 5 adds the memory drive's line before the folder's, version 4 the drive's
            // before that.
            std::string text = testing_core::ReadBytes(entry.path().string());
            ASSERT_EQ(text.rfind("quenlor6 work set 5\n", 0), 0u) << text;
            text.replace(0, 19, "quenlor6 work set " + std::to_string(version));
            const size_t folder = text.rfind('\n');
            size_t from = folder;
            for (int drop = version; drop < 5; ++drop)
                from = text.rfind('\n', from - 1);
            text.erase(from, folder - from);
            testing_core::WriteBytes(entry.path().string(), text);
        }
        // Their lists of moves have no end mark.
        const std::string list = SetFolderIn(fire) + "/commit";
        std::string text = testing_core::ReadBytes(list);
        ASSERT_EQ(text.rfind("quenlor6 journal 2 ", 0), 0u);
        ASSERT_EQ(text.substr(text.size() - 2), std::string("e\0", 2));
        text.erase(text.size() - 2).erase(17, 2);
        testing_core::WriteBytes(list, text);
        FinishRecordedSaves();
        EXPECT_EQ(Tree(fire), (std::map<std::string, std::string>{{"a.lcp", "new"}, {"a.prj", "new"}}))
            << version;
        EXPECT_EQ(Notes(), 0) << version;
        SetWorkRecordFolder({});
    }
}

// A look beside the old name cut by its bound proves nothing: the copy standing at the old path is
// finished, but the note waits (said once) for the renamed folder, finished by a start whose look
// ends.
TEST(FinishRecordedSaves, ALookCutByItsBoundKeepsTheNote) {
    namespace fs = std::filesystem;
    TempDir state, top;
    SetWorkRecordFolder(state / "record");
    const std::string folder = top / "fire", renamed = top / "fire-v1";
    fs::create_directory(folder);
    for (int i = 0; i < 20; ++i)
        fs::create_directory(top / ("other" + std::to_string(i)));
    SaveOldThenKilledNew(folder, 2);
    fs::rename(folder, renamed);
    fs::copy(renamed, folder, fs::copy_options::recursive);
    const std::map<std::string, std::string> whole{{"a.lcp", "new"}, {"a.prj", "new"}};
    logLines.clear();
    SetWorkFilesLog(Collect);
    SetBesideSearchTime(std::chrono::milliseconds(0));
    FinishRecordedSaves();
    FinishRecordedSaves();
    SetBesideSearchTime(std::chrono::milliseconds(1000));
    SetWorkFilesLog(nullptr);
    EXPECT_EQ(Tree(folder), whole);
    EXPECT_EQ(Notes(), 1);
    EXPECT_EQ(LinesWith({"Kept for later: a save in " + folder + " ", "not all searched"}), 1u)
        << (logLines.empty() ? "" : logLines.front());
    FinishRecordedSaves();
    EXPECT_EQ(Tree(renamed), whole);
    EXPECT_EQ(Notes(), 0);
    SetWorkRecordFolder({});
}

// A start or an open while the drive is read-only can neither put the new files in place nor
// remove the set: the note stays, said once with the folder and the reason, and the first start
// once the drive is writable finishes the save.
TEST(FinishRecordedSaves, AReadOnlyDriveKeepsTheNoteAndSaysWhy) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        int step; // the commit step the save was killed at
        bool byStart;
        std::map<std::string, std::string> after;
    };
    const std::map<std::string, std::string> old{{"a.lcp", "old"}, {"a.prj", "old"}},
        fresh{{"a.lcp", "new"}, {"a.prj", "new"}};
    const std::vector<Case> cases = {
        {"killed between its moves, at the start", 2, true, fresh},
        {"killed between its moves, at an open", 2, false, fresh},
        {"killed before its moves, at the start", 0, true, old},
        {"killed before its moves, at an open", 0, false, old},
    };
    for (const Case& c : cases) {
        TempDir state, top;
        const std::string drive = top / "stick", fire = drive + "/fire";
        fs::create_directory(drive);
        std::string why;
        const auto answer = OnDriveA(
            drive,
            [&]() -> std::string {
                SetWorkRecordFolder(state / "record");
                fs::create_directory(fire);
                SaveOldThenKilledNew(fire, c.step);
                const auto before = Tree(fire);
                if (::mount(nullptr, drive.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                    return "skip: no read-only remount: " + std::string(std::strerror(errno));
                std::string wrong;
                logLines.clear();
                SetWorkFilesLog(Collect);
                for (int again = 0; again < 2; ++again)
                    if (c.byStart)
                        FinishRecordedSaves();
                    else
                        FinishInterruptedSaves(fire);
                SetWorkFilesLog(nullptr);
                if (Notes() != 1)
                    wrong += "the note was spent; ";
                if (Tree(fire) != before)
                    wrong += "the folder changed: " + Text(Tree(fire)) + "; ";
                if (logLines.size() != 1 ||
                    LinesWith({"Kept for later: a save in " + fire + " ", "Read-only file system"}) != 1)
                    wrong += "log: " + (logLines.empty() ? std::string("nothing") : logLines.front()) + "; ";
                if (::mount(nullptr, drive.c_str(), nullptr, MS_REMOUNT, nullptr) != 0)
                    return wrong + "no writable remount: " + std::strerror(errno);
                FinishRecordedSaves();
                if (Tree(fire) != c.after)
                    wrong += "once writable: " + Text(Tree(fire)) + "; ";
                if (Notes() != 0)
                    wrong += "the note stayed once the drive was writable; ";
                SetWorkRecordFolder({});
                return wrong;
            },
            why);
        if (!answer)
            GTEST_SKIP() << why;
        if (answer->rfind("skip: ", 0) == 0)
            GTEST_SKIP() << *answer;
        EXPECT_EQ(*answer, "") << c.what;
    }
}

// The start-up clean-up finished behind the main window: every new file is in place when it
// returns, an open in one of the folders meanwhile finds the pair whole, and once the background
// part is done no set and no note is left.
TEST(FinishRecordedSaves, FinishedBehindTheWindowEveryPairIsWholeFromTheStart) {
    namespace fs = std::filesystem;
    TempDir state, top;
    SetWorkRecordFolder(state / "record");
    std::vector<std::string> folders;
    for (int i = 0; i < 20; ++i) {
        folders.push_back(top / ("fire" + std::to_string(i)));
        fs::create_directory(folders.back());
        SaveOldThenKilledNew(folders.back(), 2);
    }
    FinishRecordedSaves(true);
    const std::map<std::string, std::string> whole{{"a.lcp", "new"}, {"a.prj", "new"}};
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i % 2 == 0)
            FinishInterruptedSaves(folders[i]);
        EXPECT_EQ(testing_core::ReadBytes(folders[i] + "/a.lcp"), "new") << folders[i];
        EXPECT_EQ(testing_core::ReadBytes(folders[i] + "/a.prj"), "new") << folders[i];
    }
    WaitForRecordedSaves();
    for (const std::string& folder : folders)
        EXPECT_EQ(Tree(folder), whole) << folder;
    EXPECT_EQ(Notes(), 0);
    SetWorkRecordFolder({});
}

// A save killed after its first move whose list of moves the next start or open cannot read (a
// permission, damage that cut it short) keeps its set, which holds the only copy of its other new
// file, and its note, said once with the reason; it is finished once the list can be read. A list
// read whole that this program did not write leaves the set where it is, as its line says.
TEST(FinishRecordedSaves, AListOfMovesThatCannotBeReadKeepsItsSetAndNote) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& list)> damage;
        const char* said; // in the one line of the log
        bool kept;        // the note stays, and the save is finished once the list is whole again
    };
    const std::vector<Case> cases = {
        {"unreadable to the user", [](const std::string& list) { fs::permissions(list, fs::perms::none); },
         "its list of moves cannot be read: Permission denied", true},
        {"cut short in its last entry",
         [](const std::string& list) { fs::resize_file(list, fs::file_size(list) - 3); },
         "its list of moves cannot be read: it is cut short", true},
        {"cut short between its two moves",
         [](const std::string& list) {
             const std::string text = testing_core::ReadBytes(list);
             testing_core::WriteBytes(list, text.substr(0, text.find(std::string("\0m\0", 3), 1) + 1));
         },
         "its list of moves cannot be read: it is cut short", true},
        {"cut to nothing", [](const std::string& list) { fs::resize_file(list, 0); },
         "its list of moves cannot be read: it is cut short", true},
        {"with another set's secret",
         [](const std::string& list) {
             std::string text = testing_core::ReadBytes(list);
             const size_t secret = text.find(testing_core::ReadBytes(GetFolder(list) + "/owner"));
             text[secret] = text[secret] == 'a' ? 'b' : 'a';
             testing_core::WriteBytes(list, text);
         },
         "its list of moves is not one this program wrote", false},
    };
    const std::map<std::string, std::string> fresh{{"a.lcp", "new"}, {"a.prj", "new"}};
    for (const Case& c : cases)
        for (const bool byStart : {true, false}) {
            const std::string what = std::string(c.what) + (byStart ? ", at the start" : ", at an open");
            TempDir state, top;
            SetWorkRecordFolder(state / "record");
            const std::string fire = top / "fire";
            fs::create_directory(fire);
            SaveOldThenKilledNew(fire, 2);
            const std::string set = SetFolderIn(fire), list = set + "/commit";
            const std::string whole = testing_core::ReadBytes(list);
            c.damage(list);
            const auto before = Tree(fire);
            ASSERT_EQ(before.at("a.lcp") + before.at("a.prj"), "newold") << what;
            logLines.clear();
            SetWorkFilesLog(Collect);
            {
                const testsupport::PermissionsObeyed obeyed;
                ASSERT_TRUE(obeyed.Obeyed());
                for (int again = 0; again < 2; ++again)
                    if (byStart)
                        FinishRecordedSaves();
                    else
                        FinishInterruptedSaves(fire);
            }
            SetWorkFilesLog(nullptr);
            EXPECT_EQ(Tree(fire), before) << what;
            EXPECT_EQ(Notes(), c.kept ? 1 : 0) << what;
            EXPECT_EQ(logLines.size(), 1u) << what;
            EXPECT_EQ(LinesWith({c.kept ? "Kept for later: a save in " + fire + " " : "Left as it is: " + set,
                                 c.said}),
                      1u)
                << what << ": " << (logLines.empty() ? "" : logLines.front());
            if (c.kept) {
                std::error_code ec;
                fs::permissions(list, fs::perms::owner_read | fs::perms::owner_write, ec);
                testing_core::WriteBytes(list, whole);
                FinishRecordedSaves();
                EXPECT_EQ(Tree(fire), fresh) << what;
                EXPECT_EQ(Notes(), 0) << what;
            }
            SetWorkRecordFolder({});
        }
}

// A save killed on a memory drive (a tmpfs) that is gone at the next start, unmounted or mounted
// anew (a restart), left nothing anywhere: its note is dropped, said once, and whatever stands at
// the mount point now is left as it is. A memory drive hidden under another keeps its note (above).
TEST(FinishRecordedSaves, ANoteOnAMemoryDriveThatIsGoneIsDropped) {
    namespace fs = std::filesystem;
    enum class After { Unmounted, MountedAnew, MountedAnewWithItsFolder, Restarted };
    const std::vector<std::pair<After, const char*>> cases = {
        {After::Unmounted, "unmounted"},
        {After::MountedAnew, "mounted anew"},
        {After::MountedAnewWithItsFolder, "mounted anew, a folder of the old name made on it"},
        {After::Restarted, "the system restarted (another boot id in the note)"},
    };
    std::string skipped;
    for (const auto& [after, what] : cases) {
        TempDir state, top;
        const std::string drive = top / "tmp", fire = drive + "/fire";
        fs::create_directory(drive);
        std::string why;
        const auto answer = OnDriveA(
            drive,
            [&, after = after]() -> std::string {
                // A memory drive mounted anew gets the old one's device number: only ids tell them apart.
                if (after != After::Unmounted && after != After::Restarted && DriveIdentity(drive).empty())
                    return "skip: a memory file system has no id on this kernel";
                SetWorkRecordFolder(state / "record");
                fs::create_directory(fire);
                SaveOldThenKilledNew(fire, 2);
                if (after == After::Restarted) {
                    for (const auto& entry : fs::directory_iterator(state / "record")) {
                        if (entry.path().extension() != ".set")
                            continue;
                        std::string text = testing_core::ReadBytes(entry.path().string());
                        size_t line = 0;
                        for (int i = 0; i < 6 && line != std::string::npos; ++i)
                            line = text.find('\n', line + 1);
                        const size_t boot = line == std::string::npos ? line : text.find(' ', line);
                        if (text.rfind("quenlor6 work set 5\n", 0) != 0 || boot == std::string::npos)
                            return "the note names no memory drive: " + text;
                        text.replace(line + 1, boot - line - 1, "00000000-0000-0000-0000-000000000000");
                        testing_core::WriteBytes(entry.path().string(), text);
                    }
                } else {
                    if (::umount2(drive.c_str(), 0) != 0)
                        return std::string("A not unmounted: ") + std::strerror(errno);
                    if (after != After::Unmounted &&
                        ::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1024k") != 0)
                        return "skip: no second memory file system: " + std::string(std::strerror(errno));
                    if (after == After::MountedAnewWithItsFolder) {
                        fs::create_directory(fire);
                        testing_core::WriteBytes(fire + "/a.lcp", "today's");
                    }
                }
                const auto now = Tree(drive);
                std::string wrong;
                logLines.clear();
                SetWorkFilesLog(Collect);
                FinishRecordedSaves();
                FinishRecordedSaves();
                // (After a real restart the set is gone too; here an open would find it unnoted.)
                if (after != After::Restarted)
                    FinishInterruptedSaves(fire);
                SetWorkFilesLog(nullptr);
                if (Notes() != 0)
                    wrong += "the note stayed; ";
                if (Tree(drive) != now)
                    wrong += "the drive changed: " + Text(Tree(drive)) + "; ";
                if (logLines.size() != 1 ||
                    LinesWith({"Forgotten: a save in " + fire + " ", "memory drive"}) != 1)
                    wrong += "log: " + (logLines.empty() ? std::string("nothing") : logLines.front()) + "; ";
                SetWorkRecordFolder({});
                return wrong;
            },
            why);
        if (!answer)
            GTEST_SKIP() << why;
        if (answer->rfind("skip: ", 0) == 0)
            skipped += std::string(what) + ": " + *answer + "; ";
        else
            EXPECT_EQ(*answer, "") << what;
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// A save killed between its moves whose own files the next start (or open) cannot read, by a
// permission or an I/O error, keeps its set (the only copy of its other new file) and its note,
// said once with the reason, and is finished once they read again. Only an owner file read whole
// that holds another secret makes the set not this program's, left as it is.
TEST(FinishRecordedSaves, ASetWhoseOwnFilesCannotBeReadKeepsItsSetAndNote) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // Changes what the clean-up reads in the folder (fire) or its set; the answer puts it back.
        std::function<std::function<void()>(const std::string& fire, const std::string& set)> damage;
        bool atAnOpen; // tried at an open too (one that cannot enter the folder cannot open there)
        std::vector<std::string> said; // in the one line of the log
        bool kept;
    };
    const auto unreadable = [](const std::string& path, fs::perms restore) {
        fs::permissions(path, fs::perms::none);
        return [path, restore] { fs::permissions(path, restore); };
    };
    const std::vector<Case> cases = {
        {"its owner file unreadable by mode",
         [&](const std::string&, const std::string& set) {
             return unreadable(set + "/owner", fs::perms::owner_read | fs::perms::owner_write);
         },
         true,
         {"owner file", "Permission denied"},
         true},
        {"its temporary folder unreadable by mode",
         [&](const std::string&, const std::string& set) { return unreadable(set, fs::perms::owner_all); },
         true,
         {"Permission denied"},
         true},
        {"the saved folder unreadable by mode",
         [&](const std::string& fire, const std::string&) { return unreadable(fire, fs::perms::owner_all); },
         false,
         {"Permission denied"},
         true},
        {"the folder above the saved one unreadable by mode",
         [&](const std::string& fire, const std::string&) {
             return unreadable(fs::path(fire).parent_path().string(), fs::perms::owner_all);
         },
         false,
         {"Permission denied"},
         true},
        {"its owner file read whole, holding another secret",
         [](const std::string&, const std::string& set) {
             std::string secret = testing_core::ReadBytes(set + "/owner");
             secret[0] = secret[0] == 'a' ? 'b' : 'a';
             testing_core::WriteBytes(set + "/owner", secret);
             return [] {};
         },
         true,
         {"Left as it is: ", "(not the folder this program made there)"},
         false},
    };
    for (const Case& c : cases)
        for (const bool byStart : {true, false}) {
            if (!byStart && !c.atAnOpen)
                continue;
            const std::string what = std::string(c.what) + (byStart ? ", at the start" : ", at an open");
            TempDir state, top;
            SetWorkRecordFolder(state / "record");
            const std::string fire = top / "fire";
            fs::create_directory(fire);
            SaveOldThenKilledNew(fire, 2);
            const std::string set = SetFolderIn(fire);
            ASSERT_EQ(testing_core::ReadBytes(fire + "/a.lcp") + testing_core::ReadBytes(fire + "/a.prj"),
                      "newold")
                << what;
            const std::function<void()> restore = c.damage(fire, set);
            const auto before = Tree(fire);
            logLines.clear();
            SetWorkFilesLog(Collect);
            {
                const testsupport::PermissionsObeyed obeyed;
                ASSERT_TRUE(obeyed.Obeyed());
                for (int again = 0; again < 2; ++again)
                    if (byStart)
                        FinishRecordedSaves();
                    else
                        FinishInterruptedSaves(fire);
            }
            SetWorkFilesLog(nullptr);
            restore();
            EXPECT_EQ(Notes(), c.kept ? 1 : 0) << what;
            std::vector<std::string> said = c.said;
            said.push_back(c.kept ? "Kept for later: a save in " + fire + " " : set);
            EXPECT_EQ(logLines.size(), 1u) << what << ": " << LogText();
            EXPECT_EQ(LinesWith(said), 1u) << what << ": " << LogText();
            if (!c.kept) {
                EXPECT_EQ(Tree(fire), before) << what;
                SetWorkRecordFolder({});
                continue;
            }
            EXPECT_EQ(Tree(fire), before) << what;
            FinishRecordedSaves();
            EXPECT_EQ(Tree(fire), savedWhole) << what;
            EXPECT_EQ(Notes(), 0) << what;
            SetWorkRecordFolder({});
        }
}

// The start leaves a note of a later version of the program (as an earlier version finds this
// one's) for the version that wrote it, said once, with its set; so it does a note it cannot read
// now. A note of its own or an earlier version that is damaged names nothing it could settle, and
// goes as before.
TEST(FinishRecordedSaves, ANoteOfALaterVersionIsLeftForIt) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& note)> change;
        const char* said; // in the one line of the log; none when the note goes
    };
    const auto header = [](const std::string& note, const std::string& line, const std::string& more) {
        std::string text = testing_core::ReadBytes(note);
        text.replace(0, text.find('\n'), line);
        testing_core::WriteBytes(note, text + more);
    };
    const std::vector<Case> cases = {
        {"version 6", [&](const std::string& note) { header(note, "quenlor6 work set 6", "\nmore"); },
         "is of a later version of this program"},
        {"version 12", [&](const std::string& note) { header(note, "quenlor6 work set 12", ""); },
         "is of a later version of this program"},
        {"unreadable by mode", [](const std::string& note) { fs::permissions(note, fs::perms::none); },
         "cannot be read: Permission denied"},
        {"version 6 with a letter after it",
         [&](const std::string& note) { header(note, "quenlor6 work set 6a", ""); }, nullptr},
        {"this version's, damaged",
         [](const std::string& note) {
             std::string text = testing_core::ReadBytes(note);
             text.erase(text.find('\n') + 1, text.find('\n', text.find('\n') + 1) - text.find('\n'));
             testing_core::WriteBytes(note, text);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string fire = top / "fire";
        fs::create_directory(fire);
        SaveOldThenKilledNew(fire, 2);
        ASSERT_EQ(Notes(), 1) << c.what;
        std::string note;
        for (const auto& entry : fs::directory_iterator(state / "record"))
            if (entry.path().extension() == ".set")
                note = entry.path().string();
        const std::string whole = testing_core::ReadBytes(note);
        c.change(note);
        const std::string changed = testing_core::ReadBytes(note);
        const auto before = Tree(fire);
        logLines.clear();
        SetWorkFilesLog(Collect);
        {
            const testsupport::PermissionsObeyed obeyed;
            ASSERT_TRUE(obeyed.Obeyed());
            for (int again = 0; again < 2; ++again)
                FinishRecordedSaves();
        }
        SetWorkFilesLog(nullptr);
        EXPECT_EQ(Tree(fire), before) << c.what;
        if (!c.said) {
            EXPECT_EQ(Notes(), 0) << c.what;
            SetWorkRecordFolder({});
            continue;
        }
        std::error_code gone;
        fs::permissions(note, fs::perms::owner_read | fs::perms::owner_write, gone);
        EXPECT_EQ(testing_core::ReadBytes(note), changed) << c.what;
        EXPECT_EQ(logLines.size(), 1u) << c.what << ": " << LogText();
        EXPECT_EQ(LinesWith({"Kept for later: ", note, c.said}), 1u) << c.what << ": " << LogText();
        // The version that knows it finishes the save.
        testing_core::WriteBytes(note, whole);
        FinishRecordedSaves();
        EXPECT_EQ(Tree(fire), savedWhole) << c.what;
        EXPECT_EQ(Notes(), 0) << c.what;
        SetWorkRecordFolder({});
    }
}

// A folder renamed while the program was not running, whose set's owner file cannot be read, may be
// the one the save was cut in: the start keeps the note, said once, and finishes the save in the
// renamed folder once the file reads.
TEST(FinishRecordedSaves, ARenamedFolderWhoseSetCannotBeReadKeepsItsNote) {
    namespace fs = std::filesystem;
    TempDir state, top;
    SetWorkRecordFolder(state / "record");
    const std::string fire = top / "fire", renamed = top / "fire-v2";
    fs::create_directory(fire);
    SaveOldThenKilledNew(fire, 2);
    fs::rename(fire, renamed);
    const std::string set = SetFolderIn(renamed);
    fs::permissions(set + "/owner", fs::perms::none);
    const auto before = Tree(renamed);
    logLines.clear();
    SetWorkFilesLog(Collect);
    {
        const testsupport::PermissionsObeyed obeyed;
        ASSERT_TRUE(obeyed.Obeyed());
        for (int again = 0; again < 2; ++again)
            FinishRecordedSaves();
    }
    SetWorkFilesLog(nullptr);
    fs::permissions(set + "/owner", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Notes(), 1);
    EXPECT_EQ(Tree(renamed), before);
    EXPECT_EQ(logLines.size(), 1u) << LogText();
    EXPECT_EQ(LinesWith({"Kept for later: a save in " + fire + " ", set, "Permission denied"}), 1u)
        << LogText();
    FinishRecordedSaves();
    EXPECT_EQ(Tree(renamed), savedWhole);
    EXPECT_EQ(Notes(), 0);
    SetWorkRecordFolder({});
}

// A folder renamed after a save was cut short in it, whose owner then takes their own permission to
// enter or list it away for a while, may be the one the save was cut in: every start keeps the note,
// said once with the folder and the reason, and the save is finished there once it reads again.
// Another user's folder beside the old name that this user may not enter holds none of their
// saves: with the folder itself gone, the note is forgotten as before.
TEST(FinishRecordedSaves, AFolderOfTheUsersOwnThatCannotBeEnteredKeepsItsNote) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        fs::perms mode; // of the folder beside the old name
        bool another;   // it is another user's, and the renamed folder is gone
    };
    const std::vector<Case> cases = {
        {"neither entered nor listed (mode 000)", fs::perms::none, false},
        {"listed, not entered (mode 400)", fs::perms::owner_read, false},
        {"entered, not listed (mode 100)", fs::perms::owner_exec, false},
        {"another user's, neither entered nor listed", fs::perms::none, true},
    };
    std::string skipped;
    for (const Case& c : cases) {
        if (c.another && ::geteuid() != 0) {
            skipped += std::string(c.what) + ": no other user's folder can be made here; ";
            continue;
        }
        TempDir state, top;
        SetWorkRecordFolder(state / "record");
        const std::string fire = top / "fire", beside = top / "fire-v2";
        fs::create_directory(fire);
        SaveOldThenKilledNew(fire, 2);
        if (c.another) {
            fs::remove_all(fire);
            fs::create_directory(beside);
            ASSERT_EQ(::chown(beside.c_str(), 65534, 65534), 0) << c.what;
        } else {
            fs::rename(fire, beside);
        }
        const auto before = Tree(beside);
        fs::permissions(beside, c.mode);
        logLines.clear();
        SetWorkFilesLog(Collect);
        {
            const testsupport::PermissionsObeyed obeyed;
            ASSERT_TRUE(obeyed.Obeyed());
            for (int again = 0; again < 2; ++again)
                FinishRecordedSaves();
        }
        SetWorkFilesLog(nullptr);
        fs::permissions(beside, fs::perms::owner_all);
        EXPECT_EQ(Tree(beside), before) << c.what;
        EXPECT_EQ(logLines.size(), 1u) << c.what << ": " << LogText();
        if (c.another) {
            EXPECT_EQ(Notes(), 0) << c.what;
            EXPECT_EQ(LinesWith({"Forgotten: a save in " + fire + " ", "the folder is no longer there"}), 1u)
                << c.what << ": " << LogText();
            SetWorkRecordFolder({});
            continue;
        }
        EXPECT_EQ(Notes(), 1) << c.what;
        EXPECT_EQ(LinesWith({"Kept for later: a save in " + fire + " ", beside, "Permission denied"}), 1u)
            << c.what << ": " << LogText();
        FinishRecordedSaves();
        EXPECT_EQ(Tree(beside), savedWhole) << c.what;
        EXPECT_EQ(Notes(), 0) << c.what;
        SetWorkRecordFolder({});
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// A save cut short in a folder its owner may list but not enter, or enter but not list: its note is
// kept and said once per run with the reason, whether the start, an open there or both meet it, and
// the save is finished once the folder can be used again.
TEST(FinishRecordedSaves, AFolderThatCannotBeUsedNowIsSaidOncePerRun) {
    namespace fs = std::filesystem;
    const std::vector<std::pair<fs::perms, const char*>> modes = {
        {fs::perms::owner_read | fs::perms::owner_write, "listed, not entered (mode 600)"},
        {fs::perms::owner_write | fs::perms::owner_exec, "entered, not listed (mode 300)"},
    };
    const std::vector<std::pair<std::vector<bool>, const char*>> orders = {
        {{true, true}, "two starts"},
        {{false, false}, "two opens"},
        {{true, false}, "a start, then an open"},
        {{false, true}, "an open, then a start"},
    };
    for (const auto& [mode, how] : modes)
        for (const auto& [byStart, order] : orders) {
            const std::string what = std::string(how) + ", " + order;
            TempDir state, top;
            SetWorkRecordFolder(state / "record");
            const std::string fire = top / "fire";
            fs::create_directory(fire);
            SaveOldThenKilledNew(fire, 2);
            const auto before = Tree(fire);
            ASSERT_EQ(before.at("a.lcp") + before.at("a.prj"), "newold") << what;
            fs::permissions(fire, mode);
            logLines.clear();
            SetWorkFilesLog(Collect);
            {
                const testsupport::PermissionsObeyed obeyed;
                ASSERT_TRUE(obeyed.Obeyed());
                for (const bool start : byStart)
                    if (start)
                        FinishRecordedSaves();
                    else
                        FinishInterruptedSaves(fire);
            }
            SetWorkFilesLog(nullptr);
            fs::permissions(fire, fs::perms::owner_all);
            EXPECT_EQ(Tree(fire), before) << what;
            EXPECT_EQ(Notes(), 1) << what;
            EXPECT_EQ(logLines.size(), 1u) << what << ": " << LogText();
            EXPECT_EQ(LinesWith({"Kept for later: a save in " + fire + " ", "Permission denied"}), 1u)
                << what << ": " << LogText();
            FinishInterruptedSaves(fire);
            EXPECT_EQ(Tree(fire), savedWhole) << what;
            EXPECT_EQ(Notes(), 0) << what;
            SetWorkRecordFolder({});
        }
}

// An open of a folder holding the set of a save whose note cannot be read now, or is of a later
// version, says what the start says of it (kept for later, and why), never that the set is a list
// of moves this program did not make; once per run, whether the start, the open or both meet it.
// The set stays, and the save is finished once its note reads.
TEST(FinishInterruptedSaves, ASetWhoseNoteCannotBeReadIsSaidAsTheStartSaysIt) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& note)> change;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"its note unreadable by mode",
         [](const std::string& note) { fs::permissions(note, fs::perms::none); },
         "cannot be read: Permission denied"},
        {"its note of a later version",
         [](const std::string& note) {
             std::string text = testing_core::ReadBytes(note);
             text.replace(0, text.find('\n'), "quenlor6 work set 6");
             testing_core::WriteBytes(note, text + "\nmore");
         },
         "is of a later version of this program"},
    };
    const std::vector<std::pair<std::vector<bool>, const char*>> orders = {
        {{false, false}, "two opens"},
        {{true, false}, "a start, then an open"},
        {{false, true}, "an open, then a start"},
    };
    for (const Case& c : cases)
        for (const auto& [byStart, order] : orders) {
            const std::string what = std::string(c.what) + ", " + order;
            TempDir state, top;
            SetWorkRecordFolder(state / "record");
            const std::string fire = top / "fire";
            fs::create_directory(fire);
            SaveOldThenKilledNew(fire, 2);
            ASSERT_EQ(Notes(), 1) << what;
            std::string note;
            for (const auto& entry : fs::directory_iterator(state / "record"))
                if (entry.path().extension() == ".set")
                    note = entry.path().string();
            const std::string whole = testing_core::ReadBytes(note);
            c.change(note);
            const auto before = Tree(fire);
            logLines.clear();
            SetWorkFilesLog(Collect);
            {
                const testsupport::PermissionsObeyed obeyed;
                ASSERT_TRUE(obeyed.Obeyed());
                for (const bool start : byStart)
                    if (start)
                        FinishRecordedSaves();
                    else
                        FinishInterruptedSaves(fire);
            }
            SetWorkFilesLog(nullptr);
            EXPECT_EQ(Tree(fire), before) << what;
            EXPECT_EQ(Notes(), 1) << what;
            EXPECT_EQ(logLines.size(), 1u) << what << ": " << LogText();
            EXPECT_EQ(LinesWith({"Kept for later: a save cut short whose note " + note, c.said}), 1u)
                << what << ": " << LogText();
            fs::permissions(note, fs::perms::owner_read | fs::perms::owner_write);
            testing_core::WriteBytes(note, whole);
            FinishInterruptedSaves(fire);
            EXPECT_EQ(Tree(fire), savedWhole) << what;
            EXPECT_EQ(Notes(), 0) << what;
            SetWorkRecordFolder({});
        }
}
