#pragma once
// The rules of the fire-growth run sheet: its four pages, the Launch button, the three status
// panes, the ready test, OK, Apply, Cancel and the launch sequence. Each page is a
// VantrelSheetPageRules; a page whose window was never built answers from the run's settings.

#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/weather/BurnPeriod.h"
#include "platform/core/OleDateTime.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CRun;
class VantrelRunSheetRules;

// The tabs, in their order on the sheet.
enum class VantrelSheetPage : int { WeatherInputs = 0, WeatherStream = 1, ModelSettings = 2, Outputs = 3 };
inline constexpr int VantrelSheetPageCount = 4;

inline constexpr const char* VantrelLaunchText = "Launch Vantrel";
inline constexpr const char* VantrelProgressCaptionText = "Vantrel Progress...";
inline constexpr const char* VantrelSheetCaptionText = " Vantrel Run : ";

// What the sheet asks of each page. A page's window is attached when it is first shown; until
// then the page holds nothing of its own and the sheet reads the run.
class VantrelSheetPageRules : public SheetPageRules<VantrelRunSheetRules> {
public:
    // The page's values from the run; called when the page's window is built.
    virtual void LoadFromRun() = 0;
    // The page's values into the run; the run's output-state flags are cleared when the page
    // changed (pages that say otherwise override), then changed and modified are cleared.
    virtual void StoreToRun() = 0;
    // The page's part of the sheet's ready test, on its own values.
    virtual bool IsPageReady() = 0;
    // Apply and Launch: false after the page's own message; the page is then not stored and a
    // launch stops. Never shown pages check what the run holds.
    virtual bool CheckBeforeStore() { return true; }
    // The page became the active one (after its window exists).
    virtual void OnSetActive() {}
    // Leaving the page; false keeps it (after the page's own message).
    virtual bool OnKillActive() { return true; }
    // The stream page's file name and conditioning start, read by the status pane; other pages
    // and a stream page never shown answer empty and invalid.
    virtual std::string GetWeatherStreamFile() const { return {}; }
    virtual platform::OleDateTime GetConditioningStart() const;
    // OK and Cancel keep the stream page's grid layout for the next sheet.
    virtual void SaveGridLayout() {}

protected:
    // The full mark of an edit: modified, the sheet's outputs out of date, changed, the status
    // and the Launch button by the ready test.
    void MarkChanged();
    // The light mark: changed and modified, the status and the Launch button; the existing
    // outputs are not marked out of date.
    void MarkLight();
    // Shows the sheet's Launch button, enabled by the ready test.
    void ShowReadyLaunch();
    // The end of a store: output-state flags cleared when changed, changed and modified cleared.
    void FinishStore(bool clearOutputState = true);
};

// The rules of a slot before the sheet's window puts its page's own rules in (the sheet's rules
// used alone): nothing to store, the ready test answered with the run's stored completeness.
class VantrelStoredPageRules : public VantrelSheetPageRules {
public:
    void LoadFromRun() override {}
    void StoreToRun() override { FinishStore(false); }
    bool IsPageReady() override;
};

// The launch runs LaunchVantrelRun.
using VantrelLaunchSteps = EngineLaunchSteps;

class VantrelRunSheetRules {
public:
    VantrelRunSheetRules();
    VantrelRunSheetRules(const VantrelRunSheetRules&) = delete;
    VantrelRunSheetRules& operator=(const VantrelRunSheetRules&) = delete;
    ~VantrelRunSheetRules();

    // Installs a page's rules in its slot (the sheet owns them); the run, if any, is handed on.
    void SetPage(VantrelSheetPage slot, std::unique_ptr<VantrelSheetPageRules> page);
    VantrelSheetPageRules& Page(VantrelSheetPage slot) { return *pages[static_cast<int>(slot)]; }
    const VantrelSheetPageRules& Page(VantrelSheetPage slot) const { return *pages[static_cast<int>(slot)]; }
    // The page's rules as its own class (null when the slot holds another).
    template <class PageRules> PageRules* PageAs(VantrelSheetPage slot) {
        return dynamic_cast<PageRules*>(pages[static_cast<int>(slot)].get());
    }
    template <class PageRules> const PageRules* PageAs(VantrelSheetPage slot) const {
        return dynamic_cast<const PageRules*>(pages[static_cast<int>(slot)].get());
    }

    // The run edited; hands it to the pages.
    void SetRun(CRun* runToEdit);
    CRun* GetRun() const { return run; }

    // OnInitDialog: the Launch button made (disabled unless ready, shown), outputs up to date,
    // the status filled.
    void InitSheet();

    void SetActivePage(VantrelSheetPage page) { activePage = page; }
    VantrelSheetPage GetActivePage() const { return activePage; }

    // Launch button; each does nothing while the button has no window.
    void EnableLaunch(bool enable);
    void ShowLaunch(bool show);
    const LaunchButtonState& GetLaunchButton() const { return launchButton; }

    int IsOutputsOutOfDate() const { return outputsOutOfDate; }
    // A page changed: the status follows what the pages now hold.
    void SetOutputsOutOfDate() {
        outputsOutOfDate = 1;
        UpdateStatus();
    }
    bool IsAnyPageModified() const;

    bool IsReady();
    void UpdateStatus();
    // The burn periods and conditioning start as the stream page now holds them, else as stored.
    std::vector<BurnPeriod> CurrentBurnPeriods() const;
    platform::OleDateTime CurrentConditioningStart() const;
    const std::array<std::string, 3>& GetStatus() const { return status; }

    // Stores the created pages; false (nothing stored) when a page refused a typed value.
    bool OnOK();
    // Stores the created pages that take their values and pass their checks; false when a
    // page's check failed.
    bool OnApply();
    // Nothing is stored; what Apply and leaving a page stored stays in the run.
    void OnCancel();
    // True when a launch ran.
    bool OnLaunch(VantrelLaunchSteps& steps);

    // The pages in the order the last OK or Apply stored them.
    const std::vector<VantrelSheetPage>& GetLastStoreOrder() const { return lastStoreOrder; }

private:
    std::string StatusPart0();
    int CountSelectedOutputs() const;
    // The part of the stored run a page not yet shown holds: burn periods, ignition, outputs.
    bool StoredPartReady(VantrelSheetPage slot) const;
    // What keeps the atmosphere file from driving the run; empty when nothing does.
    std::string AtmProblem() const;
    void Store(VantrelSheetPage page);
    void RefreshAfterStore();

    std::array<std::unique_ptr<VantrelSheetPageRules>, VantrelSheetPageCount> pages;
    CRun* run = nullptr;
    VantrelSheetPage activePage = VantrelSheetPage::WeatherInputs;
    LaunchButtonState launchButton{.text = VantrelLaunchText};
    int outputsOutOfDate = 0;
    std::array<std::string, 3> status;
    std::vector<VantrelSheetPage> lastStoreOrder;
};
