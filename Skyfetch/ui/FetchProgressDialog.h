#pragma once
// "Please Wait.." while a request runs on its worker: a pulsing bar and Cancel. Cancel asks the
// transfer to stop; the dialog stays until the worker has ended and joins it before it closes. A
// termination request cancels the same way.

#include "platform/core/ProgressChannel.h"
#include "platform/wx/Termination.h"

#include <functional>
#include <thread>

#include <wx/dialog.h>
#include <wx/timer.h>

class WxRequest;
class wxButton;
class wxGauge;

class FetchProgressDialog : public wxDialog, public platform::EndsOnTermination {
public:
    FetchProgressDialog(wxWindow* owner, WxRequest& request);
    ~FetchProgressDialog() override;

    // Runs work on the worker and shows the dialog modally until it ends; work's result.
    int Run(std::function<int()> work);
    void Cancel();
    // The program is ending: the request is cancelled and waited for as Cancel does.
    void EndForTermination() override;

private:
    void Finish();

    platform::ProgressChannel channel;
    std::thread worker;
    wxTimer timer;
    wxGauge* gauge = nullptr;
    wxButton* cancelButton = nullptr;
};
