#pragma once
// The modal sheet of a basic run on the shared sheet frame; the rules live in RunSheetRules.

#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <functional>
#include <string>

class CRun;
class CRunInputsPage;
class CRunOutputsPage;
class CTrevassePage;
class CTreatPage;

class CRunSheet : public RulesSheet<RunSheetRules, RunSheetPage>, private BasicLaunchSteps {
public:
    CRunSheet(const std::string& caption, wxWindow* parent, int firstPage = 0);
    ~CRunSheet() override;

    void OnOK() override;
    void OnLaunch() override;

    CRunInputsPage* inputsPage = nullptr;
    CRunOutputsPage* outputsPage = nullptr;
    CTrevassePage* mttPage = nullptr;
    CTreatPage* treatPage = nullptr;

    // How the launch shows the progress dialog: the real one unless a test installs another.
    // Returns once the run's threads have ended; true when the run completed.
    std::function<bool(CRun& run, wxWindow* owner)> runProgress;
    // The same for minimum-travel-time (tom false) and treatment launches.
    std::function<bool(CRun& run, bool tom, wxWindow* owner)> runMttProgress;

private:
    void StartSheet() override;
    void OnPageActivated(int index) override;
    void OnHelp() override;

    void NewEngine(CRun& run) override;
    void BeginLaunch(CRun& run) override;
    void ClearOutputs(CRun& run) override;
    bool RunProgressDialog(CRun& run) override;
    void DeleteEngine(CRun& run) override;
    bool RunMttProgressDialog(CRun& run, bool tom) override;
    void EndLaunch(CRun& run) override;
};

// Opens the sheet of a basic or fire-growth run, parented to the main window; 0 for other run
// kinds.
int ShowRunSheetModal(CRun& run);
// Makes the document's commands open run sheets through ShowRunSheetModal; help topics of the
// sheets and their dialogs go to showHelp.
void InstallRunSheetOpener(std::function<void(int topic)> showHelp = {});
// Called with each sheet ShowRunSheetModal is about to show (tests script the sheet through it).
void SetRunSheetShownHandler(std::function<void(CRunSheet& sheet)> handler);
