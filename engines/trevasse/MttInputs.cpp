#include "engines/trevasse/MttInputs.h"

#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"
#include "engines/inputs/Keywords.h"
#include "engines/trevasse/Errors.h"

#include <filesystem>

namespace trevasse {

using quenlor::text::SettingDouble;
using quenlor::text::SettingInt;

std::string ResolvePath(const std::string& folder, const std::string& name) {
    return name.empty() ? name : quenlor::ResolveInputPath(folder, name);
}

int ReadMttSettings(const std::string& path, MttSettings& s, std::string& detail) {
    s = MttSettings();
    detail.clear();
    std::string text;
    if (path.empty() || !quenlor::text::ReadTextFile(path, text, &detail)) {
        return ErrInputsOpen;
    }
    s.folder = std::filesystem::path(path).parent_path().string();
    const std::vector<std::string> lines = quenlor::text::SplitLines(text);
    size_t first = 0;
    while (first < lines.size() && quenlor::text::Trim(lines[first]).empty())
        ++first;
    s.lineWarnings = quenlor::keywords::SharedInputsWarnings(lines, first + 1);
    size_t index = 0;
    auto bad = [&](const std::string& key, const std::string& value) {
        detail = quenlor::text::ValuePlace(path, index, key, value);
        return ErrInputsValue;
    };
    for (; index < lines.size(); ++index) {
        std::string key, value;
        if (!quenlor::text::KeywordLine(lines[index], key, value))
            continue;
        double d = 0;
        int i = 0;
        if (key == "MTT_RESOLUTION") {
            if (!SettingDouble(value, d) || d <= 0)
                return bad(key, value);
            s.resolution = d;
        } else if (key == "MTT_SIM_TIME") {
            if (!SettingDouble(value, d) || d < 0)
                return bad(key, value);
            s.simTime = d;
        } else if (key == "MTT_TRAVEL_PATH_INTERVAL") {
            if (!SettingDouble(value, d) || d < 0)
                return bad(key, value);
            s.travelPathInterval = d;
        } else if (key == "MTT_SPOT_PROBABILITY") {
            if (!SettingDouble(value, d) || d < 0 || d > 1)
                return bad(key, value);
            s.spotProbability = d;
        } else if (key == "MTT_SPOT_DELAY") {
            if (!SettingInt(value, i) || i < 0 || i > 10000000)
                return bad(key, value);
            s.spotDelay = i;
        } else if (key == "MTT_IGNITION_FILE") {
            s.ignitionFile = value;
        } else if (key == "MTT_BARRIER_FILE") {
            s.barrierFile = value;
        } else if (key == "MTT_FILL_BARRIERS") {
            if (!SettingInt(value, i))
                return bad(key, value);
            s.fillBarriers = i != 0;
        } else if (key == "TREVASSENUMLAT" || key == "TREVASSENUMVERT") {
            if (!SettingInt(value, i) || i < 0 || i > 30)
                return bad(key, value);
            (key == "TREVASSENUMLAT" ? s.numLat : s.numVert) = i;
        } else if (key == "NUMBER_PROCESSORS") {
            if (!SettingInt(value, i) || i < 1 || i > 1024)
                return bad(key, value);
            s.processors = i;
        } else if (key == "ANALYSIS_AREA_EAST" || key == "ANALYSIS_AREA_WEST" ||
                   key == "ANALYSIS_AREA_NORTH" || key == "ANALYSIS_AREA_SOUTH") {
            if (!SettingDouble(value, d))
                return bad(key, value);
            s.hasArea = true;
            (key == "ANALYSIS_AREA_EAST"    ? s.areaEast
             : key == "ANALYSIS_AREA_WEST"  ? s.areaWest
             : key == "ANALYSIS_AREA_NORTH" ? s.areaNorth
                                            : s.areaSouth) = d;
        } else if (key == "TREAT_RESOLUTION") {
            if (!SettingDouble(value, d) || d <= 0)
                return bad(key, value);
            s.treatResolution = d;
        } else if (key == "TREAT_IDEAL_LANDSCAPE") {
            s.idealLandscape = value;
        } else if (key == "TREAT_IGNITION") {
            s.treatIgnition = value;
        } else if (key == "TREAT_ITERATIONS") {
            if (!SettingInt(value, i) || i < 1 || i > 100)
                return bad(key, value);
            s.treatIterations = i;
        } else if (key == "TREAT_DIMENSION") {
            if (!SettingDouble(value, d) || d <= 0)
                return bad(key, value);
            s.treatDimension = d;
        } else if (key == "TREAT_FRACTION") {
            if (!SettingDouble(value, d) || d < 0 || d > 1)
                return bad(key, value);
            s.treatFraction = d;
        } else if (key == "TREAT_OPPORTUNITES_ONLY") {
            if (!SettingInt(value, i))
                return bad(key, value);
            s.opportunitiesOnly = i != 0;
        }
    }
    s.ignitionFile = ResolvePath(s.folder, s.ignitionFile);
    s.barrierFile = ResolvePath(s.folder, s.barrierFile);
    s.idealLandscape = ResolvePath(s.folder, s.idealLandscape);
    s.treatIgnition = ResolvePath(s.folder, s.treatIgnition);
    return Success;
}

} // namespace trevasse
