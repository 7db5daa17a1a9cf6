#include "platform/core/SaveRecordParts.h"

#include "platform/core/MountPoints.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// The start-up clean-up: every note of the record read once and its save finished, kept or
// forgotten; the sets' removal and the notes' drop put on disk behind the main window.

namespace platform {

namespace {

// How long the start looks beside old names for folders renamed meanwhile (SetBesideSearchTime).
std::atomic<long long> besideSearchMilliseconds{1000};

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
                    KeptBecause(item.note.empty() ? set : item.note, item.folder,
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
        std::vector<UnreadNote> unread;
        notes = ReadNotes(records, &unread);
        for (const UnreadNote& note : unread)
            if (note.kind == UnreadNote::Kind::Damaged)
                DropNote(note.path); // read whole, it names nothing that can be settled
            else
                SayUnreadNote(note);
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
        const RecordEntry& entry = notes[i].entry;
        if (MemoryGone(entry.memory)) {
            Forget(i, "it was on a memory drive (tmpfs) that is gone since, with everything on it");
            return;
        }
        struct stat folder {};
        const bool folderHere = ::stat(entry.folder.c_str(), &folder) == 0;
        // A folder that cannot be looked at may hold the set: nothing is judged by it now.
        if (const int error = folderHere ? 0 : errno; error != 0 && error != ENOENT && error != ENOTDIR) {
            Keep(i, "the folder cannot be looked at: " + SystemErrorText(error));
            return;
        }
        if (folderHere && S_ISDIR(folder.st_mode)) {
            struct stat set {};
            const bool setHere = ::lstat(entry.SetPath().c_str(), &set) == 0;
            if (const int error = setHere ? 0 : errno; error != 0 && error != ENOENT) {
                Keep(i, "its temporary folder " + entry.SetPath() +
                            " cannot be looked at: " + SystemErrorText(error));
                return;
            }
            if (OtherDrive(entry.drive, entry.folder)) {
                // Another drive in its place: a copy of the set there is finished, the note waits.
                if (setHere && SetStandsIn(entry, entry.folder) == SetOwner::Ours)
                    SettleAt(i, entry.folder, false);
                Keep(i, "another drive is mounted in its place now");
            } else if (IsFolderOfNote(entry, entry.folder)) {
                if (SettleAt(i, entry.folder, true))
                    Settled(i);
            } else if (entry.folder != entry.mount) {
                beside[ParentOf(entry.folder)].push_back({i, setHere, !setHere});
            } else if (setHere) {
                // A drive's top folder has nothing beside it to look in.
                if (SettleAt(i, entry.folder, true))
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

    // Settles note i's set where it stands now (at), its moves made now and the rest left to spent;
    // spend: at is the folder the save was cut in (see SettleNoteAt).
    bool SettleAt(size_t i, const std::string& at, bool spend) {
        std::vector<std::string> removals;
        if (!SettleNoteAt(notes[i].path, notes[i].entry, at, records, false, spend, &removals))
            return false;
        spent.Add(spend ? notes[i].path : std::string(), removals, at);
        return true;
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

    void Keep(size_t i, const std::string& why) { KeptBecause(notes[i].path, notes[i].entry.folder, why); }

    // Looks for the notes' sets in the folders of parent, each read once, bounded in entries and
    // time; another drive's folder is never entered (a hung share must not hang the start).
    void SearchBeside(const std::string& parent, const std::vector<Search>& searches) {
        std::map<std::string, std::vector<size_t>> byName;
        for (size_t k = 0; k < searches.size(); ++k)
            byName[notes[searches[k].note].entry.setName].push_back(k);
        std::vector<std::vector<std::string>> found(searches.size());
        // Why the look may have missed a folder: its bound reached, or a folder it could not read.
        std::string incomplete;
        bool bounded = false;
        const auto exhausted = [&] {
            if (entriesLeft == 0 || std::chrono::steady_clock::now() >= deadline) {
                if (incomplete.empty())
                    incomplete = "the folders beside it were not all searched";
                return bounded = true;
            }
            --entriesLeft;
            return false;
        };
        const auto unread = [&](const std::string& what, int error) {
            if (incomplete.empty())
                incomplete = what + " cannot be read: " + SystemErrorText(error);
        };
        // A folder beside that is gone, no folder, a link or another user's that this user may not
        // enter holds no set of theirs; one of their own that they may not enter or list (its
        // permissions taken away for a while) may, and so may one failing otherwise (an I/O error).
        const auto unreadBeside = [&](DIR* in, const std::string& name, int error) {
            if (error == ENOENT || error == ENOTDIR || error == ELOOP)
                return;
            if (error == EACCES || error == EPERM) {
                struct stat info {};
                if (::fstatat(::dirfd(in), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                        ? info.st_uid != ::geteuid()
                        : errno == ENOENT)
                    return;
            }
            unread("the folder " + JoinPath(parent, name) + " beside it", error);
        };
        const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A parent that is gone holds nothing; one that cannot be read may.
        if (const int error = parentFd < 0 ? errno : 0; error != 0 && error != ENOENT && error != ENOTDIR)
            unread("the folder " + parent + " above it", error);
        DIR* dir = parentFd < 0 ? nullptr : ::fdopendir(parentFd);
        if (!dir && parentFd >= 0) {
            unread("the folder " + parent + " above it", errno);
            ::close(parentFd);
        }
        for (;;) {
            errno = 0;
            dirent* item = dir ? ::readdir(dir) : nullptr;
            if (!item) {
                if (dir && errno != 0)
                    unread("the folder " + parent + " above it", errno);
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
            if (siblingFd < 0) {
                unreadBeside(dir, name, errno);
                continue;
            }
            if (byName.size() <= NamesAskedEach) {
                for (const auto& [setName, ks] : byName) {
                    struct stat info {};
                    if (::fstatat(siblingFd, setName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                        unreadBeside(dir, name, errno);
                    else if (S_ISDIR(info.st_mode))
                        for (const size_t k : ks)
                            found[k].push_back(sibling);
                }
                ::close(siblingFd);
                continue;
            }
            DIR* inner = ::fdopendir(siblingFd);
            if (!inner) {
                unread("the folder " + sibling + " beside it", errno);
                ::close(siblingFd);
                continue;
            }
            for (;;) {
                errno = 0;
                const dirent* entry = ::readdir(inner);
                if (!entry) {
                    if (errno != 0)
                        unreadBeside(dir, name, errno);
                    break;
                }
                if (exhausted())
                    break;
                const auto ks = byName.find(entry->d_name);
                if (ks != byName.end())
                    for (const size_t k : ks->second)
                        found[k].push_back(sibling);
            }
            ::closedir(inner);
            if (bounded)
                break;
        }
        if (dir)
            ::closedir(dir);
        for (size_t k = 0; k < searches.size(); ++k)
            Resolve(searches[k], found[k], incomplete);
    }

    // Settles a note by what was found beside its old name: its own folder (the one it was made
    // in) spends the note; copies of it are finished as well and leave the note to that folder.
    // incomplete: why the look may have missed a folder, empty when it did not.
    void Resolve(const Search& search, const std::vector<std::string>& found, const std::string& incomplete) {
        const size_t i = search.note;
        const RecordEntry& entry = notes[i].entry;
        std::string own, unread;
        std::vector<std::string> copies;
        for (const std::string& folder : found) {
            if (folder == entry.folder)
                continue;
            std::string why;
            const SetOwner owner = SetStandsIn(entry, folder, &why);
            // A set of its name that cannot be read may be the one: the note waits for it.
            if (owner == SetOwner::Unknown && unread.empty())
                unread = why;
            if (owner != SetOwner::Ours)
                continue;
            if (own.empty() && IsFolderOfNote(entry, folder))
                own = folder;
            else
                copies.push_back(folder);
        }
        for (const std::string& copy : copies)
            SettleAt(i, copy, false);
        if (!own.empty()) {
            if (search.copyAtPath)
                SettleAt(i, entry.folder, false);
            if (!SettleAt(i, own, true))
                return;
            Settled(i);
            if (search.otherAtPath || search.copyAtPath)
                RecordLogOnce("finished " + notes[i].path,
                              "Finished: a save in " + entry.folder + " that was cut short, in " + own +
                                  " (the folder of the old name is another now)");
        } else if (!incomplete.empty() || !unread.empty()) {
            // The folder itself may be among those not searched or not read: a copy at the old
            // path is finished, and the note waits.
            if (search.copyAtPath)
                SettleAt(i, entry.folder, false);
            Keep(i, unread.empty() ? incomplete : unread);
        } else if (search.copyAtPath) {
            // Found nowhere else, the set at the recorded path is its own (the folder replaced by
            // a copy of it, or a drive that numbers its folders anew).
            if (SettleAt(i, entry.folder, true))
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

void SetBesideSearchTime(std::chrono::milliseconds bound) {
    besideSearchMilliseconds = bound.count();
}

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

} // namespace platform
