// The minimum-travel-time and treatment keywords of an inputs file (the basic keywords are the
// CQuenlor's). Shared by the engine and its runner.
#pragma once

#include <string>
#include <vector>

namespace trevasse {

struct MttSettings {
    std::string folder; // of the inputs file, for relative paths

    double resolution = 0;         // map units; 0 = not given
    double simTime = 0;            // minutes, 0 = unlimited
    double travelPathInterval = 0; // map units, 0 = no flow paths
    double spotProbability = 0;
    int spotDelay = 0; // minutes
    std::string ignitionFile;
    std::string barrierFile;
    bool fillBarriers = false;
    int numLat = 6;
    int numVert = 4;
    int processors = 1;

    bool hasArea = false;
    double areaEast = 0, areaWest = 0, areaNorth = 0, areaSouth = 0;

    // Treatment optimisation
    double treatResolution = 0;
    std::string idealLandscape;
    std::string treatIgnition;
    int treatIterations = 1;
    double treatDimension = 0; // m
    double treatFraction = 0;
    bool opportunitiesOnly = false;

    // The inputs file's lines no engine reads as written, each with its number; read also when a
    // value is refused.
    std::vector<std::string> lineWarnings;
};

// A setting line whose value is refused.
struct MttRefusal {
    size_t line = 0; // index into the file's lines
    int code = 0;
    std::string detail; // "FILE, line N: KEY: "VALUE""
};

// Reads the keywords of an inputs file. Returns 1 on success, else an ErrorCode with a detail text.
// A path is the whole rest of its line, with backslashes read as slashes and relative names taken from
// the inputs file's folder. The first refused value ends the reading; with every given, the reading
// goes on past each and collects them all, and the first still gives the code and detail.
int ReadMttSettings(const std::string& path, MttSettings& settings, std::string& detail,
                    std::vector<MttRefusal>* every = nullptr);

std::string ResolvePath(const std::string& folder, const std::string& name);

} // namespace trevasse
