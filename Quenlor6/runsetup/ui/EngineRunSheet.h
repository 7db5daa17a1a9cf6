#pragma once
// What the fire-growth and fire-effects sheets share on the sheet frame: their rules, the page
// they open on, the launch through the rules and the scripted progress dialog.

#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <functional>
#include <string>

class CRun;
struct UPDialogThreadData;

template <class SheetRules, class LaunchSteps, class SheetPage, int PageCount>
class EngineRunSheet : public RunSheetFrame, protected LaunchSteps {
public:
    CRun* GetRun() const { return rules.GetRun(); }
    SheetRules& Rules() { return rules; }

    // Launch button, status bar and Apply from the rules.
    virtual void SyncFromRules() = 0;
    void OnPageEdited() override { SyncFromRules(); }

    void OnLaunch() override {
        rules.OnLaunch(*this);
        SyncFromRules();
    }
    // Switches pages as the user would (the leaving page may refuse).
    bool SelectPage(SheetPage page) { return SelectPageIndex(static_cast<int>(page)); }

    // How the launch shows the progress dialog: the real one unless a test installs another. It
    // returns once both run threads have ended, with the completion the run reported.
    std::function<int(UPDialogThreadData& data, wxWindow* owner)> runProgress;

protected:
    EngineRunSheet(const std::string& caption, wxWindow* parent, int first)
        : RunSheetFrame(caption, parent), firstPage(first) {}

    // The pages call into the rules, which go before the base class would destroy the pages.
    void DestroyPages() {
        DestroyChildren();
        for (int slot = 0; slot < PageCount; ++slot)
            rules.Page(static_cast<SheetPage>(slot)).AttachWindow(nullptr);
    }
    int StartPage() const { return firstPage >= 0 && firstPage < PageCount ? firstPage : 0; }

    SheetRules rules;
    int firstPage;
    bool initialised = false;
};
