#pragma once
// What the run sheets' pages share, so that a row type or a rule is made once: the open-file
// question of a file row, the overlay rows (ignitions, barriers) with their map overlays, and the
// status panes of the selected and existing outputs.

#include "Quenlor6/runsetup/PageWindow.h"
#include "platform/core/OleDateTime.h"
#include "platform/core/Ui.h"

#include <array>
#include <optional>
#include <string>

class CRun;
struct StreamEditorResult;

// The sheet's Launch button as its rules last set it.
struct LaunchButtonState {
    bool exists = false; // the button has a window
    std::string text = "Launch";
    bool enabled = false;
    bool shown = false;
};

// The parts of a fire-growth or fire-effects launch that are not rules. The sheet's window gives
// the real ones.
class EngineLaunchSteps {
public:
    virtual ~EngineLaunchSteps() = default;
    // Wait cursor on, the sheet's window disabled.
    virtual void BeginLaunch(CRun& run) = 0;
    // Outputs cleared, a new engine, the progress dialog until both run threads have ended, the
    // engine deleted.
    virtual void RunLaunch(CRun& run) = 0;
    // The sheet's window enabled, the cursor back.
    virtual void EndLaunch(CRun& run) = 0;
};

// What the rules of every sheet page hold: the sheet, the run edited, the page's window once it is
// built, whether the page changed what the run's outputs come from (changed) and whether it holds
// edits the run has not taken yet (modified).
template <class Sheet> class SheetPageRules {
public:
    virtual ~SheetPageRules() = default;
    void SetSheet(Sheet* sheetRules) { sheet = sheetRules; }
    void SetRun(CRun* runToEdit) { run = runToEdit; }
    CRun* GetRun() const { return run; }
    void AttachWindow(PageWindow* pageWindow) { window = pageWindow; }
    bool HasWindow() const { return window != nullptr; }
    bool IsChanged() const { return changed; }
    bool IsModified() const { return modified; }
    void SetModified(bool value) { modified = value; }
    // Controls into the page's values; true without a window.
    bool TakeData() { return window ? window->ExchangeIn() : true; }

protected:
    // Page values into the controls.
    void ExchangeOut() {
        if (window)
            window->ExchangeOut();
    }
    // Neither changed nor modified, as after a load or a store.
    void ClearMarks() {
        changed = false;
        modified = false;
    }
    // What the page now holds shown, as loaded.
    void ShowLoaded() {
        ExchangeOut();
        ClearMarks();
    }

    Sheet* sheet = nullptr;
    CRun* run = nullptr;
    PageWindow* window = nullptr;
    bool changed = false;
    bool modified = false;
};

// The question of a file row opened from its current file.
platform::FileRequest OpenRequest(const char* filter, const char* extension, const std::string& current);
// The question of a file row with no current file: the filter, no overwrite prompt.
std::optional<std::string> AskOpenFile(const char* filter);

// The run's ignition and barrier overlays. which: 0 and 1 the travel-time ignitions and
// barriers, 2 the treatment ignitions, 3 and 4 the fire-growth ignitions and barriers.
enum RunOverlay : int {
    OverlayMttIgnitions,
    OverlayMttBarriers,
    OverlayTreatIgnitions,
    OverlayVantrelIgnitions,
    OverlayVantrelBarriers
};
enum class OverlayOpenResult { Opened, Unreadable, OutsideArea };
// Replaces the run's overlay by the shapefile at path. With checkOverlap nothing is kept when the
// file cannot be read as a shapefile or has no vertex in the analysis area.
OverlayOpenResult OpenRunOverlay(CRun* run, const std::string& path, const char* themeName, bool checkOverlap,
                                 int which);
void DropRunOverlay(CRun* run, int which);
// "&Load Current Shape" needs drawn shapes and a way to save them.
bool CanLoadRunCurrentShape(const CRun* run);
// The drawn shapes as a shapefile: the one the document remembers, else one the user names.
bool SaveRunCurrentShape(CRun* run, std::string& path);

inline constexpr const char* IgnitionOverlapText = "Error: Ignition file does not overlap Analysis Area";
inline constexpr const char* BarrierOverlapText = "Error: Barrier file does not overlap Analysis Area";
// A file that is no readable shapefile (a GeoJSON file, say), with its name after the text.
inline constexpr const char* IgnitionUnreadableText = "Error: Unable to read Ignition file as a shapefile: ";
inline constexpr const char* BarrierUnreadableText = "Error: Unable to read Barrier file as a shapefile: ";
inline constexpr const char* IgnitionShapefileText = "Error: Unable to create ignition shapefile.";
inline constexpr const char* ShapefileFilter = "Arcview Shapefiles (*.shp)|*.shp||";

// Menu commands of the overlay rows' menu buttons.
enum OverlayRowCommandId : int {
    CmdOpenIgnitionFile = 33018,
    CmdLoadCurrentShape = 33019,
    CmdClearIgnitionFile = 33020,
    CmdOpenBarrierFile = 33021,
    CmdClearBarrierFile = 33022,
};

// An overlay row's Open: the shapefile the user picks becomes the row's file and the run's overlay;
// one with no vertex in the analysis area is dropped with `overlapText`. False when the user
// cancelled.
bool OpenOverlayRow(CRun* run, std::string& file, const char* themeName, int which, const char* overlapText);
// "&Load Current Shape" into an overlay row, shown without the overlap check; false when no shape
// was saved.
bool LoadCurrentShapeRow(CRun* run, std::string& file, const char* themeName, int which);
// An overlay row's Open, Load Current Shape or Clear on the page's file and the run's (null
// without a run): the run keeps the file its overlay shows, whatever button closes the sheet.
// False when nothing was taken.
bool OverlayRowCommand(int command, CRun* run, std::string& file, std::string* runFile, const char* themeName,
                       int which);

inline constexpr const char* WxsFilter = "Weather Stream Files (*.wxs)|*.wxs|All Files (*.*)|*.*||";
inline constexpr const char* StreamMustBeFixedText =
    "\nThis needs to be fixed before the file can be used in a run.";

// The first and last record time of a weather stream file; false with the reader's message.
bool ReadStreamPeriod(const std::string& path, platform::OleDateTime& first, platform::OleDateTime& last,
                      std::string& message);
// The same, read into first and last only when it reads.
bool TakeStreamPeriod(const std::string& path, platform::OleDateTime& first, platform::OleDateTime& last,
                      std::string& message);
// "Open WXS File...": the stream file the user picked, read for its period. One whose period does
// not read is taken only after the user's Yes (one without records without asking, unless
// emptyAsks); one without elevations is warned of. False after No.
bool AcceptOpenedStream(const std::string& path, bool emptyAsks, platform::OleDateTime& first,
                        platform::OleDateTime& last);

// "Create WXS File...": the record dates asked, then the stream editor on a new stream for the run
// (burnMode: with burn periods); nothing without the editor or after Cancel.
std::optional<StreamEditorResult> EditNewStream(CRun* run, bool burnMode);

// A page changed what the run's outputs were computed from: none of them is current any more.
void MarkOutputsOutOfDate(CRun& run);

// Panes 1 and 2 of a run sheet's status: the outputs selected, and whether the run's existing
// outputs follow the pages.
void SetOutputsStatus(std::array<std::string, 3>& status, int selected, bool hasOutputs, bool outOfDate);
