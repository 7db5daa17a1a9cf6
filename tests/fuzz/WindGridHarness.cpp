// A gridded wind file (ASCII grid) as the engine reads it, then looked up over its extent.

#include "FuzzSupport.h"

#include "engines/inputs/WindGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("wind.asc", data, size);
    quenlor::WindGrid grid;
    if (!quenlor::ReadWindGrid(path, grid).empty())
        return 0;
    for (int i = 0; i <= 4; ++i) {
        const double x = grid.west + (grid.East() - grid.west) * i / 4.0;
        const double y = grid.South() + (grid.north - grid.South()) * i / 4.0;
        grid.At(x, y);
    }
    return 0;
}
