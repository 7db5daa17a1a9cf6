/*
 * Runs a sheet of four pages that edit one run, from showing its state to launching it. SetPage
 * and SetRun give the pages their sheet and run; a changed page reports through MarkChanged or
 * MarkLight, and the sheet works out again whether Launch is enabled. Pages with a window answer
 * with what they hold, while the parts of the others are judged by the stored run. OnOK and
 * OnApply store the shown pages, and OnLaunch goes through OnApply and further checks before it
 * hands the run to the launch steps.
 */
#include "Quenlor6/runsetup/VantrelRunSheetRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/VantrelFbInputsPageRules.h"
#include "Quenlor6/runsetup/VantrelOutputsPageRules.h"
#include "Quenlor6/runsetup/VantrelPageRules.h"
#include "Quenlor6/weather/AtmWinds.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/CFormat.h"

using platform::OleDateTime;

namespace {

// OnOK walks this order twice, once to take the typed values and once to store; OnApply has its
// own order, with the weather stream ahead of the model settings.
constexpr VantrelSheetPage OkOrder[] = {VantrelSheetPage::WeatherInputs, VantrelSheetPage::ModelSettings,
                                        VantrelSheetPage::WeatherStream, VantrelSheetPage::Outputs};
constexpr VantrelSheetPage ApplyOrder[] = {VantrelSheetPage::WeatherInputs, VantrelSheetPage::WeatherStream,
                                           VantrelSheetPage::ModelSettings, VantrelSheetPage::Outputs};

} // namespace

// The answer of a page that has no conditioning period: an invalid date, which StatusPart0 reports
// as a period still to be set.
OleDateTime VantrelSheetPageRules::GetConditioningStart() const {
    OleDateTime none;
    none.SetStatus(OleDateTime::Invalid);
    return none;
}

// The page's flags are set before the sheet is asked. Unlike MarkLight, this also declares the
// run's outputs out of date.
void VantrelSheetPageRules::MarkChanged() {
    modified = true;
    changed = true;
    if (sheet) {
        sheet->SetOutputsOutOfDate();
        sheet->EnableLaunch(sheet->IsReady());
    }
}

void VantrelSheetPageRules::MarkLight() {
    changed = true;
    modified = true;
    // The status and Launch follow what the page now holds, without an Apply.
    if (sheet) {
        sheet->UpdateStatus();
        sheet->EnableLaunch(sheet->IsReady());
    }
}

void VantrelSheetPageRules::ShowReadyLaunch() {
    if (!sheet)
        return;
    sheet->ShowLaunch(true);
    sheet->EnableLaunch(sheet->IsReady());
}

// Ends a store. The changed flag is tested before ClearMarks, and outputs go out of date only if
// something changed and the caller passes true.
void VantrelSheetPageRules::FinishStore(bool clearOutputState) {
    if (run && changed && clearOutputState)
        MarkOutputsOutOfDate(*run);
    ClearMarks();
}

bool VantrelStoredPageRules::IsPageReady() {
    return run && run->vantrel.IsComplete();
}

VantrelRunSheetRules::VantrelRunSheetRules() {
    // The stream and model slots begin with pages that answer from the run alone. Until SetPage
    // puts the full ones in, looking them up by type gives null, which is why the code below tests
    // those pointers.
    SetPage(VantrelSheetPage::WeatherInputs, std::make_unique<VantrelFbInputsPageRules>());
    SetPage(VantrelSheetPage::WeatherStream, std::make_unique<VantrelStoredPageRules>());
    SetPage(VantrelSheetPage::ModelSettings, std::make_unique<VantrelStoredPageRules>());
    SetPage(VantrelSheetPage::Outputs, std::make_unique<VantrelOutputsPageRules>());
}

VantrelRunSheetRules::~VantrelRunSheetRules() = default;

// The page gets its sheet and run before it enters the slot. The slot owns it, and a page already
// there is destroyed, so pointers to the old one must not be kept.
void VantrelRunSheetRules::SetPage(VantrelSheetPage slot, std::unique_ptr<VantrelSheetPageRules> page) {
    page->SetSheet(this);
    page->SetRun(run);
    pages[static_cast<int>(slot)] = std::move(page);
}

void VantrelRunSheetRules::SetRun(CRun* runToEdit) {
    run = runToEdit;
    for (auto& page : pages)
        page->SetRun(run);
}

// Resets the button and the out-of-date state before UpdateStatus, which reads the latter.
// EnableLaunch and ShowLaunch do nothing until exists is set here.
void VantrelRunSheetRules::InitSheet() {
    launchButton = LaunchButtonState();
    launchButton.exists = true;
    launchButton.text = VantrelLaunchText;
    launchButton.enabled = IsReady();
    launchButton.shown = true;
    outputsOutOfDate = 0;
    UpdateStatus();
}

void VantrelRunSheetRules::EnableLaunch(bool enable) {
    if (launchButton.exists)
        launchButton.enabled = enable;
}

void VantrelRunSheetRules::ShowLaunch(bool show) {
    if (launchButton.exists)
        launchButton.shown = show;
}

bool VantrelRunSheetRules::IsAnyPageModified() const {
    for (const auto& page : pages)
        if (page->IsModified())
            return true;
    return false;
}

// The weather inputs page must have a window, and its controls are read first because AtmProblem
// uses its wind option and file. That test comes last, so the wind file is read only when all
// pages are ready.
bool VantrelRunSheetRules::IsReady() {
    if (!run)
        return false;
    VantrelSheetPageRules& inputs = Page(VantrelSheetPage::WeatherInputs);
    if (!inputs.HasWindow())
        return false;
    inputs.TakeData();
    if (!inputs.IsPageReady())
        return false;
    // A page not yet shown answers for its own part of the stored run, so what the shown pages
    // hold counts at once, without an Apply.
    for (int slot = 1; slot < VantrelSheetPageCount; ++slot) {
        VantrelSheetPageRules& page = *pages[slot];
        const bool ready =
            page.HasWindow() ? page.IsPageReady() : StoredPartReady(static_cast<VantrelSheetPage>(slot));
        if (!ready)
            return false;
    }
    return AtmProblem().empty();
}

// Rows in a shown grid count before they are applied; otherwise the run's periods are used, or
// none without a run.
std::vector<BurnPeriod> VantrelRunSheetRules::CurrentBurnPeriods() const {
    const auto* stream = PageAs<VantrelWxBpPageRules>(VantrelSheetPage::WeatherStream);
    if (stream && stream->HasWindow())
        return stream->GetBurnPeriods();
    return run ? run->vantrel.burnPeriods : std::vector<BurnPeriod>();
}

OleDateTime VantrelRunSheetRules::CurrentConditioningStart() const {
    return Page(VantrelSheetPage::WeatherStream).GetConditioningStart();
}

// Uses the run without a null test; IsReady has made that test before calling.
bool VantrelRunSheetRules::StoredPartReady(VantrelSheetPage slot) const {
    const VantrelInputs& v = run->vantrel;
    switch (slot) {
    case VantrelSheetPage::WeatherStream:
        return v.GetBurnPeriodCount() >= 1;
    case VantrelSheetPage::ModelSettings:
        return !v.ignitionFile.empty();
    case VantrelSheetPage::Outputs:
        return CountVantrelOutputs(v) > 0;
    default:
        return true;
    }
}

// An empty text means no problem, which includes winds that do not come from a file. The run must
// not be null.
std::string VantrelRunSheetRules::AtmProblem() const {
    const auto* inputs = PageAs<VantrelFbInputsPageRules>(VantrelSheetPage::WeatherInputs);
    if (!inputs || inputs->windOption != VantrelWindAtmFile)
        return {};
    if (inputs->atmFile.empty())
        return "Need ATM File";
    // The engine needs at least one row of grids; an empty or broken file is caught here.
    AtmRunContext context = MakeAtmRunContext(*run);
    // The context made from the run has its periods replaced by the grid's present rows, so the
    // wind file is checked against what the user sees.
    context.burnPeriods = CurrentBurnPeriods();
    AtmWinds winds;
    const int code = winds.Read(context, inputs->atmFile);
    if (code != 0)
        return "ATM File invalid: " + AtmWinds::GetErrorText(code);
    if (winds.GetRecords().empty())
        return "ATM File has no wind grids";
    return {};
}

// Returns the first thing missing, in a fixed order: with neither ignition file nor burn periods,
// the user reads "Need Ignition File" first. UpdateStatus has already tested the run for null.
std::string VantrelRunSheetRules::StatusPart0() {
    const auto* inputs = PageAs<VantrelFbInputsPageRules>(VantrelSheetPage::WeatherInputs);
    const VantrelSheetPageRules& stream = Page(VantrelSheetPage::WeatherStream);
    if (!inputs || !CheckFmsFile(inputs->fuelMoistureFile).passed)
        return "Need Fuel Moisture File";
    // A file switched off is no file for the run.
    if (run->analysisArea && run->analysisArea->NeedsCustomFuels &&
        (!inputs->useCustomFuels || inputs->customFuelsFile.empty()))
        return "Need FMD File";
    const std::string streamFile = stream.GetWeatherStreamFile();
    if (streamFile.empty())
        return "Need a Weather Stream file";
    WxStream wx;
    wx.Read(streamFile);
    if (wx.records.empty())
        return "Weather Stream file invalid or empty";
    OleDateTime first, last;
    std::string message;
    if (!wx.GetPeriod(first, last, message))
        return "Weather Stream file invalid";
    if (stream.GetConditioningStart().GetStatus() != OleDateTime::Valid)
        return "Set FM Conditioning Period";
    // What the shown pages hold, else what the run stores.
    const auto* model = PageAs<VantrelPageRules>(VantrelSheetPage::ModelSettings);
    const bool modelShown = model && model->HasWindow();
    if ((modelShown ? model->crownFireMethod : run->outputs.crownFireMethod) < 0)
        return "Set Crown Fire Method";
    if ((modelShown ? model->ignitionFile : run->vantrel.ignitionFile).empty())
        return "Need Ignition File";
    const auto* periods = PageAs<VantrelWxBpPageRules>(VantrelSheetPage::WeatherStream);
    // The && binds tighter than the ?:, so the grid is asked only if the page exists and has a
    // window.
    if (periods && periods->HasWindow() ? periods->GetBurnPeriods().empty()
                                        : run->vantrel.burnPeriods.empty())
        return "Set Burn Periods";
    if (const std::string atm = AtmProblem(); !atm.empty())
        return atm;
    return "Inputs OK";
}

int VantrelRunSheetRules::CountSelectedOutputs() const {
    const VantrelSheetPageRules& page = Page(VantrelSheetPage::Outputs);
    if (page.HasWindow())
        if (const auto* outputs = dynamic_cast<const VantrelOutputsPageRules*>(&page))
            return outputs->CountSelected();
    return CountVantrelOutputs(run->vantrel);
}

void VantrelRunSheetRules::UpdateStatus() {
    if (!run)
        return;
    status[0] = StatusPart0();
    // Depends on the selected outputs, on whether the run has themes and on the out-of-date state,
    // so those must be settled before UpdateStatus is called.
    SetOutputsStatus(status, CountSelectedOutputs(), !run->themes.empty(), outputsOutOfDate);
}

void VantrelRunSheetRules::Store(VantrelSheetPage page) {
    Page(page).StoreToRun();
    lastStoreOrder.push_back(page);
}

// Gives the tree the run's present name and marks the document as modified, even if no page had a
// window to store.
void VantrelRunSheetRules::RefreshAfterStore() {
    if (!run->document)
        return;
    if (run->treeItem)
        run->document->SetTreeItemText(run->treeItem, run->name);
    run->document->SetModifiedFlag(true);
}

// Takes the values of all shown pages before it stores one, so a refusal on a later page leaves
// the run unchanged. Without a run there is nothing to save, and true is returned.
bool VantrelRunSheetRules::OnOK() {
    if (!run)
        return true;
    // A typed value the page refuses keeps the sheet open, so nothing typed is lost.
    for (VantrelSheetPage page : OkOrder)
        if (Page(page).HasWindow() && !Page(page).TakeData())
            return false;
    lastStoreOrder.clear();
    for (VantrelSheetPage page : OkOrder)
        if (Page(page).HasWindow())
            Store(page);
    RefreshAfterStore();
    if (run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
    if (Page(VantrelSheetPage::WeatherStream).HasWindow())
        Page(VantrelSheetPage::WeatherStream).SaveGridLayout();
    return true;
}

// Handles the pages one by one, unlike OnOK: a page that fails its check is skipped and makes the
// result false, while the others are still stored.
bool VantrelRunSheetRules::OnApply() {
    if (!run)
        return false;
    bool allChecked = true;
    lastStoreOrder.clear();
    for (VantrelSheetPage page : ApplyOrder) {
        VantrelSheetPageRules& rules = Page(page);
        if (!rules.HasWindow() || !rules.TakeData())
            continue;
        // A page whose check fails keeps its values out of the run.
        if (!rules.CheckBeforeStore()) {
            allChecked = false;
            continue;
        }
        Store(page);
    }
    RefreshAfterStore();
    // Comes after the stores because pages without a window are judged by the run.
    UpdateStatus();
    if (run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
    EnableLaunch(IsReady());
    return allChecked;
}

// Stores no page values; just the grid's layout outlives the sheet.
void VantrelRunSheetRules::OnCancel() {
    if (Page(VantrelSheetPage::WeatherStream).HasWindow())
        Page(VantrelSheetPage::WeatherStream).SaveGridLayout();
}

// OnApply runs first so that the run holds what the shown pages show, and IsReady then judges that
// state. A step that returns false ends the launch before BeginLaunch.
bool VantrelRunSheetRules::OnLaunch(VantrelLaunchSteps& steps) {
    if (!run)
        return false;
    if (!OnApply())
        return false;
    if (!IsReady())
        return false;
    // Pages never shown hold what the run holds; their checks run on that.
    for (const auto& page : pages)
        if (!page->HasWindow() && !page->CheckBeforeStore())
            return false;
    run->CheckFuelMoistureValues(); // warns only
    run->UpdateConditioningPeriod();
    if (!run->CheckFuelMoistureCoverage() || !run->CheckCustomFuelCoverage() || !run->CheckCustomFuelsFile())
        return false;

    steps.BeginLaunch(*run);
    steps.RunLaunch(*run);
    if (run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
    // Cleared only after RunLaunch returns, so a launch stopped by a check above keeps the
    // out-of-date state. The status is then refreshed before EndLaunch is called.
    outputsOutOfDate = 0;
    UpdateStatus();
    steps.EndLaunch(*run);
    return true;
}
