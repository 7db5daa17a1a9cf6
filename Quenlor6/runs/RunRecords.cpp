/*
 * Sets the defaults of the run settings and decides whether each kind of run has enough input and
 * at least one output to be launched. The checks look only at flags, counts and whether file names
 * are filled in; no file is opened.
 */
#include "Quenlor6/runs/RunRecords.h"

#include <thread>

// The clock is read once and copied, so all three times start equal. This needs diurnalDateTime to
// stay declared before the other two.
CRunInputs::CRunInputs()
    : diurnalDateTime(platform::OleDateTime::GetCurrentTime()), conditioningStart(diurnalDateTime),
      conditioningEnd(diurnalDateTime) {}

CRunOutputs::CRunOutputs() {
    const unsigned count = std::thread::hardware_concurrency();
    // The standard lets hardware_concurrency return 0 when the count is unknown; one processor is
    // used then.
    processors = count > 0 ? static_cast<int>(count) : 1;
}

bool CRunOutputs::HasSelection() const {
    return flameLength || spreadRate || intensity || heatArea || crownState || solarRadiation ||
           fuelMoisture1 || fuelMoisture10 || midflame || horizRate || spreadVectors || crownFractionBurned ||
           fuelMoisture100 || fuelMoisture1000 || maxSpot || maxSpotDir || maxSpotDx || maxSpotVectors;
}

bool MttInputs::HasSingleRunOutput() const {
    return outRos || outInfluence || outArrival || outIntensity || outFlowPaths || outMajorPaths ||
           outContour || outIgnitions || outEmberLocations || outEmberList;
}

bool MttInputs::HasRandomIgnitionOutput() const {
    return outBurnProbabilities || outPerimeters || outFlpEnglish || outFlpMetric || outFireSizeList;
}

// The ignition source picks which output group counts. Random ignitions need no file; an unlisted
// source is never ready.
bool MttInputs::IsReady() const {
    switch (ignitionSource) {
    case 0:
        return HasSingleRunOutput() && !ignitionFile.empty();
    case 2:
        return HasRandomIgnitionOutput();
    case 3:
        return HasRandomIgnitionOutput() && !fireListFile.empty();
    default:
        return false;
    }
}

bool TreatInputs::IsReady() const {
    // Treatment is tested first, so with both outputs chosen the ignition file is required too.
    if (outTreatment)
        return !ignitionFile.empty() && !idealLandscapeFile.empty();
    if (outOpportunities)
        return !idealLandscapeFile.empty();
    return false;
}

bool VantrelInputs::IsComplete() const {
    // Fireline intensity alone does not make a fire-growth run worth launching.
    const bool anyOutput = outArrival || outRos || outFlameLength || outHeatPerUnitArea ||
                           outReactionIntensity || outIgnitionGrid || outSpreadDirection || outCrownFire ||
                           outPerimeters || outSpotLocations || outSpotList || outSpreadVectors ||
                           outWindVectors;
    return !ignitionFile.empty() && GetBurnPeriodCount() >= 1 && anyOutput;
}

const char* GetWindSpeedUnitsText(int code) {
    switch (code) {
    case 1:
        return "km/h @ 10m";
    case 2:
        return "m/sec @ 10m";
    case 3:
        return "ft/min @ 20'";
    default:
        return "mph @ 20'";
    }
}
