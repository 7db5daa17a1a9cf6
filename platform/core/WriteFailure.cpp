#include "platform/core/WriteFailure.h"

#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <cerrno>
#include <cstdlib>

#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

std::string NotWrittenText(const std::string& path, const std::string& reason) {
    // Appended step by step: g++ 12 wrongly warns of overlapping copies in the chained form.
    std::string text = path;
    text.append(" could not be written: ");
    text.append(reason);
    text.push_back('.');
    return text;
}

std::string WhyFolderNotWritable(const std::string& path) {
    const std::string given = GetFolder(path);
    const std::string folder = given.empty() ? std::string(1, '.') : given;
    // The one sure test is the create itself: a read-only mount, an ACL or a missing folder all
    // answer here with the system's own reason.
    std::string probe = JoinPath(folder, ".write-check~XXXXXX");
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return SystemErrorText(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0)
        return SystemErrorText(ENOSPC);
    return {};
}

std::string WriteFailureReason(const std::string& path, int error, const std::string& fallback) {
    // The folder first: errno after a chain of calls may come from a later step than the failure.
    std::string why = WhyFolderNotWritable(path);
    if (!why.empty())
        return why;
    // Every save is refused while the record of saves cannot be used: that folder is the reason.
    why = WorkRecordProblem();
    if (!why.empty())
        return why;
    // The user gave up waiting for another program's save in the folder (see FolderLock).
    if (error == ECANCELED)
        return "Cancelled while another Quenlor6 was saving in the folder; nothing was changed";
    return error != 0 ? SystemErrorText(error) : fallback;
}

} // namespace platform
