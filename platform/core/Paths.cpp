/*
 * Takes path texts apart and joins them, checks names from outside before they go under a folder,
 * and wraps file system calls so that errors come back as values. The text functions look only at
 * characters and accept both separators; ReplaceExtension and HasExtension rest on GetExtension,
 * so they agree on what an extension is. The config, cache and state folders share one route: an
 * absolute XDG variable, else the home folder, else a folder made for this process. Those process
 * folders are remembered between calls, under a mutex.
 */
#include "platform/core/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

size_t LastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

// Covers ASCII letters alone, so the result does not depend on the locale and the bytes of
// accented UTF-8 letters pass unchanged.
char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Empty when neither HOME nor the password database names one.
std::string HomeFolder() {
    // An empty HOME counts as unset and falls through to the password database.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

// Without a home, a fixed folder under /tmp would be shared with every other user (who could
// make it first and read or plant our files): each process makes its own, private one.
std::string PrivateFolder(std::string_view appName) {
    static std::mutex lock;
    static std::map<std::string, std::string, std::less<>> made;
    std::lock_guard<std::mutex> guard(lock);
    // One folder per appName is reused for the life of the process; if it has been removed
    // meanwhile, a new one is made and takes its place in the map.
    if (auto it = made.find(appName); it != made.end() && FolderExists(it->second))
        return it->second;
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
        base = tmp;
    // mkdtemp writes the real name over the six X, so this must be a writable string; afterwards
    // it holds the path to return.
    std::string pattern = JoinPath(base, std::string(appName) + "-XXXXXX");
    if (!::mkdtemp(pattern.data())) // made 0700
        return {};
    made[std::string(appName)] = pattern;
    return pattern;
}

// XDG base folders must be absolute; a relative value is ignored, as the XDG rules ask. The
// program's own folder is made 0700: it holds work files and settings of this user alone.
std::string XdgFolder(const char* variable, const char* fallback, std::string_view appName) {
    std::string base;
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        base = value;
    } else {
        const std::string home = HomeFolder();
        if (home.empty())
            return PrivateFolder(appName);
        base = JoinPath(home, fallback);
    }
    std::string folder = JoinPath(base, appName);
    if (!FolderExists(folder)) {
        // The parents get the default mode; the last folder is made separately by mkdir because
        // create_directories cannot be given 0700. A folder that already exists keeps the mode it
        // has.
        CreateFolders(base);
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

} // namespace

std::string NormalizeStoredPath(std::string_view path) {
    std::string result(path);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

std::string GetFileNameFromPath(std::string_view path) {
    size_t sep = LastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string GetFileTitle(std::string_view path) {
    std::string name = GetFileNameFromPath(path);
    // Only the last dot counts, so "a.tar.gz" gives "a.tar"; a dot at index 0 belongs to the name,
    // so ".hidden" stays whole.
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

std::string GetFolder(std::string_view path) {
    size_t sep = LastSeparator(path);
    if (sep == std::string_view::npos)
        return {};
    // The root is its own separator: cutting "/b" before index 0 would leave an empty text, which
    // means no folder at all.
    if (sep == 0)
        return std::string(path.substr(0, 1));
    return std::string(path.substr(0, sep));
}

std::string GetExtension(std::string_view path) {
    size_t sep = LastSeparator(path);
    size_t start = sep == std::string_view::npos ? 0 : sep + 1;
    // The dot is searched in the whole path, so it may lie in a folder name. In "/a.b/c" the dot
    // is at 2 and the last component starts at 5, hence no extension; a dot exactly at the start
    // is a hidden file's.
    size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot <= start)
        return {};
    return std::string(path.substr(dot));
}

std::string ReplaceExtension(std::string_view path, std::string_view newExtension) {
    std::string ext = GetExtension(path);
    // Cutting by length works because the extension is always the tail of the path: "a/b.lcp" has
    // 7 characters, less 4 leaves "a/b".
    std::string result(path.substr(0, path.size() - ext.size()));
    if (!newExtension.empty()) {
        if (newExtension.front() != '.')
            result += '.';
        result += newExtension;
    }
    return result;
}

bool HasExtension(std::string_view path, std::string_view extension) {
    std::string ext = GetExtension(path);
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    // A path without an extension matches only an empty wanted extension.
    if (ext.empty())
        return extension.empty();
    std::string_view own = std::string_view(ext).substr(1);
    if (own.size() != extension.size())
        return false;
    for (size_t i = 0; i < own.size(); ++i)
        if (LowerChar(own[i]) != LowerChar(extension[i]))
            return false;
    return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    std::string result(folder);
    if (!IsSeparator(result.back()))
        result += '/';
    // Leading separators of the name are dropped so that it stays below the folder: "/a" and "/b"
    // give "/a/b". With an empty folder the name was returned above untouched.
    while (!name.empty() && IsSeparator(name.front()))
        name.remove_prefix(1);
    result += name;
    return result;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (error)
        return path;
    std::vector<std::filesystem::path> parts;
    // Number of leading parts up to and including the last "..". For "/home/me/x/../a.lcp" the
    // parts are "/", "home", "me", "x", "..", "a.lcp" and this becomes 5, so only "a.lcp" is
    // appended unresolved.
    size_t afterLastUp = 0;
    for (const auto& part : whole) {
        if (part == ".")
            continue;
        parts.push_back(part);
        if (part == "..")
            afterLastUp = parts.size();
    }
    // A ".." leads where the system takes it: to the parent of what the part before it names,
    // through links too ("x/.." with x a link to /data/set is /data). That part is resolved; the
    // rest, and a path without "..", keep their names (a link the user named stays a link).
    std::filesystem::path result;
    if (afterLastUp > 0) {
        std::filesystem::path upTo;
        for (size_t i = 0; i < afterLastUp; ++i)
            upTo /= parts[i];
        result = std::filesystem::canonical(upTo, error);
        if (error) // not there now: nothing can be opened through it, cut by the names
            result = upTo.lexically_normal();
    }
    for (size_t i = afterLastUp; i < parts.size(); ++i)
        result /= parts[i];
    return result.string();
}

bool IsSafeMemberName(std::string_view name) {
    if (name.empty() || IsSeparator(name.front()))
        return false;
    if (name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos)
        return false; // drive letters, and stream names on the original platform
    size_t start = 0;
    // Compares whole components, so "a..b" passes while "a/.." is refused. The bound includes the
    // size itself because a name ending in a separator has an empty last component, which substr
    // still accepts.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool IsSafeFileName(std::string_view name) {
    return IsSafeMemberName(name) && name.find_first_of("/\\") == std::string_view::npos && name != ".";
}

std::string JoinMemberPath(std::string_view folder, std::string_view memberName) {
    if (!IsSafeMemberName(memberName))
        return {};
    return JoinPath(folder, NormalizeStoredPath(memberName));
}

std::string ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

std::string DataFolder() {
    // With the program in /opt/q/bin this gives /opt/q/share/quenlor6; the ".." is removed by text
    // alone, without looking at the disk.
    return (fs::path(ProgramFolder()) / ".." / "share" / "quenlor6").lexically_normal().string();
}

std::string ApplicationFolder(std::string_view appName) {
    return XdgFolder("XDG_CONFIG_HOME", ".config", appName);
}

std::string TemporaryFolder(std::string_view appName) {
    return XdgFolder("XDG_CACHE_HOME", ".cache", appName);
}

std::string StateFolder(std::string_view appName) {
    return XdgFolder("XDG_STATE_HOME", ".local/state", appName);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(path, ec));
}

int64_t GetFileSize(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

int64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return int64_t{16} << 30;
    // Widened before multiplying, so the product is formed in 64 bits even where long is narrower.
    return static_cast<int64_t>(pages) * pageSize;
}

bool CreateFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false when the folder was already there, so the outcome is judged
    // by looking afterwards.
    return FolderExists(path);
}

bool RemoveFile(const std::string& path) {
    std::error_code ec;
    // The link itself is examined, so a link to a folder is not refused: the link is removed and
    // the folder stays.
    if (fs::is_directory(fs::symlink_status(path, ec)))
        return false;
    fs::remove(path, ec);
    // A file that never existed also gives true, since what counts is that nothing is left at the
    // path.
    return !PathExists(path);
}

bool RemoveFolderTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !PathExists(path);
}

bool RenameFile(const std::string& from, const std::string& to) {
    // Fails when the two paths lie on different file systems, as rename does not copy.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace platform
