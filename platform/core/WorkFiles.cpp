#include "platform/core/WorkFiles.h"

#include "platform/core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string DottedExtension(std::string_view extension) {
    if (extension.empty() || extension.front() == '.')
        return std::string(extension);
    return "." + std::string(extension);
}

enum class CreateResult { Created, Taken, Failed };

CreateResult CreateExclusive(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
template <typename Candidate> std::string ReserveFirstFree(long attempts, Candidate candidate) {
    for (long n = 1; n <= attempts; ++n) {
        std::string path = candidate(n);
        switch (CreateExclusive(path)) {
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

} // namespace

std::string ReserveNumberedFile(std::string_view folder, std::string_view extension) {
    const std::string ext = DottedExtension(extension);
    // Bounded so a broken folder cannot keep us here for ever.
    return ReserveFirstFree(10'000'000, [&](long n) { return JoinPath(folder, std::to_string(n) + ext); });
}

std::string ReserveUniqueFile(std::string_view folder, std::string_view prefix, std::string_view extension) {
    const std::string ext = DottedExtension(extension);
    return ReserveFirstFree(
        100, [&](long) { return JoinPath(folder, std::string(prefix) + RandomSuffix() + ext); });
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
    int fd = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Abandon();
        return false;
    }
    struct stat old {};
    if (::stat(targetPath.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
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

} // namespace platform
