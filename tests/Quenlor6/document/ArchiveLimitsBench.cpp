// Figures for hostile project archives; not a test. A project archive of 60,000 members whose
// project names half of them is extracted whole and then stopped after a second; a landscape
// member of 2 MB that inflates to 2 GiB is refused, and extracted under the archive's general
// bound until a stop. Usage: quenlor6_archive_limits_bench [members]
#include "DocFixtures.h"

#include "Quenlor6/document/ProjectArchive.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/Zip.h"

#include <gdal_priv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Stops once asked from another thread, and notes when the stop was heard.
struct TimedStop : platform::ZipActionCallback {
    std::atomic<bool> asked{false};
    Clock::time_point askedAt, heardAt;
    bool heard = false;
    bool ReportProgress(uint64_t) override {
        if (!asked.load())
            return true;
        if (!heard) {
            heard = true;
            heardAt = Clock::now();
        }
        return false;
    }
};

// Runs `work` with a stop asked `after` seconds in; the seconds from the ask to the end of `work`.
template <class Work> double StopLatency(TimedStop& stop, double after, Work work) {
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        stop.askedAt = Clock::now();
        stop.asked.store(true);
    });
    work();
    const Clock::time_point end = Clock::now();
    asker.join();
    return stop.asked.load() ? Seconds(stop.askedAt, end) : -1.0;
}

int64_t FolderCount(const std::string& folder) {
    int64_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

} // namespace

int main(int argc, char** argv) {
    GDALAllRegister();
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const int members = argc > 1 ? std::max(100, std::atoi(argv[1])) : 60000;
    const int named = members / 2;
    const std::string src = folder.File("src");
    fs::create_directories(src);
    LcpSpec spec;
    spec.rows = 8;
    spec.columns = 10;
    WriteLcp(src + "/land.lcp", spec,
             [](int band, int, int column) { return band == 3 ? 101 + column % 3 : 5; });

    // The project: one run a moisture file, so the walk looks up and extracts half the members.
    CQNL4Doc doc;
    if (doc.LoadLandscape(src + "/land.lcp") != 0)
        return 1;
    for (int i = 0; i < named; ++i) {
        const std::string fms = src + "/m" + std::to_string(i) + ".fms";
        std::ofstream(fms) << "0 3 4 6 70 100\n";
        auto* run = new CRun;
        run->document = &doc;
        run->name = "Run " + std::to_string(i);
        run->inputs.fuelMoistureFile = fms;
        doc.AnalysisAreas[0]->Runs.push_back(run);
    }
    const std::string project = src + "/proj.qnl";
    auto t0 = Clock::now();
    if (!SaveProject(doc, project, nullptr))
        return 1;
    const std::string archive = folder.File("many.qza");
    std::vector<std::string> missing;
    std::string error;
    bool cancelled = false;
    if (!WriteProjectArchive(doc, project, archive, nullptr, missing, error, cancelled)) {
        std::fprintf(stderr, "archive: %s\n", error.c_str());
        return 1;
    }
    {
        platform::ZipArchive zip;
        if (!zip.Open(archive, platform::ZipArchive::Mode::Modify))
            return 1;
        for (int64_t i = zip.EntryCount(); i < members; ++i)
            zip.AddEntry("other/n" + std::to_string(i) + ".txt", std::string("x"));
        if (!zip.Close())
            return 1;
    }
    auto t1 = Clock::now();
    std::printf("archive of %d members (%d named by its project) made in %.1f s, %.1f MB\n", members, named,
                Seconds(t0, t1), static_cast<double>(platform::GetFileSize(archive)) / 1e6);

    // Extracted whole.
    const std::string whole = folder.File("whole");
    fs::create_directories(whole);
    t0 = Clock::now();
    const ArchiveExtraction all = ExtractProjectArchive(archive, whole, nullptr);
    t1 = Clock::now();
    std::printf("extract whole: %.2f s, %lld files in the folder, project %s\n", Seconds(t0, t1),
                static_cast<long long>(FolderCount(whole)), all.projectPath.empty() ? "missing" : "written");

    // Stopped early (while the members are still being looked over) and after a second.
    for (const double after : {0.02, 0.1, 1.0}) {
        const std::string part = folder.File("part" + std::to_string(static_cast<int>(after * 100)));
        fs::create_directories(part);
        TimedStop stop;
        ArchiveExtraction stopped;
        const double latency =
            StopLatency(stop, after, [&] { stopped = ExtractProjectArchive(archive, part, &stop); });
        if (latency < 0)
            std::printf("extract with a stop at %.2f s: done before the stop\n", after);
        else
            std::printf("extract with a stop at %.2f s: stop heard after %.4f s, returned %.4f s after it, "
                        "cancelled %d, project %s, %lld files left\n",
                        after, stop.heard ? Seconds(stop.askedAt, stop.heardAt) : -1.0, latency,
                        stopped.cancelled, stopped.projectPath.empty() ? "not written" : "written",
                        static_cast<long long>(FolderCount(part)));
    }

    // One landscape member whose header declares 8 x 10 cells and whose body inflates to 2 GiB.
    const std::string bombLand = folder.File("bomb.lcp");
    fs::copy_file(src + "/land.lcp", bombLand);
    fs::resize_file(bombLand, uintmax_t{2} << 30); // sparse: zeros cost no disk
    const std::string smallArchive = folder.File("small.qza");
    {
        platform::ZipArchive small;
        if (!small.Open(smallArchive, platform::ZipArchive::Mode::Create))
            return 1;
        platform::ZipArchive from;
        if (!from.Open(archive, platform::ZipArchive::Mode::Read))
            return 1;
        // The project and its data zip alone, with the bomb as its landscape.
        small.SetCompressionLevel(9);
        for (int64_t i = 0; i < from.EntryCount(); ++i) {
            const std::string name = from.EntryName(i);
            const std::string extension = platform::GetExtension(name);
            if (extension == ".lcp") {
                small.AddFile(name, bombLand);
                continue;
            }
            if (extension != ".qnl" && extension != ".qzp" && name != ArchiveVersionMember)
                continue;
            std::vector<uint8_t> bytes;
            if (!from.ReadEntry(i, bytes))
                return 1;
            small.AddEntry(name, bytes.data(), bytes.size());
        }
        t0 = Clock::now();
        if (!small.Close())
            return 1;
        t1 = Clock::now();
    }
    fs::remove(bombLand);
    std::printf("bomb archive: %.1f MB holding a landscape of %.0f MiB (made in %.1f s)\n",
                static_cast<double>(platform::GetFileSize(smallArchive)) / 1e6, 2048.0, Seconds(t0, t1));
    const std::string refused = folder.File("refused");
    fs::create_directories(refused);
    t0 = Clock::now();
    const ArchiveExtraction bombResult = ExtractProjectArchive(smallArchive, refused, nullptr);
    t1 = Clock::now();
    uintmax_t largest = 0;
    for (const auto& entry : fs::directory_iterator(refused))
        if (entry.is_regular_file())
            largest = std::max(largest, entry.file_size());
    std::printf("extract the bomb as a project archive: %.3f s, largest file written %.0f KB, project %s\n",
                Seconds(t0, t1), static_cast<double>(largest) / 1e3,
                bombResult.projectPath.empty() ? "not written" : "written");

    // The same member under the general bound (4 GiB): inflated until a stop at one second.
    {
        platform::ZipArchive zip;
        if (!zip.Open(smallArchive, platform::ZipArchive::Mode::Read))
            return 1;
        const int64_t index = zip.FindFile("land.lcp");
        TimedStop inflateStop;
        zip.SetCallback(&inflateStop, platform::ZipActionCallback::Extract);
        const std::string target = folder.File("inflated.lcp");
        bool extracted = false;
        const double inflateLatency =
            StopLatency(inflateStop, 1.0, [&] { extracted = zip.ExtractToFile(index, target); });
        std::printf("inflate the member under the general bound with a stop at 1 s: returned %.4f s after "
                    "the stop, %s, %.0f MB inflated by then, target %s\n",
                    inflateLatency, extracted ? "extracted" : "stopped",
                    static_cast<double>(inflateStop.totalSoFar) / 1e6,
                    fs::exists(target) ? "written" : "not written");
        fs::remove(target);
    }
    return 0;
}
