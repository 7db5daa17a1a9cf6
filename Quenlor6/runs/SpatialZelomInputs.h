#pragma once
// Fire-effects settings of a run. Only the fields the run itself copies and frees are here; the
// fire-effects set-up fills in the rest of the record (outputs, inputs file) with its own pages.

#include "Quenlor6/runs/Owned.h"

#include <string>
#include <vector>

class CTheme;
class CVectorTheme;

struct SpatialZelomInputs {
    SpatialZelomInputs() = default;
    ~SpatialZelomInputs();

    // The fire-effects inputs-file keyword of output code 0 to 111 (without its colon);
    // "Unknown" for any other code.
    static std::string GetOutputKeyword(int code);
    SpatialZelomInputs(const SpatialZelomInputs&) = delete;
    SpatialZelomInputs& operator=(const SpatialZelomInputs&) = delete;

    std::string fuelbedFile;
    int fuelbedBand = -1; // 0-based, negative for none
    std::string fuelbedsTableFile;
    std::string region;
    std::string season;
    int percentFoliageBranchConsumed = 0;
    double tenHourMoisture = 0;
    double thousandHourMoisture = 0;
    double duffMoisture = 0;
    std::string tenHourFile;
    int tenHourBand = -1;
    std::string thousandHourFile;
    int thousandHourBand = -1;
    std::string duffFile;
    int duffBand = -1;
    std::string limitingShapefile;
    int moisturePrecision = 0;
    bool useExpandedEmissions = false;
    bool useConsumptionEquations = false;
    bool duffIs1000HourTimes3 = false;
    bool tenPercentDuffMoisture = false;
    std::vector<int> outputCodes; // in stored order
    bool statisticsTable = false;
    bool warningsLog = false;

    // Input themes the run builds from the files above. The grid themes also stand in the run's
    // analysis area; the run removes them from there before they are deleted.
    CTheme* fuelbedTheme = nullptr;
    CTheme* tenHourTheme = nullptr;
    CTheme* thousandHourTheme = nullptr;
    CTheme* duffTheme = nullptr;
    Owned<CVectorTheme> limitingShapeTheme;

    // Every setting, without the input themes.
    void CopySettingsFrom(const SpatialZelomInputs& other);
};
