#pragma once
// A folder of the running test's own under the temp folder, named after the test and removed with
// the fixture that holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace testfiles {

class TestDir : public std::filesystem::path {
public:
    // The folder is prefix, the process id, '_' and the test's name.
    explicit TestDir(const std::string& prefix)
        : std::filesystem::path(std::filesystem::temp_directory_path() /
                                (prefix + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        // Empty even where an earlier process of the same id left it behind.
        std::filesystem::remove_all(*this);
        std::filesystem::create_directories(*this);
    }
    ~TestDir() {
        std::error_code ignored;
        std::filesystem::remove_all(*this, ignored);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    std::string File(const std::string& name) const { return (*this / name).string(); }

    // Writes the bytes as `name` in the folder; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = File(name);
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

} // namespace testfiles
