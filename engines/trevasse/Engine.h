// The engine behind CMinTravelTime.
#pragma once

#include "engines/inputs/ErrorDetails.h"
#include "engines/trevasse/MttInputs.h"
#include "engines/trevasse/Search.h"
#include "engines/trevasse/Trevasse.h"

#include "engines/quenlor/Quenlor.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace trevasse {

using Path = std::vector<std::pair<float, float>>;

class Engine {
public:
    Engine();

    // Full runs
    int SetLandscapeFile(const std::string& path);
    int SetAnalysisArea(double east, double west, double north, double south);
    int LoadInputs(const std::string& path, bool treatment);
    int Launch(bool treatment);
    const char* ErrorMessage(int code);
    double Progress() const { return progress.load(); }
    void Cancel();
    CQuenlor* Quenlor() {
        CQuenlor* q = shared.load();
        return q ? q : own.get();
    }

    // What the last full launch's CQuenlor launches did short of an error (terrain winds short of
    // their tolerance), one line each; the ideal landscape's lines are marked as such.
    std::string Warnings();
    // The most iterations a terrain-wind solve of the full launches may take; 0 the solver's own.
    void SetWindSolverIterations(int limit);

    // Quick runs
    void Reset();
    void SetShared(CQuenlor* q) { shared = q; }
    void SetMaxSimTime(long minutes) { quickSimTime = minutes; }
    void SetResolution(double r) { quickResolution = r; }
    void SetNumLat(int d) { numLat = d; }
    void SetNumVert(int d) { numVert = d; }
    int SetIgnitionPoint(double x, double y);
    void SetFillBarriers(bool fill) { fillBarriers = fill; }
    int SetBarriers(const std::string& path);
    void SetSpotProbability(double p) { spotProbability = p; }
    void SetSpotDelay(int minutes) { spotDelay = minutes; }
    // A quick run's threads, and those reading the landscape until the inputs give NUMBER_PROCESSORS.
    void SetProcessors(int n) {
        processors = std::max(1, n);
        own->SetNumProcessors(processors);
        ideal->SetNumProcessors(processors);
    }
    void SetStartProcessor(int n) { startProcessor = n; }
    int LaunchQuick();
    CPerimeter* Perimeter();

    // Outputs
    int Rows() { return Quenlor()->GetNumRows(); }
    int Cols() { return Quenlor()->GetNumCols(); }
    double Resolution() { return Quenlor()->GetCellSize(); }
    double West() { return Quenlor()->GetWest(); }
    double South() { return Quenlor()->GetSouth(); }
    double* Arrival() { return HasRun() ? search.arrival.data() : nullptr; }
    const std::vector<int32_t>* Burned() const { return HasRun() ? &search.order : nullptr; }
    double* Ros() { return HasRun() ? (CollectPendingGrids(), ros.data()) : nullptr; }
    double* Influence() { return HasRun() ? (CollectPendingGrids(), influence.data()) : nullptr; }
    double* Treatment() { return treatment.empty() ? nullptr : treatment.data(); }
    float* Fli() { return HasRun() ? (CollectPendingGrids(), fli.data()) : nullptr; }
    float* Ignitions() { return HasRun() ? (CollectPendingGrids(), ignitions.data()) : nullptr; }
    float* Opportunities() { return opportunities.empty() ? nullptr : opportunities.data(); }
    float* QuenlorLayer(int slot);
    const std::vector<Path>& MajorPaths();
    const std::vector<Path>& FlowPaths();
    CMTTSpots* Spots() { return &spots; }
    int Seed() const { return static_cast<int>(seed); }
    void FixSeed(int s) {
        seedFixed = true;
        seed = static_cast<uint32_t>(s);
    }
    int WriteEmberCsv(const std::string& path);

private:
    int Fail(int code, const std::string& detail);
    bool HasRun() const { return ranGrid.Count() > 0 && search.arrival.size() == ranGrid.Count(); }
    int LoadLandscapeAt(double resolution);
    int ReadInputs(const std::string& path, bool treatmentRun);
    int BeginLaunch();
    int EndLaunch(int rc);
    int RunQuenlor(CQuenlor& q, int failCode);
    int SearchAndCollect(const SpreadField& field, const uint8_t* barriers, const std::vector<int32_t>& seeds,
                         double maxTime, double from, double to, bool paths);
    void CollectPendingGrids();
    void ClearOutputs();
    void SizeOutputs(size_t count); // the rate, influence, intensity and ignition grids
    void CollectGrids(const SpreadField& field);
    void BuildPaths();
    void CollectSpots();
    int RunMtt();
    int RunTreatments();
    uint32_t LaunchSeed();

    std::unique_ptr<CQuenlor> own;
    std::unique_ptr<CQuenlor> ideal;
    bool launchedTreatment = false;         // the last full launch ran the ideal landscape too
    std::atomic<CQuenlor*> shared{nullptr}; // read by a monitor thread through GetQuenlor

    // Full-run settings
    std::string landscapePath;
    bool areaSet = false;
    double areaEast = 0, areaWest = 0, areaNorth = 0, areaSouth = 0;
    double nativeCellSize = 0;
    double resampledTo = 0;
    MttSettings settings;
    std::string inputsPath;
    std::string loadWarnings; // the line warnings of the inputs file read last
    bool loadFailed = false;
    bool inputsLoaded = false;
    bool treatmentInputs = false;
    std::vector<int32_t> fileSeeds;
    std::vector<uint8_t> fileBarriers;

    // Quick-run settings
    long quickSimTime = 0;
    double quickResolution = 0; // recorded: quick runs use the shared CQuenlor's grid
    int numLat = 6, numVert = 4;
    int32_t ignitionNode = -1;
    bool fillBarriers = false;
    bool barriersSet = false;
    std::vector<uint8_t> barrierMask;
    std::string barrierKey;
    double spotProbability = 0;
    int spotDelay = 0;
    int processors = 1;
    int startProcessor = 0; // recorded: the OS places the threads
    bool seedFixed = false;
    uint32_t seed = 0;

    // Run data
    std::shared_ptr<const SpreadField> quickField;
    SpreadField ownField;
    SpreadField idealField;
    SpreadField treatedField;
    GridGeometry ranGrid;
    Neighbourhood hood;
    SearchState search;
    int searchThreads = 1; // threads of the next search (the single travel-time fire uses the run's)
    std::shared_ptr<const LegCosts> quickCosts; // of the quick runs' field, when it burns many fires
    const LegCosts* searchCosts = nullptr;      // of the next search
    std::vector<double> ros, influence, treatment;
    std::vector<float> fli, ignitions, opportunities;
    // A quick run's grids are collected when first asked for: a random-ignition run on many threads
    // asks for none, and each thread's engine would hold 24 bytes a cell.
    std::shared_ptr<const SpreadField> pendingGrids;
    std::vector<Path> majorPaths, flowPaths;
    double pathInterval = 0;
    bool pathsReady = false;
    CMTTSpots spots;
    std::vector<bool> emberIgnited;
    CPerimeter perimeter;
    bool perimeterReady = false;

    // Launch control: a cancel ends the running launch with an error code; one that comes while no
    // launch runs ends the next launch (ResetMTT forgets it). The end of a launch takes the cancel
    // flag under the mutex, so a launch that reports success was not cancelled.
    std::atomic<double> progress{0.0};
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> running{false};
    std::mutex endMutex;

    std::mutex textMutex;
    quenlor::ErrorDetails errors;
};

// The influence from which a node lies on a major path: a share of the burned nodes, at least ten.
inline double MajorPathInfluence(size_t burnedNodes) {
    return std::max(10.0, 0.01 * static_cast<double>(burnedNodes));
}

} // namespace trevasse
