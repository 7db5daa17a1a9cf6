#pragma once
// " Vantrel Run : " - the modal sheet of a fire-growth run on the shared sheet frame: the four
// pages, the "Launch Vantrel" button and the status panes. The rules live in VantrelRunSheetRules.

#include "Quenlor6/runsetup/VantrelRunSheetRules.h"
#include "Quenlor6/runsetup/ui/EngineRunSheet.h"

#include <functional>
#include <string>

class CRun;
class CVantrelFbInputsPage;
class CVantrelOutputsPage;
class CVantrelPage;
class CVantrelWxBpPage;

class CVantrelRunSheet : public EngineRunSheet<VantrelRunSheetRules, VantrelLaunchSteps, VantrelSheetPage,
                                               VantrelSheetPageCount> {
public:
    CVantrelRunSheet(const std::string& caption, wxWindow* parent, int firstPage = 0);

    void OnOK() override;

    CVantrelFbInputsPage* inputsPage = nullptr;
    CVantrelWxBpPage* streamPage = nullptr;
    CVantrelPage* modelPage = nullptr;
    CVantrelOutputsPage* outputsPage = nullptr;

private:
    void StartSheet() override;
    void OnPageActivated(int index) override;
    bool OnPageLeaving(int index) override;
    void OnHelp() override;

    void SetLaunchingSheet(CRun& run, bool launching) override;
};

// Called with each fire-growth sheet ShowRunSheetModal is about to show (tests script it).
void SetVantrelRunSheetShownHandler(std::function<void(CVantrelRunSheet& sheet)> handler);
// The fire-growth sheet of a run, shown modally; 1 after OK, 2 otherwise.
int ShowVantrelRunSheetModal(CRun& run);
