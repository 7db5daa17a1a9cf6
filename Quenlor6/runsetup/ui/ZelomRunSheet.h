#pragma once
// "SpatialZelom Run : " - the modal sheet of a fire-effects run on the shared sheet frame: four
// pages, the "Launch SpatialZelom" button and the status panes. The rules live in ZelomSheetRules.

#include "Quenlor6/runsetup/ZelomSheetRules.h"
#include "Quenlor6/runsetup/ui/EngineRunSheet.h"

#include <functional>
#include <string>

class CRun;
class CZELOMInputsPage;
class CZELOMMoisturePage;
class CZELOMEmissionsPage;
class CZELOMConsumptionPage;

class CZELOMRunSheet
    : public EngineRunSheet<ZelomSheetRules, ZelomLaunchSteps, ZelomSheetPage, ZelomSheetPageCount> {
public:
    CZELOMRunSheet(const std::string& caption, wxWindow* parent, int firstPage = 0);

    void OnOK() override;
    void OnCancel() override;
    void OnApply() override;

    CZELOMInputsPage* inputsPage = nullptr;
    CZELOMMoisturePage* moisturePage = nullptr;
    CZELOMEmissionsPage* emissionsPage = nullptr;
    CZELOMConsumptionPage* consumptionPage = nullptr;

private:
    void StartSheet() override;
    void OnPageActivated(int index) override;
    void OnHelp() override;

    void SetLaunchingSheet(CRun& run, bool launching) override;
    void SaveGridLayouts() override;
};

// Called with each fire-effects sheet ShowZelomRunSheetModal is about to show (tests script it).
void SetZelomRunSheetShownHandler(std::function<void(CZELOMRunSheet& sheet)> handler);
// The fire-effects sheet of a run, shown modally; 1 after OK, 2 otherwise.
int ShowZelomRunSheetModal(CRun& run);
