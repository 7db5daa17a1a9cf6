#pragma once
// A growable file in memory with a path text, used for run logs and reports kept in a project.
// The path text is the file's title ("Run Log"); nothing is read from or written to that path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MemFile {
public:
    enum class SeekFrom { Begin, Current, End };

    explicit MemFile(size_t growBytes = 1024);
    explicit MemFile(std::string filePath, size_t growBytes = 1024);

    void SetFilePath(std::string filePath) { path = std::move(filePath); }
    const std::string& GetFilePath() const { return path; }

    // Writes at the position, growing the file as needed; a gap left by a seek past the end reads as 0.
    void Write(const void* data, size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Reads up to size bytes from the position; returns how many were read.
    size_t Read(void* data, size_t size);

    // The new position, or -1 (position unchanged) when it would fall before the start.
    int64_t Seek(int64_t offset, SeekFrom from);
    void SeekToBegin() { position = 0; }
    uint64_t SeekToEnd() { return position = bytes.size(); }
    uint64_t GetPosition() const { return position; }
    uint64_t GetLength() const { return bytes.size(); }
    // Truncates or extends with zeros; the position is kept (it may lie past the end).
    void SetLength(uint64_t length);

    const uint8_t* GetData() const { return bytes.data(); }
    std::string_view GetText() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
    // Hands the bytes to the caller; the file is left empty at position 0.
    std::vector<uint8_t> Detach();
    // Takes over bytes as the file's contents, position 0.
    void Attach(std::vector<uint8_t> data);

    // Whole-file copies from and to the disk.
    bool LoadFromFile(const std::string& diskPath);
    bool SaveToFile(const std::string& diskPath) const;

private:
    void Reserve(size_t needed);

    std::string path;
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    size_t grow;
};

} // namespace platform
