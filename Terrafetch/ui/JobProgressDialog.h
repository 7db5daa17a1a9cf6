#pragma once
// The tool's progress dialog: runs RunLandscapeJob on a worker thread and shows its status
// texts. Cancel (and the close box) asks the worker to stop; the dialog keeps handling events
// until the worker has ended and joins it before it closes, so the job outlives the worker. A
// cancelled worker ends soon: what its job leaves to do goes to the thread data's clean-up. A
// termination request cancels the job the same way.

#include "Terrafetch/JobProcedure.h"
#include "platform/wx/Termination.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class CLandscapeJob;
class wxButton;
class wxGauge;
class wxTextCtrl;

class CJobProgressDialog : public wxDialog, public platform::EndsOnTermination {
public:
    enum { IDD = 142, IDC_CANCEL = 1020, IDC_PROGRESS = 1021, IDC_STATUS = 1023 };

    CJobProgressDialog(wxWindow* owner, CLandscapeJob& job, const wxString& caption = "Please Wait..");
    ~CJobProgressDialog() override;

    // Starts the worker and shows the dialog modally; the end code (JobEnd...).
    int DoModal();
    // The Cancel button and the close box.
    void Cancel();
    // The program is ending: the job is cancelled and waited for as Cancel does.
    void EndForTermination() override;

    LandscapeJobThreadData& GetThreadData() { return data; }
    wxString GetStatusText() const;
    bool IsCancelEnabled() const;

    // How long the cancel waits before it tells "Termination Complete ..".
    int waitMilliseconds = 1000;

private:
    void OnTimer(wxTimerEvent& event);
    void Finish(int code);

    LandscapeJobThreadData data;
    LandscapeJobThread thread;
    wxTextCtrl* status = nullptr;
    wxGauge* progress = nullptr;
    wxButton* cancelButton = nullptr;
    wxTimer timer;
    bool cancelling = false;
    bool terminationShown = false;
    wxLongLong cancelTime = 0;
};
