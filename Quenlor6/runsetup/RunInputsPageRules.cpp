/*
 * Keeps a run's wind, fuel, moisture and conditioning inputs as page values and moves them between
 * the run and the page's window. LoadFromRun copies the inputs in, the handlers change the copies
 * and mark the page, and ApplyToRun writes them back and marks the run's outputs out of date after
 * a change. The fuel file rows live in FuelFileRules, which reaches its page through calls such as
 * FuelFileChanged and ShowFuelFiles. The stream's first and last times bound the conditioning
 * start and end, so they must be set before SetConditioningRange and the clamps are called.
 */
#include "Quenlor6/runsetup/RunInputsPageRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/GridExtentCheck.h"
#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/weather/WxStream.h"
#include "engines/quenlor/Quenlor.h"
#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

using platform::OleDateTime;

namespace {

constexpr const char* FmsFilter = "Fuel Moisture Files (*.fms)|*.fms|All Files (*.*)|*.*||";
constexpr const char* FmdFilter = "Custom Fuel Files (*.fmd)|*.fmd|All Files (*.*)|*.*||";
constexpr const char* GridFilter =
    "Ascii Grid Files (*.asc)|*.asc|GeoTiff Files (*.tif)|*.tif;*.tiff|All Files (*.*)|*.*||";

// Keeps the day and sets the seconds to 0: 14 May 9:47:20 with 10 and 30 gives 14 May 10:30:00.
OleDateTime AtTime(const OleDateTime& date, int hour, int minute) {
    return OleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, 0);
}

} // namespace

// The landscape reader is held as a member that can be replaced or emptied; CreateFms tests it
// before the call.
FuelFileRules::FuelFileRules() : fuelModelValues(ReadLandscapeFuelModelValues) {}

void FuelFileRules::OpenFms() {
    // Typed values come into the page before the file rows are shown again below.
    TakeTypedValues();
    if (auto path = OpenCheckedFuelFile(EditorFileKindFms, fuelMoistureFile)) {
        fuelMoistureFile = *path;
        FuelFileChanged();
        RefreshFuelRows();
        ShowFuelFiles();
        // The file just opened goes straight to the editor, which may hand back another path, so
        // the rows are refreshed once more afterwards.
        EditFms();
    }
    // The basic page: also after Cancel, so the next Apply recomputes the outputs.
    if (openFmsAlwaysChanges)
        FuelFileChanged();
    RefreshFuelRows();
    ShowFuelFiles();
}

void FuelFileRules::EditFuelFileRow(int fileKind, std::string& file) {
    // Each path that comes back counts as a change, even the same one, since the contents may
    // differ. No path leaves file as it was.
    if (auto path = EditFuelFile(fileKind, file)) {
        file = *path;
        FuelFileChanged();
        ShowFuelFiles();
    }
    RefreshFuelRows();
}

void FuelFileRules::EditFms() {
    EditFuelFileRow(EditorFileKindFms, fuelMoistureFile);
}

void FuelFileRules::CreateFms() {
    CRun* run = FuelFilesRun();
    if (!dialogs || !run)
        return;
    const std::optional<FuelMoistureColumns> moistures = dialogs->AskDefaultMoistures();
    if (!moistures)
        return;
    // Without a reader or a document the list stays empty, and the new text is built from the
    // moistures alone.
    std::vector<int> values;
    if (fuelModelValues && run->document)
        values = fuelModelValues(run->document->LandscapeFile);
    // The current name only gives the save question its starting path. Pages that do not want the
    // new file beside it pass an empty one.
    if (auto path = SaveNewMoistureFile(NewMoistureText(*moistures, values),
                                        newFmsBesideCurrent ? fuelMoistureFile : std::string())) {
        fuelMoistureFile = *path;
        FuelFileChanged();
        ShowFuelFiles();
        RefreshFuelRows();
    }
}

// Unlike OpenFms, a cancelled or refused file marks no change here.
void FuelFileRules::OpenFmd() {
    TakeTypedValues();
    if (auto path = OpenCheckedFuelFile(EditorFileKindFmd, customFuelsFile)) {
        customFuelsFile = *path;
        FuelFileChanged();
        RefreshFuelRows();
        ShowFuelFiles();
        CheckFileReadable(*path);
        EditFmd();
    }
    RefreshFuelRows();
    ShowFuelFiles();
}

void FuelFileRules::EditFmd() {
    EditFuelFileRow(EditorFileKindFmd, customFuelsFile);
}

// True tells the caller that the command belonged to a fuel file row, even if the user then
// cancelled; false leaves it to the page's own switch.
bool FuelFileRules::OnFuelFileCommand(int command) {
    switch (command) {
    case ID_OPEN_FMS:
        OpenFms();
        return true;
    case ID_EDIT_FMS:
        EditFms();
        return true;
    case ID_CREATE_FMS:
        CreateFms();
        return true;
    case ID_OPEN_FMD:
        OpenFmd();
        return true;
    case ID_EDIT_FMD:
        EditFmd();
        return true;
    default:
        return false;
    }
}

RunInputsPageRules::RunInputsPageRules() {
    openFmsAlwaysChanges = true;
    newFmsBesideCurrent = true;
    // Until filled from a run: today at the current hour, a stream period valid at time 0.
    const OleDateTime now = OleDateTime::GetCurrentTime();
    start = AtTime(now, now.GetHour(), 0);
    end = start;
}

void RunInputsPageRules::AttachWindow(PageWindow* pageWindow, InputsPageDialogs* pageDialogs) {
    window = pageWindow;
    dialogs = pageDialogs;
}

// One invalid flag is enough. Without a run or an analysis area the answer is false, so the
// weather stream is not ruled out.
bool RunInputsPageRules::AreaFuelTypesInvalid() const {
    return run && run->analysisArea &&
           (!run->analysisArea->FuelTypesValid || !run->analysisArea->GroundFuelTypesValid);
}

void RunInputsPageRules::LoadFromRun() {
    if (!run)
        return;
    if (AreaFuelTypesInvalid()) {
        // Written to the run itself and not just to the page, so the copies taken below already
        // hold fixed moistures.
        run->inputs.noConditioning = true;
        run->inputs.useWeatherStream = false;
    }
    const CRunInputs& in = run->inputs;
    name = run->name;
    customFuelsFile = in.customFuelsFile;
    fuelMoistureFile = in.fuelMoistureFile;
    windDirectionGridFile = in.windDirectionGridFile;
    windSpeedGridFile = in.windSpeedGridFile;
    weatherStreamFile = in.weatherStreamFile;
    foliarMoisture = in.foliarMoisture;
    start = in.conditioningStart;
    end = in.conditioningEnd;
    azimuth = in.windDirection;
    windSpeed = in.windSpeed;
    windMode = in.windMode;
    useCustomFuels = in.useCustomFuels ? 1 : 0;
    noConditioning = in.noConditioning ? 1 : 0;
    useWeatherStream = in.useWeatherStream ? 1 : 0;
    const int method = run->outputs.crownFireMethod;
    // -1 is no selection: a stored 0 or 1 is shown as it is, while a stored 2 becomes -1, which
    // CheckInputs refuses.
    crownFireMethodSelection = (method == 0 || method == 1) ? method : -1;
    // All four speed units are offered, so every stored unit can be shown and kept.
    const int units = in.windSpeedUnits;
    windSpeedUnitsSelection = (units >= 0 && units <= 3) ? units : -1;
    TransferDateTimes(false);
}

// The controls are written twice, first with the run's values and again once the moisture rules
// have settled the times. The order matters: the period is read before the controls are updated,
// and the clamps come after the times are final.
void RunInputsPageRules::InitPage() {
    LoadFromRun();
    ExchangeOut();

    bool dailyFilesPass = false;
    if (run) {
        OleDateTime first, last;
        // Only the two verdicts are used; the periods read into first and last are dropped. A
        // failed weather file skips the check of the wind file.
        dailyFilesPass = CheckWtrFile(run->inputs.weatherFile, first, last).passed &&
                         CheckWndFile(run->inputs.windFile, first, last).passed;
    }
    if (!weatherStreamFile.empty()) {
        std::string message;
        // A file that does not read leaves streamFirst and streamLast as they were, and
        // UpdateFuelMoistureControls works from those.
        TakeStreamPeriod(weatherStreamFile, streamFirst, streamLast, message);
    }
    controls.fuelModelFileEnabled = useCustomFuels != 0;
    UpdateWindControls();
    UpdateFuelMoistureControls();
    if (dailyFilesPass && run) {
        // SetConditioningRange may have replaced the run's times by the stream's or by day zero.
        // With both daily files good, the stored times are put back.
        start = run->inputs.conditioningStart;
        end = run->inputs.conditioningEnd;
    }
    ExchangeOut();
    // The clamps follow the restore, because the stored times may lie outside the stream's hours
    // on its first or last day.
    ClampStartToStream();
    ClampEndToStream();
    UpdateMenuStates();
    TransferDateTimes(false);
    changed = false;
}

void RunInputsPageRules::ApplyToRun() {
    if (!run)
        return;
    // The pickers are read first; otherwise start and end would be stored as last loaded and the
    // user's dates lost.
    TransferDateTimes(true);
    CRunInputs& in = run->inputs;
    run->name = name;
    in.customFuelsFile = customFuelsFile;
    in.fuelMoistureFile = fuelMoistureFile;
    in.windSpeedGridFile = windSpeedGridFile;
    in.windDirectionGridFile = windDirectionGridFile;
    in.weatherStreamFile = weatherStreamFile;
    in.conditioningEnd = end;
    in.conditioningStart = start;
    in.windDirection = azimuth;
    in.windSpeed = windSpeed;
    in.windSpeedUnits = windSpeedUnitsSelection;
    in.windMode = windMode;
    in.noConditioning = noConditioning != 0;
    in.useWeatherStream = useWeatherStream != 0;
    in.useCustomFuels = useCustomFuels != 0;
    in.foliarMoisture = foliarMoisture;
    run->SetSkipConditioning(in.noConditioning ? 1 : 0);
    run->windSpeedValue = in.windSpeed;
    // Outside mode 0 the azimuth is not handed on as a direction: 225 gives 225.0 in mode 0 and
    // -1.0 in mode 1.
    run->windDirectionValue = in.windMode == 0 ? static_cast<double>(in.windDirection) : -1.0;
    run->outputs.crownFireMethod = crownFireMethodSelection;
    // changed has to be tested before ClearMarks resets it; the other way round the outputs would
    // stay marked as current.
    if (changed)
        MarkOutputsOutOfDate(*run);
    ClearMarks();
}

// The moisture file, crown fire method, conditioning flag and times come from the page, but the
// wind mode, grids and stream file come from the run. ApplyToRun must have stored the page for the
// two to agree. The checks stop at the first failure.
bool RunInputsPageRules::CheckInputs() {
    if (!run)
        return false;
    const FileCheckResult moistureCheck = CheckFmsFile(fuelMoistureFile);
    if (!moistureCheck.passed) {
        checkMessage = moistureCheck.message;
        return false;
    }
    // Gridded winds need both grids; the engine cannot run on a direction grid alone.
    if (run->inputs.windMode == 2 &&
        (run->inputs.windDirectionGridFile.empty() || run->inputs.windSpeedGridFile.empty()))
        return false;
    if (crownFireMethodSelection < 0)
        return false;
    // Fixed moistures need neither a stream nor a start and end, so the remaining checks are
    // skipped.
    if (noConditioning)
        return true;
    OleDateTime first, last;
    std::string message;
    if (!ReadStreamPeriod(run->inputs.weatherStreamFile, first, last, message))
        return false;
    return run->CheckStartBeforeEnd(start, end);
}

void RunInputsPageRules::OnSetActive() {
    if (!sheet)
        return;
    sheet->SetLaunchText("Launch");
    sheet->EnableLaunch(false);
    sheet->ShowLaunch(0);
}

bool RunInputsPageRules::OnKillActive() {
    ApplyToRun();
    return TakeData();
}

void RunInputsPageRules::MarkChanged() {
    changed = true;
    modified = true;
    if (sheet)
        sheet->SetChanged();
}

// The other copies of the direction follow only while the run's stored wind mode is 0. The page is
// marked changed in either case.
void RunInputsPageRules::OnAzimuthChanged(int spinPosition) {
    if (run && run->inputs.windMode == 0 && sheet)
        sheet->SetWindDirectionCopies(spinPosition);
    MarkChanged();
}

void RunInputsPageRules::OnWindModeClicked(int mode) {
    windMode = mode;
    UpdateWindControls();
    MarkChanged();
}

// The two flags are set as a pair, here and in OnWeatherStreamClicked, so a click leaves exactly
// one of them on.
void RunInputsPageRules::OnFixedMoisturesClicked() {
    noConditioning = 1;
    useWeatherStream = 0;
    UpdateFuelMoistureControls();
    MarkChanged();
}

void RunInputsPageRules::OnWeatherStreamClicked() {
    // Choosing the stream when conditioning is already on is no change. Without this test a
    // repeated click would put the run's outputs out of date at the next ApplyToRun.
    if (noConditioning != 1)
        return;
    noConditioning = 0;
    useWeatherStream = 1;
    UpdateMenuStates();
    UpdateFuelMoistureControls();
    MarkChanged();
}

void RunInputsPageRules::OnCustomFuelsClicked() {
    useCustomFuels = useCustomFuels ? 0 : 1;
    MarkChanged();
    controls.fuelModelFileEnabled = useCustomFuels != 0;
}

// Mode 2 takes its winds from the two grid files, so the typed speed and azimuth go off and the
// file rows on. Mode 4 opens the Zephyrion options, and modes 1 and 3 label the azimuth as a
// default. A mode outside 0 to 4 leaves the speed as the only open field.
void RunInputsPageRules::UpdateWindControls() {
    controls.azimuthEnabled = windMode == 0 || windMode == 1 || windMode == 3 || windMode == 4;
    controls.windSpeedEnabled = windMode != 2;
    controls.directionFileEnabled = windMode == 2;
    controls.speedFileEnabled = windMode == 2;
    controls.zephyrionEnabled = windMode == 4;
    controls.azimuthLabel =
        (windMode == 1 || windMode == 3) ? "Default Wind Azimuth (Degrees):" : "Azimuth (Degrees):";
}

// noConditioning wins over useWeatherStream. With both at 0 the stream check, the WXS button and
// the pickers keep their earlier state.
void RunInputsPageRules::UpdateFuelMoistureControls() {
    controls.fixedChecked = noConditioning != 0;
    if (noConditioning) {
        controls.streamChecked = false;
        controls.wxsButtonEnabled = false;
    }
    // Switched off here and not on again, in line with the fixed moistures LoadFromRun forces on
    // such a run.
    if (AreaFuelTypesInvalid())
        controls.streamRadioEnabled = false;
    if (noConditioning) {
        controls.pickersEnabled = false;
    } else if (useWeatherStream) {
        controls.streamChecked = true;
        controls.wxsButtonEnabled = true;
        SetConditioningRange();
    }
}

// Returns 1 when the stream gives a usable period and 0 when it does not; equal first and last
// times count as none. Times with a real date are kept. For a stream from 1 May 10:00 to 5 May
// 18:00, a start of day zero 14:00 becomes 1 May 10:00, while an end of 3 May 12:00 stays.
int RunInputsPageRules::SetConditioningRange() {
    if (streamFirst.IsValid() && streamLast.IsValid() && streamLast > streamFirst) {
        controls.pickerRangeSet = true;
        controls.rangeFirst = streamFirst;
        controls.rangeLast = streamLast;
        if (!start.IsValid() || IsTimeOnlyDate(start))
            start = streamFirst;
        if (IsTimeOnlyDate(end))
            end = streamLast;
        controls.endPickerDate = streamLast;
        controls.pickersEnabled = !noConditioning;
        return 1;
    }
    // 30 December 1899 is day zero of OLE dates, so these values carry an hour but no real day.
    // Other methods ask IsTimeOnlyDate before they use start or end as times of the stream.
    const OleDateTime zeroDay(1899, 12, 30, OleDateTime::GetCurrentTime().GetHour(), 0, 0);
    start = zeroDay;
    end = zeroDay;
    controls.pickersEnabled = false;
    return 0;
}

// Touches only a start on the same day of the year as the stream's first record, and only with the
// stream in use. With a first record at 10:30, a start of 10:10 moves to 10:30 and one of 11:00
// stays. The controls are written only after a move.
void RunInputsPageRules::ClampStartToStream() {
    if (noConditioning || !useWeatherStream || streamFirst.GetStatus() == OleDateTime::Invalid ||
        streamLast.GetStatus() == OleDateTime::Invalid || !start.IsValid())
        return;
    if (start.GetDayOfYear() != streamFirst.GetDayOfYear())
        return;
    const int firstHour = streamFirst.GetHour();
    const int firstMinute = streamFirst.GetMinute();
    if (start.GetHour() < firstHour)
        start = AtTime(start, firstHour, 0);
    else if (start.GetHour() == firstHour && start.GetMinute() < firstMinute)
        start = AtTime(start, firstHour, firstMinute);
    else
        return;
    ExchangeOut();
}

// The mirror of ClampStartToStream for the stream's last day. With a last record at 18:30, an end
// of 18:45 becomes 18:30, one of 20:15 becomes 18:00, and one of 17:50 stays.
void RunInputsPageRules::ClampEndToStream() {
    if (noConditioning || !useWeatherStream || streamFirst.GetStatus() == OleDateTime::Invalid ||
        streamLast.GetStatus() == OleDateTime::Invalid || !end.IsValid())
        return;
    if (end.GetDayOfYear() != streamLast.GetDayOfYear())
        return;
    const int lastHour = streamLast.GetHour();
    const int lastMinute = streamLast.GetMinute();
    if (end.GetHour() > lastHour)
        end = AtTime(end, lastHour, 0);
    else if (end.GetHour() == lastHour && end.GetMinute() > lastMinute)
        end = AtTime(end, lastHour, lastMinute);
    else
        return;
    ExchangeOut();
}

// read true brings the pickers into start and end, false sends them the other way. Without a
// window nothing happens, so start and end keep their values; either picker function may also be
// unset.
void RunInputsPageRules::TransferDateTimes(bool read) {
    if (!window)
        return;
    if (read) {
        if (readPickers)
            readPickers(start, end);
    } else {
        // Drops the end date SetConditioningRange left here before the pickers are written, so
        // writePickers does not find it.
        controls.endPickerDate.reset();
        if (writePickers)
            writePickers();
    }
}

// Creating an FMS file needs no hook, since SaveNewMoistureFile can save without the editor.
// Creating a stream needs the same two hooks that EditNewStream tests. The edit entries also need
// a file name, so call this again whenever one changes.
void RunInputsPageRules::UpdateMenuStates() {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    const bool textEditor = static_cast<bool>(hooks.editTextFile);
    const bool streamEditor = static_cast<bool>(hooks.editWeatherStream);
    controls.createFmsEnabled = true;
    controls.editFmsEnabled = textEditor && !fuelMoistureFile.empty();
    controls.editFmdEnabled = textEditor && !customFuelsFile.empty();
    controls.editWxsEnabled = streamEditor && !weatherStreamFile.empty();
    controls.createWxsEnabled = streamEditor && static_cast<bool>(hooks.askRecordDates);
}

void RunInputsPageRules::OnCommand(int command) {
    if (OnFuelFileCommand(command))
        return;
    switch (command) {
    case ID_OPEN_WXS:
        OpenWxs();
        break;
    case ID_EDIT_WXS:
        EditWxs();
        break;
    case ID_CREATE_WXS:
        CreateWxs();
        break;
    case ID_OPEN_WIND_DIRECTION:
        OpenWindGrid(true);
        break;
    case ID_OPEN_WIND_SPEED:
        OpenWindGrid(false);
        break;
    default:
        break;
    }
}

std::string RunInputsPageRules::NewMoistureText(const FuelMoistureColumns& moistures,
                                                const std::vector<int>& values) const {
    return BuildDefaultFmsText(moistures, values);
}

void RunInputsPageRules::OpenWindGrid(bool direction) {
    // Typed values are taken in first, because the ExchangeOut at the end writes the page values
    // over the controls.
    TakeData();
    // A reference to the page's own field, so one assignment serves both grids. A grid that fails
    // the extent check, or a page without a run, leaves the old name in place.
    std::string& target = direction ? windDirectionGridFile : windSpeedGridFile;
    if (auto path = platform::GetUi().OpenFile(OpenRequest(GridFilter, "asc", target))) {
        if (run && CheckGridExtent(*path, *run)) {
            target = *path;
            MarkChanged();
            UpdateWindControls();
        }
    }
    ExchangeOut();
}

void RunInputsPageRules::OpenWxs() {
    TakeData();
    const std::optional<std::string> path =
        platform::GetUi().OpenFile(OpenRequest(WxsFilter, "wxs", weatherStreamFile));
    if (path) {
        OleDateTime first, last;
        // The stream's name, period and times have not been touched yet, so a No keeps the
        // previous ones.
        if (!AcceptOpenedStream(*path, true, first, last))
            return;
        weatherStreamFile = *path;
        ExchangeOut();
        streamFirst = first;
        streamLast = last;
        // Set outright, because SetConditioningRange keeps times that have a real date and those
        // of the previous stream would survive.
        start = first;
        end = last;
        SetConditioningRange();
        ClampStartToStream();
        ClampEndToStream();
        MarkChanged();
        TransferDateTimes(false);
        UpdateMenuStates();
        EditWxs();
    }
    ExchangeOut();
    UpdateMenuStates();
}

// Takes a stream only if the editor reports it ok and valid with a path, and the file itself then
// yields a period. Up to that point the page is unchanged, so false means that the old stream
// still stands.
bool RunInputsPageRules::TakeEditedStream(const StreamEditorResult& result, bool sayWhyNot) {
    if (!result.ok || result.filePath.empty() || !result.valid)
        return false;
    OleDateTime first, last;
    std::string message;
    if (!ReadStreamPeriod(result.filePath, first, last, message)) {
        if (sayWhyNot)
            platform::GetUi().Message(message + StreamMustBeFixedText);
        return false;
    }
    weatherStreamFile = result.filePath;
    ExchangeOut();
    streamFirst = first;
    streamLast = last;
    // Has to come before the editor's times are taken: without a usable period it sets start and
    // end to day zero and would wipe them out.
    SetConditioningRange();
    // The editor's times unless they are no times of the stream.
    if (result.conditioningStart.IsValid() && !IsTimeOnlyDate(result.conditioningStart))
        start = result.conditioningStart;
    if (result.conditioningEnd.IsValid() && !IsTimeOnlyDate(result.conditioningEnd))
        end = result.conditioningEnd;
    TransferDateTimes(false);
    ExchangeOut();
    MarkChanged();
    return true;
}

void RunInputsPageRules::EditWxs() {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    if (!hooks.editWeatherStream)
        return;
    // Gives the editor the times the pickers show now rather than those last loaded.
    TransferDateTimes(true);
    // A sheet without the stream's period holds no times of it: the editor takes the stream's.
    StreamEditorRequest request(IsTimeOnlyDate(start) ? OleDateTime::MakeInvalid() : start,
                                IsTimeOnlyDate(end) ? OleDateTime::MakeInvalid() : end);
    request.filePath = weatherStreamFile;
    request.run = run;
    request.burnMode = false;
    // An edited file that yields no period is passed over without a message here, while CreateWxs
    // asks for one.
    TakeEditedStream(hooks.editWeatherStream(request), false);
    ExchangeOut();
    UpdateMenuStates();
}

void RunInputsPageRules::CreateWxs() {
    if (const std::optional<StreamEditorResult> result = EditNewStream(run, false)) {
        TakeEditedStream(*result, true);
        UpdateMenuStates();
    }
}

// The dialog is handed the run itself, not page copies; its true answer is what marks the page
// changed.
void RunInputsPageRules::ZephyrionOptions() {
    if (dialogs && run && dialogs->ShowZephyrionOptions(*run))
        MarkChanged();
}

// The row for 0 comes first, then one row for each value from 1 to 89 or 100 to 256, all with the
// same six moistures. Values 0, 5, 98 and 101 with 6 7 8 60 90 100 give "0 6 7 8 60 90 100", "5 6
// 7 8 60 90 100" and "101 6 7 8 60 90 100". Order and duplicates of the list are kept.
std::string BuildDefaultFmsText(const FuelMoistureColumns& m, const std::vector<int>& fuelModelValues) {
    std::string text = platform::Format("0 %d %d %d %d %d %d\n", m[0], m[1], m[2], m[3], m[4], m[5]);
    for (int v : fuelModelValues)
        if ((v > 0 && v < 90) || (v >= 100 && v <= 256))
            text += platform::Format("%d %d %d %d %d %d %d\n", v, m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

// The header values are counted from 1, so the loop includes the count itself; a count of 0 gives
// an empty list. The engine lives only for this call.
std::vector<int> ReadLandscapeFuelModelValues(const std::string& landscapeFile) {
    std::vector<int> values;
    CQuenlor engine;
    engine.SetUseDiskForLCP(0);
    engine.SetLandscapeFile(landscapeFile.c_str());
    for (int i = 1; i <= engine.GetLayerHeaderValCount(3); ++i)
        values.push_back(engine.GetLayerHeaderVal(3, i));
    return values;
}

// Each kind other than FMS is checked as FMD. The user has been told the first error by the time
// nullopt comes back, so callers stay silent.
std::optional<std::string> CheckedFuelFile(int fileKind, const std::string& path) {
    const bool moisture = fileKind == EditorFileKindFms;
    const FileCheckResult check = moisture ? CheckFmsFile(path) : CheckFmdFile(path);
    if (check.passed)
        return path;
    platform::GetUi().Message(platform::Format("The file:\n%s is not a valid %s file.\nFirst Error:\n%s",
                                               path.c_str(), moisture ? "FMS" : "FMD",
                                               check.message.c_str()));
    return std::nullopt;
}

std::optional<std::string> OpenCheckedFuelFile(int fileKind, const std::string& current) {
    const bool moisture = fileKind == EditorFileKindFms;
    auto path = platform::GetUi().OpenFile(moisture ? OpenRequest(FmsFilter, "fms", current)
                                                    : OpenRequest(FmdFilter, "fmd", current));
    if (!path)
        return std::nullopt;
    return CheckedFuelFile(fileKind, *path);
}

std::optional<std::string> EditFuelFile(int fileKind, const std::string& path) {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    if (!hooks.editTextFile)
        return std::nullopt;
    TextEditorRequest request;
    request.fileKind = fileKind;
    request.filePath = path;
    const TextEditorResult result = hooks.editTextFile(request);
    // Contents the editor called invalid were closed with the user's leave; the file on disk (the
    // user may have left the last changes unsaved) must pass the same check.
    if (result.filePath.empty() || !result.contentsValid)
        return std::nullopt;
    // The editor's path is passed on, which may differ from the one it was given, so callers must
    // store the result.
    return CheckedFuelFile(fileKind, result.filePath);
}

// current is used only by the save question; with the text editor present it plays no part.
std::optional<std::string> SaveNewMoistureFile(const std::string& text, const std::string& current) {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    if (hooks.editTextFile) {
        TextEditorRequest request;
        request.fileKind = EditorFileKindFms;
        request.contents = text;
        // The text is in no file yet, so the editor is told that it starts with unsaved contents.
        request.contentsChanged = true;
        const TextEditorResult result = hooks.editTextFile(request);
        if (result.filePath.empty() || !result.contentsValid)
            return std::nullopt;
        return CheckedFuelFile(EditorFileKindFms, result.filePath);
    }
    // Without the text-file editor the new file is saved where the user says.
    const std::optional<std::string> path =
        platform::GetUi().SaveFile(OpenRequest(FmsFilter, "fms", current));
    if (!path)
        return std::nullopt;
    platform::CrlfWriter writer;
    bool written = writer.Open(*path, platform::CrlfWriter::Mode::ReplaceOnCommit);
    if (written) {
        writer.Write(text);
        // Commit's answer replaces that of Open, so a file that opened but could not be finished
        // is reported as well.
        written = writer.Commit();
    }
    if (!written) {
        platform::GetUi().Message(platform::Format("Unable to write %s", path->c_str()));
        return std::nullopt;
    }
    return path;
}
