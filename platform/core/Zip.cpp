#include "platform/core/Zip.h"

#include <cstdlib>
#include <cstring>

#include <zip.h>

namespace platform {

namespace {
zip_t* Z(void* p) {
    return static_cast<zip_t*>(p);
}
} // namespace

ZipArchive::~ZipArchive() {
    Discard();
}

bool ZipArchive::Open(const std::string& path, Mode mode) {
    Discard();
    int flags = 0;
    switch (mode) {
    case Mode::Read:
        flags = ZIP_RDONLY | ZIP_CHECKCONS;
        break;
    case Mode::Modify:
        flags = ZIP_CHECKCONS;
        break;
    case Mode::Create:
        flags = ZIP_CREATE | ZIP_TRUNCATE;
        break;
    }
    int error = 0;
    zip_t* za = zip_open(path.c_str(), flags, &error);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        lastError = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    archive = za;
    lastError.clear();
    return true;
}

void ZipArchive::SetError() {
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

int64_t ZipArchive::EntrySize(int64_t index) const {
    zip_stat_t st;
    if (!archive || index < 0 || zip_stat_index(Z(archive), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return static_cast<int64_t>(st.size);
}

bool ZipArchive::ReadEntry(int64_t index, std::vector<uint8_t>& data, int64_t maxBytes) const {
    const int64_t size = EntrySize(index);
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
        if (got <= 0) {
            ok = false;
            break;
        }
        done += got;
    }
    zip_fclose(file);
    return ok;
}

bool ZipArchive::AddEntry(const std::string& name, const void* data, size_t size) {
    if (!archive)
        return false;
    // The source copies nothing: keep a copy alive until the commit by letting libzip free it.
    void* copy = std::malloc(size ? size : 1);
    if (!copy)
        return false;
    if (size)
        std::memcpy(copy, data, size);
    zip_source_t* source = zip_source_buffer(Z(archive), copy, size, 1);
    if (!source) {
        std::free(copy);
        SetError();
        return false;
    }
    if (zip_file_add(Z(archive), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        SetError();
        return false;
    }
    return true;
}

bool ZipArchive::AddFile(const std::string& name, const std::string& filePath) {
    if (!archive)
        return false;
    zip_source_t* source = zip_source_file(Z(archive), filePath.c_str(), 0, -1);
    if (!source) {
        SetError();
        return false;
    }
    if (zip_file_add(Z(archive), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        SetError();
        return false;
    }
    return true;
}

bool ZipArchive::RenameEntry(int64_t index, const std::string& newName) {
    if (!archive || index < 0)
        return false;
    if (zip_file_rename(Z(archive), static_cast<zip_uint64_t>(index), newName.c_str(), ZIP_FL_ENC_UTF_8) !=
        0) {
        SetError();
        return false;
    }
    return true;
}

bool ZipArchive::Close() {
    if (!archive)
        return false;
    if (zip_close(Z(archive)) != 0) {
        SetError();
        zip_discard(Z(archive));
        archive = nullptr;
        return false;
    }
    archive = nullptr;
    return true;
}

void ZipArchive::Discard() {
    if (archive)
        zip_discard(Z(archive));
    archive = nullptr;
}

} // namespace platform
