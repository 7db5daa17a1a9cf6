/*
 * Keeps one on/off value for each output box of a fire-growth run and copies them to and from the
 * run's flags. The box number links everything: it picks the control and label in one table and
 * the run's flag in another, so loading, storing and counting are plain loops. Clicks change only
 * the page's boxes; the run sees them at StoreToRun.
 */
#include "Quenlor6/runsetup/VantrelOutputsPageRules.h"

#include "Quenlor6/runs/Run.h"

namespace {

// The rows must stand in the same order as the flags in VantrelOutputFlag, or a box would set
// another output.
constexpr VantrelOutputBoxInfo BoxInfo[VantrelOutputBoxCount] = {
    {1366, "Arrival Time "},       {1044, "Rate of Spread"},      {1042, "Flame Length"},
    {1045, "Fire Line Intensity"}, {1049, "Heat Per Unit Area"},  {1051, "Reaction Intensity"},
    {1050, "Ignition Grid"},       {1053, "Spread Direction"},    {1046, "Crown Fire Activity"},
    {1047, "Perimeters"},          {1048, "Spot Fire Locations"}, {1052, "Spot Fire List"},
    {1055, "Spread Vectors"},      {1054, "Wind Vectors"},
};

} // namespace

// The index is not checked; it must be from 0 to VantrelOutputBoxCount - 1.
const VantrelOutputBoxInfo& GetVantrelOutputBoxInfo(int box) {
    return BoxInfo[box];
}

// Returns a pointer to a member, to be applied to a VantrelInputs with .* for reading or writing.
// Box 1, for instance, gives outRos, matching "Rate of Spread" in BoxInfo.
int VantrelInputs::*VantrelOutputFlag(int box) {
    static constexpr int VantrelInputs::*Flags[VantrelOutputBoxCount] = {
        &VantrelInputs::outArrival,         &VantrelInputs::outRos,
        &VantrelInputs::outFlameLength,     &VantrelInputs::outIntensity,
        &VantrelInputs::outHeatPerUnitArea, &VantrelInputs::outReactionIntensity,
        &VantrelInputs::outIgnitionGrid,    &VantrelInputs::outSpreadDirection,
        &VantrelInputs::outCrownFire,       &VantrelInputs::outPerimeters,
        &VantrelInputs::outSpotLocations,   &VantrelInputs::outSpotList,
        &VantrelInputs::outSpreadVectors,   &VantrelInputs::outWindVectors,
    };
    return Flags[box];
}

// Counts what is stored in the given settings, while CountSelected counts the page's boxes, stored
// or not.
int CountVantrelOutputs(const VantrelInputs& inputs) {
    int count = 0;
    for (int box = 0; box < VantrelOutputBoxCount; ++box)
        count += inputs.*VantrelOutputFlag(box) ? 1 : 0;
    return count;
}

void VantrelOutputsPageRules::LoadFromRun() {
    if (!run)
        return;
    for (int box = 0; box < VantrelOutputBoxCount; ++box)
        boxes[box] = run->vantrel.*VantrelOutputFlag(box) ? 1 : 0;
    ExchangeOut();
}

void VantrelOutputsPageRules::StoreToRun() {
    if (run)
        for (int box = 0; box < VantrelOutputBoxCount; ++box)
            run->vantrel.*VantrelOutputFlag(box) = boxes[box] ? 1 : 0;
    FinishStore(false);
}

// Perimeters ticked without an ignition theme do not fail the page; they merely do not count, so
// adding arrival time makes it ready.
bool VantrelOutputsPageRules::IsPageReady() {
    // Perimeters need an ignition to grow from; the list and the two vector outputs alone give
    // nothing to draw them on.
    if (boxes[VOutPerimeters] && run && run->vantrelIgnitionsTheme)
        return true;
    for (int box :
         {VOutArrival, VOutFlameLength, VOutRos, VOutIntensity, VOutHeatPerUnitArea, VOutReactionIntensity,
          VOutIgnitionGrid, VOutSpreadDirection, VOutCrownFire, VOutSpotLocations})
        if (boxes[box])
            return true;
    return false;
}

void VantrelOutputsPageRules::OnSetActive() {
    ShowReadyLaunch();
}

int VantrelOutputsPageRules::CountSelected() const {
    int count = 0;
    for (int box : boxes)
        count += box ? 1 : 0;
    return count;
}

void VantrelOutputsPageRules::OnBoxClicked(int box) {
    // Brings in the new state of the clicked box first, as the tests below look at the state after
    // the click.
    TakeData();
    if (box == VOutWindVectors && boxes[VOutWindVectors])
        boxes[VOutArrival] = 1;
    // Spread vectors need both direction and rate, so ticking them ticks those two. It works one
    // way: unticking the vectors leaves both ticked.
    if (box == VOutSpreadVectors && boxes[VOutSpreadVectors]) {
        boxes[VOutSpreadDirection] = 1;
        boxes[VOutRos] = 1;
    }
    ExchangeOut();
    MarkLight();
}

void VantrelOutputsPageRules::SelectAll() {
    // No TakeData is needed here or in RemoveAll, because every box is overwritten.
    for (int& box : boxes)
        box = 1;
    ExchangeOut();
    MarkChanged();
}

void VantrelOutputsPageRules::RemoveAll() {
    for (int& box : boxes)
        box = 0;
    ExchangeOut();
    MarkChanged();
}
