// A run log or engine inputs file imported as a run: its settings, the weather and moisture files it
// embeds written out beside it, and what the box before the sheet names.

#include "FuzzSupport.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("imported.txt", data, size);
    ImportFileLines lines;
    if (!lines.Read(path))
        return 0;
    CRun run;
    const int kind = ReadImportSettings(lines, path, run);
    ImportFileNotes(lines, std::string(reinterpret_cast<const char*>(data), size), kind);
    return 0;
}
