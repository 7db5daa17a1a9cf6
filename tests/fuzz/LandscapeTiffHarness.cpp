/*
 * Hands each input to the shared landscape routine as land.tif.
 */
#include "LandscapeHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::OpenLandscape("land.tif", data, size);
}
