#include "engines/trevasse/MttInputs.h"

#include "engines/trevasse/Errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace trevasse {

namespace {

std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The number at the start of a value, in the C locale ("1 (x)" reads 1).
bool LeadingDouble(const std::string& value, double& out) {
    std::istringstream in(value);
    std::string token;
    if (!(in >> token))
        return false;
    const char* b = token.data();
    const char* e = b + token.size();
    if (*b == '+')
        ++b;
    auto [ptr, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && ptr == e && std::isfinite(out);
}

bool LeadingInt(const std::string& value, int& out) {
    double v;
    if (!LeadingDouble(value, v) || v != std::floor(v) || std::fabs(v) > 1e9)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

std::string ResolvePath(const std::string& folder, const std::string& name) {
    std::string p = name;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty())
        return p;
    // Relative names are beside the inputs file, never in the process's current folder.
    std::filesystem::path path(p);
    if (path.is_relative() && !folder.empty())
        return (std::filesystem::path(folder) / path).string();
    return p;
}

int ReadMttSettings(const std::string& path, MttSettings& s, std::string& detail) {
    s = MttSettings();
    detail.clear();
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        detail = path;
        return ErrInputsOpen;
    }
    s.folder = std::filesystem::path(path).parent_path().string();
    std::string line;
    auto bad = [&](const std::string& key, const std::string& value) {
        detail = key + ": \"" + value + "\"";
        return ErrInputsValue;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lone CR line ends: split them too.
        std::istringstream parts(line);
        std::string piece;
        while (std::getline(parts, piece, '\r')) {
            const size_t colon = piece.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string key = Upper(Trim(piece.substr(0, colon)));
            const std::string value = Trim(piece.substr(colon + 1));
            double d = 0;
            int i = 0;
            if (key == "MTT_RESOLUTION") {
                if (!LeadingDouble(value, d) || d <= 0)
                    return bad(key, value);
                s.resolution = d;
            } else if (key == "MTT_SIM_TIME") {
                if (!LeadingDouble(value, d) || d < 0)
                    return bad(key, value);
                s.simTime = d;
            } else if (key == "MTT_TRAVEL_PATH_INTERVAL") {
                if (!LeadingDouble(value, d) || d < 0)
                    return bad(key, value);
                s.travelPathInterval = d;
            } else if (key == "MTT_SPOT_PROBABILITY") {
                if (!LeadingDouble(value, d) || d < 0 || d > 1)
                    return bad(key, value);
                s.spotProbability = d;
            } else if (key == "MTT_SPOT_DELAY") {
                if (!LeadingDouble(value, d) || d < 0 || d > 1e7)
                    return bad(key, value);
                s.spotDelay = static_cast<int>(d);
            } else if (key == "MTT_IGNITION_FILE") {
                s.ignitionFile = value;
            } else if (key == "MTT_BARRIER_FILE") {
                s.barrierFile = value;
            } else if (key == "MTT_FILL_BARRIERS") {
                if (!LeadingInt(value, i))
                    return bad(key, value);
                s.fillBarriers = i != 0;
            } else if (key == "TREVASSENUMLAT" || key == "TREVASSENUMVERT") {
                if (!LeadingInt(value, i) || i < 0 || i > 30)
                    return bad(key, value);
                (key == "TREVASSENUMLAT" ? s.numLat : s.numVert) = i;
            } else if (key == "NUMBER_PROCESSORS") {
                if (!LeadingInt(value, i) || i < 1 || i > 1024)
                    return bad(key, value);
                s.processors = i;
            } else if (key == "ANALYSIS_AREA_EAST" || key == "ANALYSIS_AREA_WEST" ||
                       key == "ANALYSIS_AREA_NORTH" || key == "ANALYSIS_AREA_SOUTH") {
                if (!LeadingDouble(value, d))
                    return bad(key, value);
                s.hasArea = true;
                (key == "ANALYSIS_AREA_EAST"    ? s.areaEast
                 : key == "ANALYSIS_AREA_WEST"  ? s.areaWest
                 : key == "ANALYSIS_AREA_NORTH" ? s.areaNorth
                                                : s.areaSouth) = d;
            } else if (key == "TREAT_RESOLUTION") {
                if (!LeadingDouble(value, d) || d <= 0)
                    return bad(key, value);
                s.treatResolution = d;
            } else if (key == "TREAT_IDEAL_LANDSCAPE") {
                s.idealLandscape = value;
            } else if (key == "TREAT_IGNITION") {
                s.treatIgnition = value;
            } else if (key == "TREAT_ITERATIONS") {
                if (!LeadingInt(value, i) || i < 1 || i > 100)
                    return bad(key, value);
                s.treatIterations = i;
            } else if (key == "TREAT_DIMENSION") {
                if (!LeadingDouble(value, d) || d <= 0)
                    return bad(key, value);
                s.treatDimension = d;
            } else if (key == "TREAT_FRACTION") {
                if (!LeadingDouble(value, d) || d < 0 || d > 1)
                    return bad(key, value);
                s.treatFraction = d;
            } else if (key == "TREAT_OPPORTUNITES_ONLY") {
                if (!LeadingInt(value, i))
                    return bad(key, value);
                s.opportunitiesOnly = i != 0;
            }
        }
    }
    s.ignitionFile = ResolvePath(s.folder, s.ignitionFile);
    s.barrierFile = ResolvePath(s.folder, s.barrierFile);
    s.idealLandscape = ResolvePath(s.folder, s.idealLandscape);
    s.treatIgnition = ResolvePath(s.folder, s.treatIgnition);
    return Success;
}

} // namespace trevasse
