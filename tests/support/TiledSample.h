#pragma once
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace sampletest {

// The sample landscape repeated over size x size cells, so every layer has its usual values.
inline sample::Landscape TiledSample(int size) {
    const sample::Landscape tile = sample::BuildLandscape(1);
    sample::Landscape big = tile;
    big.columns = size;
    big.rows = size;
    for (int b = 0; b < sample::BandCount; ++b) {
        big.bands[b].resize(static_cast<size_t>(size) * size);
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c)
                big.bands[b][static_cast<size_t>(r) * size + c] = tile.At(b, r % tile.rows, c % tile.columns);
    }
    return big;
}

// The tiled sample written to `path` and loaded into the document (the program's or a stand-in
// with its LoadLandscape); false, said on stderr, when either fails.
template <class Document> bool LoadTiledSample(Document& doc, const std::string& path, int size) {
    std::string error;
    if (!sample::WriteLandscape(TiledSample(size), path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (doc.LoadLandscape(path) != 0) {
        std::fprintf(stderr, "cannot load the landscape\n");
        return false;
    }
    return true;
}

} // namespace sampletest
