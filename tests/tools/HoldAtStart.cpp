// Preloaded by ProgramNameTest.sh: holds a program once its start-up is done (after any second start
// for the OpenMP wait, before main()) while the pipe HOLD_AT_START names is open for writing and
// empty, so that the test looks at a process that can no longer change its name by starting again.
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

[[gnu::constructor]] static void HoldAtStart() {
    const char* pipe = std::getenv("HOLD_AT_START");
    if (!pipe)
        return;
    const int fd = open(pipe, O_RDONLY);
    if (fd < 0)
        return;
    char c;
    while (read(fd, &c, 1) > 0) {
    }
    close(fd);
}
