// A project archive (.qza) unpacked into a folder as the program does. Whatever the archive
// holds, nothing outside that folder may change: a file and a link beside it are checked after
// every input.

#include "FuzzSupport.h"

#include "Quenlor6/document/ProjectArchive.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    fuzz::Scope scope;
    const std::string archive = fuzz::WriteFile("a.qza", data, size);
    const std::string outside = fuzz::WriteFile("victim.txt", std::string_view("the user's file"));
    const std::string folder = fuzz::Folder() + "/out";
    fs::create_directories(folder);
    // Links named like members an archive may hold, pointing outside the folder.
    std::error_code ignored;
    for (const char* name : {"p.qnl", "p.qzp", "land.lcp", "victim.txt"})
        fs::create_symlink("../victim.txt", folder + "/" + name, ignored);
    ExtractProjectArchive(archive, folder, nullptr);
    if (Read(outside) != "the user's file") {
        std::fprintf(stderr, "extraction changed a file outside its folder\n");
        std::abort();
    }
    for (const auto& entry : fs::directory_iterator(fuzz::Folder(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "a.qza" && name != "victim.txt" && name != "out") {
            std::fprintf(stderr, "extraction wrote %s outside its folder\n", name.c_str());
            std::abort();
        }
    }
    return 0;
}
