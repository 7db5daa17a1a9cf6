#include "Terrafetch/JobProcedure.h"

#include "Terrafetch/LandscapeJob.h"

void LandscapeJobThreadData::RequestStop() {
    {
        std::lock_guard lock(mutex);
        channel.RequestCancel();
    }
    wake.notify_all();
}

bool LandscapeJobThreadData::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, duration, [this] { return StopRequested(); });
}

void LandscapeJobThreadData::Tell(const std::string& status) {
    if (!StopRequested())
        channel.PostStatus(status);
}

bool RunLandscapeJob(LandscapeJobThreadData& data) {
    CLandscapeJob& job = *data.job;
    job.SetCancelTest([&data] { return data.StopRequested(); });
    if (!data.StopRequested()) {
        data.retrieving = true;
        data.channel.PostStatus("Initializing..");
        data.channel.PostPosition(0.0);
    }
    if (!job.SubmitJob())
        return false;
    data.Tell("Request submitted..");
    // Without a job id there is nothing to poll or cancel.
    if (job.outcome != OutcomeSubmitted)
        return true;

    bool cancel = data.StopRequested();
    while (!cancel) {
        if (!data.Pause(data.pollInterval)) {
            cancel = true;
            break;
        }
        if (!job.PollJobStatus()) {
            // A status request that a cancel aborted is a cancel, not a failure.
            if (data.StopRequested()) {
                cancel = true;
                break;
            }
            data.Tell("Terrafetch Error, terminating\r\n");
            job.outcome = OutcomeFailed;
            break;
        }
        if (job.outcome != OutcomeSubmitted)
            break;
        cancel = data.StopRequested();
    }
    if (cancel) {
        job.outcome = OutcomeCancelled;
        job.CancelJob();
        return true;
    }
    if (job.outcome == OutcomeSucceeded) {
        data.Tell("Retreiving output file...");
        if (!data.Pause(data.downloadDelay)) {
            job.outcome = OutcomeCancelled;
            job.CancelJob();
            return true;
        }
        if (!job.DownloadResult()) {
            if (data.StopRequested()) {
                job.outcome = OutcomeCancelled;
                job.CancelJob();
            } else if (job.outcome != OutcomeCannotCreateFile) {
                job.outcome = OutcomeDownloadFailed;
            }
        }
    }
    return true;
}

LandscapeJobThread::~LandscapeJobThread() {
    if (data)
        data->RequestStop();
    Join();
}

bool LandscapeJobThread::Start(LandscapeJobThreadData& threadData) {
    data = &threadData;
    try {
        threadData.running = true;
        thread = std::thread([&threadData] {
            int endCode = JobEndNotSubmitted;
            if (!threadData.StopRequested())
                endCode = RunLandscapeJob(threadData) ? JobEndSubmitted : JobEndNotSubmitted;
            threadData.running = false;
            threadData.channel.PostCompletion(endCode);
        });
    } catch (...) {
        threadData.running = false;
        return false;
    }
    return true;
}

void LandscapeJobThread::Join() {
    if (thread.joinable())
        thread.join();
}
