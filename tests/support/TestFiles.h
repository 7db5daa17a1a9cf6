#pragma once
// Whole files and archives as the tests compare them.
#include "platform/core/Zip.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace testfiles {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every file, folder and link below a folder, by its path there: a file's bytes, a link's target.
inline std::map<std::string, std::string> FolderContents(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        files[relative] = entry.is_symlink()        ? "link:" + fs::read_symlink(entry.path()).string()
                          : entry.is_regular_file() ? ReadFile(entry.path().string())
                                                    : "folder";
    }
    return files;
}

// What the shell command writes to its standard output; `exitCode` gets its exit code (-1 when it
// did not exit) and stays as it was when the command could not be started.
inline std::string CommandOutput(const std::string& command, int* exitCode = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = pclose(pipe);
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Every member and its bytes, in archive order; none when the archive cannot be opened.
inline std::vector<std::pair<std::string, std::string>> ZipMembers(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> members;
    platform::ZipArchive zip;
    if (!zip.Open(path, platform::ZipArchive::Mode::Read))
        return members;
    for (int64_t i = 0; i < zip.EntryCount(); ++i) {
        std::vector<uint8_t> bytes;
        zip.ReadEntry(i, bytes);
        members.emplace_back(zip.EntryName(i), std::string(bytes.begin(), bytes.end()));
    }
    return members;
}

} // namespace testfiles
