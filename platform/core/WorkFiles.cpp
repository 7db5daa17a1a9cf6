#include "platform/core/WorkFiles.h"

#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

namespace platform {

namespace {

std::string DottedExtension(std::string_view extension) {
    if (extension.empty() || extension.front() == '.')
        return std::string(extension);
    return "." + std::string(extension);
}

enum class CreateResult { Created, Taken, Failed };

CreateResult CreateExclusive(const std::string& path, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        ::close(fd);
        return CreateResult::Created;
    }
    return errno == EEXIST ? CreateResult::Taken : CreateResult::Failed;
}

std::string RandomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof(letters) - 2);
    std::string suffix(8, ' ');
    for (char& c : suffix)
        c = letters[pick(engine)];
    return suffix;
}

// Creates the first of up to attempts candidate names (1, 2, ...) not yet taken; empty when all
// are taken or a file cannot be made at all.
template <typename Candidate> std::string ReserveFirstFree(long attempts, mode_t mode, Candidate candidate) {
    for (long n = 1; n <= attempts; ++n) {
        std::string path = candidate(n);
        switch (CreateExclusive(path, mode)) {
        case CreateResult::Created:
            return path;
        case CreateResult::Taken:
            continue;
        case CreateResult::Failed:
            return {};
        }
    }
    return {};
}

// Gives a finished new file the target's permissions (or the default ones) and syncs it.
bool PrepareForRename(const std::string& newPath, const std::string& targetPath) {
    int fd = ::open(newPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat old {};
    if (::lstat(targetPath.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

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
constexpr const char* JournalName = "commit";
constexpr const char* FilesName = "files";
constexpr const char* EntryHeader = "quenlor6 work set 1";
constexpr const char* JournalHeader = "quenlor6 journal ";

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

// Keeps errno as a failed call left it across the tidying that follows.
struct KeepErrno {
    int saved = errno;
    ~KeepErrno() { errno = saved; }
};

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

bool ReadSmallFile(const std::string& path, std::string& text, size_t limit = 1 << 20) {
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

// The record's note of one set: its folder (absolute, without links, and its identity), the
// set's name there and the secret its owner file holds.
struct Entry {
    std::string setName;
    std::string token;
    dev_t device = 0;
    ino_t inode = 0;
    std::string folder;

    std::string SetPath() const { return JoinPath(folder, setName); }
    std::string Text() const {
        return std::string(EntryHeader) + "\n" + setName + "\n" + token + "\n" + std::to_string(device) +
               " " + std::to_string(inode) + "\n" + folder;
    }
    bool Parse(const std::string& text) {
        size_t at = 0;
        std::vector<std::string> lines;
        for (int i = 0; i < 4; ++i) {
            const size_t end = text.find('\n', at);
            if (end == std::string::npos)
                return false;
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        folder = text.substr(at);
        setName = lines[1];
        token = lines[2];
        unsigned long long dev = 0, ino = 0;
        if (lines[0] != EntryHeader || std::sscanf(lines[3].c_str(), "%llu %llu", &dev, &ino) != 2 ||
            setName.rfind(SetFolderPrefix, 0) != 0 || !IsSafeFileName(setName) || token.size() != 32 ||
            folder.empty() || folder.front() != '/')
            return false;
        device = static_cast<dev_t>(dev);
        inode = static_cast<ino_t>(ino);
        return true;
    }
};

std::mutex settingsLock;
std::string recordFolderSetting;
void (*logSink)(const std::string&) = nullptr;
std::set<std::string> loggedPaths;

// Names what the clean-up left alone, once per path in a run.
void LogOnce(const std::string& path, const std::string& text) {
    void (*sink)(const std::string&) = nullptr;
    {
        const std::lock_guard lock(settingsLock);
        if (!loggedPaths.insert(path).second)
            return;
        sink = logSink;
    }
    if (sink)
        sink(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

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
        CreateFolders(GetFolder(folder));
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return refuse("cannot be made: " + SystemErrorText(errno));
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

// The journal: its header with the set's secret, then (kind, name[, name]) fields ended by NULs:
// "m" a move of the set's new file to the target of that name, "r" a removal of the target.
struct Journal {
    std::vector<std::pair<std::string, std::string>> moves;
    std::vector<std::string> removals;
};

bool WriteJournal(const Entry& entry, const Journal& journal) {
    std::string text = std::string(JournalHeader) + entry.token + "\n";
    for (const auto& [fresh, target] : journal.moves) {
        text.append("m").push_back('\0');
        text.append(fresh).push_back('\0');
        text.append(target).push_back('\0');
    }
    for (const std::string& target : journal.removals) {
        text.append("r").push_back('\0');
        text.append(target).push_back('\0');
    }
    const std::string part = JoinPath(entry.SetPath(), std::string(JournalName) + ".part");
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(part.c_str(), JoinPath(entry.SetPath(), JournalName).c_str()) != 0)
        return false;
    SyncFolder(entry.SetPath());
    return true;
}

bool ReadJournal(const Entry& entry, Journal& journal) {
    std::string text;
    if (!ReadSmallFile(JoinPath(entry.SetPath(), JournalName), text, size_t{256} << 20))
        return false;
    const std::string header = std::string(JournalHeader) + entry.token + "\n";
    if (text.compare(0, header.size(), header) != 0)
        return false;
    std::vector<std::string> fields;
    for (size_t at = header.size(); at < text.size();) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return false;
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i < fields.size();) {
        if (fields[i] == "m" && i + 2 < fields.size()) {
            journal.moves.emplace_back(fields[i + 1], fields[i + 2]);
            i += 3;
        } else if (fields[i] == "r" && i + 1 < fields.size()) {
            journal.removals.push_back(fields[i + 1]);
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// A target a journal may change: a bare name in the set's folder that is a file or nothing, never
// a link or a folder.
bool MayChange(const std::string& folder, const std::string& name) {
    if (!IsSafeFileName(name))
        return false;
    struct stat info {};
    return ::lstat(JoinPath(folder, name).c_str(), &info) != 0 ? errno == ENOENT : S_ISREG(info.st_mode);
}

// Carries out a written list of moves (those already done are skipped).
void RollForward(const Entry& entry) {
    Journal journal;
    if (!ReadJournal(entry, journal)) {
        LogOnce(entry.SetPath(),
                "Left as it is: " + entry.SetPath() + " (its list of moves is not one this program wrote)");
        return;
    }
    const std::string files = JoinPath(entry.SetPath(), FilesName);
    for (const auto& [fresh, target] : journal.moves) {
        if (!IsSafeFileName(fresh) || !MayChange(entry.folder, target))
            continue;
        std::rename(JoinPath(files, fresh).c_str(), JoinPath(entry.folder, target).c_str());
    }
    for (const std::string& target : journal.removals) {
        struct stat info {};
        if (MayChange(entry.folder, target) && ::lstat(JoinPath(entry.folder, target).c_str(), &info) == 0)
            ::unlink(JoinPath(entry.folder, target).c_str());
    }
    SyncFolder(entry.folder);
}

void (*waitHook)() = nullptr;

// The moves of sets in one folder take turns: the commits of running saves, and the finishing of
// killed ones. Two saves of one file could otherwise leave half of each, and a killed set finished
// after a later save would put older files over its. The lock is the kernel's (a kill frees it) on
// a file in the record's folder named by the folder's identity; whoever holds it removes the file
// when done, so the name is checked again once the lock is had.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits for the folder's turn; false when the lock cannot be had at all.
    bool Take(const std::string& records, const struct stat& folder) {
        Release();
        if (records.empty())
            return false;
        const std::string name =
            JoinPath(records, std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino) + ".lock");
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const int held = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (held < 0)
                return false;
            int locked = ::flock(held, LOCK_EX | LOCK_NB);
            if (locked != 0 && errno == EWOULDBLOCK) {
                if (waitHook)
                    waitHook();
                do
                    locked = ::flock(held, LOCK_EX);
                while (locked != 0 && errno == EINTR);
            }
            struct stat mine {};
            struct stat named {};
            if (locked != 0 || ::fstat(held, &mine) != 0) {
                const KeepErrno keep;
                ::close(held);
                return false;
            }
            if (::lstat(name.c_str(), &named) == 0 && named.st_dev == mine.st_dev &&
                named.st_ino == mine.st_ino) {
                fd = held;
                path = name;
                return true;
            }
            ::close(held); // its holder removed it meanwhile: take the one there now
        }
        errno = EAGAIN;
        return false;
    }

    bool Held() const { return fd >= 0; }

    void Release() {
        if (fd < 0)
            return;
        const KeepErrno keep;
        ::unlink(path.c_str());
        ::close(fd);
        fd = -1;
    }

private:
    std::string path;
    int fd = -1;
};

// Where a noted set's folder stands now.
enum class FolderState {
    Same,        // the recorded folder (on a disk mounted again its device number may differ)
    Unreachable, // not there now (a drive not plugged in, a share not mounted): the note waits
    Replaced,    // another folder, or no folder, stands there on a disk that is there
};

FolderState StateOf(const Entry& entry, struct stat& info) {
    if (::stat(entry.folder.c_str(), &info) != 0)
        return FolderState::Unreachable;
    if (!S_ISDIR(info.st_mode))
        return FolderState::Replaced;
    if (info.st_ino == entry.inode)
        return FolderState::Same;
    // Another disk, or the empty mount point of one not mounted, may give the folder back later.
    return info.st_dev == entry.device ? FolderState::Replaced : FolderState::Unreachable;
}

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

// What a kill left of a recorded set in its folder (reachable, and its turn taken): finished or
// removed when it is still the set this program made. False while the set cannot be judged now.
bool SettleSet(const Entry& entry) {
    const std::string set = entry.SetPath();
    struct stat info {};
    if (::lstat(set.c_str(), &info) != 0) {
        // The folder is there and the set is not: nothing is left to finish.
        struct stat folder {};
        return errno == ENOENT && ::stat(entry.folder.c_str(), &folder) == 0;
    }
    if (!S_ISDIR(info.st_mode)) {
        LogOnce(set, "Left as it is: " + set + " (not the folder this program made there)");
        return true;
    }
    std::error_code ec;
    if (!OwnedSet(entry)) {
        // Made, then killed before its secret was written whole; a folder with more is not ours.
        if (CutBeforeOwned(entry))
            std::filesystem::remove_all(set, ec);
        else
            LogOnce(set, "Left as it is: " + set + " (not the folder this program made there)");
        return true;
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(JoinPath(set, JournalName), ec)))
        RollForward(entry);
    std::filesystem::remove_all(set, ec);
    SyncFolder(entry.folder);
    return true;
}

// Settles the set of one note unless a running save holds it, then drops the note; a note whose
// folder cannot be reached now stays for a later clean-up. folderTurn: the caller holds the turn
// of the note's folder already.
void SettleNote(const std::string& note, const std::string& records, bool folderTurn) {
    const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    std::string text;
    Entry entry;
    struct stat folder {};
    // A note that cannot be read names nothing that can be settled: it goes.
    const bool parsed = ReadWhole(fd, text, 1 << 20) && entry.Parse(text);
    const FolderState state = parsed ? StateOf(entry, folder) : FolderState::Replaced;
    if (state == FolderState::Unreachable) {
        LogOnce(note, "Kept for later: a save in " + entry.folder +
                          " that was cut short (the folder cannot be reached now)");
        ::close(fd);
        return;
    }
    // The folder's turn before the note's lock: the note's holder may be committing there.
    FolderLock turn;
    if (state == FolderState::Same && !folderTurn && !turn.Take(records, folder)) {
        ::close(fd);
        return;
    }
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::lstat(note.c_str(), &named) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        return;
    }
    if (state != FolderState::Same || SettleSet(entry))
        ::unlink(note.c_str());
    ::close(fd);
}

// Settles the recorded sets of a folder (reachable; where: its path, info: its identity) that no
// running save holds, and (logUnknown) names in the log what only looks like a set there.
void SettleFolder(const std::string& where, const struct stat& info, const std::string& records,
                  bool folderTurn, bool logUnknown = true) {
    std::string real;
    if (char* resolved = ::realpath(where.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    // The sets of this folder the record holds (by name), settled unless a running save holds them.
    const auto recordedSets = [&](bool settle) {
        std::set<std::string> names;
        if (!records.empty())
            for (const std::string& note : RecordFiles(records, ".set")) {
                Entry entry;
                if (!ReadEntry(note, entry) || entry.inode != info.st_ino ||
                    (entry.device != info.st_dev && entry.folder != real))
                    continue;
                names.insert(entry.setName);
                if (settle)
                    SettleNote(note, records, folderTurn);
            }
        return names;
    };
    const std::set<std::string> recorded = recordedSets(true);
    if (!logUnknown)
        return;
    std::vector<std::filesystem::path> unknown;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(SetFolderPrefix, 0) == 0 && !recorded.count(name))
            unknown.push_back(it->path());
    }
    if (unknown.empty())
        return;
    // What only looks like a set is someone else's: it stays, and the log says so once. (A set
    // another save made meanwhile is in the record by now.)
    const std::set<std::string> now = recordedSets(false);
    for (const std::filesystem::path& path : unknown) {
        if (now.count(path.filename().string()))
            continue;
        std::error_code kind;
        const bool journal = std::filesystem::is_directory(std::filesystem::symlink_status(path, kind)) &&
                             std::filesystem::exists(path / JournalName, kind);
        LogOnce(path.string(), "Left as it is: " + path.string() +
                                   (journal ? " (a list of moves this program did not record making; "
                                              "it is not carried out)"
                                            : " (not a temporary this program recorded making)"));
    }
}

} // namespace

// A private folder beside the targets: noted in the record (and the note synced) before it is
// made, holding the owner file with the note's secret and the new files under files/. The note is
// locked while the set is in use, so a clean-up anywhere leaves it alone.
class WorkSet {
public:
    WorkSet() = default;
    ~WorkSet() { Remove(); }
    WorkSet(const WorkSet&) = delete;
    WorkSet& operator=(const WorkSet&) = delete;

    bool Make(const std::string& targetFolder) {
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
        entry.device = info.st_dev;
        entry.inode = info.st_ino;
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

    // Waits for the folder's turn to move files (see FolderLock), then finishes what kills left
    // of other sets there, so nothing of an older save lands after this one.
    bool TakeTurn(FolderLock& turn) const {
        struct stat info {};
        if (::stat(entry.folder.c_str(), &info) != 0 || info.st_dev != entry.device ||
            info.st_ino != entry.inode) {
            errno = ENOENT;
            return false;
        }
        const std::string records = RecordFolder();
        if (!turn.Take(records, info))
            return false;
        SettleFolder(entry.folder, info, records, true, false);
        return true;
    }

    const std::string& Folder() const { return entry.folder; }
    std::string FilesFolder() const { return JoinPath(entry.SetPath(), FilesName); }

    bool WriteJournal(const Journal& journal) const { return platform::WriteJournal(entry, journal); }
    void RollForward() const { platform::RollForward(entry); }

    // The set folder and everything in it go, then its note.
    void Remove() {
        if (made) {
            const KeepErrno keep;
            std::error_code ec;
            std::filesystem::remove_all(entry.SetPath(), ec);
            made = false;
        }
        DropNote();
    }

private:
    void DropNote() {
        if (noteFd < 0)
            return;
        const KeepErrno keep;
        ::unlink(note.c_str());
        Unlock(noteFd);
    }

    Entry entry;
    std::string note;
    int noteFd = -1;
    bool made = false;
};

void (*CommitStepHook)(int step) = nullptr;
void (*MakeStepHook)(int step) = nullptr;

void SetCommitWaitHook(void (*hook)()) {
    waitHook = hook;
}

void SetWorkRecordFolder(const std::string& folder) {
    const std::lock_guard lock(settingsLock);
    recordFolderSetting = folder;
}

std::string WorkRecordFolder() {
    return RecordFolder();
}

void SetWorkFilesLog(void (*log)(const std::string& line)) {
    const std::lock_guard lock(settingsLock);
    logSink = log;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void FinishInterruptedSaves(const std::string& folder) {
    const KeepErrno keep;
    const std::string where = folder.empty() ? "." : folder;
    struct stat info {};
    if (::stat(where.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    const std::string records = RecordFolder();
    // Settled in the folder's turn: a commit there finishes first.
    FolderLock turn;
    const bool folderTurn = turn.Take(records, info);
    SettleFolder(where, info, records, folderTurn);
}

void FinishRecordedSaves() {
    const KeepErrno keep;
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
    for (const std::string& note : RecordFiles(records, ".set"))
        SettleNote(note, records, false);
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

std::string ReserveNumberedFile(std::string_view folder, std::string_view extension) {
    const std::string ext = DottedExtension(extension);
    // Bounded so a broken folder cannot keep us here for ever.
    // Work files hold the user's data: readable by this user alone.
    return ReserveFirstFree(10'000'000, 0600,
                            [&](long n) { return JoinPath(folder, std::to_string(n) + ext); });
}

std::string ReserveUniqueFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                              bool privateFile) {
    const std::string ext = DottedExtension(extension);
    return ReserveFirstFree(100, privateFile ? 0600 : 0666, [&](long) {
        return JoinPath(folder, std::string(prefix) + RandomSuffix() + ext);
    });
}

FileReplacement::FileReplacement(std::string target, LinkAtTarget links) : targetPath(std::move(target)) {
    // Replace what a link points at, not the link itself (unless asked otherwise).
    std::error_code ec;
    if (links == LinkAtTarget::Follow && std::filesystem::is_symlink(targetPath, ec)) {
        auto real = std::filesystem::canonical(targetPath, ec);
        if (!ec)
            targetPath = real.string();
    }
    std::string folder = GetFolder(targetPath);
    if (folder.empty())
        folder = ".";
    FinishInterruptedSaves(folder);
    const std::string name = GetFileNameFromPath(targetPath);
    if (!IsSafeFileName(name))
        return;
    set = std::make_unique<WorkSet>();
    if (set->Make(folder))
        tempPath = JoinPath(set->FilesFolder(), name);
    else
        set.reset();
}

FileReplacement::~FileReplacement() {
    if (!done)
        Abandon();
}

bool FileReplacement::Commit() {
    if (done || tempPath.empty())
        return false;
    FolderLock turn;
    if (!PrepareForRename(tempPath, targetPath) || !set->TakeTurn(turn) ||
        std::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        const KeepErrno keep;
        Abandon();
        return false;
    }
    done = true;
    SyncFolder(GetFolder(targetPath));
    set.reset(); // anything else written there (libzip's or a driver's side files) goes with it
    return true;
}

void FileReplacement::Abandon() {
    done = true;
    set.reset();
}

FileSetReplacement::FileSetReplacement(const std::string& targetFolder, LinkAtTarget linkAtTarget)
    : folder(targetFolder.empty() ? std::string(".") : targetFolder), links(linkAtTarget) {
    FinishInterruptedSaves(folder);
    set = std::make_unique<WorkSet>();
    if (!set->Make(folder))
        set.reset();
}

FileSetReplacement::~FileSetReplacement() {
    if (!done)
        Abandon();
}

std::string FileSetReplacement::TempPathFor(const std::string& targetPath) {
    if (!set || done)
        return {};
    std::string targetFolder = GetFolder(targetPath);
    if (targetFolder.empty())
        targetFolder = ".";
    std::error_code ec;
    const std::string name = GetFileNameFromPath(targetPath);
    if (!IsSafeFileName(name) || !std::filesystem::equivalent(targetFolder, set->Folder(), ec))
        return {};
    if (std::find(targets.begin(), targets.end(), targetPath) == targets.end())
        targets.push_back(targetPath);
    return JoinPath(set->FilesFolder(), name);
}

void FileSetReplacement::Leave(const std::string& targetPath) {
    const auto at = std::find(targets.begin(), targets.end(), targetPath);
    if (!set || done || at == targets.end())
        return;
    targets.erase(at);
    ::unlink(JoinPath(set->FilesFolder(), GetFileNameFromPath(targetPath)).c_str());
}

bool FileSetReplacement::Commit() {
    if (done || !set)
        return false;
    const std::string& real = set->Folder();
    Journal journal;
    for (const std::string& target : targets) {
        const std::string name = GetFileNameFromPath(target);
        // The list names files of this folder only: a link to a file here stands for that file,
        // any other link is replaced.
        std::string targetName = name;
        std::error_code ec;
        if (links == LinkAtTarget::Follow && std::filesystem::is_symlink(target, ec)) {
            const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
            if (!ec && resolved.parent_path() == real)
                targetName = resolved.filename().string();
        }
        const std::string fresh = JoinPath(set->FilesFolder(), name);
        struct stat info {};
        if (::stat(fresh.c_str(), &info) != 0) {
            journal.removals.push_back(targetName);
            continue;
        }
        if (!PrepareForRename(fresh, JoinPath(real, targetName))) {
            const KeepErrno keep;
            Abandon();
            return false;
        }
        journal.moves.emplace_back(name, targetName);
    }
    FolderLock turn;
    if (!set->TakeTurn(turn)) {
        const KeepErrno keep;
        Abandon();
        return false;
    }
    // From here on the set is committed: a kill is finished by the next clean-up of the folder.
    if (CommitStepHook)
        CommitStepHook(0);
    if (!set->WriteJournal(journal)) {
        const KeepErrno keep;
        Abandon();
        return false;
    }
    int step = 0;
    for (const auto& [fresh, target] : journal.moves) {
        if (CommitStepHook)
            CommitStepHook(++step);
        if (std::rename(JoinPath(set->FilesFolder(), fresh).c_str(), JoinPath(real, target).c_str()) != 0) {
            // The list is written: finish every move that can be made rather than leave half a set.
            const KeepErrno keep;
            set->RollForward();
            Abandon();
            return false;
        }
    }
    if (CommitStepHook)
        CommitStepHook(++step);
    for (const std::string& target : journal.removals) {
        struct stat info {};
        if (::lstat(JoinPath(real, target).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(JoinPath(real, target).c_str());
    }
    SyncFolder(real);
    Abandon(); // anything else written there (a driver's side files) goes with the folder
    return true;
}

void FileSetReplacement::Abandon() {
    done = true;
    set.reset();
}

bool ReplaceFileBy(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    FileReplacement replacement(path);
    if (!replacement.IsReady())
        return false;
    std::FILE* file = std::fopen(replacement.TempPath().c_str(), "wb");
    if (!file)
        return false;
    const bool written = write(file);
    if (std::fclose(file) != 0 || !written)
        return false;
    return replacement.Commit();
}

bool ReplaceFileWithText(const std::string& path, std::string_view text) {
    return ReplaceFileBy(path, [text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

} // namespace platform
