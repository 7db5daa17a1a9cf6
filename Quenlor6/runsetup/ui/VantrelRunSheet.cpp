/*
 * Puts the four pages into one modal sheet and passes its events on to the sheet rules. A page's
 * tab index is cast directly to VantrelSheetPage, so the order of the AddPage calls must match
 * that enum. Activating or leaving a page first informs the rules and then calls SyncFromRules to
 * bring the display up to date. The free functions at the end show the sheet for a run and set the
 * handler for when it is shown.
 */
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/ui/VantrelFbInputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelOutputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelPages.h"

#include <wx/app.h>
#include <wx/notebook.h>

CVantrelRunSheet::CVantrelRunSheet(const std::string& caption, wxWindow* parent, int first)
    : EngineRunSheet(caption, parent, first, LaunchVantrelRun, VantrelProgressCaptionText) {
    // These two rules pages must already exist in the sheet rules, as the results are dereferenced
    // directly. The rules for the other two pages are created below.
    auto& inputsRules = *rules.PageAs<VantrelFbInputsPageRules>(VantrelSheetPage::WeatherInputs);
    auto& outputsRules = *rules.PageAs<VantrelOutputsPageRules>(VantrelSheetPage::Outputs);
    inputsPage = new CVantrelFbInputsPage(notebook, this, inputsRules);
    AddPage(inputsPage, "Weather Inputs");
    auto streamRules = std::make_unique<VantrelWxBpPageRules>();
    streamPage = new CVantrelWxBpPage(notebook, this, *streamRules);
    // Only ownership moves here. The rules object stays at the same address, so the reference
    // given to the page remains valid.
    rules.SetPage(VantrelSheetPage::WeatherStream, std::move(streamRules));
    AddPage(streamPage, "Weather Stream and Burn Periods");
    auto modelRules = std::make_unique<VantrelPageRules>();
    modelPage = new CVantrelPage(notebook, this, *modelRules);
    rules.SetPage(VantrelSheetPage::ModelSettings, std::move(modelRules));
    AddPage(modelPage, "Model Settings");
    outputsPage = new CVantrelOutputsPage(notebook, this, outputsRules);
    AddPage(outputsPage, "Outputs");
}

void CVantrelRunSheet::StartSheet() {
    // The first page is built now, the others the first time they are shown.
    StartAt(StartPage());
    // Comes after StartAt, so the first page already has its controls when the rules set up the
    // sheet.
    rules.InitSheet();
}

void CVantrelRunSheet::OnPageActivated(int index) {
    rules.SetActivePage(static_cast<VantrelSheetPage>(index));
    // A page without controls yet is passed over: its rules get no OnSetActive call, but the sheet
    // rules still record it as active.
    if (auto* page = dynamic_cast<RunSheetPageWindow*>(GetPageWindow(index)); page && page->IsCreated())
        rules.Page(static_cast<VantrelSheetPage>(index)).OnSetActive();
    SyncFromRules();
}

bool CVantrelRunSheet::OnPageLeaving(int index) {
    auto* page = dynamic_cast<RunSheetPageWindow*>(GetPageWindow(index));
    if (!page || !page->IsCreated())
        return true;
    // A false answer keeps the user on the page. The sync runs in either case, so changes the
    // rules made while checking are shown.
    const bool leave = rules.Page(static_cast<VantrelSheetPage>(index)).OnKillActive();
    SyncFromRules();
    return leave;
}

void CVantrelRunSheet::OnOK() {
    if (!rules.OnOK())
        return;
    EndModal(wxID_OK);
}

void CVantrelRunSheet::OnHelp() {
    static constexpr int Topics[VantrelSheetPageCount] = {15, 5, 17, 16};
    const int page = static_cast<int>(rules.GetActivePage());
    // Topics are in page order, so page 2 opens topic 17. An index out of range falls back to the
    // first entry.
    ShowRunSetupHelp(Topics[page >= 0 && page < VantrelSheetPageCount ? page : 0]);
}

void CVantrelRunSheet::SetLaunchingSheet(CRun& run, bool launching) {
    // The run points at this sheet only while launching; clearing it afterwards matters because
    // the sheet is a local object in ShowVantrelRunSheetModal.
    run.vantrelSheet = launching ? this : nullptr;
}

void SetVantrelRunSheetShownHandler(std::function<void(CVantrelRunSheet& sheet)> handler) {
    SheetShownHandler<CVantrelRunSheet>() = std::move(handler);
}

int ShowVantrelRunSheetModal(CRun& run) {
    // Without an application object the sheet simply has no parent. It lives on the stack and is
    // gone once the modal call returns.
    CVantrelRunSheet sheet(VantrelSheetCaptionText + run.name, wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                           0);
    return ShowSheetModal(sheet, run);
}
