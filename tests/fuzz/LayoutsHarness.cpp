// The grid layouts file (layouts.json) read and written again.

#include "FuzzSupport.h"

#include "Quenlor6/settings/GridLayouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("layouts.json", data, size);
    GridLayouts layouts;
    ReadLayoutsFile(path, layouts);
    WriteLayoutsFile(fuzz::Folder() + "/again.json", layouts);
    return 0;
}
