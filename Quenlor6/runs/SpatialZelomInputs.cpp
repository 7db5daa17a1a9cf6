#include "Quenlor6/runs/SpatialZelomInputs.h"

#include "Quenlor6/themes/Theme.h"

SpatialZelomInputs::~SpatialZelomInputs() {
    // The run empties the slots first; what is left here was never entered anywhere else.
    delete fuelbedTheme;
    delete tenHourTheme;
    delete thousandHourTheme;
    delete duffTheme;
}

void SpatialZelomInputs::CopySettingsFrom(const SpatialZelomInputs& o) {
    fuelbedFile = o.fuelbedFile;
    fuelbedBand = o.fuelbedBand;
    fuelbedsTableFile = o.fuelbedsTableFile;
    region = o.region;
    season = o.season;
    percentFoliageBranchConsumed = o.percentFoliageBranchConsumed;
    tenHourMoisture = o.tenHourMoisture;
    thousandHourMoisture = o.thousandHourMoisture;
    duffMoisture = o.duffMoisture;
    tenHourFile = o.tenHourFile;
    tenHourBand = o.tenHourBand;
    thousandHourFile = o.thousandHourFile;
    thousandHourBand = o.thousandHourBand;
    duffFile = o.duffFile;
    duffBand = o.duffBand;
    limitingShapefile = o.limitingShapefile;
    moisturePrecision = o.moisturePrecision;
    useExpandedEmissions = o.useExpandedEmissions;
    useConsumptionEquations = o.useConsumptionEquations;
    duffIs1000HourTimes3 = o.duffIs1000HourTimes3;
    tenPercentDuffMoisture = o.tenPercentDuffMoisture;
    outputCodes = o.outputCodes;
    statisticsTable = o.statisticsTable;
    warningsLog = o.warningsLog;
}
