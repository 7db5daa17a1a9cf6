/*
 * Serves the file rows, stream questions and output marks of the run pages. An overlay command
 * enters at OverlayRowCommand, which opens a picked file, loads the drawn shapes or clears the
 * row, and then copies the page's file name to the run. These steps work on one theme slot of the
 * run, chosen by the which number. The run owns the theme and the map display is given a plain
 * pointer to it, so the two have to change together. The stream functions read the file anew on
 * each call and keep nothing in between.
 */
#include "Quenlor6/runsetup/PageKit.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/CFormat.h"

#include <memory>

namespace {

// Hands out the run's own pointer by reference, so what a caller stores or resets here changes the
// run. Number 2 and each number not listed share the treatment slot.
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
    // The display was given this same plain pointer, so it has to let go while the theme still
    // exists; the reset below ends its life. Without a link or a document there is no display to
    // tell.
    if (RunDocumentLink* link = GetRunDocumentLink(); link && run->document) {
        link->DeleteOverlayChildItem(*run->document, run->treeItem, slot.get());
        link->DeleteVectorTheme(*run->document, slot.get());
    }
    slot.reset();
}

OverlayOpenResult OpenRunOverlay(CRun* run, const std::string& path, const char* themeName, bool checkOverlap,
                                 int which) {
    if (!run)
        return OverlayOpenResult::Unreadable;
    // The old overlay goes before the new file is looked at, so a refused file leaves the slot
    // empty and does not bring the old theme back.
    DropRunOverlay(run, which);
    auto theme = std::make_unique<CVectorTheme>();
    const std::string projection = run->document ? run->document->Projection : std::string();
    const bool loaded = theme->LoadShapefile(path, projection, false) == 1;
    theme->Name = themeName;
    if (checkOverlap) {
        if (!loaded)
            return OverlayOpenResult::Unreadable;
        // A run without an analysis area counts as outside. On either refusal the new theme is
        // still held by the local pointer alone and is destroyed on return.
        const CQuenlor2WorkArea* area = run->analysisArea;
        if (!area || !theme->HasVertexInRect(area->West, area->East, area->South, area->North))
            return OverlayOpenResult::OutsideArea;
    }
    Owned<CVectorTheme>& slot = OverlaySlot(*run, which);
    // Ownership passes to the run before the display gets the pointer, the same one DropRunOverlay
    // later takes back.
    slot = Owned<CVectorTheme>(theme.release());
    if (RunDocumentLink* link = GetRunDocumentLink(); link && run->document)
        link->AddVectorThemeToDisplay(*run->document, slot.get());
    return OverlayOpenResult::Opened;
}

// path is written only when the result is true; a cancelled or failed save leaves the caller's
// string alone.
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
    request.companionExts = {"shx", "dbf"}; // written with the .shp, replaced with it
    const std::optional<std::string> chosen = platform::GetUi().SaveFile(request);
    if (!chosen)
        return false;
    std::string failure;
    if (!GetRunSetupHooks().saveShapes || !GetRunSetupHooks().saveShapes(*doc, *chosen, &failure)) {
        platform::GetUi().Message(failure.empty() ? std::string(IgnitionShapefileText)
                                                  : IgnitionShapefileText + ("\n" + failure));
        return false;
    }
    // The name comes from the document and not from the user's answer, so this relies on the save
    // having recorded the file there.
    path = doc->ShapesFile;
    return true;
}

// True means that the row's file was replaced, not that an overlay is shown: a refused file also
// returns true, with the name emptied.
bool OpenOverlayRow(CRun* run, std::string& file, const char* themeName, int which, const char* overlapText) {
    const std::optional<std::string> path = AskOpenFile(ShapefileFilter);
    if (!path)
        return false;
    file = *path;
    const OverlayOpenResult result = OpenRunOverlay(run, *path, themeName, true, which);
    if (result != OverlayOpenResult::Opened) {
        // OpenRunOverlay has already dropped the previous overlay, so the row cannot go back to
        // its earlier name.
        file.clear();
        const bool barriers = which == OverlayMttBarriers || which == OverlayVantrelBarriers;
        // A file that is not read says so: it is no statement about where its shapes lie.
        if (result == OverlayOpenResult::Unreadable)
            platform::GetUi().Message((barriers ? BarrierUnreadableText : IgnitionUnreadableText) + *path);
        else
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

bool OverlayRowCommand(int command, CRun* run, std::string& file, std::string* runFile, const char* themeName,
                       int which) {
    switch (command) {
    case CmdOpenIgnitionFile:
    case CmdOpenBarrierFile: {
        const bool barriers = which == OverlayMttBarriers || which == OverlayVantrelBarriers;
        if (!OpenOverlayRow(run, file, themeName, which, barriers ? BarrierOverlapText : IgnitionOverlapText))
            return false;
        break;
    }
    case CmdLoadCurrentShape:
        if (!LoadCurrentShapeRow(run, file, themeName, which))
            return false;
        break;
    default:
        file.clear();
        DropRunOverlay(run, which);
        break;
    }
    // Reached after a refused file too. file is empty then, so the run forgets its old name along
    // with the old overlay.
    if (runFile)
        *runFile = file;
    return true;
}

bool ReadStreamPeriod(const std::string& path, platform::OleDateTime& first, platform::OleDateTime& last,
                      std::string& message) {
    WxStream stream;
    stream.Read(path);
    return stream.GetPeriod(first, last, message);
}

bool TakeStreamPeriod(const std::string& path, platform::OleDateTime& first, platform::OleDateTime& last,
                      std::string& message) {
    // Locals keep a failed read from touching the caller's period; InitPage passes its own members
    // here.
    platform::OleDateTime streamFirst, streamLast;
    if (!ReadStreamPeriod(path, streamFirst, streamLast, message))
        return false;
    first = streamFirst;
    last = streamLast;
    return true;
}

bool AcceptOpenedStream(const std::string& path, bool emptyAsks, platform::OleDateTime& first,
                        platform::OleDateTime& last) {
    WxStream stream;
    stream.Read(path);
    std::string message;
    // A file that did not open whole is asked about even without records: it names why.
    const bool damaged = !stream.openFailure.empty() || stream.HasReadProblems();
    // The question needs a failed period and one more reason. An empty, undamaged file passes
    // without it when emptyAsks is false and is asked about when it is true. Closing the question
    // with anything but Yes refuses the file.
    if (!stream.GetPeriod(first, last, message) && (emptyAsks || !stream.records.empty() || damaged) &&
        platform::GetUi().Message(message + StreamMustBeFixedText + "\n\nLoad WXS file anyway?", "Quenlor6",
                                  platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return false;
    if (!stream.elevationFound)
        platform::GetUi().Message("Warning!: No elevation field in WXS file.");
    return true;
}

std::optional<StreamEditorResult> EditNewStream(CRun* run, bool burnMode) {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    if (!hooks.editWeatherStream || !hooks.askRecordDates)
        return std::nullopt;
    const std::optional<RecordDates> dates = hooks.askRecordDates();
    if (!dates)
        return std::nullopt;
    StreamEditorRequest request = StreamEditorRequest::ForNewStream(*dates);
    request.run = run;
    request.burnMode = burnMode;
    return hooks.editWeatherStream(request);
}

void MarkOutputsOutOfDate(CRun& run) {
    run.basicOutputsCurrent = false;
    run.mttOutputsCurrent = false;
    run.tomOpportunitiesCurrent = false;
    run.tomOutputsCurrent = false;
}

// Pane 0 is left to the caller. hasOutputs is looked at first: selected 3, no outputs and
// outOfDate true give "3 outputs selected" and "No existing outputs".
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
