/*
 * Runs an engine under a progress dialog with two threads, a worker that launches it and a monitor
 * that polls it and reports status and position. A launch function clears old outputs, prepares
 * the engine and shows the dialog, which is given a run procedure; that procedure starts both
 * threads and joins them. They share the run and its progressData, which is valid only while the
 * procedure runs. The engine is deleted after the dialog returns, because the monitor reads it
 * until its end.
 */
#include "Quenlor6/runs/RunThreads.h"

#include "Quenlor6/runs/MttEngine.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runs/SpatialZelomEngine.h"
#include "Quenlor6/runs/VantrelEngine.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <system_error>
#include <thread>

namespace {

const char* StateText(int state) {
    switch (state) {
    case 1:
        return "Loading inputs...";
    case 2:
        return "Running Zephyrion...";
    case 3:
        return "Fuel Conditioning...";
    case 4:
        return "Fire Behavior...";
    default:
        // Null means there is nothing to announce, so the monitors keep the last text on display.
        return nullptr;
    }
}

using ThreadFunction = int (*)(CRun*);

// Every run procedure alike: status, position, the monitor, then the worker; both joined.
int StartRunThreads(UPDialogThreadData* data, ThreadFunction monitorFunction, ThreadFunction workerFunction,
                    const char* failedStatus) {
    // userData must hold the CRun; the launch functions set it before showing the dialog.
    auto* run = static_cast<CRun*>(data->userData);
    data->SendStatus("Initializing..");
    data->SendPosition(0);
    // Set before either thread starts, since both read it from the run.
    run->progressData = data;
    data->ResetMonitor();
    std::thread monitor;
    try {
        monitor = std::thread(monitorFunction, run);
    } catch (const std::system_error&) {
        // The run goes on without progress reports.
        data->MonitorEnded();
    }
    std::thread worker;
    try {
        worker = std::thread(workerFunction, run);
    } catch (const std::system_error&) {
        platform::GetUi().Message("The run could not be started.");
        data->SendStatus(failedStatus);
        // No worker exists to report the outcome, so completion with 0 is reported here.
        data->ReportCompletion(0);
    }
    // A thread that failed to start is not joinable, and joining it would throw. The worker is
    // joined first so that the poke below reaches the monitor when the work is over.
    if (worker.joinable())
        worker.join();
    // The worker has ended: the monitor's next poll sees the engine done or the cancel.
    data->Poke();
    if (monitor.joinable())
        monitor.join();
    // Cleared only after both joins, as either thread may use it until then. The return value is 1
    // even if a thread could not start; failure shows in the status and the completion.
    run->progressData = nullptr;
    return 1;
}

// Shows a progress (0 to 1) until it reaches 1 or the user cancels; with untilReported also until
// the run reports its completion. Each poll runs eachPoll, then sends the position.
void WatchProgress(UPDialogThreadData* data, const std::function<double()>& progress, bool untilReported,
                   const std::function<void()>& eachPoll = {}) {
    while (!data->cancelRequested.load()) {
        const double value = progress();
        // Tested before anything is sent, so a finished run leaves the loop without a last
        // position; EndMonitor sends the 100.
        if (value >= 1.0 || (untilReported && data->completionReported.load()))
            break;
        if (eachPoll)
            eachPoll();
        // The fraction is cut, not rounded: 0.456 is sent as 45.
        data->SendPosition(static_cast<int>(value * 100.0));
        data->Pause();
    }
}

// The end of a monitor: an engine that has not finished is cancelled, a finished one shown whole.
int EndMonitor(UPDialogThreadData* data, bool finished, const std::function<void()>& cancel) {
    // Not finished means the loop ended for another reason, such as a cancel by the user, so the
    // engine is told to stop. The monitor's end is announced either way.
    if (!finished)
        cancel();
    else
        data->SendPosition(100);
    data->MonitorEnded();
    return 1;
}

// Phase 1 watches the engine's fire-behaviour launch, phase 2 the travel-time search.
int TwoPhaseMonitor(CRun* run, const char* phaseTwoText) {
    UPDialogThreadData* data = run->progressData;
    MttEngine* engine = run->GetMinTravelTime();
    data->Pause();
    engine->GetQuenlorRunState();
    // No state has this value, so the first state with a text is announced; after that a text is
    // sent only when the state changes.
    int shown = -1;
    WatchProgress(
        data, [engine] { return engine->GetQuenlorProgress(); }, false,
        [&] {
            const int state = engine->GetQuenlorRunState();
            if (const char* text = StateText(state); text && state != shown) {
                data->SendStatus(text);
                shown = state;
            }
        });
    // The first phase ends below 1 only on a cancel. The flag stays set, so the second watch ends
    // at once and EndMonitor decides about cancelling again.
    if (engine->GetQuenlorProgress() < 1.0)
        engine->CancelMTT();
    data->SendStatus(phaseTwoText);
    WatchProgress(
        data, [engine] { return engine->GetMTTProgress(); }, false);
    return EndMonitor(data, engine->GetMTTProgress() >= 1.0, [engine] { engine->CancelMTT(); });
}

// An engine's run under the progress dialog: the run's outputs cleared and the other runs' hidden,
// the engine made, deleted once both run threads have ended, and the views refreshed.
int LaunchWithProgress(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog,
                       int (*runProc)(UPDialogThreadData*), const std::function<void()>& makeEngine,
                       const std::function<void()>& deleteEngine) {
    RunDocumentLink* link = GetRunDocumentLink();
    // Old outputs go before the engine is made, so the run starts from an empty set apart from
    // what ClearOutputs keeps as current.
    run.ClearOutputs();
    if (link && run.document)
        link->ClearOtherRunsDisplayFlags(*run.document, &run);
    makeEngine();
    UPDialogThreadData data;
    data.userData = &run;
    data.function = runProc;
    const int result = showDialog(data);
    run.progressData = nullptr;
    // Both run threads have ended before showDialog returned.
    deleteEngine();
    if (link && run.document)
        link->UpdateAllViews(*run.document, 0);
    return result;
}

} // namespace

int MttRunProc(UPDialogThreadData* data) {
    auto* run = static_cast<CRun*>(data->userData);
    // Any source other than an ignition file is watched through the run's own
    // randomIgnitionProgress instead of the engine's two phases.
    return StartRunThreads(data, run->mtt.ignitionSource != 0 ? MttRandomMonitorThread : MttMonitorThread,
                           MttWorkerThread, "Unable to run MTT");
}

int MttMonitorThread(CRun* run) {
    return TwoPhaseMonitor(run, "Running MTT...");
}

int MttRandomMonitorThread(CRun* run) {
    UPDialogThreadData* data = run->progressData;
    // A run that ended within the first pause has nothing left to announce.
    if (data->Pause() && !data->completionReported.load())
        data->SendStatus("Running Random Ignitions...");
    WatchProgress(
        data, [run] { return run->randomIgnitionProgress.load(); }, false);
    // Nothing is cancelled from this monitor: after a cancel it only announces its end, without
    // moving the position to 100.
    if (run->randomIgnitionProgress.load() >= 1.0)
        data->SendPosition(100);
    data->MonitorEnded();
    return 1;
}

int MttWorkerThread(CRun* run) {
    run->LaunchMtt();
    return 1;
}

int TomRunProc(UPDialogThreadData* data) {
    return StartRunThreads(data, TomMonitorThread, TomWorkerThread, "Unable to run TOM");
}

int TomMonitorThread(CRun* run) {
    return TwoPhaseMonitor(run, "Running TOM...");
}

int TomWorkerThread(CRun* run) {
    run->LaunchTom();
    return 1;
}

int LaunchMttRun(CRun& run, bool tom, const std::function<int(UPDialogThreadData&)>& showDialog) {
    // Both kinds share one travel-time engine and differ only in the run procedure, and so in
    // monitor, worker and texts.
    return LaunchWithProgress(
        run, showDialog, tom ? TomRunProc : MttRunProc, [&run] { run.NewMinTravelTime(); },
        [&run] { run.DeleteMinTravelTime(); });
}

int QuenlorRunProc(UPDialogThreadData* data) {
    return StartRunThreads(data, QuenlorMonitorThread, QuenlorWorkerThread, "Unable to run Quenlor");
}

int QuenlorMonitorThread(CRun* run) {
    UPDialogThreadData* data = run->progressData;
    QuenlorEngine* engine = run->GetQuenlor();
    data->Pause();
    engine->GetRunState();
    int shown = -1;
    // Has its own loop instead of WatchProgress because the position depends on the engine's state
    // as well as its progress.
    while (!data->cancelRequested.load()) {
        const double progress = engine->QueryQuenlorProgress();
        if (progress >= 1.0)
            break;
        const int state = engine->GetRunState();
        if (const char* text = StateText(state); text && state != shown) {
            data->SendStatus(text);
            shown = state;
        }
        // While inputs load the bar is held at 0. In states 2 to 4 it follows the progress, so
        // 0.25 gives 25; any other state leaves it where it was.
        if (state == 0 || state == 1)
            data->SendPosition(0);
        else if (state >= 2 && state <= 4)
            data->SendPosition(static_cast<int>(progress * 100.0));
        data->Pause();
    }
    // Below 1 here means the user cancelled. The position still goes to 100 afterwards, unlike in
    // EndMonitor.
    if (engine->QueryQuenlorProgress() < 1.0)
        engine->CancelQuenlor();
    data->SendPosition(100);
    data->MonitorEnded();
    return 1;
}

int QuenlorWorkerThread(CRun* run) {
    double east = 0, west = 0, north = 0, south = 0;
    bool known = false;
    // The area's edges are read on the UI thread, where areas change.
    run->progressData->OnUiThread([&] {
        RunDocumentLink* link = GetRunDocumentLink();
        known = link && run->analysisArea &&
                link->GetAnalysisAreaBounds(*run->analysisArea, east, west, north, south);
    });
    // The area must be set before the launch below. Without a link, an area or readable bounds the
    // engine keeps the extent it has.
    if (known)
        run->GetQuenlor()->SetAnalysisArea(east, west, north, south);
    run->LaunchQuenlor();
    return 1;
}

int LaunchBasicRun(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog) {
    RunDocumentLink* link = GetRunDocumentLink();
    // An engine left on the run is used again; it is deleted at the end, so the next launch starts
    // with a new one.
    if (!run.GetQuenlor())
        run.NewQuenlor();
    // Comes before ClearOutputs, whose choice of what to keep rests on the run's flags for current
    // outputs.
    run.UpdateOutputState();
    run.ClearOutputs();
    if (link && run.document)
        link->ClearOtherRunsDisplayFlags(*run.document, &run);
    // A finished progress left in a reused engine would end the monitor at its first poll, so it
    // is reset before the threads start.
    run.GetQuenlor()->ResetQuenlorProgress();
    UPDialogThreadData data;
    data.userData = &run;
    data.function = QuenlorRunProc;
    const int result = showDialog(data);
    run.progressData = nullptr;
    run.DeleteQuenlor();
    if (link && run.document)
        link->UpdateAllViews(*run.document, 0);
    return result;
}

// Values 1 and 2 are printed as a pair, and the clock joins value 3 divided by 100 with value 4.
// For 3, 14, 1330 and 45 the end reads "3/14 1345". The first value is fetched but not shown.
std::string VantrelMonitorText(VantrelEngine& engine) {
    int times[5] = {};
    engine.GetSimTimes(&times[0], &times[1], &times[2], &times[3], &times[4]);
    const int vertices = engine.GetTotalVertices();
    const int spots = engine.GetNumSpotFiresCreated();
    const int fires = engine.GetNumCurrentFires();
    const std::string phase = engine.GetVantrelProgressText();
    return platform::Format(
        "%s\nCurrent Fires: %d | Cumulative Spot Fires: %d | Current Vertices: %d\nVantrel Simulation Time: "
        "%d/%d %02d%02d\n",
        phase.c_str(), fires, spots, vertices, times[1], times[2], times[3] / 100, times[4]);
}

int VantrelRunProc(UPDialogThreadData* data) {
    return StartRunThreads(data, VantrelMonitorThread, VantrelWorkerThread, "Unable to run Vantrel");
}

int VantrelMonitorThread(CRun* run) {
    UPDialogThreadData* data = run->progressData;
    VantrelEngine* engine = run->GetVantrel();
    data->Pause();
    data->SendStatus("Running Vantrel...");
    // Also stops once completion is reported, so a run that ends early does not leave the monitor
    // polling a progress that never reaches 1.
    WatchProgress(
        data, [engine] { return engine->GetVantrelProgress(); }, true,
        [data, engine] { data->SendStatus(VantrelMonitorText(*engine)); });
    // A run that reported completion below 1 counts as unfinished here, so the engine is cancelled
    // in that case too.
    return EndMonitor(data, engine->GetVantrelProgress() >= 1.0, [engine] { engine->CancelVantrel(); });
}

int VantrelWorkerThread(CRun* run) {
    run->LaunchVantrel();
    return 1;
}

int LaunchVantrelRun(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog) {
    return LaunchWithProgress(
        run, showDialog, VantrelRunProc,
        [&run] {
            // Keeps an engine the run already has, along with whatever was set on it, and makes
            // one only if there is none.
            if (!run.GetVantrel())
                run.NewVantrel();
        },
        [&run] { run.DeleteVantrel(); });
}

int SpatialZelomRunProc(UPDialogThreadData* data) {
    return StartRunThreads(data, SpatialZelomMonitorThread, SpatialZelomWorkerThread,
                           "Unable to run SpatialZelom");
}

int SpatialZelomMonitorThread(CRun* run) {
    UPDialogThreadData* data = run->progressData;
    SpatialZelomEngine* engine = run->GetSpatialZelom();
    // The engine works on whole grids at once, so the first value is worth showing early.
    data->Pause(std::chrono::milliseconds(10));
    // A run already finished after the short pause skips the status text, and the watch below ends
    // at its first test.
    if (engine->GetProgress() < 1.0)
        data->SendStatus("Running SpatialZelom...");
    WatchProgress(
        data, [engine] { return engine->GetProgress(); }, true);
    // Progress is read afresh, so an engine that finished just as the user cancelled is shown
    // whole, not cancelled.
    return EndMonitor(data, engine->GetProgress() >= 1.0, [engine] { engine->CancelSpatialZelom(); });
}

int SpatialZelomWorkerThread(CRun* run) {
    run->LaunchSpatialZelom();
    return 1;
}

int LaunchSpatialZelomRun(CRun& run, const std::function<int(UPDialogThreadData&)>& showDialog) {
    // The engine is made after the old outputs are cleared and deleted once the dialog has
    // returned, when neither thread uses it.
    return LaunchWithProgress(
        run, showDialog, SpatialZelomRunProc,
        [&run] {
            if (!run.GetSpatialZelom())
                run.NewSpatialZelom();
        },
        [&run] { run.DeleteSpatialZelom(); });
}
