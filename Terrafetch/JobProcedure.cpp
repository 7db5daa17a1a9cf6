/*
 * Runs one landscape job on a worker thread: submit, wait and poll until the outcome changes, then
 * download the result or cancel. Status and completion go out through the channel in the shared
 * data block, whose mutex and condition let a stop cut a wait short. Work that would hold up the
 * end of the job is passed to a queue with its own thread, or done in place when there is none.
 * The data block must outlive the thread object, whose destructor still uses it.
 */
#include "Terrafetch/JobProcedure.h"

#include "Terrafetch/LandscapeJob.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

JobCleanup::~JobCleanup() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

// The thread is created on the first task, so a queue that is never used costs none. A new thread
// blocks on the mutex in Run until the task is queued here.
void JobCleanup::Add(std::function<void()> task) {
    {
        std::lock_guard lock(mutex);
        if (!thread.joinable() && !stopping) {
            try {
                thread = std::thread([this] { Run(); });
            } catch (...) {
            }
        }
        if (thread.joinable()) {
            tasks.push_back(std::move(task));
            changed.notify_all();
            return;
        }
    }
    // Reached without the lock, so a slow task doesn't block other callers.
    task();
}

// An empty queue is not enough, since the last task may still be running; busy covers that gap.
// Called from inside a task, this would wait for itself forever.
void JobCleanup::Finish() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return tasks.empty() && !busy; });
}

void JobCleanup::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !tasks.empty(); });
        // Stopping still finishes the queue: it holds files to remove.
        if (tasks.empty())
            return;
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        busy = true;
        // Unlocked while the task runs, so Add can queue more meanwhile.
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task that fails leaves what it could not do; the next one still runs.
        }
        // Frees what the task captured before busy drops, so Finish can't return while those
        // objects still exist.
        task = nullptr;
        lock.lock();
        busy = false;
        // Finish waits on the same condition as Run, hence a notice after each task.
        changed.notify_all();
    }
}

void LandscapeJobThreadData::RequestStop() {
    {
        // Setting the flag under the mutex keeps Pause from testing it, missing the wake and
        // sleeping its full time.
        std::lock_guard lock(mutex);
        // A repeated stop keeps the first time, so it can't extend the wait for the answer.
        if (!channel.CancelRequested())
            stopTime = std::chrono::steady_clock::now();
        channel.RequestCancel();
    }
    wake.notify_all();
}

void LandscapeJobThreadData::Defer(std::function<void()> task) {
    if (cleanup)
        cleanup->Add(std::move(task));
    else
        task();
}

// With a 1000 ms wait, a worker arriving 200 ms after the stop waits until 1000 ms; one arriving
// at 900 ms waits until 1150 ms.
std::chrono::steady_clock::time_point LandscapeJobThreadData::CancelAnswerDeadline() {
    std::lock_guard lock(mutex);
    // A transfer slow to stop still leaves the answer a moment.
    return std::max(stopTime + cancelAnswerWait,
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(250));
}

bool LandscapeJobThreadData::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, duration, [this] { return StopRequested(); });
}

void LandscapeJobThreadData::Tell(const std::string& status) {
    if (!StopRequested())
        channel.PostStatus(status);
}

namespace {

// Whatever an unfinished download left is removed in the clean-up, once the box has closed.
void LeavePartialDownload(LandscapeJobThreadData& data) {
    // std::function needs copyable captures, hence the shared pointer. The move empties the job's
    // pointer, so a second call does nothing.
    if (data.job->partialDownload)
        data.Defer([partial = std::shared_ptr<platform::FileReplacement>(
                        std::move(data.job->partialDownload))] { partial->Abandon(); });
}

// Tells the service of the cancel at once; the worker waits for the answer only a short while
// (it is logged when it comes in time), then the request goes on in the clean-up.
void SendLandscapeCancel(LandscapeJobThreadData& data) {
    CLandscapeJob& job = *data.job;
    job.outcome = OutcomeCancelled;
    if (auto request = job.CancelRequest()) {
        // Shared with the task, because the answer may come after this function has returned.
        auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
        std::future<std::optional<std::string>> answered = answer->get_future();
        data.Defer([request = std::move(request), answer] {
            std::optional<std::string> text;
            try {
                text = request();
            } catch (...) {
            }
            // Set even when the request threw, so the worker isn't left waiting out the deadline.
            answer->set_value(std::move(text));
        });
        if (answered.wait_until(data.CancelAnswerDeadline()) == std::future_status::ready)
            if (std::optional<std::string> text = answered.get())
                job.statusResponse = std::move(*text);
    }
    // After the request: the service hears of the cancel first.
    LeavePartialDownload(data);
}

} // namespace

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

    // A stop during the submit still has to cancel the job, which now has an id.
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
        SendLandscapeCancel(data);
        return true;
    }
    if (job.outcome == OutcomeSucceeded) {
        data.Tell("Retreiving output file...");
        // Also catches a stop that came during the last poll, as the loop breaks on a new outcome
        // before testing for one.
        if (!data.Pause(data.downloadDelay)) {
            SendLandscapeCancel(data);
            return true;
        }
        if (!job.DownloadResult()) {
            if (data.StopRequested())
                SendLandscapeCancel(data);
            else if (job.outcome != OutcomeCannotCreateFile)
                job.outcome = OutcomeDownloadFailed;
        }
        LeavePartialDownload(data);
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
        // Set before the thread exists; set afterwards, it could overwrite the false of a job that
        // ended quickly.
        threadData.running = true;
        thread = std::thread([&threadData] {
            int endCode = JobEndNotSubmitted;
            // Nothing may escape the thread: a failure ends the job with its reason.
            try {
                if (!threadData.StopRequested())
                    endCode = RunLandscapeJob(threadData) ? JobEndSubmitted : JobEndNotSubmitted;
            } catch (const std::bad_alloc&) {
                threadData.job->failure = "There was not enough memory to go on with the job.";
                // Succeeded means the service was done and the download was not, so the error
                // counts against the download. Outcomes already final are kept.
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
            // Cleared before the completion is posted, so whoever receives it finds the worker no
            // longer marked as running.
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
