/*
 * Holds the wind, moisture and custom-fuel choices of a fire-growth run while they are edited, and
 * moves them between the page and the CRun. LoadFromRun fills the members, edits change them and
 * mark the page, and StoreToRun writes them back when the page is left. After a change,
 * UpdateControls works out which controls are enabled and ExchangeOut then shows the result, so
 * the two are called in that order. Atmosphere files are checked against the burn periods the
 * sheet shows now, which may not be stored yet.
 */
#include "Quenlor6/runsetup/VantrelFbInputsPageRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/weather/AtmWinds.h"
#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

// Without an analysis area the four bounds keep the defaults of AtmRunContext. The burn periods
// are the stored ones; ReadAtm replaces them with the current ones.
AtmRunContext MakeAtmRunContext(const CRun& run) {
    AtmRunContext context;
    if (run.analysisArea) {
        context.north = run.analysisArea->North;
        context.south = run.analysisArea->South;
        context.east = run.analysisArea->East;
        context.west = run.analysisArea->West;
    }
    context.distanceResolution = run.vantrel.distanceResolution;
    context.burnPeriods = run.vantrel.burnPeriods;
    return context;
}

void VantrelFbInputsPageRules::LoadFromRun() {
    if (!run)
        return;
    name = run->name;
    customFuelsFile = run->inputs.customFuelsFile;
    fuelMoistureFile = run->inputs.fuelMoistureFile;
    windOption = run->inputs.windMode;
    useCustomFuels = run->inputs.useCustomFuels ? 1 : 0;
    atmFile = run->vantrel.atmFile;
    UpdateControls();
    ExchangeOut();
    // Cleared last, so that filling the page does not leave it marked as changed.
    changed = false;
}

// Option 4 enables the generated-wind control, option 5 the atmosphere file; with 0 or 2 both are
// off. The edit commands depend on a file being named, so a custom-fuel file can be edited even
// while its use is switched off.
void VantrelFbInputsPageRules::UpdateControls() {
    controls.zephyrionEnabled = windOption == VantrelWindGenerated;
    controls.atmEnabled = windOption == VantrelWindAtmFile;
    controls.fuelModelFileEnabled = useCustomFuels != 0;
    controls.editFmsEnabled = !fuelMoistureFile.empty();
    controls.editFmdEnabled = !customFuelsFile.empty();
    controls.editAtmEnabled = !atmFile.empty();
}

void VantrelFbInputsPageRules::StoreToRun() {
    if (!run)
        return;
    run->name = name;
    run->inputs.customFuelsFile = customFuelsFile;
    run->inputs.fuelMoistureFile = fuelMoistureFile;
    run->inputs.windMode = windOption;
    run->inputs.useCustomFuels = useCustomFuels != 0;
    run->vantrel.atmFile = atmFile;
    run->SetSkipConditioning(run->inputs.noConditioning ? 1 : 0);
    run->windSpeedValue = run->inputs.windSpeed;
    // A single direction exists only in wind mode 0; other modes store -1. With a direction of
    // 270, mode 0 gives 270 and mode 5 gives -1. The mode must already be stored above, as it is
    // read back here.
    run->windDirectionValue = run->inputs.windMode != 0 ? -1.0 : run->inputs.windDirection;
    FinishStore();
}

// The moisture file is needed whatever the winds are. Options 0 and 4 then need no file of their
// own.
bool VantrelFbInputsPageRules::IsPageReady() {
    if (!CheckFmsFile(fuelMoistureFile).passed)
        return false;
    if (!run)
        return false;
    // The page's own choice, not the one the last Apply stored.
    if (windOption == 2)
        return !run->inputs.windDirectionGridFile.empty();
    if (windOption == VantrelWindAtmFile)
        return !atmFile.empty();
    return true;
}

void VantrelFbInputsPageRules::OnSetActive() {
    ShowReadyLaunch();
}

bool VantrelFbInputsPageRules::OnKillActive() {
    // The typed values first, so a name typed just before leaving is stored with the rest.
    if (!TakeData())
        return false;
    StoreToRun();
    return true;
}

void VantrelFbInputsPageRules::OnWindOption(int option) {
    windOption = option;
    UpdateControls();
    ExchangeOut();
    MarkChanged();
}

// Flips the member instead of reading the control, so it must be called once for each click.
void VantrelFbInputsPageRules::OnCustomFuelsClicked() {
    useCustomFuels = useCustomFuels ? 0 : 1;
    MarkChanged();
    UpdateControls();
    ExchangeOut();
}

void VantrelFbInputsPageRules::OnNameChanged() {
    MarkChanged();
}

void VantrelFbInputsPageRules::ZephyrionOptions() {
    // Without dialogs, without a run, or when the dialog returns false, nothing is marked.
    if (!dialogs || !run || !dialogs->ShowZephyrionOptions(*run))
        return;
    // The options live in the run already: the sheet is out of date, the page has nothing to store.
    modified = true;
    if (sheet)
        sheet->SetOutputsOutOfDate();
}

void VantrelFbInputsPageRules::OnCommand(int command) {
    // The shared moisture and fuel commands get the first look; what they handle does not reach
    // the switch.
    if (OnFuelFileCommand(command))
        return;
    switch (command) {
    case ID_OPEN_ATM:
        OpenAtm();
        break;
    case ID_EDIT_ATM:
        EditAtm();
        break;
    case ID_NEW_ATM:
        NewAtm();
        break;
    default:
        break;
    }
}

std::string VantrelFbInputsPageRules::NewMoistureText(const FuelMoistureColumns& moistures,
                                                      const std::vector<int>& values) const {
    return BuildVantrelFmsText(moistures, values);
}

// Only the reader's code is kept and the winds read are dropped. Without a run it returns 9, which
// callers treat like any other nonzero failure.
int VantrelFbInputsPageRules::ReadAtm(const std::string& path) const {
    if (!run)
        return 9;
    AtmRunContext context = MakeAtmRunContext(*run);
    context.burnPeriods = CurrentBurnPeriods();
    AtmWinds winds;
    return winds.Read(context, path);
}

// The sheet answers first, then the run's stored periods, then an empty list when there is
// neither.
std::vector<BurnPeriod> VantrelFbInputsPageRules::CurrentBurnPeriods() const {
    return sheet ? sheet->CurrentBurnPeriods() : run ? run->vantrel.burnPeriods : std::vector<BurnPeriod>();
}

// Falls back in the same way as the burn periods, ending with an invalid date that callers must be
// ready for.
platform::OleDateTime VantrelFbInputsPageRules::CurrentConditioningStart() const {
    return sheet ? sheet->CurrentConditioningStart()
           : run ? run->inputs.conditioningStart
                 : platform::OleDateTime::MakeInvalid();
}

void VantrelFbInputsPageRules::OpenAtm() {
    // Takes a name being typed before ExchangeOut refreshes the controls from the members, which
    // would otherwise put the old text back.
    TakeData();
    if (auto path = platform::GetUi().OpenFile(OpenRequest(AtmFilter, "atm", atmFile))) {
        // The file is tried before it is taken, so one that does not read leaves the earlier
        // choice in place.
        const int code = ReadAtm(*path);
        if (code != 0) {
            platform::GetUi().Message(
                platform::Format("ATM file error: %s", AtmWinds::GetErrorText(code).c_str()));
        } else {
            atmFile = *path;
            MarkChanged();
            UpdateControls();
            ExchangeOut();
            EditAtm();
        }
    }
    // Also reached when the user cancels or the file fails, so the controls again match the
    // members.
    UpdateControls();
    ExchangeOut();
}

// With no editor hook or no run this only refreshes the controls. An empty path from the editor
// keeps the present file.
void VantrelFbInputsPageRules::EditAtm() {
    const RunSetupHooks& hooks = GetRunSetupHooks();
    if (hooks.editAtmFile && run) {
        // The periods and start the stream page now shows, applied or not.
        const std::string path =
            hooks.editAtmFile(atmFile, *run, CurrentBurnPeriods(), CurrentConditioningStart());
        // A file that does not read after editing is not taken; the editor said why.
        if (!path.empty() && ReadAtm(path) == 0) {
            atmFile = path;
            MarkChanged();
        }
    }
    UpdateControls();
    ExchangeOut();
}

void VantrelFbInputsPageRules::NewAtm() {
    platform::GetUi().Message(NewAtmText);
    platform::FileRequest request = OpenRequest(AtmFilter, "atm", atmFile);
    request.overwritePrompt = true;
    const std::optional<std::string> path = platform::GetUi().SaveFile(request);
    if (!path)
        return;
    platform::CrlfWriter writer;
    bool written = writer.Open(*path, platform::CrlfWriter::Mode::ReplaceOnCommit);
    if (written) {
        // The new file holds just these two lines and names no grids yet; EditAtm is opened on it
        // below so that they can be added.
        writer.Write("WINDS\nENGLISH\n");
        written = writer.Commit();
    }
    // Failing to open and failing to commit end alike: the page keeps the file it had.
    if (!written) {
        platform::GetUi().Message(platform::Format("Error creating %s as output.", path->c_str()));
        return;
    }
    atmFile = *path;
    MarkChanged();
    UpdateControls();
    ExchangeOut();
    EditAtm();
}

// Every line carries the same six moistures. With 6 7 8 60 90 100 and the values -9999, 1, 98 and
// 300, the text has lines for 0, 1 and 98; the other two fall outside 0 to 256 and are skipped.
std::string BuildVantrelFmsText(const FuelMoistureColumns& m, const std::vector<int>& fuelModelValues) {
    std::string text = platform::Format("0 %d %d %d %d %d %d\n", m[0], m[1], m[2], m[3], m[4], m[5]);
    for (int v : fuelModelValues)
        if (v >= 0 && v <= 256)
            text += platform::Format("%d %d %d %d %d %d %d\n", v, m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}
