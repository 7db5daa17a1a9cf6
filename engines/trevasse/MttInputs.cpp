/*
 * Turns the text of an inputs file into one MttSettings. Each line that splits into a keyword and
 * a value goes through a single chain of comparisons, which parses the value, checks its range and
 * only then stores it, so a repeated keyword keeps its last accepted value. Refusals carry a code
 * and the place of the line; the caller chooses whether the first ends the reading or the whole
 * list is gathered. File names are kept as written until every line has been accepted, and only
 * then joined to the folder of the inputs file.
 */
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
    // An empty name stays empty, so a file that was not given can still be told from one that was.
    return name.empty() ? name : quenlor::ResolveInputPath(folder, name);
}

int ReadMttSettings(const std::string& path, MttSettings& s, std::string& detail,
                    std::vector<MttRefusal>* every, MttRunKind kind) {
    // Nothing from an earlier read survives: a keyword missing from this file gets its default,
    // such as 6 for numLat.
    s = MttSettings();
    detail.clear();
    std::string text;
    if (path.empty() || !quenlor::text::ReadTextFile(path, text, &detail)) {
        // An empty path is refused before any read, so detail stays empty; every gets no entry in
        // either case.
        return ErrInputsOpen;
    }
    // "runs/a.input" gives "runs"; a bare file name gives an empty folder.
    s.folder = std::filesystem::path(path).parent_path().string();
    const std::vector<std::string> lines = quenlor::text::SplitLines(text);
    size_t first = 0;
    while (first < lines.size() && quenlor::text::Trim(lines[first]).empty())
        ++first;
    // Taken before any value is judged, so the warnings are there on a refusal too. With two blank
    // lines at the top, first is 2 and 3 is passed.
    s.lineWarnings = quenlor::keywords::SharedInputsWarnings(lines, first + 1);
    // The sheet's range, its ends included.
    const auto within = [](double x, int minimum, int maximum) { return x >= minimum && x <= maximum; };
    // One setting line into s; false where its value is refused (with code the reason), s then
    // unchanged.
    int code = ErrInputsValue;
    const auto read = [&s, &within, &code, kind](const std::string& key, const std::string& value) {
        double d = 0;
        int i = 0;
        // Set afresh on each call: when refusals are collected, an earlier line may have left
        // ErrSimTimeNotWhole here.
        code = ErrInputsValue;
        if (key == "MTT_RESOLUTION") {
            if (!SettingDouble(value, d) || !within(d, MinResolution, MaxResolution))
                return false;
            s.resolution = d;
        } else if (key == "MTT_SIM_TIME") {
            if (!SettingDouble(value, d) || !within(d, MinSimTime, MaxSimTime))
                return false;
            // The range comes first: for many fires 10000.5 is refused with ErrInputsValue and
            // 90.5 with ErrSimTimeNotWhole, while a single fire keeps 90.5.
            if (kind == MttRunKind::ManyFires && !WholeMinutes(d)) {
                code = ErrSimTimeNotWhole;
                return false;
            }
            s.simTime = d;
        } else if (key == "MTT_TRAVEL_PATH_INTERVAL") {
            if (!SettingDouble(value, d) || !within(d, MinTravelPathInterval, MaxTravelPathInterval))
                return false;
            s.travelPathInterval = d;
        } else if (key == "MTT_SPOT_PROBABILITY") {
            if (!SettingDouble(value, d) || d < 0 || d > 1)
                return false;
            s.spotProbability = d;
        } else if (key == "MTT_SPOT_DELAY") {
            if (!SettingInt(value, i) || !within(i, MinSpotDelay, MaxSpotDelay))
                return false;
            s.spotDelay = i;
        } else if (key == "MTT_IGNITION_FILE") {
            s.ignitionFile = value;
        } else if (key == "MTT_BARRIER_FILE") {
            s.barrierFile = value;
        } else if (key == "MTT_FILL_BARRIERS") {
            if (!SettingInt(value, i))
                return false;
            // Any whole number is accepted, and all but 0 switch filling on, negative ones
            // included.
            s.fillBarriers = i != 0;
        } else if (key == "TREVASSENUMLAT" || key == "TREVASSENUMVERT") {
            if (!SettingInt(value, i) || !within(i, MinSearchDepth, MaxSearchDepth))
                return false;
            (key == "TREVASSENUMLAT" ? s.numLat : s.numVert) = i;
        } else if (key == "NUMBER_PROCESSORS") {
            if (!SettingInt(value, i) || i < 1 || i > 1024)
                return false;
            s.processors = i;
        } else if (key == "ANALYSIS_AREA_EAST" || key == "ANALYSIS_AREA_WEST" ||
                   key == "ANALYSIS_AREA_NORTH" || key == "ANALYSIS_AREA_SOUTH") {
            if (!SettingDouble(value, d))
                return false;
            // One edge is enough to set this, so it does not show that all four were given; edges
            // not named stay 0.
            s.hasArea = true;
            (key == "ANALYSIS_AREA_EAST"    ? s.areaEast
             : key == "ANALYSIS_AREA_WEST"  ? s.areaWest
             : key == "ANALYSIS_AREA_NORTH" ? s.areaNorth
                                            : s.areaSouth) = d;
        } else if (key == "TREAT_RESOLUTION") {
            if (!SettingDouble(value, d) || !within(d, MinResolution, MaxResolution))
                return false;
            s.treatResolution = d;
        } else if (key == "TREAT_IDEAL_LANDSCAPE") {
            s.idealLandscape = value;
        } else if (key == "TREAT_IGNITION") {
            s.treatIgnition = value;
        } else if (key == "TREAT_ITERATIONS") {
            if (!SettingInt(value, i) || !within(i, MinTreatIterations, MaxTreatIterations))
                return false;
            s.treatIterations = i;
        } else if (key == "TREAT_DIMENSION") {
            if (!SettingDouble(value, d) || !within(d, MinTreatDimension, MaxTreatDimension))
                return false;
            s.treatDimension = d;
        } else if (key == "TREAT_FRACTION") {
            if (!SettingDouble(value, d) || d < 0 || d > 1)
                return false;
            s.treatFraction = d;
        } else if (key == "TREAT_OPPORTUNITES_ONLY") {
            if (!SettingInt(value, i))
                return false;
            s.opportunitiesOnly = i != 0;
        }
        // Keywords outside the chain also end here, accepted with nothing stored, so settings
        // meant for other readers do not stop the run.
        return true;
    };
    int refused = Success;
    for (size_t index = 0; index < lines.size(); ++index) {
        std::string key, value;
        // read runs only on lines that split into a keyword and value; other lines are passed
        // over.
        if (!quenlor::text::KeywordLine(lines[index], key, value) || read(key, value))
            continue;
        const std::string place = quenlor::text::ValuePlace(path, index, key, value);
        // Appended without clearing, so entries the caller already had stay in front.
        if (every)
            every->push_back({index, code, place});
        if (refused == Success) {
            refused = code;
            detail = place;
        }
        // s then holds the values of the lines above the refused one, its file names still
        // unresolved.
        if (!every)
            return refused;
    }
    // Reached with a refusal only when collecting: s has the accepted values from the whole file,
    // but its file names stay as written.
    if (refused != Success)
        return refused;
    s.ignitionFile = ResolvePath(s.folder, s.ignitionFile);
    s.barrierFile = ResolvePath(s.folder, s.barrierFile);
    s.idealLandscape = ResolvePath(s.folder, s.idealLandscape);
    s.treatIgnition = ResolvePath(s.folder, s.treatIgnition);
    return Success;
}

} // namespace trevasse
