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
