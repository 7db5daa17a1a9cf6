// The real fire-growth engine behind the run's interface.
#include "Quenlor6/runs/VantrelEngine.h"

#include "engines/vantrel/Vantrel.h"

namespace {

// Passes each call on to one CVantrel and returns its answer as it is. It adds no checks or locks
// of its own, so whatever the library requires of arguments and of the order of calls holds for
// users of the interface too.
class LibraryVantrel final : public VantrelEngine {
public:
    int SetLandscapeFile(const char* path) override { return engine.SetLandscapeFile(path); }
    int LoadVantrelInputs(const char* path) override { return engine.LoadVantrelInputs(path); }
    int LaunchVantrel() override { return engine.LaunchVantrel(); }
    const char* CommandFileError(int code) override { return engine.CommandFileError(code); }
    double GetVantrelProgress() override { return engine.GetVantrelProgress(); }
    std::string GetVantrelProgressText() override { return engine.GetVantrelProgressText(); }
    // The one call whose library name differs, GetRunWarnings.
    std::string RunWarnings() override { return engine.GetRunWarnings(); }
    void SetWindSolverIterations(int limit) override { engine.SetWindSolverIterations(limit); }
    void CancelVantrel() override { engine.CancelVantrel(); }
    bool GetSimTimes(int* elapsed, int* month, int* day, int* hour100, int* minute) override {
        return engine.GetSimTimes(elapsed, month, day, hour100, minute);
    }
    int GetTotalVertices() override { return engine.GetTotalVertices(); }
    int GetNumSpotFiresCreated() override { return engine.GetNumSpotFiresCreated(); }
    int GetNumCurrentFires() override { return engine.GetNumCurrentFires(); }
    int GetSpottingSeedUsed() override { return engine.GetSpottingSeedUsed(); }
    bool GetGridRows(Grid which, int firstRow, int rowCount, float* out) override {
        // The grid value is passed to the library as a plain number, so both enums must agree. A
        // difference stops the build here, where it would otherwise fetch the wrong grid. A
        // further grid would need its own comparison.
        static_assert(static_cast<int>(Arrival) == CVantrel::ArrivalTimeGrid &&
                      static_cast<int>(Ignition) == CVantrel::IgnitionGrid);
        return engine.GetGridRows(which, firstRow, rowCount, out);
    }
    int GetNumRows() override { return engine.GetNumRows(); }
    int GetNumCols() override { return engine.GetNumCols(); }
    double GetSouth() override { return engine.GetSouth(); }
    double GetWest() override { return engine.GetWest(); }
    double GetResolution() override { return engine.GetResolution(); }
    CVantrelSpots* GetFireSpots() override { return engine.GetFireSpots(); }
    int WritePerimetersShapeFile(const char* path) override { return engine.WritePerimetersShapeFile(path); }
    int WriteSpotDataFile(const char* path) override { return engine.WriteSpotDataFile(path); }

    int GetNumZephyrionCols() override { return engine.GetNumZephyrionCols(); }
    int GetNumZephyrionRows() override { return engine.GetNumZephyrionRows(); }
    int GetNumZephyrionGrids() override { return engine.GetNumZephyrionGrids(); }
    double GetZephyrionResolution() override { return engine.GetZephyrionResolution(); }
    double GetZephyrionXLLCorner() override { return engine.GetZephyrionXLLCorner(); }
    double GetZephyrionYLLCorner() override { return engine.GetZephyrionYLLCorner(); }
    // The count goes through unchecked, so endTimes must have room for that many values.
    void GetZephyrionGridEndTimes(int count, double* endTimes) override {
        engine.GetZephyrionGridEndTimes(count, endTimes);
    }
    // The same count applies to all four arrays, and the caller provides them.
    void GetZephyrionInput(int count, float* speeds, int16_t* directions, int* airTemperatures,
                           int* cloudCovers) override {
        engine.GetZephyrionInput(count, speeds, directions, airTemperatures, cloudCovers);
    }
    // The index is passed on without a range check, and the result is a pointer to row pointers,
    // not one continuous block as GetGridRows fills.
    int16_t** GetZephyrionDirGrid(int index) override { return engine.GetZephyrionDirGrid(index); }
    float** GetZephyrionSpeedGrid(int index) override { return engine.GetZephyrionSpeedGrid(index); }
    void GetZephyrionGridDateTimes(int count, char** dateTimes) override {
        engine.GetZephyrionGridDateTimes(count, dateTimes);
    }

private:
    // Held by value, so each wrapper has a simulation state of its own that ends with it.
    CVantrel engine;
};

} // namespace

// The class is local to this file, so this function is the only way for other code to get one, and
// callers depend on the interface alone.
std::unique_ptr<VantrelEngine> MakeVantrelEngine() {
    return std::make_unique<LibraryVantrel>();
}
