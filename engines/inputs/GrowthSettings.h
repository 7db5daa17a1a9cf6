// The growth engine's own keywords of the shared inputs file, read by one reader for the engine and
// for the program's import of runs.
#pragma once

#include <string>
#include <vector>

namespace quenlor {

// The ranges of the growth run's Model Settings page that do not follow the landscape, which every
// reader of the file keeps to: a time step of 5 to 120 minutes and a spot delay of 0 to 120 (whole)
// minutes; resolutions of 1 to 10000 m, a spotting grid resolution of 1 or more and a minimum spot
// distance of 0 or more (the page's further ends, a tenth and ten times the landscape's cell size, are
// the page's own: the settings are read before the landscape).
inline constexpr int MinGrowthTimeStep = 5, MaxGrowthTimeStep = 120;       // minutes
inline constexpr int MinGrowthResolution = 1, MaxGrowthResolution = 10000; // m
inline constexpr int MinGrowthSpotDelay = 0, MaxGrowthSpotDelay = 120;     // minutes
inline constexpr int MinSpotGridResolution = 1, MinGrowthSpotDistance = 0; // m

struct GrowthSettings {
    double timeStep = 60, distanceRes = 30, perimeterRes = 60, spotGridRes = 30;
    double spotProbability = 0, minSpotDistance = 0;
    int spotDelay = 0;
    int seed = 0; // VANTREL_SPOTTING_SEED; 0 draws one at launch
    bool acceleration = false, fillBarriers = false;
    struct PeriodLine {
        int month, day, startHhmm, endHhmm;
    };
    std::vector<PeriodLine> periods;
    bool sawStart = false, sawEnd = false;
    int startMonth = 0, startDay = 0, startHhmm = 0, endMonth = 0, endDay = 0, endHhmm = 0;
    std::string ignitionFile, barrierFile, rosAdjustFile, atmFile;
};

// Why the settings were refused; the engine gives each its own code.
enum class GrowthRefusal { None, Value, TimeStep, BurnPeriod, NoTimeStep, NoBurnPeriods, NoStart, NoEnd };

struct GrowthRead {
    GrowthRefusal refusal = GrowthRefusal::None;
    std::string detail;              // "FILE, line N: KEY: "VALUE"" where a line is refused
    size_t line = std::string::npos; // the index of the line refused, npos when none is
};

// Reads the growth keywords of lines (path names the file in a refusal) into settings and stops at
// the first refusal. The burn-period lines are blanked in lines, so that the shared reader passes
// over them. With every given, a value refused at its line (Value, TimeStep) is put there and the
// reading goes on, so that one reading names them all.
GrowthRead ReadGrowthSettings(std::vector<std::string>& lines, const std::string& path,
                              GrowthSettings& settings, std::vector<GrowthRead>* every = nullptr);

} // namespace quenlor
