#pragma once
// The frame every run sheet shares: a notebook whose pages are built the first time they are
// shown, the Launch button beside the sheet's buttons, and the three-pane status bar. A sheet
// derives from it, answers the buttons and keeps its rules; its pages derive from
// RunSheetPageWindow and tell the frame about their edits through it.

#include "Quenlor6/runsetup/PageWindow.h"

#include <array>
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>

class RunSheetFrame;
class wxBookCtrlEvent;
class wxButton;
class wxNotebook;
class wxStatusBar;

// A page of a run sheet. Its controls are made by Build the first time the page is shown.
class RunSheetPageWindow : public wxPanel, public PageWindow {
public:
    RunSheetPageWindow(wxWindow* parent, RunSheetFrame* frame);

    bool IsCreated() const { return created; }
    // Builds the page once.
    void EnsureCreated();
    // The page became the active one (it is built by then).
    virtual void OnSetActive() {}
    // Leaving the page; false keeps it.
    virtual bool OnKillActive() { return true; }
    bool ExchangeIn() override { return true; }
    void ExchangeOut() override {}

protected:
    virtual void Build() = 0;
    // After an edit: the sheet brings its Launch and Apply buttons up to date.
    void PageEdited();

    RunSheetFrame* frame;

private:
    bool created = false;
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
    // After a page became active (a RunSheetPageWindow is built and told first).
    virtual void OnPageActivated(int) {}
    // Before a page is left (after a RunSheetPageWindow's own OnKillActive); false keeps it.
    virtual bool OnPageLeaving(int) { return true; }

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
