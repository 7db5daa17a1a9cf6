#pragma once
// Readers of files the user names open only regular files. Opening a FIFO for reading waits for
// ever for a writer, and a device such as /dev/zero never ends; a file name in a project or typed
// in a dialog may be either. The open itself never waits: O_NONBLOCK, then the kind is checked on
// the open descriptor, so nothing can swap the file in between.

#include <cstdio>
#include <fstream>
#include <string>

namespace platform {

// The text naming a file that is not a regular one: "<path> is not a regular file."
std::string NotRegularFileText(const std::string& path);

// Opens path for reading ("r" or "rb"; "r+"/"rb+" to update in place) when it is a regular file
// (links followed). nullptr when it is not, with why (when given) the reason: the system's own
// text (for example "No such file or directory"), or "not a regular file".
std::FILE* OpenRegularFile(const std::string& path, const char* mode = "rb", std::string* why = nullptr);
// The same as a descriptor (flags O_RDONLY or O_RDWR, O_CLOEXEC is added); -1 on failure.
int OpenRegularFileDescriptor(const std::string& path, int flags, std::string* why = nullptr);

// For libraries that open the file themselves (GDAL, shapelib, streams): true when path names a
// regular file now; else false with why as above. The check does not open the file, so it never
// waits.
bool IsRegularFileToRead(const std::string& path, std::string* why = nullptr);

// True when path names something (links followed) that is not a regular file: a FIFO, a device,
// a folder. False for a regular file and for a path that names nothing.
bool IsOtherThanRegularFile(const std::string& path);

// The reason in one text: "<path>: <why>" for a message or a log line.
std::string FileFailureText(const std::string& path, const std::string& why);

// Opens a stream on a regular file only; the stream is left failed (not open) otherwise.
void OpenRegularStream(std::ifstream& in, const std::string& path,
                       std::ios::openmode mode = std::ios::in | std::ios::binary, std::string* why = nullptr);

// The system's reason for errno: "Permission denied", "No space left on device", ...
std::string SystemErrorText(int error);

} // namespace platform
