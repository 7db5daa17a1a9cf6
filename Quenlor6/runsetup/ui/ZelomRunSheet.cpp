/*
 * Puts the four pages of a fire-effects run into the shared sheet frame and connects its buttons
 * to the rules. ShowZelomRunSheetModal builds the sheet as a local and hands it to ShowSheetModal;
 * StartSheet creates the inputs page before it starts the rules, and OK, Cancel and Apply go to
 * the rules first. The sheet is brought back in step with the rules when a page is shown and after
 * Apply.
 */
#include "Quenlor6/runsetup/ui/ZelomRunSheet.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/ui/ZelomPages.h"

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/utils.h>

CZELOMRunSheet::CZELOMRunSheet(const std::string& caption, wxWindow* parent, int first)
    : EngineRunSheet(caption, parent, first, LaunchSpatialZelomRun, ZelomProgressCaptionText) {
    inputsPage = new CZELOMInputsPage(notebook, this, rules.inputsPage);
    moisturePage = new CZELOMMoisturePage(notebook, this, rules.moisturePage);
    emissionsPage = new CZELOMEmissionsPage(notebook, this, rules.emissionsPage);
    consumptionPage = new CZELOMConsumptionPage(notebook, this, rules.consumptionPage);
    AddPage(inputsPage, "SpatialZelom Inputs");
    AddPage(moisturePage, "Moisture Options");
    AddPage(emissionsPage, "Emissions and Carbon Outputs");
    AddPage(consumptionPage, "Fuel Consumption Outputs");
}

void CZELOMRunSheet::StartSheet() {
    // The first page is built now, the others the first time they are shown. Only the inputs
    // page is created before the sheet's own start, so it always counts as created.
    inputsPage->EnsureCreated();
    const bool offered = rules.inputsPage.IsModified();
    rules.InitSheet();
    // The landscape offered as fuelbed raster leaves the outputs out of date.
    if (offered)
        rules.MarkChanged(rules.inputsPage);
    StartAt(StartPage());
}

void CZELOMRunSheet::OnPageActivated(int) {
    SyncFromRules();
}

void CZELOMRunSheet::OnOK() {
    rules.OnOK(this);
    EndModal(wxID_OK);
}

void CZELOMRunSheet::OnCancel() {
    rules.OnCancel(this);
    EndModal(wxID_CANCEL);
}

void CZELOMRunSheet::OnApply() {
    wxBusyCursor wait;
    rules.OnApply(this);
    SyncFromRules();
}

void CZELOMRunSheet::OnHelp() {
    // Help topics run from 58 in page order, so the third page, index 2, shows topic 60. The clamp
    // turns an index of -1 into the first page's topic.
    ShowRunSetupHelp(58 + std::clamp(GetActivePageIndex(), 0, ZelomSheetPageCount - 1));
}

void CZELOMRunSheet::SaveGridLayouts() {
    emissionsPage->SaveGridLayouts();
    consumptionPage->SaveGridLayout();
}

void CZELOMRunSheet::SetLaunchingSheet(CRun& run, bool launching) {
    // The run points back at the sheet just while it launches. Clearing the pointer matters
    // because the sheet is a local of ShowZelomRunSheetModal and is gone once that returns.
    run.zelomSheet = launching ? this : nullptr;
}

void SetZelomRunSheetShownHandler(std::function<void(CZELOMRunSheet& sheet)> handler) {
    SheetShownHandler<CZELOMRunSheet>() = std::move(handler);
}

int ShowZelomRunSheetModal(CRun& run) {
    CZELOMRunSheet sheet(ZelomSheetCaptionText + run.name, wxTheApp ? wxTheApp->GetTopWindow() : nullptr, 0);
    return ShowSheetModal(sheet, run);
}
