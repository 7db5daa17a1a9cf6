/*
 * Holds the keyword lists and checks an inputs file's lines against them, turning what does not
 * fit into messages. Both checkers walk the lines once, sort each into output, setting, data block
 * or unknown, and note its index in small helper classes. Output and unknown-line messages arise
 * during the walk, repeats only after it, when the last line of a setting is known. Each message
 * therefore travels with its line index, and a final sort puts them in file order. RepeatedBlock
 * uses the same helper to build a single refusal.
 */
#include "engines/inputs/Keywords.h"

#include "engines/inputs/KeywordText.h"

#include <algorithm>
#include <map>

namespace quenlor::keywords {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The views point into string literals and own no text.
const std::vector<std::string_view>& BasicSettings() {
    static const std::vector<std::string_view> keys = {
        "FUEL_MOISTURES_DATA",
        "CUSTOM_FUELS_FILE",
        "CONDITIONING_PERIOD_START",
        "CONDITIONING_PERIOD_END",
        "RAWS_ELEVATION",
        "RAWS_UNITS",
        "RAWS",
        "WEATHER_DATA",
        "WEATHER_DATA_UNITS",
        "WIND_DATA",
        "WIND_DATA_UNITS",
        "WIND_SPEED",
        "WIND_DIRECTION",
        "DEFAULT_UPHILL_DOWNHILL_DIRECTION",
        "WIND_SPEED_UNITS",
        "GRIDDED_WIND_SPEED_FILE",
        "GRIDDED_WINDS_DIRECTION_FILE",
        "GRIDDED_WIND_DIRECTION_FILE",
        "GRIDDED_WINDS_GENERATE",
        "GRIDDED_WINDS_RESOLUTION",
        "GRIDDED_WINDS_DIURNAL",
        "GRIDDED_WINDS_DIURNAL_AIRTEMP",
        "GRIDDED_WINDS_DIURNAL_CLOUDCOVER",
        "GRIDDED_WINDS_DIURNAL_DATE",
        "GRIDDED_WINDS_DIURNAL_TIME",
        "FOLIAR_MOISTURE_CONTENT",
        "CROWN_FIRE_METHOD",
        "SPREAD_DIRECTION_FROM_NORTH",
        "NUMBER_PROCESSORS",
        "ANALYSIS_AREA_EAST",
        "ANALYSIS_AREA_WEST",
        "ANALYSIS_AREA_NORTH",
        "ANALYSIS_AREA_SOUTH",
        // Read and left as they are: the outputs always stay in memory here.
        "USE_MEMORY_OUTPUTS",
        "TEMP_STORAGE_PATH",
    };
    return keys;
}

// The position in this list is the slot number BasicOutputSlot returns: FLAMELENGTH is 0,
// SOLARRADIATION 5, WINDSPEEDGRID 23. A name put in the middle would shift the slots of those
// after it, so the order must agree with whatever is indexed by slot.
const std::vector<std::string_view>& BasicOutputs() {
    static const std::vector<std::string_view> keys = {
        "FLAMELENGTH",     "SPREADRATE",       "INTENSITY",           "HEATAREA",      "CROWNSTATE",
        "SOLARRADIATION",  "FUELMOISTURE1",    "FUELMOISTURE10",      "MIDFLAME",      "HORIZRATE",
        "MAXSPREADDIR",    "ELLIPSEDIM_A",     "ELLIPSEDIM_B",        "ELLIPSEDIM_C",  "MAXSPOT",
        "FUELMOISTURE100", "FUELMOISTURE1000", "CROWNFRACTIONBURNED", "TORCHINGINDEX", "CROWNINGINDEX",
        "MAXSPOT_DIR",     "MAXSPOT_DX",       "WINDDIRGRID",         "WINDSPEEDGRID"};
    return keys;
}

// NUMBER_PROCESSORS and the four ANALYSIS_AREA keys stand in the basic list too. The overlap does
// no harm in AnyEngineReads, which needs just one list to hold the key.
const std::vector<std::string_view>& TravelTimeSettings() {
    static const std::vector<std::string_view> keys = {
        "MTT_RESOLUTION",     "MTT_SIM_TIME",        "MTT_TRAVEL_PATH_INTERVAL", "MTT_SPOT_PROBABILITY",
        "MTT_SPOT_DELAY",     "MTT_IGNITION_FILE",   "MTT_BARRIER_FILE",         "MTT_FILL_BARRIERS",
        "TREVASSENUMLAT",     "TREVASSENUMVERT",     "NUMBER_PROCESSORS",        "ANALYSIS_AREA_EAST",
        "ANALYSIS_AREA_WEST", "ANALYSIS_AREA_NORTH", "ANALYSIS_AREA_SOUTH"};
    return keys;
}

// Keywords are compared letter for letter, so the spelling in the list decides which lines of a
// file pass without a warning.
const std::vector<std::string_view>& TreatmentSettings() {
    static const std::vector<std::string_view> keys = {
        "TREAT_RESOLUTION", "TREAT_IDEAL_LANDSCAPE", "TREAT_IGNITION",         "TREAT_ITERATIONS",
        "TREAT_DIMENSION",  "TREAT_FRACTION",        "TREAT_OPPORTUNITES_ONLY"};
    return keys;
}

// VANTREL_BURN_PERIODS is also a data block, so SharedInputsWarnings must ask IsDataBlock before
// it asks AnyEngineReads.
const std::vector<std::string_view>& GrowthSettings() {
    static const std::vector<std::string_view> keys = {"VANTREL_TIMESTEP",
                                                       "VANTREL_DISTANCE_RES",
                                                       "VANTREL_PERIMETER_RES",
                                                       "VANTREL_SPOT_GRID_RESOLUTION",
                                                       "VANTREL_SPOT_PROBABILITY",
                                                       "VANTREL_SPOT_IGNITION_DELAY",
                                                       "VANTREL_MINIMUM_SPOT_DISTANCE",
                                                       "VANTREL_ACCELERATION_ON",
                                                       "VANTREL_FILL_BARRIERS",
                                                       "VANTREL_BURN_PERIODS",
                                                       "VANTREL_START_TIME",
                                                       "VANTREL_END_TIME",
                                                       "VANTREL_IGNITION_FILE",
                                                       "VANTREL_BARRIER_FILE",
                                                       "ROS_ADJUST_FILE",
                                                       "VANTREL_ATM_FILE",
                                                       "VANTREL_SPOTTING_SEED"};
    return keys;
}

// These are compared with keys from EffectsKeyLine, which are not put in upper case.
// AnyEngineReads does not look here, so such a key in a shared inputs file is reported as read by
// no engine.
const std::vector<std::string_view>& EffectsSettings() {
    static const std::vector<std::string_view> keys = {"FCCS_Layer_File",
                                                       "FCCS_Layer_Number",
                                                       "ZELOM_Fuelbeds_File",
                                                       "ZELOM_Region",
                                                       "ZELOM_Season",
                                                       "ZELOM_10_Hour_FM",
                                                       "ZELOM_1000_Hour_FM",
                                                       "ZELOM_Duff_FM",
                                                       "ZELOM_Percent_Foliage_Branch_Consumed",
                                                       "ZELOM_Use_Expanded_Emissions",
                                                       "ZELOM_Use_Consumption_Equations",
                                                       "ZELOM_Duff_1000_Hour_x_3",
                                                       "ZELOM_10_Percent_Duff_Moisture",
                                                       "ZELOM_Moisture_Precision",
                                                       "ZELOM_10_Hour_File",
                                                       "ZELOM_10_Hour_Layer_Number",
                                                       "ZELOM_1000_Hour_File",
                                                       "ZELOM_1000_Hour_Layer_Number",
                                                       "ZELOM_Duff_File",
                                                       "ZELOM_Duff_Layer_Number",
                                                       "ZELOM_Limiting_Shapefile"};
    return keys;
}

namespace {

// An exact, case-sensitive search; the caller brings the key in the list's letter case.
bool Listed(const std::vector<std::string_view>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string LineHead(size_t index, const std::string& line) {
    return "Line " + std::to_string(index + 1) + ": \"" + line + "\"";
}

// Settings by the lines that give them: a repeat names the line it repeats and, for a reader that
// goes on, the line it takes.
class SettingLines {
public:
    // What a reader does with a repeat, said after it.
    enum class Use { Refused, LastUsed, LastBlockRead };
    // Indices must come in rising order for each key, since the methods below take the first entry
    // as the earliest line and the last as the one used. The callers walk the file downwards,
    // which gives that order.
    void Add(const std::string& key, size_t index) { given[key].push_back(index); }
    // One text per line that gives its setting again, with its line index.
    std::vector<std::pair<size_t, std::string>> Repeats(const std::vector<std::string>& lines,
                                                        Use use) const {
        std::vector<std::pair<size_t, std::string>> texts;
        for (const auto& entry : given) {
            const std::vector<size_t>& at = entry.second;
            for (size_t k = 1; k < at.size(); ++k) {
                const std::string last = std::to_string(at.back() + 1);
                std::string text =
                    LineHead(at[k], text::Trim(lines[at[k]])) +
                    (use == Use::LastBlockRead ? " gives a data block line " : " gives a setting line ") +
                    std::to_string(at[k - 1] + 1) + " gave already";
                if (use == Use::LastUsed)
                    text += "; line " + last + " is used.";
                else if (use == Use::LastBlockRead)
                    text +=
                        "; the import reads the block of line " + last + ", and the runners refuse the file.";
                // The map runs in key order, not line order, so the index goes along for
                // InLineOrder to sort by.
                texts.emplace_back(at[k], std::move(text));
            }
        }
        return texts;
    }
    // The first line that gives its setting again, with the line before it; false when none does.
    bool FirstRepeat(size_t& again, size_t& before) const {
        bool found = false;
        for (const auto& entry : given)
            if (entry.second.size() > 1 && (!found || entry.second[1] < again)) {
                again = entry.second[1];
                before = entry.second[0];
                found = true;
            }
        return found;
    }

private:
    // Line indices from 0 by keyword, in the order they were added.
    std::map<std::string, std::vector<size_t>> given;
};

// Texts gathered by kind, in the order of their lines.
std::vector<std::string> InLineOrder(std::vector<std::pair<size_t, std::string>> texts) {
    // Compares line indices alone; being stable, the sort keeps texts on the same line in the
    // order they were gathered.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& t : texts)
        out.push_back(std::move(t.second));
    return out;
}

// Outputs by the line that first gave them: a second line, or a value, is named.
class OutputLines {
public:
    // Empty when the output line is as it should be; valueGiven tells which fault it names.
    std::string Check(const std::string& key, const std::string& value, size_t index, const std::string& line,
                      bool& valueGiven) {
        // Set on each call, so a repeat leaves it false even when the line has a value; the caller
        // picks the ending of its message by it.
        valueGiven = false;
        // emplace leaves an existing entry alone, so a third line is told of the first one, not of
        // the second. SettingLines differs here and names the line just before.
        const auto [first, fresh] = firstLine.emplace(key, index);
        if (!fresh)
            return LineHead(index, line) + " selects an output line " + std::to_string(first->second + 1) +
                   " selected already";
        valueGiven = !value.empty();
        // Reached only for the first line of an output. A repeat that also carries a value is
        // reported as a repeat alone.
        return valueGiven ? LineHead(index, line) + " gives an output a value" : "";
    }

private:
    std::map<std::string, size_t> firstLine;
};

} // namespace

int BasicOutputSlot(std::string_view key) {
    // The list is searched from the start and the distance to the match is the slot.
    const auto& keys = BasicOutputs();
    const auto found = std::find(keys.begin(), keys.end(), key);
    return found == keys.end() ? -1 : static_cast<int>(found - keys.begin());
}

bool AnyEngineReads(std::string_view key) {
    // The lists hold upper-case names, so a key in another letter case finds nothing; KeywordLine
    // delivers it in the right form.
    return Listed(BasicSettings(), key) || BasicOutputSlot(key) >= 0 || Listed(TravelTimeSettings(), key) ||
           Listed(TreatmentSettings(), key) || Listed(GrowthSettings(), key);
}

bool IsDataBlock(std::string_view key) {
    // Whole names are compared: RAWS opens a block, while RAWS_UNITS and RAWS_ELEVATION are plain
    // settings. These five names also stand in the settings lists.
    return key == "FUEL_MOISTURES_DATA" || key == "RAWS" || key == "WEATHER_DATA" || key == "WIND_DATA" ||
           key == "VANTREL_BURN_PERIODS";
}

std::string RepeatedBlock(const std::vector<std::string>& lines, size_t first, const std::string& file,
                          std::string& key) {
    // Lines inside a block are scanned like the others; a data row without a colon fails
    // KeywordLine and is passed over.
    SettingLines blocks;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string line = text::Trim(lines[i]);
        std::string value;
        // The empty test must come before line[0]. KeywordLine overwrites the caller's key on each
        // line with a colon, block or not, so after the loop key holds the last keyword seen.
        if (!line.empty() && line[0] != '#' && text::KeywordLine(line, key, value) && IsDataBlock(key))
            blocks.Add(key, i);
    }
    size_t again = 0, before = 0;
    if (!blocks.FirstRepeat(again, before)) {
        // Clears what the scan left behind, so an empty key goes with the empty refusal.
        key.clear();
        return {};
    }
    std::string value;
    const std::string line = text::Trim(lines[again]);
    // Read again to put the repeated block's own keyword into key, in place of the last one from
    // the scan.
    text::KeywordLine(line, key, value);
    return text::LinePlace(file, again) + ": \"" + line + "\" gives a data block line " +
           std::to_string(before + 1) + " gave already; an inputs file holds one of each.";
}

std::vector<std::string> SharedInputsWarnings(const std::vector<std::string>& lines, size_t first,
                                              const std::function<bool(std::string_view)>& alsoRead,
                                              RepeatedBlocks repeatedBlocks) {
    // Index and text pairs, filled in several passes and put in file order at the end.
    std::vector<std::pair<size_t, std::string>> warnings;
    OutputLines outputs;
    SettingLines settings, blocks;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string line = text::Trim(lines[i]);
        std::string key, value;
        // Skipped without a message. As the line is already trimmed, an indented '#' counts as a
        // comment too.
        if (line.empty() || line[0] == '#' || !text::KeywordLine(line, key, value))
            continue;
        // The order of the tests matters: outputs are also known to AnyEngineReads, and so are the
        // data blocks, so either would be filed as a plain setting if that test came first.
        if (BasicOutputSlot(key) >= 0) {
            bool valueGiven = false;
            if (std::string fault = outputs.Check(key, value, i, line, valueGiven); !fault.empty())
                warnings.emplace_back(
                    i, fault + (valueGiven ? "; the value is not read and the output is selected." : "."));
        } else if (IsDataBlock(key)) {
            // Collected in either mode; under Refused the repeats are simply not turned into
            // warnings.
            blocks.Add(key, i);
        } else if (AnyEngineReads(key) || (alsoRead && alsoRead(key))) {
            // The direction grid's two spellings are one setting.
            settings.Add(key == "GRIDDED_WIND_DIRECTION_FILE" ? "GRIDDED_WINDS_DIRECTION_FILE" : key, i);
        } else {
            warnings.emplace_back(i, LineHead(i, line) +
                                         " names nothing an engine reads; the line is not used.");
        }
    }
    // Waits until the walk is over, because each text names the last line that gives the setting.
    for (auto& repeat : settings.Repeats(lines, SettingLines::Use::LastUsed))
        warnings.push_back(std::move(repeat));
    // The engines refuse a block given again, naming both lines in their refusal.
    if (repeatedBlocks == RepeatedBlocks::LastRead)
        for (auto& repeat : blocks.Repeats(lines, SettingLines::Use::LastBlockRead))
            warnings.push_back(std::move(repeat));
    return InLineOrder(std::move(warnings));
}

bool EffectsKeyLine(const std::string& line, std::string& key, std::string& value) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    // Unlike KeywordLine, the key is not put in upper case, so "zelom_region" does not match
    // ZELOM_Region.
    key = text::Trim(line.substr(0, colon));
    value = text::Trim(line.substr(colon + 1));
    return true;
}

std::vector<std::string> EffectsInputsFaults(const std::vector<std::string>& lines, size_t first,
                                             const std::function<bool(std::string_view)>& isOutput,
                                             bool lastUsed) {
    std::vector<std::pair<size_t, std::string>> faults;
    OutputLines outputs;
    SettingLines settings;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string line = text::Trim(lines[i]); // keys may be indented
        if (line.empty() || line[0] == '#')
            continue;
        std::string key, value;
        // A line without a colon is a fault here, whereas the shared file's check passes over it.
        if (!EffectsKeyLine(line, key, value)) {
            faults.emplace_back(i, LineHead(i, line) + " has no colon");
            continue;
        }
        // isOutput is called without a test for being empty, and an empty std::function throws
        // when called, so the caller must supply one. Outputs are asked for first: a key it
        // accepts is not looked up among the settings.
        if (isOutput(key)) {
            bool valueGiven = false;
            if (std::string fault = outputs.Check(key, value, i, line, valueGiven); !fault.empty())
                faults.emplace_back(i, fault);
        } else if (Listed(EffectsSettings(), key)) {
            settings.Add(key, i);
        } else {
            // The value decides the wording: "ABC:" looks like an output being selected, "ABC: 5"
            // like a setting being given.
            faults.emplace_back(i,
                                LineHead(i, line) + (value.empty() ? " names no output of the run"
                                                                   : " names no setting of the fire-effects "
                                                                     "inputs file"));
        }
    }
    // The runner refuses the file whole, so no line of a repeat is used.
    for (auto& repeat :
         settings.Repeats(lines, lastUsed ? SettingLines::Use::LastUsed : SettingLines::Use::Refused))
        faults.push_back(std::move(repeat));
    // Repeats were added after the other faults, so the sort moves them back among the lines they
    // belong to.
    return InLineOrder(std::move(faults));
}

} // namespace quenlor::keywords
