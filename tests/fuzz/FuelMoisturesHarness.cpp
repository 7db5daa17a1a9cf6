// Fuel moistures (.fms): the run set-up's check and the editor's.

#include "FuzzSupport.h"

#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/weather/InputFileValidators.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("moistures.fms", data, size);
    CheckFmsFile(path);
    ValidateFmsLines(SplitEditorText(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
