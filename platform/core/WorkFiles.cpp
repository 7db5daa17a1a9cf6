/*
 * Replaces files by writing new content under a WorkSet's folder and renaming it over the target
 * at commit. FileReplacement swaps one file; FileSetReplacement swaps several and first writes a
 * journal of its moves and removals, so that a half-done set can be finished rather than undone.
 * Callers write to the temporary paths, close their files, then call Commit(), which works once.
 * Abandon() or the destructor drops what was not committed.
 */
#include "platform/core/WorkFiles.h"

#include "platform/core/Paths.h"
#include "platform/core/SaveRecord.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

// Gives a finished new file the target's permissions (or the default ones) and syncs it.
bool PrepareForRename(const std::string& newPath, const std::string& targetPath) {
    int fd = ::open(newPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only a regular target passes on its mode; for a missing one or a link the default is used.
    // 07777 drops the file type bits.
    struct stat old {};
    if (::lstat(targetPath.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    else {
        // umask can only be read by setting it, so it is put straight back. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // The data must be on disk before the rename is, or a crash could leave the target's name on
    // an incomplete file.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

// Called with 0 before the journal is written, then before each move and once before the removals:
// two moves give 0, 1, 2, 3.
void (*CommitStepHook)(int step) = nullptr;

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const KeepErrno keep;
    ::close(fd);
    return synced;
}

FileReplacement::FileReplacement(std::string target, LinkAtTarget links) : targetPath(std::move(target)) {
    // Replace what a link points at, not the link itself (unless asked otherwise).
    std::error_code ec;
    if (links == LinkAtTarget::Follow && std::filesystem::is_symlink(targetPath, ec)) {
        // A link that leads nowhere cannot be resolved; targetPath then stays the link, and the
        // rename replaces it.
        auto real = std::filesystem::canonical(targetPath, ec);
        if (!ec)
            targetPath = real.string();
    }
    std::string folder = GetFolder(targetPath);
    if (folder.empty())
        folder = ".";
    SettleFolderIfFree(folder);
    const std::string name = GetFileNameFromPath(targetPath);
    if (!IsSafeFileName(name))
        return;
    // Made for the target's own folder because rename works only within one file system. On
    // failure tempPath stays empty and Commit() refuses.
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
    // The steps stop at the first failure, so the target is touched only by the last one. The slow
    // sync is done before the turn is taken.
    if (!PrepareForRename(tempPath, targetPath) || !set->TakeTurn(turn, targetPath) ||
        std::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        // CrlfWriter reads errno after a failed Commit(), so the reason must survive the clean-up.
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
    SettleFolderIfFree(folder);
    set = std::make_unique<WorkSet>();
    if (!set->Make(folder))
        set.reset();
}

FileSetReplacement::~FileSetReplacement() {
    if (!done)
        Abandon();
}

// Asking for a path enrols the target: if no file is then written there, Commit() removes the
// target. Leave() takes it back. An empty result means the name or folder was refused or the set
// is not usable.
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
    // real may refer into set, so it must not be used after Abandon().
    const std::string& real = set->Folder();
    Journal journal;
    for (const std::string& target : targets) {
        const std::string name = GetFileNameFromPath(target);
        // The list names files of this folder only: a link to a file here stands for that file,
        // any other link is replaced.
        std::string targetName = name;
        std::error_code ec;
        // In folder /d, a link a to /d/b makes b the target while the fresh file is still called
        // a; a link to /e/b is itself replaced.
        if (links == LinkAtTarget::Follow && std::filesystem::is_symlink(target, ec)) {
            const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
            if (!ec && resolved.parent_path() == real)
                targetName = resolved.filename().string();
        }
        const std::string fresh = JoinPath(set->FilesFolder(), name);
        struct stat info {};
        if (::stat(fresh.c_str(), &info) != 0) {
            journal.removals.push_back({targetName, {}});
            continue;
        }
        if (!PrepareForRename(fresh, JoinPath(real, targetName))) {
            const KeepErrno keep;
            Abandon();
            return false;
        }
        journal.moves.push_back({name, targetName, {}, {}});
    }
    FolderLock turn;
    if (!set->TakeTurn(turn, targets.empty() ? real : targets.front())) {
        const KeepErrno keep;
        Abandon();
        return false;
    }
    // The files as the list finds them, taken in the folder's turn: a later save changes them.
    for (Move& move : journal.moves) {
        move.before = StateOfFile(JoinPath(real, move.target));
        move.after = StateOfFile(JoinPath(set->FilesFolder(), move.fresh));
    }
    for (Removal& removal : journal.removals)
        removal.before = StateOfFile(JoinPath(real, removal.target));
    // From here on the set is committed: a kill is finished by the next clean-up of the folder.
    if (CommitStepHook)
        CommitStepHook(0);
    // Up to here no target has changed, so the whole set can still be dropped.
    if (!set->WriteJournal(journal)) {
        const KeepErrno keep;
        Abandon();
        return false;
    }
    int step = 0;
    for (const Move& move : journal.moves) {
        if (CommitStepHook)
            CommitStepHook(++step);
        if (std::rename(JoinPath(set->FilesFolder(), move.fresh).c_str(),
                        JoinPath(real, move.target).c_str()) != 0) {
            // The list is written: finish every move that can be made rather than leave half a set.
            const KeepErrno keep;
            // False from here does not mean the old files are intact: some or all of the moves may
            // have been made.
            set->RollForward();
            Abandon();
            return false;
        }
    }
    if (CommitStepHook)
        CommitStepHook(++step);
    for (const Removal& removal : journal.removals) {
        const std::string target = JoinPath(real, removal.target);
        struct stat info {};
        // A link or folder under this name is left alone, and a file already gone is no error.
        if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(target.c_str());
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
    // fclose comes first so that the file is closed even when write failed; its flush can be the
    // first to report a full disk. On an early return the destructor of replacement discards the
    // temporary file.
    if (std::fclose(file) != 0 || !written)
        return false;
    return replacement.Commit();
}

bool ReplaceFileWithText(const std::string& path, std::string_view text) {
    return ReplaceFileBy(path, [text](std::FILE* file) {
        // An empty text writes 0 of 0 bytes, which counts as success and gives an empty file.
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

} // namespace platform
