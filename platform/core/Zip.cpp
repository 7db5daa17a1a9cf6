/*
 * Wraps libzip to read, extract, build and change zip archives, with progress reports and
 * cancelling. Open for writing puts libzip to work on a temporary path from a FileReplacement;
 * additions, renames and deletions stay pending in the handle until Close writes them out and then
 * commits over the target. Files added from disk are read only at that point, through
 * FileSourceCallback. Extraction to disk or memory goes through ReadWithProgress, which hands
 * blocks to a sink and checks the CRC last. Discard, also run by Open and the destructor, drops
 * whatever was not closed.
 */
#include "platform/core/Zip.h"

#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

namespace platform {

namespace {
zip_t* Z(void* p) {
    return static_cast<zip_t*>(p);
}

char Fold(char c, bool ignoreCase) {
    // tolower is undefined for negative values, hence the cast through unsigned char. Folding
    // works on single bytes, so it never changes a name's length.
    return ignoreCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

std::string LowerName(std::string text) {
    for (char& c : text)
        c = Fold(c, true);
    return text;
}

bool EqualNames(const std::string& a, const std::string& b, bool ignoreCase) {
    // Folding keeps lengths, so names of different length cannot be equal whatever ignoreCase
    // says.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i], ignoreCase) != Fold(b[i], ignoreCase))
            return false;
    return true;
}

// A file added to an archive, read by libzip through us at commit time so that every block read
// is reported and a stop fails the commit.
struct FileSource {
    // Opened only when libzip starts reading, so the file has to stay in place until Close
    // returns.
    std::string path;
    std::string member;
    // Borrowed: it is called during Close and must live until then. Null means no reports.
    ZipActionCallback* callback = nullptr;
    // Points at the archive object's own flag, so Close can tell a stop by the user from a read
    // error.
    bool* cancelled = nullptr;
    // Open only between the OPEN and CLOSE commands, null otherwise; CLOSE and FREE rely on that.
    std::FILE* file = nullptr;
    zip_error_t error;
};

// libzip's single entry point for a source: the meaning of data, len and the result depends on
// cmd. A failing command stores its reason in source->error and returns -1; libzip then fetches
// the reason with ZIP_SOURCE_ERROR.
zip_int64_t FileSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* source = static_cast<FileSource*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        source->file = std::fopen(source->path.c_str(), "rb");
        if (!source->file) {
            zip_error_set(&source->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        if (source->callback) {
            struct stat st {};
            source->callback->StartFile(source->member, source->path);
            // The total is 0 when the size cannot be found; the read itself still goes on.
            source->callback->SetTotal(
                ::stat(source->path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0);
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const size_t got = std::fread(data, 1, static_cast<size_t>(len), source->file);
        // A short count alone is just the end of the file; only ferror makes it a failure. At the
        // end got is 0, which tells libzip that the content is complete.
        if (got < len && std::ferror(source->file)) {
            zip_error_set(&source->error, ZIP_ER_READ, errno);
            return -1;
        }
        // The empty read at the end is not reported. A refused report makes the read fail, and
        // that in turn makes zip_close fail, so a stopped save never reaches the commit.
        if (got > 0 && source->callback && !source->callback->Report(got)) {
            *source->cancelled = true;
            zip_error_set(&source->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        return static_cast<zip_int64_t>(got);
    }
    case ZIP_SOURCE_CLOSE:
        if (source->file)
            std::fclose(source->file);
        // Cleared so that ZIP_SOURCE_FREE does not close the same handle a second time.
        source->file = nullptr;
        if (source->callback)
            source->callback->EndFile();
        return 0;
    case ZIP_SOURCE_STAT: {
        // Asked by path, not through the open handle, so it also answers while the source is not
        // open.
        struct stat st {};
        if (::stat(source->path.c_str(), &st) != 0) {
            zip_error_set(&source->error, ZIP_ER_READ, errno);
            return -1;
        }
        auto* zs = static_cast<zip_stat_t*>(data);
        zip_stat_init(zs);
        zs->size = static_cast<zip_uint64_t>(st.st_size);
        zs->mtime = st.st_mtime;
        zs->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, len);
    // The last command for a source: the state made in AddFile deletes itself here, so nothing
    // else may delete it once libzip has the source.
    case ZIP_SOURCE_FREE:
        if (source->file)
            std::fclose(source->file);
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list must end with -1. Seeking is not offered, so libzip reads the content in order
        // from its start.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}
// libzip compares an entry's CRC only once a read meets the entry's end; reads that stop at the
// declared size never do. One more read does: 0 for a whole entry, an error for a damaged one.
bool AtCheckedEnd(zip_file_t* file) {
    uint8_t extra = 0;
    return zip_fread(file, &extra, 1) == 0;
}
} // namespace

bool WildcardMatch(const std::string& pattern, const std::string& text, bool ignoreCase) {
    // Iterative match with one back-track point for the last '*'.
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    // Example: "*ab" against "aab". The star is noted with mark 0, 'a' matches, then 'b' fails on
    // the second 'a'; mark moves to 1, the pattern resumes after the star, and "ab" matches to the
    // end.
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || Fold(pattern[p], ignoreCase) == Fold(text[t], ignoreCase))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            // A mismatch lets the last star swallow one more character and tries the rest of the
            // pattern again from there. Going back to an earlier star is not needed, as the part
            // between the two already matched at its earliest place.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a"; any other leftover means the text was
    // too short.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Changes are kept only by an explicit Close; destroying an open archive drops them and leaves the
// target as it was.
ZipArchive::~ZipArchive() {
    Discard();
}

// Drops an archive still open, with its pending changes, before trying the new one. On failure the
// object is left closed, with the reason in lastError.
bool ZipArchive::Open(const std::string& path, Mode mode) {
    Discard();
    cancelled = false;
    // libzip's open of a FIFO would wait for ever for a writer.
    if (mode != Mode::Create && IsOtherThanRegularFile(path)) {
        lastError = "not a regular file";
        return false;
    }
    int flags = 0;
    switch (mode) {
    case Mode::Read:
        flags = ZIP_RDONLY | ZIP_CHECKCONS;
        break;
    case Mode::Modify:
        flags = ZIP_CHECKCONS;
        break;
    case Mode::Create:
        // Whatever already stands at the temporary path is ignored, and the archive starts without
        // entries.
        flags = ZIP_CREATE | ZIP_TRUNCATE;
        break;
    }
    std::string openPath = path;
    if (mode != Mode::Read) {
        replacement = std::make_unique<FileReplacement>(path);
        if (!replacement->IsReady()) {
            replacement.reset();
            // The folder is named only when it is the reason (the record of saves may be).
            const std::string why = WriteFailureReason(path, errno);
            lastError =
                WhyFolderNotWritable(path).empty() ? why : "cannot create a file in the folder: " + why;
            return false;
        }
        openPath = replacement->TempPath();
        if (mode == Mode::Modify) {
            // The archive seen through a second name of ours: libzip replaces that name at close
            // and the archive itself only when Close commits.
            std::error_code ec;
            ::unlink(openPath.c_str());
            // link() refuses a name that exists, which is why the reserved file is unlinked first.
            // The copy serves file systems without hard links. Should neither leave a file there,
            // zip_open fails below, since Modify does not pass ZIP_CREATE.
            if (::link(replacement->TargetPath().c_str(), openPath.c_str()) != 0)
                std::filesystem::copy_file(replacement->TargetPath(), openPath,
                                           std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
    int error = 0;
    zip_t* za = zip_open(openPath.c_str(), flags, &error);
    if (!za) {
        // There is no archive handle to ask for a message after a failed open, so the text is made
        // from the bare error code. It is copied into lastError before zip_error_fini frees it.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        lastError = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        // Gives up the temporary file reserved above; the target has not been touched.
        replacement.reset();
        return false;
    }
    archive = za;
    archivePath = path;
    openMode = mode;
    lastError.clear();
    return true;
}

// The callback is borrowed, not owned. AddFile copies the Add pointer into each source, so set it
// before adding: a later change does not reach files already added.
void ZipArchive::SetCallback(ZipActionCallback* callback, ZipActionCallback::Kind kind) {
    if (callback)
        callback->kind = kind;
    (kind == ZipActionCallback::Add ? addCallback : extractCallback) = callback;
}

void ZipArchive::SetError() {
    // The text belongs to the handle, so this has to run before zip_discard or before archive is
    // cleared.
    lastError = archive ? zip_strerror(Z(archive)) : "the archive is not open";
}

int64_t ZipArchive::EntryCount() const {
    return archive ? zip_get_num_entries(Z(archive), 0) : 0;
}

std::string ZipArchive::EntryName(int64_t index) const {
    if (!archive || index < 0)
        return {};
    const char* name = zip_get_name(Z(archive), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    return name ? name : "";
}

int64_t ZipArchive::FindEntry(const std::string& name) const {
    if (!archive)
        return -1;
    return zip_name_locate(Z(archive), name.c_str(), ZIP_FL_ENC_GUESS);
}

// An exact search walks the entries on every call. A search ignoring case fills two lower-case
// maps on first use, although the method is const, and answers from them afterwards. They hold
// entry indexes by name, so the methods that change entries call ForgetIndex first.
int64_t ZipArchive::FindFile(const std::string& name, bool ignoreCase, bool fileNameOnly) const {
    const int64_t count = EntryCount();
    if (!ignoreCase) {
        for (int64_t i = 0; i < count; ++i) {
            const std::string entry = EntryName(i);
            if (EqualNames(fileNameOnly ? GetFileNameFromPath(entry) : entry, name, false))
                return i;
        }
        return -1;
    }
    if (byName.empty() && count > 0) {
        byName.reserve(static_cast<size_t>(count));
        byFileName.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            const std::string entry = LowerName(EntryName(i));
            byName.emplace(entry, i);
            byFileName.emplace(GetFileNameFromPath(entry), i);
        }
    }
    const auto& index = fileNameOnly ? byFileName : byName;
    const auto found = index.find(LowerName(name));
    return found == index.end() ? -1 : found->second;
}

std::vector<int64_t> ZipArchive::FindMatches(const std::string& pattern, bool ignoreCase) const {
    std::vector<int64_t> found;
    const int64_t count = EntryCount();
    for (int64_t i = 0; i < count; ++i)
        if (WildcardMatch(pattern, EntryName(i), ignoreCase))
            found.push_back(i);
    return found;
}

// The uncompressed size the archive declares, or -1 when the archive is closed, the index is bad
// or no size is recorded. The readers lean on that -1 to stop before they touch a null handle.
int64_t ZipArchive::EntrySize(int64_t index) const {
    zip_stat_t st;
    if (!archive || index < 0 || zip_stat_index(Z(archive), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return static_cast<int64_t>(st.size);
}

bool ZipArchive::ReadEntry(int64_t index, std::vector<uint8_t>& data, int64_t maxBytes) const {
    const int64_t size = EntrySize(index);
    // Checked against the declared size before the buffer is allocated, so an entry over the limit
    // costs no memory.
    if (size < 0 || size > maxBytes)
        return false;
    zip_file_t* file = zip_fopen_index(Z(archive), static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return false;
    data.resize(static_cast<size_t>(size));
    int64_t done = 0;
    bool ok = true;
    while (done < size) {
        const zip_int64_t got = zip_fread(file, data.data() + done, static_cast<zip_uint64_t>(size - done));
        // Getting 0 here means the entry ended before its declared size, which counts as a
        // failure. data then keeps its full size with only the first done bytes read, so callers
        // must not use it after false.
        if (got <= 0) {
            ok = false;
            break;
        }
        done += got;
    }
    ok = ok && AtCheckedEnd(file);
    zip_fclose(file);
    return ok;
}

// Reads at most count bytes and accepts a shorter entry: asking 512 bytes of a 100-byte entry
// gives 100 bytes and true. The CRC is not compared, as the end may never be reached. After a read
// error data holds what came before it.
bool ZipArchive::ReadEntryPrefix(int64_t index, std::vector<uint8_t>& data, size_t count) const {
    data.clear();
    if (!archive || index < 0)
        return false;
    zip_file_t* file = zip_fopen_index(Z(archive), static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return false;
    data.resize(count);
    size_t done = 0;
    bool ok = true;
    while (done < count) {
        const zip_int64_t got = zip_fread(file, data.data() + done, count - done);
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    zip_fclose(file);
    data.resize(done);
    return ok;
}

// The shared core of extraction. The sink receives the entry in order, in blocks of at most 65536
// bytes, and may return false to stop. The CRC can only be judged after the last block, so on
// false the caller has to drop what the sink already took.
bool ZipArchive::ReadWithProgress(int64_t index, const std::string& diskPath, int64_t maxBytes,
                                  const std::function<bool(const uint8_t*, size_t)>& sink) {
    cancelled = false;
    const int64_t size = EntrySize(index);
    // A closed archive also ends here, as EntrySize gives -1 for it. The limit is tested before
    // the callback hears of the entry, so a refused entry is never started.
    if (size < 0 || size > maxBytes) {
        lastError = size < 0 ? "no such entry" : "the entry is too large";
        return false;
    }
    zip_file_t* file = zip_fopen_index(Z(archive), static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        SetError();
        return false;
    }
    ZipActionCallback* callback = extractCallback;
    if (callback) {
        callback->StartFile(EntryName(index), diskPath);
        callback->SetTotal(static_cast<uint64_t>(size));
    }
    std::vector<uint8_t> buffer(65536);
    int64_t done = 0;
    bool ok = true;
    // Asked before any byte too, so a stop is heard in a walk over many empty entries.
    if (callback && !callback->Report(0)) {
        cancelled = true;
        lastError = "cancelled";
        ok = false;
    }
    while (ok && done < size) {
        // The request is capped at what the declared size leaves: for 100000 bytes it asks 65536
        // and, if that came whole, 34464. Without the cap an entry holding more than it declares
        // would overrun maxBytes.
        const zip_int64_t got =
            zip_fread(file, buffer.data(),
                      std::min<zip_uint64_t>(buffer.size(), static_cast<zip_uint64_t>(size - done)));
        if (got <= 0) {
            lastError = got < 0 ? zip_file_strerror(file) : "the entry ends early";
            ok = false;
            break;
        }
        done += got;
        // The block goes to the sink before it is reported, so progress counts only bytes the sink
        // accepted.
        if (!sink(buffer.data(), static_cast<size_t>(got))) {
            lastError = "write error";
            ok = false;
            break;
        }
        if (callback && !callback->Report(static_cast<uint64_t>(got))) {
            cancelled = true;
            lastError = "cancelled";
            ok = false;
            break;
        }
    }
    if (ok && !AtCheckedEnd(file)) {
        lastError = "the entry is damaged (its CRC does not match)";
        ok = false;
    }
    zip_fclose(file);
    // Reached on success, error and stop alike, so each StartFile above gets its EndFile.
    if (callback)
        callback->EndFile();
    return ok;
}

// Writes straight to path, emptying a file already there, and removes it when anything fails.
// shownAs is only the name given to the callback; ExtractToFile passes the final target so that
// users do not see the temporary path.
bool ZipArchive::WriteEntryTo(int64_t index, const std::string& path, int64_t maxBytes,
                              const std::string& shownAs) {
    if (!archive)
        return false;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        lastError = "cannot create a file in the folder";
        return false;
    }
    bool ok = ReadWithProgress(
        index, shownAs.empty() ? path : shownAs, maxBytes,
        [out](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, out) == size; });
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up first here. The
    // file is closed in either case, but an earlier error keeps its own message.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        lastError = "write error";
    }
    if (!ok)
        RemoveFile(path);
    return ok;
}

// With LinkAtTarget::Replace a link standing at path is itself replaced, so the content does not
// land in the file it points at. On an early return the FileReplacement removes its temporary file
// and the old target stays.
bool ZipArchive::ExtractToFile(int64_t index, const std::string& path, int64_t maxBytes) {
    if (!archive)
        return false;
    // Written in a private folder of the program's beside the target, so what a kill leaves is
    // cleared at the next start or save there.
    FileReplacement extracted(path, LinkAtTarget::Replace);
    if (!extracted.IsReady()) {
        lastError = "cannot create a file in the folder";
        return false;
    }
    // WriteEntryTo has closed the file when it returns, as Commit requires.
    if (!WriteEntryTo(index, extracted.TempPath(), maxBytes, path))
        return false;
    if (!extracted.Commit()) {
        lastError = "cannot rename into place";
        return false;
    }
    return true;
}

bool ZipArchive::ExtractToMemory(int64_t index, std::vector<uint8_t>& data, int64_t maxBytes) {
    if (!archive)
        return false;
    data.clear();
    const int64_t size = EntrySize(index);
    // Memory is reserved only for a size within the limit; ReadWithProgress then refuses the
    // larger ones. After a failure data may hold the first part of the entry.
    if (size > 0 && size <= maxBytes)
        data.reserve(static_cast<size_t>(size));
    return ReadWithProgress(index, {}, maxBytes, [&data](const uint8_t* bytes, size_t count) {
        data.insert(data.end(), bytes, bytes + count);
        return true;
    });
}

namespace {

// Unix modes in the entries' external attributes, so extracting tools make a folder a folder one
// can enter and give files the usual read permissions.
void SetUnixMode(zip_t* archive, zip_int64_t index, bool folder) {
    // The mode sits in the upper 16 bits of the attributes: 0100644 is 0x81A4 and is stored as
    // 0x81A40000, a folder's 040755 as 0x41ED0000. Added files get this fixed mode, not the one
    // they have on disk. IsLinkEntry reads the same bits back.
    const zip_uint32_t mode = folder ? 0040755u : 0100644u;
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     mode << 16);
}

// Adds (or replaces) the member from source with the archive's compression level; the source is
// freed when the member cannot be added.
bool AddSourceEntry(zip_t* archive, const std::string& name, zip_source_t* source, int level) {
    // On success libzip owns the source; on failure it is still ours and is freed here. Freeing
    // also releases what is behind it, the buffer from AddEntry or the FileSource from AddFile, so
    // callers must not free those again.
    const zip_int64_t index =
        zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    SetUnixMode(archive, index, false);
    // Level 0 stores the data as it is, a positive level deflates with it, and a negative one
    // leaves the choice to libzip.
    if (level >= 0)
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
    return true;
}

} // namespace

std::string ZipArchive::Comment() const {
    if (!archive)
        return {};
    int length = 0;
    // Taken raw with its length, so the bytes come back as stored, without conversion and with
    // embedded zeros kept.
    const char* text = zip_get_archive_comment(Z(archive), &length, ZIP_FL_ENC_RAW);
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

bool ZipArchive::SetComment(const std::string& text) {
    // The zip format keeps the comment's length in 16 bits; without this test 65536 bytes would
    // become length 0 in the cast below.
    if (!archive || text.size() > 0xFFFF)
        return false;
    if (zip_set_archive_comment(Z(archive), text.c_str(), static_cast<zip_uint16_t>(text.size())) != 0) {
        SetError();
        return false;
    }
    return true;
}

// A name ending in '/' without data makes a folder entry; anything else is a file. A file of the
// same name is replaced, while a folder already present is an error from zip_dir_add.
bool ZipArchive::AddEntry(const std::string& name, const void* data, size_t size) {
    if (!archive)
        return false;
    ForgetIndex();
    if (!name.empty() && name.back() == '/' && size == 0) {
        const zip_int64_t folder = zip_dir_add(Z(archive), name.c_str(), ZIP_FL_ENC_UTF_8);
        if (folder < 0) {
            SetError();
            return false;
        }
        SetUnixMode(Z(archive), folder, true);
        return true;
    }
    // The source copies nothing: keep a copy alive until the commit by letting libzip free it.
    void* copy = std::malloc(size ? size : 1);
    // At least one byte was asked for, so null means out of memory even for an empty entry.
    if (!copy)
        return false;
    if (size)
        std::memcpy(copy, data, size);
    // The final 1 makes libzip release the buffer with free(), so it has to come from malloc and
    // not from new.
    zip_source_t* source = zip_source_buffer(Z(archive), copy, size, 1);
    if (!source) {
        // Without a source libzip has not taken the buffer over. In the failure below it has, and
        // AddSourceEntry already released it.
        std::free(copy);
        SetError();
        return false;
    }
    if (!AddSourceEntry(Z(archive), name, source, compressionLevel)) {
        SetError();
        return false;
    }
    return true;
}

// Only registers the file; its content is read during Close. The existence test reports a missing
// file now instead of as a failed commit later.
bool ZipArchive::AddFile(const std::string& name, const std::string& filePath) {
    if (!archive)
        return false;
    ForgetIndex();
    if (!FileExists(filePath)) {
        lastError = "cannot read " + filePath;
        return false;
    }
    auto* state = new FileSource;
    state->path = filePath;
    state->member = name;
    state->callback = addCallback;
    // The source keeps this address until the commit, so the ZipArchive must not move in memory
    // while files are pending.
    state->cancelled = &cancelled;
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(Z(archive), FileSourceCallback, state);
    if (!source) {
        // libzip did not take the state, so it is deleted by hand. Once the source exists,
        // ZIP_SOURCE_FREE does that.
        zip_error_fini(&state->error);
        delete state;
        SetError();
        return false;
    }
    if (!AddSourceEntry(Z(archive), name, source, compressionLevel)) {
        SetError();
        return false;
    }
    return true;
}

// The entry keeps its index. A name another entry already has is refused by libzip.
bool ZipArchive::RenameEntry(int64_t index, const std::string& newName) {
    if (!archive || index < 0)
        return false;
    ForgetIndex();
    if (zip_file_rename(Z(archive), static_cast<zip_uint64_t>(index), newName.c_str(), ZIP_FL_ENC_UTF_8) !=
        0) {
        SetError();
        return false;
    }
    return true;
}

// The entry is only marked until Close and the other indexes do not shift, so the results of
// FindMatches can be deleted one after another.
bool ZipArchive::DeleteEntry(int64_t index) {
    if (!archive || index < 0)
        return false;
    ForgetIndex();
    if (zip_delete(Z(archive), static_cast<zip_uint64_t>(index)) != 0) {
        SetError();
        return false;
    }
    return true;
}

bool ZipArchive::IsLinkEntry(int64_t index) const {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (!archive || index < 0 ||
        zip_file_get_external_attributes(Z(archive), static_cast<zip_uint64_t>(index), 0, &opsys,
                                         &attributes) != 0)
        return false;
    // The upper half is a Unix mode only when the entry was made on Unix. A link with mode 0120777
    // has attributes 0xA1FF0000; shifted and masked with S_IFMT that leaves 0120000, which is
    // S_IFLNK.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool ZipArchive::Close() {
    if (!archive)
        return false;
    // Taken now because zip_close frees the handle when it succeeds.
    const bool writesEmpty = openMode != Mode::Read && zip_get_num_entries(Z(archive), 0) == 0;
    // All pending work happens in this call: added files are read, callbacks run and the temporary
    // archive is written. On failure the handle stays valid, so it must be discarded explicitly.
    if (zip_close(Z(archive)) != 0) {
        SetError();
        // Replaces libzip's wording, so callers see the same "cancelled" as after a stopped
        // extraction.
        if (cancelled)
            lastError = "cancelled";
        zip_discard(Z(archive));
        archive = nullptr;
        replacement.reset();
        return false;
    }
    archive = nullptr;
    ForgetIndex();
    // An archive opened for reading has no replacement and nothing to commit.
    if (!replacement)
        return true;
    // Moved into a local so that each return below destroys it, which removes the temporary file
    // unless Commit succeeded.
    const std::unique_ptr<FileReplacement> written = std::move(replacement);
    // libzip removes an archive left without entries; an empty archive is still a zip file.
    if (writesEmpty && !PathExists(written->TempPath())) {
        // The signature of the end-of-central-directory record; the other 18 bytes are zero,
        // meaning no entries and no comment. These 22 bytes are the smallest complete zip file.
        static const char endRecord[22] = {'P', 'K', 5, 6};
        std::FILE* out = std::fopen(written->TempPath().c_str(), "wb");
        const bool ok = out && std::fwrite(endRecord, 1, sizeof endRecord, out) == sizeof endRecord;
        // fclose runs even after a short write, so the handle is not leaked; only a failed fopen
        // skips it.
        if (!out || std::fclose(out) != 0 || !ok) {
            lastError = "cannot write the empty archive";
            return false;
        }
    }
    if (!written->Commit()) {
        lastError = "cannot rename into place";
        return false;
    }
    return true;
}

// Works with nothing open too. The handle is let go before the replacement, so libzip has finished
// with the temporary file when it is removed. Sources not yet written are freed along with the
// handle.
void ZipArchive::Discard() {
    ForgetIndex();
    if (archive)
        zip_discard(Z(archive));
    archive = nullptr;
    replacement.reset();
}

} // namespace platform
