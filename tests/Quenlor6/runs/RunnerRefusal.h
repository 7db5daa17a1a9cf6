#pragma once
// What the runners say of an inputs file, as Import Run's tests compare it with what the import names.

#include "engines/quenlor/Quenlor.h"
#include "engines/vantrel/Vantrel.h"

#include <gtest/gtest.h>

#include <string>

namespace launchtest {

// The runner's refusal of the inputs file at path over the landscape, empty when it loads.
inline std::string RunnerRefusal(const std::string& landscape, const std::string& path, bool isGrowth) {
    if (isGrowth) {
        CVantrel engine;
        EXPECT_NE(engine.SetLandscapeFile(landscape.c_str()), 0);
        const int rc = engine.LoadVantrelInputs(path.c_str());
        return rc == VANTREL_OK ? std::string() : std::string(engine.CommandFileError(rc));
    }
    CQuenlor engine;
    EXPECT_EQ(engine.SetLandscapeFile(landscape.c_str()), QUENLOR_OK);
    const int rc = engine.CommandFileLoad(path.c_str());
    return rc == QUENLOR_OK ? std::string() : std::string(engine.CommandFileError(rc));
}

} // namespace launchtest
