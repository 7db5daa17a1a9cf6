// A daily weather file (.wtr): the run set-up's check, the editor's check, and the temperature
// the gridded-wind options read from it.

#include "FuzzSupport.h"

#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runsetup/ZephyrionRules.h"
#include "Quenlor6/weather/InputFileValidators.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("daily.wtr", data, size);
    platform::OleDateTime start, end;
    const FileCheckResult result = CheckWtrFile(path, start, end, 2012);
    ValidateWtrLines(SplitEditorText(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (result)
        TemperatureAt(path, end);
    return 0;
}
