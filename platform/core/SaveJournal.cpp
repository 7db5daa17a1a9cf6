#include "platform/core/SaveRecord.h"

#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The list of moves a set's commit writes before its first move, carried out again after a kill,
// and the turns the commits in one folder take.

namespace platform {

namespace {

void (*waitHook)() = nullptr;
std::mutex noticeLock;
std::unique_ptr<TurnWaitNotice> (*makeWaitNotice)(const std::string&) = nullptr;

} // namespace

std::string StateOfFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return "-";
    return std::to_string(static_cast<long long>(info.st_size)) + " " +
           std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(info.st_mtim.tv_nsec));
}

bool WriteJournal(const RecordEntry& entry, const Journal& journal) {
    std::string text = std::string(JournalHeader) + entry.token + "\n";
    const auto field = [&](const std::string& value) { text.append(value).push_back('\0'); };
    for (const Move& move : journal.moves) {
        field("m");
        field(move.fresh);
        field(move.target);
        field(move.before);
        field(move.after);
    }
    for (const Removal& removal : journal.removals) {
        field("r");
        field(removal.target);
        field(removal.before);
    }
    field("e");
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

namespace {

// What reading a set's list of moves found: the whole list, a list that cannot be read now (an I/O
// error, a permission, damage that cut it short: why says which), or one read whole that this
// program cannot have written.
enum class ListRead { Whole, Unreadable, NotOurs };

ListRead ReadJournal(const RecordEntry& entry, Journal& journal, std::string& why) {
    const std::string path = JoinPath(entry.SetPath(), JournalName);
    const auto unreadable = [&](const std::string& reason) {
        why = reason;
        return ListRead::Unreadable;
    };
    // Never waits and never follows a link: the program writes a plain file there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ELOOP ? ListRead::NotOurs : unreadable(SystemErrorText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return unreadable(SystemErrorText(error));
    }
    // The lists this program writes are a few hundred bytes per file.
    constexpr off_t limit = off_t{256} << 20;
    if (!S_ISREG(info.st_mode) || info.st_size > limit) {
        ::close(fd);
        return ListRead::NotOurs;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return unreadable(SystemErrorText(error));
        }
        if (got == 0 || text.size() > static_cast<size_t>(limit))
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    if (text.size() > static_cast<size_t>(limit))
        return ListRead::NotOurs;
    // Written whole and synced before it was put in place, a list that stops early was damaged
    // since: what it was cannot be told, so nothing of it is proven foreign either.
    const std::string cutShort = "it is cut short";
    const std::string header = std::string(JournalHeader) + entry.token + "\n",
                      before = std::string(JournalHeaderBefore) + entry.token + "\n";
    const bool ended = text.compare(0, header.size(), header) == 0;
    for (const std::string& start : {header, before})
        if (text.size() < start.size() && start.compare(0, text.size(), text) == 0)
            return unreadable(cutShort);
    if (!ended && text.compare(0, before.size(), before) != 0)
        return ListRead::NotOurs;
    std::vector<std::string> fields;
    for (size_t at = ended ? header.size() : before.size(); at < text.size();) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return unreadable(cutShort);
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (ended) {
        if (fields.empty() || fields.back() != "e")
            return unreadable(cutShort);
        fields.pop_back();
    }
    for (size_t i = 0; i < fields.size();) {
        const size_t count = fields[i] == "m" ? 5 : fields[i] == "r" ? 3 : 0;
        if (count == 0)
            return ListRead::NotOurs;
        if (i + count > fields.size())
            return unreadable(cutShort);
        if (count == 5)
            journal.moves.push_back({fields[i + 1], fields[i + 2], fields[i + 3], fields[i + 4]});
        else
            journal.removals.push_back({fields[i + 1], fields[i + 2]});
        i += count;
    }
    return ListRead::Whole;
}

// The first file of the list that cannot be looked at (its lstat failing otherwise than with
// ENOENT: an I/O error, a permission), with why; empty when every one can. Such a file may be
// anything, so nothing is judged or moved over it.
std::string UnseenFile(const RecordEntry& entry, const Journal& journal, std::string& why) {
    std::vector<std::string> paths;
    for (const Move& move : journal.moves) {
        if (IsSafeFileName(move.fresh))
            paths.push_back(JoinPath(JoinPath(entry.SetPath(), FilesName), move.fresh));
        if (IsSafeFileName(move.target))
            paths.push_back(JoinPath(entry.folder, move.target));
    }
    for (const Removal& removal : journal.removals)
        if (IsSafeFileName(removal.target))
            paths.push_back(JoinPath(entry.folder, removal.target));
    for (const std::string& path : paths) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 && errno != ENOENT) {
            why = SystemErrorText(errno);
            return path;
        }
    }
    return {};
}

// A target a journal may change: a bare name in the set's folder that is a file or nothing, never
// a link or a folder.
bool MayChange(const std::string& folder, const std::string& name) {
    if (!IsSafeFileName(name))
        return false;
    struct stat info {};
    return ::lstat(JoinPath(folder, name).c_str(), &info) != 0 ? errno == ENOENT : S_ISREG(info.st_mode);
}

// Whether a file's state now is the one recorded; sizeOnly: only its size is compared.
bool SameState(const std::string& now, const std::string& then, bool sizeOnly) {
    if (now == then)
        return true;
    if (!sizeOnly || now == "-" || then == "-")
        return false;
    return now.substr(0, now.find(' ')) == then.substr(0, then.find(' '));
}

// Whether every target stands as the kill left it: the old file where the move is still to be
// made, the new one where it was made. Anything else is a later save's, which the old list must
// not be carried out over. A copy of the folder that did not keep the files' times (cp -r) gives
// every file the time of the copy: the set's own new files, which nothing else writes, tell so,
// and then sizes alone are compared.
bool StillAsLeft(const RecordEntry& entry, const Journal& journal) {
    const std::string files = JoinPath(entry.SetPath(), FilesName);
    bool copied = false;
    for (const Move& move : journal.moves) {
        const std::string fresh = StateOfFile(JoinPath(files, move.fresh));
        if (fresh == "-" || fresh == move.after)
            continue;
        if (!SameState(fresh, move.after, true))
            return false;
        copied = true;
    }
    // A target made a link or a folder since is no save's: it is skipped, not judged.
    for (const Move& move : journal.moves) {
        if (!MayChange(entry.folder, move.target))
            continue;
        const std::string target = StateOfFile(JoinPath(entry.folder, move.target));
        const bool moved = StateOfFile(JoinPath(files, move.fresh)) == "-";
        if (!SameState(target, moved ? move.after : move.before, copied))
            return false;
    }
    for (const Removal& removal : journal.removals) {
        if (!MayChange(entry.folder, removal.target))
            continue;
        const std::string target = StateOfFile(JoinPath(entry.folder, removal.target));
        if (target != "-" && !SameState(target, removal.before, copied))
            return false;
    }
    return true;
}

} // namespace

// Carries out a written list of moves (those already done are skipped).
Rolled RollForward(const RecordEntry& entry, bool sync, std::string* failure) {
    const auto kept = [&](const std::string& why) {
        if (failure)
            *failure = why;
        return Rolled::Kept;
    };
    Journal journal;
    std::string why;
    switch (ReadJournal(entry, journal, why)) {
    case ListRead::Unreadable:
        return kept("its list of moves cannot be read: " + why);
    case ListRead::NotOurs:
        RecordLogOnce(entry.SetPath(), "Left as it is: " + entry.SetPath() +
                                           " (its list of moves is not one this program wrote)");
        return Rolled::NotOurs;
    case ListRead::Whole:
        break;
    }
    const std::string unseen = UnseenFile(entry, journal, why);
    if (!unseen.empty())
        return kept(unseen + " cannot be looked at: " + why);
    if (!StillAsLeft(entry, journal)) {
        RecordLogOnce("dropped " + entry.SetPath(),
                      "Dropped: a save in " + entry.folder +
                          " that was cut short; its files were saved again since, and stay "
                          "as that later save left them");
        return Rolled::Done;
    }
    const auto failed = [&](const std::string& what) { return kept(what + ": " + SystemErrorText(errno)); };
    const std::string files = JoinPath(entry.SetPath(), FilesName);
    for (const Move& move : journal.moves) {
        if (!IsSafeFileName(move.fresh) || !MayChange(entry.folder, move.target))
            continue;
        const std::string fresh = JoinPath(files, move.fresh), target = JoinPath(entry.folder, move.target);
        if (std::rename(fresh.c_str(), target.c_str()) == 0)
            continue;
        // A move made before the kill has no new file left.
        struct stat info {};
        if (errno == ENOENT && ::lstat(fresh.c_str(), &info) != 0 && errno == ENOENT)
            continue;
        return failed(target + " cannot be put in place");
    }
    for (const Removal& removal : journal.removals) {
        struct stat info {};
        const std::string target = JoinPath(entry.folder, removal.target);
        if (MayChange(entry.folder, removal.target) && ::lstat(target.c_str(), &info) == 0 &&
            ::unlink(target.c_str()) != 0 && errno != ENOENT)
            return failed(target + " cannot be removed");
    }
    if (sync && !SyncFolder(entry.folder))
        return failed("the folder cannot be synced");
    return Rolled::Done;
}

// What the notice of a wait for a folder's turn says.
std::string WaitText(const std::string& folder, const std::string& file, bool saving) {
    return "Another Quenlor6 is saving files in " + folder + ".\n" +
           (file.empty() ? "Reading from that folder" : (saving ? "Saving " : "Opening ") + file) +
           " waits until it has finished.";
}

bool FolderLock::Take(const std::string& records, const std::string& folder, const std::string& waitText,
                      std::string* failure) {
    Release();
    const auto fail = [&](const std::string& what) {
        const KeepErrno keep;
        if (failure)
            *failure = what + ": " + SystemErrorText(keep.saved);
        Release();
        return false;
    };
    if (records.empty()) {
        errno = EACCES;
        return false;
    }
    folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (folderFd < 0 || ::fstat(folderFd, &info) != 0)
        return fail("the folder cannot be read");
    const std::string name =
        JoinPath(records, std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + ".lock");
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int held = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (held < 0)
            return fail("the lock file " + name + " cannot be made");
        int locked = ::flock(held, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK)
            locked = waitText.empty() || !Await(held, waitText) ? -1 : 0;
        struct stat mine {};
        struct stat named {};
        if (locked != 0 || ::fstat(held, &mine) != 0) {
            {
                const KeepErrno keep;
                ::close(held);
            }
            // Another holding the turn, or the user giving the wait up, is no failure to say.
            if (errno == EWOULDBLOCK || errno == ECANCELED) {
                const KeepErrno keep;
                Release();
                return false;
            }
            return fail("the lock file " + name + " cannot be locked");
        }
        if (::lstat(name.c_str(), &named) == 0 && named.st_dev == mine.st_dev &&
            named.st_ino == mine.st_ino) {
            fd = held;
            path = name;
            return true;
        }
        ::close(held); // its holder removed it meanwhile: take the one there now
    }
    Release();
    errno = EAGAIN;
    return false;
}

void FolderLock::Release() {
    const KeepErrno keep;
    if (fd >= 0) {
        ::unlink(path.c_str());
        ::close(fd);
    }
    if (folderFd >= 0)
        ::close(folderFd);
    fd = folderFd = -1;
}

bool FolderLock::Await(int held, const std::string& text) {
    if (waitHook)
        waitHook();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TurnWaitNotice> notice;
    bool told = false;
    for (;;) {
        if (::flock(held, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (!told && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(300)) {
            told = true;
            std::unique_ptr<TurnWaitNotice> (*make)(const std::string&) = nullptr;
            {
                const std::lock_guard lock(noticeLock);
                make = makeWaitNotice;
            }
            if (make)
                notice = make(text);
            if (!notice)
                RecordLog(text);
        }
        if (notice && notice->Cancelled()) {
            errno = ECANCELED;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(notice ? 20 : 50));
    }
}

void SetCommitWaitHook(void (*hook)()) {
    waitHook = hook;
}

void SetTurnWaitNotice(std::unique_ptr<TurnWaitNotice> (*make)(const std::string& text)) {
    const std::lock_guard lock(noticeLock);
    makeWaitNotice = make;
}

std::string OpenCancelledText(const std::string& path) {
    return path + " was not opened: the wait for another Quenlor6 saving in its folder was cancelled.";
}

} // namespace platform
