#pragma once
// Fire-effects settings of a run: everything the fire-effects sheet sets, the catalogue of the 112
// output codes, and the inputs file that hands the settings to the SpatialZelom engine.

#include "Quenlor6/runs/Owned.h"

#include <cstdio>
#include <string>
#include <vector>

class CTheme;
class CVectorTheme;

// One band of a raster: its description (trimmed) and its number counted from 1.
struct BandDescription {
    std::string description;
    int band = 0;
};

// Appends one entry per band of the raster, in band order; false (list unchanged) when GDAL
// cannot open it.
bool ReadBandDescriptions(std::vector<BandDescription>& list, const std::string& path);

struct SpatialZelomInputs {
    SpatialZelomInputs() = default;
    ~SpatialZelomInputs();
    SpatialZelomInputs(const SpatialZelomInputs&) = delete;
    SpatialZelomInputs& operator=(const SpatialZelomInputs&) = delete;

    static constexpr int OutputCodeCount = 112;
    // The inputs-file keyword of an output code (without its colon); "Unknown" for any other code.
    static std::string GetOutputKeyword(int code);
    // The display name, which is also the output theme's name; "Unknown" for any other code.
    static std::string GetOutputDisplayName(int code);
    // The theme layer type, from the number alone (codes outside 0 to 111 get one too).
    static int GetOutputThemeType(int code);

    std::string fuelbedFile;
    int fuelbedBand = -1; // 0-based, -1 for none
    std::string season = "Summer";
    std::string region = "InteriorWest";
    double tenHourMoisture = 6.0; // percent
    double thousandHourMoisture = 10.0;
    double duffMoisture = 30.0;
    std::string fuelbedDefinitionFile;
    std::string limitingShapefile;
    std::string tenHourFile;
    std::string thousandHourFile;
    std::string duffFile;
    int tenHourBand = -1;
    int thousandHourBand = -1;
    int duffBand = -1;
    int moisturePrecision = 0; // decimal places of the moisture rasters, 0 to 9
    int percentFoliageBranchConsumed = 75;
    bool useLegacyEmissions = false; // the inputs file carries its negation
    bool useConsumptionEquations = false;
    bool duffFromThousandHour = false;
    bool duffTenPercentMinimum = true;
    std::vector<int> selectedOutputs; // in the order they are written and made into themes
    bool writeStatisticsCsv = false;
    bool writeWarningsLog = false;

    // Input themes the run builds from the files above. The grid themes also stand in the run's
    // analysis area; the run removes them from there before they are deleted.
    CTheme* fuelbedTheme = nullptr;
    CTheme* tenHourTheme = nullptr;
    CTheme* thousandHourTheme = nullptr;
    CTheme* duffTheme = nullptr;
    Owned<CVectorTheme> limitingShapeTheme;

    bool IsComplete() const;
    // The inputs file's text, CRLF line ends.
    std::string InputsFileText() const;
    // Writes the inputs file to the open stream and closes it; false without a stream or when a
    // write or the close failed, so a cut file never reaches the engine.
    bool WriteInputsFile(std::FILE* stream) const;

    // Every setting, without the input themes.
    void CopySettingsFrom(const SpatialZelomInputs& other);
};
