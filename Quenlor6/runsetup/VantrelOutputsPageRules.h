#pragma once
// The rules of the fire-growth sheet's "Outputs" page: fourteen boxes choosing the grids and
// vector outputs of the run, "Select All" and "Remove All", and the two vector outputs that pull
// in the outputs they are drawn from.

#include "Quenlor6/runs/RunRecords.h"
#include "Quenlor6/runsetup/VantrelRunSheetRules.h"

// The boxes in the order of the run's output flags.
enum VantrelOutputBox : int {
    VOutArrival,
    VOutRos,
    VOutFlameLength,
    VOutIntensity,
    VOutHeatPerUnitArea,
    VOutReactionIntensity,
    VOutIgnitionGrid,
    VOutSpreadDirection,
    VOutCrownFire,
    VOutPerimeters,
    VOutSpotLocations,
    VOutSpotList,
    VOutSpreadVectors,
    VOutWindVectors,
    VantrelOutputBoxCount
};

struct VantrelOutputBoxInfo {
    int controlId;
    const char* text;
};
const VantrelOutputBoxInfo& GetVantrelOutputBoxInfo(int box);
inline constexpr int VantrelSelectAllId = 1262;
inline constexpr int VantrelRemoveAllId = 1061;

// The run's output flag of a box.
int VantrelInputs::*VantrelOutputFlag(int box);
// The run's fourteen output flags that are set.
int CountVantrelOutputs(const VantrelInputs& inputs);

class VantrelOutputsPageRules : public VantrelSheetPageRules {
public:
    int boxes[VantrelOutputBoxCount] = {};

    void LoadFromRun() override;
    // The boxes into the run's flags; the run's output-state flags are left alone.
    void StoreToRun() override;
    bool IsPageReady() override;
    void OnSetActive() override;

    int CountSelected() const;
    // A click on a box, already checked or unchecked in the controls.
    void OnBoxClicked(int box);
    void SelectAll();
    void RemoveAll();
};
