/*
 * Runs launches behind a modal progress dialog and reduces each outcome to a bool.
 */
#include "Quenlor6/runsetup/ui/RunSheetLaunch.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/RunSheetRules.h"

bool RunWithProgressDialog(CRun& run, wxWindow* owner) {
    CUPDialog dialog(owner, QuenlorRunProc, &run, ProgressCaptionText, true);
    dialog.DoModal();
    // The run holds outputs only after a launch that completed and was collected.
    return !run.themes.empty();
}

bool RunMttWithProgressDialog(CRun& run, bool tom, wxWindow* owner) {
    // LaunchMttRun gets the dialog as a callback, which blocks until the dialog closes and then
    // returns the result reported in data.
    const int result = LaunchMttRun(run, tom, [owner](UPDialogThreadData& data) {
        CUPDialog dialog(owner, data, ProgressCaptionText, true);
        dialog.DoModal();
        return data.reportedResult.load();
    });
    return result == 1;
}
