// Idle OpenMP threads that sleep: included by the source of an executable's main() (once per program).
//
// After a parallel section libgomp's threads spin by default for a few milliseconds before they sleep,
// taking that processor time from the machine's other work each time a team falls idle. libgomp reads
// its wait policy once, when it starts, from the environment the process began with: a variable set
// with setenv from the executable's pre-initialisation array is dropped again when the C library
// starts (it takes back the environment the process was given), and by main() the runtime has read
// its settings. So, unless the user chose a wait policy or a spin count of their own, the program
// starts itself again once, from the pre-initialisation array (before any library's start-up, so
// before any thread or file of theirs), with OMP_WAIT_POLICY=passive added to that environment and
// the same arguments. The variable itself keeps the second start from doing it again; if the new
// start fails, or under valgrind, the program goes on with the runtime's own wait.
#pragma once

#include <cstdlib>
#include <cstring>

#include <sys/auxv.h>
#include <unistd.h>

namespace platform::openmp {

inline void WaitPassively(int, char** argv, char** envp) {
    if (!argv || !envp || getauxval(AT_SECURE) != 0)
        return;
    size_t count = 0;
    for (; envp[count]; ++count)
        if (std::strncmp(envp[count], "OMP_WAIT_POLICY=", 16) == 0 ||
            std::strncmp(envp[count], "GOMP_SPINCOUNT=", 15) == 0 ||
            // Under valgrind /proc/self/exe is valgrind's tool, which will not start on its own.
            (std::strncmp(envp[count], "LD_PRELOAD=", 11) == 0 && std::strstr(envp[count], "/vgpreload_")))
            return;
    char** env = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
    if (!env)
        return;
    static char passive[] = "OMP_WAIT_POLICY=passive";
    std::memcpy(env, envp, count * sizeof(char*));
    env[count] = passive;
    env[count + 1] = nullptr;
    execve("/proc/self/exe", argv, env);
    std::free(env);
}

[[gnu::used, gnu::section(".preinit_array")]] static void (*waitPassivelyAtStart)(int, char**,
                                                                                  char**) = &WaitPassively;

} // namespace platform::openmp
