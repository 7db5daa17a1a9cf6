#include "Skyfetch/ui/FetchProgressDialog.h"

#include "Skyfetch/WxRequest.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

FetchProgressDialog::FetchProgressDialog(wxWindow* owner, WxRequest& request)
    : wxDialog(owner, wxID_ANY, "Please Wait..", wxDefaultPosition, wxDefaultSize, wxCAPTION), timer(this) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Fetching weather..."), 0, wxALL, 10);
    gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(260, -1));
    sizer->Add(gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
    sizer->Add(cancelButton, 0, wxALL | wxALIGN_CENTER, 10);
    SetSizerAndFit(sizer);
    cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        gauge->Pulse();
        if (channel.IsComplete())
            Finish();
    });
    request.cancelTest = [this] { return channel.CancelRequested(); };
}

FetchProgressDialog::~FetchProgressDialog() {
    if (worker.joinable())
        worker.join();
}

int FetchProgressDialog::Run(std::function<int()> work) {
    // Nothing is sent once the program is ending: the box would not be shown to cancel it.
    if (platform::TerminationRequested())
        return 0;
    worker = std::thread([this, work = std::move(work)] { channel.PostCompletion(work()); });
    timer.Start(100);
    ShowModal();
    // A box the ending program did not show returns at once: the transfer is stopped and waited
    // for before the caller reads what it left.
    timer.Stop();
    if (worker.joinable()) {
        channel.RequestCancel();
        worker.join();
    }
    return channel.GetEndCode();
}

void FetchProgressDialog::Cancel() {
    channel.RequestCancel();
    cancelButton->Disable();
}

void FetchProgressDialog::EndForTermination() {
    Cancel();
}

void FetchProgressDialog::Finish() {
    timer.Stop();
    if (worker.joinable())
        worker.join();
    if (IsModal())
        EndModal(wxID_OK);
}
