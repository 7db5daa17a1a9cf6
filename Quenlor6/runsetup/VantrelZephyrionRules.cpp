/*
 * Copies the wind grid resolution and diurnal flag from a run into editable fields and back,
 * recomputing the grid's size on load.
 */
#include "Quenlor6/runsetup/VantrelZephyrionRules.h"

#include "Quenlor6/runs/Run.h"

void VantrelZephyrionRules::Init() {
    if (run) {
        resolution = run->inputs.griddedWindResolution;
        diurnal = run->inputs.diurnal ? 1 : 0;
    }
    diurnalCheckEnabled = RunLandscapeHasProjection(run);
    // A stored diurnal flag is dropped here, so ApplyToRun then writes false.
    if (!diurnalCheckEnabled)
        diurnal = 0;
    UpdateGridSize();
}

void VantrelZephyrionRules::UpdateGridSize() {
    ComputeWindGridSize(run, resolution, rows, columns, cells);
}

void VantrelZephyrionRules::ApplyToRun() {
    if (!run)
        return;
    run->inputs.diurnal = diurnal != 0;
    run->inputs.griddedWindResolution = resolution;
}
