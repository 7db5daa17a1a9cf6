// Spread-rate adjustments (.adj): the editor's check.

#include "FuzzSupport.h"

#include "Quenlor6/weather/InputFileValidators.h"

// The input has no closing zero, so the view takes its length from size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    ValidateAdjLines(SplitEditorText(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
