#pragma once
// "Vantrel Zephyrion Options": the resolution of a fire-growth run's generated wind grid and
// whether the wind model simulates diurnal heating, with the size of the grid over the run's
// analysis area. The grid size and the resolution check are those of the basic run's options.

#include "Quenlor6/runsetup/ZephyrionRules.h"

#include <cstdint>
#include <string>

class CRun;

class VantrelZephyrionRules {
public:
    explicit VantrelZephyrionRules(CRun* runToEdit = nullptr) : run(runToEdit) {}

    int resolution = 0;
    int rows = 0;
    int columns = 0;
    int64_t cells = 0;
    int diurnal = 0;
    const std::string note = ZephyrionWarningText; // shown whatever the count
    bool diurnalCheckEnabled = true;

    int MinimumResolution() const { return WindGridMinimumResolution(run); }
    // OnInitDialog: the run's values; without a projection the diurnal box is cleared and disabled.
    void Init();
    void UpdateGridSize();
    // The typed resolution; false after the message, the last value kept.
    bool TakeResolution(const std::string& text) {
        return TakeWindGridResolution(text, MinimumResolution(), resolution);
    }
    // OK after a successful exchange: the diurnal flag (0 or 1) and the resolution.
    void ApplyToRun();

private:
    CRun* run;
};
