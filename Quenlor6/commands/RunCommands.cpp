/*
 * Carries out the run, analysis-area and landscape commands: each handler checks its
 * preconditions, changes the document and then refreshes what shows it, and the deletions ask the
 * user first. New and copied runs both end in AddRunToActiveArea, which puts the run into the
 * active area's list and opens its sheet. Dialogs are reached through optional hooks, so an unset
 * hook means that step is skipped without a message. Run texts go to disk through WriteWholeFile;
 * those made for viewing are also recorded in one process-wide, mutex-guarded list that removes
 * the files on request or at normal exit.
 */
#include "Quenlor6/commands/RunCommands.h"

#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RunInputThemes.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/CFormat.h"
#include "platform/core/MemFile.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

using platform::Format;
using platform::GetUi;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

void ShowRunSheet(CRun& run) {
    if (const auto& show = GetDocDialogHooks().ShowRunSheet)
        show(run);
}

void ShowTreeItem(CQNL4Doc& document, TreeItemHandle item, bool select) {
    if (!item)
        return;
    if (const auto& show = GetDocDialogHooks().ShowTreeItem)
        show(document, item, select);
}

void DeleteTreeItem(CQNL4Doc& document, TreeItemHandle item) {
    // Both a missing tree view and a null item are normal here, so a deletion also works with no
    // tree on screen.
    if (TreeViewHost* tree = document.GetTreeView(); tree && item)
        tree->DeleteItem(item);
}

// The run lands in the active area: views, modified flag, tree item, sheet.
} // namespace

void AddRunToActiveArea(CQNL4Doc& document, CRun* run, bool selectItem) {
    // From here on the area's list holds the pointer, so the caller must not free the run. An
    // active area is required: OnNewRun and OnCopyRun test for one before they make a run.
    document.ActiveArea->Runs.push_back(run);
    document.UpdateAllViews(HintListsChanged);
    document.SetModifiedFlag(true);
    // The item is read only after the views were updated. A copied run arrives with a null item,
    // so nothing is shown for it unless the update has given it one.
    ShowTreeItem(document, run->treeItem, selectItem);
    ShowRunSheet(*run);
}

namespace {

// Files written for the desktop's viewer, removed when the program ends.
class RunTextFileList {
public:
    // Runs when the static list in RunTextFiles is destroyed at normal exit; after an abort the
    // files stay on disk.
    ~RunTextFileList() { RemoveAll(); }
    void Add(const std::string& path) {
        std::lock_guard<std::mutex> hold(mutex);
        files.push_back(path);
    }
    // The lock is held over both the removal and the clearing, so a path added by another thread
    // in between cannot be forgotten without its file being removed. Clearing makes a second call,
    // such as the destructor's after RemoveRunTextFiles, find nothing to do.
    void RemoveAll() {
        std::lock_guard<std::mutex> hold(mutex);
        for (const std::string& file : files)
            platform::RemoveFile(file);
        files.clear();
    }
    // Returns a copy made under the lock; the caller can walk it while other threads add files.
    std::vector<std::string> Files() {
        std::lock_guard<std::mutex> hold(mutex);
        return files;
    }

private:
    std::mutex mutex;
    std::vector<std::string> files;
};

RunTextFileList& RunTextFiles() {
    static RunTextFileList list;
    return list;
}

bool WriteWholeFile(const std::string& path, const platform::MemFile& text, std::string& error) {
    // Beside the old file first, so a failed or cut-short save leaves the old text.
    platform::CrlfWriter writer;
    if (!writer.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit)) {
        error = writer.FailureReason();
        return false;
    }
    // An empty text skips the write but still goes through Commit, so it succeeds or fails by the
    // same test as a full one.
    const size_t length = static_cast<size_t>(text.GetLength());
    if (length > 0)
        writer.WriteBytes(text.GetData(), length);
    if (!writer.Commit()) {
        error = writer.FailureReason();
        return false;
    }
    return true;
}

void ShowFileError(const std::string& path, const std::string& error) {
    GetUi().Message(Format("%s could not be written.\n%s", path.c_str(), error.c_str()), "Quenlor6",
                    MsgButtons::Ok, MsgIcon::Error);
}

} // namespace

// New runs -----------------------------------------------------------------------------------

void ApplyNewRunDefaults(CQNL4Doc& document, CRun& run, NewRunKind kind) {
    run.document = &document;
    run.analysisArea = document.ActiveArea;
    switch (kind) {
    // A Basic run keeps the name and the run-type flags its constructor gave it; only the wind
    // resolution comes from the document.
    case NewRunKind::Basic:
        run.inputs.griddedWindResolution = document.GetDefaultWindGridResolution();
        break;
    case NewRunKind::FireGrowth: {
        run.isVantrelRun = true;
        run.isSpatialZelomRun = false;
        run.name = "New Vantrel Run";
        run.inputs.useWeatherStream = true;
        run.inputs.griddedWindResolution = document.GetDefaultWindGridResolution();
        run.inputs.diurnalAirTemperature = 0.0;
        run.inputs.diurnalCloudCover = 0.0;
        run.vantrel.timeStep = 60.0;
        // The landscape's cell size; 1 without a landscape.
        double cellSize = 1.0, cellHeight = 1.0;
        document.FindLandscapeCellSize(cellSize, cellHeight);
        // The perimeter resolution never goes below 60, while the other distances follow the cell.
        // A cell of 30 gives perimeter 60, distance 30, spot distance 30 and spot grid 15; a cell
        // of 90 gives 90, 90, 90 and 45.
        run.vantrel.perimeterResolution = std::max(cellSize, 60.0);
        run.vantrel.distanceResolution = cellSize;
        run.vantrel.minimumSpotDistance = cellSize;
        run.vantrel.spotGridResolution = cellSize * 0.5;
        break;
    }
    // Unlike the other two kinds, this one leaves the gridded wind resolution as the constructor
    // set it.
    case NewRunKind::FireEffects:
        run.isSpatialZelomRun = true;
        run.name = "New SpatialZelom Run";
        break;
    }
}

CRun* OnNewRun(CQNL4Doc& document, NewRunKind kind) {
    if (!document.ActiveArea)
        return nullptr;
    auto* run = new CRun;
    // The defaults must be in place before the run is added, because adding it refreshes the views
    // and opens the sheet on these values.
    ApplyNewRunDefaults(document, *run, kind);
    AddRunToActiveArea(document, run, false);
    return run;
}

void OnRunProperties(CRun& run) {
    ShowRunSheet(run);
}

CRun* OnCopyRun(CQNL4Doc& document, const CRun& source) {
    if (!document.ActiveArea)
        return nullptr;
    std::unique_ptr<CRun> copy = CRun::MakeCopy(source);
    // The active area, whichever area holds the source.
    copy->document = &document;
    copy->analysisArea = document.ActiveArea;
    // Tree handles identify the source's entries. A copy that kept them would have its deletion
    // remove the source's entry from the tree instead of its own.
    copy->treeItem = nullptr;
    copy->idealLandscapeTreeItem = nullptr;
    // Done after the copy has its document and area, and while the unique_ptr still owns it, so an
    // exception here frees the half-built copy. Only then is it released to the area's list.
    BuildCopiedRunInputThemes(document, source, *copy);
    CRun* run = copy.release();
    AddRunToActiveArea(document, run, true);
    return run;
}

// Deleting -----------------------------------------------------------------------------------

bool OnDeleteRun(CQNL4Doc& document, CQuenlor2WorkArea& area, CRun* run, TreeItemHandle item,
                 const std::string& itemText) {
    // The null test comes first, so no question appears when there is nothing to delete.
    if (!run || !AskYesNo(Format("Delete Run '%s'?", itemText.c_str())))
        return false;
    HostWaitCursor wait(document.GetHost());
    area.DeleteRun(run);
    DeleteTreeItem(document, item);
    document.UpdateAllViews(HintListsChanged);
    document.RebuildProjectWindows();
    document.RebuildLegendWindow();
    document.SetModifiedFlag(true);
    return true;
}

bool OnDeleteAllRuns(CQNL4Doc& document, CQuenlor2WorkArea& area) {
    if (area.Runs.empty())
        return false;
    if (!AskYesNo(Format("Delete all Runs for Analysis Area: '%s'?", area.Name.c_str())))
        return false;
    HostWaitCursor wait(document.GetHost());
    // The loop walks a copy, because deleting a run changes the area's own list and would
    // invalidate iterators into it.
    const std::vector<CRun*> runs = area.Runs;
    for (CRun* run : runs) {
        // Taken before DeleteRun, after which the run must no longer be read.
        TreeItemHandle item = run->treeItem;
        area.DeleteRun(run);
        DeleteTreeItem(document, item);
    }
    document.UpdateAllViews(HintListsChanged);
    document.RebuildProjectWindows();
    document.SetModifiedFlag(true);
    return true;
}

bool OnDeleteAnalysisArea(CQNL4Doc& document, CQuenlor2WorkArea* area, TreeItemHandle item,
                          const std::string& itemText) {
    if (!area || document.AnalysisAreas.empty())
        return false;
    // The first area in the list is the default one. It has to survive, since it is what the
    // document falls back to when the active area is deleted.
    if (area == document.AnalysisAreas.front()) {
        GetUi().Message("Can not delete the default Analysis Area.");
        return false;
    }
    if (area == document.ActiveArea) {
        // Stays so when the answer is No.
        document.ActiveArea = document.AnalysisAreas.front();
        document.ShowFuelModelTheme();
    }
    if (!AskYesNo(Format("Delete Analysis Area '%s'?", itemText.c_str())))
        return false;
    HostWaitCursor wait(document.GetHost());
    // History entries of the area, the area with its runs, views, modified flag, legend window.
    document.DeleteAnalysisArea(area);
    DeleteTreeItem(document, item);
    document.UpdateAllViews(HintListsChanged);
    document.RebuildProjectWindows();
    document.SetModifiedFlag(true);
    return true;
}

// Properties ---------------------------------------------------------------------------------

void OnProjectProperties(CQNL4Doc& document) {
    if (const auto& show = GetDocDialogHooks().ShowProjectProperties)
        show(document, nullptr);
}

void OnAreaProperties(CQNL4Doc& document) {
    if (const auto& show = GetDocDialogHooks().ShowProjectProperties)
        show(document, document.ActiveArea);
}

// Run texts ----------------------------------------------------------------------------------

bool OnSaveRunText(CQNL4Doc& document, const platform::MemFile& text) {
    HostWaitCursor wait(document.GetHost());
    platform::FileRequest request;
    // The text's file path serves as its title here, compared without regard to case. A run log is
    // offered as txt first and any other text as csv first; the bytes written are the same either
    // way.
    if (strcasecmp(text.GetFilePath().c_str(), "Run Log") == 0) {
        request.defaultExt = "txt";
        request.filter = "Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|CSV and Text Files "
                         "(*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*||";
    } else {
        request.defaultExt = "csv";
        request.filter = "CSV Files (*.csv)|*.csv|Text Files (*.txt)|*.txt|CSV and Text Files "
                         "(*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*||";
    }
    // A log or table saved over a file the user has must be their choice.
    request.overwritePrompt = true;
    const std::optional<std::string> path = GetUi().SaveFile(request);
    if (!path)
        return false;
    std::string error;
    if (!WriteWholeFile(*path, text, error)) {
        ShowFileError(*path, error);
        return false;
    }
    return true;
}

std::string OnOpenRunText(CQNL4Doc& document, const platform::MemFile& text, const std::string& folder) {
    HostWaitCursor wait(document.GetHost());
    // The name is ours, not the title's: a title may hold characters no file name can, or
    // name a file already there.
    const std::string path = platform::ReserveUniqueFile(folder, "RunText-", ".txt");
    if (path.empty()) {
        GetUi().Message(Format("A file could not be created in %s.", folder.c_str()), "Quenlor6",
                        MsgButtons::Ok, MsgIcon::Error);
        return {};
    }
    std::string error;
    // The reserved file already exists under its unique name, so a failed write has to remove it;
    // it is not yet in the list that would do so later.
    if (!WriteWholeFile(path, text, error)) {
        platform::RemoveFile(path);
        ShowFileError(path, error);
        return {};
    }
    // Recorded before the viewer is started, so the file is removed at exit whether or not
    // anything could open it. The path is returned in both cases, because the file itself was
    // written.
    RunTextFiles().Add(path);
    if (GetUi().ShellOpen(path))
        return path;
    // Nothing on the desktop opens it (a fresh machine): the program shows it itself.
    if (const auto& viewer = RunTextViewer())
        viewer(text.GetFilePath(), path);
    else
        GetUi().Message("The system could not open\n" + path +
                            "\nNo application is set up to open it, or it could not be started.",
                        "Quenlor6", MsgButtons::Ok, MsgIcon::Warning);
    return path;
}

// Returns a reference so that the application can install its viewer by assignment. The function
// object starts out empty, which OnOpenRunText tests before calling it.
std::function<void(const std::string& title, const std::string& path)>& RunTextViewer() {
    static std::function<void(const std::string&, const std::string&)> viewer;
    return viewer;
}

std::string OnOpenRunText(CQNL4Doc& document, const platform::MemFile& text) {
    return OnOpenRunText(document, text, GetThemeTempFolder());
}

void RemoveRunTextFiles() {
    RunTextFiles().RemoveAll();
}

std::vector<std::string> GetRunTextFiles() {
    return RunTextFiles().Files();
}

// Landscape ----------------------------------------------------------------------------------

void OnEditLandscape(CQNL4Doc& document) {
    if (!document.LandscapeLoaded)
        return;
    if (const auto& edit = GetDocDialogHooks().EditLandscape)
        edit(document);
}

void ReplaceLandscapeEditRules(CQNL4Doc& document, const std::vector<LcpRule*>& edited) {
    // Copied first: the editor may have been given the document's own list.
    std::vector<LcpRule*> copies = CQNL4Doc::CopyLandscapeEditRules(edited);
    // The old rules are freed only once the copies exist; the list then holds dangling pointers
    // until the next statement replaces it, so nothing may read it in between.
    CQNL4Doc::FreeLandscapeEditRules(document.EditRules);
    document.EditRules = std::move(copies);
}

void OnLandscapeProperties(CQNL4Doc& document) {
    if (!document.LandscapeLoaded)
        return;
    const auto& hooks = GetDocDialogHooks();
    if (!hooks.BuildLandscape)
        return;
    const std::optional<std::string> built = hooks.BuildLandscape(document);
    // No value and an empty path both end the command here. Only a path that is not empty is
    // passed on, and only when the opening hook is set.
    if (built && !built->empty() && hooks.OpenLandscapeInNewDocument)
        hooks.OpenLandscapeInNewDocument(*built);
}
