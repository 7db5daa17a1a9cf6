// Runs a harness over files (or every file of folders) given on the command line, one after the
// other in name order: the normal build's replay of the inputs that once broke a reader. Each
// input must be answered within a second, and the process must stay within 256 MB: a small file
// that makes a reader allocate or loop without bound fails the replay even when it ends. The second
// is the lesser of the wall clock and the process's processor time: a loaded machine stretches the
// one and threads add up the other, while a reader looping without bound runs past both. Builds
// with sanitizers (slower, and with shadow memory) check neither.

#include "FuzzSupport.h"
#include "tests/support/CpuClock.h"
#include "tests/support/Sanitized.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <vector>

namespace {

using testsupport::Sanitized;

constexpr double SecondsPerInput = 1.0;
constexpr long PeakMegabytes = 256;

long PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (!fs::exists(arg))
            continue; // a harness with no regressions yet
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    int failures = 0;
    // A harness's one-time set-up (drivers, a sample landscape) is not counted against the first file.
    LLVMFuzzerTestOneInput(nullptr, 0);
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = testclock::ProcessCpuSeconds();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        const double took = std::min(wall.count(), testclock::ProcessCpuSeconds() - cpuStart);
        const long peak = PeakResidentMegabytes();
        std::printf("%s: %zu bytes, %.3f s, peak %ld MB\n", file.filename().c_str(), bytes.size(), took,
                    peak);
        if (!Sanitized && took > SecondsPerInput) {
            std::printf("%s took more than %.0f s\n", file.filename().c_str(), SecondsPerInput);
            ++failures;
        }
        if (!Sanitized && peak > PeakMegabytes) {
            std::printf("%s took the process past %ld MB\n", file.filename().c_str(), PeakMegabytes);
            return 1; // the peak stays: later inputs cannot be judged
        }
    }
    std::printf("%zu inputs replayed\n", files.size());
    return failures == 0 ? 0 : 1;
}
