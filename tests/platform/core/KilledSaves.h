#pragma once
// Saves killed in the middle, and what the tests of their clean-up look at: the folder's files, the
// record's notes and the lines of the clean-up's log.

#include "platform/core/WorkFiles.h"

#include "TempDir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace killedsaves {

inline int killAtStep = -1;
inline void KillAt(int step) {
    if (step == killAtStep)
        ::raise(SIGKILL);
}

// Every file, folder and link under a folder, by its path there: bytes, "/" or "-> target".
inline std::map<std::string, std::string> Tree(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[name] = "/";
        else
            tree[name] = testing_core::ReadBytes(it->path().string());
    }
    return tree;
}

inline std::vector<std::string> logLines;
inline void Collect(const std::string& line) {
    logLines.push_back(line);
}

// The lines of logLines holding every one of the parts given.
inline size_t LinesWith(const std::vector<std::string>& parts) {
    return static_cast<size_t>(std::count_if(logLines.begin(), logLines.end(), [&](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string& part) { return line.find(part) != std::string::npos; });
    }));
}

// Runs work in a child that kills itself (or is killed by the commit hook).
template <typename Work> void KilledAfter(Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

inline int Notes() {
    int notes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::WorkRecordFolder()))
        notes += entry.path().extension() == ".set";
    return notes;
}

// The set folder a killed save left in the folder.
inline std::string SetFolderIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".save~tmp", 0) == 0)
            return entry.path().string();
    return {};
}

// A set of a.lcp and a.prj saved whole ("old"), then again ("new") by a process killed before the
// given step of its commit.
inline void SaveOldThenKilledNew(const std::string& folder, int step) {
    for (int at : {-1, step})
        KilledAfter([&] {
            killAtStep = at;
            platform::CommitStepHook = KillAt;
            platform::FileSetReplacement set(folder);
            for (const char* name : {"a.lcp", "a.prj"})
                testing_core::WriteBytes(set.TempPathFor(folder + "/" + name), at < 0 ? "old" : "new");
            set.Commit();
        });
}

} // namespace killedsaves
