#pragma once
// A fresh folder per test, removed afterwards, and small file helpers.

#include <string>

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
// Lines joined with CRLF, each one ended.
std::string CrlfLines(std::initializer_list<std::string> lines);
