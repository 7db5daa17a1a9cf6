/*
 * Moves values between a run and two pages of its setup sheet, and answers what the user does
 * there. LoadFromRun copies the run into page fields, edits and commands change those fields, and
 * StoreToRun writes them back. On the weather page the stream's period drives the rest: reading a
 * file sets it, ApplyPickerRange derives the picker limits, and enabling and range text follow
 * from both. Grid cells stay text until ParseBpRow turns them into burn periods, which
 * CheckBurnPeriods can test. Some file commands on the model page write to the run and its map at
 * once, ahead of a store.
 */
#include "Quenlor6/runsetup/VantrelPageRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/weather/WxStream.h"
#include "engines/inputs/GrowthSettings.h"
#include "engines/inputs/Inputs.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using platform::OleDateTime;
using platform::OleDateTimeSpan;

namespace {

// The year burn periods are placed in: a leap year, so 29 February exists.
constexpr int BurnPeriodYear = 2016;

// A null run, or a run without a document, has no views to redraw and is skipped.
void RefreshViews(CRun* run) {
    if (run && run->document)
        run->document->UpdateAllViews(0);
}

} // namespace

// The layout is a function-local static, built on the first call; callers share one object, so a
// change through the reference is seen by the next sheet.
BpGridLayout& GetBpGridLayout() {
    static BpGridLayout layout;
    return layout;
}

// strtol skips leading blanks and stops at the first character that is no digit: "7x" gives 7,
// "x7" and an empty cell give 0. An empty hour cell therefore reads as hour 0.
int ParseBpCell(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would turn a good
    // number into 0.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // Where long has 32 bits ERANGE catches a number that is too large; where it has 64 bits the
    // INT32 limits do, before the cast can cut it.
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<int>(value);
}

BurnPeriod ParseBpRow(const BpRow& row) {
    return {ParseBpCell(row[BpColMonth]), ParseBpCell(row[BpColDay]), ParseBpCell(row[BpColStart]),
            ParseBpCell(row[BpColEnd])};
}

// The array order must match BpColMonth to BpColEnd (0 to 3), because ParseBpRow picks the cells
// by those indexes.
BpRow FormatBpRow(const BurnPeriod& p) {
    return {std::to_string(p.month), std::to_string(p.day), std::to_string(p.startHour),
            std::to_string(p.endHour)};
}

// Compares each period with the one just before it and stops at the first that fails. An empty
// list returns false with an empty message, so a caller that shows the message must sort that case
// out first.
bool CheckBurnPeriods(const std::vector<BurnPeriod>& periods, std::string& message) {
    message.clear();
    if (periods.empty())
        return false;
    // The year only serves to compare dates. For 12/31 hours 0-24 followed by 1/1 hours 0-24, the
    // second is placed in 2017 and starts exactly where the first ends; in one fixed year it would
    // count as out of order.
    int year = BurnPeriodYear;
    OleDateTime previousStart, previousEnd;
    for (size_t i = 0; i < periods.size(); ++i) {
        const BurnPeriod& p = periods[i];
        const int number = static_cast<int>(i) + 1;
        // A run over the new year goes on into the next year.
        if (i > 0 && periods[i - 1].month == 12 && p.month == 1)
            ++year;
        const OleDateTime start(year, p.month, p.day, p.startHour, 0, 0);
        // Hour 24 is the end of the day, not a time of its own.
        const OleDateTime day(year, p.month, p.day, 0, 0, 0);
        // 6/30 with end hour 24 becomes 7/1 at 0:00. The day is tested before the span is added,
        // so a bad date gives an invalid end and is reported below.
        const OleDateTime end = p.endHour != 24 ? OleDateTime(year, p.month, p.day, p.endHour, 0, 0)
                                : day.IsValid() ? day + OleDateTimeSpan(1.0)
                                                : OleDateTime::MakeInvalid();
        // Without this a month of -1 reached the engine.
        if (!start.IsValid() || !end.IsValid()) {
            message = platform::Format(BpInvalidFormat, number);
            return false;
        }
        // Start and end share one date, so a period cannot cross midnight: 20 to 6 is refused
        // here, and so is an empty one such as 8 to 8.
        if (!(start < end) || start == end) {
            message = platform::Format(BpStartAfterEndFormat, number);
            return false;
        }
        // Touching periods pass, since an end equal to the next start is not later than it. 7/1
        // hours 8-20 followed by 7/1 hours 18-22 overlap and fail, and the message names both by
        // their one-based numbers.
        if (i > 0 && (previousStart > start || previousEnd > start)) {
            message = platform::Format(BpOutOfOrderFormat, number, number - 1);
            return false;
        }
        previousStart = start;
        previousEnd = end;
    }
    return true;
}

// ---- Weather Stream and Burn Periods

VantrelWxBpPageRules::VantrelWxBpPageRules() {
    // The current time is cut to the full hour, so 14:37 gives 14:00. A run or a stream replaces
    // this default later.
    const OleDateTime now = OleDateTime::GetCurrentTime();
    conditioningStart = OleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), 0, 0);
}

// Replaces the whole grid and selects the first row; -1 stands for no selection when there are no
// periods.
void VantrelWxBpPageRules::SetRows(const std::vector<BurnPeriod>& periods) {
    rows.clear();
    for (const BurnPeriod& p : periods)
        rows.push_back(FormatBpRow(p));
    currentRow = rows.empty() ? -1 : 0;
}

// The stream's period is read first because ApplyPickerRange, AdjustConditioningStart and both
// refreshes derive their results from it. Without a run the grid is emptied but the other page
// values stay.
void VantrelWxBpPageRules::LoadFromRun() {
    rows.clear();
    currentRow = -1;
    if (run) {
        weatherStreamFile = run->inputs.weatherStreamFile;
        conditioningStart = run->inputs.conditioningStart;
        streamProblem.clear();
        if (!weatherStreamFile.empty()) {
            // The user is told at once, and the same text is kept so that RefreshRangeText can go
            // on showing its first line. The burn periods are still loaded, so the grid is not
            // lost with a bad stream.
            if (std::string message; !TakeStreamPeriod(weatherStreamFile, streamFirst, streamLast, message)) {
                platform::GetUi().Message(message + BpMustBeFixedText);
                streamProblem = message;
            }
            // Periods belong to the stream they were set on.
            SetRows(run->vantrel.burnPeriods);
        }
    }
    // With false the run's stored start is kept unless it is invalid or holds a time only.
    ApplyPickerRange(false);
    AdjustConditioningStart();
    RefreshEnabling();
    RefreshRangeText();
    ShowLoaded();
}

// Reads enabling.rangeLimited, which ApplyPickerRange sets, so the limits must be settled before
// this runs. The date picker needs more than Add and Delete do: the stream's first time must also
// lie before its last.
void VantrelWxBpPageRules::RefreshEnabling() {
    enabling.burnControls = !weatherStreamFile.empty() && streamFirst.IsValid() && streamLast.IsValid();
    enabling.datePicker = enabling.burnControls && enabling.rangeLimited;
    const RunSetupHooks& hooks = GetRunSetupHooks();
    enabling.editWxs = static_cast<bool>(hooks.editWeatherStream) && !weatherStreamFile.empty();
    enabling.createWxs =
        static_cast<bool>(hooks.editWeatherStream) && static_cast<bool>(hooks.askRecordDates);
}

// The lower end shown is the conditioning start, not the stream's first time, so the text must be
// refreshed whenever that start changes. A known stream problem takes precedence over the plain
// "no stream" text.
void VantrelWxBpPageRules::RefreshRangeText() {
    const OleDateTime& s = conditioningStart;
    const OleDateTime& e = streamLast;
    if (!weatherStreamFile.empty() && !streamProblem.empty())
        rangeText = BpStreamUnusableText + streamProblem.substr(0, streamProblem.find('\n'));
    else if (!s.IsValid() || !e.IsValid())
        rangeText = BpNoStreamText;
    else
        rangeText = platform::Format(BpRangeFormat, s.GetMonth(), s.GetDay(), s.GetYear(), s.GetHour(),
                                     e.GetMonth(), e.GetDay(), e.GetYear(), e.GetHour());
}

// Sets the date picker's limits from the stream and repairs the start where needed. With
// resetStart the start is replaced in both branches; without it, a usable start is left alone.
void VantrelWxBpPageRules::ApplyPickerRange(bool resetStart) {
    if (streamFirst.IsValid() && streamLast.IsValid() && streamFirst < streamLast) {
        enabling.rangeLimited = true;
        enabling.rangeFirst = streamFirst;
        enabling.rangeLast = streamLast;
        // A start of no stream (the time-only value an unusable one left) takes the stream's.
        if (resetStart || !conditioningStart.IsValid() || IsTimeOnlyDate(conditioningStart))
            conditioningStart = streamFirst;
    } else {
        enabling.rangeLimited = false;
        // With no usable period the start keeps just a time of day, the current full hour.
        // IsTimeOnlyDate recognises that value later, and it gives way to the stream's first time
        // once a readable stream is loaded.
        if (resetStart) {
            OleDateTime timeOnly;
            timeOnly.SetTime(OleDateTime::GetCurrentTime().GetHour(), 0, 0);
            conditioningStart = timeOnly;
        }
    }
    RefreshEnabling();
}

// Raises a start that falls on the stream's first day but before its first time. With a stream
// from 10:00, a start at 8:00 that day becomes 10:00; with one from 10:30, a start at 10:15
// becomes 10:30. Starts on other days are not changed here.
void VantrelWxBpPageRules::AdjustConditioningStart() {
    OleDateTime& s = conditioningStart;
    if (streamFirst.IsValid() && streamLast.IsValid() && s.IsValid() &&
        s.GetDayOfYear() == streamFirst.GetDayOfYear()) {
        if (s.GetHour() < streamFirst.GetHour())
            s = OleDateTime(s.GetYear(), s.GetMonth(), s.GetDay(), streamFirst.GetHour(), 0, 0);
        else if (s.GetHour() == streamFirst.GetHour() && s.GetMinute() < streamFirst.GetMinute())
            s = OleDateTime(s.GetYear(), s.GetMonth(), s.GetDay(), s.GetHour(), streamFirst.GetMinute(), 0);
        ExchangeOut();
    }
    RefreshRangeText();
}

void VantrelWxBpPageRules::TakePickers() {
    if (BpPageWindow* pickers = Window())
        conditioningStart = pickers->ReadPickers();
}

// The pickers are read before MarkChanged, because that asks the sheet whether it is ready and the
// answer depends on the conditioning start.
void VantrelWxBpPageRules::OnConditioningChange() {
    TakePickers();
    RefreshRangeText();
    MarkChanged();
}

// Continues the current row by one day with the same hours and inserts the result below it: 6/30
// hours 8-20 is followed by 7/1 hours 8-20. The first row of an empty grid takes the date of the
// conditioning start, or 1/1 when that is invalid, with hours 0-24.
void VantrelWxBpPageRules::OnAddBurnPeriod() {
    int month = 1, day = 1, startHour = 0, endHour = 24;
    if (conditioningStart.IsValid()) {
        month = conditioningStart.GetMonth();
        day = conditioningStart.GetDay();
    }
    size_t at = rows.size();
    if (!rows.empty()) {
        // Without a usable selection the last row is continued, so the new one goes to the end.
        const size_t current =
            currentRow >= 0 && currentRow < static_cast<int>(rows.size()) ? currentRow : rows.size() - 1;
        const BurnPeriod p = ParseBpRow(rows[current]);
        // The leap year lets 2/28 go on to 2/29, and 12/31 goes on to 1/1, a step CheckBurnPeriods
        // accepts as a new year.
        const OleDateTime date(BurnPeriodYear, p.month, p.day, 0, 0, 0);
        if (date.IsValid()) {
            const OleDateTime next = date + OleDateTimeSpan(1.0);
            month = next.GetMonth();
            day = next.GetDay();
        } else {
            // A date that cannot be continued gives -1 for month and day, so CheckBurnPeriods
            // rejects the new row instead of a made-up day passing unnoticed.
            month = day = -1;
        }
        startHour = p.startHour;
        endHour = p.endHour;
        at = current + 1;
    }
    rows.insert(rows.begin() + static_cast<long>(at), FormatBpRow({month, day, startHour, endHour}));
    currentRow = static_cast<int>(at);
    ExchangeOut();
    MarkChanged();
}

void VantrelWxBpPageRules::OnDeleteBurnPeriod() {
    if (currentRow < 0 || currentRow >= static_cast<int>(rows.size()))
        return;
    rows.erase(rows.begin() + currentRow);
    // The index stays, so the row that followed becomes current. Deleting the last of three rows
    // moves it from 2 to 1, and deleting a sole row leaves -1.
    currentRow = std::min(currentRow, static_cast<int>(rows.size()) - 1);
    ExchangeOut();
    MarkChanged();
}

void VantrelWxBpPageRules::OnCellEdited(int row, int col, const std::string& text, bool fromList) {
    if (row < 0 || row >= static_cast<int>(rows.size()) || col < 0 || col > BpColEnd)
        return;
    std::string& cell = rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
    // The old number is read before the text is overwritten. Typing "08" over "8" keeps the new
    // text but does not mark the page, because both parse to 8.
    const int before = ParseBpCell(cell);
    cell = text;
    if (fromList || ParseBpCell(text) != before)
        MarkChanged();
}

std::vector<BurnPeriod> VantrelWxBpPageRules::GetBurnPeriods() const {
    std::vector<BurnPeriod> periods;
    for (const BpRow& row : rows)
        periods.push_back(ParseBpRow(row));
    return periods;
}

// Asks for a row but not whether the rows form valid dates; CheckBeforeStore answers that.
bool VantrelWxBpPageRules::IsPageReady() {
    // The page's own period, not the one the last Apply stored.
    return !rows.empty() && GetConditioningStart().IsValid() && streamLast.IsValid();
}

void VantrelWxBpPageRules::StoreToRun() {
    if (!run)
        return;
    TakePickers();
    CRunInputs& in = run->inputs;
    in.weatherStreamFile = weatherStreamFile;
    // The page has no control for the end of conditioning: it is the stream's last time, or an
    // invalid date when the stream has none.
    in.conditioningEnd = streamLast.IsValid() ? streamLast : OleDateTime::MakeInvalid();
    in.conditioningStart = conditioningStart;
    in.useWeatherStream = true;
    run->vantrel.burnPeriods = GetBurnPeriods();
    FinishStore();
    RefreshRangeText();
}

bool VantrelWxBpPageRules::CheckBeforeStore() {
    const std::vector<BurnPeriod> periods = HasWindow() ? GetBurnPeriods()
                                            : run       ? run->vantrel.burnPeriods
                                                        : std::vector<BurnPeriod>();
    // CheckBurnPeriods would fail an empty list without a message, and the user would see an empty
    // box.
    if (periods.empty())
        return true;
    std::string message;
    if (::CheckBurnPeriods(periods, message))
        return true;
    platform::GetUi().Message(message);
    return false;
}

// A page not yet shown answers with the run's stream and period.
std::string VantrelWxBpPageRules::GetWeatherStreamFile() const {
    return HasWindow() ? weatherStreamFile : run ? run->inputs.weatherStreamFile : std::string();
}

OleDateTime VantrelWxBpPageRules::GetConditioningStart() const {
    if (HasWindow())
        return conditioningStart;
    return run ? run->inputs.conditioningStart : VantrelSheetPageRules::GetConditioningStart();
}

void VantrelWxBpPageRules::SaveGridLayout() {
    BpPageWindow* grid = Window();
    if (!grid)
        return;
    BpGridLayout& layout = GetBpGridLayout();
    grid->ReadGridLayout(layout);
    // Marks the shared layout as read from a real grid, which tells it apart from the initial
    // empty one.
    layout.saved = true;
}

void VantrelWxBpPageRules::OnCommand(int command) {
    switch (command) {
    case CmdOpenWxs:
        OpenWxs();
        break;
    case CmdEditWxs:
        EditWxs();
        break;
    case CmdCreateWxs:
        CreateWxs();
        break;
    default:
        break;
    }
}

// Takes over a stream file chosen by the user, then opens it in the editor. The pickers are read
// first so that a start just picked is in the page values before ExchangeOut runs, also when the
// dialog is cancelled.
void VantrelWxBpPageRules::OpenWxs() {
    TakePickers();
    platform::FileRequest request;
    request.filter = BpWxsFilter;
    request.defaultExt = "wxs";
    request.initialPath = weatherStreamFile;
    request.overwritePrompt = false;
    const std::optional<std::string> path = platform::GetUi().OpenFile(request);
    if (!path) {
        ExchangeOut();
        RefreshEnabling();
        RefreshRangeText();
        return;
    }
    // The period goes into locals first, so a file that is not accepted leaves the page's stream
    // and period as they were.
    OleDateTime first, last;
    if (!AcceptOpenedStream(*path, false, first, last))
        return;
    weatherStreamFile = *path;
    streamFirst = first;
    streamLast = last;
    // Taken after "anyway": why its period does not read stays on the page (empty when it reads).
    OleDateTime readFirst, readLast;
    ReadStreamPeriod(*path, readFirst, readLast, streamProblem);
    conditioningStart = first;
    ApplyPickerRange(true);
    AdjustConditioningStart();
    MarkChanged();
    RefreshEnabling();
    RefreshRangeText();
    ExchangeOut();
    // EditWxs builds its request from the page fields, so the new file, period and start must all
    // be in place by now.
    EditWxs();
}

// Takes over an editor's result. One that is not ok, has no path or is not valid changes nothing,
// and the file name and rows are replaced only after the period has been read.
bool VantrelWxBpPageRules::TakeEditedStream(const StreamEditorResult& result) {
    if (!result.ok || result.filePath.empty() || !result.valid)
        return false;
    std::string message;
    if (!TakeStreamPeriod(result.filePath, streamFirst, streamLast, message)) {
        platform::GetUi().Message(message + BpMustBeFixedText);
        return false;
    }
    weatherStreamFile = result.filePath;
    streamProblem.clear();
    ApplyPickerRange(false);
    // The editor's start unless it is no time of the stream.
    if (result.conditioningStart.IsValid() && !IsTimeOnlyDate(result.conditioningStart))
        conditioningStart = result.conditioningStart;
    // The editor's periods replace the whole grid, so rows must be sent along in the request to
    // come back.
    SetRows(result.burnPeriods);
    RefreshRangeText();
    ExchangeOut();
    MarkChanged();
    return true;
}

void VantrelWxBpPageRules::EditWxs() {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    if (hooks.editWeatherStream) {
        TakePickers();
        // Without the stream's period the page holds no time of it: the editor takes the stream's.
        StreamEditorRequest request(
            IsTimeOnlyDate(conditioningStart) ? OleDateTime::MakeInvalid() : conditioningStart, streamLast);
        request.filePath = weatherStreamFile;
        request.run = run;
        request.burnMode = true;
        // The grid's present rows are sent, not the run's, so edits not yet applied reach the
        // editor.
        request.burnPeriods = GetBurnPeriods();
        TakeEditedStream(hooks.editWeatherStream(request));
    }
    ExchangeOut();
    RefreshEnabling();
    RefreshRangeText();
}

void VantrelWxBpPageRules::CreateWxs() {
    const std::optional<StreamEditorResult> result = EditNewStream(run, true);
    if (!result)
        return;
    TakeEditedStream(*result);
    ExchangeOut();
    RefreshEnabling();
    RefreshRangeText();
}

// ---- Model Settings

VantrelSpinRanges VantrelSpinRanges::ForCellSize(double cellSize) {
    // A cell size of zero or less counts as 1. A size of 30 gives a lower end of 3, or
    // MinGrowthResolution if that is larger, and an upper end of 300.
    const double c = cellSize > 0 ? cellSize : 1.0;
    // Limits are whole numbers; a resolution is never below one metre.
    const int tenth = std::max(quenlor::MinGrowthResolution, static_cast<int>(c / 10.0));
    // Keeps the upper end from falling below the lower one: a cell size of 0.05 would otherwise
    // cut to 0.
    const int tenfold = std::max(tenth, static_cast<int>(c * 10.0));
    // The ends that do not follow the landscape are the runner's own.
    return {tenth,
            quenlor::MaxGrowthResolution,
            quenlor::MinGrowthTimeStep,
            quenlor::MaxGrowthTimeStep,
            quenlor::MinGrowthSpotDelay,
            quenlor::MaxGrowthSpotDelay,
            quenlor::MinGrowthSpotDistance,
            tenfold,
            std::max(quenlor::MinSpotGridResolution, tenth),
            tenfold,
            quenlor::MinFoliarMoisture,
            quenlor::MaxFoliarMoisture};
}

// The ranges are set before LoadValues, which raises the time step to ranges.timeStepMin. Without
// a document the cell size stays 1.
void VantrelPageRules::LoadFromRun() {
    double cellX = 1, cellY = 1;
    if (run && run->document)
        run->document->FindLandscapeCellSize(cellX, cellY);
    ranges = VantrelSpinRanges::ForCellSize(cellX);
    if (run)
        LoadValues();
    UpdateMenus();
    ShowLoaded();
}

void VantrelPageRules::LoadValues() {
    const VantrelInputs& v = run->vantrel;
    ignitionFile = v.ignitionFile;
    barrierFile = v.barrierFile;
    rosAdjustFile = v.rosAdjustFile;
    fillBarriers = v.fillBarriers ? 1 : 0;
    acceleration = v.accelerationOn ? 1 : 0;
    distanceResolution = v.distanceResolution;
    perimeterResolution = v.perimeterResolution;
    minimumSpotDistance = v.minimumSpotDistance;
    spotDelay = v.spotIgnitionDelay;
    spotGridResolution = v.spotGridResolution;
    // A step under five minutes (imported or from an older project) is never handed on.
    timeStep = std::max<double>(ranges.timeStepMin, v.timeStep);
    spotProbability = v.spotProbability;
    const int method = run->outputs.crownFireMethod;
    // A stored method other than 0 or 1 shows as no selection, and IsPageReady then holds the page
    // back until the user picks one.
    crownFireMethod = (method == 0 || method == 1) ? method : -1;
    foliarMoisture = run->inputs.foliarMoisture;
}

void VantrelPageRules::OnSetActive() {
    ShowReadyLaunch();
}

// A file name alone is not enough: the run must also have its ignitions theme.
bool VantrelPageRules::IsPageReady() {
    if (crownFireMethod < 0 || !run || !run->vantrelIgnitionsTheme)
        return false;
    return !ignitionFile.empty();
}

void VantrelPageRules::StoreToRun() {
    if (!run)
        return;
    VantrelInputs& v = run->vantrel;
    v.ignitionFile = ignitionFile;
    v.barrierFile = barrierFile;
    v.fillBarriers = fillBarriers ? 1 : 0;
    v.distanceResolution = distanceResolution;
    v.perimeterResolution = perimeterResolution;
    v.minimumSpotDistance = minimumSpotDistance;
    v.spotIgnitionDelay = spotDelay;
    v.spotProbability = spotProbability;
    v.spotGridResolution = spotGridResolution;
    // The lower limit is applied again because a step typed on the page has not passed through
    // LoadValues.
    v.timeStep = std::max<double>(ranges.timeStepMin, timeStep);
    v.accelerationOn = acceleration ? 1 : 0;
    v.rosAdjustFile = rosAdjustFile;
    run->outputs.crownFireMethod = crownFireMethod;
    run->inputs.foliarMoisture = foliarMoisture;
    FinishStore(false);
}

// Derived from the page's file names, so it must run again after each change to one of them.
void VantrelPageRules::UpdateMenus() {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    enabling.loadCurrentShape = CanLoadRunCurrentShape(run);
    enabling.clearIgnition = !ignitionFile.empty();
    enabling.clearBarrier = !barrierFile.empty();
    enabling.editRosAdjust = !rosAdjustFile.empty() && static_cast<bool>(hooks.editTextFile);
    enabling.clearRosAdjust = !rosAdjustFile.empty();
}

// TakeData comes first so that typed values are in the page fields before ExchangeOut runs.
// Commands that break share the closing steps, which also redraw the map; those that return have
// done their own updates or changed nothing.
void VantrelPageRules::OnCommand(int command) {
    TakeData();
    switch (command) {
    case CmdOpenIgnitionFile:
    case CmdLoadCurrentShape:
    case CmdClearIgnitionFile:
        if (!OverlayRowCommand(command, run, ignitionFile, run ? &run->vantrel.ignitionFile : nullptr,
                               VantrelIgnitionsName, OverlayVantrelIgnitions))
            return;
        break;
    case CmdOpenBarrierFile:
        if (!OverlayRowCommand(command, run, barrierFile, run ? &run->vantrel.barrierFile : nullptr,
                               VantrelBarriersName, OverlayVantrelBarriers))
            return;
        break;
    case CmdClearBarrierFile: {
        barrierFile.clear();
        // The run's copy is cleared at once, without waiting for StoreToRun.
        if (run)
            run->vantrel.barrierFile.clear();
        const bool hadTheme = run && run->vantrelBarriersTheme;
        UpdateMenus();
        ExchangeOut();
        // Nothing on the map changes when no barriers were shown.
        if (hadTheme) {
            DropRunOverlay(run, OverlayVantrelBarriers);
            RefreshViews(run);
            MarkChanged();
        }
        return;
    }
    case CmdOpenRosAdjust: {
        const std::optional<std::string> path = AskOpenFile(RosAdjustFilter);
        if (!path)
            return;
        rosAdjustFile = *path;
        UpdateMenus();
        ExchangeOut();
        // Goes through the same switch to open the chosen file. MarkChanged follows even when the
        // editor is absent or gives nothing back, because the file name has already changed.
        OnCommand(CmdEditRosAdjust);
        MarkChanged();
        return;
    }
    case CmdEditRosAdjust: {
        const RunSetupHooks& hooks = GetRunSetupHooks();
        if (!hooks.editTextFile || rosAdjustFile.empty())
            return;
        TextEditorRequest request;
        request.fileKind = EditorFileKindAdj;
        request.filePath = rosAdjustFile;
        const TextEditorResult result = hooks.editTextFile(request);
        // The editor may return a different path, which then replaces the page's. An empty path or
        // invalid contents leave the old file in place.
        if (!result.filePath.empty() && result.contentsValid) {
            rosAdjustFile = result.filePath;
            UpdateMenus();
            ExchangeOut();
            MarkChanged();
        }
        return;
    }
    // Clears the page's name only; the run keeps its file until StoreToRun.
    case CmdClearRosAdjust:
        rosAdjustFile.clear();
        UpdateMenus();
        ExchangeOut();
        MarkChanged();
        return;
    default:
        return;
    }
    UpdateMenus();
    ExchangeOut();
    RefreshViews(run);
    MarkChanged();
}
