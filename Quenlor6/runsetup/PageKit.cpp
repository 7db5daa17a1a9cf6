#include "Quenlor6/runsetup/PageKit.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runsetup/MttPageRules.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/CFormat.h"

#include <memory>

namespace {

Owned<CVectorTheme>& OverlaySlot(CRun& run, int which) {
    switch (which) {
    case 0:
        return run.mttIgnitionsTheme;
    case 1:
        return run.mttBarriersTheme;
    case 3:
        return run.vantrelIgnitionsTheme;
    case 4:
        return run.vantrelBarriersTheme;
    default:
        return run.treatIgnitionsTheme;
    }
}

} // namespace

platform::FileRequest OpenRequest(const char* filter, const char* extension, const std::string& current) {
    platform::FileRequest request;
    request.filter = filter;
    request.defaultExt = extension;
    request.initialPath = current;
    return request;
}

std::optional<std::string> AskOpenFile(const char* filter) {
    platform::FileRequest request;
    request.filter = filter;
    request.overwritePrompt = false;
    return platform::GetUi().OpenFile(request);
}

bool CanLoadRunCurrentShape(const CRun* run) {
    return run && run->document && run->document->ShapeCount > 0 && GetRunSetupHooks().saveShapes;
}

void DropRunOverlay(CRun* run, int which) {
    if (!run)
        return;
    Owned<CVectorTheme>& slot = OverlaySlot(*run, which);
    if (!slot)
        return;
    if (RunDocumentLink* link = GetRunDocumentLink(); link && run->document) {
        link->DeleteOverlayChildItem(*run->document, run->treeItem, slot.get());
        link->DeleteVectorTheme(*run->document, slot.get());
    }
    slot.reset();
}

bool OpenRunOverlay(CRun* run, const std::string& path, const char* themeName, bool checkOverlap, int which) {
    if (!run)
        return false;
    DropRunOverlay(run, which);
    auto theme = std::make_unique<CVectorTheme>();
    const std::string projection = run->document ? run->document->Projection : std::string();
    const bool loaded = theme->LoadShapefile(path, projection, false) == 1;
    theme->Name = themeName;
    if (checkOverlap) {
        const CQuenlor2WorkArea* area = run->analysisArea;
        if (!loaded || !area || !theme->HasVertexInRect(area->West, area->East, area->South, area->North))
            return false;
    }
    Owned<CVectorTheme>& slot = OverlaySlot(*run, which);
    slot = Owned<CVectorTheme>(theme.release());
    if (RunDocumentLink* link = GetRunDocumentLink(); link && run->document)
        link->AddVectorThemeToDisplay(*run->document, slot.get());
    return true;
}

bool SaveRunCurrentShape(CRun* run, std::string& path) {
    CQNL4Doc* doc = run ? run->document : nullptr;
    if (!doc)
        return false;
    if (!doc->ShapesFile.empty() && doc->ShapesFileCurrent) {
        path = doc->ShapesFile;
        return true;
    }
    platform::FileRequest request;
    request.defaultExt = "shp";
    request.filter = "Shapefiles (*.shp)|*.shp||";
    const std::optional<std::string> chosen = platform::GetUi().SaveFile(request);
    if (!chosen)
        return false;
    if (!GetRunSetupHooks().saveShapes || !GetRunSetupHooks().saveShapes(*doc, *chosen)) {
        platform::GetUi().Message(IgnitionShapefileText);
        return false;
    }
    path = doc->ShapesFile;
    return true;
}

bool OpenOverlayRow(CRun* run, std::string& file, const char* themeName, int which, const char* overlapText) {
    const std::optional<std::string> path = AskOpenFile(ShapefileFilter);
    if (!path)
        return false;
    file = *path;
    if (!OpenRunOverlay(run, *path, themeName, true, which)) {
        file.clear();
        platform::GetUi().Message(overlapText);
    }
    return true;
}

bool LoadCurrentShapeRow(CRun* run, std::string& file, const char* themeName, int which) {
    std::string path;
    if (!SaveRunCurrentShape(run, path))
        return false;
    file = path;
    OpenRunOverlay(run, path, themeName, false, which);
    return true;
}

void MarkOutputsOutOfDate(CRun& run) {
    run.basicOutputsCurrent = false;
    run.mttOutputsCurrent = false;
    run.tomOpportunitiesCurrent = false;
    run.tomOutputsCurrent = false;
}

void SetOutputsStatus(std::array<std::string, 3>& status, int selected, bool hasOutputs, bool outOfDate) {
    status[1] = selected == 0 ? std::string("No outputs selected")
                              : platform::Format("%d outputs selected", selected);
    if (!hasOutputs)
        status[2] = "No existing outputs";
    else if (outOfDate)
        status[2] = "Existing outputs out of date";
    else
        status[2] = "Existing outputs up to date";
}
