#pragma once
// A small disk that really fills: a child process gets a mount namespace of its own (and, without
// the right to make one, a user namespace too) with a memory file system of a few kilobytes
// mounted on a folder, so its writes there fail with "No space left on device" as on a full disk.
// Nothing outside the child sees the mount.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace smalldisk {

inline bool WriteWhole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// In this (single-threaded) process: a private mount namespace, or failing that a user namespace
// mapping this user to root in it; the reason when neither can be had.
inline std::string EnterOwnMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
        if (!WriteWhole("/proc/self/setgroups", "deny") ||
            !WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return std::string("no user mapping: ") + std::strerror(errno);
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts not private: ") + std::strerror(errno);
    return {};
}

// Runs `work` in a child process that sees an empty disk of `kilobytes` at `folder` (which must
// exist) and gives back the text it returned (or how it ended, when a signal ended it). Empty, with
// `why` set, when such a disk cannot be made here; the test then has nothing to check.
inline std::optional<std::string> OnSmallDisk(const std::string& folder, int kilobytes,
                                              const std::function<std::string()>& work, std::string& why) {
    int channel[2];
    if (::pipe(channel) != 0) {
        why = "no pipe";
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        why = "no fork";
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string answer = EnterOwnMounts();
        int code = 3;
        if (answer.empty() && ::mount("tmpfs", folder.c_str(), "tmpfs", 0,
                                      ("size=" + std::to_string(kilobytes) + "k").c_str()) != 0)
            answer = std::string("no memory file system: ") + std::strerror(errno);
        if (answer.empty()) {
            answer = work();
            code = 0;
        }
        for (size_t at = 0; at < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.data() + at, answer.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        ::close(channel[1]);
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            answer.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        why = answer;
        return std::nullopt;
    }
    if (!WIFEXITED(status))
        return "the work ended by signal " + std::to_string(WTERMSIG(status));
    return answer;
}

} // namespace smalldisk
