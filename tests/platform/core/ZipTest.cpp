/*
 * Exercises the zip archive class through its public calls, with the unzip command as a second
 * reader of what it writes. Archives are built in a TempDir, closed, then opened again to look up,
 * extract or change entries. Files handed to AddFile are read at Close, so stops and kills while
 * adding strike there. Callbacks steer the work: they log it, stop it by returning false from a
 * progress report, or kill the process from within one. Failure cases compare bytes and folder
 * contents before and after, so a changed target or a leftover temporary shows. The last test
 * kills children midway and has the parent clean up from the record they left.
 */
#include "platform/core/Zip.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_core::ReadBytes;
using testing_core::TempDir;
using testing_core::WriteBytes;

namespace {

// Records the calls in order; stops once stopAfter bytes were reported (when set).
struct Recorder : ZipActionCallback {
    // One line of text a call, for example "start 0.tmp small.bin", "total 10", "end 10". Only the
    // file name of the path is kept, so the expected text does not depend on where the TempDir
    // lies.
    std::vector<std::string> events;
    // 0 means never stop.
    uint64_t stopAfter = 0;
    // The override hides the base's own handling, so the call is passed on first; the same holds
    // for SetTotal.
    void StartFile(const std::string& name, const std::string& path) override {
        ZipActionCallback::StartFile(name, path);
        events.push_back("start " + name +
                         (path.empty() ? "" : " " + std::filesystem::path(path).filename().string()));
    }
    void SetTotal(uint64_t total) override {
        ZipActionCallback::SetTotal(total);
        events.push_back("total " + std::to_string(total));
    }
    // Returning false asks the archive to stop. With stopAfter 65536, a report at 65535 bytes goes
    // on and one at 65536 stops.
    bool ReportProgress(uint64_t) override { return stopAfter == 0 || totalSoFar < stopAfter; }
    void EndFile() override { events.push_back("end " + std::to_string(totalSoFar)); }
};

// Gives the command's exit status, or -1 when the shell did not exit normally, which no real
// status (0 to 255) can be mistaken for.
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(Zip, AddsFilesWithProgressFindsAndExtracts) {
    TempDir dir;
    WriteBytes(dir / "small.bin", std::string(10, 's'));
    WriteBytes(dir / "large.bin", std::string(200000, 'L'));
    const std::string path = dir / "data.zip";
    Recorder adding;
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        zip.SetCallback(&adding, ZipActionCallback::Add);
        zip.SetCompressionLevel(1);
        ASSERT_TRUE(zip.AddFile("0.tmp", dir / "small.bin"));
        ASSERT_TRUE(zip.AddFile("Sub/1.TMP", dir / "large.bin"));
        // A missing source is refused at once, and the refusal does not spoil the archive: Close
        // still succeeds with the other two files.
        EXPECT_FALSE(zip.AddFile("2.tmp", dir / "missing.bin"));
        ASSERT_TRUE(zip.Close());
    }
    EXPECT_EQ(adding.kind, ZipActionCallback::Add);
    // Three events for each of the two files added; the missing one left none.
    ASSERT_EQ(adding.events.size(), 6u);
    EXPECT_EQ(adding.events[0], "start 0.tmp small.bin");
    // The total is that of the file at hand, not of the whole archive.
    EXPECT_EQ(adding.events[1], "total 10");
    EXPECT_EQ(adding.events[2], "end 10");
    EXPECT_EQ(adding.events[3], "start Sub/1.TMP large.bin");
    // The count restarts with each file (200000, not 200010) and is in bytes before compression.
    EXPECT_EQ(adding.events[5], "end 200000");
    EXPECT_EQ(RunCommand("unzip -tqq '" + path + "'"), 0);

    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    EXPECT_EQ(zip.FindFile("1.tmp"), 1);               // case and folder ignored
    EXPECT_EQ(zip.FindFile("1.tmp", false), -1);       // case kept
    EXPECT_EQ(zip.FindFile("1.TMP", true, false), -1); // whole name
    // With the folder counted the whole stored name must be given, though case may still differ.
    EXPECT_EQ(zip.FindFile("sub/1.tmp", true, false), 1);
    // Patterns are held against the whole stored name: "*" runs across the slash in "Sub/1.TMP",
    // while "?" stands for one character and so finds only "0.tmp".
    EXPECT_EQ(zip.FindMatches("*.tmp"), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(zip.FindMatches("?.tmp"), (std::vector<int64_t>{0}));
    EXPECT_TRUE(zip.FindMatches("*.qnl").empty());

    Recorder extracting;
    zip.SetCallback(&extracting, ZipActionCallback::Extract);
    ASSERT_TRUE(zip.ExtractToFile(1, dir / "out.bin"));
    EXPECT_EQ(ReadBytes(dir / "out.bin"), std::string(200000, 'L'));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zip.ExtractToMemory(0, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ssssssssss");
    EXPECT_EQ(extracting.kind, ZipActionCallback::Extract);
    EXPECT_EQ(extracting.events.front(), "start Sub/1.TMP out.bin");
    // Extraction to memory reports to the callback as well; the last event comes from the 10 bytes
    // of entry 0.
    EXPECT_EQ(extracting.events.back(), "end 10");
    EXPECT_FALSE(zip.ExtractToMemory(1, bytes, 1000)); // larger than allowed
}

// Stops a rewrite of an existing archive partway and expects the file on disk to stay byte for
// byte what it was.
TEST(Zip, StopWhileAddingKeepsTheOldArchive) {
    TempDir dir;
    WriteBytes(dir / "large.bin", std::string(300000, 'x'));
    const std::string path = dir / "data.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.AddEntry("old.txt", std::string("old")));
        ASSERT_TRUE(zip.Close());
    }
    const std::string before = ReadBytes(path);
    Recorder stopping;
    stopping.stopAfter = 65536;
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
    zip.SetCallback(&stopping, ZipActionCallback::Add);
    // Adding only queues the file, so this succeeds; the stop comes when Close reads the data.
    ASSERT_TRUE(zip.AddFile("big.tmp", dir / "large.bin"));
    EXPECT_FALSE(zip.Close());
    EXPECT_TRUE(zip.WasCancelled());
    // Shows the stop took effect midway and not after the whole file had been read.
    EXPECT_LT(stopping.totalSoFar, 300000u);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(dir.Count(), 2); // no temporary left behind
}

TEST(Zip, ExtractionStopsCleanlyAndReplacesLinksInsteadOfWritingThrough) {
    TempDir dir;
    const std::string path = dir / "data.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.AddEntry("big.tmp", std::string(400000, 'b')));
        ASSERT_TRUE(zip.AddEntry("x.txt", std::string("new")));
        ASSERT_TRUE(zip.Close());
    }
    WriteBytes(dir / "target.bin", "user data");
    WriteBytes(dir / "outside.txt", "keep");
    // Writing through the link would change outside.txt, a file the caller never named.
    std::filesystem::create_symlink(dir / "outside.txt", dir / "link.txt");

    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    Recorder stopping;
    stopping.stopAfter = 65536;
    zip.SetCallback(&stopping, ZipActionCallback::Extract);
    EXPECT_FALSE(zip.ExtractToFile(0, dir / "target.bin"));
    EXPECT_TRUE(zip.WasCancelled());
    // The old content survives because a stopped extraction never puts its partial output in the
    // target's place.
    EXPECT_EQ(ReadBytes(dir / "target.bin"), "user data");
    EXPECT_EQ(dir.Count(), 4); // zip, target, outside, link: no partial file

    // The same open archive goes on working after a stopped extraction, here without any callback.
    zip.SetCallback(nullptr, ZipActionCallback::Extract);
    ASSERT_TRUE(zip.ExtractToFile(1, dir / "link.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadBytes(dir / "link.txt"), "new");
    EXPECT_EQ(ReadBytes(dir / "outside.txt"), "keep");
}

// Extracted as any user: a folder entry is a folder with search rights, files are readable.
TEST(Zip, EntriesCarryFolderAndFileModes) {
    TempDir dir;
    WriteBytes(dir / "a.bin", "abc");
    const std::string path = dir / "modes.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        // The trailing slash marks a folder entry.
        ASSERT_TRUE(zip.AddEntry("Images/", "", 0));
        ASSERT_TRUE(zip.AddEntry("Images/p.png", "png"));
        ASSERT_TRUE(zip.AddFile("a.bin", dir / "a.bin"));
        ASSERT_TRUE(zip.Close());
    }
    const std::string out = dir / "out";
    // The umask is set in the command's own shell, so the result does not hang on the caller's and
    // the test process keeps its own. 022 takes nothing from 0755 or 0644.
    ASSERT_EQ(RunCommand("umask 022 && unzip -qq '" + path + "' -d '" + out + "'"), 0);
    struct stat info {};
    ASSERT_EQ(stat((out + "/Images").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    for (const char* file : {"/Images/p.png", "/a.bin"}) {
        ASSERT_EQ(stat((out + file).c_str(), &info), 0) << file;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << file;
        EXPECT_EQ(info.st_mode & 0777, 0644u) << file;
    }
}

// In "a*b*c" against "aXbYbc" the second star has to take "Yb", so the matcher must not settle for
// the first b as the last. "*" may take nothing, "?" needs exactly one character, and a pattern
// has to cover the text to its end.
TEST(Zip, WildcardMatch) {
    const struct {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*.qnl", "a.QNL", true}, {"*.qnl", "a.qnl.tmp", false}, {"a*b*c", "aXbYbc", true}, {"?", "", false},
        {"*", "", true},          {"a?c", "abc", true},          {"a?c", "ac", false}};
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text, true), c.match) << c.pattern << " " << c.text;
    // The last argument is whether case is ignored; the table above passes true throughout.
    EXPECT_FALSE(WildcardMatch("*.qnl", "a.QNL", false));
}

TEST(Zip, AnArchiveWithoutEntriesIsAnEmptyZip) {
    TempDir dir;
    const std::string path = dir / "empty.zip";
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
    ASSERT_TRUE(zip.Close());
    // The same object can be opened again once closed.
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    EXPECT_EQ(zip.EntryCount(), 0);
    EXPECT_LE(RunCommand("unzip -tqq '" + path + "' 2>/dev/null"), 1); // 1: the warning "zipfile is empty"
}

// Reads stop at an entry's declared size; the CRC is still checked, so a damaged entry never
// passes for whole, however it is read.
TEST(Zip, ADamagedEntryIsRefusedByEveryRead) {
    TempDir dir;
    const std::string path = dir / "data.zip";
    const std::string content(5000, 'A');
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        zip.SetCompressionLevel(0); // stored: the bytes can be damaged in place
        ASSERT_TRUE(zip.AddEntry("0.tmp", content));
        ASSERT_TRUE(zip.AddEntry("1.tmp", std::string("whole")));
        ASSERT_TRUE(zip.Close());
    }
    std::string bytes = ReadBytes(path);
    // Stored content stands unbroken in the file, so a plain search finds where the entry's data
    // begins.
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    // One byte changes in the middle and no size does, so only the CRC can tell.
    bytes[at + 2500] = 'B';
    WriteBytes(path, bytes);
    WriteBytes(dir / "target.tmp", "user data");

    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    std::vector<uint8_t> data;
    EXPECT_FALSE(zip.ReadEntry(0, data));
    EXPECT_FALSE(zip.ExtractToMemory(0, data));
    EXPECT_FALSE(zip.ExtractToFile(0, dir / "target.tmp"));
    // Damage must not look like a stop by the user; LastError gives the reason instead.
    EXPECT_FALSE(zip.WasCancelled());
    EXPECT_NE(zip.LastError().find("CRC"), std::string::npos) << zip.LastError();
    EXPECT_EQ(ReadBytes(dir / "target.tmp"), "user data");
    EXPECT_EQ(dir.Count(), 2); // no partial file
    // The whole entry beside it still reads.
    EXPECT_TRUE(zip.ExtractToFile(1, dir / "one.tmp"));
    EXPECT_EQ(ReadBytes(dir / "one.tmp"), "whole");
}

TEST(Zip, AnEntryThatInflatesPastItsBoundIsNotWritten) {
    TempDir dir;
    const std::string path = dir / "bomb.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        zip.SetCompressionLevel(9);
        // 4 MiB of zeros (4194304 bytes) shrink to a file of under 64 KiB, so the archive's size
        // says little about what comes out.
        ASSERT_TRUE(zip.AddEntry("land.lcp", std::string(4 << 20, '\0')));
        ASSERT_TRUE(zip.Close());
    }
    EXPECT_LT(std::filesystem::file_size(path), 64u << 10);
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    // The bound is 1 MiB, a quarter of the entry; neither the target nor a temporary may remain.
    EXPECT_FALSE(zip.ExtractToFile(0, dir / "land.lcp", 1 << 20));
    EXPECT_FALSE(std::filesystem::exists(dir / "land.lcp"));
    EXPECT_EQ(dir.Count(), 1);
    // The bound is inclusive: an entry of exactly that size is written.
    EXPECT_TRUE(zip.ExtractToFile(0, dir / "land.lcp", 4 << 20));
    std::vector<uint8_t> head;
    // A prefix read succeeds on a longer entry and gives just the bytes asked for.
    EXPECT_TRUE(zip.ReadEntryPrefix(0, head, 100));
    EXPECT_EQ(head.size(), 100u);
}

// Look-ups go through an index made at the first one: the first entry of a name wins, case does
// not matter, and a rename is seen at once.
TEST(Zip, LookUpsByNameAndByFileName) {
    TempDir dir;
    const std::string path = dir / "many.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        // These take indexes 0 to 2999, so the two entries added after them are 3000 and 3001.
        for (int i = 0; i < 3000; ++i)
            ASSERT_TRUE(zip.AddEntry("m/" + std::to_string(i) + ".tmp", std::string("x")));
        ASSERT_TRUE(zip.AddEntry("Sub/One.TMP", std::string("first")));
        ASSERT_TRUE(zip.AddEntry("other/one.tmp", std::string("second")));
        ASSERT_TRUE(zip.Close());
    }
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Modify));
    EXPECT_EQ(zip.FindFile("one.tmp"), 3000);
    EXPECT_EQ(zip.FindFile("OTHER/ONE.TMP", true, false), 3001);
    // No entry is called just "one.tmp" once folders count.
    EXPECT_EQ(zip.FindFile("one.tmp", true, false), -1);
    EXPECT_EQ(zip.FindFile("2999.TMP"), 2999);
    EXPECT_EQ(zip.FindFile("One.TMP", false), 3000);
    // Neither "One.TMP" nor "one.tmp" is spelled this way, so nothing matches when case is kept.
    EXPECT_EQ(zip.FindFile("one.TMP", false), -1);
    // Entry 3000 gives up its old name, which must now lead to 3001, the next entry that has it.
    // An index left as it was would still answer 3000.
    ASSERT_TRUE(zip.RenameEntry(3000, "Sub/renamed.tmp"));
    EXPECT_EQ(zip.FindFile("one.tmp"), 3001);
    EXPECT_EQ(zip.FindFile("RENAMED.tmp"), 3000);
    ASSERT_TRUE(zip.SetComment("stamp 1"));
    ASSERT_TRUE(zip.Close());
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    EXPECT_EQ(zip.Comment(), "stamp 1");
}

// A stop is heard at every entry, even one with nothing to read.
TEST(Zip, AStopIsHeardAtAnEmptyEntry) {
    TempDir dir;
    const std::string path = dir / "empty-entries.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.AddEntry("e.tmp", std::string()));
        ASSERT_TRUE(zip.Close());
    }
    // Refuses without looking at the count, because an empty entry never gets past 0 bytes and a
    // limit in bytes would not be reached.
    struct Stop : ZipActionCallback {
        bool ReportProgress(uint64_t) override { return false; }
    } stop;
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    zip.SetCallback(&stop, ZipActionCallback::Extract);
    EXPECT_FALSE(zip.ExtractToFile(0, dir / "e.tmp"));
    EXPECT_TRUE(zip.WasCancelled());
    EXPECT_FALSE(std::filesystem::exists(dir / "e.tmp"));
}

namespace {

// Kills its own process once killAfter bytes were reported.
struct Killer : ZipActionCallback {
    uint64_t killAfter = 0;
    // SIGKILL cannot be caught, so no destructor or other clean-up runs and the temporaries stay
    // as they were at that moment. With killAfter 0 the first report kills.
    bool ReportProgress(uint64_t) override {
        if (totalSoFar >= killAfter)
            ::raise(SIGKILL);
        return true;
    }
};

// Runs work in a child that notes its temporaries in the record folder given, as the program
// does; true when the child was killed.
template <typename Work> bool KilledInAChild(const std::string& record, Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Set in the child only: the parent's setting is untouched, and the parent must name the
        // same folder itself before it cleans up.
        platform::SetWorkRecordFolder(record);
        // If the work returns without a kill, the _exit after it keeps the child from running the
        // rest of the test and its destructors a second time.
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A normal exit or death by another signal counts as false, so a kill that never came fails
    // the test.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Sorted, because a directory is listed in no set order and the lists are compared as they stand.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// An extraction and archive saves (new, and changed in place) killed midway leave temporaries
// the next start's clean-up knows from its record: afterwards the folder holds the user's files as
// they were and nothing the program made.
TEST(Zip, WhatAKilledExtractionOrSaveLeftIsGoneAfterTheNextStart) {
    TempDir dir;
    // The record and the source archive stand beside "out", not in it, so they do not appear in
    // the names compared.
    const std::string list = dir / "record";
    std::filesystem::create_directory(dir / "out");
    const std::string out = dir / "out";
    const std::string source = dir / "source.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(source, ZipArchive::Mode::Create));
        zip.SetCompressionLevel(1);
        ASSERT_TRUE(zip.AddEntry("big.lcp", std::string(8 << 20, 'z')));
        ASSERT_TRUE(zip.Close());
    }
    // Names close to those the work uses (a .bak of the extracted file, another archive) check
    // that the clean-up goes by its record and not by likeness.
    WriteBytes(out + "/notes.txt", "the user's");
    WriteBytes(out + "/big.lcp.bak", "the user's too");
    WriteBytes(out + "/old.zip", "not even a zip");
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(out + "/kept.qza", ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.AddEntry("a.txt", std::string("a")));
        ASSERT_TRUE(zip.Close());
    }
    const std::string kept = ReadBytes(out + "/kept.qza");
    WriteBytes(out + "/large.bin", std::string(4 << 20, 'x'));
    // Taken after large.bin is written and before the first kill, so it holds the user's files
    // alone; big.lcp and new.qza must not be among the names at the end.
    const std::vector<std::string> before = Names(out);

    // The kill comes after about 1 MiB of the 8 MiB entry.
    EXPECT_TRUE(KilledInAChild(list, [&] {
        ZipArchive zip;
        Killer killer;
        killer.killAfter = 1 << 20;
        if (zip.Open(source, ZipArchive::Mode::Read)) {
            zip.SetCallback(&killer, ZipActionCallback::Extract);
            zip.ExtractToFile(0, out + "/big.lcp");
        }
    }));
    // The 4 MiB file is read at Close, so the new archive is cut off partway through its writing.
    EXPECT_TRUE(KilledInAChild(list, [&] {
        ZipArchive zip;
        Killer killer;
        killer.killAfter = 1 << 20;
        if (zip.Open(out + "/new.qza", ZipArchive::Mode::Create)) {
            zip.SetCallback(&killer, ZipActionCallback::Add);
            zip.SetCompressionLevel(0);
            zip.AddFile("large.bin", out + "/large.bin");
            zip.Close();
        }
    }));
    // The same, for an archive that already exists: its old bytes must survive the kill and the
    // clean-up.
    EXPECT_TRUE(KilledInAChild(list, [&] {
        ZipArchive zip;
        Killer killer;
        killer.killAfter = 1 << 20;
        if (zip.Open(out + "/kept.qza", ZipArchive::Mode::Modify)) {
            zip.SetCallback(&killer, ZipActionCallback::Add);
            zip.SetCompressionLevel(0);
            zip.AddFile("large.bin", out + "/large.bin");
            zip.Close();
        }
    }));
    // Without this check the test would pass even if the kills had left nothing to clean up.
    EXPECT_GT(Names(out).size(), before.size()); // the kills left their temporaries

    // The folder must be set before the clean-up, which finds its work there, and is unset
    // afterwards so later tests do not note their files in it.
    platform::SetWorkRecordFolder(list);
    platform::FinishRecordedSaves();
    platform::SetWorkRecordFolder({});
    EXPECT_EQ(Names(out), before);
    EXPECT_EQ(ReadBytes(out + "/kept.qza"), kept);
    // Notes that were dealt with are removed too, so the following start finds nothing to do.
    EXPECT_TRUE(Names(list).empty());
}
