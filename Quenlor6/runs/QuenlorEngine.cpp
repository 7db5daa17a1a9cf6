/*
 * Puts the `Quenlor` library's CQuenlor behind the QuenlorEngine interface. The adapter forwards
 * each call to the one engine it holds by value and hands back codes and layer pointers unchanged,
 * except that a null error text becomes an empty one. MakeQuenlorEngine sets the engine up and
 * binds the landscape before the run gets it, so a run goes on from there with the analysis area,
 * the inputs file and the launch.
 */
#include "Quenlor6/runs/QuenlorEngine.h"

#include "engines/quenlor/Quenlor.h"

namespace {

class LibraryEngine : public QuenlorEngine {
public:
    int SetAnalysisArea(double east, double west, double north, double south) override {
        return engine.SetAnalysisArea(east, west, north, south);
    }
    int CommandFileLoad(const char* path) override { return engine.CommandFileLoad(path); }
    const char* CommandFileError(int code) override {
        const char* text = engine.CommandFileError(code);
        return text ? text : "";
    }
    int LaunchQuenlor(int reserved) override { return engine.LaunchQuenlor(reserved); }
    void ResetQuenlorProgress() override { engine.ResetQuenlorProgress(); }
    double QueryQuenlorProgress() override { return engine.QueryQuenlorProgress(); }
    int GetRunState() override { return engine.GetRunState(); }
    void CancelQuenlor() override { engine.CancelQuenlor(); }
    float* GetOutputLayer(int slot) override { return engine.GetOutputLayer(slot); }
    int GetNumRows() override { return engine.GetNumRows(); }
    int GetNumCols() override { return engine.GetNumCols(); }
    double GetWest() override { return engine.GetWest(); }
    double GetSouth() override { return engine.GetSouth(); }
    int GetNumWindRows() override { return engine.GetNumWindRows(); }
    int GetNumWindCols() override { return engine.GetNumWindCols(); }
    int GetWindsResolution() override { return engine.GetWindsResolution(); }
    void GetWindCorners(double* west, double* south) override { engine.GetWindCorners(west, south); }
    // Points into this adapter, so it must not be deleted or kept longer than the adapter.
    CQuenlor* GetCQuenlor() override { return &engine; }

    CQuenlor engine;
};

} // namespace

std::unique_ptr<QuenlorEngine> MakeQuenlorEngine(const std::string& landscapeFile, int processors) {
    auto made = std::make_unique<LibraryEngine>();
    // Storage and thread count are set before the landscape is bound, so that they already hold
    // when it is read.
    made->engine.SetUseDiskForLCP(0);
    made->engine.SetNumProcessors(processors);
    // A landscape that does not load shows at CommandFileLoad or LaunchQuenlor with the engine's text.
    made->engine.SetLandscapeFile(landscapeFile.c_str());
    return made;
}
