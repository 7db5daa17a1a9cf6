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

std::string SpatialZelomInputs::GetOutputKeyword(int code) {
    static const char* const keywords[112] = {"ZELOM_FLAMING_CO2",
                                              "ZELOM_SMOLDERING_CO2",
                                              "ZELOM_TOTAL_CO2",
                                              "ZELOM_FLAMING_CO",
                                              "ZELOM_SMOLDERING_CO",
                                              "ZELOM_TOTAL_CO",
                                              "ZELOM_FLAMING_CH4",
                                              "ZELOM_SMOLDERING_CH4",
                                              "ZELOM_TOTAL_CH4",
                                              "ZELOM_FLAMING_NOX",
                                              "ZELOM_SMOLDERING_NOX",
                                              "ZELOM_TOTAL_NOX",
                                              "ZELOM_FLAMING_SO2",
                                              "ZELOM_SMOLDERING_SO2",
                                              "ZELOM_TOTAL_SO2",
                                              "ZELOM_FLAMING_PM25",
                                              "ZELOM_SMOLDERING_PM25",
                                              "ZELOM_TOTAL_PM25",
                                              "ZELOM_FLAMING_PM10",
                                              "ZELOM_SMOLDERING_PM10",
                                              "ZELOM_TOTAL_PM10",
                                              "ZELOM_TOTAL_FUEL_PREBURN",
                                              "ZELOM_TOTAL_FUEL_POSTBURN",
                                              "ZELOM_TOTAL_FUEL_CONSUMED",
                                              "ZELOM_TOTAL_FUEL_PERCENT_REDUCED",
                                              "ZELOM_1_HOUR_PREBURN",
                                              "ZELOM_1_HOUR_POSTBURN",
                                              "ZELOM_1_HOUR_CONSUMED",
                                              "ZELOM_1_HOUR_PERCENT_REDUCED",
                                              "ZELOM_10_HOUR_PREBURN",
                                              "ZELOM_10_HOUR_POSTBURN",
                                              "ZELOM_10_HOUR_CONSUMED",
                                              "ZELOM_10_HOUR_PERCENT_REDUCED",
                                              "ZELOM_100_HOUR_PREBURN",
                                              "ZELOM_100_HOUR_POSTBURN",
                                              "ZELOM_100_HOUR_CONSUMED",
                                              "ZELOM_100_HOUR_PERCENT_REDUCED",
                                              "ZELOM_SOUND_3_6_PREBURN",
                                              "ZELOM_SOUND_3_6_POSTBURN",
                                              "ZELOM_SOUND_3_6_CONSUMED",
                                              "ZELOM_SOUND_3_6_PERCENT_REDUCED",
                                              "ZELOM_SOUND_6_9_PREBURN",
                                              "ZELOM_SOUND_6_9_POSTBURN",
                                              "ZELOM_SOUND_6_9_CONSUMED",
                                              "ZELOM_SOUND_6_9_PERCENT_REDUCED",
                                              "ZELOM_SOUND_9_20_PREBURN",
                                              "ZELOM_SOUND_9_20_POSTBURN",
                                              "ZELOM_SOUND_9_20_CONSUMED",
                                              "ZELOM_SOUND_9_20_PERCENT_REDUCED",
                                              "ZELOM_SOUND_20_PLUS_PREBURN",
                                              "ZELOM_SOUND_20_PLUS_POSTBURN",
                                              "ZELOM_SOUND_20_PLUS_CONSUMED",
                                              "ZELOM_SOUND_20_PLUS_PERCENT_REDUCED",
                                              "ZELOM_ROTTEN_3_6_PREBURN",
                                              "ZELOM_ROTTEN_3_6_POSTBURN",
                                              "ZELOM_ROTTEN_3_6_CONSUMED",
                                              "ZELOM_ROTTEN_3_6_PERCENT_REDUCED",
                                              "ZELOM_ROTTEN_6_9_PREBURN",
                                              "ZELOM_ROTTEN_6_9_POSTBURN",
                                              "ZELOM_ROTTEN_6_9_CONSUMED",
                                              "ZELOM_ROTTEN_6_9_PERCENT_REDUCED",
                                              "ZELOM_ROTTEN_9_20_PREBURN",
                                              "ZELOM_ROTTEN_9_20_POSTBURN",
                                              "ZELOM_ROTTEN_9_20_CONSUMED",
                                              "ZELOM_ROTTEN_9_20_PERCENT_REDUCED",
                                              "ZELOM_ROTTEN_20_PLUS_PREBURN",
                                              "ZELOM_ROTTEN_20_PLUS_POSTBURN",
                                              "ZELOM_ROTTEN_20_PLUS_CONSUMED",
                                              "ZELOM_ROTTEN_20_PLUS_PERCENT_REDUCED",
                                              "ZELOM_DUFF_PREBURN",
                                              "ZELOM_DUFF_POSTBURN",
                                              "ZELOM_DUFF_CONSUMED",
                                              "ZELOM_DUFF_PERCENT_REDUCED",
                                              "ZELOM_LITTER_PREBURN",
                                              "ZELOM_LITTER_POSTBURN",
                                              "ZELOM_LITTER_CONSUMED",
                                              "ZELOM_LITTER_PERCENT_REDUCED",
                                              "ZELOM_HERB_PREBURN",
                                              "ZELOM_HERB_POSTBURN",
                                              "ZELOM_HERB_CONSUMED",
                                              "ZELOM_HERB_PERCENT_REDUCED",
                                              "ZELOM_SHRUB_PREBURN",
                                              "ZELOM_SHRUB_POSTBURN",
                                              "ZELOM_SHRUB_CONSUMED",
                                              "ZELOM_SHRUB_PERCENT_REDUCED",
                                              "ZELOM_FOLIAGE_PREBURN",
                                              "ZELOM_FOLIAGE_POSTBURN",
                                              "ZELOM_FOLIAGE_CONSUMED",
                                              "ZELOM_FOLIAGE_PERCENT_REDUCED",
                                              "ZELOM_BRANCH_PREBURN",
                                              "ZELOM_BRANCH_POSTBURN",
                                              "ZELOM_BRANCH_CONSUMED",
                                              "ZELOM_BRANCH_PERCENT_REDUCED",
                                              "ZELOM_LITTER_CARBON_PREBURN",
                                              "ZELOM_LITTER_CARBON_POSTBURN",
                                              "ZELOM_WOOD_CARBON_PREBURN",
                                              "ZELOM_WOOD_CARBON_POSTBURN",
                                              "ZELOM_DUFF_CARBON_PREBURN",
                                              "ZELOM_DUFF_CARBON_POSTBURN",
                                              "ZELOM_HERB_CARBON_PREBURN",
                                              "ZELOM_HERB_CARBON_POSTBURN",
                                              "ZELOM_SHRUB_CARBON_PREBURN",
                                              "ZELOM_SHRUB_CARBON_POSTBURN",
                                              "ZELOM_FOLIAGE_BRANCH_CARBON_PREBURN",
                                              "ZELOM_FOLIAGE_BRANCH_CARBON_POSTBURN",
                                              "ZELOM_TOTAL_CARBON_PREBURN",
                                              "ZELOM_TOTAL_CARBON_POSTBURN",
                                              "ZELOM_DUFF_DEPTH_PREBURN",
                                              "ZELOM_DUFF_DEPTH_POSTBURN",
                                              "ZELOM_DUFF_DEPTH_CONSUMED",
                                              "ZELOM_DUFF_DEPTH_PERCENT_REDUCED",
                                              "ZELOM_MINERAL_SOIL_EXPOSED"};
    if (code < 0 || code >= 112)
        return "Unknown";
    return keywords[code];
}
