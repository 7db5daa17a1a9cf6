#pragma once
// The rules of two pages of the fire-growth run sheet: "Weather Stream and Burn Periods" (the
// stream, the start of fuel-moisture conditioning and the burn-period grid) and "Model Settings"
// (ignitions, barriers, the spread-rate adjustment file, resolutions, spotting, foliar moisture and
// the crown fire method). The windows bind their controls to these classes.

#include "Quenlor6/runsetup/MttPageRules.h"
#include "Quenlor6/runsetup/PageWindow.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/VantrelRunSheetRules.h"
#include "Quenlor6/weather/BurnPeriod.h"
#include "platform/core/OleDateTime.h"

#include <array>
#include <string>
#include <vector>

class CRun;

// ---- Weather Stream and Burn Periods

inline constexpr const char* BpMustBeFixedText = StreamMustBeFixedText;
inline constexpr const char* BpWxsFilter = WxsFilter;
inline constexpr const char* BpNoStreamText = "Must load a Weather Stream to set Burn Periods";
// A stream is loaded but its period does not read; the reader's first line follows.
inline constexpr const char* BpStreamUnusableText = "Must fix the Weather Stream to set Burn Periods: ";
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

// The pickers and the grid of the page window.
class BpPageWindow {
public:
    virtual ~BpPageWindow() = default;
    // The date picker's year, month and day and the time picker's hour and minute.
    virtual platform::OleDateTime ReadPickers() = 0;
    // The grid's row-heading width, column widths and font height.
    virtual void ReadGridLayout(BpGridLayout& layout) = 0;
};

class VantrelWxBpPageRules : public VantrelSheetPageRules {
public:
    VantrelWxBpPageRules();

    // Page values.
    std::string weatherStreamFile;
    platform::OleDateTime conditioningStart;
    platform::OleDateTime streamFirst = platform::OleDateTime::MakeInvalid();
    platform::OleDateTime streamLast = platform::OleDateTime::MakeInvalid();
    // Why the loaded stream's period does not read; empty when it does.
    std::string streamProblem;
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

    // OnInitDialog: values from the run, the stream read for its period.
    void LoadFromRun() override;
    void StoreToRun() override;
    bool IsPageReady() override;
    // Apply and Launch: the burn-period check (on the run's periods while the page was never
    // shown); an empty grid is left to the ready test.
    bool CheckBeforeStore() override;
    std::string GetWeatherStreamFile() const override;
    platform::OleDateTime GetConditioningStart() const override;
    // OK and Cancel: the grid's layout kept for the next sheet (nothing without a window).
    void SaveGridLayout() override;

    // Either picker changed.
    void OnConditioningChange();
    void OnAddBurnPeriod();
    void OnDeleteBurnPeriod();
    // A cell finished editing with text (a list pick is marked whatever the value).
    void OnCellEdited(int row, int col, const std::string& text, bool fromList);
    void OnCommand(int command);

    std::vector<BurnPeriod> GetBurnPeriods() const;

    void RefreshEnabling();
    void RefreshRangeText();

private:
    // The page's window seen as its pickers and grid.
    BpPageWindow* Window() const { return dynamic_cast<BpPageWindow*>(window); }
    void TakePickers();
    void ApplyPickerRange(bool resetStart);
    void AdjustConditioningStart();
    void SetRows(const std::vector<BurnPeriod>& periods);
    void OpenWxs();
    void EditWxs();
    void CreateWxs();
    bool TakeEditedStream(const StreamEditorResult& result);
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

class VantrelPageRules : public VantrelSheetPageRules {
public:
    int fillBarriers = 1;
    std::string ignitionFile, barrierFile, rosAdjustFile;
    // The engine takes these with decimals: they are held, shown and stored as given, never cut
    // to the arrows' whole steps.
    double perimeterResolution = 30, distanceResolution = 30, timeStep = 30;
    double spotProbability = 0;
    int spotDelay = 0; // whole minutes
    double minimumSpotDistance = 30, spotGridResolution = 15;
    int acceleration = 1;
    double foliarMoisture = 100;
    int crownFireMethod = -1; // the list's selection, -1 none
    VantrelSpinRanges ranges = VantrelSpinRanges::ForCellSize(1.0);

    struct Enabling {
        bool loadCurrentShape = false, clearIgnition = false, clearBarrier = false;
        bool editRosAdjust = false, clearRosAdjust = false;
    } enabling;

    // OnInitDialog: the spin ranges from the landscape, the values from the run.
    void LoadFromRun() override;
    // Leaves the run's output-state flags alone.
    void StoreToRun() override;
    bool IsPageReady() override;
    void OnSetActive() override;

    // A typed value or a check box: changed flag and modified state only.
    void OnLightChange() { MarkLight(); }
    // A spin step (not the distance resolution's), the foliar moisture or the crown fire method.
    void OnFullChange() { MarkChanged(); }
    void OnCommand(int command);
    void UpdateMenus();

private:
    void LoadValues();
};
