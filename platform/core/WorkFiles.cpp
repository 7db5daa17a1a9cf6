#include "platform/core/WorkFiles.h"

#include "platform/core/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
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

} // namespace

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
    tempPath = ReserveUniqueFile(folder, GetFileTitle(targetPath) + "~tmp", GetExtension(targetPath));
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
    return true;
}

void FileReplacement::Abandon() {
    if (!tempPath.empty() && !done)
        ::unlink(tempPath.c_str());
    done = true;
}

FileSetReplacement::FileSetReplacement(const std::string& targetFolder)
    : folder(targetFolder.empty() ? std::string(".") : targetFolder) {
    std::string pattern = JoinPath(folder, ".save~tmpXXXXXX");
    if (::mkdtemp(pattern.data()))
        tempFolder = pattern;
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
    for (const auto& [fresh, target] : moves) {
        if (std::rename(fresh.c_str(), target.c_str()) != 0) {
            Abandon();
            return false;
        }
    }
    for (const std::string& target : removals)
        ::unlink(target.c_str());
    Abandon(); // anything else written there (a driver's side files) goes with the folder
    return true;
}

void FileSetReplacement::Abandon() {
    done = true;
    if (tempFolder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(tempFolder, ec);
}

} // namespace platform
