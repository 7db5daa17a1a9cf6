#pragma once
// The engines read only regular files: a FIFO named as an input would hold the open for ever, a
// device would never end. The open itself never waits (O_NONBLOCK) and the kind is checked on the
// open descriptor; the stream then reads that very file.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace firescience {

// True when path names something (links followed) that is not a regular file.
inline bool IsOtherThanRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The reason a file cannot be read, naming it: "<path>: <why>" (no full stop: the engines' messages
// end it or go on).
inline std::string FileFailureText(const std::string& path, const std::string& why) {
    return path + ": " + why;
}
inline std::string NotRegularFileText(const std::string& path) {
    return FileFailureText(path, "not a regular file");
}

// A descriptor open for reading on path when it is a regular file, else -1 with why (when given)
// the reason: "not a regular file" or the system's ("No such file or directory").
inline int OpenRegularDescriptor(const std::string& path, std::string* why = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int openError = errno;
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Reads of a regular file never block; the flag is dropped so nothing later sees EAGAIN.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (why)
        *why = fd >= 0 ? "not a regular file" : std::generic_category().message(openError);
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The same as a C stream for reading ("rb"); null with why as above.
inline std::FILE* OpenRegularCFile(const std::string& path, std::string* why = nullptr) {
    const int fd = OpenRegularDescriptor(path, why);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !file) {
        ::close(fd);
        if (why)
            *why = "cannot be read";
    }
    return file;
}

// Opens the stream on path when it is a regular file; otherwise the stream is left failed, with why
// (when given) the reason as above.
inline void OpenRegularInput(std::ifstream& in, const std::string& path,
                             std::ios::openmode mode = std::ios::in | std::ios::binary,
                             std::string* why = nullptr) {
    in.close();
    in.clear();
    const int fd = OpenRegularDescriptor(path, why);
    if (fd < 0) {
        in.setstate(std::ios::failbit);
        return;
    }
    in.open("/proc/self/fd/" + std::to_string(fd), mode);
    ::close(fd);
    if (!in.is_open()) {
        in.clear();
        in.open(path, mode);
    }
    if (!in && why)
        *why = "cannot be read";
}

// Before GDAL or shapelib opens path: the refusal naming path, or the first of its side files, that
// is there and is not a regular file; empty when there is none. The side files are those the
// libraries may open beside it, in any case: the shapefile's parts, .prj, world files, .aux.xml,
// overviews and masks. A path that names nothing is left to the library, whose message says so.
inline std::string NotRegularWithSideFiles(const std::string& path) {
    if (IsOtherThanRegularFile(path))
        return NotRegularFileText(path);
    namespace fs = std::filesystem;
    const fs::path file(path);
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const std::string name = lower(file.filename().string());
    const std::string stem = lower(file.stem().string());
    if (name.empty())
        return {};
    // Beside "x.tif": "x.prj", "x.tfw"... and "x.tif.aux.xml", "x.tif.ovr"...
    static const char* const stemSides[] = {".shp", ".shx", ".dbf",     ".prj",  ".cpg",   ".qix", ".sbn",
                                            ".sbx", ".aux", ".tfw",     ".tifw", ".tiffw", ".wld", ".tab",
                                            ".imd", ".rpb", "_rpc.txt", ".pvl",  ".hdr",   ".ovr", ".msk"};
    static const char* const nameSides[] = {".aux.xml", ".aux", ".ovr", ".msk", ".xml"};
    const auto isSide = [&](const std::string& entry) {
        for (const char* side : stemSides)
            if (entry == stem + side)
                return true;
        for (const char* side : nameSides)
            if (entry == name + side)
                return true;
        return false;
    };
    std::error_code ec;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (isSide(lower(entry))) {
            const std::string side = (file.has_parent_path() ? folder / entry : fs::path(entry)).string();
            if (IsOtherThanRegularFile(side))
                return NotRegularFileText(side);
        }
    }
    return {};
}

} // namespace firescience
