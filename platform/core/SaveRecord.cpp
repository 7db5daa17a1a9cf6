/*
 * Gives each save a private folder beside its target, and a locked note from which a later run can
 * find that folder after a kill. WorkSet::Make writes, locks and syncs the note under a .new name,
 * renames it to .set, and only then makes the folder; WorkSet::Remove takes the folder first and
 * the note last. ReadNotes turns the notes back into entries, and LockNote tells whether a running
 * save still holds one. The record's folder setting, the log sink and the paths already logged are
 * shared by the whole process under one mutex.
 */
#include "platform/core/SaveRecordParts.h"

#include "platform/core/MountPoints.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The record's folder and its notes: written by a save's set before the set is made, read,
// locked and dropped by the clean-ups; the clean-ups' log.

namespace platform {

// The lock goes with the descriptor, also when the process is killed, so no stale lock is left to
// tidy. LOCK_NB turns a lock held elsewhere into -1 at once instead of a wait.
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

// Closing frees the lock; the -1 makes a second call do nothing instead of closing a number since
// given to another file.
void Unlock(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

namespace {

// Text writes this header alone; the four below are only recognised by Parse. A change to the
// note's lines needs a new header and its own case in Parse's lineCount.
constexpr const char* EntryHeader = "quenlor6 work set 5";
constexpr const char* EntryHeaderFourth = "quenlor6 work set 4";
constexpr const char* EntryHeaderThird = "quenlor6 work set 3";
constexpr const char* EntryHeaderBefore = "quenlor6 work set 2";
constexpr const char* EntryHeaderFirst = "quenlor6 work set 1";

// Two digits a byte, high half first: 0x3f gives "3f". Make's RandomHex(16) thus gives the 32
// characters Parse demands of a token.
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

// ReadOwnFile has already compared the size, but the file can grow while it is read, so the limit
// is checked again here; text then holds at most limit plus one buffer.
FileRead ReadWhole(int fd, std::string& text, size_t limit, int& error) {
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return FileRead::Failed;
        }
        if (got == 0)
            return FileRead::Whole;
        text.append(buffer, static_cast<size_t>(got));
        at += got;
        if (text.size() > limit)
            return FileRead::Foreign;
    }
}

// The version a note's first line gives; 0 when it is no note's header (a number with anything
// after it is no number). A number too large to count is a later version all the same.
unsigned long long NoteVersion(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n')), start = "quenlor6 work set ";
    if (line.size() <= start.size() || line.compare(0, start.size(), start) != 0)
        return 0;
    unsigned long long version = 0;
    for (size_t at = start.size(); at < line.size(); ++at) {
        if (line[at] < '0' || line[at] > '9')
            return 0;
        version = std::min(version * 10 + static_cast<unsigned>(line[at] - '0'), ~0ull / 10);
    }
    return version;
}

// lock guards the other three fields. It is not recursive, so code here copies what it needs under
// it and lets go before calling the sink or RecordLog.
struct RecordSettings {
    std::mutex lock;
    std::string folder;
    void (*logSink)(const std::string&) = nullptr;
    std::set<std::string> loggedPaths;
};

// Never destroyed: the start's background part may still log while the program's statics go.
RecordSettings& Settings() {
    static RecordSettings* const settings = new RecordSettings;
    return *settings;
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

} // namespace

std::string RecordFolderPath() {
    std::string folder;
    {
        const std::lock_guard lock(Settings().lock);
        folder = Settings().folder;
    }
    return folder.empty() ? JoinPath(StateFolder(), "work-sets") : folder;
}

// An empty answer means refusal. problem is written only then, worded to follow the folder's path
// in a sentence, as WorkRecordProblem uses it.
std::string RecordFolder(std::string* problem) {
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
        // EEXIST means another process made the name after the first look, so whatever stands
        // there now goes through the same checks.
        if (::lstat(folder.c_str(), &info) != 0)
            return refuse("cannot be made: " + SystemErrorText(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        const std::string kind = KindText(info.st_mode);
        // "a file" gives "is a file, not a folder"; the fallback "not a folder" lacks the "a " and
        // gives "is not a folder".
        return refuse(kind.rfind("a ", 0) == 0 ? "is " + kind + ", not a folder" : "is " + kind);
    }
    if (info.st_uid != ::geteuid())
        return refuse("belongs to another user");
    // Mode 0755 & 077 is 055, so group and others are shut out by the chmod; 0700 & 077 is 0 and
    // nothing is changed.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return refuse("cannot be kept private: " + SystemErrorText(errno));
    return folder;
}

// extension includes its dot. An error ends the walk with what was found so far, so an unreadable
// folder gives an empty list.
std::vector<std::string> RecordFiles(const std::string& records, const char* extension) {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(records, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == extension)
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

FileRead ReadOwnFile(const std::string& path, std::string& text, size_t limit, int& error) {
    text.clear();
    // Never waits: a FIFO put in a set's place is refused, not read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return FileRead::Missing;
        // A link (refused by O_NOFOLLOW), a socket, a device without its driver.
        if (error == ELOOP || error == ENXIO || error == ENODEV)
            return FileRead::Foreign;
        return FileRead::Failed;
    }
    struct stat info {};
    FileRead read = FileRead::Whole;
    // Type and size are taken from the open descriptor, not the path, so they belong to the very
    // file that is read even if the name changes hands.
    if (::fstat(fd, &info) != 0) {
        error = errno;
        read = FileRead::Failed;
    } else if (!S_ISREG(info.st_mode) || static_cast<unsigned long long>(info.st_size) > limit) {
        read = FileRead::Foreign;
    } else {
        read = ReadWhole(fd, text, limit, error);
    }
    ::close(fd);
    return read;
}

bool ReadSmallFile(const std::string& path, std::string& text, size_t limit) {
    int error = 0;
    return ReadOwnFile(path, text, limit, error) == FileRead::Whole;
}

// write may take only part: with 60 of 100 bytes taken, the next call offers the last 40. A return
// of 0 counts as failure, or the loop might never end.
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
        const std::lock_guard lock(Settings().lock);
        sink = Settings().logSink;
    }
    if (sink)
        sink(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// Names what the clean-up left alone, once per path in a run.
void RecordLogOnce(const std::string& path, const std::string& text) {
    {
        const std::lock_guard lock(Settings().lock);
        if (!Settings().loggedPaths.insert(path).second)
            return;
    }
    RecordLog(text);
}

std::string RecordEntry::SetPath() const {
    return JoinPath(folder, setName);
}

// Parse finds these lines by position. folder stands last with no newline after it, so a folder
// name holding a newline comes back whole; the fields before it must have none, which is why Make
// replaces such a mount with "/".
std::string RecordEntry::Text() const {
    return std::string(EntryHeader) + "\n" + setName + "\n" + token + "\n" + mount + "\n" + identity + "\n" +
           drive + "\n" + memory + "\n" + folder;
}

// Fields are filled before the last checks, so the entry is of use only after a true result.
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
    // The header counts as lines[0]. A version 2 note has four lines (header, set name, token,
    // mount) and all after the fourth newline is the folder; identity, drive and memory stay
    // empty.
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
    // SetPath joins setName to folder, so it must be a plain name with the set prefix, or a
    // damaged note could point at an unrelated folder.
    return setName.rfind(SetFolderPrefix, 0) == 0 && IsSafeFileName(setName) && token.size() == 32 &&
           !folder.empty() && folder.front() == '/';
}

// The holder may unlink the note between the open and the flock here, and the lock then succeeds
// on a file that has no name. Comparing device and inode of descriptor and path finds this, and
// also a name now given to another file. The caller frees the lock by closing the descriptor.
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

std::vector<Noted> ReadNotes(const std::string& records, std::vector<UnreadNote>* unread) {
    std::vector<Noted> notes;
    for (std::string& note : RecordFiles(records, ".set")) {
        std::string text;
        int error = 0;
        RecordEntry entry;
        switch (ReadOwnFile(note, text, 1 << 20, error)) {
        case FileRead::Missing:
            continue; // used up meanwhile
        case FileRead::Failed:
            if (unread)
                unread->push_back({UnreadNote::Kind::Unreadable, std::move(note), SystemErrorText(error)});
            continue;
        case FileRead::Foreign:
            break;
        case FileRead::Whole:
            if (entry.Parse(text)) {
                notes.push_back({std::move(note), std::move(entry)});
                continue;
            }
            // This version's number is 5: a note headed 6 is Later, while one headed 5 that Parse
            // refused falls through to Damaged.
            if (NoteVersion(text) > NoteVersion(EntryHeader)) {
                if (unread)
                    unread->push_back({UnreadNote::Kind::Later, std::move(note), {}});
                continue;
            }
            break;
        }
        if (unread)
            unread->push_back({UnreadNote::Kind::Damaged, std::move(note), {}});
    }
    return notes;
}

void SayUnreadNote(const UnreadNote& note) {
    switch (note.kind) {
    case UnreadNote::Kind::Later:
        // Its set is that version's to finish, as an earlier version leaves this one's.
        RecordLogOnce(note.path, "Kept for later: a save cut short whose note " + note.path +
                                     " is of a later version of this program, which finishes it");
        break;
    case UnreadNote::Kind::Unreadable:
        RecordLogOnce(note.path, "Kept for later: a save cut short whose note " + note.path +
                                     " cannot be read: " + note.why);
        break;
    case UnreadNote::Kind::Damaged:
        break;
    }
}

// Gives text such as "8:1 1234 1700000000.5", or "8:1 1234 -" without a birth time. The
// nanoseconds are not padded, so compare it only as a whole string. stx_mask must be tested
// because statx succeeds even where no birth time is kept.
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

// After an explicit Remove this does nothing more, since made is false and noteFd is -1.
WorkSet::~WorkSet() {
    Remove();
}

bool WorkSet::Make(const std::string& targetFolder) {
    char* real = ::realpath(targetFolder.empty() ? "." : targetFolder.c_str(), nullptr);
    if (!real)
        return false;
    entry.folder = real;
    std::free(real);
    // realpath also succeeds on a plain file, so being a folder is tested apart.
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
    // Each attempt draws new names, after a note that could not be completed or a set name already
    // taken.
    for (int attempt = 0; attempt < 8; ++attempt) {
        entry.setName = SetFolderPrefix + RandomHex(6);
        entry.token = RandomHex(16);
        const std::string id = RandomHex(12);
        const std::string part = JoinPath(records, id + ".new");
        note = JoinPath(records, id + ".set");
        // The lock stays with the open file across the rename, so the note is already locked when
        // it first appears as .set.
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
        // The fsync above covers the note's content; its new name belongs to the records folder,
        // which is synced for itself before the set folder is made.
        SyncFolder(records);
        // mkdir fails on a name that exists, so a set never moves into a folder it did not make.
        // Only that case is worth another name.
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
        // Set only after mkdir succeeds, because Remove deletes whatever is at SetPath once this
        // is true.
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

// Ownership is checked after the wait, not before, as the set may have been moved away meanwhile.
// On success the turn stays held for the caller's moves.
bool WorkSet::TakeTurn(FolderLock& turn, const std::string& file) const {
    const std::string records = RecordFolder();
    if (!turn.Take(records, entry.folder, WaitText(entry.folder, file, true)))
        return false;
    if (!OwnedSet(entry)) {
        turn.Release();
        errno = ENOENT;
        return false;
    }
    // This set is itself passed over, as noteFd still locks its note. The true says the turn is
    // already held; the false keeps mere lookalikes out of the log.
    SettleFolder(entry.folder, records, true, false);
    return true;
}

// With the note going last, a kill during remove_all still leaves a note for what remains.
void WorkSet::Remove() {
    if (made) {
        const KeepErrno keep;
        std::error_code ec;
        std::filesystem::remove_all(entry.SetPath(), ec);
        made = false;
    }
    DropNote();
}

// Unlinks while still holding the lock; a clean-up that opened the note earlier then finds the
// name gone in LockNote.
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
    // The qualifier is needed because the member of the same name hides the free function.
    return platform::WriteJournal(entry, journal);
}

void WorkSet::RollForward() const {
    platform::RollForward(entry);
}

// When set, Make calls it with 0 once the set folder exists, and with 1 after trying to create the
// owner file, before the secret is written.
void (*MakeStepHook)(int step) = nullptr;

// An empty folder brings back the default under StateFolder(). A set already made keeps the path
// of its note.
void SetWorkRecordFolder(const std::string& folder) {
    const std::lock_guard lock(Settings().lock);
    Settings().folder = folder;
}

std::string WorkRecordFolder() {
    return RecordFolder();
}

// A null log sends the lines to stderr again.
void SetWorkFilesLog(void (*log)(const std::string& line)) {
    const std::lock_guard lock(Settings().lock);
    Settings().logSink = log;
}

std::string WorkRecordProblem() {
    const KeepErrno keep;
    std::string problem;
    const std::string records = RecordFolder(&problem);
    if (records.empty())
        return "The folder that records saves in progress, " + RecordFolderPath() + ", " + problem;
    // The one sure test of a folder that looks right is a create there, and a lock on it.
    std::string probe = JoinPath(records, "check-XXXXXX");
    // mkstemp writes the chosen name into probe, which the unlink below relies on. The name has no
    // extension, so RecordFiles does not list it among the notes.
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
