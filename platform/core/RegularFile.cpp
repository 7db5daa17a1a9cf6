#include "platform/core/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* NotRegularReason = "not a regular file";

} // namespace

std::string NotRegularFileText(const std::string& path) {
    return path + " is not a regular file.";
}

std::string SystemErrorText(int error) {
    char buffer[256];
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? text : "Unknown error";
}

int OpenRegularFileDescriptor(const std::string& path, int flags, std::string* why) {
    // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting; O_NOCTTY: a terminal
    // named by mistake never becomes ours.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = SystemErrorText(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        const bool statFailed = st.st_mode == 0;
        ::close(fd);
        if (why)
            *why = statFailed ? SystemErrorText(error) : NotRegularReason;
        errno = statFailed ? error : EINVAL;
        return -1;
    }
    // Reads of a regular file never block; the flag is dropped so nothing later sees EAGAIN.
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenRegularFile(const std::string& path, const char* mode, std::string* why) {
    const bool update = mode && std::strchr(mode, '+');
    const int fd = OpenRegularFileDescriptor(path, update ? O_RDWR : O_RDONLY, why);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode ? mode : "rb");
    if (!file) {
        if (why)
            *why = SystemErrorText(errno);
        ::close(fd);
    }
    return file;
}

bool IsRegularFileToRead(const std::string& path, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (why)
            *why = SystemErrorText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why)
            *why = NotRegularReason;
        return false;
    }
    return true;
}

bool IsOtherThanRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string FileFailureText(const std::string& path, const std::string& why) {
    return path + ": " + why;
}

void OpenRegularStream(std::ifstream& in, const std::string& path, std::ios::openmode mode,
                       std::string* why) {
    in.close();
    in.clear();
    const int fd = OpenRegularFileDescriptor(path, O_RDONLY, why);
    if (fd < 0) {
        in.setstate(std::ios::failbit);
        return;
    }
    // The stream opens the very file checked, through its descriptor: nothing can be swapped in.
    in.open("/proc/self/fd/" + std::to_string(fd), mode);
    ::close(fd);
    if (!in.is_open()) {
        // Without /proc the name is opened again; its kind was checked just now.
        in.clear();
        in.open(path, mode);
        if (!in.is_open() && why)
            *why = SystemErrorText(errno);
    }
}

} // namespace platform
