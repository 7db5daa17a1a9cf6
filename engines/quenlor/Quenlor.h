// The basic fire-behaviour engine: one object per launch or landscape query.
//
// Typical launch: construct, SetUseDiskForLCP(0), SetLandscapeFile(path), ResetQuenlorProgress();
// then on a worker: SetAnalysisArea(...), CommandFileLoad(inputs), LaunchQuenlor(0), the geometry
// getters and GetOutputLayer(slot) for each slot. Progress, state and cancel may be called from
// any other thread at any time.
#pragma once

#include <memory>

#define QUENLOR_API __attribute__((visibility("default")))

namespace quenlor {
class Engine;
}

// Run states returned by GetRunState.
enum QuenlorRunState {
    QuenlorIdle = 0,
    QuenlorLoadingInputs = 1,
    QuenlorGriddedWinds = 2,
    QuenlorFuelConditioning = 3,
    QuenlorFireBehavior = 4
};

// Output slots of GetOutputLayer / SelectOutputLayer.
enum QuenlorOutputSlot {
    QUENLOR_FLAMELENGTH = 0,      // m
    QUENLOR_SPREADRATE = 1,       // m/min
    QUENLOR_INTENSITY = 2,        // kW/m
    QUENLOR_HEATAREA = 3,         // kJ/m2
    QUENLOR_CROWNSTATE = 4,       // 1 surface, 2 passive, 3 active
    QUENLOR_SOLARRADIATION = 5,   // W/m2
    QUENLOR_FUELMOISTURE1 = 6,    // fraction
    QUENLOR_FUELMOISTURE10 = 7,   // fraction
    QUENLOR_MIDFLAME = 8,         // mi/h
    QUENLOR_HORIZRATE = 9,        // m/min
    QUENLOR_MAXSPREADDIR = 10,    // radians clockwise from north, toward which the head spreads
    QUENLOR_ELLIPSEDIM_A = 11,    // m/min
    QUENLOR_ELLIPSEDIM_B = 12,    // m/min
    QUENLOR_ELLIPSEDIM_C = 13,    // m/min
    QUENLOR_MAXSPOT = 14,         // whole metres + direction in radians / 10
    QUENLOR_FUELMOISTURE100 = 15, // fraction
    QUENLOR_FUELMOISTURE1000 = 16,
    QUENLOR_CROWNFRACTIONBURNED = 17,
    QUENLOR_TORCHINGINDEX = 18, // mi/h (20-ft wind)
    QUENLOR_CROWNINGINDEX = 19, // mi/h (20-ft wind)
    QUENLOR_MAXSPOT_DIR = 20,   // degrees toward the landing point
    QUENLOR_MAXSPOT_DX = 21,    // m
    QUENLOR_WINDDIRGRID = 22,   // degrees the wind comes from, on the wind grid
    QUENLOR_WINDSPEEDGRID = 23, // mi/h at 20 ft, on the wind grid
    QUENLOR_NUM_OUTPUTS = 24
};

// Result of CommandFileLoad / LaunchQuenlor on success; anything else is an error code whose
// text CommandFileError gives.
constexpr int QUENLOR_OK = 1;

class QUENLOR_API CQuenlor {
public:
    CQuenlor();
    ~CQuenlor();
    CQuenlor(const CQuenlor&) = delete;
    CQuenlor& operator=(const CQuenlor&) = delete;

    // Landscape
    int SetUseDiskForLCP(int useDisk); // the landscape is always held in memory
    // Threads of the work done before an inputs file gives NUMBER_PROCESSORS: reading the landscape.
    // 0 (the default) is OpenMP's count: OMP_NUM_THREADS, else every processor.
    void SetNumProcessors(int processors);
    // Threads of every phase, reading the landscape included, in place of the inputs file's
    // NUMBER_PROCESSORS (a runner's own thread option); 0 (the default) leaves them to the file.
    void SetProcessorsOverride(int processors);
    int SetLandscapeFile(const char* path);                                    // 1 loaded, else an error code
    int SetAnalysisArea(double east, double west, double north, double south); // 1 or error code
    int ResampleLandscape(double resolution);                                  // 1 or error code
    void ResetBurn();
    // Frees the landscape's cells once only the outputs are wanted (the outputs and their geometry
    // stay); launching again needs SetLandscapeFile.
    void ReleaseLandscapeCells();

    // Inputs and launch
    int CommandFileLoad(const char* path);  // 1 or error code
    const char* CommandFileError(int code); // text of any code this object returned
    int LaunchQuenlor(int reserved);        // blocks; 1 or error code
    // Lines of the loaded inputs file that no engine reads as written (with their line numbers), then
    // what the last launch did short of an error (e.g. terrain winds short of their tolerance), one
    // line each; empty when none. Valid until the next call, load or launch.
    const char* GetRunWarnings();
    // The inputs file's lines of GetRunWarnings alone.
    const char* GetInputsWarnings();
    // The most iterations a terrain-wind solve may take; 0 (the default) the solver's own limit.
    void SetWindSolverIterations(int limit);
    void ResetQuenlorProgress();
    double QueryQuenlorProgress(); // 1 only after a launch that ended normally
    int GetRunState();             // QuenlorRunState
    void CancelQuenlor();

    // Outputs (row 0 is the northern row; -9999 no data)
    int SelectOutputLayer(int slot, int select);
    float* GetOutputLayer(int slot); // engine-owned; null when not produced
    int GetNumRows();
    int GetNumCols();
    double GetWest();
    double GetSouth();
    double GetEast();
    double GetNorth();
    double GetCellSize();
    int GetNumWindRows();
    int GetNumWindCols();
    int GetWindsResolution();
    void GetWindCorners(double* west, double* south);

    // Landscape queries; layer = landscape layer type 0..9
    double GetLayerValue(int layer, double x, double y); // raw file value, -9999 outside or absent
    double GetLayerValueByCell(int layer, int row, int col);
    int GetUnits(int layer);
    int GetLayerHeaderValCount(int layer);
    int GetLayerHeaderVal(int layer, int index); // index 1..count
    double CalcConvergenceAngle();               // degrees
    int GetLatitude();
    const char* GetProjectionString();

private:
    std::unique_ptr<quenlor::Engine> engine;
};
