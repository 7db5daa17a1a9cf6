// The real fire-effects engine behind the run's interface.
#include "Quenlor6/runs/SpatialZelomEngine.h"

#include "Quenlor6/runs/Run.h"
#include "engines/spatialzelom/SpatialZelom.h"

namespace {

// Each override hands its arguments to the library object and returns the result unchanged, so
// error numbers and texts reach the run exactly as the engine gave them.
class LibrarySpatialZelom final : public SpatialZelomEngine {
public:
    int LoadInputsFile(const char* path) override { return engine.LoadInputsFile(path); }
    int RunSpatialZelom() override { return engine.RunSpatialZelom(); }
    const char* GetErrorMessage(int code) override { return engine.GetErrorMessage(code); }
    double GetProgress() override { return engine.GetProgress(); }
    void CancelSpatialZelom() override { engine.CancelSpatialZelom(); }
    double GetResolution() override { return engine.GetResolution(); }
    double GetSouth() override { return engine.GetSouth(); }
    double GetWest() override { return engine.GetWest(); }
    int GetNumberRows() override { return engine.GetNumberRows(); }
    int GetNumberCols() override { return engine.GetNumberCols(); }
    const float* GetOutputLayer(int code) override { return engine.GetOutputLayer(code); }
    int WriteStatisticsCSV(const char* path) override { return engine.WriteStatisticsCSV(path); }
    int WriteWarningsLogFile(const char* path) override { return engine.WriteWarningsLogFile(path); }

private:
    // Held by value, so it is built and destroyed with the wrapper. The grids from GetOutputLayer
    // belong to it and must be read before the wrapper goes.
    CSpatialZelom engine;
};

} // namespace

std::unique_ptr<SpatialZelomEngine> MakeSpatialZelomEngine() {
    return std::make_unique<LibrarySpatialZelom>();
}

// Passes the real engine to the overload that takes one. The new engine is built before that
// overload deletes the old one.
void CRun::NewSpatialZelom() {
    NewSpatialZelom(MakeSpatialZelomEngine());
}
