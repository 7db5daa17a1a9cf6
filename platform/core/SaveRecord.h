#pragma once
// The record of saves: the note of each private set folder a save or an extraction makes beside
// the user's files (SaveRecord.cpp), the turns the commits in one folder take and the list of moves
// (SaveJournal.cpp), and the clean-up that finishes or removes what kills left: in one folder
// (FinishInterruptedSaves, SaveRecordSettle.cpp) and of every note at the start
// (FinishRecordedSaves, SaveRecordStart.cpp). The file replacements of WorkFiles.h are built on it.

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Keeps errno as a failed call left it across the tidying that follows.
struct KeepErrno {
    int saved = errno;
    ~KeepErrno() { errno = saved; }
};

// The journal: its header with the set's secret, then (kind, name[, name], state[, state]) fields
// ended by NULs: "m" a move of the set's new file to the target of that name, with the target's
// state before the commit and the new file's, "r" a removal of the target, with its state before;
// last the end mark "e", so a list cut short between two entries is told from a whole one.
// A state is "-" for no file, else the file's size and modification time: whether a later save has
// changed a target since (its name and inode say nothing on every file system).
struct Move {
    std::string fresh, target, before, after;
};
struct Removal {
    std::string target, before;
};
struct Journal {
    std::vector<Move> moves;
    std::vector<Removal> removals;
};

// A file's state as the journal keeps it.
std::string StateOfFile(const std::string& path);

// What a set folder holds: the list of moves once its commit begins, and its new files.
inline constexpr const char* JournalName = "commit";
inline constexpr const char* FilesName = "files";
inline constexpr const char* JournalHeader = "quenlor6 journal 2 ";
// Lists of the version before have no end mark.
inline constexpr const char* JournalHeaderBefore = "quenlor6 journal ";

// The record's note of one set: its folder (absolute, without links, as it was made there), the
// mount point that folder was on, the set's name there, the secret its owner file holds, the
// folder's identity (FolderIdentity), its drive's (DriveIdentity) and, on a memory drive, that
// drive's (MemoryDriveIdentity; all empty in notes of earlier versions). The secret tells the set
// wherever its folder is now; the identities tell the folder the save was cut in from a copy of it,
// its drive from another mounted in its place, and a memory drive that is gone with all it held.
struct RecordEntry {
    std::string setName;
    std::string token;
    std::string mount;
    std::string identity;
    std::string drive;
    std::string memory;
    std::string folder;

    std::string SetPath() const;
    std::string Text() const;
    bool Parse(const std::string& text);
};

// The moves of sets in one folder take turns: the commits of running saves, and the finishing of
// killed ones. Two saves of one file could otherwise leave half of each, and a killed set finished
// after a later save would put older files over its. The lock is the kernel's (a kill frees it) on
// a file in the record's folder named by the folder's identity; whoever holds it removes the file
// when done, so the name is checked again once the lock is had. The folder is kept open meanwhile:
// a folder in use keeps its inode number, also on FAT and exFAT, which number a folder read anew
// afresh.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits for the folder's turn, showing waitText once the wait lasts; without a text gives up at
    // once when another holds it (errno EWOULDBLOCK). False when the turn cannot be had; errno
    // ECANCELED when the user gave the wait up; failure (when given) says why when it is neither
    // that nor another holding it (the folder cannot be read, its lock file made or locked).
    bool Take(const std::string& records, const std::string& folder, const std::string& waitText,
              std::string* failure = nullptr);
    void Release();

private:
    // Waits for the lock another holds; says so once the wait lasts a moment (a commit's moves
    // are quick, one held on a dead share is not), and the user may give it up.
    static bool Await(int held, const std::string& text);

    std::string path;
    int fd = -1;
    int folderFd = -1;
};

// A private folder beside the targets: noted in the record (and the note synced) before it is
// made, holding the owner file with the note's secret and the new files under files/. The note is
// locked while the set is in use, so a clean-up anywhere leaves it alone.
class WorkSet {
public:
    WorkSet() = default;
    ~WorkSet();
    WorkSet(const WorkSet&) = delete;
    WorkSet& operator=(const WorkSet&) = delete;

    bool Make(const std::string& targetFolder);

    // Waits for the folder's turn to move files (see FolderLock), then finishes what kills left
    // of other sets there, so nothing of an older save lands after this one. file: what is saved,
    // for the notice of a wait. False, and nothing moved, when the set is no longer in the folder
    // at its path or the turn cannot be had (errno ECANCELED: the user gave the wait up).
    bool TakeTurn(FolderLock& turn, const std::string& file) const;

    const std::string& Folder() const;
    std::string FilesFolder() const;

    bool WriteJournal(const Journal& journal) const;
    void RollForward() const;

    // The set folder and everything in it go, then its note.
    void Remove();

private:
    void DropNote();

    RecordEntry entry;
    std::string note;
    int noteFd = -1;
    bool made = false;
};

// Settles a folder's sets before a save there when no other commit holds it (one that does
// settles them itself, in its turn).
void SettleFolderIfFree(const std::string& folder);

// Writes a set's list of moves into its folder, synced, whole or not at all.
bool WriteJournal(const RecordEntry& entry, const Journal& journal);
// What became of a written list of moves: Done, carried out (or dropped, a later save having
// changed its files since); Kept, not carried out now and failure (when given) says why (the list
// or a file it names cannot be read, a move, a removal or the sync failed), so the set and its note
// stay; NotOurs, the list read whole is not one this program wrote, and the set is left as it is.
enum class Rolled { Done, Kept, NotOurs };
// Carries out a written list of moves (those already done are skipped), only over the files as
// the kill left them, then syncs the folder (unless sync is false: the caller does it).
Rolled RollForward(const RecordEntry& entry, bool sync = true, std::string* failure = nullptr);
// What the notice of a wait for a folder's turn says.
std::string WaitText(const std::string& folder, const std::string& file, bool saving);

// A small regular file read whole (never a FIFO, never through a link); false beyond limit.
bool ReadSmallFile(const std::string& path, std::string& text, size_t limit = 1 << 20);
bool WriteAll(int fd, const std::string& text);
// A line of the clean-up's log; once per key in a run.
void RecordLog(const std::string& text);
void RecordLogOnce(const std::string& key, const std::string& text);

} // namespace platform
