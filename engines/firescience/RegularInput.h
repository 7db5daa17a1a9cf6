#pragma once
// The engines read only regular files: a FIFO named as an input would hold the open for ever, a
// device would never end. The open itself never waits (O_NONBLOCK) and the kind is checked on the
// open descriptor; the stream then reads that very file.

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace firescience {

// True when path names something (links followed) that is not a regular file.
inline bool IsOtherThanRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Opens the stream on path when it is a regular file; otherwise the stream is left failed.
inline void OpenRegularInput(std::ifstream& in, const std::string& path,
                             std::ios::openmode mode = std::ios::in | std::ios::binary) {
    in.close();
    in.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        in.setstate(std::ios::failbit);
        return;
    }
    in.open("/proc/self/fd/" + std::to_string(fd), mode);
    ::close(fd);
    if (!in.is_open()) {
        in.clear();
        in.open(path, mode);
    }
}

} // namespace firescience
