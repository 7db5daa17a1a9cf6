#pragma once
// The rules of two pages of the fire-growth run sheet: "Weather Stream and Burn Periods" (the
// stream, the start of fuel-moisture conditioning and the burn-period grid) and "Model Settings"
// (ignitions, barriers, the spread-rate adjustment file, resolutions, spotting, foliar moisture and
// the crown fire method). The windows bind their controls to these classes.

#include "Quenlor6/runsetup/MttPageRules.h"
#include "Quenlor6/runsetup/PageWindow.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/weather/BurnPeriod.h"
#include "platform/core/OleDateTime.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class CRun;

// What the fire-growth pages ask of their sheet; an empty entry does nothing.
struct VantrelSheetCalls {
    // The sheet's outputs-out-of-date flag set.
    std::function<void()> setOutputsOutOfDate;
    // The Launch button enabled or disabled by the sheet's ready test.
    std::function<void()> updateLaunch;
    // The Launch button shown (a page became active).
    std::function<void()> showLaunch;
};

// ---- Weather Stream and Burn Periods

inline constexpr const char* BpMustBeFixedText =
    "\nThis needs to be fixed before the file can be used in a run.";
inline constexpr const char* BpWxsFilter = "Weather Stream Files (*.wxs)|*.wxs|All Files (*.*)|*.*||";
inline constexpr const char* BpNoStreamText = "Must load a Weather Stream to set Burn Periods";
inline constexpr const char* BpRangeFormat =
    "Burn Periods must be between %02d/%02d/%02d:%02d00 and %02d/%02d/%02d:%02d00";
inline constexpr const char* BpStartAfterEndFormat =
    "Error, start time must preceed end time, burn period number %d";
inline constexpr const char* BpOutOfOrderFormat = "Error, burn period %d is earlier than burn period %d";
// A row whose month, day or hours form no time of the year (the check's own addition).
inline constexpr const char* BpInvalidFormat = "Error, burn period number %d is not a valid date and hour";

enum VantrelWxBpCommand : int {
    CmdOpenWxs = 33008,
    CmdEditWxs = 33009,
    CmdCreateWxs = 33032,
};

// One grid row: month, day, start hour and end hour as the cells hold them (typed text is kept).
using BpRow = std::array<std::string, 4>;
inline constexpr int BpColMonth = 0, BpColDay = 1, BpColStart = 2, BpColEnd = 3;

// The burn-period grid's layout, shared by every sheet while the program runs (never on disk).
struct BpGridLayout {
    std::vector<int> widths; // row heading, then each column
    int fontHeight = 0;
    bool saved = false;
};
BpGridLayout& GetBpGridLayout();

// A cell's text as a decimal integer; text that is not a number gives 0.
int ParseBpCell(const std::string& text);
BurnPeriod ParseBpRow(const BpRow& row);
BpRow FormatBpRow(const BurnPeriod& period);

// The periods' start and end on the calendar (year 2016, a December-to-January step going on
// into the next year; an end hour of 24 is the end of the day). False with the message of the
// first bad period; no periods fail without a message.
bool CheckBurnPeriods(const std::vector<BurnPeriod>& periods, std::string& message);

// The pickers' side of the page window.
class BpPageWindow : public PageWindow {
public:
    // The date picker's year, month and day and the time picker's hour and minute.
    virtual platform::OleDateTime ReadPickers() = 0;
    // The grid's row-heading width, column widths and font height.
    virtual void ReadGridLayout(BpGridLayout& layout) = 0;
};

class VantrelWxBpPageRules {
public:
    VantrelWxBpPageRules();

    void SetRun(CRun* runToEdit) { run = runToEdit; }
    void SetSheet(const VantrelSheetCalls* calls) { sheet = calls; }
    void AttachWindow(BpPageWindow* pageWindow) { window = pageWindow; }
    bool HasWindow() const { return window != nullptr; }

    // Page values.
    std::string weatherStreamFile;
    platform::OleDateTime conditioningStart;
    platform::OleDateTime streamFirst = platform::OleDateTime::MakeInvalid();
    platform::OleDateTime streamLast = platform::OleDateTime::MakeInvalid();
    std::vector<BpRow> rows;
    int currentRow = -1;

    // Control states the window shows.
    struct Enabling {
        bool burnControls = false; // Add, Delete and both pickers
        bool datePicker = false;   // the date picker within the stream's range
        platform::OleDateTime rangeFirst, rangeLast;
        bool rangeLimited = false;
        bool editWxs = false, createWxs = false;
    } enabling;
    std::string rangeText;

    bool IsChanged() const { return changed; }
    bool IsModified() const { return modified; }

    // OnInitDialog: values from the run, the stream read for its period.
    void InitPage();
    // Either picker changed.
    void OnConditioningChange();
    void OnAddBurnPeriod();
    void OnDeleteBurnPeriod();
    // A cell finished editing with text (a list pick is marked whatever the value).
    void OnCellEdited(int row, int col, const std::string& text, bool fromList);
    void OnCommand(int command);

    bool IsPageReady() const;
    void StoreToRun();
    // The grid's burn periods checked; false (message shown) when one is bad.
    bool CheckBurnPeriods();
    std::vector<BurnPeriod> GetBurnPeriods() const;
    // OK and Cancel: the grid's layout kept for the next sheet (nothing without a window).
    void SaveGridLayout();

    void RefreshEnabling();
    void RefreshRangeText();

private:
    void ExchangeOut() {
        if (window)
            window->ExchangeOut();
    }
    void TakePickers();
    void MarkChanged();
    void ApplyPickerRange(bool resetStart);
    void AdjustConditioningStart();
    void SetRows(const std::vector<BurnPeriod>& periods);
    void OpenWxs();
    void EditWxs();
    void CreateWxs();
    bool TakeEditedStream(const StreamEditorResult& result);

    CRun* run = nullptr;
    const VantrelSheetCalls* sheet = nullptr;
    BpPageWindow* window = nullptr;
    bool changed = false;
    bool modified = false;
};

// ---- Model Settings

inline constexpr const char* RosAdjustFilter =
    "Rate Of Spread Adjustment Files (*.adj)|*.adj|All Files (*.*)|*.*||";
inline constexpr const char* VantrelIgnitionsName = "Vantrel Ignitions";
inline constexpr const char* VantrelBarriersName = "Vantrel Barriers";

enum VantrelPageCommand : int {
    CmdOpenRosAdjust = 33023,
    CmdEditRosAdjust = 33024,
    CmdClearRosAdjust = 33025,
};

// Spin ranges of the page; c is the landscape's cell size in x.
struct VantrelSpinRanges {
    int resolutionMin, resolutionMax; // perimeter and distance resolution
    int timeStepMin, timeStepMax;     // minutes
    int spotDelayMin, spotDelayMax;   // minutes
    int spotDistanceMin, spotDistanceMax;
    int spotGridMin, spotGridMax;
    int foliarMin, foliarMax; // percent
    static VantrelSpinRanges ForCellSize(double cellSize);
};

class VantrelPageRules : public MttPageBase {
public:
    void SetSheetCalls(const VantrelSheetCalls* calls) { sheetCalls = calls; }

    int fillBarriers = 1;
    std::string ignitionFile, barrierFile, rosAdjustFile;
    int perimeterResolution = 30, distanceResolution = 30, timeStep = 30;
    double spotProbability = 0;
    int spotDelay = 0;
    int minimumSpotDistance = 30, spotGridResolution = 15;
    int acceleration = 1;
    int foliarMoisture = 100;
    int crownFireMethod = -1; // the list's selection, -1 none
    VantrelSpinRanges ranges = VantrelSpinRanges::ForCellSize(1.0);

    struct Enabling {
        bool loadCurrentShape = false, clearIgnition = false, clearBarrier = false;
        bool editRosAdjust = false, clearRosAdjust = false;
    } enabling;

    void InitPage(); // OnInitDialog
    void OnSetActive();
    bool IsPageReady() const;
    void StoreToRun();

    // A typed value or a check box: changed flag and modified state only.
    void OnLightChange();
    // A spin step (not the time step's edit), the foliar moisture or the crown fire method.
    void OnFullChange();
    void OnCommand(int command);
    void UpdateMenus();

private:
    void MarkChanged();
    void LoadFromRun();

    const VantrelSheetCalls* sheetCalls = nullptr;
};
