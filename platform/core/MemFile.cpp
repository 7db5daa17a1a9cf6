/*
 * Keeps a file's contents in a byte vector with a position beside it. Reads and writes start at
 * the position and move it on; it may lie past the end, where a read gives nothing and a write
 * first fills the gap with zeros. Disk copies take the whole contents at once and leave the path
 * text alone.
 */
#include "platform/core/MemFile.h"
#include "platform/core/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

// At least 1, because Reserve divides by the grow size.
MemFile::MemFile(size_t growBytes) : grow(std::max<size_t>(growBytes, 1)) {}

MemFile::MemFile(std::string filePath, size_t growBytes)
    : path(std::move(filePath)), grow(std::max<size_t>(growBytes, 1)) {}

void MemFile::Reserve(size_t needed) {
    if (needed <= bytes.capacity())
        return;
    // Steps of the grow size, but never fewer than doubling, so large files stay linear.
    size_t stepped = (needed + grow - 1) / grow * grow;
    // With a grow size of 1024 and a capacity of 4096, a need of 5000 steps to 5120, so the
    // doubled 8192 wins.
    bytes.reserve(std::max(stepped, bytes.capacity() * 2));
}

void MemFile::Write(const void* data, size_t size) {
    if (size == 0)
        return;
    size_t end = static_cast<size_t>(position) + size;
    Reserve(end);
    if (end > bytes.size())
        bytes.resize(end, 0);
    std::memcpy(bytes.data() + position, data, size);
    position = end;
}

size_t MemFile::Read(void* data, size_t size) {
    // Without this test the subtraction below would wrap around for a position past the end.
    if (position >= bytes.size())
        return 0;
    size_t count = std::min<size_t>(size, bytes.size() - static_cast<size_t>(position));
    std::memcpy(data, bytes.data() + position, count);
    position += count;
    return count;
}

int64_t MemFile::Seek(int64_t offset, SeekFrom from) {
    int64_t base = from == SeekFrom::Begin     ? 0
                   : from == SeekFrom::Current ? static_cast<int64_t>(position)
                                               : static_cast<int64_t>(bytes.size());
    int64_t target = base + offset;
    if (target < 0)
        return -1;
    position = static_cast<uint64_t>(target);
    return target;
}

void MemFile::SetLength(uint64_t length) {
    Reserve(static_cast<size_t>(length));
    bytes.resize(static_cast<size_t>(length), 0);
}

std::vector<uint8_t> MemFile::Detach() {
    std::vector<uint8_t> result;
    result.swap(bytes);
    position = 0;
    return result;
}

void MemFile::Attach(std::vector<uint8_t> data) {
    bytes = std::move(data);
    position = 0;
}

bool MemFile::LoadFromFile(const std::string& diskPath) {
    std::FILE* file = OpenRegularFile(diskPath, "rb");
    if (!file)
        return false;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    // fread gives 0 both at the end and on an error; after an error the old contents stay.
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (ok)
        Attach(std::move(data));
    return ok;
}

bool MemFile::SaveToFile(const std::string& diskPath) const {
    std::FILE* file = std::fopen(diskPath.c_str(), "wb");
    if (!file)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered, so its failure fails the save; it comes first so
    // the file is closed even after a failed write.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace platform
