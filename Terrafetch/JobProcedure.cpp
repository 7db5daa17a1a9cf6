#include "Terrafetch/JobProcedure.h"

#include "Terrafetch/LandscapeJob.h"

#include <new>
#include <stdexcept>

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
            // Nothing may escape the thread: a failure ends the job with its reason.
            try {
                if (!threadData.StopRequested())
                    endCode = RunLandscapeJob(threadData) ? JobEndSubmitted : JobEndNotSubmitted;
            } catch (const std::bad_alloc&) {
                threadData.job->failure = "There was not enough memory to go on with the job.";
                if (threadData.job->outcome == OutcomeSucceeded)
                    threadData.job->outcome = OutcomeDownloadFailed;
                else if (threadData.job->outcome == OutcomeSubmitted)
                    threadData.job->outcome = OutcomeFailed;
            } catch (const std::exception& error) {
                threadData.job->failure = std::string("The job stopped on an error: ") + error.what();
                if (threadData.job->outcome == OutcomeSucceeded)
                    threadData.job->outcome = OutcomeDownloadFailed;
                else if (threadData.job->outcome == OutcomeSubmitted)
                    threadData.job->outcome = OutcomeFailed;
            }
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
