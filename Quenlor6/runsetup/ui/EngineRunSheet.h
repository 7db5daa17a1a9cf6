#pragma once
// What the fire-growth and fire-effects sheets share on the sheet frame: the page they open on,
// the launch through the rules and the scripted progress dialog.

#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <functional>
#include <string>

class CRun;
struct UPDialogThreadData;

template <class SheetRules, class LaunchSteps, class SheetPage, int PageCount>
class EngineRunSheet : public RulesSheet<SheetRules, SheetPage>, protected LaunchSteps {
    using Base = RulesSheet<SheetRules, SheetPage>;

public:
    void OnLaunch() override {
        rules.OnLaunch(*this);
        this->SyncFromRules();
    }

    // How the launch shows the progress dialog: the real one unless a test installs another. It
    // returns once both run threads have ended, with the completion the run reported.
    std::function<int(UPDialogThreadData& data, wxWindow* owner)> runProgress;

protected:
    // How the engine's run is launched: the progress dialog shown by showDialog.
    using LaunchRun = int (*)(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog);

    EngineRunSheet(const std::string& caption, wxWindow* parent, int first, LaunchRun launchRun,
                   const char* progressTitle)
        : Base(caption, parent, first), launch(launchRun), progressCaption(progressTitle) {}
    // The pages call into the rules, which go before the base class would destroy the pages.
    ~EngineRunSheet() override {
        this->DestroyChildren();
        for (int slot = 0; slot < PageCount; ++slot)
            rules.Page(static_cast<SheetPage>(slot)).AttachWindow(nullptr);
    }

    // The run knows the sheet that launches it until the launch ends.
    virtual void SetLaunchingSheet(CRun& run, bool launching) = 0;
    void BeginLaunch(CRun& run) override {
        SetLaunchingSheet(run, true);
        this->BeginLaunchWait();
    }
    void RunLaunch(CRun& run) override {
        launch(run, [this](UPDialogThreadData& data) {
            return this->ShowLaunchProgress(data, progressCaption, runProgress);
        });
    }
    void EndLaunch(CRun& run) override {
        SetLaunchingSheet(run, false);
        this->EndLaunchWait();
    }

    int StartPage() const { return firstPage >= 0 && firstPage < PageCount ? firstPage : 0; }

    using Base::firstPage;
    using Base::rules;

private:
    LaunchRun launch;
    const char* progressCaption;
};
