#include "platform/core/SaveRecord.h"

#include "platform/core/MountPoints.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// An open, locked descriptor on path; -1 when it cannot be had.
int LockFile(const std::string& path, bool create) {
    const int fd =
        ::open(path.c_str(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Unlock(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

constexpr const char* SetFolderPrefix = ".save~tmp";
constexpr const char* OwnerName = "owner";
constexpr const char* EntryHeader = "quenlor6 work set 5";
constexpr const char* EntryHeaderFourth = "quenlor6 work set 4";
constexpr const char* EntryHeaderThird = "quenlor6 work set 3";
constexpr const char* EntryHeaderBefore = "quenlor6 work set 2";
constexpr const char* EntryHeaderFirst = "quenlor6 work set 1";

std::string RandomHex(size_t bytes) {
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xffu;
        text += digits[value >> 4];
        text += digits[value & 0xfu];
    }
    return text;
}

bool ReadWhole(int fd, std::string& text, size_t limit) {
    text.clear();
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
        at += got;
        if (text.size() > limit)
            return false;
    }
}

using Entry = RecordEntry;

std::mutex settingsLock;
// How long the start looks beside old names for folders renamed meanwhile (SetBesideSearchTime).
std::atomic<long long> besideSearchMilliseconds{1000};
std::string recordFolderSetting;
void (*logSink)(const std::string&) = nullptr;
std::set<std::string> loggedPaths;

// Set as the program ends: the start-up clean-up's background part stops at the next set.
std::atomic<bool> ending{false};

// The start-up clean-up's last part when it goes on behind the main window; joined before the
// statics it uses go.
class Finishing {
public:
    ~Finishing() {
        // The program ends: what is not done yet keeps its notes for the next start.
        ending = true;
        Join();
    }
    void Start(std::function<void()> work) {
        Join();
        const std::lock_guard hold(lock);
        thread = std::thread(std::move(work));
        owner = ::getpid();
    }
    void Join() {
        std::thread running;
        {
            const std::lock_guard hold(lock);
            running = std::move(thread);
        }
        if (!running.joinable())
            return;
        // A forked child has the object but not the thread: it is left alone there.
        if (::getpid() != owner)
            new std::thread(std::move(running));
        else
            running.join();
    }

private:
    std::mutex lock;
    std::thread thread;
    pid_t owner = 0;
};
Finishing finishing;

std::string RecordFolderPath() {
    std::string folder;
    {
        const std::lock_guard lock(settingsLock);
        folder = recordFolderSetting;
    }
    return folder.empty() ? JoinPath(StateFolder(), "work-sets") : folder;
}

// What kind of thing stands where a folder was wanted.
std::string KindText(mode_t mode) {
    if (S_ISLNK(mode))
        return "a link";
    if (S_ISREG(mode))
        return "a file";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a folder";
}

// The record's folder, made on demand. Only a folder of this user's that no one else may write in
// is trusted: anything else gets an empty answer, and problem (when given) says what is wrong.
std::string RecordFolder(std::string* problem = nullptr) {
    const std::string folder = RecordFolderPath();
    const auto refuse = [&](const std::string& why) {
        if (problem)
            *problem = why;
        return std::string();
    };
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        std::error_code made;
        std::filesystem::create_directories(GetFolder(folder), made);
        // A folder above that cannot be made is the reason (a read-only drive), not the missing
        // folder it leaves.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return refuse("cannot be made: " +
                          SystemErrorText(errno == ENOENT && made ? made.value() : errno));
        if (::lstat(folder.c_str(), &info) != 0)
            return refuse("cannot be made: " + SystemErrorText(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        const std::string kind = KindText(info.st_mode);
        return refuse(kind.rfind("a ", 0) == 0 ? "is " + kind + ", not a folder" : "is " + kind);
    }
    if (info.st_uid != ::geteuid())
        return refuse("belongs to another user");
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return refuse("cannot be kept private: " + SystemErrorText(errno));
    return folder;
}

// The notes in the record folder (ending .set), and the half-written ones (.new).
std::vector<std::string> RecordFiles(const std::string& records, const char* extension) {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(records, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == extension)
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadEntry(const std::string& path, Entry& entry) {
    std::string text;
    return ReadSmallFile(path, text) && entry.Parse(text);
}

// The set folder holds the owner file with the recorded secret.
bool OwnedSet(const Entry& entry) {
    std::string token;
    return ReadSmallFile(JoinPath(entry.SetPath(), OwnerName), token) && token == entry.token;
}

} // namespace

bool ReadSmallFile(const std::string& path, std::string& text, size_t limit) {
    // Never waits: a FIFO put in a set's place is refused, not read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadWhole(fd, text, limit);
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

void RecordLog(const std::string& text) {
    void (*sink)(const std::string&) = nullptr;
    {
        const std::lock_guard lock(settingsLock);
        sink = logSink;
    }
    if (sink)
        sink(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// Names what the clean-up left alone, once per path in a run.
void RecordLogOnce(const std::string& path, const std::string& text) {
    {
        const std::lock_guard lock(settingsLock);
        if (!loggedPaths.insert(path).second)
            return;
    }
    RecordLog(text);
}

std::string RecordEntry::SetPath() const {
    return JoinPath(folder, setName);
}

std::string RecordEntry::Text() const {
    return std::string(EntryHeader) + "\n" + setName + "\n" + token + "\n" + mount + "\n" + identity + "\n" +
           drive + "\n" + memory + "\n" + folder;
}

bool RecordEntry::Parse(const std::string& text) {
    const size_t header = text.find('\n');
    const std::string kind = text.substr(0, header);
    // Earlier notes have no memory drive's identity, before that no drive identity, and before that
    // no folder identity; the first gave the folder's inode where the mount point now stands, and
    // its drive counts as one always there.
    const int lineCount = kind == EntryHeader                                     ? 7
                          : kind == EntryHeaderFourth                             ? 6
                          : kind == EntryHeaderThird                              ? 5
                          : kind == EntryHeaderBefore || kind == EntryHeaderFirst ? 4
                                                                                  : 0;
    if (lineCount == 0)
        return false;
    size_t at = 0;
    std::vector<std::string> lines;
    for (int i = 0; i < lineCount; ++i) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    folder = text.substr(at);
    setName = lines[1];
    token = lines[2];
    mount = kind == EntryHeaderFirst ? "/" : lines[3];
    identity = lineCount >= 5 ? lines[4] : std::string();
    drive = lineCount >= 6 ? lines[5] : std::string();
    memory = lineCount >= 7 ? lines[6] : std::string();
    if (mount.empty() || mount.front() != '/')
        return false;
    return setName.rfind(SetFolderPrefix, 0) == 0 && IsSafeFileName(setName) && token.size() == 32 &&
           !folder.empty() && folder.front() == '/';
}

namespace {

// A set folder as a kill leaves it between its making and its secret written whole: nothing in
// it but the owner file holding the start of the recorded secret (or nothing at all). Removing
// such a folder loses nothing, whoever made it.
bool CutBeforeOwned(const Entry& entry) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(entry.SetPath(), ec), end; it != end; it.increment(ec)) {
        if (ec || it->path().filename() != OwnerName)
            return false;
    }
    if (ec)
        return false;
    std::string start;
    const std::string owner = JoinPath(entry.SetPath(), OwnerName);
    struct stat info {};
    if (::lstat(owner.c_str(), &info) != 0)
        return errno == ENOENT;
    return ReadSmallFile(owner, start, entry.token.size()) &&
           entry.token.compare(0, start.size(), start) == 0;
}

// Says once that a note stays because its work could not be done in folder, and why.
void KeptBecause(const std::string& key, const std::string& folder, const std::string& why) {
    RecordLogOnce("kept " + key, "Kept for later: a save in " + folder + " that was cut short (" + why + ")");
}

// What a kill left of a recorded set in its folder (reachable, and its turn taken): finished or
// removed when it is still the set this program made. False while the set cannot be judged now, or
// its moves, removal or sync failed (said once in the log: the note stays for a later try).
// removeLater: the set's moves are made without a sync and the set is left to the caller to remove
// once they are on disk (SpentNotes); otherwise all is done and synced here.
bool SettleSet(const Entry& entry, std::vector<std::string>* removeLater = nullptr) {
    const std::string set = entry.SetPath();
    struct stat info {};
    if (::lstat(set.c_str(), &info) != 0) {
        // The folder is there and the set is not: nothing is left to finish.
        struct stat folder {};
        return errno == ENOENT && ::stat(entry.folder.c_str(), &folder) == 0;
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
        if (ec) {
            KeptBecause(set, entry.folder,
                        "its temporary folder " + set + " cannot be removed: " + SystemErrorText(ec.value()));
            return false;
        }
        if (!SyncFolder(entry.folder)) {
            KeptBecause(set, entry.folder, "the folder cannot be synced: " + SystemErrorText(errno));
            return false;
        }
        return true;
    };
    std::error_code ec;
    if (!OwnedSet(entry)) {
        // Made, then killed before its secret was written whole; a folder with more is not ours.
        if (CutBeforeOwned(entry))
            return remove();
        RecordLogOnce(set, "Left as it is: " + set + " (not the folder this program made there)");
        return true;
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(JoinPath(set, JournalName), ec))) {
        std::string failure;
        switch (RollForward(entry, removeLater == nullptr, &failure)) {
        case Rolled::Kept:
            KeptBecause(set, entry.folder, failure);
            return false;
        case Rolled::NotOurs:
            return true; // the set stays where it is, as the log says; nothing else can be done
        case Rolled::Done:
            break;
        }
    }
    return remove();
}

// The note, opened and locked, when no running save holds it; -1 otherwise.
int LockNote(const std::string& note) {
    const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::lstat(note.c_str(), &named) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void DropNote(const std::string& note) {
    const int fd = LockNote(note);
    if (fd < 0)
        return;
    ::unlink(note.c_str());
    ::close(fd);
}

// A note as read from the record.
struct Noted {
    std::string path;
    Entry entry;
};

// The notes of the record that can be read; unreadable (when given) gets the others.
std::vector<Noted> ReadNotes(const std::string& records, std::vector<std::string>* unreadable = nullptr) {
    std::vector<Noted> notes;
    for (std::string& note : RecordFiles(records, ".set")) {
        Entry entry;
        if (ReadEntry(note, entry))
            notes.push_back({std::move(note), std::move(entry)});
        else if (unreadable)
            unreadable->push_back(std::move(note));
    }
    return notes;
}

// The notes of sets made inside a set folder now gone (a project save's data zip is saved in the
// project save's set): nothing of them can be left.
void DropNestedNotes(const std::vector<Noted>& notes, const std::string& setFolder) {
    for (const Noted& noted : notes)
        if (IsPathInFolder(noted.entry.folder, setFolder) && noted.entry.folder != setFolder)
            DropNote(noted.path);
}

// What tells a folder from another under its name, or from a copy of it: its device and inode, and
// its birth time where the file system keeps one. Empty when it cannot be had.
std::string FolderIdentity(const std::string& folder) {
    struct statx info {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO | STATX_BTIME, &info) != 0)
        return {};
    std::string identity = std::to_string(info.stx_dev_major) + ":" + std::to_string(info.stx_dev_minor) +
                           " " + std::to_string(static_cast<unsigned long long>(info.stx_ino)) + " ";
    if (info.stx_mask & STATX_BTIME)
        identity += std::to_string(static_cast<long long>(info.stx_btime.tv_sec)) + "." +
                    std::to_string(info.stx_btime.tv_nsec);
    else
        identity += "-";
    return identity;
}

// Whether a folder is the one a save was cut in, by the identity its note recorded. A copy (cp -r,
// a file manager's) and a new folder under the old name are other folders: new inodes, new birth
// times. Where both identities carry a birth time it decides, as FAT and exFAT drives number their
// folders anew at each plug-in; otherwise the device and inode do. Wrongly taken for a copy, the
// folder is still finished, and only its note goes with a line in the log; a copy wrongly taken for
// the folder would leave the folder mixed, so a copy never spends the note.
bool IsFolderOfNote(const Entry& entry, const std::string& folder) {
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

// The sets the start finished, removed and their notes dropped once all is on disk: one sync of
// each drive for the moves of all of them, one more for their removal, not one per folder (each a
// commit of the drive's journal). What fails keeps its note, said once.
class SpentNotes {
public:
    explicit SpentNotes(std::string recordFolder) : records(std::move(recordFolder)) {}

    // note: empty for a copy's set, which spends no note.
    void Add(const std::string& note, const std::vector<std::string>& sets, const std::string& folder) {
        struct stat info {};
        const dev_t device = ::stat(folder.c_str(), &info) == 0 ? info.st_dev : 0;
        drives.emplace(device, folder);
        items.push_back({note, sets, folder, device, false});
    }
    bool Empty() const { return items.empty(); }
    void Drop() {
        // The moves on disk before any list of them goes.
        SyncDrives();
        for (Item& item : items) {
            if (item.kept || (item.kept = ending))
                continue;
            // In the folder's turn and holding the note: a save or an open there meanwhile settles
            // the set itself, and uses the note up.
            FolderLock turn;
            const bool held = turn.Take(records, item.folder, {});
            const int fd = held && !item.note.empty() ? LockNote(item.note) : -1;
            if (!held || (!item.note.empty() && fd < 0)) {
                item.kept = true;
                continue;
            }
            for (const std::string& set : item.sets) {
                std::error_code ec;
                std::filesystem::remove_all(set, ec);
                if (ec) {
                    KeptBecause(set, item.folder,
                                "its temporary folder " + set +
                                    " cannot be removed: " + SystemErrorText(ec.value()));
                    item.kept = true;
                    break;
                }
            }
            if (fd >= 0)
                ::close(fd);
        }
        SyncDrives();
        for (const Item& item : items)
            if (!item.kept && !item.note.empty())
                DropNote(item.note);
        drives.clear();
        items.clear();
    }

private:
    struct Item {
        std::string note;
        std::vector<std::string> sets;
        std::string folder;
        dev_t device;
        bool kept;
    };

    // Syncs each drive once; the items of a drive that cannot be synced are kept.
    void SyncDrives() {
        for (const auto& [device, folder] : drives) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool synced = fd >= 0 && ::syncfs(fd) == 0;
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            if (synced)
                continue;
            for (Item& item : items)
                if (item.device == device && !item.kept) {
                    item.kept = true;
                    KeptBecause(item.note.empty() ? item.folder : item.note, item.folder,
                                "its drive cannot be synced: " + SystemErrorText(error));
                }
        }
    }

    std::string records;
    std::map<dev_t, std::string> drives;
    std::vector<Item> items;
};

// Settles the set of a note (recorded) in the folder where it stands now (at), unless a running
// save holds it. spend: at is the folder the save was cut in, and the note goes (now, or with spent
// when given); otherwise at is a copy of it, finished as well, and the note stays for the folder
// itself. turnHeld: the caller holds at's turn; otherwise the turn is taken when free (a commit
// holding it settles the folder's sets itself). True when settled.
bool SettleNoteAt(const std::string& note, const Entry& recorded, const std::string& at,
                  const std::string& records, bool turnHeld, bool spend, SpentNotes* spent = nullptr) {
    // The folder's turn before the note's lock: the note's holder may be committing there.
    FolderLock turn;
    if (!turnHeld && !turn.Take(records, at, {}))
        return false;
    const int fd = LockNote(note);
    if (fd < 0)
        return false;
    Entry entry = recorded;
    entry.folder = at;
    std::vector<std::string> removals;
    const bool settled = SettleSet(entry, spent ? &removals : nullptr);
    if (settled) {
        if (spent)
            spent->Add(spend ? note : std::string(), removals, at);
        else if (spend)
            ::unlink(note.c_str());
    }
    ::close(fd);
    if (settled && !spend && at != recorded.folder)
        RecordLogOnce("copy " + at + "/" + recorded.setName,
                      "Finished: a save cut short in " + recorded.folder + ", in its copy " + at +
                          " (the save in that folder is finished when it is found)");
    return settled;
}

// Whether the set of a note stands in folder where, its secret in it.
bool SetStandsIn(const Entry& recorded, const std::string& where) {
    Entry entry = recorded;
    entry.folder = where;
    return OwnedSet(entry);
}

// Settles the recorded sets found in a folder (there now, under whatever name: by the record's
// path or by their secret) that no running save holds, and (logUnknown) names in the log what
// only looks like a set there. A set whose folder is elsewhere (this is a copy of it) is finished
// here too, and its note waits for that folder.
void SettleFolder(const std::string& where, const std::string& records, bool turnHeld,
                  bool logUnknown = true) {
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
    const auto recordedSets = [&](bool settle) {
        std::set<std::string> names;
        if (records.empty())
            return names;
        const std::vector<Noted> notes = ReadNotes(records);
        for (const Noted& noted : notes) {
            const Entry& entry = noted.entry;
            const bool here = lookalikes.count(entry.setName) != 0;
            const bool atRecorded = entry.folder == real;
            if (!atRecorded && !(here && SetStandsIn(entry, at)))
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
    // another save made meanwhile is in the record by now.)
    const std::set<std::string> now = recordedSets(false);
    for (const std::filesystem::path& path : unknown) {
        if (now.count(path.filename().string()))
            continue;
        std::error_code kind;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, kind)))
            continue;
        const bool journal = std::filesystem::is_directory(std::filesystem::symlink_status(path, kind)) &&
                             std::filesystem::exists(path / JournalName, kind);
        RecordLogOnce(path.string(), "Left as it is: " + path.string() +
                                         (journal ? " (a list of moves this program did not record making; "
                                                    "it is not carried out)"
                                                  : " (not a temporary this program recorded making)"));
    }
}

} // namespace

// Settles a folder's sets before a save there when no other commit holds it (one that does
// settles them itself, in its turn).
void SettleFolderIfFree(const std::string& folder) {
    const KeepErrno keep;
    const std::string where = folder.empty() ? "." : folder;
    const std::string records = RecordFolder();
    FolderLock turn;
    if (turn.Take(records, where, {}))
        SettleFolder(where, records, true);
}

WorkSet::~WorkSet() {
    Remove();
}

bool WorkSet::Make(const std::string& targetFolder) {
    char* real = ::realpath(targetFolder.empty() ? "." : targetFolder.c_str(), nullptr);
    if (!real)
        return false;
    entry.folder = real;
    std::free(real);
    struct stat info {};
    if (::stat(entry.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    entry.mount = MountPointOf(entry.folder);
    if (entry.mount.find('\n') != std::string::npos)
        entry.mount = "/";
    entry.identity = FolderIdentity(entry.folder);
    entry.drive = DriveIdentity(entry.folder);
    entry.memory = MemoryDriveIdentity(entry.folder);
    const std::string records = RecordFolder();
    if (records.empty()) {
        errno = EACCES;
        return false;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        entry.setName = SetFolderPrefix + RandomHex(6);
        entry.token = RandomHex(16);
        const std::string id = RandomHex(12);
        const std::string part = JoinPath(records, id + ".new");
        note = JoinPath(records, id + ".set");
        noteFd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (noteFd < 0)
            return false;
        // Half-written notes are never read; the note is whole and on disk before the folder is made.
        const bool noted = ::flock(noteFd, LOCK_EX | LOCK_NB) == 0 && WriteAll(noteFd, entry.Text()) &&
                           ::fsync(noteFd) == 0 && std::rename(part.c_str(), note.c_str()) == 0;
        if (!noted) {
            const KeepErrno keep;
            ::unlink(part.c_str());
            Unlock(noteFd);
            note.clear();
            continue;
        }
        SyncFolder(records);
        if (::mkdir(entry.SetPath().c_str(), 0700) != 0) {
            const bool taken = errno == EEXIST;
            {
                const KeepErrno keep;
                DropNote();
            }
            if (taken)
                continue;
            return false;
        }
        made = true;
        if (MakeStepHook)
            MakeStepHook(0);
        // A kill from here to the secret written whole leaves the folder empty or with the
        // start of the secret alone: the clean-up knows that as ours.
        const int owner = ::open(JoinPath(entry.SetPath(), OwnerName).c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (MakeStepHook)
            MakeStepHook(1);
        const bool owned = owner >= 0 && WriteAll(owner, entry.token);
        if (owner >= 0)
            ::close(owner);
        if (!owned || ::mkdir(FilesFolder().c_str(), 0700) != 0) {
            const KeepErrno keep;
            Remove();
            return false;
        }
        return true;
    }
    return false;
}

bool WorkSet::TakeTurn(FolderLock& turn, const std::string& file) const {
    const std::string records = RecordFolder();
    if (!turn.Take(records, entry.folder, WaitText(entry.folder, file, true)))
        return false;
    if (!OwnedSet(entry)) {
        turn.Release();
        errno = ENOENT;
        return false;
    }
    SettleFolder(entry.folder, records, true, false);
    return true;
}

void WorkSet::Remove() {
    if (made) {
        const KeepErrno keep;
        std::error_code ec;
        std::filesystem::remove_all(entry.SetPath(), ec);
        made = false;
    }
    DropNote();
}

void WorkSet::DropNote() {
    if (noteFd < 0)
        return;
    const KeepErrno keep;
    ::unlink(note.c_str());
    Unlock(noteFd);
}

const std::string& WorkSet::Folder() const {
    return entry.folder;
}

std::string WorkSet::FilesFolder() const {
    return JoinPath(entry.SetPath(), FilesName);
}

bool WorkSet::WriteJournal(const Journal& journal) const {
    return platform::WriteJournal(entry, journal);
}

void WorkSet::RollForward() const {
    platform::RollForward(entry);
}

void (*MakeStepHook)(int step) = nullptr;

void SetWorkRecordFolder(const std::string& folder) {
    const std::lock_guard lock(settingsLock);
    recordFolderSetting = folder;
}

std::string WorkRecordFolder() {
    return RecordFolder();
}

void SetBesideSearchTime(std::chrono::milliseconds bound) {
    besideSearchMilliseconds = bound.count();
}

void SetWorkFilesLog(void (*log)(const std::string& line)) {
    const std::lock_guard lock(settingsLock);
    logSink = log;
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

namespace {

// Over how many folder entries (and how long: besideSearchMilliseconds) the start looks beside old
// names for folders renamed meanwhile: a huge or slow parent folder must not hold the window back.
constexpr size_t BesideSearchEntries = 1000000;
// Up to this many notes looking in one parent folder, each folder there is asked for their sets'
// names; with more, each folder there is read once.
constexpr size_t NamesAskedEach = 8;

std::string ParentOf(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

// The start-up clean-up. Every note is read once; a note of a set made inside another's set goes
// with that one (one line at most); the folders beside old names are read once per parent folder
// for all notes looking there.
class RecordedSaves {
public:
    explicit RecordedSaves(std::string recordFolder) : records(std::move(recordFolder)), spent(records) {}

    void Run() {
        std::vector<std::string> unreadable;
        notes = ReadNotes(records, &unreadable);
        // A note that cannot be read names nothing that can be settled.
        for (const std::string& note : unreadable)
            DropNote(note);
        FindNesting();
        for (size_t i = 0; i < notes.size(); ++i)
            if (!nested[i])
                Settle(i);
        if (!beside.empty()) {
            mounted = MountedFolders();
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(besideSearchMilliseconds);
            for (const auto& [parent, searches] : beside)
                SearchBeside(parent, searches);
        }
    }

    // The sets settled, their moves made: to be put on disk, removed and their notes dropped.
    SpentNotes& Spent() { return spent; }

private:
    // A note whose folder is looked for beside its old name: copyAtPath, the recorded path holds
    // the set in a folder that is not the one it was made in; otherAtPath, another folder there
    // without the set.
    struct Search {
        size_t note;
        bool copyAtPath;
        bool otherAtPath;
    };

    void FindNesting() {
        std::map<std::string, size_t> sets;
        for (size_t i = 0; i < notes.size(); ++i)
            sets.emplace(notes[i].entry.SetPath(), i);
        inside.assign(notes.size(), {});
        nested.assign(notes.size(), false);
        for (size_t i = 0; i < notes.size(); ++i)
            for (std::string up = notes[i].entry.folder;; up = ParentOf(up)) {
                const auto outer = sets.find(up);
                if (outer != sets.end() && outer->second != i) {
                    inside[outer->second].push_back(i);
                    nested[i] = true;
                    break;
                }
                if (up == "/")
                    break;
            }
    }

    void Settle(size_t i) {
        const Entry& entry = notes[i].entry;
        if (MemoryGone(entry.memory)) {
            Forget(i, "it was on a memory drive (tmpfs) that is gone since, with everything on it");
            return;
        }
        struct stat folder {};
        if (::stat(entry.folder.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
            struct stat set {};
            const bool setHere = ::lstat(entry.SetPath().c_str(), &set) == 0;
            if (!setHere && errno != ENOENT)
                return; // cannot be judged now
            if (OtherDrive(entry.drive, entry.folder)) {
                // Another drive in its place: a copy of the set there is finished, the note waits.
                if (setHere && SetStandsIn(entry, entry.folder))
                    SettleNoteAt(notes[i].path, entry, entry.folder, records, false, false, &spent);
                Keep(i, "another drive is mounted in its place now");
            } else if (IsFolderOfNote(entry, entry.folder)) {
                if (SettleNoteAt(notes[i].path, entry, entry.folder, records, false, true, &spent))
                    Settled(i);
            } else if (entry.folder != entry.mount) {
                beside[ParentOf(entry.folder)].push_back({i, setHere, !setHere});
            } else if (setHere) {
                // A drive's top folder has nothing beside it to look in.
                if (SettleNoteAt(notes[i].path, entry, entry.folder, records, false, true, &spent))
                    Settled(i);
            } else {
                Keep(i, "another drive is there now");
            }
        } else if (DriveAway(entry.mount)) {
            Keep(i, "its drive is not there now");
        } else if (OtherDrive(entry.drive, entry.mount)) {
            Keep(i, "another drive is mounted in its place now");
        } else if (entry.folder != entry.mount) {
            beside[ParentOf(entry.folder)].push_back({i, false, false});
        }
    }

    // Asked once per memory drive, however many notes stand on it.
    bool MemoryGone(const std::string& memory) {
        if (memory.empty())
            return false;
        const auto known = memoryGone.find(memory);
        return known != memoryGone.end() ? known->second
                                         : memoryGone.emplace(memory, MemoryDriveGone(memory)).first->second;
    }

    // The note was used up: the notes of sets made inside its set go with it, unsaid.
    void Settled(size_t i) {
        for (const size_t j : inside[i]) {
            DropNote(notes[j].path);
            Settled(j);
        }
    }

    void Forget(size_t i, const std::string& why) {
        const int fd = LockNote(notes[i].path);
        if (fd < 0)
            return;
        ::unlink(notes[i].path.c_str());
        ::close(fd);
        RecordLogOnce(notes[i].path,
                      "Forgotten: a save in " + notes[i].entry.folder + " that was cut short (" + why + ")");
        Settled(i);
    }

    void Keep(size_t i, const std::string& why) {
        RecordLogOnce(notes[i].path, "Kept for later: a save in " + notes[i].entry.folder +
                                         " that was cut short (" + why + ")");
    }

    // Looks for the notes' sets in the folders of parent, each read once, bounded in entries and
    // time; another drive's folder is never entered (a hung share must not hang the start).
    void SearchBeside(const std::string& parent, const std::vector<Search>& searches) {
        std::map<std::string, std::vector<size_t>> byName;
        for (size_t k = 0; k < searches.size(); ++k)
            byName[notes[searches[k].note].entry.setName].push_back(k);
        std::vector<std::vector<std::string>> found(searches.size());
        bool complete = true;
        const auto exhausted = [&] {
            if (entriesLeft == 0 || std::chrono::steady_clock::now() >= deadline)
                return complete = false, true;
            --entriesLeft;
            return false;
        };
        const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A parent that is gone holds nothing; one that cannot be read may.
        if (parentFd < 0 && errno != ENOENT && errno != ENOTDIR)
            complete = false;
        DIR* dir = parentFd < 0 ? nullptr : ::fdopendir(parentFd);
        if (!dir && parentFd >= 0) {
            ::close(parentFd);
            complete = false;
        }
        for (;;) {
            errno = 0;
            dirent* item = dir ? ::readdir(dir) : nullptr;
            if (!item) {
                if (dir && errno != 0)
                    complete = false;
                break;
            }
            if (exhausted())
                break;
            const std::string name = item->d_name;
            if (name == "." || name == ".." || (item->d_type != DT_DIR && item->d_type != DT_UNKNOWN))
                continue;
            const std::string sibling = JoinPath(parent, name);
            if (mounted.count(sibling))
                continue;
            const int siblingFd =
                ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (siblingFd < 0)
                continue;
            if (byName.size() <= NamesAskedEach) {
                for (const auto& [setName, ks] : byName) {
                    struct stat info {};
                    if (::fstatat(siblingFd, setName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(info.st_mode))
                        for (const size_t k : ks)
                            found[k].push_back(sibling);
                }
                ::close(siblingFd);
                continue;
            }
            DIR* inner = ::fdopendir(siblingFd);
            if (!inner) {
                ::close(siblingFd);
                continue;
            }
            while (dirent* entry = ::readdir(inner)) {
                if (exhausted())
                    break;
                const auto ks = byName.find(entry->d_name);
                if (ks != byName.end())
                    for (const size_t k : ks->second)
                        found[k].push_back(sibling);
            }
            ::closedir(inner);
            if (!complete)
                break;
        }
        if (dir)
            ::closedir(dir);
        for (size_t k = 0; k < searches.size(); ++k)
            Resolve(searches[k], found[k], complete);
    }

    // Settles a note by what was found beside its old name: its own folder (the one it was made
    // in) spends the note; copies of it are finished as well and leave the note to that folder.
    void Resolve(const Search& search, const std::vector<std::string>& found, bool complete) {
        const size_t i = search.note;
        const Entry& entry = notes[i].entry;
        std::string own;
        std::vector<std::string> copies;
        for (const std::string& folder : found) {
            if (folder == entry.folder || !SetStandsIn(entry, folder))
                continue;
            if (own.empty() && IsFolderOfNote(entry, folder))
                own = folder;
            else
                copies.push_back(folder);
        }
        for (const std::string& copy : copies)
            SettleNoteAt(notes[i].path, entry, copy, records, false, false, &spent);
        if (!own.empty()) {
            if (search.copyAtPath)
                SettleNoteAt(notes[i].path, entry, entry.folder, records, false, false, &spent);
            if (!SettleNoteAt(notes[i].path, entry, own, records, false, true, &spent))
                return;
            Settled(i);
            if (search.otherAtPath || search.copyAtPath)
                RecordLogOnce("finished " + notes[i].path,
                              "Finished: a save in " + entry.folder + " that was cut short, in " + own +
                                  " (the folder of the old name is another now)");
        } else if (!complete) {
            // The folder itself may be among those not searched: a copy at the old path is
            // finished, and the note waits.
            if (search.copyAtPath)
                SettleNoteAt(notes[i].path, entry, entry.folder, records, false, false, &spent);
            Keep(i, "the folders beside it were not all searched");
        } else if (search.copyAtPath) {
            // Found nowhere else, the set at the recorded path is its own (the folder replaced by
            // a copy of it, or a drive that numbers its folders anew).
            if (SettleNoteAt(notes[i].path, entry, entry.folder, records, false, true, &spent))
                Settled(i);
        } else {
            Forget(i,
                   search.otherAtPath ? "another folder has its name now" : "the folder is no longer there");
        }
    }

    std::string records;
    std::vector<Noted> notes;
    std::vector<std::vector<size_t>> inside; // the notes of sets made inside each note's set
    std::vector<bool> nested;
    std::map<std::string, std::vector<Search>> beside; // by the parent folder searched
    std::set<std::string> mounted;
    std::map<std::string, bool> memoryGone;
    std::chrono::steady_clock::time_point deadline;
    size_t entriesLeft = BesideSearchEntries;
    SpentNotes spent;
};

} // namespace

void FinishRecordedSaves(bool finishLater) {
    const KeepErrno keep;
    finishing.Join();
    const std::string records = RecordFolder();
    if (records.empty())
        return;
    // Notes a kill cut before they were whole name nothing that was made; a folder's lock file a
    // kill left is free.
    for (const char* leftover : {".new", ".lock"})
        for (const std::string& part : RecordFiles(records, leftover)) {
            int fd = LockFile(part, false);
            if (fd < 0)
                continue;
            ::unlink(part.c_str());
            Unlock(fd);
        }
    RecordedSaves saves(records);
    saves.Run();
    if (!finishLater || saves.Spent().Empty()) {
        saves.Spent().Drop();
        return;
    }
    finishing.Start([spent = std::move(saves.Spent())]() mutable {
        try {
            spent.Drop();
        } catch (...) {
            // What is left keeps its note for the next start.
        }
    });
}

void WaitForRecordedSaves() {
    finishing.Join();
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

std::string WorkRecordProblem() {
    const KeepErrno keep;
    std::string problem;
    const std::string records = RecordFolder(&problem);
    if (records.empty())
        return "The folder that records saves in progress, " + RecordFolderPath() + ", " + problem;
    // The one sure test of a folder that looks right is a create there, and a lock on it.
    std::string probe = JoinPath(records, "check-XXXXXX");
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return "The folder that records saves in progress, " + records +
               ", cannot be written: " + SystemErrorText(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        problem = "The folder that records saves in progress, " + records +
                  ", cannot hold locks: " + SystemErrorText(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return problem;
}
} // namespace platform
