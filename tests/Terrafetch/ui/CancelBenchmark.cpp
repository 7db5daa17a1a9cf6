// Cancel during a large download, in the tool's own progress box against the local HTTPS stub:
// the time from Cancel to the box closing, and to the clean-up having removed the partial file.
// Built, not run as a test; run it under Xvfb:
//   tests/support/with-xvfb.sh 1600x1200 build/tests/terrafetch_cancel_benchmark [megabytes ...]
// (default 1024 3072). The partial download goes to a folder below the working folder.
// --on-the-worker leaves the clean-up to the worker, as before it had a thread of its own.

#include "Terrafetch/JobProcedure.h"
#include "Terrafetch/LandscapeJob.h"
#include "Terrafetch/ui/JobProgressDialog.h"

#include "../StubService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Sizes are in units of 1 << 20 bytes. The result is true only if the job ended as cancelled, no
// bytes remain beside the destination and its first line still reads "earlier".
bool MeasureCancel(int64_t megabytes, bool withCleanup) {
    const std::string folder = std::filesystem::absolute("terrafetch-cancel-benchmark").string();
    // BytesBeside counts every regular file under the folder, so leftovers of an interrupted run
    // would bring the cancel forward and spoil the final check.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string destination = folder + "/north ridge.zip";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // job starts.
    std::ofstream(destination) << "earlier";

    const auto service = std::make_unique<stubtest::StubService>("endlessdownload");
    const stubtest::StubService& stub = *service;
    if (!stub.Ready()) {
        std::fprintf(stderr, "the stub service did not start\n");
        return false;
    }
    CLandscapeJob job;
    job.host = stub.Host();
    job.submitUrl = stub.Prefix() + "/gp/submitJob?";
    job.statusUrl = stub.Prefix() + "/jobs/%s";
    job.caFile = stubtest::CaFile();
    job.destinationPath = destination;
    // The limit lies 1024 units above the cancel point, so that the cancel comes first: for 1024
    // it is 2048 << 20 = 2147483648 bytes, with the cancel due at 1073741824.
    job.maxDownloadBytes = (megabytes + 1024) << 20;
    // Declared outside the dialog's block because the thread data keeps a pointer to it; it must
    // outlive the dialog.
    JobCleanup cleanup;
    Clock::time_point cancelAt, closedAt, workerEndedAt;
    int64_t bytesAtCancel = 0;
    {
        CJobProgressDialog progress(nullptr, job);
        progress.waitMilliseconds = 1000;
        progress.GetThreadData().pollInterval = std::chrono::milliseconds(20);
        progress.GetThreadData().downloadDelay = std::chrono::milliseconds(0);
        if (withCleanup)
            progress.GetThreadData().cleanup = &cleanup;
        wxTimer watch;
        bool cancelled = false;
        // Runs on the dialog's own event loop, so the times it takes are only as fine as the 5 ms
        // tick. A default time_point means the worker's end has not been seen yet.
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (cancelled && workerEndedAt == Clock::time_point() && !progress.GetThreadData().running)
                workerEndedAt = Clock::now();
            if (cancelled)
                return;
            const int64_t bytes = stubtest::BytesBeside(folder, destination);
            if (bytes < (megabytes << 20))
                return;
            // Set before Cancel, so that no later tick cancels twice; the clock is read first too,
            // so the time spent inside Cancel counts.
            cancelled = true;
            bytesAtCancel = bytes;
            cancelAt = Clock::now();
            progress.Cancel();
        });
        // Must start before DoModal, which returns only once the box has closed.
        watch.Start(5);
        progress.DoModal();
        closedAt = Clock::now();
        watch.Stop();
    }
    cleanup.Finish();
    const Clock::time_point cleanedAt = Clock::now();
    std::ifstream in(destination);
    std::string earlier;
    std::getline(in, earlier);
    const bool clean = stubtest::BytesBeside(folder, destination) == 0 && earlier == "earlier";
    // The box can close before a tick sees the worker stopped; its closing time then stands in,
    // and both figures print the same.
    if (workerEndedAt == Clock::time_point())
        workerEndedAt = closedAt;
    std::printf("cancel after %.2f GB downloaded: worker ended %.3f s, box closed %.3f s, partial file "
                "removed %.3f s after Cancel; outcome %d; %s\n",
                static_cast<double>(bytesAtCancel) / (1 << 30), Seconds(workerEndedAt - cancelAt),
                Seconds(closedAt - cancelAt), Seconds(cleanedAt - cancelAt), job.outcome,
                clean ? "nothing left behind, earlier file kept" : "LEFT SOMETHING BEHIND");
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    return clean && job.outcome == OutcomeCancelled;
}

} // namespace

int main(int argc, char** argv) {
    if (!wxEntryStart(argc, argv))
        return 2;
    // SetActiveTarget hands back the previous target, which the caller then owns. Logging to
    // stderr keeps a message box from holding up the run.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    std::vector<int64_t> sizes;
    bool withCleanup = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--on-the-worker")
            withCleanup = false;
        else
            sizes.push_back(std::atoll(argv[i]));
    }
    if (sizes.empty())
        sizes = {1024, 3072};
    bool ok = true;
    // The call stands left of &&, so the remaining sizes are still measured after one fails.
    for (const int64_t megabytes : sizes)
        ok = MeasureCancel(megabytes, withCleanup) && ok;
    wxEntryCleanup();
    return ok ? 0 : 1;
}
