// The engine behind CQuenlor.
#pragma once

#include "engines/firescience/FuelModel.h"
#include "engines/inputs/ErrorDetails.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/Landscape.h"
#include "engines/inputs/LargeBlock.h"
#include "engines/inputs/WindGrid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quenlor {

// An output grid; cells are written by the threads that compute them, so it starts uninitialised.
class OutputGrid {
public:
    void Allocate(size_t count) { cells = MakeLargeBlock<float>(count); }
    void Fill(size_t count, float value) {
        Allocate(count);
        std::fill(cells.get(), cells.get() + count, value);
    }
    void Clear() { cells.reset(); }
    bool Empty() const { return !cells; }
    float* Data() { return cells.get(); }
    float& operator[](size_t i) { return cells.get()[i]; }

private:
    LargeBlock<float> cells;
};

// Cells of the landscape that a launch covers.
struct GridWindow {
    int row0 = 0, col0 = 0, rows = 0, cols = 0;
};

class Engine {
public:
    int SetLandscapeFile(const std::string& path);
    // Threads of the work before an inputs file is loaded (reading the landscape); 0 OpenMP's default.
    void SetProcessors(int processors) { landscapeProcessors = processors > 0 ? processors : 0; }
    // Threads of every phase in place of the inputs file's count; 0 leaves them to the file.
    void OverrideProcessors(int processors) { processorsOverride = processors > 0 ? processors : 0; }
    int Processors() const { return processorsOverride > 0 ? processorsOverride : inputs.processors; }
    int SetAnalysisArea(double east, double west, double north, double south);
    int ResampleLandscape(double resolution);
    void ResetBurn();
    void ReleaseLandscapeCells();
    int CommandFileLoad(const std::string& path);
    const char* ErrorMessage(int code);
    int Launch();

    void ResetProgress() {
        progress.store(0.0);
        cancelRequested.store(false);
    }
    double Progress() const { return progress.load(); }
    int State() const { return state.load(); }
    void Cancel() { cancelRequested.store(true); }

    int SelectOutput(int slot, bool select);
    float* Output(int slot);

    GridWindow Window() const; // the analysis area, or the whole landscape
    double West() const;
    double East() const;
    double North() const;
    double South() const;
    double CellSize() const { return landscape.cellWidth; }

    const GridWindow& WindWindow() const { return windWindow; }
    double WindCellSize() const { return speedGrid.cellSize; }
    double WindWest() const;
    double WindSouth() const;

    const Landscape& Land() const { return landscape; }

    // Lines of the inputs file the engines do not read as written, then what the last launch did
    // short of an error (one line each), e.g. terrain winds that stopped short of their tolerance;
    // empty when none.
    std::string Warnings();
    // The same, valid until the next call or launch.
    const char* WarningsText();
    // The inputs file's lines alone, valid until the next call or load.
    const char* InputWarningsText();
    // The most iterations a terrain-wind solve may take; 0 the solver's own limit.
    void SetWindSolverIterations(int limit) { windSolverIterations = std::max(0, limit); }

private:
    int Fail(int code, const std::string& detail);
    int RunLaunch();
    // Fuel models and moistures of the cells in the window; Success or an error code.
    int CheckFuels(const GridWindow& window, firescience::FuelModelSet& models);
    int LoadWindGrids();
    // Winds over the terrain of the analysis area into the wind grids; Success or an error code.
    int GenerateWinds(const firescience::FuelModelSet& models, int threads);
    double WindTo20ftMiPerH(double speed) const;
    // A wind-grid speed as a 20-ft speed in mi/h: generated grids already are.
    double GridSpeedTo20ft(double speed) const { return windsGenerated ? speed : WindTo20ftMiPerH(speed); }

    Landscape landscape;
    Inputs inputs;
    bool inputsLoaded = false;
    int landscapeProcessors = 0;
    int processorsOverride = 0;
    bool areaSet = false;
    double areaEast = 0, areaWest = 0, areaNorth = 0, areaSouth = 0;

    std::array<bool, OutputSlotCount> selected{};
    std::array<OutputGrid, OutputSlotCount> outputs;

    WindGrid speedGrid;
    WindGrid directionGrid;
    bool windsGenerated = false;
    GridWindow windWindow;

    std::atomic<double> progress{0.0};
    std::atomic<int> state{0};
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> running{false};

    std::mutex textMutex;
    quenlor::ErrorDetails errors;
    std::string warnings, warningsCopy;
    std::string inputWarnings, inputWarningsCopy; // of the inputs file loaded last
    int windSolverIterations = 0;
};

} // namespace quenlor
