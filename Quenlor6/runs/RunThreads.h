#pragma once
// The threads of a basic fire-behaviour launch. The progress dialog's thread calls the run
// procedure, which starts a monitor (progress, state texts, cancel) and a worker (the whole run),
// and returns once both have ended, so the engine can be deleted after the dialog is gone.

#include <functional>
#include <string>

class CRun;
class VantrelEngine;
struct UPDialogThreadData;

// Run procedure of the progress dialog; the thread block's userData is the run.
int QuenlorRunProc(UPDialogThreadData* data);
int QuenlorMonitorThread(CRun* run);
int QuenlorWorkerThread(CRun* run);

// Minimum-travel-time runs: MttRunProc starts the random-ignition monitor for ignition sources other
// than 0, else the two-phase monitor; treatment runs likewise with their own texts.
int MttRunProc(UPDialogThreadData* data);
int MttMonitorThread(CRun* run);
int MttRandomMonitorThread(CRun* run);
int MttWorkerThread(CRun* run);
int TomRunProc(UPDialogThreadData* data);
int TomMonitorThread(CRun* run);
int TomWorkerThread(CRun* run);

// The MTT (tom false) or TOM launch after the sheet's checks: clears the previous outputs, creates
// the minimum-travel-time engine, shows the progress dialog through showDialog (which must return
// only after every thread of the run has ended), then deletes the engine and refreshes the views.
// Returns what showDialog returned.
int LaunchMttRun(CRun& run, bool tom, const std::function<int(UPDialogThreadData&)>& showDialog);

// The basic launch after the sheet's checks: creates the engine, updates the output state, clears
// the previous outputs, resets the engine's progress, shows the progress dialog through
// showDialog (which must return only after every thread of the run has ended), then deletes the
// engine and refreshes the views. Returns what showDialog returned.
int LaunchBasicRun(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog);

// The fire-growth launch: run procedure, monitor (first poll after one interval, then the engine's
// phase, fires, spot fires, vertices and simulation time) and worker (CRun::LaunchVantrel).
int VantrelRunProc(UPDialogThreadData* data);
int VantrelMonitorThread(CRun* run);
int VantrelWorkerThread(CRun* run);
// The monitor's three-line status text.
std::string VantrelMonitorText(VantrelEngine& engine);
// After the sheet's checks: clears the previous outputs, creates the engine unless one was given,
// shows the progress dialog (which returns only after both run threads have ended), then deletes
// the engine and refreshes the views.
int LaunchVantrelRun(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog);

// The fire-effects launch: run procedure, monitor (first poll after 10 ms, then once per interval)
// and worker (CRun::LaunchSpatialZelom).
int SpatialZelomRunProc(UPDialogThreadData* data);
int SpatialZelomMonitorThread(CRun* run);
int SpatialZelomWorkerThread(CRun* run);
// After the sheet's checks: clears the previous outputs, hides other runs' overlays, creates the
// engine unless one was given, shows the progress dialog (which returns only after both run
// threads have ended), then deletes the engine and refreshes the views.
int LaunchSpatialZelomRun(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog);
