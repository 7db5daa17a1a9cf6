#pragma once
// " Vantrel Run : " - the modal sheet of a fire-growth run on the shared sheet frame: the four
// pages, the "Launch Vantrel" button and the status panes. The rules live in VantrelRunSheetRules.

#include "Quenlor6/runsetup/VantrelRunSheetRules.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <functional>
#include <string>

class CRun;
class CVantrelFbInputsPage;
class CVantrelOutputsPage;
class CVantrelPage;
class CVantrelWxBpPage;
struct UPDialogThreadData;

class CVantrelRunSheet : public RunSheetFrame, private VantrelLaunchSteps {
public:
    CVantrelRunSheet(const std::string& caption, wxWindow* parent, int firstPage = 0);
    ~CVantrelRunSheet() override;

    // The run edited; set before the sheet is shown. The first page is built then.
    void SetRun(CRun* run);
    CRun* GetRun() const { return rules.GetRun(); }
    VantrelRunSheetRules& Rules() { return rules; }

    // Launch button, status bar and Apply from the rules.
    void SyncFromRules();
    void OnPageEdited() override { SyncFromRules(); }

    void OnOK() override;
    void OnCancel() override;
    void OnApply() override;
    void OnLaunch() override;
    // Switches pages as the user would (the leaving page may refuse).
    bool SelectPage(VantrelSheetPage page) { return SelectPageIndex(static_cast<int>(page)); }

    CVantrelFbInputsPage* inputsPage = nullptr;
    CVantrelWxBpPage* streamPage = nullptr;
    CVantrelPage* modelPage = nullptr;
    CVantrelOutputsPage* outputsPage = nullptr;

    // How the launch shows the progress dialog: the real one unless a test installs another. It
    // returns once both run threads have ended, with the completion the run reported.
    std::function<int(UPDialogThreadData& data, wxWindow* owner)> runProgress;

private:
    void OnPageActivated(int index) override;
    bool OnPageLeaving(int index) override;
    void OnHelp() override;

    void BeginLaunch(CRun& run) override;
    void RunLaunch(CRun& run) override;
    void EndLaunch(CRun& run) override;

    VantrelRunSheetRules rules;
    int firstPage;
    bool initialised = false;
};

// Called with each fire-growth sheet ShowRunSheetModal is about to show (tests script it).
void SetVantrelRunSheetShownHandler(std::function<void(CVantrelRunSheet& sheet)> handler);
// The fire-growth sheet of a run, shown modally; 1 after OK, 2 otherwise.
int ShowVantrelRunSheetModal(CRun& run);
