// A shapefile (.shp, .shx and .dbf in one input, parted by a marker) opened as a vector theme and
// as a wind-vector theme through the program's commands, drawn, and saved as project data.

#include "DocUse.h"

#include "Quenlor6/commands/OverlayCommands.h"
#include "Quenlor6/themes/VectorTheme.h"

namespace {
constexpr std::string_view Marker = "\n--part--\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const auto parts = fuzz::SplitParts(data, size, Marker);
    const char* names[] = {"shapes.shp", "shapes.shx", "shapes.dbf", "shapes.prj"};
    for (size_t i = 0; i < parts.size() && i < 4; ++i)
        fuzz::WriteFile(names[i], parts[i]);
    const std::string path = fuzz::Folder() + "/shapes.shp";
    fuzz::Host host;
    CQNL4Doc doc(&host);
    doc.CreateAnalysisArea(10000, 10000, 0, 0, "fuzz");
    if (AddVectorThemeFiles(doc, {path}) == 1) {
        doc.VectorThemes.back()->SaveBinary(fuzz::Folder() + "/again.qvt");
        doc.VectorThemes.back()->LineStyle = 1; // dashed, the slowest drawing
    }
    AddWindVectorThemeFile(doc, path);
    fuzz::RenderDocument(doc);
    return 0;
}
