#pragma once
// The modal progress dialog every analysis runs under: a status text, a progress bar and a
// Cancel button that becomes "Ok" when the run completes. Its rules are UPDialogRules; this class
// only binds them to wx controls and keeps the event loop running while the run's threads end.

#include "Quenlor6/runs/ProgressDialog.h"
#include "platform/wx/Termination.h"

#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

class CRun;

class wxButton;
class wxGauge;
class wxStaticText;

class CUPDialog : public wxDialog, public platform::EndsOnTermination {
public:
    // With a thread block of its own.
    CUPDialog(wxWindow* owner, UPDialogThreadData::Function function, void* userData,
              const std::string& caption, bool canCancel);
    // With the caller's thread block (function and user data already set).
    CUPDialog(wxWindow* owner, UPDialogThreadData& data, const std::string& caption, bool canCancel);
    ~CUPDialog() override;

    // Starts the run's thread and shows the dialog; returns the end code (1, 65537, 65538, or the
    // Cancel code 2 when no thread could be started) once the run's thread has ended.
    int DoModal();

    UPDialogThreadData& GetThreadData() { return data; }
    const UPDialogRules& GetRules() const { return rules; }
    wxButton* GetCancelButton() const { return cancelButton; }
    wxStaticText* GetStatusText() const { return statusText; }
    wxGauge* GetGauge() const { return gauge; }

    // The program is ending: the run is asked to stop and waited for as Cancel does.
    void EndForTermination() override;

private:
    void Build();
    void ShowState();
    void OnRunUpdate();
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnWaitTimer(wxTimerEvent& event);
    void RequestEnd();

    std::unique_ptr<UPDialogThreadData> ownData;
    UPDialogThreadData& data;
    UPDialogRules rules;
    UPDialogThread thread;
    bool canCancel;
    wxStaticText* statusText = nullptr;
    wxGauge* gauge = nullptr;
    wxButton* cancelButton = nullptr;
    wxTimer waitTimer;
};

// The basic launch of a run sheet: LaunchBasicRun under a CUPDialog with the caption
// "Quenlor Progress..." owned by the sheet's window.
int LaunchBasicRunWithDialog(wxWindow* owner, CRun& run);
