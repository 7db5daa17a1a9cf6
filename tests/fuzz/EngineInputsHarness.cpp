// The engine's inputs file, then the conditioning weather a run builds from it.

#include "FuzzSupport.h"

#include "engines/inputs/Conditioning.h"
#include "engines/inputs/Inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("run.input", data, size);
    quenlor::Inputs inputs;
    std::string detail;
    if (quenlor::ReadInputsFile(path, inputs, detail) != 0)
        return 0;
    if (inputs.hasConditioning) {
        quenlor::ConditioningWeather weather;
        quenlor::BuildConditioningWeather(inputs, weather, detail);
    }
    return 0;
}
