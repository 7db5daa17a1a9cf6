#include "platform/core/MountPoints.h"

#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <vector>

namespace platform {

namespace {

std::mutex tableLock;
std::string tableSetting;

// The mount points of the mount table; false when it cannot be read.
bool ReadMountPoints(std::vector<std::string>& points) {
    std::string table;
    {
        const std::lock_guard lock(tableLock);
        table = tableSetting;
    }
    if (table.empty())
        table = "/proc/self/mountinfo";
    std::string text;
    std::FILE* file = OpenRegularFile(table, "rb");
    if (!file)
        return false;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    const bool read = !std::ferror(file);
    std::fclose(file);
    if (!read)
        return false;
    points.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // The fifth field, blanks and other odd characters written as \ooo.
        size_t field = at;
        for (int i = 0; i < 4 && field < end; ++i) {
            field = text.find(' ', field);
            field = field == std::string::npos || field >= end ? end : field + 1;
        }
        size_t fieldEnd = text.find(' ', field);
        if (fieldEnd == std::string::npos || fieldEnd > end)
            fieldEnd = end;
        std::string point;
        for (size_t i = field; i < fieldEnd; ++i) {
            if (text[i] == '\\' && i + 3 < fieldEnd) {
                point += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                point += text[i];
            }
        }
        if (!point.empty() && point.front() == '/')
            points.push_back(point);
        at = end + 1;
    }
    return true;
}

} // namespace

void SetMountTable(const std::string& path) {
    const std::lock_guard lock(tableLock);
    tableSetting = path;
}

bool IsPathInFolder(const std::string& path, const std::string& folder) {
    if (path.empty())
        return false;
    return folder == "/" ? path.front() == '/'
                         : path.compare(0, folder.size(), folder) == 0 &&
                               (path.size() == folder.size() || path[folder.size()] == '/');
}

// Where the drive of a folder (absolute, without links) is mounted.
std::string MountPointOf(const std::string& folder) {
    std::vector<std::string> points;
    std::string best;
    if (ReadMountPoints(points))
        for (const std::string& point : points)
            if (IsPathInFolder(folder, point) && point.size() > best.size())
                best = point;
    if (!best.empty())
        return best;
    // Without a table: the top folder of the same device.
    std::string top = folder;
    struct stat here {};
    if (::stat(top.c_str(), &here) != 0)
        return "/";
    while (top != "/") {
        std::string up = GetFolder(top);
        if (up.empty())
            up = "/";
        struct stat above {};
        if (::stat(up.c_str(), &above) != 0 || above.st_dev != here.st_dev)
            break;
        top = up;
    }
    return top;
}

// A drive is away while nothing is mounted at its mount point: the folder missing, or not in the
// mount table (without one: a folder of the drive above it). A drive the table lists is there,
// also when nothing is on it.
bool DriveAway(const std::string& mountPoint) {
    if (mountPoint.empty() || mountPoint == "/")
        return false;
    struct stat info {};
    if (::stat(mountPoint.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return true;
    std::vector<std::string> points;
    if (ReadMountPoints(points))
        return std::find(points.begin(), points.end(), mountPoint) == points.end();
    struct stat above {};
    return ::stat(GetFolder(mountPoint).empty() ? "/" : GetFolder(mountPoint).c_str(), &above) == 0 &&
           above.st_dev == info.st_dev;
}

namespace {

// The UUID /dev/disk/by-uuid gives the block device device; empty without one.
std::string UuidOfDevice(dev_t device) {
    constexpr const char* byUuid = "/dev/disk/by-uuid";
    DIR* dir = ::opendir(byUuid);
    if (!dir)
        return {};
    std::string uuid;
    while (dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == ".." || name.find_first_of(" \n") != std::string::npos)
            continue;
        struct stat node {};
        if (::stat((std::string(byUuid) + "/" + name).c_str(), &node) == 0 && S_ISBLK(node.st_mode) &&
            node.st_rdev == device) {
            uuid = name;
            break;
        }
    }
    ::closedir(dir);
    return uuid;
}

} // namespace

std::string DriveIdentity(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return {};
    // A drive of its own (a block device): its UUID when the system names it.
    if (::major(info.st_dev) != 0) {
        const std::string uuid = UuidOfDevice(info.st_dev);
        if (!uuid.empty())
            return "uuid " + uuid;
    }
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0)
        return {};
    unsigned int id[2];
    static_assert(sizeof id == sizeof fs.f_fsid);
    std::memcpy(id, &fs.f_fsid, sizeof id);
    // FAT, exFAT and others give the device number as their id: no identity of the drive.
    const unsigned long long device = (::minor(info.st_dev) & 0xffu) | (::major(info.st_dev) << 8) |
                                      (static_cast<unsigned long long>(::minor(info.st_dev) & ~0xffu) << 12);
    const unsigned long long given = id[0] | static_cast<unsigned long long>(id[1]) << 32;
    if (given == 0 || given == device || given == info.st_dev)
        return {};
    char text[40];
    std::snprintf(text, sizeof text, "fsid %08x%08x", id[1], id[0]);
    return text;
}

bool OtherDrive(const std::string& recorded, const std::string& folder) {
    if (recorded.empty())
        return false;
    const std::string now = DriveIdentity(folder);
    if (now.empty())
        return false;
    const size_t kind = recorded.find(' ');
    return now.compare(0, kind, recorded, 0, kind) == 0 && now != recorded;
}

std::set<std::string> MountedFolders() {
    std::vector<std::string> points;
    if (!ReadMountPoints(points))
        return {};
    return {points.begin(), points.end()};
}

} // namespace platform
