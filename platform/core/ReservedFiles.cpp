#include "platform/core/ReservedFiles.h"

#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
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

std::atomic<long> namesFoundTaken{0};

CreateResult CreateExclusive(const std::string& path, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        ::close(fd);
        return CreateResult::Created;
    }
    if (errno != EEXIST)
        return CreateResult::Failed;
    namesFoundTaken.fetch_add(1, std::memory_order_relaxed);
    return CreateResult::Taken;
}

// Bounded so a broken folder cannot keep us here for ever.
constexpr long MostNumbers = 10'000'000;

// What this program knows of one folder's numbers of one extension: every number below next was
// handed out or found taken, and those in givenBack were handed out and removed again since.
struct NumberSeries {
    long next = 1;
    std::set<long> givenBack;
};

std::mutex seriesLock;
std::map<std::string, NumberSeries> allSeries; // by "folder/" + extension

std::string SeriesKey(const std::string& folder, const std::string& dottedExtension) {
    return folder + '/' + dottedExtension;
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
    // Work files hold the user's data: readable by this user alone.
    return ReserveFirstFree(MostNumbers, 0600,
                            [&](long n) { return JoinPath(folder, std::to_string(n) + ext); });
}

std::string ReserveNumberedFileInSeries(std::string_view folder, std::string_view extension) {
    const std::string ext = DottedExtension(extension);
    const auto pathOf = [&](long n) { return JoinPath(folder, std::to_string(n) + ext); };
    // Keyed by the folder as the paths spell it, which is what ReleaseNumberedFile sees.
    const std::string key = SeriesKey(GetFolder(pathOf(1)), ext);
    // Held while creating: threads of this program then never try the same name twice.
    std::lock_guard<std::mutex> hold(seriesLock);
    NumberSeries& series = allSeries[key];
    while (!series.givenBack.empty()) {
        const long n = *series.givenBack.begin();
        std::string path = pathOf(n);
        switch (CreateExclusive(path, 0600)) {
        case CreateResult::Created:
            series.givenBack.erase(series.givenBack.begin());
            return path;
        case CreateResult::Taken: // another program took it meanwhile
            series.givenBack.erase(series.givenBack.begin());
            continue;
        case CreateResult::Failed:
            return {};
        }
    }
    for (long n = series.next; n <= MostNumbers; ++n) {
        std::string path = pathOf(n);
        switch (CreateExclusive(path, 0600)) {
        case CreateResult::Created:
            series.next = n + 1;
            return path;
        case CreateResult::Taken:
            series.next = n + 1;
            continue;
        case CreateResult::Failed:
            return {};
        }
    }
    return {};
}

void ReleaseNumberedFile(const std::string& path) {
    if (path.empty())
        return;
    RemoveFile(path);
    const std::string name = GetFileNameFromPath(path);
    long n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (error != std::errc() || n < 1 || end == name.data() + name.size() || *end != '.')
        return;
    std::lock_guard<std::mutex> hold(seriesLock);
    const auto series = allSeries.find(SeriesKey(GetFolder(path), std::string(end)));
    if (series != allSeries.end() && n < series->second.next)
        series->second.givenBack.insert(n);
}

long NumberedNamesFoundTaken() {
    return namesFoundTaken.load(std::memory_order_relaxed);
}

std::string ReserveUniqueFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                              bool privateFile) {
    const std::string ext = DottedExtension(extension);
    return ReserveFirstFree(100, privateFile ? 0600 : 0666, [&](long) {
        return JoinPath(folder, std::string(prefix) + RandomSuffix() + ext);
    });
}

} // namespace platform
