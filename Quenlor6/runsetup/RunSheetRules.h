#pragma once
// The rules of the run sheet of a basic run: its pages, the Launch button, the three status
// texts, Apply, OK and Cancel, and the launch sequence. The analysis a launch performs is chosen
// by the page that is active when Launch is pressed.

#include "Quenlor6/runsetup/MttPageRules.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/RunOutputsPageRules.h"

#include <array>
#include <string>

class CRun;

enum class RunSheetPage { None = -1, Inputs = 0, Outputs = 1, Mtt = 2, Treatment = 3 };

inline constexpr int RunSheetStatusBarId = 102;
inline constexpr int RunSheetLaunchId = 1066;
inline constexpr const char* OutputsUpToDateText = "All outputs up to date.";
inline constexpr const char* ProgressCaptionText = "Quenlor Progress...";

// The parts of a basic launch that are not rules: the engine, the progress dialog and the sheet's
// window. The sheet's window gives the real ones.
class BasicLaunchSteps {
public:
    virtual ~BasicLaunchSteps() = default;
    virtual void NewEngine(CRun& run) = 0;
    // Wait cursor, the run's sheet set, the sheet's window disabled.
    virtual void BeginLaunch(CRun& run) = 0;
    // The run's previous outputs cleared, the other runs' outputs hidden.
    virtual void ClearOutputs(CRun& run) = 0;
    // Resets the engine's progress and shows the progress dialog; returns once the run's threads
    // have ended, true when the run completed and its outputs were collected.
    virtual bool RunProgressDialog(CRun& run) = 0;
    virtual void DeleteEngine(CRun& run) = 0;
    // The minimum-travel-time or treatment run: the engine made, the progress dialog shown with
    // the branch's run procedure, the engine deleted once the run's threads have ended; true when
    // the run completed.
    virtual bool RunMttProgressDialog(CRun& run, bool tom) = 0;
    // Views refreshed, the sheet's window enabled, the progress dialog gone, the cursor back.
    virtual void EndLaunch(CRun& run) = 0;
};

class RunSheetRules {
public:
    RunSheetRules();
    RunSheetRules(const RunSheetRules&) = delete;
    RunSheetRules& operator=(const RunSheetRules&) = delete;

    RunInputsPageRules inputsPage;
    RunOutputsPageRules outputsPage;
    TrevassePageRules mttPage;
    TreatPageRules treatPage;

    // The run edited; hands it to the pages, which answer from its settings until shown.
    void SetRun(CRun* runToEdit);
    CRun* GetRun() const { return run; }

    // OnInitDialog: the Launch button exists (disabled, hidden), changed cleared, status filled.
    void InitSheet();

    // The page now active; the page's own activation is called by the window.
    void SetActivePage(RunSheetPage page) { activePage = page; }
    RunSheetPage GetActivePage() const { return activePage; }

    // Launch button; each does nothing while the button has no window.
    void SetLaunchText(const std::string& text);
    void EnableLaunch(bool enable);
    void ShowLaunch(int show);
    const LaunchButtonState& GetLaunchButton() const { return launchButton; }

    int IsChanged() const { return changed; }
    // A page changed: the status follows what the pages now hold.
    void SetChanged();
    bool IsAnyPageModified() const;

    void SetWindDirectionCopies(int degrees);
    bool ValidatePage(RunSheetPage page);
    bool CheckLaunchInputs();

    void UpdateStatus();
    const std::array<std::string, 3>& GetStatus() const { return status; }

    // Writes the changed pages into the run; false when a page refused a typed value (its message
    // shown), that page then unwritten.
    bool OnApply();
    // Takes what every shown page holds and writes it into the run; the caller then ends the sheet
    // with OK. False, nothing written, when a page refused a typed value (its message shown).
    bool OnOK();
    // Nothing is written; the caller ends the sheet with Cancel.
    void OnCancel() {}
    // True when a launch ran.
    bool OnLaunch(BasicLaunchSteps& steps);
    // The generated-wind resolution raised to the calculation resolution, truncated.
    static void RaiseWindResolution(CRun& run, double resolution);

private:
    std::string StatusPart0();
    int CountSelectedOutputs() const;
    // The travel-time and treatment settings as their pages now hold them (else as stored).
    MttInputs PageMtt() const;
    TreatInputs PageTreat() const;
    void RefreshAfterChange();

    CRun* run = nullptr;
    RunSheetPage activePage = RunSheetPage::Inputs;
    LaunchButtonState launchButton;
    int changed = 0;
    std::array<std::string, 3> status;
};
