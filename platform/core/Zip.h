#pragma once
// Zip archives on libzip: list, find, read, extract, add and rename entries. Changes reach the file
// only when Close() commits them; libzip writes a temporary file beside the archive and renames it,
// so a failed or cancelled commit leaves the old archive whole.

#include "platform/core/ProgressChannel.h"
#include "platform/core/WorkFiles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// Progress of adding or extracting, file by file. For every file the archive calls StartFile,
// SetTotal, then Report with the bytes done since the previous report, then EndFile. A false
// answer from ReportProgress stops the operation: an extract fails, and so does the Close() that
// writes added files.
class ZipActionCallback {
public:
    enum Kind : int { Add = 1, Extract = 8 };

    virtual ~ZipActionCallback() = default;

    virtual void StartFile(const std::string& nameInArchive, const std::string& pathOnDisk) {
        memberName = nameInArchive;
        diskPath = pathOnDisk;
        totalToDo = 0;
        totalSoFar = 0;
    }
    virtual void SetTotal(uint64_t total) { totalToDo = total; }
    // The amount since the previous report; false stops.
    virtual bool ReportProgress(uint64_t amount) {
        (void)amount;
        return true;
    }
    virtual void EndFile() {}

    // The archive's side: counts the amount, then asks ReportProgress.
    bool Report(uint64_t amount) {
        totalSoFar += amount;
        NoteWorkProgress();
        return ReportProgress(amount);
    }

    std::string diskPath;
    int kind = 0;
    uint64_t totalToDo = 0;
    uint64_t totalSoFar = 0;
    std::string memberName;
};

class ZipArchive {
public:
    static constexpr int64_t DefaultMaxEntryBytes = INT64_C(4) << 30;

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

    // The callback (not owned) for one kind of operation; null removes it. Its kind is set.
    void SetCallback(ZipActionCallback* callback, ZipActionCallback::Kind kind);
    // Deflate level of files added from now on: 1 fastest .. 9 smallest, 0 stores, -1 libzip's default.
    void SetCompressionLevel(int level) { compressionLevel = level; }

    int64_t EntryCount() const;
    // The name as stored (folders separated by '/'); empty for a bad index.
    std::string EntryName(int64_t index) const;
    // -1 when there is no entry of that name.
    int64_t FindEntry(const std::string& name) const;
    // The first entry whose name (or, with fileNameOnly, the part after its last '/' or '\')
    // equals name, compared without regard to ASCII case when ignoreCase; -1 when none. Names
    // are indexed at the first look-up, so many look-ups in a large archive stay quick.
    int64_t FindFile(const std::string& name, bool ignoreCase = true, bool fileNameOnly = true) const;
    // Entries whose whole name matches a wildcard pattern ('*', '?'), in archive order.
    std::vector<int64_t> FindMatches(const std::string& pattern, bool ignoreCase = true) const;
    // Uncompressed size, -1 for a bad index.
    int64_t EntrySize(int64_t index) const;
    // Reads a whole entry of at most maxBytes (no progress). Every read of a whole entry checks
    // its CRC: a damaged entry fails.
    bool ReadEntry(int64_t index, std::vector<uint8_t>& data, int64_t maxBytes = INT64_C(1) << 31) const;

    // The first bytes of an entry (fewer when it is shorter); false when it cannot be read.
    bool ReadEntryPrefix(int64_t index, std::vector<uint8_t>& data, size_t count) const;

    // Extracts an entry to a file, through a temporary file in the same folder renamed over the
    // target, with progress; a link at the target is replaced, never written through. False when
    // it fails or is cancelled (the target then stays as it was).
    // maxBytes bounds what the entry may inflate to: a larger one fails and nothing is written.
    bool ExtractToFile(int64_t index, const std::string& path, int64_t maxBytes = DefaultMaxEntryBytes);
    // Extracts an entry straight into path (made or emptied), with progress: for a file in a folder
    // of the caller's own, such as a FileSetReplacement's. On failure the file is removed. The
    // progress callback is told shownAs (the file's final place) when given.
    bool WriteEntryTo(int64_t index, const std::string& path, int64_t maxBytes = DefaultMaxEntryBytes,
                      const std::string& shownAs = {});
    // Extracts an entry of at most maxBytes into memory, with progress.
    bool ExtractToMemory(int64_t index, std::vector<uint8_t>& data, int64_t maxBytes = INT64_C(1) << 31);

    // The archive's comment (empty when none), and the comment written at Close().
    std::string Comment() const;
    bool SetComment(const std::string& text);

    // Adds (or replaces) an entry with the given bytes.
    bool AddEntry(const std::string& name, const void* data, size_t size);
    bool AddEntry(const std::string& name, const std::string& data) {
        return AddEntry(name, data.data(), data.size());
    }
    // Adds (or replaces) an entry with the content of a file, read when the archive is committed
    // (with progress). False when the file cannot be read now.
    bool AddFile(const std::string& name, const std::string& filePath);
    // False when the name is taken by another entry or the index is bad.
    bool RenameEntry(int64_t index, const std::string& newName);
    // Removes an entry on Close; its index stays counted and its name reads empty.
    bool DeleteEntry(int64_t index);
    // The entry is a symbolic link (a Unix mode in its external attributes says so).
    bool IsLinkEntry(int64_t index) const;

    // Commits the changes (an archive left without entries is written as an empty zip); false when they could
    // not be written or a callback stopped them (the old file then stays).
    bool Close();
    // Closes without writing anything.
    void Discard();

    // True when the last failure came from a callback's stop.
    bool WasCancelled() const { return cancelled; }
    const std::string& LastError() const { return lastError; }

private:
    void SetError();
    bool ReadWithProgress(int64_t index, const std::string& diskPath, int64_t maxBytes,
                          const std::function<bool(const uint8_t*, size_t)>& sink);
    void ForgetIndex() const {
        byFileName.clear();
        byName.clear();
    }
    void* archive = nullptr;
    // Lower-case names (whole, and file part) to the first entry of that name.
    mutable std::unordered_map<std::string, int64_t> byFileName;
    mutable std::unordered_map<std::string, int64_t> byName;
    ZipActionCallback* addCallback = nullptr;
    ZipActionCallback* extractCallback = nullptr;
    std::string archivePath;
    // Create and Modify write through a save's temporary, renamed over the archive at Close;
    // libzip's own temporary beside it lands in the same private folder.
    std::unique_ptr<FileReplacement> replacement;
    Mode openMode = Mode::Read;
    int compressionLevel = -1;
    bool cancelled = false;
    std::string lastError;
};

// fnmatch-style wildcard match of a whole text: '*' any run of characters, '?' one character.
bool WildcardMatch(const std::string& pattern, const std::string& text, bool ignoreCase);

} // namespace platform
