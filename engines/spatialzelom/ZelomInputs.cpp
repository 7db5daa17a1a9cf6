// The fire-effects inputs file as the engine reads it: "key: value" lines and "KEYWORD:" output
// lines, LF or CRLF, band numbers counted from 1.
#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"
#include "engines/inputs/Keywords.h"
#include "engines/spatialzelom/Codes.h"
#include "engines/spatialzelom/Engine.h"
#include "engines/spatialzelom/SpatialZelom.h"

#include <cstdio>

namespace spatialzelom {

namespace {

using quenlor::text::ParseDouble;
using quenlor::text::Trim;

struct Lines {
    std::vector<std::string> lines;
    // The value of the line whose key is `key` (blanks before the colon allowed) and that line's
    // index; false when there is none. A key is given once: a repeat is refused before values are read.
    bool Find(const char* key, std::string& value, size_t* index = nullptr) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string k, v;
            if (quenlor::keywords::EffectsKeyLine(lines[i], k, v) && k == key) {
                value = v;
                if (index)
                    *index = i;
                return true;
            }
        }
        return false;
    }
};

} // namespace

int ParseZelomInputs(const std::string& text, const std::string& folder, ZelomInputs& in, std::string& detail,
                     const std::string& origin, std::vector<ZelomRefusal>* every) {
    in = ZelomInputs();
    detail.clear();
    Lines file{quenlor::SplitInputLines(text)};
    // The version is the first line as it stands, blanks after it allowed, as every runner reads its own.
    // Every refused value asked for (the run import of a run log): the settings alone, where they stand.
    const size_t first = 0;
    if (!every && (file.lines.empty() ||
                   !quenlor::text::IsVersionLine(file.lines[first], "#SpatialZelom-Inputs-File-Version-1"))) {
        detail = "the first line is not \"#SpatialZelom-Inputs-File-Version-1\"";
        return SZ_ERR_INPUTS_VERSION;
    }
    for (std::string& line : file.lines) // keys may be indented
        line = Trim(line);

    // Every line is read: a misspelt key or output, a setting or output given again, an output with
    // a value would otherwise be left out of the run, or taken, without a word.
    const auto isOutput = [](std::string_view key) {
        for (int code = 0; code < CodeCount; ++code)
            if (OutputKeyword(code) == key)
                return true;
        return false;
    };
    if (const auto faults = quenlor::keywords::EffectsInputsFaults(file.lines, first + 1, isOutput);
        !faults.empty() && !every) {
        detail = origin.empty() ? faults.front() : origin + ": " + faults.front();
        return SZ_ERR_VALUE;
    }

    std::string value;
    size_t at = 0; // the line of the value last found
    // A value where it stands: the file, the line, the key and the value.
    auto place = [&](const char* key) { return quenlor::text::ValuePlace(origin, at, key, value); };
    // A refused value: the end of the reading, or with every one asked for, one more and read on. True
    // when the reading ends.
    int refused = SPATIALZELOM_OK;
    auto refuse = [&](int code, const std::string& why) {
        if (every)
            every->push_back({at, code});
        if (refused == SPATIALZELOM_OK) {
            refused = code;
            detail = why;
        }
        return !every;
    };
    auto readInt = [&](const char* key, int& target) {
        if (!file.Find(key, value, &at))
            return true;
        return quenlor::text::SettingInt(value, target);
    };
    auto readFlag = [&](const char* key, bool& target) {
        int v = target ? 1 : 0;
        if (!readInt(key, v))
            return false;
        target = v != 0;
        return true;
    };
    auto readDouble = [&](const char* key, double& target) {
        if (!file.Find(key, value, &at))
            return true;
        return ParseDouble(value, target);
    };
    auto path = [&](const std::string& name) {
        return name.empty() ? name : quenlor::ResolveInputPath(folder, name);
    };

    if (!file.Find("FCCS_Layer_File", value, &at) && !every) {
        detail = origin + " has no FCCS_Layer_File line";
        return SZ_ERR_FUELBED_FILE;
    }
    if (value.empty() && !every) {
        detail = "FCCS_Layer_File names no raster";
        return SZ_ERR_FUELBED_FILE;
    }
    in.fuelbedFile = path(value);
    // A run log without the line is not refused for a value: only the run's own load needs the band.
    if (!every || file.Find("FCCS_Layer_Number", value)) {
        if (!readInt("FCCS_Layer_Number", in.fuelbedBand)) {
            if (refuse(SZ_ERR_VALUE, place("FCCS_Layer_Number")))
                return refused;
        } else if (in.fuelbedBand < 1 &&
                   refuse(SZ_ERR_FUELBED_BAND, "FCCS_Layer_Number " + std::to_string(in.fuelbedBand))) {
            return refused;
        }
    }
    if (file.Find("ZELOM_Fuelbeds_File", value))
        in.fuelbedsTableFile = path(value);
    if (file.Find("ZELOM_Region", value, &at)) {
        in.region = RegionFromText(value.c_str());
        if (in.region < 0 && refuse(SZ_ERR_REGION, "\"" + value + "\""))
            return refused;
    }
    if (file.Find("ZELOM_Season", value, &at)) {
        in.season = SeasonFromText(value.c_str());
        if (in.season < 0 && refuse(SZ_ERR_SEASON, "\"" + value + "\""))
            return refused;
    }
    const struct {
        const char* key;
        double* target;
    } moistures[] = {{"ZELOM_10_Hour_FM", &in.tenHourPct},
                     {"ZELOM_1000_Hour_FM", &in.thousandHourPct},
                     {"ZELOM_Duff_FM", &in.duffPct}};
    for (const auto& m : moistures) {
        if (!readDouble(m.key, *m.target)) {
            if (refuse(SZ_ERR_VALUE, place(m.key)))
                return refused;
        } else if (*m.target < 0 && refuse(SZ_ERR_MOISTURE, place(m.key) + " is below 0")) {
            return refused;
        }
    }
    if (!readInt("ZELOM_Percent_Foliage_Branch_Consumed", in.percentFoliageBranch)) {
        if (refuse(SZ_ERR_VALUE, place("ZELOM_Percent_Foliage_Branch_Consumed")))
            return refused;
    } else if ((in.percentFoliageBranch < 0 || in.percentFoliageBranch > 100) &&
               refuse(SZ_ERR_MOISTURE,
                      place("ZELOM_Percent_Foliage_Branch_Consumed") + " is outside 0 to 100")) {
        return refused;
    }
    const struct {
        const char* key;
        bool* target;
    } flags[] = {{"ZELOM_Use_Expanded_Emissions", &in.expandedEmissions},
                 {"ZELOM_Use_Consumption_Equations", &in.useConsumptionEquations},
                 {"ZELOM_Duff_1000_Hour_x_3", &in.duffFromThousandHour},
                 {"ZELOM_10_Percent_Duff_Moisture", &in.duffTenPercentMinimum}};
    for (const auto& f : flags)
        if (!readFlag(f.key, *f.target) && refuse(SZ_ERR_VALUE, place(f.key)))
            return refused;
    if (file.Find("ZELOM_Moisture_Precision", value, &at)) {
        if ((!quenlor::text::SettingInt(value, in.precision) || in.precision < 0 || in.precision > 9) &&
            refuse(SZ_ERR_PRECISION, place("ZELOM_Moisture_Precision")))
            return refused;
    }
    const struct {
        const char* fileKey;
        const char* bandKey;
        std::string* file;
        int* band;
    } grids[] = {
        {"ZELOM_10_Hour_File", "ZELOM_10_Hour_Layer_Number", &in.tenHourFile, &in.tenHourBand},
        {"ZELOM_1000_Hour_File", "ZELOM_1000_Hour_Layer_Number", &in.thousandHourFile, &in.thousandHourBand},
        {"ZELOM_Duff_File", "ZELOM_Duff_Layer_Number", &in.duffFile, &in.duffBand}};
    for (const auto& g : grids) {
        if (!file.Find(g.fileKey, value, &at) || value.empty())
            continue;
        *g.file = path(value);
        if (!readInt(g.bandKey, *g.band)) {
            if (refuse(SZ_ERR_VALUE, place(g.bandKey)))
                return refused;
        } else if (*g.band < 1 &&
                   refuse(SZ_ERR_MOISTURE_BAND,
                          std::string(g.bandKey) + " " + std::to_string(*g.band) + " for " + *g.file)) {
            return refused;
        }
    }
    if (refused != SPATIALZELOM_OK)
        return refused;
    if (file.Find("ZELOM_Limiting_Shapefile", value))
        in.limitingShapefile = path(value);

    // Outputs by their whole key, so "ZELOM_TOTAL_CO:" never takes "ZELOM_TOTAL_CO2:".
    for (int code = 0; code < CodeCount; ++code)
        if (file.Find(OutputKeyword(code).c_str(), value))
            in.outputs.push_back(code);
    if (in.outputs.empty() && !every) {
        detail.clear();
        return SZ_ERR_NO_OUTPUTS;
    }
    return SPATIALZELOM_OK;
}

} // namespace spatialzelom
