/*
 * Turns the fire-effects settings into the keyword text the engine loads, and translates output
 * codes into keywords, display names and theme layer types. InputsFileText composes the text from
 * the settings alone, and WriteInputsFile puts it on a stream, so a second composition from
 * unchanged settings gives the same text. The code numbering is shared by three independent
 * mappings, the keyword table, the display name ranges and the layer type tests, which have to
 * change together. ReadBandDescriptions stands apart and lists the bands of a raster with GDAL.
 */
#include "Quenlor6/runs/SpatialZelomInputs.h"

#include "Quenlor6/common/EffectsTables.h"
#include "Quenlor6/themes/Theme.h"
#include "engines/inputs/GeoTiffCells.h"
#include "platform/core/CFormat.h"

#include <gdal_priv.h>

#include <cstring>

using platform::Format;

// A slot still set is deleted here, and a null one costs nothing. A theme that another list still
// points to would leave that list with a dangling pointer, so it has to be taken out there first.
SpatialZelomInputs::~SpatialZelomInputs() {
    // The run empties the slots first; what is left here was never entered anywhere else.
    delete fuelbedTheme;
    delete tenHourTheme;
    delete thousandHourTheme;
    delete duffTheme;
}

// Copying is deleted for this type, so the settings are copied one by one and a new setting has to
// be added here by hand. The theme pointers stay out: two objects holding the same raw pointer
// would both delete it. Themes this object already holds are kept.
void SpatialZelomInputs::CopySettingsFrom(const SpatialZelomInputs& o) {
    fuelbedFile = o.fuelbedFile;
    fuelbedBand = o.fuelbedBand;
    season = o.season;
    region = o.region;
    tenHourMoisture = o.tenHourMoisture;
    thousandHourMoisture = o.thousandHourMoisture;
    duffMoisture = o.duffMoisture;
    fuelbedDefinitionFile = o.fuelbedDefinitionFile;
    limitingShapefile = o.limitingShapefile;
    tenHourFile = o.tenHourFile;
    thousandHourFile = o.thousandHourFile;
    duffFile = o.duffFile;
    tenHourBand = o.tenHourBand;
    thousandHourBand = o.thousandHourBand;
    duffBand = o.duffBand;
    moisturePrecision = o.moisturePrecision;
    percentFoliageBranchConsumed = o.percentFoliageBranchConsumed;
    useLegacyEmissions = o.useLegacyEmissions;
    useConsumptionEquations = o.useConsumptionEquations;
    duffFromThousandHour = o.duffFromThousandHour;
    duffTenPercentMinimum = o.duffTenPercentMinimum;
    selectedOutputs = o.selectedOutputs;
    writeStatisticsCsv = o.writeStatisticsCsv;
    writeWarningsLog = o.writeWarningsLog;
}

namespace {

// Subjects of the consumption names: the preburn one says "Fuels" for the three timelag classes.
const char* const PreburnSubjects[19] = {
    "Total Fuel",         "1 Hour Fuels",      "10 Hour Fuels",    "100 Hour Fuels",    "Sound 3-6\" Fuel",
    "Sound 6-9\" Fuel",   "Sound 9-20\" Fuel", "Sound 20+\" Fuel", "Rotten 3-6\" Fuel", "Rotten 6-9\" Fuel",
    "Rotten 9-20\" Fuel", "Rotten 20+\" Fuel", "Duff Fuel",        "Litter Fuel",       "Herb Fuel",
    "Shrub Fuel",         "Foliage Fuel",      "Branch Fuel",      "Duff Depth"};
// Differs from PreburnSubjects only in the 1, 10 and 100 hour entries. Both arrays follow the
// order of the output codes, four codes to an entry from code 21 on. The last entry, Duff Depth,
// is the exception: its codes are 107 to 110.
const char* const CommonSubjects[19] = {
    "Total Fuel",         "1 Hour Fuel",       "10 Hour Fuel",     "100 Hour Fuel",     "Sound 3-6\" Fuel",
    "Sound 6-9\" Fuel",   "Sound 9-20\" Fuel", "Sound 20+\" Fuel", "Rotten 3-6\" Fuel", "Rotten 6-9\" Fuel",
    "Rotten 9-20\" Fuel", "Rotten 20+\" Fuel", "Duff Fuel",        "Litter Fuel",       "Herb Fuel",
    "Shrub Fuel",         "Foliage Fuel",      "Branch Fuel",      "Duff Depth"};
// In the order of the codes within a group of four, so the remainder of a code picks the figure.
const char* const ConsumptionFigures[4] = {"Preburn", "Postburn", "Consumed", "Percent Reduced"};
// In the order of the codes within a group of three for the emissions.
const char* const Phases[3] = {"Flaming", "Smoldering", "Total"};
// The foliage and branch pool reads "Crown" in the names.
const char* const CarbonWords[7] = {"Litter", "Wood", "Duff", "Herb", "Shrub", "Crown", "Total"};

// Expects a component of 0 to 18 and a figure of 0 to 3 and checks neither; the ranges tested by
// GetOutputDisplayName guarantee both.
std::string ConsumptionName(int component, int figure) {
    return std::string(ConsumptionFigures[figure]) + " " +
           (figure == 0 ? PreburnSubjects[component] : CommonSubjects[component]);
}

} // namespace

std::string SpatialZelomInputs::GetOutputDisplayName(int code) {
    // Emissions run species by species with three phases each. Code 16 gives 16 % 3 = 1,
    // Smoldering, and 16 / 3 = 5, the sixth species.
    if (code >= 0 && code <= 20)
        return std::string(Phases[code % 3]) + " " + EmissionSpeciesNames[code / 3];
    // Eighteen components with four figures each. Code 29 is 8 past the start, so component 2 and
    // figure 0, "Preburn 10 Hour Fuels"; code 31 is component 2 and figure 2, "Consumed 10 Hour
    // Fuel".
    if (code >= 21 && code <= 92)
        return ConsumptionName((code - 21) / 4, (code - 21) % 4);
    // Seven carbon pools, preburn before postburn. Code 104 is 11 past the start: the odd
    // remainder gives Postburn and 11 / 2 = 5 gives Crown, so "Postburn Crown Carbon Loading".
    if (code >= 93 && code <= 106)
        return std::string((code - 93) % 2 == 0 ? "Preburn " : "Postburn ") + CarbonWords[(code - 93) / 2] +
               " Carbon Loading";
    // Duff depth has the same four figures as the fuels but is numbered after the carbon codes, so
    // its subject, entry 18, is given directly. Code 110 becomes "Percent Reduced Duff Depth".
    if (code >= 107 && code <= 110)
        return ConsumptionName(18, code - 107);
    if (code == 111)
        return "Mineral Soil Exposed";
    return "Unknown";
}

// The tests depend on their order: the last line is right for the fuel codes 21 to 92 only because
// the codes above them are settled before it.
int SpatialZelomInputs::GetOutputThemeType(int code) {
    // Negative codes end here as well.
    if (code <= 20)
        return 45;
    if (code == 111)
        return 50;
    if (code >= 107 && code <= 109)
        return 49;
    if (code >= 93 && code <= 106)
        return 48;
    // The percent reduced figure of duff depth shares its type with the fuel percentages. It needs
    // its own test because 110 % 4 is 2, which the last line would take for a quantity.
    if (code == 110)
        return 47;
    // Among codes 21 to 92 the percent reduced figures are 24, 28 and so on up to 92, exactly the
    // multiples of four. Carbon codes such as 96 and 100 are multiples of four too, which is why
    // they must not get this far. Codes from 112 up do.
    return code % 4 != 0 ? 46 : 47;
}

// Looks at the settings only and opens no file. The fuelbed raster with its band and at least one
// output are required; the three moisture rasters are optional.
bool SpatialZelomInputs::IsComplete() const {
    if (selectedOutputs.empty() || fuelbedFile.empty() || fuelbedBand < 0)
        return false;
    // A moisture raster that is named needs a band. A band without a file is no obstacle, since
    // InputsFileText leaves such a raster out. The pairs hold pointers so that the file names are
    // not copied.
    for (const auto& [file, band] :
         {std::pair{&tenHourFile, tenHourBand}, std::pair{&thousandHourFile, thousandHourBand},
          std::pair{&duffFile, duffBand}})
        if (!file->empty() && band < 0)
            return false;
    return true;
}

std::string SpatialZelomInputs::InputsFileText() const {
    std::string t = "#SpatialZelom-Inputs-File-Version-1\r\n";
    // The three helpers append one "key: value" line each to t, which they hold by reference, so
    // the order of the calls below is the order of the lines.
    auto text = [&](const char* key, const std::string& value) {
        t += Format("%s: %s\r\n", key, value.c_str());
    };
    auto number = [&](const char* key, int value) { t += Format("%s: %d\r\n", key, value); };
    // Hundredths as a rule, every decimal a value holds beyond them.
    auto moisture = [&](const char* key, double value) {
        t += std::string(key) + ": " + platform::FormatExact("%.2lf", value) + "\r\n";
    };
    text("FCCS_Layer_File", fuelbedFile);
    // Bands are kept 0-based but written counted from 1, with 0 for none: band 2 is written as 3,
    // and -1 as 0.
    number("FCCS_Layer_Number", fuelbedBand >= 0 ? fuelbedBand + 1 : 0);
    if (!fuelbedDefinitionFile.empty())
        text("ZELOM_Fuelbeds_File", fuelbedDefinitionFile);
    text("ZELOM_Region", region);
    text("ZELOM_Season", season);
    moisture("ZELOM_10_Hour_FM", tenHourMoisture);
    moisture("ZELOM_1000_Hour_FM", thousandHourMoisture);
    moisture("ZELOM_Duff_FM", duffMoisture);
    number("ZELOM_Percent_Foliage_Branch_Consumed", percentFoliageBranchConsumed);
    // The key says the opposite of the setting, so the default, false, is written as 1.
    number("ZELOM_Use_Expanded_Emissions", useLegacyEmissions ? 0 : 1);
    // The equations need the user's definitions; without them the engine is told not to use them.
    number("ZELOM_Use_Consumption_Equations",
           !fuelbedDefinitionFile.empty() && useConsumptionEquations ? 1 : 0);
    number("ZELOM_Duff_1000_Hour_x_3", duffFromThousandHour ? 1 : 0);
    number("ZELOM_10_Percent_Duff_Moisture", duffTenPercentMinimum ? 1 : 0);
    number("ZELOM_Moisture_Precision", moisturePrecision);
    // The rows refer to the member strings instead of copying them, so the table is valid only
    // while this object lives and is used within this call.
    const struct {
        const char* fileKey;
        const char* bandKey;
        const std::string& file;
        int band;
    } rasters[] = {
        {"ZELOM_10_Hour_File", "ZELOM_10_Hour_Layer_Number", tenHourFile, tenHourBand},
        {"ZELOM_1000_Hour_File", "ZELOM_1000_Hour_Layer_Number", thousandHourFile, thousandHourBand},
        {"ZELOM_Duff_File", "ZELOM_Duff_Layer_Number", duffFile, duffBand}};
    for (const auto& r : rasters) {
        // Without a file neither key is written. The single moisture percentages above are written
        // in either case.
        if (r.file.empty())
            continue;
        text(r.fileKey, r.file);
        // Counted from 1 here as well. A named file with band -1 would be written as 0, a
        // combination IsComplete refuses.
        number(r.bandKey, r.band + 1);
    }
    if (!limitingShapefile.empty())
        text("ZELOM_Limiting_Shapefile", limitingShapefile);
    // Each selected output is a keyword with a colon and no value, so code 2 becomes
    // "ZELOM_TOTAL_CO2:". Codes out of range are dropped, because their keyword would be
    // "Unknown". The order of selection is kept, and a code selected twice is written twice.
    for (int code : selectedOutputs)
        if (code >= 0 && code < OutputCodeCount)
            t += GetOutputKeyword(code) + ":\r\n";
    return t;
}

// Takes over the stream: once it is not null it is closed on every path, and the caller must not
// use it again. It should be open in binary mode, as text mode on Windows would add a second
// carriage return to each line end.
bool SpatialZelomInputs::WriteInputsFile(std::FILE* stream) const {
    if (!stream)
        return false;
    const std::string text = InputsFileText();
    // A short count means a failed write. The result is stored, not returned at once, so that the
    // stream is still closed.
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // Buffered text may reach the disk only at the close, so a full disk can show up here after a
    // write that seemed complete.
    const bool closed = std::fclose(stream) == 0;
    return written && closed;
}

// Entries are added behind those already in the list. Their band numbers count from 1, as GDAL
// does, while the band settings of SpatialZelomInputs count from 0.
bool ReadBandDescriptions(std::vector<BandDescription>& list, const std::string& path) {
    // An effects grid or the landscape: the formats of either, and no other driver.
    GDALDatasetH dataset = GDALDataset::ToHandle(quenlor::OpenRasterWith(path, quenlor::BandDrivers));
    if (!dataset)
        return false;
    const int count = GDALGetRasterCount(dataset);
    for (int band = 1; band <= count; ++band) {
        const char* text = GDALGetDescription(GDALGetRasterBand(dataset, band));
        // A null description becomes an empty one, since a string cannot be built from a null
        // pointer.
        std::string description = text ? text : "";
        const char* blanks = " \t\r\n\f\v";
        const size_t first = description.find_first_not_of(blanks);
        // Text of blanks alone has no first character, and substr from npos would throw, so it
        // becomes empty. Otherwise both ends are trimmed: in "  FCCS " the first letter is at 2
        // and the last at 5, which keeps 5 - 2 + 1 = 4 characters.
        description = first == std::string::npos
                          ? std::string()
                          : description.substr(first, description.find_last_not_of(blanks) - first + 1);
        // A band without a description still gets its entry, so no number is missing from the
        // sequence.
        list.push_back({description, band});
    }
    GDALClose(dataset);
    return true;
}

// The position in the table is the output code, so an entry added or moved in the middle would
// shift the codes behind it away from their names and layer types. A table with fewer than 112
// entries would still compile and end in null pointers.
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
    // Keeps the index inside the table; InputsFileText filters by the same range before it asks
    // for a keyword.
    if (code < 0 || code >= 112)
        return "Unknown";
    return keywords[code];
}
