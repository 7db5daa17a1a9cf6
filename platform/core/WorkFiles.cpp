#include "platform/core/WorkFiles.h"

#include "platform/core/Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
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
    if (::stat(targetPath.c_str(), &old) == 0)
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

constexpr const char* SetFolderPrefix = ".save~tmp";
constexpr const char* SetLockName = ".lock";
constexpr const char* SetJournalName = "commit";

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

bool WriteJournal(const std::string& tempFolder,
                  const std::vector<std::pair<std::string, std::string>>& moves,
                  const std::vector<std::string>& removals) {
    const std::string part = JoinPath(tempFolder, std::string(SetJournalName) + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        for (const auto& [fresh, target] : moves)
            out << GetFileNameFromPath(fresh) << '\t' << target << '\n';
        for (const std::string& target : removals)
            out << "-\t" << target << '\n';
        out.flush();
        if (!out)
            return false;
    }
    const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced || std::rename(part.c_str(), JoinPath(tempFolder, SetJournalName).c_str()) != 0)
        return false;
    SyncFolder(tempFolder);
    return true;
}

// Carries out a written list of moves (those already done are skipped).
void RollForward(const std::string& tempFolder) {
    std::ifstream in(JoinPath(tempFolder, SetJournalName), std::ios::binary);
    std::string line;
    std::vector<std::string> folders;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string name = line.substr(0, tab), target = line.substr(tab + 1);
        if (name == "-")
            ::unlink(target.c_str());
        else if (IsSafeFileName(name))
            std::rename(JoinPath(tempFolder, name).c_str(), target.c_str());
        folders.push_back(GetFolder(target));
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& f : folders)
        SyncFolder(f.empty() ? "." : f);
}

// "title~tmp" + 8 letters or digits + an optional extension: a FileReplacement's temporary.
bool IsReplacementTemp(const std::string& name) {
    size_t at = name.rfind("~tmp");
    while (at != std::string::npos) {
        const size_t start = at + 4;
        size_t end = start;
        while (end < name.size() && end - start < 8 &&
               (std::islower(static_cast<unsigned char>(name[end])) ||
                std::isdigit(static_cast<unsigned char>(name[end]))))
            ++end;
        if (end - start == 8 && (end == name.size() || name[end] == '.'))
            return true;
        at = at == 0 ? std::string::npos : name.rfind("~tmp", at - 1);
    }
    return false;
}

// libzip writes "<archive>.XXXXXX" beside the archive it saves: beside one of our temporaries, the
// temporary's lock covers it too.
bool OwnerBusy(const std::filesystem::path& file) {
    const std::filesystem::path owner = file.parent_path() / file.stem();
    std::error_code ec;
    if (!IsReplacementTemp(owner.filename().string()) || !std::filesystem::is_regular_file(owner, ec))
        return false;
    int fd = LockFile(owner.string(), false);
    if (fd < 0)
        return true;
    Unlock(fd);
    return false;
}

// The folders temporaries were made in, listed so the next start can clear what a kill left.
std::mutex workFoldersLock;
std::string workFolderList;
std::vector<std::string> notedFolders;

void NoteWorkFolder(const std::string& folder) {
    const std::lock_guard lock(workFoldersLock);
    if (workFolderList.empty())
        return;
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(folder.empty() ? "." : folder, ec).string();
    if (ec || std::find(notedFolders.begin(), notedFolders.end(), absolute) != notedFolders.end())
        return;
    notedFolders.push_back(absolute);
    const int fd = ::open(workFolderList.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = absolute + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    (void)written; // a folder not noted is still cleared at its next save
}

} // namespace

void (*CommitStepHook)(int step) = nullptr;

void SetWorkFolderList(const std::string& listPath) {
    const std::lock_guard lock(workFoldersLock);
    workFolderList = listPath;
    notedFolders.clear();
}

void FinishInterruptedSavesInNotedFolders() {
    std::string list;
    {
        const std::lock_guard lock(workFoldersLock);
        list = workFolderList;
    }
    if (list.empty())
        return;
    std::vector<std::string> folders;
    {
        std::ifstream in(list, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line.front() == '/')
                folders.push_back(line);
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders)
        if (FolderExists(folder))
            FinishInterruptedSaves(folder);
    std::error_code ec;
    std::filesystem::remove(list, ec);
}

std::string ReserveSaveTemp(const std::string& targetPath, int& lockFd) {
    lockFd = -1;
    std::string folder = GetFolder(targetPath);
    if (folder.empty())
        folder = ".";
    NoteWorkFolder(folder);
    const std::string temp =
        ReserveUniqueFile(folder, GetFileTitle(targetPath) + "~tmp", GetExtension(targetPath));
    if (!temp.empty())
        lockFd = LockFile(temp, false);
    return temp;
}

void ReleaseSaveTemp(int& lockFd) {
    Unlock(lockFd);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void FinishInterruptedSaves(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string where = folder.empty() ? "." : folder;
    std::vector<fs::path> setFolders, files;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (it->is_symlink(kind))
            continue;
        if (name.rfind(SetFolderPrefix, 0) == 0 && it->is_directory(kind))
            setFolders.push_back(it->path());
        else if (IsReplacementTemp(name) && it->is_regular_file(kind))
            files.push_back(it->path());
    }
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& set : setFolders) {
        int fd = LockFile((set / SetLockName).string(), false);
        if (fd < 0) {
            // No lock yet: only a set made moments ago may still be getting one.
            std::error_code age;
            const auto written = fs::last_write_time(set, age);
            if (age || now - written < std::chrono::seconds(5) || fs::exists(set / SetLockName, age))
                continue;
        }
        if (fs::exists(set / SetJournalName, ec))
            RollForward(set.string());
        std::error_code gone;
        fs::remove_all(set, gone);
        Unlock(fd);
    }
    for (const fs::path& file : files) {
        int fd = LockFile(file.string(), false);
        if (fd < 0)
            continue;
        if (OwnerBusy(file)) {
            Unlock(fd);
            continue;
        }
        ::unlink(file.c_str());
        Unlock(fd);
    }
    SyncFolder(where);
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

FileReplacement::FileReplacement(std::string target) : targetPath(std::move(target)) {
    // Replace what a link points at, not the link itself.
    std::error_code ec;
    if (std::filesystem::is_symlink(targetPath, ec)) {
        auto real = std::filesystem::canonical(targetPath, ec);
        if (!ec)
            targetPath = real.string();
    }
    std::string folder = GetFolder(targetPath);
    if (folder.empty())
        folder = ".";
    FinishInterruptedSaves(folder);
    tempPath = ReserveSaveTemp(targetPath, lockFd);
}

FileReplacement::~FileReplacement() {
    if (!done)
        Abandon();
}

bool FileReplacement::Commit() {
    if (done || tempPath.empty())
        return false;
    if (!PrepareForRename(tempPath, targetPath) || std::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        Abandon();
        return false;
    }
    done = true;
    Unlock(lockFd);
    SyncFolder(GetFolder(targetPath));
    return true;
}

void FileReplacement::Abandon() {
    if (!tempPath.empty() && !done)
        ::unlink(tempPath.c_str());
    done = true;
    Unlock(lockFd);
}

FileSetReplacement::FileSetReplacement(const std::string& targetFolder)
    : folder(targetFolder.empty() ? std::string(".") : targetFolder) {
    FinishInterruptedSaves(folder);
    NoteWorkFolder(folder);
    std::string pattern = JoinPath(folder, std::string(SetFolderPrefix) + "XXXXXX");
    if (::mkdtemp(pattern.data())) {
        tempFolder = pattern;
        lockFd = LockFile(JoinPath(tempFolder, SetLockName), true);
    }
}

FileSetReplacement::~FileSetReplacement() {
    if (!done)
        Abandon();
}

std::string FileSetReplacement::TempPathFor(const std::string& targetPath) {
    if (tempFolder.empty() || done)
        return {};
    std::string targetFolder = GetFolder(targetPath);
    if (targetFolder.empty())
        targetFolder = ".";
    std::error_code ec;
    if (!std::filesystem::equivalent(targetFolder, folder, ec))
        return {};
    const std::string name = GetFileNameFromPath(targetPath);
    if (std::find(targets.begin(), targets.end(), targetPath) == targets.end())
        targets.push_back(targetPath);
    return JoinPath(tempFolder, name);
}

bool FileSetReplacement::Commit() {
    if (done || tempFolder.empty())
        return false;
    std::vector<std::pair<std::string, std::string>> moves;
    std::vector<std::string> removals;
    for (const std::string& target : targets) {
        std::string target2 = target;
        std::error_code ec;
        // Replace what a link points at, not the link itself.
        if (std::filesystem::is_symlink(target2, ec)) {
            auto real = std::filesystem::canonical(target2, ec);
            if (!ec)
                target2 = real.string();
        }
        const std::string fresh = JoinPath(tempFolder, GetFileNameFromPath(target));
        struct stat info {};
        if (::stat(fresh.c_str(), &info) != 0) {
            removals.push_back(target2);
            continue;
        }
        if (!PrepareForRename(fresh, target2)) {
            Abandon();
            return false;
        }
        moves.emplace_back(fresh, target2);
    }
    // From here on the set is committed: a kill is finished by the next clean-up of the folder.
    if (CommitStepHook)
        CommitStepHook(0);
    if (!WriteJournal(tempFolder, moves, removals)) {
        Abandon();
        return false;
    }
    int step = 0;
    for (const auto& [fresh, target] : moves) {
        if (CommitStepHook)
            CommitStepHook(++step);
        if (std::rename(fresh.c_str(), target.c_str()) != 0) {
            // The list is written: finish every move that can be made rather than leave half a set.
            RollForward(tempFolder);
            Abandon();
            return false;
        }
    }
    for (const std::string& target : removals)
        ::unlink(target.c_str());
    SyncFolder(folder);
    Abandon(); // anything else written there (a driver's side files) goes with the folder
    return true;
}

void FileSetReplacement::Abandon() {
    done = true;
    if (tempFolder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(tempFolder, ec);
    Unlock(lockFd);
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
