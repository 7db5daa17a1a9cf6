/*
 * Turns an import file into a run of the active area. The header line is checked first, then the
 * settings are read into a run still owned here, the lines passed over are reported, and the run's
 * input themes are built from the paths just read. Only then is the run handed to
 * AddRunToActiveArea, so a failure before that leaves the document without a new run.
 */
#include "Quenlor6/commands/RunImport.h"

#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "engines/inputs/KeywordText.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <memory>
#include <vector>

namespace {

// An ignition or barrier shapefile as an overlay of the run: kept only when a vertex lies in the
// area; a file that does not load is reported and its path cleared.
void ImportOverlay(CQNL4Doc& document, std::string& path, const char* name, const char* errorFormat,
                   Owned<CVectorTheme>& slot) {
    if (path.empty())
        return;
    auto theme = std::make_unique<CVectorTheme>();
    // Only a failed load clears the path. A shapefile that loads but has no vertex in the area, or
    // meets no active area, is dropped as an overlay while the run keeps its path.
    if (!theme->LoadShapefile(path, document.Projection, true)) {
        platform::GetUi().Message(platform::Format(errorFormat, path.c_str()));
        path.clear();
        return;
    }
    theme->Name = name;
    const CQuenlor2WorkArea* area = document.ActiveArea;
    if (!area || !theme->HasVertexInRect(area->West, area->East, area->South, area->North))
        return;
    auto* item = new CVectorThemeItem;
    // The draw-order item only points at the theme; the run's slot becomes its owner below. Both
    // name the same object, so the item must not outlive the slot's theme.
    item->VectorTheme = theme.get();
    document.DrawOrder.push_back(item);
    slot.reset(theme.release());
}

void ImportThemes(CQNL4Doc& document, CRun& run, int kind) {
    // The run's flags are tested before the kind, so kind 7 matters only for a run that is neither
    // of the two flagged types. Such a run gets the travel-time overlays as well as the treatment
    // ones.
    if (run.isVantrelRun) {
        ImportOverlay(document, run.vantrel.ignitionFile, "Vantrel Ignitions",
                      "Error creating Vantrel ignition from %s\n", run.vantrelIgnitionsTheme);
        ImportOverlay(document, run.vantrel.barrierFile, "Vantrel Barriers",
                      "Error creating Vantrel barriers from %s\n", run.vantrelBarriersTheme);
        return;
    }
    if (run.isSpatialZelomRun) {
        run.CreateFireEffectsInputThemes();
        return;
    }
    ImportOverlay(document, run.mtt.ignitionFile, "Minimum Travel Time Ignitions",
                  "Error creating Minimum Travel Time ignition from %s\n", run.mttIgnitionsTheme);
    ImportOverlay(document, run.mtt.barrierFile, "Minimum Travel Time Barriers",
                  "Error creating Minimum Travel Time barriers from %s\n", run.mttBarriersTheme);
    if (kind == 7) {
        if (!run.treat.idealLandscapeFile.empty())
            run.CreateLandscapeThemes();
        ImportOverlay(document, run.treat.ignitionFile, "TOM Ignitions",
                      "Error creating TOM Ignitions from %s\n", run.treatIgnitionsTheme);
    }
}

} // namespace

CRun* ImportRunFromFile(CQNL4Doc& document, const std::string& path) {
    if (!document.ActiveArea)
        return nullptr;
    ImportFileLines file;
    if (!file.Read(path)) {
        platform::GetUi().Message(platform::Format("Error opening %s as input", path.c_str()));
        return nullptr;
    }
    if (ImportFileKind(file.FirstLine()) < 0) {
        platform::GetUi().Message(
            platform::Format("Error: Unrecognized header line in import file:\n%s", path.c_str()));
        return nullptr;
    }
    auto run = std::make_unique<CRun>();
    // Document and area are set before the settings and themes are read, so those steps already
    // find the run attached to its place.
    run->document = &document;
    run->analysisArea = document.ActiveArea;
    const int kind = ReadImportSettings(file, path, *run);
    // Lines the import passes over, and values it does not take, are named before the sheet opens, as
    // the engines name them; the import goes on. A box holds the first of many.
    std::string text;
    // The file is read a second time as plain text for the notes. If that fails, the notes are
    // left out and the import still goes on.
    if (quenlor::text::ReadTextFile(path, text)) {
        constexpr size_t Shown = 20;
        const std::vector<std::string> notes = ImportFileNotes(file, text, kind);
        std::string lines;
        for (size_t i = 0; i < notes.size() && i < Shown; ++i)
            lines += "\n" + notes[i];
        // With 25 notes the box lists 20 and ends with "... and 5 lines more."; with 20 or fewer
        // this line is absent.
        if (notes.size() > Shown)
            lines += platform::Format("\n... and %zu lines more.", notes.size() - Shown);
        if (!lines.empty())
            platform::GetUi().Message(path + ":" + lines);
    }
    ImportThemes(document, *run, kind);
    CRun* added = run.release();
    AddRunToActiveArea(document, added, false);
    return added;
}

void OnImportRun(CQNL4Doc& document) {
    platform::FileRequest request;
    request.title = "Import Run";
    request.filter =
        "Quenlor Run Logs (*.txt)|*.txt|KORVA input files (*.input)|*.input|All Files (*.*)|*.*||";
    const auto path = platform::GetUi().OpenFile(request);
    if (path)
        ImportRunFromFile(document, *path);
}
