/*
 * Gives the harnesses a scratch folder per process, since the readers take paths and not bytes.
 * Folder makes it on first use, WriteFile puts inputs there, and Scope empties it before and after
 * each input, so no file leaks into the next one.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fuzz {

namespace {

struct PrivateFolder {
    std::string path;
    PrivateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenlor-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable string.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~PrivateFolder() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& Folder() {
    static PrivateFolder folder;
    return folder.path;
}

std::string WriteFile(const std::string& name, const void* data, size_t size) {
    const std::string path = Folder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

std::string WriteFile(const std::string& name, std::string_view text) {
    return WriteFile(name, text.data(), text.size());
}

std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, std::string_view marker) {
    std::vector<std::string_view> parts;
    std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (;;) {
        const size_t at = all.find(marker, from);
        if (at == std::string_view::npos) {
            parts.push_back(all.substr(from));
            return parts;
        }
        // Neighbouring markers give an empty part, and input without a marker comes back as one
        // part.
        parts.push_back(all.substr(from, at - from));
        from = at + marker.size();
    }
}

void ClearFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

Scope::Scope() {
    ClearFolder();
}

Scope::~Scope() {
    ClearFolder();
}

} // namespace fuzz
