/*
 * Stands in for the engine, the document and the progress receiver, so a launch can run end to end
 * inside a test. The link registers itself globally and the sink hooks itself into the dialog's
 * thread data, so constructing them is enough to put them in the path of the calls. The engine
 * plays its script on the thread that calls LaunchQuenlor, while other threads poll or cancel it
 * through atomics. What happened is then read from the link's log, the sink's events and the
 * engine's probe.
 */
#pragma once
// Fakes for launch tests: a scripted basic engine, a document link that answers as a small
// document would, and a progress sink that records every send.

#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "StandaloneLink.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace launchtest {

// The document pointer a run carries; the test link never looks behind it.
inline CQNL4Doc* FakeDocument() {
    // Static storage gives a stable, non-null address, the same on each call. There is no document
    // object behind it, so the pointer may be passed and compared but not dereferenced.
    static long storage = 0;
    return reinterpret_cast<CQNL4Doc*>(&storage);
}
inline CQuenlor2WorkArea* FakeArea() {
    static long storage = 0;
    return reinterpret_cast<CQuenlor2WorkArea*>(&storage);
}

// Registered as the run document link from construction to destruction. Keep one alive at a time,
// since the destructor clears the registration whichever link holds it. The themes it points to
// are not owned and are not deleted here.
class TestLink : public StandaloneLink {
public:
    TestLink() { SetRunDocumentLink(this); }
    ~TestLink() override { SetRunDocumentLink(nullptr); }

    std::string landscapeFile;
    double resolution = 30.0;
    double cellX = 30.0, cellY = 30.0;
    bool defaultArea = true;
    double bounds[4] = {0, 0, 0, 0}; // east, west, north, south
    bool boundsKnown = false;
    CTheme* visible = nullptr;
    CTheme* fuelTheme = nullptr;
    std::vector<std::string> log;
    std::vector<const CTheme*> areaThemes;
    // Taken when the link is constructed, so build the link on the thread that is to count as the
    // UI thread.
    std::thread::id uiThread = std::this_thread::get_id();
    int offUiCalls = 0; // document changes made away from the UI thread

    // Logs the call by name and counts it when it comes from another thread. The plain queries
    // below skip this, so reading the document from a run thread does not raise offUiCalls.
    void Note(const std::string& what) {
        if (std::this_thread::get_id() != uiThread)
            ++offUiCalls;
        log.push_back(what);
    }

    void DeleteWindVectorTheme(CQNL4Doc&, CWindVectorTheme*) override { Note("DeleteWindVectorTheme"); }
    void RemoveWindVectorThemeFromDisplay(CQNL4Doc&, CWindVectorTheme*) override {
        Note("RemoveWindVectorThemeFromDisplay");
    }
    void DeleteVectorTheme(CQNL4Doc&, CVectorTheme*) override { Note("DeleteVectorTheme"); }
    void DeleteContourTheme(CQNL4Doc&, CContourTheme*) override { Note("DeleteContourTheme"); }
    // Reads the theme's name, so the theme must still exist when its rectangle is removed. If the
    // same theme was added twice, this one call erases both entries.
    void RemoveThemeRect(CQuenlor2WorkArea&, const CTheme* theme) override {
        Note("RemoveThemeRect " + theme->Name);
        std::erase(areaThemes, theme);
    }
    std::vector<int> GetAreaFuelModels(const CQuenlor2WorkArea&) override { return {}; }
    CTheme* GetVisibleTheme(CQNL4Doc&) override { return visible; }
    CTheme* GetThemeByType(CQNL4Doc&, int layerType) override { return layerType == 3 ? fuelTheme : nullptr; }
    // Kept as well as logged, so a later GetVisibleTheme answers with the theme set here.
    void SetVisibleTheme(CQNL4Doc&, CTheme* theme) override {
        Note("SetVisibleTheme");
        visible = theme;
    }
    void RedrawMap(CQNL4Doc&) override { Note("RedrawMap"); }
    void DeleteThemeChildItems(CQNL4Doc&, void*, const std::vector<const CTheme*>&) override {}
    std::string GetLandscapeFile(CQNL4Doc&) override { return landscapeFile; }
    double GetLandscapeResolution(CQNL4Doc&) override { return resolution; }
    void FindLandscapeCellSize(CQNL4Doc&, double& x, double& y) override {
        x = cellX;
        y = cellY;
    }
    bool IsDefaultAnalysisArea(CQNL4Doc&, const CQuenlor2WorkArea&) override { return defaultArea; }
    // The four edges are written even when boundsKnown is false, so the caller has to go by the
    // return value. Their order is that of the bounds array: east, west, north, south.
    bool GetAnalysisAreaBounds(const CQuenlor2WorkArea&, double& e, double& w, double& n,
                               double& s) override {
        e = bounds[0];
        w = bounds[1];
        n = bounds[2];
        s = bounds[3];
        return boundsKnown;
    }
    void AddThemeRect(CQuenlor2WorkArea&, CTheme* theme) override {
        Note("AddThemeRect " + theme->Name);
        areaThemes.push_back(theme);
    }
    // The legend is allocated with new and the link keeps no pointer to it, so releasing it falls
    // to the receiving side. The float array is ignored.
    CThemeLegendData* CreateThemeLegendData(CQuenlor2WorkArea&, CTheme* theme, const float*) override {
        Note("CreateThemeLegendData " + theme->Name);
        auto* legend = new CThemeLegendData;
        legend->SetTheme(theme);
        return legend;
    }
    void AddWindVectorThemeToDisplay(CQNL4Doc&, CWindVectorTheme*) override {
        Note("AddWindVectorThemeToDisplay");
    }
    void AddVectorThemeToDisplay(CQNL4Doc&, CVectorTheme*) override { Note("AddVectorThemeToDisplay"); }
    void AddContourToDisplay(CQNL4Doc&, CContourTheme*) override { Note("AddContourToDisplay"); }
    void DeleteRunOutputChildItems(CQNL4Doc&, void*) override { Note("DeleteRunOutputChildItems"); }
    void DeleteOverlayChildItem(CQNL4Doc&, void*, const void*) override { Note("DeleteOverlayChildItem"); }
};

// Every send of the run threads, in order, passed on to the channel as well.
class RecordingSink : public platform::ProgressSink {
public:
    // The thread data keeps a plain pointer to this sink, which the sink does not take back when
    // destroyed. It must therefore outlive the threads that post through it.
    explicit RecordingSink(UPDialogThreadData& d) : data(d) { data.sink = this; }

    struct Event {
        char kind; // 'S' status, 'P' position, 'C' completion
        std::string text;
        int value = 0;
    };

    void PostPosition(double fraction) override {
        // Stored as a whole percent. Adding 0.5 rounds to nearest: 0.29 * 100 can come out just
        // under 29, and a bare cast would turn that into 28. The channel receives the unrounded
        // fraction.
        Add({'P', {}, static_cast<int>(fraction * 100.0 + 0.5)});
        data.channel.PostPosition(fraction);
    }
    void PostStatus(const std::string& text) override {
        Add({'S', text, 0});
        data.channel.PostStatus(text);
    }
    void PostCompletion(int code) override {
        Add({'C', {}, code});
        data.channel.PostCompletion(code);
    }
    bool CancelRequested() const override { return data.cancelRequested.load(); }

    // Returns a copy made under the lock, so a test can look at the events while run threads are
    // still posting.
    std::vector<Event> Events() const {
        std::lock_guard lock(mutex);
        return events;
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const Event& e : Events())
            if (e.kind == 'S')
                out.push_back(e.text);
        return out;
    }
    std::vector<int> Completions() const {
        std::vector<int> out;
        for (const Event& e : Events())
            if (e.kind == 'C')
                out.push_back(e.value);
        return out;
    }

private:
    // The lock fixes one order for sends from several threads. It is released before the caller
    // forwards to the channel, so no channel call runs while it is held.
    void Add(Event e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    UPDialogThreadData& data;
    mutable std::mutex mutex;
    std::vector<Event> events;
};

// What the scripted engine saw. It outlives the engine, so calls after the deletion are counted
// without touching the deleted object.
struct EngineProbe {
    std::atomic<bool> deleted{false};
    std::atomic<int> callsAfterDelete{0};
    std::atomic<int> cancels{0};
    // Stays -1 until the first cancel; each further cancel overwrites it with its own time.
    std::atomic<int64_t> cancelAtMs{-1};
    std::atomic<bool> loaded{false};
    // A plain string without a lock: wait until loaded is true before reading it, because the
    // engine sets that flag after the last append.
    std::string loadedText; // the inputs file as the engine read it
};

// A scripted engine: LaunchQuenlor walks through steps of (state, progress), one per stepMs,
// and returns launchResult, or error 7 as soon as a cancel arrives.
class FakeEngine : public QuenlorEngine {
public:
    struct Step {
        int state;
        double progress;
    };

    explicit FakeEngine(EngineProbe& p) : probe(&p) {}
    ~FakeEngine() override { probe->deleted.store(true); }

    // With the default 30 ms per step, these five steps take at least 150 ms in total.
    std::vector<Step> steps = {{1, 0.0}, {3, 0.2}, {3, 0.4}, {4, 0.6}, {4, 0.8}};
    int stepMs = 30;
    int loadResult = 1;
    int launchResult = 1;
    int rows = 3, columns = 4;
    double west = 1000.0, south = 2000.0;
    int windRows = 2, windColumns = 2, windResolution = 60;
    double windWest = 990.0, windSouth = 1980.0;
    std::map<int, std::vector<float>> grids; // slot -> cells; a slot without an entry has none
    // While true, a slot missing from grids gets a generated grid on first request; when false it
    // yields null. To make a single slot null, give it an empty vector.
    bool fillEverySlot = true;
    // The engine finishes its steps and answers launchResult whatever the cancel.
    bool ignoreCancel = false;
    // Each step lasts, besides stepMs, until its state has been read, so that a monitor slowed by a
    // loaded machine still sees every state.
    bool holdUntilRead = false;

    int SetAnalysisArea(double, double, double, double) override { return Call(1); }
    // Answers loadResult whether or not the file could be opened, so success and failure are
    // scripted. The text is appended to the probe, so a second load adds to the first.
    int CommandFileLoad(const char* path) override {
        Call();
        if (FILE* f = std::fopen(path, "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                probe->loadedText.append(buffer, n);
            std::fclose(f);
        }
        probe->loaded.store(true);
        return loadResult;
    }
    const char* CommandFileError(int code) override {
        Call();
        switch (code) {
        // The code LaunchQuenlor returns when it stops on a cancel.
        case 7:
            return "The run was cancelled.";
        case 11:
            return "Inputs file: bad keyword.";
        default:
            return "Engine error.";
        }
    }
    int LaunchQuenlor(int) override {
        Call();
        for (const Step& step : steps) {
            state.store(step.state);
            progress.store(step.progress);
            // Sampled after the new state is stored, so reads completed during the previous step
            // do not release this one.
            const int readsBefore = stateReads.load();
            // Caps the wait for a reader, so a test in which nothing polls the state ends instead
            // of hanging.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // With stepMs 30 the body runs six times, sleeping 5 ms each; holdUntilRead can
            // prolong that until stateReads changes. With stepMs 0 and no hold the body is
            // skipped, and so is the cancel check inside it.
            for (int t = 0; t < stepMs || (holdUntilRead && stateReads.load() == readsBefore &&
                                           std::chrono::steady_clock::now() < giveUp);
                 t += 5) {
                if (cancel.load() && !ignoreCancel) {
                    state.store(0);
                    return 7;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // State drops to 0 before progress reaches 1.0, so a poller may briefly see state 0 with
        // the last step's progress. Any launchResult other than 1 leaves progress where the script
        // ended.
        state.store(0);
        if (launchResult == 1)
            progress.store(1.0);
        return launchResult;
    }
    void ResetQuenlorProgress() override {
        Call();
        progress.store(0.0);
    }
    double QueryQuenlorProgress() override {
        Call();
        return progress.load();
    }
    int GetRunState() override {
        Call();
        // The state is loaded before the count goes up, so LaunchQuenlor is not released before
        // this reader has its value.
        const int now = state.load();
        ++stateReads;
        return now;
    }
    void CancelQuenlor() override {
        Call();
        // The probe is filled in before the flag is raised, so once LaunchQuenlor returns 7 the
        // cancel's count and time are already there. The call does not wait for the engine to
        // stop.
        probe->cancels++;
        probe->cancelAtMs.store(ProcessClockMs());
        cancel.store(true);
    }
    float* GetOutputLayer(int slot) override {
        Call();
        auto found = grids.find(slot);
        if (found == grids.end()) {
            if (!fillEverySlot)
                return nullptr;
            // Slots from 22 up use the wind grid's dimensions, the rest rows by columns.
            const bool wind = slot >= 22;
            std::vector<float> cells(static_cast<size_t>(wind ? windRows * windColumns : rows * columns));
            // Each cell encodes its slot and index, so mixed-up layers show. With the default
            // sizes slot 5 holds 500 to 511 and slot 22 holds 2200 to 2203.
            for (size_t i = 0; i < cells.size(); ++i)
                cells[i] = static_cast<float>(slot * 100 + static_cast<int>(i));
            found = grids.emplace(slot, std::move(cells)).first;
        }
        // Points into the engine's own map, so it is valid only while the engine lives and the
        // entry is unchanged. Adding other slots does not move it.
        return found->second.empty() ? nullptr : found->second.data();
    }
    int GetNumRows() override { return Call(rows); }
    int GetNumCols() override { return Call(columns); }
    double GetWest() override { return Call(west); }
    double GetSouth() override { return Call(south); }
    int GetNumWindRows() override { return Call(windRows); }
    int GetNumWindCols() override { return Call(windColumns); }
    int GetWindsResolution() override { return Call(windResolution); }
    void GetWindCorners(double* w, double* s) override {
        Call();
        *w = windWest;
        *s = windSouth;
    }

    std::atomic<int> state{0};
    std::atomic<int> stateReads{0};
    std::atomic<double> progress{0.0};
    // Nothing in the engine lowers this again, so a later launch on the same engine is cancelled
    // too unless the test clears it.
    std::atomic<bool> cancel{false};

private:
    // Hands its argument back, so a getter can count and answer in one expression. T follows the
    // argument, keeping west a double; a bare Call() gives an int 0 that is dropped.
    template <class T = int> T Call(T value = T()) {
        if (probe->deleted.load())
            probe->callsAfterDelete++;
        return value;
    }
    EngineProbe* probe;
};

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        // The process id keeps test processes running side by side apart. Within one process names
        // must differ, because a second folder of the same name would wipe the first.
        path = std::filesystem::temp_directory_path() /
               ("quenlor6_launch_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    // Binary mode writes the text byte for byte, so line endings stay as given. The path is
    // returned even if the file could not be opened.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string p = File(name);
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return p;
    }
    std::filesystem::path path;
};

// LF text as the writer's CRLF text.
inline std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The run's log or table of that name, null when it has none.
inline const platform::MemFile* FindRunLog(const CRun& run, const std::string& name) {
    for (const auto& log : run.runLogs)
        if (log->GetFilePath() == name)
            return log.get();
    return nullptr;
}

// The run's themes' names in list order.
inline std::vector<std::string> ThemeNames(const CRun& run) {
    std::vector<std::string> names;
    for (const CTheme* theme : run.themes)
        names.push_back(theme->Name);
    return names;
}

} // namespace launchtest
