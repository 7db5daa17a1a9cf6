// Figures for the record, not a test: the start-up clean-up of the record of saves with many notes
// whose sets stand in their folders (before their commits, and killed between their moves), and
// with notes whose folders are gone beside many others.
// platform_core_work_sets_bench [notes (1000)] [gone folders (100)] [their siblings (10000)]

#include "platform/core/WorkFiles.h"

#include "TempDir.h"
#include "tests/support/CpuClock.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

int logged = 0;
void Count(const std::string&) {
    ++logged;
}

// One killed process leaves a set (not yet committed) and its note in each folder.
void LeaveSetsIn(const std::vector<std::string>& folders) {
    const pid_t child = ::fork();
    if (child == 0) {
        for (const std::string& folder : folders) {
            auto* set = new FileSetReplacement(folder); // never destroyed: the kill leaves it
            testing_core::WriteBytes(set->TempPathFor(folder + "/a.lcp"), "new");
        }
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

void KillAtSecondMove(int step) {
    if (step == 2)
        ::raise(SIGKILL);
}

// A process per folder killed between the two moves of its commit: each set's list of moves is
// carried out at the start.
void LeaveCommitsIn(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const pid_t child = ::fork();
        if (child == 0) {
            CommitStepHook = KillAtSecondMove;
            FileSetReplacement set(folder);
            for (const char* name : {"a.lcp", "a.prj"})
                testing_core::WriteBytes(set.TempPathFor(folder + "/" + name), "new");
            set.Commit();
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}

int Notes(const std::string& record) {
    int notes = 0;
    for (const auto& entry : fs::directory_iterator(record))
        notes += entry.path().extension() == ".set";
    return notes;
}

void TimeStart(const char* what, const std::string& record) {
    const int before = Notes(record);
    // The kills were in an earlier session: what they wrote is on disk by the start.
    ::sync();
    logged = 0;
    SetWorkFilesLog(Count);
    const double cpu = testclock::ProcessCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    // As the program starts: the window shows once this returns.
    FinishRecordedSaves(true);
    const double windowSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    const double windowCpu = testclock::ProcessCpuSeconds() - cpu;
    WaitForRecordedSaves();
    const double cpuSeconds = testclock::ProcessCpuSeconds() - cpu;
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    SetWorkFilesLog(nullptr);
    std::printf("%-40s notes %5d -> %5d, %4d log lines: window after %.3f s (%.3f s processor), "
                "all on disk after %.3f s (%.3f s processor)\n",
                what, before, Notes(record), logged, windowSeconds, windowCpu, wallSeconds, cpuSeconds);
}

} // namespace

int main(int argc, char** argv) {
    const int notes = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int gone = argc > 2 ? std::atoi(argv[2]) : 100;
    const int siblings = argc > 3 ? std::atoi(argv[3]) : 10000;
    if (notes > 0) {
        testing_core::TempDir state, top;
        SetWorkRecordFolder(state / "record");
        std::vector<std::string> folders;
        for (int i = 0; i < notes; ++i) {
            folders.push_back(top / ("fire" + std::to_string(i)));
            fs::create_directory(folders.back());
        }
        LeaveSetsIn(folders);
        TimeStart((std::to_string(notes) + " notes, sets in their folders").c_str(), state / "record");
    }
    if (notes > 0) {
        testing_core::TempDir state, top;
        SetWorkRecordFolder(state / "record");
        std::vector<std::string> folders;
        for (int i = 0; i < notes; ++i) {
            folders.push_back(top / ("fire" + std::to_string(i)));
            fs::create_directory(folders.back());
        }
        LeaveCommitsIn(folders);
        TimeStart((std::to_string(notes) + " notes, killed between their moves").c_str(), state / "record");
    }
    if (gone > 0) {
        testing_core::TempDir state, top;
        SetWorkRecordFolder(state / "record");
        for (int i = 0; i < siblings; ++i)
            fs::create_directory(top / ("other" + std::to_string(i)));
        std::vector<std::string> folders;
        for (int i = 0; i < gone; ++i) {
            folders.push_back(top / ("gone" + std::to_string(i)));
            fs::create_directory(folders.back());
        }
        LeaveSetsIn(folders);
        for (const std::string& folder : folders)
            fs::remove_all(folder);
        TimeStart(
            (std::to_string(gone) + " gone folders beside " + std::to_string(siblings) + " others").c_str(),
            state / "record");
    }
    SetWorkRecordFolder({});
    return 0;
}
