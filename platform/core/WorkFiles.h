#pragma once
// Work-file names reserved by exclusive create, and safe replacement of files the user has.
// An existence test followed by a create races with other threads and programs; O_EXCL does not.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "folder/N.ext" with the first N from 1 whose name nothing (file, folder, link) holds yet.
// The file is created empty and 0600, so the name stays ours; the caller overwrites or removes it.
// extension may be given with or without its dot. Empty result when the folder is not writable.
std::string ReserveNumberedFile(std::string_view folder, std::string_view extension);

// "folder/<prefix><random>.ext", created empty by exclusive create: 0600 for a private work
// file, otherwise with the user's usual permissions. Empty result on failure.
std::string ReserveUniqueFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                              bool privateFile = false);

// What happens to a link found where a new file goes: Follow replaces the file it points at
// (for a set, only when that file is in the set's folder; a link elsewhere is itself replaced),
// Replace puts the new file in place of the link, leaving what it points at as it was.
enum class LinkAtTarget { Follow, Replace };

class WorkSet;

// Saving over a file the user has: write everything to TempPath() (a private folder of the
// program's beside the target, under the target's own name, so GDAL drivers that go by extension
// still work), then Commit() renames it over the target. Without a successful Commit() the
// temporary file is removed and the target stays as it was.
class FileReplacement {
public:
    explicit FileReplacement(std::string targetPath, LinkAtTarget links = LinkAtTarget::Follow);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when no temporary file could be reserved beside the target.
    bool IsReady() const { return !tempPath.empty(); }
    const std::string& TempPath() const { return tempPath; }
    const std::string& TargetPath() const { return targetPath; }

    // Gives the temporary file the target's permissions (or the default ones for a new file),
    // syncs it to disk and renames it over the target. The caller must have closed the file.
    bool Commit();
    // Removes the temporary file; the target is untouched.
    void Abandon();

private:
    std::string targetPath;
    std::string tempPath;
    std::unique_ptr<WorkSet> set;
    bool done = false;
};

// Saving several files that belong together (a shapefile's .shp, .shx, .dbf and .prj, a grid
// and its .aux.xml, the files of an archive): each is written under its own name in a private
// folder beside the targets, and Commit() moves them all over the targets only when the caller
// says every write succeeded. A target whose new file was not written is removed, so no stale
// side file stays with the new ones. Without a successful Commit() the targets stay as they were.
// Commit() first writes the list of moves into the private folder; a kill after that is finished
// by the next clean-up of the folder (FinishInterruptedSaves, FinishRecordedSaves), so a kill
// leaves either the old set or the new one.
class FileSetReplacement {
public:
    // The folder the targets are in; the private folder is made there.
    explicit FileSetReplacement(const std::string& targetFolder, LinkAtTarget links = LinkAtTarget::Follow);
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    bool IsReady() const { return set != nullptr; }
    // Adds a target to the set and gives the path its new content is written to (same file name).
    // Empty when not ready or the target is in another folder.
    std::string TempPathFor(const std::string& targetPath);
    // Takes a target out of the set again: its new file is removed and the target left as it is.
    void Leave(const std::string& targetPath);

    // Syncs every new file, gives it the old target's permissions and renames it over its target.
    bool Commit();
    // Removes the new files; the targets are untouched.
    void Abandon();

private:
    std::string folder;
    LinkAtTarget links;
    std::unique_ptr<WorkSet> set;
    std::vector<std::string> targets;
    bool done = false;
};

// Every private folder of a save or extraction is noted in a record of this user's (one file per
// folder, synced to disk before the folder is made, removed once the folder is gone); the record
// and a secret kept in the folder tell this program's temporaries from anything else, and find the
// folder again wherever it stands now (renamed, copied, its drive mounted elsewhere). A copy of the
// folder is finished too, but only the folder the save was cut in uses its note up. A recorded
// set folder holding nothing but the start of its secret (a kill before it was written whole) is
// removed as well: that loses nothing. The moves of commits in one folder, and the finishing
// of killed ones, take turns (a kernel lock in the record's folder, freed by a kill): two saves of
// one file at once leave the whole of one of them. A killed list of moves is carried out only over
// the files as it left them: once a later save has changed one of them it is dropped, said in
// the log, and the later files stay.
// FinishInterruptedSaves clears what kills left in a folder: of each recorded set there that no
// running save holds, one whose list of moves was written is finished (moves only onto files of
// that folder, never onto a link or a folder), any other is removed. Nothing else in the folder
// is touched, whatever its name; a folder looking like a set that the record does not hold is
// named once in the log and left as it is. It waits while another program's commit holds the
// folder (file: what is being opened, for the notice); false when the user gave that wait up.
bool FinishInterruptedSaves(const std::string& folder, const std::string& file = {});
// The start-up clean-up: the same for every set in the record, at the folder's recorded path, or
// beside it when that path holds no folder or another one (a rename meanwhile). A set whose drive
// is away (its mount point missing, or not in the mount table, or another drive mounted there: see
// DriveIdentity) keeps its note and is finished when the folder is back; on its own drive, a note
// whose folder is gone is dropped, said once in the log. A note whose work cannot be done (a move,
// removal or sync failing, a look beside the old name cut by its bound) is kept, said once. The sets of a
// save nested in another's set go with that set. Its cost grows with the notes, and the look beside old names
// is bounded in entries and time. The new files are in place when it returns; with finishLater, putting them
// on disk, removing the finished sets and dropping their notes go on in the background (one sync per drive
// can take long on a busy disk): a save or an open in one of those folders meanwhile finishes its set itself
// first, in the folder's turn, as it does for any note. A note whose work is not done then is kept for the
// next start.
void FinishRecordedSaves(bool finishLater = false);
// Waits for the background part of FinishRecordedSaves (also done before the program ends).
void WaitForRecordedSaves();

// The new files a save cut short in folder left waiting for the files named there: "<set>/files/<name>"
// in each of the program's hidden set folders (".save~tmp...") whose list of moves was written and
// that still holds the name's new file. A pair of files from two saves is said with these, for the
// user to move one back by hand: the record no longer finishes such a set.
std::vector<std::string> WaitingNewFiles(const std::string& folder, const std::vector<std::string>& names);

// What a save or an open shows while it waits for the turn of a folder another program's commit
// holds: made once the wait has lasted a moment, asked often whether the user gave the wait up
// (it keeps the window answering meanwhile), and destroyed when the wait ends.
class TurnWaitNotice {
public:
    virtual ~TurnWaitNotice() = default;
    virtual bool Cancelled() = 0;
};
// Makes the notice showing text; with none (the default), or when it makes none, the text goes to
// the log and the wait goes on.
void SetTurnWaitNotice(std::unique_ptr<TurnWaitNotice> (*make)(const std::string& text));
// "<path> was not opened: ..." after the user gave up waiting for another program's save.
std::string OpenCancelledText(const std::string& path);

// The record's folder; empty (the default) is StateFolder()/work-sets.
void SetWorkRecordFolder(const std::string& folder);
std::string WorkRecordFolder();
// Empty when the record can be used; otherwise why not, naming its folder ("The folder that
// records saves in progress, <folder>, is a link, not a folder"). No save can be made meanwhile.
std::string WorkRecordProblem();
// How long the start-up clean-up looks beside old names (1 s by default); a look cut by it keeps
// the notes it did not settle. Tests make it small.
void SetBesideSearchTime(std::chrono::milliseconds bound);
// Where the clean-up's log lines go; null (the default) is standard error.
void SetWorkFilesLog(void (*log)(const std::string& line));
// The mount table that tells which drives are there (the /proc/self/mountinfo form); empty (the
// default) is the system's.
void SetMountTable(const std::string& path);

// Called, when set, at each step of a set's commit: 0 before its list of moves is written, then
// 1, 2, ... before each move and once more after the last. Kill tests stop the process there.
extern void (*CommitStepHook)(int step);
// Called, when set, as a set folder is made: 0 once it is made, 1 once its owner file is made and
// before the secret is written in it.
extern void (*MakeStepHook)(int step);
// Called, when set, when a commit or clean-up waits for the turn of a folder another holds.
void SetCommitWaitHook(void (*hook)());

// Replaces the file with what write puts into the new file (opened "wb"), through a FileReplacement;
// false, and the old file kept, when the new file does not open, write returns false or closing
// or committing fails.
bool ReplaceFileBy(const std::string& path, const std::function<bool(std::FILE*)>& write);
// The same with the bytes of text as they stand.
bool ReplaceFileWithText(const std::string& path, std::string_view text);

// Makes the folder's entries (renames, removals) durable; false (errno set) when that failed.
bool SyncFolder(const std::string& folder);

} // namespace platform
