#pragma once
// The calls a run makes of the basic fire-behaviour engine. The run drives the engine through
// this interface so that the run threads can be tried against a scripted engine; MakeQuenlorEngine
// gives the real one, the `Quenlor` library's CQuenlor.

#include <memory>
#include <string>

class CQuenlor;

class QuenlorEngine {
public:
    virtual ~QuenlorEngine() = default;

    virtual int SetAnalysisArea(double east, double west, double north, double south) = 0;
    virtual int CommandFileLoad(const char* path) = 0;
    // Text of any code the engine returned; never null.
    virtual const char* CommandFileError(int code) = 0;
    virtual int LaunchQuenlor(int reserved) = 0;
    // Progress, state and cancel may be called from another thread while a launch runs.
    virtual void ResetQuenlorProgress() = 0;
    virtual double QueryQuenlorProgress() = 0;
    virtual int GetRunState() = 0;
    virtual void CancelQuenlor() = 0;

    // Rows x columns floats, northern row first, -9999 no data; engine-owned; null when absent.
    virtual float* GetOutputLayer(int slot) = 0;
    virtual int GetNumRows() = 0;
    virtual int GetNumCols() = 0;
    virtual double GetWest() = 0;
    virtual double GetSouth() = 0;
    virtual int GetNumWindRows() = 0;
    virtual int GetNumWindCols() = 0;
    virtual int GetWindsResolution() = 0;
    virtual void GetWindCorners(double* west, double* south) = 0;

    // The library object behind the interface; null for a scripted engine.
    virtual CQuenlor* GetCQuenlor() { return nullptr; }
};

// A new CQuenlor with the landscape held in memory and bound to the landscape file, read on
// `processors` threads (0: OpenMP's count).
std::unique_ptr<QuenlorEngine> MakeQuenlorEngine(const std::string& landscapeFile, int processors = 0);
