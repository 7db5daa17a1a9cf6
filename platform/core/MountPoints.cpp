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

// A line of a mount table: where it is mounted, the device number its file system has
// ("major:minor") and the kind of that file system.
struct MountLine {
    std::string point, device, type;
};

// A field of a mount table's line, blanks and other odd characters written as \ooo.
std::string Unescaped(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            text += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The lines of a mount table in the /proc/self/mountinfo form; false when it cannot be read.
bool ReadMounts(const std::string& table, std::vector<MountLine>& mounts) {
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
    mounts.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> fields;
        for (size_t field = at; field < end;) {
            size_t fieldEnd = text.find(' ', field);
            if (fieldEnd == std::string::npos || fieldEnd > end)
                fieldEnd = end;
            fields.push_back(text.substr(field, fieldEnd - field));
            field = fieldEnd + 1;
        }
        at = end + 1;
        // The third field the device, the fifth the mount point; the kind follows the "-".
        if (fields.size() < 5)
            continue;
        MountLine mount{Unescaped(fields[4]), fields[2], {}};
        const auto dash = std::find(fields.begin() + 5, fields.end(), "-");
        if (dash != fields.end() && dash + 1 != fields.end())
            mount.type = *(dash + 1);
        if (!mount.point.empty() && mount.point.front() == '/')
            mounts.push_back(std::move(mount));
    }
    return true;
}

// The mount points of the mount table in use; false when it cannot be read.
bool ReadMountPoints(std::vector<std::string>& points) {
    std::string table;
    {
        const std::lock_guard lock(tableLock);
        table = tableSetting;
    }
    std::vector<MountLine> mounts;
    if (!ReadMounts(table.empty() ? "/proc/self/mountinfo" : table, mounts))
        return false;
    points.clear();
    for (MountLine& mount : mounts)
        points.push_back(std::move(mount.point));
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

namespace {

// The file system id statfs gives, as text; "-" when it gives none.
std::string FsidText(const struct statfs& fs) {
    unsigned int id[2];
    static_assert(sizeof id == sizeof fs.f_fsid);
    std::memcpy(id, &fs.f_fsid, sizeof id);
    if (id[0] == 0 && id[1] == 0)
        return "-";
    char text[20];
    std::snprintf(text, sizeof text, "%08x%08x", id[1], id[0]);
    return text;
}

// The system's boot id: another after each restart. Empty when it cannot be read.
std::string BootId() {
    std::string id;
    if (std::FILE* file = OpenRegularFile("/proc/sys/kernel/random/boot_id", "rb")) {
        char buffer[64] = {};
        const size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
        std::fclose(file);
        id.assign(buffer, got);
    }
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id.find_first_of(" \n") == std::string::npos ? id : std::string();
}

std::string DeviceText(dev_t device) {
    return std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
}

} // namespace

std::string MemoryDriveIdentity(const std::string& folder) {
    constexpr unsigned long tmpfsMagic = 0x01021994, ramfsMagic = 0x858458f6;
    struct statfs fs {};
    struct stat info {};
    if (::statfs(folder.c_str(), &fs) != 0 || ::stat(folder.c_str(), &info) != 0)
        return {};
    const auto kind = static_cast<unsigned long>(fs.f_type);
    if (kind != tmpfsMagic && kind != ramfsMagic)
        return {};
    const std::string boot = BootId();
    return boot.empty() ? std::string() : boot + " " + DeviceText(info.st_dev) + " " + FsidText(fs);
}

bool MemoryDriveGone(const std::string& recorded) {
    const size_t device = recorded.find(' '), fsid = recorded.find(' ', device + 1);
    if (device == std::string::npos || fsid == std::string::npos)
        return false;
    // A restart clears every memory drive.
    const std::string boot = BootId();
    if (!boot.empty() && boot != recorded.substr(0, device))
        return true;
    // Since the start, the drive is there while a file system of its device number is, which no two
    // have at once; the kernel's own table, as the one SetMountTable names says where drives stand,
    // not which are alive.
    std::vector<MountLine> mounts;
    if (!ReadMounts("/proc/self/mountinfo", mounts))
        return false;
    const std::string number = recorded.substr(device + 1, fsid - device - 1), id = recorded.substr(fsid + 1);
    bool listed = false;
    for (const MountLine& mount : mounts) {
        if (mount.device != number)
            continue;
        if (mount.type != "tmpfs" && mount.type != "ramfs")
            return true; // its number went to another file system
        listed = true;
        // A memory drive mounted anew may get the same number: its id tells, where the kernel
        // gives one and the mount is not hidden under another.
        struct stat info {};
        struct statfs fs {};
        if (id != "-" && ::stat(mount.point.c_str(), &info) == 0 && DeviceText(info.st_dev) == number &&
            ::statfs(mount.point.c_str(), &fs) == 0)
            return FsidText(fs) != id;
    }
    return !listed;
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
