// make-sample-landscape <output folder> [seed]
// Writes the sample landscape and its companions (SampleLandscape.h); the same seed always gives the
// same files.

#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gdal_priv.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const auto usage = [&](FILE* to) { std::fprintf(to, "usage: %s <output folder> [seed]\n", argv[0]); };
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        usage(stderr);
        return 2;
    }
    // Any other option is a mistake, never the name of a folder to make.
    if (argv[1][0] == '-') {
        std::fprintf(stderr, "make-sample-landscape: unknown option %s\n", argv[1]);
        usage(stderr);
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
