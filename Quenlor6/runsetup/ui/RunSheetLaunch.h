#pragma once
// The progress dialog of a basic launch from the run sheet.

class CRun;
class wxWindow;

// Shows the progress dialog over owner with the basic run procedure and the run as user data,
// and returns once every thread of the run has ended: true when the run completed with outputs.
bool RunWithProgressDialog(CRun& run, wxWindow* owner);

// The minimum-travel-time (tom false) or treatment launch: the engine made, the progress dialog
// shown with the branch's run procedure, the engine deleted once every thread has ended; true when
// the run reported completion.
bool RunMttWithProgressDialog(CRun& run, bool tom, wxWindow* owner);
