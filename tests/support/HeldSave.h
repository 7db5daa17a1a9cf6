#pragma once
// A save held at one of its steps in another process, and the pipes it speaks through: one byte says
// where it is, or tells it to go on.
#include <gtest/gtest.h>
#include <unistd.h>

namespace heldsave {

inline void Signal(int fd) {
    const char byte = 1;
    EXPECT_EQ(::write(fd, &byte, 1), 1);
}
inline bool Awaited(int fd) {
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

// Set in the process that saves: the step to hold at and the pipes' ends it writes and reads.
inline int holdAtStep = -1, heldFd = -1, goOnFd = -1, waitingFd = -1;
inline void HoldAt(int step) {
    if (step == holdAtStep) {
        Signal(heldFd);
        Awaited(goOnFd);
    }
}
inline void SayWaiting() {
    Signal(waitingFd);
}

} // namespace heldsave
