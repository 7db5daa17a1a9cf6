/*
 * Ties the four pages of a run sheet to one CRun: it checks them, words the status, writes them
 * into the run and carries out a launch. Call SetRun before InitSheet, or the status texts stay
 * unfilled. Typed values go first into a page through TakeData, are judged by ValidatePage, and
 * reach the run in OnApply or OnOK; for a page without a window the run's stored settings stand
 * in. OnLaunch builds on these steps, drives the engine through BasicLaunchSteps and keeps the
 * outputs-current flags that decide whether a later launch has anything to do.
 */
#include "Quenlor6/runsetup/RunSheetRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

namespace {

// The run's output flags that make the engine produce an output.
int CountRunOutputs(const CRunOutputs& o) {
    // A flag missing from this list is not counted in the status while the outputs page has no
    // window.
    const bool flags[] = {o.flameLength,     o.spreadRate,       o.intensity,     o.heatArea,
                          o.crownState,      o.solarRadiation,   o.fuelMoisture1, o.fuelMoisture10,
                          o.midflame,        o.horizRate,        o.spreadVectors, o.crownFractionBurned,
                          o.fuelMoisture100, o.fuelMoisture1000, o.maxSpot,       o.maxSpotDir,
                          o.maxSpotDx,       o.maxSpotVectors};
    int count = 0;
    for (bool flag : flags)
        count += flag ? 1 : 0;
    return count;
}

// Any nonzero flag counts as one, so a stored 2 adds the same as a stored 1.
int CountSet(std::initializer_list<int> flags) {
    int count = 0;
    for (int flag : flags)
        count += flag ? 1 : 0;
    return count;
}

} // namespace

// The pages keep a pointer to this object, which is why the class cannot be copied: a copy's pages
// would still report to the first sheet.
RunSheetRules::RunSheetRules() {
    inputsPage.SetSheet(this);
    outputsPage.SetSheet(this);
    mttPage.SetSheet(this);
    treatPage.SetSheet(this);
}

// The pages get their run before LoadFromRun, which reads from it. The pointer is kept, not owned,
// so the run must outlive its use here.
void RunSheetRules::SetRun(CRun* runToEdit) {
    run = runToEdit;
    inputsPage.SetRun(run);
    outputsPage.SetRun(run);
    mttPage.SetRun(run);
    treatPage.SetRun(run);
    // Until a page is shown it answers from the run's stored settings.
    inputsPage.LoadFromRun();
    outputsPage.LoadFromRun();
    mttPage.LoadFromRun();
    treatPage.LoadFromRun();
}

// The button is marked as existing before anything else touches it, because SetLaunchText,
// EnableLaunch and ShowLaunch do nothing until then.
void RunSheetRules::InitSheet() {
    launchButton = LaunchButtonState();
    launchButton.exists = true;
    launchButton.text = "Launch";
    changed = 0;
    UpdateStatus();
}

void RunSheetRules::SetLaunchText(const std::string& text) {
    if (launchButton.exists)
        launchButton.text = text;
}

void RunSheetRules::EnableLaunch(bool enable) {
    if (launchButton.exists)
        launchButton.enabled = enable;
}

// Exactly 1 shows the button; any other number hides it.
void RunSheetRules::ShowLaunch(int show) {
    if (launchButton.exists)
        launchButton.shown = show == 1;
}

bool RunSheetRules::IsAnyPageModified() const {
    return inputsPage.IsModified() || outputsPage.IsModified() || mttPage.IsModified() ||
           treatPage.IsModified();
}

// The travel-time and treatment settings each hold their own copy, and both are written straight
// into the run without waiting for Apply.
void RunSheetRules::SetWindDirectionCopies(int degrees) {
    if (!run)
        return;
    run->mtt.windDirectionCopy = degrees;
    run->treat.windDirectionCopy = degrees;
}

// Tells whether the run could be launched from the given page. Shown pages are read first so that
// the checks see what is typed now, and the inputs must pass whichever page is asked about.
// Nothing is written to the run's settings here by the sheet itself; that is left to OnApply and
// OnOK.
bool RunSheetRules::ValidatePage(RunSheetPage page) {
    if (!run)
        return false;
    if (inputsPage.HasWindow())
        inputsPage.TakeData();
    if (outputsPage.HasWindow())
        outputsPage.TakeData();
    // A never-shown inputs page holds the run's stored settings, so it can answer as well.
    if (!inputsPage.CheckInputs())
        return false;
    // A shown page answers from its boxes, which may differ from the outputs last stored in the
    // run.
    const bool outputsReady =
        outputsPage.HasWindow() ? outputsPage.CheckOutputs() : run->outputs.HasSelection();
    switch (page) {
    case RunSheetPage::Outputs:
        return outputsReady;
    case RunSheetPage::Mtt:
        return mttPage.HasWindow() ? mttPage.IsComplete() : run->mtt.IsReady();
    case RunSheetPage::Treatment:
        return treatPage.HasWindow() ? treatPage.IsComplete() : run->treat.IsReady();
    // Inputs and None end here, so no launch can start from them.
    default:
        return false;
    }
}

// The run must be set, as it is used unchecked; OnLaunch makes sure of that. The checks stop at
// the first that fails, so later ones are not reached.
bool RunSheetRules::CheckLaunchInputs() {
    run->CheckFuelMoistureValues(); // warns only
    if (!run->inputs.noConditioning)
        run->UpdateConditioningPeriod();
    if (!run->CheckFuelMoistureCoverage())
        return false;
    if (!run->CheckCustomFuelCoverage())
        return false;
    return run->CheckCustomFuelsFile();
}

// Returned by value, so callers can weigh unsaved page settings without touching the run.
MttInputs RunSheetRules::PageMtt() const {
    return mttPage.HasWindow() ? mttPage.CurrentInputs() : run->mtt;
}

TreatInputs RunSheetRules::PageTreat() const {
    return treatPage.HasWindow() ? treatPage.CurrentInputs() : run->treat;
}

void RunSheetRules::SetChanged() {
    changed = 1;
    UpdateStatus();
}

// Finds the first thing still missing and returns its text, so the order of the tests is the order
// in which the user is led through the inputs. It reads the members of the inputs page, not its
// controls; typed values count once TakeData has run.
std::string RunSheetRules::StatusPart0() {
    const RunInputsPageRules& page = inputsPage;
    if (!CheckFmsFile(page.fuelMoistureFile).passed)
        return "Need Fuel Moisture File";
    // A file switched off is no file for the run.
    if (run->analysisArea && run->analysisArea->NeedsCustomFuels &&
        (!page.useCustomFuels || page.customFuelsFile.empty()))
        return "Need FMD File";
    // A negative selection means that no method is chosen yet.
    if (page.crownFireMethodSelection < 0)
        return "Set Crown Fire Method";
    if (page.windMode == 2) {
        if (page.windDirectionGridFile.empty())
            return "Need Wind Direction file";
        if (page.windSpeedGridFile.empty())
            return "Need Wind Speed file";
    }
    // The stream matters only when conditioning is on and uses it, so a leftover file name is
    // otherwise ignored.
    if (!page.noConditioning && page.useWeatherStream) {
        if (page.weatherStreamFile.empty())
            return "Need a Weather Stream file";
        WxStream stream;
        stream.Read(page.weatherStreamFile);
        std::string text;
        if (stream.records.empty())
            text = "Weather Stream file invalid or empty";
        // A later finding replaces an earlier one: a stream without records whose period also
        // cannot be found is reported as "Weather Stream file invalid". The dates are compared
        // only when both are valid, and equal dates pass.
        platform::OleDateTime first, last;
        std::string message;
        if (!stream.GetPeriod(first, last, message))
            text = "Weather Stream file invalid";
        else if (page.start.IsValid() && page.end.IsValid() && page.start > page.end)
            text = "Set FM Conditioning Period";
        if (!text.empty())
            return text;
    }
    if (page.noConditioning) {
        // Copies of what the pages hold now, so the text follows edits that are not applied yet.
        const TreatInputs treat = PageTreat();
        const MttInputs mtt = PageMtt();
        if (!treat.IsReady() && (treat.outTreatment || treat.outOpportunities) &&
            treat.idealLandscapeFile.empty())
            return "Need Ideal Landscape";
        if (!mtt.IsReady() && mtt.ignitionSource == 0 && mtt.HasSingleRunOutput() && mtt.ignitionFile.empty())
            return "Need Ignition File";
        // Random ignitions and fire lists: say what keeps the travel-time launch grey.
        if (!mtt.IsReady() && (mtt.ignitionSource == 2 || mtt.ignitionSource == 3)) {
            if (!mtt.HasRandomIgnitionOutput())
                return "Select Burn Probability Outputs";
            if (mtt.ignitionSource == 3 && mtt.fireListFile.empty())
                return "Need Fire List File";
        }
    }
    return "Inputs OK";
}

// Adds the selected basic outputs to those of one further analysis. Treatment goes first: when it
// is ready, the travel-time outputs are left out even if they are ready too.
int RunSheetRules::CountSelectedOutputs() const {
    int count = outputsPage.HasWindow() ? outputsPage.CountSelected() : CountRunOutputs(run->outputs);
    const TreatInputs treat = PageTreat();
    const MttInputs mtt = PageMtt();
    if (treat.IsReady()) {
        count += treat.outOpportunities ? 1 : 0;
        // The outputs of a single fire count only with an ignition file and the treatment output
        // chosen. With 4 basic outputs, opportunities, arrival and spread rate set, the total is 4
        // + 1 + 2 = 7; without the ignition file it is 5.
        if (!treat.ignitionFile.empty() && treat.outTreatment)
            count += CountSet({treat.outArrival, treat.outContour, treat.outIntensity, treat.outFlowPaths,
                               treat.outInfluence, treat.outMajorPaths, treat.outRos});
    } else if (mtt.IsReady()) {
        // Sources 2 and 3 draw on one set of outputs and source 0 on another; a flag left set in
        // the other set is not counted. Any other source adds nothing.
        if (mtt.ignitionSource == 2 || mtt.ignitionSource == 3)
            count += CountSet({mtt.outBurnProbabilities, mtt.outPerimeters, mtt.outFlpEnglish,
                               mtt.outFlpMetric, mtt.outFireSizeList});
        else if (mtt.ignitionSource == 0)
            count += CountSet({mtt.outRos, mtt.outInfluence, mtt.outArrival, mtt.outIntensity,
                               mtt.outFlowPaths, mtt.outMajorPaths, mtt.outContour, mtt.outIgnitions,
                               mtt.outEmberLocations, mtt.outEmberList});
    }
    return count;
}

void RunSheetRules::UpdateStatus() {
    if (!run)
        return;
    status[0] = StatusPart0();
    SetOutputsStatus(status, CountSelectedOutputs(), !run->themes.empty(), changed);
}

// The name may have been edited on the inputs page, so the tree item is given it again. The run
// must be set.
void RunSheetRules::RefreshAfterChange() {
    if (run->document) {
        if (run->treeItem)
            run->document->SetTreeItemText(run->treeItem, run->name);
        run->document->SetModifiedFlag(true);
    }
}

bool RunSheetRules::OnApply() {
    if (!run)
        return false;
    bool taken = true;
    // Remembers a refusal without stopping, so the other pages are still written. If the
    // travel-time page refuses a value, the inputs and outputs taken before it stay in the run and
    // OnApply returns false.
    const auto take = [&taken](auto& page) {
        const bool read = page.TakeData();
        taken = taken && read;
        return read;
    };
    if (inputsPage.HasWindow() && take(inputsPage))
        inputsPage.ApplyToRun();
    if (outputsPage.HasWindow() && take(outputsPage))
        outputsPage.ApplyToRun();
    // Unlike the first two pages, this one and the treatment page are written only when modified.
    if (mttPage.HasWindow() && mttPage.IsModified() && take(mttPage))
        mttPage.SaveToRun();
    if (treatPage.HasWindow() && treatPage.IsModified() && take(treatPage))
        treatPage.SaveToRun();
    RefreshAfterChange();
    UpdateStatus();
    // Comes after the writing, since a page without a window is judged by what the run holds. On
    // the inputs page the button is disabled in any case.
    EnableLaunch(activePage != RunSheetPage::Inputs && ValidatePage(activePage));
    if (run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
    return taken;
}

bool RunSheetRules::OnOK() {
    if (!run)
        return true;
    // What the user typed on any page is taken; a value a page refuses keeps the sheet open with
    // its message, the run untouched, rather than closing it without the value.
    if (!inputsPage.TakeData() || !outputsPage.TakeData() || (mttPage.IsModified() && !mttPage.TakeData()) ||
        (treatPage.IsModified() && !treatPage.TakeData()))
        return false;
    // The answer is not used: an incomplete page does not keep the sheet open, only a refused
    // value does.
    ValidatePage(activePage);
    if (inputsPage.HasWindow())
        inputsPage.ApplyToRun();
    if (outputsPage.HasWindow())
        outputsPage.ApplyToRun();
    if (mttPage.HasWindow() && mttPage.IsModified())
        mttPage.SaveToRun();
    if (treatPage.HasWindow() && treatPage.IsModified())
        treatPage.SaveToRun();
    RefreshAfterChange();
    if (run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
    return true;
}

// Never lowers the value. With 60 stored, 90.7 gives 90, 30 leaves 60, and 60.5 passes the test
// but is cut back to 60.
void RunSheetRules::RaiseWindResolution(CRun& run, double resolution) {
    if (resolution > run.inputs.griddedWindResolution)
        run.inputs.griddedWindResolution = static_cast<int>(resolution);
}

// Stores the pages, decides whether anything is out of date, checks the inputs and then runs the
// branch of the active page. A false return means that no launch began, though the pages may
// already have been written.
bool RunSheetRules::OnLaunch(BasicLaunchSteps& steps) {
    if (!run || (activePage != RunSheetPage::Outputs && activePage != RunSheetPage::Mtt &&
                 activePage != RunSheetPage::Treatment))
        return false;
    const bool basic = activePage == RunSheetPage::Outputs;
    const bool tom = activePage == RunSheetPage::Treatment;
    // The basic branch validates first and applies second; the other two the other way round.
    if (basic) {
        if (!ValidatePage(activePage))
            return false;
        OnApply();
    } else {
        // A value the page refused is not launched with the run's older one in its place.
        if (!OnApply() || !ValidatePage(activePage))
            return false;
    }

    // Outdated basic outputs make the travel-time and treatment outputs outdated as well, and the
    // launch goes ahead.
    if (!run->basicOutputsCurrent) {
        run->mttOutputsCurrent = false;
        run->tomOpportunitiesCurrent = false;
        run->tomOutputsCurrent = false;
    } else if (!(run->treat.IsReady() && !(run->tomOpportunitiesCurrent && run->tomOutputsCurrent))) {
        if (!run->mtt.IsReady() || run->mttOutputsCurrent) {
            platform::GetUi().Message(OutputsUpToDateText);
            return false;
        }
    }
    if (!CheckLaunchInputs())
        return false;

    // The basic engine is made here and deleted after its dialog; RunMttProgressDialog sees to
    // both for the other two branches.
    if (basic)
        steps.NewEngine(*run);
    run->UpdateOutputState();
    // This alters the stored inputs, so the raised resolution stays in the run after the launch.
    if (!basic)
        RaiseWindResolution(*run, tom ? run->treat.resolution : run->mtt.resolution);
    if (tom) {
        run->vantrelSheet = nullptr;
        run->zelomSheet = nullptr;
    }
    // BeginLaunch disables the sheet's window and EndLaunch enables it again. Do not put a return
    // between them, or the window stays disabled.
    steps.BeginLaunch(*run);
    steps.ClearOutputs(*run);
    bool completed = false;
    if (basic) {
        completed = steps.RunProgressDialog(*run);
        steps.DeleteEngine(*run);
    } else {
        completed = steps.RunMttProgressDialog(*run, tom);
    }
    // The run now holds what these settings compute, until a page changes them.
    if (completed) {
        // Completing any of the three branches marks the basic outputs current; the other two also
        // mark their own.
        run->basicOutputsCurrent = true;
        if (tom) {
            run->tomOutputsCurrent = true;
            run->tomOpportunitiesCurrent = true;
        } else if (!basic) {
            run->mttOutputsCurrent = true;
        }
    }
    if (run->document)
        run->document->UpdateAllViews(0);
    if (run->document && run->document->PointDialog)
        run->document->PointDialog->Rebuild();
    // A launch that did not finish (cancelled or failed) leaves outputs still to be made.
    changed = completed ? 0 : 1;
    UpdateStatus();
    steps.EndLaunch(*run);
    // True means that a launch ran, not that it finished; changed tells the two apart.
    return true;
}
