#pragma once
// Work-file names reserved by exclusive create, and safe replacement of files the user has.
// An existence test followed by a create races with other threads and programs; O_EXCL does not.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "folder/N.ext" with the first N from 1 whose name nothing (file, folder, link) holds yet.
// The file is created empty and 0600, so the name stays ours; the caller overwrites or removes it.
// extension may be given with or without its dot. Empty result when the folder is not writable.
std::string ReserveNumberedFile(std::string_view folder, std::string_view extension);

// "folder/<prefix><random>.ext", created empty by exclusive create: 0600 for a private work
// file, otherwise with the user's usual permissions. Empty result on failure.
std::string ReserveUniqueFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                              bool privateFile = false);

// Saving over a file the user has: write everything to TempPath() (same folder, same extension,
// so GDAL drivers that go by extension still work), then Commit() renames it over the target.
// Without a successful Commit() the temporary file is removed and the target stays as it was.
class FileReplacement {
public:
    explicit FileReplacement(std::string targetPath);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when no temporary file could be reserved beside the target.
    bool IsReady() const { return !tempPath.empty(); }
    const std::string& TempPath() const { return tempPath; }
    const std::string& TargetPath() const { return targetPath; }

    // Gives the temporary file the target's permissions (or the default ones for a new file),
    // syncs it to disk and renames it over the target. The caller must have closed the file.
    bool Commit();
    // Removes the temporary file; the target is untouched.
    void Abandon();

private:
    std::string targetPath;
    std::string tempPath;
    int lockFd = -1; // held while the temporary is ours, so a clean-up elsewhere leaves it alone
    bool done = false;
};

// Saving several files that belong together (a shapefile's .shp, .shx, .dbf and .prj, a grid
// and its .aux.xml): each is written under its own name in a private folder beside the targets,
// and Commit() moves them all over the targets only when the caller says every write succeeded.
// A target whose new file was not written is removed, so no stale side file stays with the new
// ones. Without a successful Commit() the targets stay as they were. Commit() first writes the
// list of moves into the private folder; a kill after that is finished by the next save in the
// folder, or by FinishInterruptedSaves, so a kill leaves either the old set or the new one.
class FileSetReplacement {
public:
    // The folder the targets are in; the private folder is made there.
    explicit FileSetReplacement(const std::string& targetFolder);
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    bool IsReady() const { return !tempFolder.empty(); }
    // Adds a target to the set and gives the path its new content is written to (same file name).
    // Empty when not ready or the target is in another folder.
    std::string TempPathFor(const std::string& targetPath);

    // Syncs every new file, gives it the old target's permissions and renames it over its target.
    bool Commit();
    // Removes the new files; the targets are untouched.
    void Abandon();

private:
    std::string folder;
    std::string tempFolder;
    std::vector<std::string> targets;
    int lockFd = -1;
    bool done = false;
};

// What saves killed midway left in a folder: a set whose list of moves was written is finished;
// every other temporary of a save ("name~tmpXXXXXXXX.ext" files, ".save~tmpXXXXXX" folders) is
// removed. Temporaries a running save holds are left alone.
void FinishInterruptedSaves(const std::string& folder);

// "folder/<title>~tmpXXXXXXXX.<ext>" beside targetPath, reserved by exclusive create and locked
// (lockFd) so that a clean-up elsewhere leaves it alone while it is written: the name every writer
// and extractor gives what it renames into place, so FinishInterruptedSaves knows it. The folder is
// noted for the next start's clean-up. Empty on failure. ReleaseSaveTemp drops the lock once the
// temporary is renamed or removed.
std::string ReserveSaveTemp(const std::string& targetPath, int& lockFd);
void ReleaseSaveTemp(int& lockFd);

// The file (in the application folder) listing folders where temporaries were made; empty turns
// the list off. The program sets it at start-up.
void SetWorkFolderList(const std::string& listPath);
// FinishInterruptedSaves in every folder of the list, which is then emptied: what a killed save or
// extraction left anywhere is cleared at the next start.
void FinishInterruptedSavesInNotedFolders();

// Called, when set, at each step of a set's commit: 0 before its list of moves is written, then
// 1, 2, ... before each move. Kill tests stop the process there.
extern void (*CommitStepHook)(int step);

// Replaces the file with what write puts into the new file (opened "wb"), through a FileReplacement;
// false, and the old file kept, when the new file does not open, write returns false or closing
// or committing fails.
bool ReplaceFileBy(const std::string& path, const std::function<bool(std::FILE*)>& write);
// The same with the bytes of text as they stand.
bool ReplaceFileWithText(const std::string& path, std::string_view text);

// Makes the folder's entries (renames, removals) durable.
void SyncFolder(const std::string& folder);

} // namespace platform
