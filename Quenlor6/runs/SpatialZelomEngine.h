#pragma once
// The calls a fire-effects run makes of the `SpatialZelom` engine. The run drives the engine through
// this interface so that its threads and output collection can be tried against a scripted engine;
// MakeSpatialZelomEngine gives the real one, the library's CSpatialZelom.

#include <memory>

class SpatialZelomEngine {
public:
    virtual ~SpatialZelomEngine() = default;

    virtual int LoadInputsFile(const char* path) = 0; // 1 or an error number
    virtual int RunSpatialZelom() = 0;                // on the calling thread; 1 or an error number
    // Text of any number the two calls above returned; never null.
    virtual const char* GetErrorMessage(int code) = 0;

    // From another thread while a run goes on: a fraction that is 1 only after a successful run.
    virtual double GetProgress() = 0;
    virtual void CancelSpatialZelom() = 0;

    virtual double GetResolution() = 0;
    virtual double GetSouth() = 0;
    virtual double GetWest() = 0;
    virtual int GetNumberRows() = 0;
    virtual int GetNumberCols() = 0;
    // Rows x columns floats of an output code, northern row first, -9999 no data; engine-owned;
    // null when the engine has none.
    virtual const float* GetOutputLayer(int code) = 0;
    virtual int WriteStatisticsCSV(const char* path) = 0;   // 1 written
    virtual int WriteWarningsLogFile(const char* path) = 0; // 1 written
};

// A new CSpatialZelom behind the interface.
std::unique_ptr<SpatialZelomEngine> MakeSpatialZelomEngine();
