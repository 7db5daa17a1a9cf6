/*
 * Runs a job on a thread of its own behind a modal progress window. The rules object holds the
 * status, position, button text and end code, and the dialog draws them. DoModal starts the rules
 * and then the thread; the run's updates wake the channel, which posts OnRunUpdate to the UI
 * thread. Cancel and Close both ask the rules to end, and the window closes once they are ready,
 * which a timer checks if they are not ready yet.
 */
#include "Quenlor6/runs/ui/UPDialog.h"

#include "Quenlor6/runs/RunThreads.h"
#include "platform/wx/Termination.h"
#include "platform/wx/WxUi.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

constexpr int StatusId = 1263;
constexpr int GaugeId = 1264;

} // namespace

// The data is a reference into ownData and the rules refer to the data, so the members must be
// declared in that order.
CUPDialog::CUPDialog(wxWindow* owner, UPDialogThreadData::Function function, void* userData,
                     const std::string& caption, bool cancelAllowed)
    : ownData(std::make_unique<UPDialogThreadData>()), data(*ownData), rules(data, caption, cancelAllowed),
      canCancel(cancelAllowed) {
    data.function = function;
    data.userData = userData;
    Create(owner, wxID_ANY, "Quenlor Progress", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU);
    Build();
}

// The caller keeps the thread data, which must outlive the dialog because the destructor still
// uses it.
CUPDialog::CUPDialog(wxWindow* owner, UPDialogThreadData& threadData, const std::string& caption,
                     bool cancelAllowed)
    : data(threadData), rules(data, caption, cancelAllowed), canCancel(cancelAllowed) {
    Create(owner, wxID_ANY, "Quenlor Progress", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU);
    Build();
}

CUPDialog::~CUPDialog() {
    waitTimer.Stop();
    // The wake function captures this dialog, so it is taken out before the wait for the thread.
    data.channel.SetWake(nullptr);
    // Never killed: a run still going is asked to stop and waited for.
    thread.Join(data);
    data.dialogWindow.store(false);
}

void CUPDialog::Build() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    statusText = new wxStaticText(this, StatusId, wxString(), wxDefaultPosition,
                                  ConvertDialogToPixels(wxSize(230, 40)), wxST_NO_AUTORESIZE);
    gauge = new wxGauge(this, GaugeId, 100, wxDefaultPosition, ConvertDialogToPixels(wxSize(196, 14)));
    cancelButton =
        new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, ConvertDialogToPixels(wxSize(50, 14)));
    sizer->Add(statusText, 0, wxALL | wxEXPAND, ConvertDialogToPixels(wxSize(7, 0)).x);
    sizer->Add(gauge, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL,
               ConvertDialogToPixels(wxSize(17, 0)).x);
    sizer->Add(cancelButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, ConvertDialogToPixels(wxSize(7, 0)).x);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CUPDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CUPDialog::OnClose, this);
    waitTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CUPDialog::OnWaitTimer, this);
}

void CUPDialog::ShowState() {
    statusText->SetLabel(wxString::FromUTF8(rules.GetStatus()));
    // The range is set before the value, which is clamped to it: position 130 in a range of 100
    // shows 100. A range of 0 or less becomes 1.
    gauge->SetRange(rules.GetRange() > 0 ? rules.GetRange() : 1);
    gauge->SetValue(std::clamp(rules.GetPosition(), 0, gauge->GetRange()));
    cancelButton->SetLabel(wxString::FromUTF8(rules.GetButtonText()));
    cancelButton->Enable(rules.IsCancelEnabled() || rules.GetState() == UPDialogRules::State::Completed);
}

int CUPDialog::DoModal() {
    thread.Join(data); // a previous showing's thread, if any
    rules.Start();
    SetTitle(wxString::FromUTF8(rules.GetCaption()));
    // Set before the thread starts, since the run hands its UI work over through this function.
    data.runOnUiThread = [](const std::function<void()>& work) { platform::RunOnUiThread(work); };
    // Posted from the run's threads; only queues an update for the UI thread.
    data.channel.SetWake([this] { CallAfter(&CUPDialog::OnRunUpdate); });
    ShowState();
    // No run starts once the program is ending: nobody would see it or wait for it.
    if (platform::TerminationRequested() || !thread.Start(data)) {
        data.channel.SetWake(nullptr);
        data.dialogWindow.store(false);
        return UPDialogEndCancel;
    }
    ShowModal();
    waitTimer.Stop();
    // Updates still arriving are no longer posted to the closed window. The end code is read after
    // the join, when the run can no longer change it.
    data.channel.SetWake(nullptr);
    thread.Join(data);
    data.dialogWindow.store(false);
    return rules.GetEndCode();
}

void CUPDialog::OnRunUpdate() {
    // The earlier state is kept so that the bell rings once, at the change to Completed, and not
    // on later updates.
    const bool wasCompleted = rules.GetState() == UPDialogRules::State::Completed;
    if (!rules.TakeUpdates())
        return;
    ShowState();
    if (!wasCompleted && rules.GetState() == UPDialogRules::State::Completed)
        wxBell();
}

void CUPDialog::OnCancel(wxCommandEvent&) {
    RequestEnd();
}

void CUPDialog::OnClose(wxCloseEvent& event) {
    // A dialog without cancelling keeps its Close greyed until the run completes.
    if (!canCancel && rules.GetState() == UPDialogRules::State::Running) {
        event.Veto();
        return;
    }
    RequestEnd();
}

// Ending the program takes the same path as Cancel, so it too waits for the run's threads.
void CUPDialog::EndForTermination() {
    RequestEnd();
}

void CUPDialog::RequestEnd() {
    rules.Cancel();
    ShowState();
    // Waits for the run's threads with the event loop running, so messages they hand to the UI
    // thread are still shown.
    if (rules.ReadyToEnd())
        EndModal(rules.GetEndCode());
    else if (!waitTimer.IsRunning())
        waitTimer.Start(50);
}

void CUPDialog::OnWaitTimer(wxTimerEvent&) {
    if (!rules.ReadyToEnd())
        return;
    // Stopped before the dialog ends, so that another tick cannot end it twice.
    waitTimer.Stop();
    EndModal(rules.GetEndCode());
}

int LaunchBasicRunWithDialog(wxWindow* owner, CRun& run) {
    return LaunchBasicRun(run, [owner](UPDialogThreadData& data) {
        // The dialog is local to this call, so its destructor has joined the thread before
        // LaunchBasicRun gets its data back.
        CUPDialog dialog(owner, data, "Quenlor Progress...", true);
        return dialog.DoModal();
    });
}
