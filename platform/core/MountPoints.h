#pragma once
// Which drive a folder is on, and whether that drive is there now: a save cut short on a drive
// that is away (or with another drive in its place) waits for it, one whose folder is gone from its
// own drive is forgotten.
// The mount table is the system's unless SetMountTable (WorkFiles.h) names another.

#include <set>
#include <string>

namespace platform {

// Whether path (absolute, without links) is folder or below it.
bool IsPathInFolder(const std::string& path, const std::string& folder);

// Where the drive of a folder (absolute, without links) is mounted; "/" for the system's drive.
std::string MountPointOf(const std::string& folder);

// Whether nothing is mounted at a mount point now: the folder missing, or not in the mount table
// (without one: a folder of the drive above it). A drive the table lists is there, empty or not;
// the system's drive ("/") is always there.
bool DriveAway(const std::string& mountPoint);

// The identity of the drive a folder is on, its own whatever device or mount point it gets: the file
// system's UUID (as /dev/disk/by-uuid names it), or the file system id the kernel gives when that is
// not merely the device number. Empty when the drive has none of these (a FAT drive without
// /dev/disk/by-uuid: its id is its device number, which two sticks in one port share).
std::string DriveIdentity(const std::string& folder);

// Whether the drive a folder is on now is known to be another than the one identified (recorded by
// DriveIdentity); false when either identity is unknown, or of different kinds.
bool OtherDrive(const std::string& recorded, const std::string& folder);

// The identity of a memory drive (tmpfs, ramfs) a folder is on, which holds nothing once unmounted:
// the system's boot id, the drive's device number and its file system id ("-" where the kernel gives
// none). Empty for any other drive, or when the boot id cannot be read.
std::string MemoryDriveIdentity(const std::string& folder);

// Whether the memory drive identified (by MemoryDriveIdentity) is gone, and everything on it: the
// system restarted since, or the kernel's mount table lists no memory drive of its device number,
// or one that is visibly another (its own file system id). False while that cannot be told: a drive
// of that number hidden under another mounted over it, or no file system ids on this kernel.
bool MemoryDriveGone(const std::string& recorded);

// The folders the mount table lists (empty when it cannot be read).
std::set<std::string> MountedFolders();

} // namespace platform
