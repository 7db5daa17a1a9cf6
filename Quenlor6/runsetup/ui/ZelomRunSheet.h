#pragma once
// "SpatialZelom Run : " - the modal sheet of a fire-effects run on the shared sheet frame: four
// pages, the "Launch SpatialZelom" button and the status panes. The rules live in ZelomSheetRules.

#include "Quenlor6/runsetup/ZelomSheetRules.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <functional>
#include <string>

class CRun;
class CZELOMInputsPage;
class CZELOMMoisturePage;
class CZELOMEmissionsPage;
class CZELOMConsumptionPage;
struct UPDialogThreadData;

class CZELOMRunSheet : public RunSheetFrame, private ZelomLaunchSteps {
public:
    CZELOMRunSheet(const std::string& caption, wxWindow* parent, int firstPage = 0);
    ~CZELOMRunSheet() override;

    // The run edited; set before the sheet is shown. The first page is built then.
    void SetRun(CRun* run);
    CRun* GetRun() const { return rules.GetRun(); }
    ZelomSheetRules& Rules() { return rules; }

    // Launch button, status bar and Apply from the rules.
    void SyncFromRules();
    void OnPageEdited() override { SyncFromRules(); }

    void OnOK() override;
    void OnCancel() override;
    void OnApply() override;
    void OnLaunch() override;
    bool SelectPage(ZelomSheetPage page) { return SelectPageIndex(static_cast<int>(page)); }

    CZELOMInputsPage* inputsPage = nullptr;
    CZELOMMoisturePage* moisturePage = nullptr;
    CZELOMEmissionsPage* emissionsPage = nullptr;
    CZELOMConsumptionPage* consumptionPage = nullptr;

    // How the launch shows the progress dialog: the real one unless a test installs another. It
    // returns once both run threads have ended, with the completion the run reported.
    std::function<int(UPDialogThreadData& data, wxWindow* owner)> runProgress;

private:
    void OnPageActivated(int index) override;
    void OnHelp() override;

    void BeginLaunch(CRun& run) override;
    void RunLaunch(CRun& run) override;
    void EndLaunch(CRun& run) override;
    void SaveGridLayouts() override;

    ZelomSheetRules rules;
    int firstPage;
    bool initialised = false;
};

// Called with each fire-effects sheet ShowZelomRunSheetModal is about to show (tests script it).
void SetZelomRunSheetShownHandler(std::function<void(CZELOMRunSheet& sheet)> handler);
// The fire-effects sheet of a run, shown modally; 1 after OK, 2 otherwise.
int ShowZelomRunSheetModal(CRun& run);
