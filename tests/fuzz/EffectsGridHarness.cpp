// A fire-effects input grid (ASCII grid, or GeoTIFF by its first bytes) made into the run's fuelbed
// theme as the effects set-up and the project reader do. The first byte picks the band.

#include "FuzzSupport.h"

#include "Quenlor6/runs/Run.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    if (size < 1)
        return 0;
    const int band = data[0] == 0xFF ? 2147483647 : data[0] % 4;
    const bool tiff =
        size >= 3 && (std::memcmp(data + 1, "II", 2) == 0 || std::memcmp(data + 1, "MM", 2) == 0);
    const std::string path = fuzz::WriteFile(tiff ? "grid.tif" : "grid.asc", data + 1, size - 1);
    CRun run;
    run.zelom.fuelbedFile = path;
    run.zelom.fuelbedBand = band;
    run.CreateFuelbedTheme();
    return 0;
}
