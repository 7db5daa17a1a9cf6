// The basic engine's launch on the worker thread.
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "engines/quenlor/Quenlor.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

void CRun::NewQuenlor() {
    quenlorEngine.reset();
    std::string landscape;
    if (RunDocumentLink* link = GetRunDocumentLink(); link && document)
        landscape = link->GetLandscapeFile(*document);
    quenlorEngine = Owned<QuenlorEngine>(MakeQuenlorEngine(landscape, outputs.processors).release());
}

int CRun::FailLaunch(const std::string& message) {
    platform::GetUi().Message(message);
    progressData->SendStatus("Unable to run Quenlor");
    progressData->ReportCompletion(0);
    return 0;
}

int CRun::FailEngineLaunch(const std::string& message, const char* failedStatus) {
    if (!message.empty())
        platform::GetUi().Message(message);
    if (!progressData->cancelRequested.load())
        progressData->SendStatus(failedStatus);
    progressData->ReportCompletion(0);
    return 0;
}

int CRun::CompleteEngineLaunch(const std::function<void()>& collect) {
    progressData->Poke();
    progressData->WaitForMonitor(2 * progressData->pollInterval);
    collect();
    themesReadyClock = static_cast<int>(ProcessClockMs());
    if (!progressData->ReportSuccessUnlessCancelled())
        progressData->ReportCompletion(0);
    return 1;
}

int CRun::CancelLaunch() {
    // Whatever the engine or the collection made before the cancel is dropped: a cancelled launch
    // leaves the run without current outputs, never with a part of them.
    progressData->OnUiThread([&] {
        basicOutputsCurrent = false;
        ClearOutputs();
    });
    return FailLaunch(RunCancelledText);
}

int CRun::LaunchQuenlor() {
    UPDialogThreadData* data = progressData;
    QuenlorEngine* engine = GetQuenlor();
    runStartClock = static_cast<int>(ProcessClockMs());
    std::string path;
    std::string error;
    if (!WriteQuenlorInputsFile(path, error)) {
        if (!path.empty())
            platform::RemoveFile(path);
        return FailLaunch(error.empty() ? "Error building Quenlor inputs file."
                                        : "Error building Quenlor inputs file.\n" + error);
    }
    data->Pause();
    if (CQuenlor* library = engine->GetCQuenlor(); library && windSolverIterations > 0)
        library->SetWindSolverIterations(windSolverIterations);
    int result = engine->CommandFileLoad(path.c_str());
    if (result != 1) {
        platform::RemoveFile(path);
        return FailLaunch(engine->CommandFileError(result));
    }
    if (data->cancelRequested.load()) {
        platform::RemoveFile(path);
        return CancelLaunch();
    }
    result = engine->LaunchQuenlor(0);
    runEndClock = static_cast<int>(ProcessClockMs());
    // Every launch has a file of its own, so it goes once the engine is done with it.
    platform::RemoveFile(path);
    // The engine may finish its last rows after the cancel reached it and still answer 1.
    if (data->cancelRequested.load())
        return CancelLaunch();
    if (result != 1)
        return FailLaunch(engine->CommandFileError(result));
    // The monitor polls at once and ends, so its final position comes before the completion.
    data->Poke();
    data->WaitForMonitor(2 * data->pollInterval);
    // A cancel from here on ends the collection too: its outputs are dropped below anyway.
    CollectQuenlorOutputs(true);
    themesReadyClock = static_cast<int>(ProcessClockMs());
    // Success only when no cancel came first; the check and the report are one step.
    if (!data->ReportSuccessUnlessCancelled())
        return CancelLaunch();
    return 1;
}
