#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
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

} // namespace platform
