// A runner's peak memory, for the benchmarks: the command under /usr/bin/time (scripts/install-deps
// installs it). Not the child's own rusage: a child spawned by a large benchmark counts in its peak the
// parent's pages it started with.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace benchsupport {

// Runs args (a program and its arguments, its standard output to /dev/null); its peak resident memory
// in MiB, negative when it failed or /usr/bin/time is missing. peakFile is where time writes it.
inline double RunnerPeakMiB(std::vector<std::string> args, const std::string& peakFile) {
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    double kb = -1;
    std::ifstream(peakFile) >> kb;
    return kb < 0 ? -1 : kb / 1024;
}

} // namespace benchsupport
