#pragma once
// What the output collections of the run kinds share: where the fire-behaviour layers come from,
// the run logs' time stamp and moisture lines, and how a log reaches the run.

#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class MemFile;
}

// The fire-behaviour layers an engine hands over and the grid each lies on.
struct FireBehaviourLayers {
    std::function<const float*(int slot)> layer; // null when the engine has none
    double west = 0, south = 0, cellWidth = 1, cellHeight = 1;
    int rows = 0, columns = 0;
    // Slots 22 and 23 lie on the wind grid.
    int windRows = 0, windColumns = 0;
    double windCellSize = 0, windWest = 0, windSouth = 0;
    // A missing layer is reported ("Error retrieving Quenlor output layer %s") or dropped silently.
    bool reportMissing = true;
};

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string RunLogTimeText();
// A file's whole content (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);
// The run log's lines of the fuel moistures: their file, then the weather stream or the weather and
// wind files that condition them (none when the fuels are not conditioned).
std::string MoistureInputsLogLines(const CRunInputs& inputs);
// Hands a made overlay to the run and the document's draw order on the UI thread, replacing the
// run's earlier one (takeOut takes that one off the map).
template <class T>
void HandOverOverlay(UPDialogThreadData& data, CRun& run, Owned<T>& slot, std::unique_ptr<T> made,
                     void (RunDocumentLink::*add)(CQNL4Doc&, T*),
                     void (RunDocumentLink::*takeOut)(CQNL4Doc&, T*)) {
    data.OnUiThread([&] {
        RunDocumentLink* link = GetRunDocumentLink();
        if (slot && link && run.document) {
            link->DeleteOverlayChildItem(*run.document, run.treeItem, slot.get());
            (link->*takeOut)(*run.document, slot.get());
        }
        slot = Owned<T>(made.release());
        if (link && run.document)
            (link->*add)(*run.document, slot.get());
    });
}

// Adds a log to the run's logs on the UI thread; a cancelled run keeps its outputs but not its logs.
void KeepRunLog(UPDialogThreadData& data, std::vector<std::unique_ptr<platform::MemFile>>& logs,
                std::unique_ptr<platform::MemFile> log);
