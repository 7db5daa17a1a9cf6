// Idle OpenMP threads that sleep: included by the source of an executable's main() (once per program).
//
// After a parallel section libgomp's threads spin by default for a few milliseconds before they sleep,
// taking that processor time from the machine's other work each time a team falls idle. Before any
// library starts (the executable's pre-initialisation array runs ahead of the shared libraries' own
// start-up, and so ahead of the OpenMP runtime reading its environment), this asks for a passive wait
// unless the user chose a wait policy or a spin count of their own.
#pragma once

#include <cstdlib>

namespace platform::openmp {

inline void WaitPassively(int, char**, char**) {
    if (!std::getenv("OMP_WAIT_POLICY") && !std::getenv("GOMP_SPINCOUNT"))
        setenv("OMP_WAIT_POLICY", "passive", 0);
}

[[gnu::used, gnu::section(".preinit_array")]] static void (*waitPassivelyAtStart)(int, char**,
                                                                                  char**) = &WaitPassively;

} // namespace platform::openmp
