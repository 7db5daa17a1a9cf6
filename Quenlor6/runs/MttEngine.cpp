/*
 * Puts the `Trevasse` library's CMinTravelTime behind the MttEngine interface, so a run can drive
 * it without seeing a library header. Calls go straight through to the one engine object held by
 * value, and its return codes come back unchanged. The adapter itself adds a few things: null
 * texts become empty ones, questions about the inner fire-behaviour engine get a default until
 * that engine exists, a flag picks between major and flow paths, and embers are copied into plain
 * records. It holds no state besides the engine and takes no lock.
 */
#include "Quenlor6/runs/MttEngine.h"

#include "engines/quenlor/Quenlor.h"
#include "engines/trevasse/Trevasse.h"

namespace {

class LibraryMttEngine : public MttEngine {
    // The inner fire-behaviour engine's answer; none before the engine has made it.
    template <class Value, class Result> Value FromQuenlor(Result (CQuenlor::*get)(), Value none) {
        // Asked anew at each call, since the inner engine may appear only during a launch. A
        // monitor that polls early gets the fallback, such as progress 0.0 or 0 wind rows, instead
        // of a call through a null pointer.
        CQuenlor* quenlor = engine.GetQuenlor();
        return quenlor ? static_cast<Value>((quenlor->*get)()) : none;
    }

public:
    void SetNumProcessors(int processors) override { engine.SetNumProcessors(processors); }
    int SetLandscapeFile(const char* path) override { return engine.SetLandscapeFile(path); }
    int SetAnalysisArea(double east, double west, double north, double south) override {
        return engine.SetAnalysisArea(east, west, north, south);
    }
    int LoadMTTInputs(const char* path) override { return engine.LoadMTTInputs(path); }
    int LoadTOMInputs(const char* path) override { return engine.LoadTOMInputs(path); }
    int LaunchMTT() override { return engine.LaunchMTT(); }
    int LaunchTOM() override { return engine.LaunchTOM(); }
    const char* CommandFileError(int code) override {
        // Keeps the interface's promise of a text that is never null, so callers can build a
        // std::string from it directly.
        const char* text = engine.CommandFileError(code);
        return text ? text : "";
    }
    std::string RunWarnings() override { return engine.GetRunWarnings(); }
    void SetWindSolverIterations(int limit) override { engine.SetWindSolverIterations(limit); }
    double GetMTTProgress() override { return engine.GetMTTProgress(); }
    void CancelMTT() override { engine.CancelMTT(); }
    double GetQuenlorProgress() override { return FromQuenlor(&CQuenlor::QueryQuenlorProgress, 0.0); }
    int GetQuenlorRunState() override { return FromQuenlor(&CQuenlor::GetRunState, 0); }
    int GetNumWindRows() override { return FromQuenlor(&CQuenlor::GetNumWindRows, 0); }
    int GetNumWindCols() override { return FromQuenlor(&CQuenlor::GetNumWindCols, 0); }
    double GetWindsResolution() override { return FromQuenlor(&CQuenlor::GetWindsResolution, 0.0); }
    int GetNumRows() override { return engine.GetNumRows(); }
    int GetNumCols() override { return engine.GetNumCols(); }
    double GetResolution() override { return engine.GetResolution(); }
    double GetWest() override { return engine.GetWest(); }
    double GetSouth() override { return engine.GetSouth(); }
    // This and the other grid getters hand on the library's own pointer, null included; nothing is
    // copied here, so a caller must check it before reading.
    double* GetArrivalTimeGrid() override { return engine.GetArrivalTimeGrid(); }
    double* GetROSGrid() override { return engine.GetROSGrid(); }
    double* GetInfluenceGrid() override { return engine.GetInfluenceGrid(); }
    double* GetTreatmentGrid() override { return engine.GetTreatmentGrid(); }
    float* GetFliMapGrid() override { return engine.GetFliMapGrid(); }
    float* GetIgnitionGrid() override { return engine.GetIgnitionGrid(); }
    float* GetTreatOpportunitiesGrid() override { return engine.GetTreatOpportunitiesGrid(); }
    float* GetQuenlorOutputLayer(int slot) override { return engine.GetQuenlorOutputLayer(slot); }
    long GetNumVecs(bool major) override {
        // The flag must be the same for the count, the point counts and the coordinates of one
        // path, because an index from one set means nothing in the other.
        return major ? engine.GetNumMajorVecs() : engine.GetNumFlowVecs();
    }
    long GetNumVecPoints(bool major, long path) override {
        return major ? engine.GetNumMajorVecPoints(path) : engine.GetNumFlowVecPoints(path);
    }
    float GetVecPointX(bool major, long path, long point) override {
        return major ? engine.GetMajorVecPointX(path, point) : engine.GetFlowVecPointX(path, point);
    }
    float GetVecPointY(bool major, long path, long point) override {
        return major ? engine.GetMajorVecPointY(path, point) : engine.GetFlowVecPointY(path, point);
    }
    std::vector<SpotRecord> GetFireSpots() override {
        // Copied by value, so the records stay valid after the engine drops or rebuilds its own
        // spots.
        std::vector<SpotRecord> copy;
        CMTTSpots* spots = engine.GetFireSpots();
        // The null test is part of the loop condition, so an engine without spots gives an empty
        // vector; a null single spot is skipped.
        for (int i = 0; spots && i < spots->GetNumSpots(); ++i)
            if (const CMTTSpot* spot = spots->GetSpot(i))
                copy.push_back({spot->GetLaunchX(), spot->GetLaunchY(), spot->GetLandX(), spot->GetLandY(),
                                spot->GetLaunchTime(), spot->GetLandTime()});
        return copy;
    }
    int GetSpottingSeed() override { return engine.GetSpottingSeed(); }
    int WriteEmberCSV(const char* path) override { return engine.WriteEmberCSV(path); }

    // Held by value: the engine and the grids it owns end with this adapter.
    CMinTravelTime engine;
};

} // namespace

std::unique_ptr<MttEngine> MakeMttEngine() {
    return std::make_unique<LibraryMttEngine>();
}
