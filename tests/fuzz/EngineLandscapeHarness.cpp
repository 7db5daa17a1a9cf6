// The engines' own landscape reader (.lcp, or GeoTIFF when the bytes start like one), then the
// cell look-ups and resampling a run makes.

#include "FuzzSupport.h"

#include "engines/inputs/Landscape.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const bool tiff = size >= 4 && (std::memcmp(data, "II*", 3) == 0 || std::memcmp(data, "MM\0*", 4) == 0);
    const std::string path = fuzz::WriteFile(tiff ? "land.tif" : "land.lcp", data, size);
    quenlor::Landscape landscape;
    if (!landscape.Open(path).empty() || !landscape.Loaded())
        return 0;
    for (int r = 0; r < landscape.rows; r += std::max(1, landscape.rows / 4))
        for (int c = 0; c < landscape.cols; c += std::max(1, landscape.cols / 4))
            landscape.Cell(r, c);
    landscape.ConvergenceAngle();
    landscape.Resample(landscape.cellWidth * 2);
    return 0;
}
