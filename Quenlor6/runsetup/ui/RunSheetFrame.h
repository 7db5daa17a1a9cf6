#pragma once
// The frame every run sheet shares: a notebook whose pages are built the first time they are
// shown, the Launch button beside the sheet's buttons, and the three-pane status bar. A sheet
// derives from it, answers the buttons and keeps its rules; its pages derive from
// RunSheetPageWindow and tell the frame about their edits through it.

#include "Quenlor6/runsetup/PageKit.h"
#include "Quenlor6/runsetup/PageWindow.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

class CRun;
class RunSheetFrame;
class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxNotebook;
class wxRadioButton;
class wxStatusBar;
class wxTextCtrl;
struct UPDialogThreadData;

// A page of a run sheet. Its controls are made when the sheet opens, so the sheet takes the size
// of its largest page at once, and bound to the page's rules by Build the first time the page is
// shown: until then the page counts as not created. A page taller than the screen scrolls.
class RunSheetPageWindow : public wxScrolled<wxPanel>, public PageWindow {
public:
    RunSheetPageWindow(wxWindow* parent, RunSheetFrame* frame);

    bool IsCreated() const { return created; }
    // Makes the page's controls once (the sheet measures them).
    void EnsureControls();
    // Builds the page once: its controls, bound to its rules.
    void EnsureCreated();
    // The scrolled area follows what the controls measure now, then they are placed in it.
    bool Layout() override;
    // The page became the active one (it is built by then).
    virtual void OnSetActive() {}
    // Leaving the page; false keeps it.
    virtual bool OnKillActive() { return true; }
    bool ExchangeIn() override { return true; }
    void ExchangeOut() override {}

protected:
    // The page's controls and their sizer, nothing bound to the rules yet.
    virtual void MakeControls() = 0;
    // The controls bound to the rules and filled from them.
    virtual void Build() = 0;
    wxSize DoGetBestSize() const override;
    // A control clicked is not scrolled into view under the pointer, or the click would land
    // beside it; the keys that move the focus still bring the control into view.
    bool ShouldScrollToChildOnFocus(wxWindow* child) override;
    // After an edit: the sheet brings its Launch and Apply buttons up to date.
    virtual void PageEdited();

    // The user's edits of the page's controls: each runs its rule, then PageEdited. Typed text is
    // no edit while the page fills its own controls.
    void OnClick(wxButton* button, std::function<void()> edit);
    void OnClick(wxRadioButton* radio, std::function<void()> edit);
    void OnTick(wxCheckBox* box, std::function<void(bool checked)> edit);
    void OnTyped(std::initializer_list<wxTextCtrl*> edits, std::function<void()> edit);
    // The menus of the page's menu buttons.
    void OnMenu(std::function<void(int id)> command);

    // Marks the page as filling its own controls while it lives.
    class Filling {
    public:
        explicit Filling(RunSheetPageWindow& page) : flag(page.filling), was(page.filling) { flag = true; }
        ~Filling() { flag = was; }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        bool& flag;
        bool was;
    };

    RunSheetFrame* frame;
    // Set while the page writes its own controls, so their change events are not edits.
    bool filling = false;

private:
    // Marks a press on any of the page's controls while it is handled.
    void WatchPresses(wxWindow* window);

    bool controlsMade = false;
    bool pressed = false;
    bool created = false;
    bool fitting = false;
};

// A sheet page bound to its page rules. Its controls go in its destructor, while the rules their
// handlers call still stand; a page whose handlers use members of its own (spin edits, spinners)
// destroys them in its own destructor first.
template <class Rules> class RulesPage : public RunSheetPageWindow {
public:
    RulesPage(wxWindow* parent, RunSheetFrame* owner, Rules& pageRules)
        : RunSheetPageWindow(parent, owner), rules(pageRules) {}
    ~RulesPage() override { DestroyChildren(); }

    Rules& rules;

protected:
    // A user's edit marks the page changed; none while the page fills its own controls.
    void Edited() {
        if (!filling) {
            rules.MarkChanged();
            PageEdited();
        }
    }
};

class RunSheetFrame : public wxDialog {
public:
    RunSheetFrame(const std::string& caption, wxWindow* parent);
    ~RunSheetFrame() override;

    void AddPage(wxWindow* page, const std::string& title);
    int GetPageCount() const;
    int GetActivePageIndex() const;
    wxWindow* GetPageWindow(int index) const;
    // Switches pages as the user would (the leaving page may refuse); true when index is active.
    bool SelectPageIndex(int index);

    void SetLaunchButton(const std::string& text, bool enabled, bool shown);
    void SetStatusTexts(const std::array<std::string, 3>& texts);
    void EnableApply(bool enable);

    // A page was edited: the sheet refreshes its buttons from its rules.
    virtual void OnPageEdited() {}

    wxNotebook* notebook = nullptr;
    wxButton* launchButton = nullptr; // 1066
    wxButton* applyButton = nullptr;
    wxStatusBar* statusBar = nullptr; // 102

protected:
    // Shows the first page, built and active; later switches follow the notebook.
    void StartAt(int index);
    // The sheet sized for its largest page, within the screen's work area, so that no tab changes
    // its size or place afterwards.
    void FitEveryPage();
    // After a page became active (a RunSheetPageWindow is built and told first).
    virtual void OnPageActivated(int) {}
    // Before a page is left (after a RunSheetPageWindow's own OnKillActive); false keeps it.
    virtual bool OnPageLeaving(int) { return true; }

    // A launch from the sheet: a busy cursor and the sheet disabled until EndLaunchWait.
    void BeginLaunchWait();
    void EndLaunchWait();
    // The growth and effects launches' progress dialog with caption, unless a test scripts it;
    // the completion the run reported.
    int ShowLaunchProgress(UPDialogThreadData& data, const std::string& caption,
                           const std::function<int(UPDialogThreadData& data, wxWindow* owner)>& scripted);

    virtual void OnOK() = 0;
    virtual void OnCancel() = 0;
    virtual void OnApply() = 0;
    virtual void OnLaunch() = 0;
    virtual void OnHelp() {}

private:
    void ActivatePage(int index);
    void GrowForPage(wxWindow* page);
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);

    bool started = false;
};

// A sheet and its rules: the Launch button, the status panes and Apply follow the rules after
// every edit.
template <class SheetRules, class SheetPage> class RulesSheet : public RunSheetFrame {
public:
    CRun* GetRun() const { return rules.GetRun(); }
    SheetRules& Rules() { return rules; }

    // The run edited; set before the sheet is shown. The first page is built then.
    void SetRun(CRun* run) {
        rules.SetRun(run);
        if (initialised || !run)
            return;
        initialised = true;
        StartSheet();
        SyncFromRules();
        FitEveryPage();
    }

    // Launch button, status bar and Apply from the rules.
    void SyncFromRules() {
        const LaunchButtonState& button = rules.GetLaunchButton();
        SetLaunchButton(button.text, button.enabled, button.shown);
        EnableApply(rules.IsAnyPageModified());
        SetStatusTexts(rules.GetStatus());
    }
    void OnPageEdited() override { SyncFromRules(); }
    // Apply and Cancel as the rules take them.
    void OnApply() override {
        rules.OnApply();
        SyncFromRules();
    }
    void OnCancel() override {
        rules.OnCancel();
        EndModal(wxID_CANCEL);
    }
    // Switches pages as the user would (the leaving page may refuse).
    bool SelectPage(SheetPage page) { return SelectPageIndex(static_cast<int>(page)); }

protected:
    RulesSheet(const std::string& caption, wxWindow* parent, int first)
        : RunSheetFrame(caption, parent), firstPage(first) {}

    // The sheet's start on its first run: the rules set up, the first page built and shown.
    virtual void StartSheet() = 0;

    SheetRules rules;
    int firstPage;

private:
    bool initialised = false;
};

// Called with each sheet of a kind about to be shown (tests script the sheet through it).
template <class Sheet> std::function<void(Sheet&)>& SheetShownHandler() {
    static std::function<void(Sheet&)> handler;
    return handler;
}

// Shows a run sheet modally on the run after its shown handler; 1 after OK, 2 otherwise.
template <class Sheet> int ShowSheetModal(Sheet& sheet, CRun& run) {
    sheet.SetRun(&run);
    if (const auto& shown = SheetShownHandler<Sheet>())
        shown(sheet);
    return sheet.ShowModal() == wxID_OK ? 1 : 2;
}
