#pragma once
// The document's run, analysis-area and landscape commands: new runs of the three kinds with their
// defaults, copying and deleting runs, deleting areas, the run texts, the property dialogs and
// the landscape editor and builder. Each handler takes what the tree item or menu gives it; the
// command table binds them.

#include "Quenlor6/document/DocumentHost.h"

#include <functional>
#include <string>
#include <vector>

class CQNL4Doc;
class CQuenlor2WorkArea;
class CRun;
class LcpRule;
namespace platform {
class MemFile;
}

enum class NewRunKind {
    Basic,       // 32779: basic fire behaviour, with the travel-time and treatment pages
    FireGrowth,  // 32964
    FireEffects, // 33040
};

// The settings the document gives a new run of the kind (the run's constructor set the rest).
void ApplyNewRunDefaults(CQNL4Doc& document, CRun& run, NewRunKind kind);

// Commands 32779, 32964, 33040: a run in the active area, its sheet shown. Null without an area.
CRun* OnNewRun(CQNL4Doc& document, NewRunKind kind);
// Appends a run to the active area: views refreshed, document modified, tree item shown, the
// run's sheet opened.
void AddRunToActiveArea(CQNL4Doc& document, CRun* run, bool selectItem);

// Command 32808.
void OnRunProperties(CRun& run);

// Command 32956: the copy lands in the active area, with every input and setting and no output.
CRun* OnCopyRun(CQNL4Doc& document, const CRun& source);

// Command 32807: asks "Delete Run '%s'?" with the item's text. True when the run was deleted.
bool OnDeleteRun(CQNL4Doc& document, CQuenlor2WorkArea& area, CRun* run, TreeItemHandle item,
                 const std::string& itemText);

// Command 32805: every run of the area after one question; nothing is asked without runs.
bool OnDeleteAllRuns(CQNL4Doc& document, CQuenlor2WorkArea& area);

// Command 32801. The default area is refused with a message. Deleting the active area makes the
// default area active and the Fuel Model theme visible before the question, whatever the answer.
bool OnDeleteAnalysisArea(CQNL4Doc& document, CQuenlor2WorkArea* area, TreeItemHandle item,
                          const std::string& itemText);

// Commands 32798 (project, area null) and 32803 (the active area).
void OnProjectProperties(CQNL4Doc& document);
void OnAreaProperties(CQNL4Doc& document);

// Command 104: writes the whole text to a file the user chooses. False on Cancel or failure.
bool OnSaveRunText(CQNL4Doc& document, const platform::MemFile& text);

// Command 105: writes the text to a new uniquely named file of the folder and opens it with the
// desktop's viewer. The file is removed when the program ends (RemoveRunTextFiles), never while
// a viewer may still be reading it. Returns the file, empty on failure (after a message).
std::string OnOpenRunText(CQNL4Doc& document, const platform::MemFile& text, const std::string& folder);
// The same in the storage folder the themes use.
std::string OnOpenRunText(CQNL4Doc& document, const platform::MemFile& text);
// Where OnOpenRunText shows a text the desktop cannot open: the program's own read-only viewer,
// installed by the application. Unset, the user is told the desktop could not open the file.
std::function<void(const std::string& title, const std::string& path)>& RunTextViewer();
// Removes every file OnOpenRunText wrote; also done when the process exits normally.
void RemoveRunTextFiles();
std::vector<std::string> GetRunTextFiles();

// Command 32967: the landscape editor. Command 32896: the landscape builder; a built landscape
// opens in a new project, this one does not change.
void OnEditLandscape(CQNL4Doc& document);
// The landscape editor's OK: the document's rules are deleted and become deep copies of the
// editor's, in its order. The editor keeps and deletes its own.
void ReplaceLandscapeEditRules(CQNL4Doc& document, const std::vector<LcpRule*>& edited);
void OnLandscapeProperties(CQNL4Doc& document);
