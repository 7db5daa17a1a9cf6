// Idle OpenMP threads that sleep: included by the source of an executable's main() (once per program).
//
// After a parallel section libgomp's threads spin by default for a few milliseconds before they sleep,
// taking that processor time from the machine's other work each time a team falls idle. libgomp reads
// its wait policy once, in its own start-up, from the environment. Nothing of ours can add to that
// environment in time: a variable set with setenv from the executable's pre-initialisation array is
// dropped again when the C library starts (it takes back the array the process was given), and a
// constructor of our own runs before libgomp's only where the loader happens to order two unrelated
// libraries that way. So, unless the user chose a wait policy or a spin count of their own, the
// program starts itself again once, from the pre-initialisation array (before any library's start-up,
// so before any thread or file of theirs), with OMP_WAIT_POLICY=passive added to that environment and
// the same arguments. It does not where that cannot help: no OpenMP runtime loaded, a start that only
// prints its help, a start through the dynamic loader by hand (the executable is then the loader), or
// under valgrind (whose executable is its own tool). The variable keeps the second start from doing
// it again; if the new start fails, the program goes on with the runtime's own wait.
//
// The second start executes the program's own file, which names the process after that file; the
// name it was started under (what ps, top, pgrep, pkill, killall and core files see) comes along in
// StartedAs and is given back at once, and the variable leaves the environment again.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>

#include <link.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform::openmp {

inline constexpr char StartedAs[] = "QUENLOR_STARTED_AS=";

inline bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

inline bool OpenMpRuntimeLoaded() {
    return dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void*) -> int {
                   return info->dlpi_name && std::strstr(info->dlpi_name, "/libgomp.so") ? 1 : 0;
               },
               nullptr) != 0;
}

inline void WaitPassively(int, char** argv, char** envp) {
    if (!argv || !envp || getauxval(AT_SECURE) != 0)
        return;
    size_t count = 0;
    for (; envp[count]; ++count)
        if (StartsWith(envp[count], StartedAs)) {
            // The second start: the name back, and the variable out of the array the C library takes.
            prctl(PR_SET_NAME, envp[count] + sizeof StartedAs - 1, 0, 0, 0);
            for (size_t k = count; envp[k]; ++k)
                envp[k] = envp[k + 1];
            return;
        }
    for (size_t k = 0; k < count; ++k)
        if (StartsWith(envp[k], "OMP_WAIT_POLICY=") || StartsWith(envp[k], "GOMP_SPINCOUNT=") ||
            (StartsWith(envp[k], "LD_PRELOAD=") && std::strstr(envp[k], "/vgpreload_")))
            return;
    for (char** a = argv[0] ? argv + 1 : argv; *a; ++a)
        if (std::strcmp(*a, "-h") == 0 || std::strcmp(*a, "--help") == 0)
            return;
    // Started through the loader by hand, the kernel ran the loader itself: there is no interpreter.
    if (getauxval(AT_BASE) == 0 || !OpenMpRuntimeLoaded())
        return;
    static char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    static char name[sizeof StartedAs + 16] = {};
    std::memcpy(name, StartedAs, sizeof StartedAs - 1);
    if (prctl(PR_GET_NAME, name + sizeof StartedAs - 1, 0, 0, 0) != 0)
        return;
    char** env = static_cast<char**>(std::malloc((count + 3) * sizeof(char*)));
    if (!env)
        return;
    static char passive[] = "OMP_WAIT_POLICY=passive";
    std::memcpy(env, envp, count * sizeof(char*));
    env[count] = passive;
    env[count + 1] = name;
    env[count + 2] = nullptr;
    execve(path, argv, env);
    std::free(env);
}

[[gnu::used, gnu::section(".preinit_array")]] static void (*waitPassivelyAtStart)(int, char**,
                                                                                  char**) = &WaitPassively;

} // namespace platform::openmp
