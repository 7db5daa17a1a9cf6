// The minimum-travel-time and treatment keywords of an inputs file (the basic keywords are the
// CQuenlor's). Shared by the engine and its runner.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace trevasse {

// The ranges of the run sheet's travel-time and treatment pages, which every reader of the file keeps
// to: a value the sheet refuses is refused by the runners and named by Import Run. The resolutions,
// simulation time, path interval and treatment dimension take decimals; the delay, depths and
// iterations are whole.
inline constexpr int MinResolution = 1, MaxResolution = 10000; // map units, travel time and treatment
inline constexpr int MinSimTime = 0, MaxSimTime = 10000;       // minutes, 0 = unlimited
inline constexpr int MinTravelPathInterval = 1, MaxTravelPathInterval = 10000; // map units
inline constexpr int MinSpotDelay = 0, MaxSpotDelay = 120;                     // minutes
inline constexpr int MinSearchDepth = 0, MaxSearchDepth = 10;
inline constexpr int MinTreatDimension = 1, MaxTreatDimension = 10000; // m
inline constexpr int MinTreatIterations = 1, MaxTreatIterations = 5;
inline constexpr int MinRandomIgnitions = 1, MaxRandomIgnitions = 1000000;

// A random-ignition or fire-list run gives each fire's engine its simulation time in whole minutes
// (CMinTravelTime::SetMaxSimTime): there a time with a fraction is refused, never cut, by the
// travel-time page, the runners and Import Run alike. A single-fire run takes every digit.
inline bool WholeMinutes(double minutes) {
    return minutes == std::floor(minutes);
}
inline constexpr const char* WholeMinutesText =
    "A random-ignition or fire-list run takes the simulation time in whole minutes.";

struct MttSettings {
    std::string folder; // of the inputs file, for relative paths

    double resolution = 0;         // map units; 0 = not given
    double simTime = 0;            // minutes, 0 = unlimited
    double travelPathInterval = 0; // map units; 0 (not given) traces no flow paths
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

// Which run reads the file: one fire (the engine's own launch, a treatment), or many fires over one
// fire-behaviour solution (random ignitions, a fire list), whose simulation time is whole minutes.
enum class MttRunKind { SingleFire, ManyFires };

// Reads the keywords of an inputs file. Returns 1 on success, else an ErrorCode with a detail text.
// A path is the whole rest of its line, with backslashes read as slashes and relative names taken from
// the inputs file's folder. The first refused value ends the reading; with every given, the reading
// goes on past each and collects them all, and the first still gives the code and detail. For many
// fires a simulation time with a fraction is refused with ErrSimTimeNotWhole.
int ReadMttSettings(const std::string& path, MttSettings& settings, std::string& detail,
                    std::vector<MttRefusal>* every = nullptr, MttRunKind kind = MttRunKind::SingleFire);

std::string ResolvePath(const std::string& folder, const std::string& name);

} // namespace trevasse
