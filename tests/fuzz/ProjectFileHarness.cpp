// A project file and its data zip (one input, parted by a "\n--part--\n" line) opened as the
// program opens a project, then shown and saved again beside it.

#include "DocUse.h"

#include "Quenlor6/document/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const auto parts = fuzz::SplitParts(data, size, "\n--part--\n");
    const std::string project = fuzz::WriteFile("p.qnl", parts[0]);
    if (parts.size() > 1)
        fuzz::WriteFile("p.qzp", parts[1]);
    fuzz::Host host;
    CQNL4Doc doc(&host);
    if (!LoadProject(doc, project, nullptr))
        return 0;
    fuzz::RenderDocument(doc);
    SaveProject(doc, fuzz::Folder() + "/again.qnl", nullptr);
    return 0;
}
