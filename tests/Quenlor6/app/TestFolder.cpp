/*
 * Gives each TestFolder object its own directory under the system temp path, deleted with the
 * object, and writes files byte for byte.
 */
#include "TestFolder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

TestFolder::TestFolder() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path() /
                ("quenlor6_app_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Process ids get reused, so a folder left by an earlier run may exist.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    path = base.string();
}

TestFolder::~TestFolder() {
    // With ec, a failed delete does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string CrlfLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}
