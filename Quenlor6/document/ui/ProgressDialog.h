#pragma once
// The progress window of zip operations and contouring: a text line, a bar and Cancel. It runs no
// loop of its own: the work on the UI thread calls it, and CheckCancel lets waiting events run.

#include "Quenlor6/document/ZipProgress.h"

#include <memory>
#include <string>

#include <wx/dialog.h>

class wxGauge;
class wxTextCtrl;
class wxWindowDisabler;

class CProgressDialog : public wxDialog {
public:
    explicit CProgressDialog(wxWindow* parent);
    ~CProgressDialog() override;

    void SetText(const std::string& text);
    // Forward only: a position not above the current one leaves the bar as it is.
    void SetPos(int position);
    int GetPos() const;
    void SetRange(int upper);
    void Reset();
    // Dispatches the waiting events, then returns the cancel flag.
    bool CheckCancel();
    const std::string& GetFullText() const { return fullText; }
    std::string GetShownText() const;
    bool IsCancelled() const { return cancelFlag != 0; }
    // What the Cancel button does (tests press it through here).
    void OnCancel();

private:
    void OnCancelButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxTextCtrl* text = nullptr;
    wxGauge* bar = nullptr;
    std::string fullText;
    int cancelFlag = 0;
    // Watching the parent's showing, to stay above it (the handler's id; 0 when none).
    void* parentWidget = nullptr;
    unsigned long parentMapped = 0;
};

// The dialog as the zip progress's window: every other window is disabled while it exists.
class ProgressDialogWindow : public ProgressWindow {
public:
    ProgressDialogWindow();
    ~ProgressDialogWindow() override;
    void SetCaption(const std::string& caption) override;
    void SetText(const std::string& text) override;
    void SetRange(int upper) override;
    void SetPos(int position) override;
    int GetPos() const override;
    void Reset() override;
    bool CheckCancel() override;
    CProgressDialog* Dialog() const { return dialog; }

    // The dialog of the window open now, null when none is (for tests and the Cancel hook).
    static CProgressDialog* Current();

private:
    std::unique_ptr<wxWindowDisabler> disabler;
    CProgressDialog* dialog = nullptr;
};

// Installs ProgressWindow::Create with ProgressDialogWindow.
void InstallProgressDialog();
