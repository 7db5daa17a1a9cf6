// Custom fuel models (.fmd): the run set-up's check, the editor's, and the engines' reader.

#include "FuzzSupport.h"

#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/weather/InputFileValidators.h"
#include "engines/firescience/FmdFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("models.fmd", data, size);
    CheckFmdFile(path);
    ValidateFmdLines(SplitEditorText(std::string_view(reinterpret_cast<const char*>(data), size)));
    firescience::ReadFmdFile(path);
    return 0;
}
