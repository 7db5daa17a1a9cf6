#pragma once
// Whole files and archives as the tests compare them.
#include "platform/core/Zip.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testfiles {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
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
