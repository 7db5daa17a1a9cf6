#pragma once
// Path texts and the program's folders. Stored paths may use '\' or '/'; we always write '/'.
// Nothing here throws: failures come back as false or an empty text.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// '\' becomes '/'; nothing else changes.
std::string NormalizeStoredPath(std::string_view path);

// The last component after '/' or '\' ("C:\a\b.lcp" -> "b.lcp").
std::string GetFileNameFromPath(std::string_view path);
// The file name without its extension ("b.lcp" -> "b").
std::string GetFileTitle(std::string_view path);
// Everything before the last separator, without it ("/a/b.lcp" -> "/a", "/b" -> "/", "b" -> "").
std::string GetFolder(std::string_view path);
// The extension of the last component with its dot (".lcp"), empty when there is none.
// A leading dot alone (".hidden") is not an extension.
std::string GetExtension(std::string_view path);
// Replaces or appends the extension; newExtension may be given with or without its dot,
// and an empty one removes the extension.
std::string ReplaceExtension(std::string_view path, std::string_view newExtension);
// Case-insensitive comparison of the extension (".LCP" matches "lcp").
bool HasExtension(std::string_view path, std::string_view extension);
// folder + '/' + name, without doubling a separator; an empty folder gives name.
std::string JoinPath(std::string_view folder, std::string_view name);
// The path from the root: a relative one is taken from the current folder, without its "." and
// ".." components ("data/a.lcp" -> "/home/me/data/a.lcp", "./x/../a.lcp" -> "/home/me/a.lcp"); a
// ".." goes where the system takes it through a link. An empty one stays empty.
std::string AbsolutePath(const std::string& path);

// A name from outside (archive member, file named inside a project) that may be joined to a
// folder: relative, no ".." component, no drive ("C:") or UNC prefix, no NUL, not empty.
bool IsSafeMemberName(std::string_view name);
// A single file name without any separator (titles used as file names).
bool IsSafeFileName(std::string_view name);
// folder + the member name with '\' read as '/', or "" when the name is not safe.
std::string JoinMemberPath(std::string_view folder, std::string_view memberName);

// Folder of the running executable (/proc/self/exe).
std::string ProgramFolder();
// Read-only data: ProgramFolder()/../share/quenlor6 (lexically normalised).
std::string DataFolder();
// $XDG_CONFIG_HOME/<appName> or ~/.config/<appName>, created on demand (0700). Without any home
// folder, a private folder made for this process under $TMPDIR or /tmp.
std::string ApplicationFolder(std::string_view appName = "quenlor6");
// $XDG_CACHE_HOME/<appName> or ~/.cache/<appName>, created on demand (0700). Without any home
// folder, a private folder made for this process under $TMPDIR or /tmp.
std::string TemporaryFolder(std::string_view appName = "quenlor6");
// $XDG_STATE_HOME/<appName> or ~/.local/state/<appName>, created on demand (0700): what the
// program keeps between runs about its own work. Without any home folder, as above.
std::string StateFolder(std::string_view appName = "quenlor6");

bool FileExists(const std::string& path);   // a regular file (after following links)
bool FolderExists(const std::string& path); // a directory (after following links)
bool PathExists(const std::string& path);   // anything, including a dangling link
// -1 when the file cannot be examined.
int64_t GetFileSize(const std::string& path);
// The machine's physical memory in bytes (a large guess when it cannot be told): the bound for
// what a file can ask the program to hold.
int64_t PhysicalMemoryBytes();
// Creates the folder and its parents; true when it exists afterwards.
bool CreateFolders(const std::string& path);
// Removes a file (not a folder); true when it is gone afterwards.
bool RemoveFile(const std::string& path);
// Removes a folder with everything in it; true when it is gone afterwards.
bool RemoveFolderTree(const std::string& path);
// rename(2): atomic within one file system, replaces an existing target.
bool RenameFile(const std::string& from, const std::string& to);

} // namespace platform
