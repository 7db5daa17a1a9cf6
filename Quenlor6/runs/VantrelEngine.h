#pragma once
// The calls a fire-growth run makes of the `Vantrel` engine. The run drives the engine through
// this interface so that its threads and output collection can be tried against a scripted
// engine; MakeVantrelEngine gives the real one, the library's CVantrel. The interface is also the
// wind-grid source of the capture of wind mode 4.

#include "Quenlor6/runs/Run.h"

#include <memory>

class CVantrelSpots;

class VantrelEngine : public VantrelWindGridSource {
public:
    ~VantrelEngine() override = default;

    virtual int SetLandscapeFile(const char* path) = 0;
    virtual int LoadVantrelInputs(const char* path) = 0;
    virtual int LaunchVantrel() = 0;
    // Text of any code the engine returned; never null.
    virtual const char* CommandFileError(int code) = 0;

    // Progress, times, counts and cancel may be called from another thread while a launch runs.
    virtual double GetVantrelProgress() = 0;
    virtual std::string GetVantrelProgressText() = 0;
    // What the last launch did short of an error, one line each; empty when none.
    virtual std::string RunWarnings() { return {}; }
    // The most iterations a terrain-wind solve may take; 0 the solver's own limit.
    virtual void SetWindSolverIterations(int) {}
    virtual void CancelVantrel() = 0;
    virtual bool GetSimTimes(int* elapsedMinutes, int* month, int* day, int* hour100, int* minute) = 0;
    virtual int GetTotalVertices() = 0;
    virtual int GetNumSpotFiresCreated() = 0;
    virtual int GetNumCurrentFires() = 0;
    virtual int GetSpottingSeedUsed() = 0;

    enum Grid {
        Arrival,
        FlameLength,
        RateOfSpread,
        Intensity,
        HeatPerUnitArea,
        SpreadDirection,
        CrownFire,
        ReactionIntensity,
        Ignition
    };
    // Rows firstRow .. firstRow + rowCount - 1 of a grid into out (rowCount x columns, northern row
    // first, -9999 no data); false when absent.
    virtual bool GetGridRows(Grid which, int firstRow, int rowCount, float* out) = 0;
    virtual int GetNumRows() = 0;
    virtual int GetNumCols() = 0;
    virtual double GetSouth() = 0;
    virtual double GetWest() = 0;
    virtual double GetResolution() = 0;

    virtual CVantrelSpots* GetFireSpots() = 0;
    virtual int WritePerimetersShapeFile(const char* path) = 0; // 1 written
    virtual int WriteSpotDataFile(const char* path) = 0;        // 1 written
};

// A new CVantrel behind the interface.
std::unique_ptr<VantrelEngine> MakeVantrelEngine();
