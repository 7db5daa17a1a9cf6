#pragma once
// The calls a run makes of the minimum-travel-time engine for a single-ignition or treatment run.
// The run drives it through this interface so that the run threads and the output collections can
// be tried against a scripted engine; MakeMttEngine gives the real one, the `Trevasse` library's
// CMinTravelTime. The random-ignition loop uses the library's classes directly.

#include "Quenlor6/themes/VectorTheme.h"

#include <memory>
#include <vector>

class MttEngine {
public:
    virtual ~MttEngine() = default;

    // The threads reading the landscape (the inputs file's NUMBER_PROCESSORS from then on).
    virtual void SetNumProcessors(int) {}
    virtual int SetLandscapeFile(const char* path) = 0; // 0 failed
    virtual int SetAnalysisArea(double east, double west, double north, double south) = 0;
    virtual int LoadMTTInputs(const char* path) = 0; // 1 or a code
    virtual int LoadTOMInputs(const char* path) = 0;
    virtual int LaunchMTT() = 0; // blocks; 1 or a code
    virtual int LaunchTOM() = 0;
    // Text of any code; never null.
    virtual const char* CommandFileError(int code) = 0;
    // What the last launch did short of an error, one line each; empty when none.
    virtual std::string RunWarnings() { return {}; }
    // The most iterations a terrain-wind solve may take; 0 the solver's own limit.
    virtual void SetWindSolverIterations(int) {}
    // Safe from another thread while a launch runs.
    virtual double GetMTTProgress() = 0;
    virtual void CancelMTT() = 0;
    // The engine's own fire-behaviour engine (GetQuenlor): its progress and run state.
    virtual double GetQuenlorProgress() = 0;
    virtual int GetQuenlorRunState() = 0;
    virtual int GetNumWindRows() = 0;
    virtual int GetNumWindCols() = 0;
    virtual double GetWindsResolution() = 0;

    // Grids, engine-owned until the next run; row 0 northernmost; null when absent.
    virtual int GetNumRows() = 0;
    virtual int GetNumCols() = 0;
    virtual double GetResolution() = 0;
    virtual double GetWest() = 0;
    virtual double GetSouth() = 0;
    virtual double* GetArrivalTimeGrid() = 0;
    virtual double* GetROSGrid() = 0;
    virtual double* GetInfluenceGrid() = 0;
    virtual double* GetTreatmentGrid() = 0;
    virtual float* GetFliMapGrid() = 0;
    virtual float* GetIgnitionGrid() = 0;
    virtual float* GetTreatOpportunitiesGrid() = 0;
    virtual float* GetQuenlorOutputLayer(int slot) = 0;

    // Paths: the major ones (major = true) or the flow paths, each a list of points.
    virtual long GetNumVecs(bool major) = 0;
    virtual long GetNumVecPoints(bool major, long path) = 0;
    virtual float GetVecPointX(bool major, long path, long point) = 0;
    virtual float GetVecPointY(bool major, long path, long point) = 0;

    // Embers.
    virtual std::vector<SpotRecord> GetFireSpots() = 0;
    virtual int GetSpottingSeed() = 0;
    virtual int WriteEmberCSV(const char* path) = 0; // 1 written
};

std::unique_ptr<MttEngine> MakeMttEngine();
