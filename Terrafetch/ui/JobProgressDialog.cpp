/*
 * Runs a job on a worker thread behind a modal box and reports how it ended. A timer on the
 * window's own thread drains the worker's channel and does all the updating of the controls.
 * Cancel only asks the worker to stop; the timer sees when it has ended and calls Finish, which
 * joins the thread before closing the box. The thread data belongs to the dialog, so the join has
 * to come before the dialog goes away.
 */
#include "Terrafetch/ui/JobProgressDialog.h"

#include "Terrafetch/LandscapeJob.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/time.h>

CJobProgressDialog::CJobProgressDialog(wxWindow* owner, CLandscapeJob& job, const wxString& caption)
    : wxDialog(owner, IDD, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION), timer(this) {
    // Only the address is kept, so the job must outlive the dialog.
    data.job = &job;
    status = new wxTextCtrl(this, IDC_STATUS, "", wxDefaultPosition, FromDIP(wxSize(330, 170)),
                            wxTE_MULTILINE | wxTE_READONLY);
    progress = new wxGauge(this, IDC_PROGRESS, 100);
    progress->Hide();
    progress->Disable();
    cancelButton = new wxButton(this, IDC_CANCEL, "Cancel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(status, 1, wxEXPAND | wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(progress, 0, wxRIGHT, 5);
    row->AddStretchSpacer();
    row->Add(cancelButton);
    row->AddStretchSpacer();
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();

    cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // The close box behaves like Cancel; the dialog ends only once the worker has.
        if (event.CanVeto())
            event.Veto();
        Cancel();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Cancel();
        else
            event.Skip();
    });
    Bind(wxEVT_TIMER, &CJobProgressDialog::OnTimer, this);
}

// The stop request comes before the join, which would otherwise wait for the whole job.
CJobProgressDialog::~CJobProgressDialog() {
    timer.Stop();
    data.RequestStop();
    thread.Join();
}

int CJobProgressDialog::DoModal() {
    // The worker waits for the service's answer to a cancel as long as the box waits for it.
    data.cancelAnswerWait = std::chrono::milliseconds(waitMilliseconds);
    // No job is sent once the program is ending: the box would not be shown to cancel it.
    if (platform::TerminationRequested())
        return JobEndCancelled;
    if (!thread.Start(data))
        return JobEndNoThread;
    timer.Start(50);
    return ShowModal();
}

void CJobProgressDialog::Cancel() {
    // A repeated cancel must not restart the clock that OnTimer measures from.
    if (cancelling)
        return;
    cancelling = true;
    data.RequestStop();
    status->SetValue("Cancelling Terrafetch..");
    cancelButton->Disable();
    EnableCloseButton(false);
    cancelTime = wxGetLocalTimeMillis();
}

void CJobProgressDialog::EndForTermination() {
    Cancel();
}

wxString CJobProgressDialog::GetStatusText() const {
    return status->GetValue();
}

bool CJobProgressDialog::IsCancelEnabled() const {
    return cancelButton->IsEnabled();
}

void CJobProgressDialog::Finish(int code) {
    timer.Stop();
    thread.Join();
    // EndModal is only valid while the modal loop runs.
    if (IsModal())
        EndModal(code);
}

void CJobProgressDialog::OnTimer(wxTimerEvent&) {
    const platform::ProgressChannel::Update update = data.channel.Drain();
    // Once cancelling, the drained update is dropped, so late status texts do not replace the
    // cancel message, and the end code is JobEndCancelled even if the job had completed.
    if (cancelling) {
        // With the 1000 ms wait, a worker that ends after 300 ms lets the box close at about 1000.
        // One that needs 2500 ms brings the termination text at about 1000, and the box closes
        // soon after 2500.
        const wxLongLong waited = wxGetLocalTimeMillis() - cancelTime;
        if (waited >= waitMilliseconds && data.running && !terminationShown) {
            terminationShown = true;
            status->SetValue("Termination Complete ..");
        }
        // The cancelled dialog stays at least one wait, then closes once the worker has ended.
        if (waited >= waitMilliseconds && !data.running && data.channel.IsComplete())
            Finish(JobEndCancelled);
        return;
    }
    // The title is compared first so that it is set once, not on every tick.
    if (data.retrieving && GetTitle() != "Retrieving Landscape")
        SetTitle("Retrieving Landscape");
    if (update.statusChanged)
        status->SetValue(wxString::FromUTF8(update.status));
    if (update.positionChanged)
        progress->SetValue(update.percent);
    // Comes last so that the final status and position are shown before the box closes.
    if (update.completed)
        Finish(update.endCode);
}
