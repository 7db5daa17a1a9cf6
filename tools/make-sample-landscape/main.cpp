// make-sample-landscape <output folder> [seed]
// Writes sample.lcp (+ .prj), sample.wxs and sample.fms; the same seed always gives the same files.

#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <output folder> [seed]\n", argv[0]);
        return 2;
    }
    int32_t seed = 1;
    if (argc == 3) {
        const char* end = argv[2] + std::strlen(argv[2]);
        const auto result = std::from_chars(argv[2], end, seed);
        if (result.ec != std::errc() || result.ptr != end) {
            std::fprintf(stderr, "make-sample-landscape: the seed must be a whole number: %s\n", argv[2]);
            return 2;
        }
    }
    GDALAllRegister();
    std::string error;
    const bool ok = sample::WriteSamples(argv[1], seed, error);
    GDALDestroyDriverManager();
    if (!ok) {
        std::fprintf(stderr, "make-sample-landscape: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
