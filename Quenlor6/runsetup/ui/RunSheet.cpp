/*
 * Shows a run in a modal four-page sheet and launches it from there. Setting the run starts the
 * sheet; from then on each page activation, edit or launch goes through the shared rules object,
 * and SyncFromRules copies its state back to the buttons and status panes. During a launch the
 * rules call back into the sheet for the engine, the wait state and the progress dialog. Vantrel
 * and spatial Zelom runs are passed on to their own sheets.
 */
#include "Quenlor6/runsetup/ui/RunSheet.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/ui/MttPages.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheetLaunch.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/runsetup/ui/ZelomRunSheet.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

CRunSheet::CRunSheet(const std::string& caption, wxWindow* parent, int first)
    : RulesSheet(caption, parent, first) {
    inputsPage = new CRunInputsPage(notebook, this, rules.inputsPage);
    outputsPage = new CRunOutputsPage(notebook, this, rules.outputsPage);
    // Pages must be added in the order of the RunSheetPage values, since notebook indexes and that
    // enum are cast into each other.
    AddPage(inputsPage, "Inputs");
    AddPage(outputsPage, "Fire Behavior Options");
    mttPage = new CTrevassePage(notebook, this, rules.mttPage);
    treatPage = new CTreatPage(notebook, this, rules.treatPage);
    AddPage(mttPage, "Minimum Travel Time");
    AddPage(treatPage, "Treatment Optimization Model");
}

CRunSheet::~CRunSheet() {
    // The pages call into the rules, which go before the base class would destroy the pages.
    DestroyChildren();
    // The rules belong to the base class and outlive this body, so they must not keep pointers to
    // the destroyed pages.
    rules.inputsPage.AttachWindow(nullptr, nullptr);
    rules.inputsPage.readPickers = nullptr;
    rules.inputsPage.writePickers = nullptr;
    rules.outputsPage.AttachWindow(nullptr);
    rules.mttPage.AttachWindow(nullptr);
    rules.treatPage.AttachWindow(nullptr);
}

// Runs once, from SetRun, after the rules have the run. A firstPage of 1 opens Outputs; 0, 2 or
// any other value opens Inputs.
void CRunSheet::StartSheet() {
    // The first page is built now; the others the first time they are shown.
    const RunSheetPage first = firstPage == 1 ? RunSheetPage::Outputs : RunSheetPage::Inputs;
    rules.InitSheet();
    StartAt(static_cast<int>(first));
    rules.UpdateStatus();
}

void CRunSheet::OnPageActivated(int index) {
    const auto page = static_cast<RunSheetPage>(index);
    rules.SetActivePage(page);
    if (page == RunSheetPage::Inputs)
        rules.inputsPage.OnSetActive();
    else if (page == RunSheetPage::Outputs)
        rules.outputsPage.OnSetActive();
    else if (page == RunSheetPage::Mtt)
        rules.mttPage.OnSetActive();
    else if (page == RunSheetPage::Treatment)
        rules.treatPage.OnSetActive();
    SyncFromRules();
}

void CRunSheet::OnOK() {
    // A typed value out of its range keeps the sheet open, as on every other dialog.
    if (!rules.OnOK())
        return;
    EndModal(wxID_OK);
}

void CRunSheet::OnLaunch() {
    // The sheet passes itself as the BasicLaunchSteps, a conversion its private base allows only
    // inside the class.
    rules.OnLaunch(*this);
    SyncFromRules();
}

void CRunSheet::OnHelp() {
    const RunSheetPage page = rules.GetActivePage();
    ShowRunSetupHelp(page == RunSheetPage::Outputs     ? 51
                     : page == RunSheetPage::Mtt       ? 44
                     : page == RunSheetPage::Treatment ? 52
                                                       : 50);
}

void CRunSheet::NewEngine(CRun& run) {
    run.NewQuenlor();
}

// Needs a matching EndLaunch, or the sheet stays disabled under a busy cursor.
void CRunSheet::BeginLaunch(CRun& run) {
    run.runSheet = this;
    SyncFromRules();
    BeginLaunchWait();
}

void CRunSheet::ClearOutputs(CRun& run) {
    run.ClearOutputs();
    // With no link or no document, only the run's own outputs are cleared.
    if (RunDocumentLink* link = GetRunDocumentLink(); link && run.document)
        link->ClearOtherRunsDisplayFlags(*run.document, &run);
}

bool CRunSheet::RunProgressDialog(CRun& run) {
    // Done ahead of the choice below, so an installed runProgress also starts from reset progress.
    if (QuenlorEngine* engine = run.GetQuenlor())
        engine->ResetQuenlorProgress();
    if (runProgress)
        return runProgress(run, this);
    return RunWithProgressDialog(run, this);
}

void CRunSheet::DeleteEngine(CRun& run) {
    run.progressData = nullptr;
    run.DeleteQuenlor();
}

bool CRunSheet::RunMttProgressDialog(CRun& run, bool tom) {
    if (runMttProgress)
        return runMttProgress(run, tom, this);
    return RunMttWithProgressDialog(run, tom, this);
}

void CRunSheet::EndLaunch(CRun&) {
    EndLaunchWait();
}

void SetRunSheetShownHandler(std::function<void(CRunSheet& sheet)> handler) {
    SheetShownHandler<CRunSheet>() = std::move(handler);
}

// The Vantrel flag is tested first, so a run with both flags set opens the Vantrel sheet.
int ShowRunSheetModal(CRun& run) {
    if (run.isVantrelRun)
        return ShowVantrelRunSheetModal(run);
    if (run.isSpatialZelomRun)
        return ShowZelomRunSheetModal(run);
    CRunSheet sheet("Run : " + run.name, wxTheApp ? wxTheApp->GetTopWindow() : nullptr, 0);
    return ShowSheetModal(sheet, run);
}

void InstallRunSheetOpener(std::function<void(int topic)> showHelp) {
    // An empty showHelp leaves the current help handler in place.
    if (showHelp)
        GetRunSetupHooks().showHelpTopic = std::move(showHelp);
    GetRunSetupHooks().showRunSheet = [](CRun& run) { return ShowRunSheetModal(run); };
    GetDocDialogHooks().ShowRunSheet = [](CRun& run) { ShowRunSheetModal(run); };
    // A HasRunSheet already installed is kept, unlike the two openers above, which are replaced on
    // every call. This one accepts kinds 0 to 2, so -1 and 3 give false.
    if (!GetDocDialogHooks().HasRunSheet)
        GetDocDialogHooks().HasRunSheet = [](int runKind) { return runKind >= 0 && runKind <= 2; };
}
