#include "platform/core/SaveRecordParts.h"

#include "platform/core/MountPoints.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Settling what a kill left in one folder: a recorded set finished or removed there (found by its
// path or by its secret), in the folder's turn, and what only looks like a set named in the log.

namespace platform {

void KeptBecause(const std::string& note, const std::string& folder, const std::string& why) {
    RecordLogOnce("kept " + note + "\n" + folder,
                  "Kept for later: a save in " + folder + " that was cut short (" + why + ")");
}

SetOwner OwnerOfSet(const RecordEntry& entry, std::string* why) {
    std::string token;
    int error = 0;
    switch (ReadOwnFile(JoinPath(entry.SetPath(), OwnerName), token, 4096, error)) {
    case FileRead::Whole:
        return token == entry.token ? SetOwner::Ours : SetOwner::Other;
    case FileRead::Missing:
    case FileRead::Foreign:
        return SetOwner::Other;
    case FileRead::Failed:
        break;
    }
    if (why)
        *why = "the owner file of its temporary folder " + entry.SetPath() +
               " cannot be read: " + SystemErrorText(error);
    return SetOwner::Unknown;
}

bool OwnedSet(const RecordEntry& entry) {
    return OwnerOfSet(entry) == SetOwner::Ours;
}

namespace {

// A set folder as a kill leaves it between its making and its secret written whole: nothing in
// it but the owner file holding the start of the recorded secret (or nothing at all). Removing
// such a folder loses nothing, whoever made it. Unknown while what it holds cannot be read (why).
enum class Cut { Before, Not, Unknown };
Cut CutBeforeOwned(const RecordEntry& entry, std::string& why) {
    const std::string set = entry.SetPath();
    const auto unknown = [&](const std::string& what, int error) {
        why = what + " cannot be read: " + SystemErrorText(error);
        return Cut::Unknown;
    };
    std::error_code ec;
    for (std::filesystem::directory_iterator it(set, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != OwnerName)
            return Cut::Not;
    if (ec)
        return unknown("its temporary folder " + set, ec.value());
    std::string start;
    int error = 0;
    switch (ReadOwnFile(JoinPath(set, OwnerName), start, entry.token.size(), error)) {
    case FileRead::Missing:
        return Cut::Before;
    case FileRead::Foreign:
        return Cut::Not;
    case FileRead::Failed:
        return unknown("the owner file of its temporary folder " + set, error);
    case FileRead::Whole:
        break;
    }
    return entry.token.compare(0, start.size(), start) == 0 ? Cut::Before : Cut::Not;
}

// What a kill left of a recorded set in its folder (reachable, and its turn taken): finished or
// removed when it is still the set this program made. False while the set cannot be judged now (a
// file of it cannot be read), or its moves, removal or sync failed (said once in the log: the note
// stays for a later try). Only what was read whole and is not this program's is left as it is.
// removeLater: the set's moves are made without a sync and the set is left to the caller to remove
// once they are on disk (SpentNotes); otherwise all is done and synced here. note: the set's, by
// which a set kept is said once.
bool SettleSet(const std::string& note, const RecordEntry& entry, std::vector<std::string>* removeLater) {
    const std::string set = entry.SetPath();
    const auto unknown = [&](const std::string& why) {
        KeptBecause(note, entry.folder, why);
        return false;
    };
    struct stat info {};
    if (::lstat(set.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return unknown("its temporary folder " + set + " cannot be looked at: " + SystemErrorText(error));
        // The folder is there and the set is not: nothing is left to finish.
        struct stat folder {};
        return ::stat(entry.folder.c_str(), &folder) == 0;
    }
    if (!S_ISDIR(info.st_mode)) {
        RecordLogOnce(set, "Left as it is: " + set + " (not the folder this program made there)");
        return true;
    }
    const auto remove = [&] {
        if (removeLater) {
            removeLater->push_back(set);
            return true;
        }
        std::error_code ec;
        std::filesystem::remove_all(set, ec);
        if (ec)
            return unknown("its temporary folder " + set +
                           " cannot be removed: " + SystemErrorText(ec.value()));
        if (!SyncFolder(entry.folder))
            return unknown("the folder cannot be synced: " + SystemErrorText(errno));
        return true;
    };
    std::string why;
    switch (OwnerOfSet(entry, &why)) {
    case SetOwner::Unknown:
        return unknown(why);
    case SetOwner::Other:
        // Made, then killed before its secret was written whole; a folder with more is not ours.
        switch (CutBeforeOwned(entry, why)) {
        case Cut::Before:
            return remove();
        case Cut::Unknown:
            return unknown(why);
        case Cut::Not:
            break;
        }
        RecordLogOnce(set, "Left as it is: " + set + " (not the folder this program made there)");
        return true;
    case SetOwner::Ours:
        break;
    }
    const std::string journal = JoinPath(set, JournalName);
    const bool listed = ::lstat(journal.c_str(), &info) == 0;
    const int error = listed ? 0 : errno;
    if (!listed && error != ENOENT)
        return unknown("its list of moves cannot be looked at: " + SystemErrorText(error));
    if (listed) {
        std::string failure;
        switch (RollForward(entry, removeLater == nullptr, &failure)) {
        case Rolled::Kept:
            return unknown(failure);
        case Rolled::NotOurs:
            return true; // the set stays where it is, as the log says; nothing else can be done
        case Rolled::Done:
            break;
        }
    }
    return remove();
}

} // namespace

void DropNestedNotes(const std::vector<Noted>& notes, const std::string& setFolder) {
    for (const Noted& noted : notes)
        if (IsPathInFolder(noted.entry.folder, setFolder) && noted.entry.folder != setFolder)
            DropNote(noted.path);
}

// Whether a folder is the one a save was cut in, by the identity its note recorded. A copy (cp -r,
// a file manager's) and a new folder under the old name are other folders: new inodes, new birth
// times. Where both identities carry a birth time it decides, as FAT and exFAT drives number their
// folders anew at each plug-in; otherwise the device and inode do. Wrongly taken for a copy, the
// folder is still finished, and only its note goes with a line in the log; a copy wrongly taken for
// the folder would leave the folder mixed, so a copy never spends the note.
bool IsFolderOfNote(const RecordEntry& entry, const std::string& folder) {
    // A folder on another drive is never the one, whatever its name and times.
    if (OtherDrive(entry.drive, folder))
        return false;
    if (entry.identity.empty())
        return true; // a note of an earlier version: any folder holding its set is its own
    const std::string now = FolderIdentity(folder);
    const size_t recordedTime = entry.identity.rfind(' '), nowTime = now.rfind(' ');
    if (now.empty() || recordedTime == std::string::npos || nowTime == std::string::npos)
        return false;
    const std::string recordedBirth = entry.identity.substr(recordedTime + 1),
                      nowBirth = now.substr(nowTime + 1);
    if (recordedBirth != "-" && nowBirth != "-")
        return recordedBirth == nowBirth;
    return entry.identity.compare(0, recordedTime, now, 0, nowTime) == 0;
}

bool SettleNoteAt(const std::string& note, const RecordEntry& recorded, const std::string& at,
                  const std::string& records, bool turnHeld, bool spend,
                  std::vector<std::string>* removeLater) {
    // The folder's turn before the note's lock: the note's holder may be committing there.
    FolderLock turn;
    std::string failure;
    if (!turnHeld && !turn.Take(records, at, {}, &failure)) {
        // Unless another holds the turn (and settles the folder's sets itself), the folder cannot
        // be used now: the note stays, said (a folder that can be entered but not listed).
        if (!failure.empty())
            KeptBecause(note, at, failure);
        return false;
    }
    const int fd = LockNote(note);
    if (fd < 0)
        return false;
    RecordEntry entry = recorded;
    entry.folder = at;
    const bool settled = SettleSet(note, entry, removeLater);
    if (settled && spend && !removeLater)
        ::unlink(note.c_str());
    ::close(fd);
    if (settled && !spend && at != recorded.folder)
        RecordLogOnce("copy " + at + "/" + recorded.setName,
                      "Finished: a save cut short in " + recorded.folder + ", in its copy " + at +
                          " (the save in that folder is finished when it is found)");
    return settled;
}

SetOwner SetStandsIn(const RecordEntry& recorded, const std::string& where, std::string* why) {
    RecordEntry entry = recorded;
    entry.folder = where;
    return OwnerOfSet(entry, why);
}

// A set whose folder is elsewhere (this is a copy of it) is finished here too, and its note waits
// for that folder.
void SettleFolder(const std::string& where, const std::string& records, bool turnHeld, bool logUnknown) {
    std::string real;
    if (char* resolved = ::realpath(where.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    const std::string at = real.empty() ? where : real;
    // What looks like a set here, read once: a note names a set here only by one of these names.
    std::set<std::string> lookalikes;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(SetFolderPrefix, 0) == 0)
            lookalikes.insert(std::move(name));
    }
    const auto recordedSets = [&](bool settle, std::vector<UnreadNote>* unread = nullptr) {
        std::set<std::string> names;
        if (records.empty())
            return names;
        const std::vector<Noted> notes = ReadNotes(records, unread);
        for (const Noted& noted : notes) {
            const RecordEntry& entry = noted.entry;
            const bool here = lookalikes.count(entry.setName) != 0;
            const bool atRecorded = entry.folder == real;
            // A set of its name whose owner file cannot be read is kept, said, when settled below.
            if (!atRecorded && !(here && SetStandsIn(entry, at) != SetOwner::Other))
                continue;
            names.insert(entry.setName);
            if (!settle)
                continue;
            // At the recorded path without its set: gone from its own folder, nothing is left of
            // it; another folder under that name leaves the note to the start, which looks beside it.
            if (atRecorded && !here && !IsFolderOfNote(entry, at))
                continue;
            const bool own = (atRecorded && !OtherDrive(entry.drive, at)) || IsFolderOfNote(entry, at);
            if (SettleNoteAt(noted.path, entry, at, records, turnHeld, own) && own)
                DropNestedNotes(notes, entry.SetPath());
        }
        return names;
    };
    const std::set<std::string> recorded = recordedSets(true);
    if (!logUnknown)
        return;
    std::vector<std::filesystem::path> unknown;
    for (const std::string& name : lookalikes)
        if (!recorded.count(name))
            unknown.push_back(std::filesystem::path(where) / name);
    if (unknown.empty())
        return;
    // What only looks like a set is someone else's: it stays, and the log says so once. (A set
    // another save made meanwhile is in the record by now.) While a note cannot be read, or is of a
    // later version, it may be that note's save, kept for later: said as the start says it.
    std::vector<UnreadNote> unread;
    const std::set<std::string> now = recordedSets(false, &unread);
    unread.erase(
        std::remove_if(unread.begin(), unread.end(),
                       [](const UnreadNote& note) { return note.kind == UnreadNote::Kind::Damaged; }),
        unread.end());
    for (const std::filesystem::path& path : unknown) {
        if (now.count(path.filename().string()))
            continue;
        std::error_code kind;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, kind)))
            continue;
        if (!unread.empty()) {
            for (const UnreadNote& note : unread)
                SayUnreadNote(note);
            continue;
        }
        const bool journal = std::filesystem::is_directory(std::filesystem::symlink_status(path, kind)) &&
                             std::filesystem::exists(path / JournalName, kind);
        RecordLogOnce(path.string(), "Left as it is: " + path.string() +
                                         (journal ? " (a list of moves this program did not record making; "
                                                    "it is not carried out)"
                                                  : " (not a temporary this program recorded making)"));
    }
}

void SettleFolderIfFree(const std::string& folder) {
    const KeepErrno keep;
    const std::string where = folder.empty() ? "." : folder;
    const std::string records = RecordFolder();
    FolderLock turn;
    if (turn.Take(records, where, {}))
        SettleFolder(where, records, true);
}

bool FinishInterruptedSaves(const std::string& folder, const std::string& file) {
    const KeepErrno keep;
    const std::string where = folder.empty() ? "." : folder;
    struct stat info {};
    if (::stat(where.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return true;
    const std::string records = RecordFolder();
    // Settled in the folder's turn: a commit there finishes first.
    FolderLock turn;
    const bool folderTurn = turn.Take(records, where, WaitText(where, file, false));
    if (!folderTurn && errno == ECANCELED)
        return false;
    SettleFolder(where, records, folderTurn);
    return true;
}

std::vector<std::string> WaitingNewFiles(const std::string& folder, const std::vector<std::string>& names) {
    const KeepErrno keep;
    std::vector<std::string> waiting;
    const std::string where = folder.empty() ? "." : folder;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string set = it->path().string();
        struct stat info {};
        if (it->path().filename().string().rfind(SetFolderPrefix, 0) != 0 ||
            ::lstat(set.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            ::lstat(JoinPath(set, JournalName).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        for (const std::string& name : names) {
            const std::string fresh = JoinPath(JoinPath(set, FilesName), name);
            if (IsSafeFileName(name) && ::lstat(fresh.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                waiting.push_back(fresh);
        }
    }
    std::sort(waiting.begin(), waiting.end());
    return waiting;
}

} // namespace platform
