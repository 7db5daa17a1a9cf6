#pragma once
// Zip archives on libzip: list, read, add and rename entries. Changes reach the file only when
// Close() commits them; libzip writes a temporary file beside the archive and renames it, so a
// failed commit leaves the old archive whole.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ZipArchive {
public:
    enum class Mode {
        Read,   // an existing archive, read only
        Modify, // an existing archive, changed in place on Close
        Create  // a new archive; an existing file is replaced on Close
    };

    ZipArchive() = default;
    ~ZipArchive(); // discards uncommitted changes
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False (with LastError) when the file is missing or is not a zip archive.
    bool Open(const std::string& path, Mode mode);
    bool IsOpen() const { return archive != nullptr; }

    int64_t EntryCount() const;
    // The name as stored (folders separated by '/'); empty for a bad index.
    std::string EntryName(int64_t index) const;
    // -1 when there is no entry of that name.
    int64_t FindEntry(const std::string& name) const;
    // Uncompressed size, -1 for a bad index.
    int64_t EntrySize(int64_t index) const;
    // Reads a whole entry of at most maxBytes.
    bool ReadEntry(int64_t index, std::vector<uint8_t>& data, int64_t maxBytes = INT64_C(1) << 31) const;

    // Adds (or replaces) an entry with the given bytes.
    bool AddEntry(const std::string& name, const void* data, size_t size);
    bool AddEntry(const std::string& name, const std::string& data) {
        return AddEntry(name, data.data(), data.size());
    }
    // Adds (or replaces) an entry with the content of a file, read when the archive is committed.
    bool AddFile(const std::string& name, const std::string& filePath);
    // False when the name is taken by another entry or the index is bad.
    bool RenameEntry(int64_t index, const std::string& newName);

    // Commits the changes; false when they could not be written (the old file then stays).
    bool Close();
    // Closes without writing anything.
    void Discard();

    const std::string& LastError() const { return lastError; }

private:
    void SetError();
    void* archive = nullptr;
    std::string lastError;
};

} // namespace platform
