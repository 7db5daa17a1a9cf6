// The basic-run inputs file as the engine reads it.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace quenlor {

constexpr int OutputSlotCount = 24;

// The run sheet's ranges of the wind and spread-direction settings, which every reader of the file
// keeps to: a whole wind speed of 0 to 180 and whole azimuths of 0 to 359.
constexpr int MinWindSpeed = 0, MaxWindSpeed = 180;
constexpr int MaxAzimuth = 359;
// Flat cells of an uphill or downhill wind turn from this direction when the file gives none.
constexpr int DefaultUpDownDirection = 0;
// Both run sheets' foliar moisture, in percent, decimals taken.
constexpr int MinFoliarMoisture = 20, MaxFoliarMoisture = 200;

// Moistures in percent; -1 where the line gives none.
struct MoistureLine {
    int model = 0;
    int m1 = -1, m10 = -1, m100 = -1, herb = -1, woody = -1, m1000 = -1;
    bool Usable() const { return m1 > 0 && m10 > 0 && m100 > 0 && herb >= 0 && woody >= 0 && m1000 > 0; }
};

// One weather observation, in the units of its stream (English: F, in, mi/h; Metric: C, mm, km/h).
struct WeatherRecord {
    int year = 0, month = 0, day = 0, hhmm = 0;
    double temperature = 0, humidity = 0, precipitation = 0, windSpeed = 0, windDirection = 0, cloudCover = 0;
};

// Line of the older daily weather file.
struct DailyWeather {
    int month = 0, day = 0;
    double precipitation = 0; // hundredths of an inch (or of a centimetre-equivalent in metric files)
    int minTimeHhmm = 0, maxTimeHhmm = 0;
    double minTemperature = 0, maxTemperature = 0;
    double maxHumidity = 0, minHumidity = 0;
    int elevation = 0;
    int rainStart = 0, rainEnd = 0;
};

// Record of the older wind file.
struct DailyWind {
    int month = 0, day = 0, hhmm = 0;
    double speed = 0, direction = 0, cloudCover = 0;
};

enum CrownMethod { CrownFinney = 0, CrownScottReinhardt = 1 };

struct Inputs {
    std::string folder; // of the inputs file, for relative paths

    bool hasMoistures = false;
    MoistureLine defaultMoisture;
    std::vector<MoistureLine> moistures; // models 1..256

    std::string customFuelsFile;

    bool hasConditioning = false;
    int startMonth = -1, startDay = -1, startHhmm = -1;
    int endMonth = -1, endDay = -1, endHhmm = -1;
    bool hasStream = false;
    int rawsElevation = 0;
    bool rawsMetric = false;
    std::vector<WeatherRecord> raws;
    bool hasDaily = false;
    bool weatherMetric = false;
    bool windMetric = false;
    std::vector<DailyWeather> dailyWeather;
    std::vector<DailyWind> dailyWinds;

    double windSpeed = 0;  // in windSpeedUnits
    int windDirection = 0; // degrees from; -1 uphill, -2 downhill
    int defaultUpDownDirection = DefaultUpDownDirection;
    int windSpeedUnits = 0; // 0 mi/h at 20 ft, 1 km/h at 10 m, 2 m/s at 10 m, 3 ft/min at 20 ft
    std::string windSpeedGridFile;
    std::string windDirectionGridFile;

    // Winds generated over the terrain (GRIDDED_WINDS_GENERATE) on a grid of this resolution.
    bool generateWinds = false;
    int generatedResolution = 0; // map units; 0 takes the landscape cell size
    bool diurnal = false;
    double diurnalAirTemperatureF = 75;
    double diurnalCloudCoverPct = 20;
    int diurnalYear = 2000, diurnalMonth = 6, diurnalDay = 21;
    int diurnalHour = 12, diurnalMinute = 0, diurnalSecond = 0;

    double foliarMoisture = 100; // percent
    CrownMethod crownMethod = CrownScottReinhardt;
    bool fixedSpreadDirection = false;
    double spreadDirectionFromNorth = 0;
    int processors = 1;

    bool hasArea = false;
    double areaEast = 0, areaWest = 0, areaNorth = 0, areaSouth = 0;

    std::array<bool, OutputSlotCount> outputs{};
    bool spreadVectors = false;
    bool maxSpotVectors = false;

    // Lines the engines do not read as written, each with its line number; the run goes on. Kept
    // also when the file is refused after its first line.
    std::vector<std::string> lineWarnings;

    // Wind grids read from files; generated winds take their place.
    bool GriddedWinds() const {
        return !generateWinds && (!windSpeedGridFile.empty() || !windDirectionGridFile.empty());
    }
    // The moisture line for a fuel model: its own, else the default; null when neither is usable.
    const MoistureLine* MoistureFor(int model) const;
};

// Reads an inputs file; returns Success or an error code with a detail text.
int ReadInputsFile(const std::string& path, Inputs& inputs, std::string& detail);
// The same from text already read, with the first line the engine expects; keywords it does not
// know are left to the caller. file names the text in a refusal.
int ParseInputsText(const std::string& text, const std::string& folder, const char* versionLine,
                    Inputs& inputs, std::string& detail, const std::string& file = {});
// The lines of an inputs text that the basic reader (and so every runner of the shared file) refuses,
// each with the code it refuses it by, in the order of the lines; all of them, not the first alone.
// The first line is versionLine. A line without a colon is refused as the runners refuse it ("Unexpected
// line 5: ..."), unless it is one of passOver (a run log holds the inputs file's own first line); when
// it follows a counted block's last line, countLine names that block's count line, which counts fewer
// lines than follow it. Blocks given twice are left to the caller, and so are block lines: a block with
// a line refused is passed over whole.
struct RefusedSetting {
    size_t index = 0; // into lines
    int code = 0;
    std::string detail;                   // the runners' words, for a line without a colon
    size_t countLine = std::string::npos; // into lines
};
std::vector<RefusedSetting> RefusedSettings(std::vector<std::string> lines, const std::string& versionLine,
                                            const std::vector<std::string>& passOver = {});
// Lines of a text, accepting LF, CRLF and lone CR.
std::vector<std::string> SplitInputLines(const std::string& text);

// A data block of the shared inputs file as the engines read it, for a reader that takes the block's
// lines as they stand (the run import): from the line after the count line, blank lines skipped; the
// moisture, weather-stream and burn-period blocks hold as many lines as their count says, the daily
// weather and wind blocks every line up to the first that does not start with a number. Each line
// with its index and, when the engines refuse it, why; a counted block that the file ends first
// gives a last entry at the count line saying so. key is the block's upper-case keyword
// (keywords::IsDataBlock).
struct DataBlockLine {
    size_t index = 0;
    std::string refusal; // empty when the line reads
};
std::vector<DataBlockLine> ReadDataBlockLines(const std::vector<std::string>& lines, size_t countLine,
                                              const std::string& key, int count);
// A burn period "month day start end" as the fire-growth engine reads it: four whole numbers, a
// date and two hhmm times.
bool ReadBurnPeriodLine(const std::string& line, int& month, int& day, int& startHhmm, int& endHhmm);

// A spread-rate adjustment (.adj) line, "model factor", as the growth engine and the program's check
// read it: its words read whole from the start, a whole number and then a number ("1.5x" is none).
// The count read: 0 or 1 where a word does not read, 3 when a word follows the factor; -1 for a line
// that holds nothing, blank or a note beginning with '#'.
int ScanAdjustLine(const std::string& line, int& model, double& factor);
// A whole .adj text as the growth engine reads it: each line a model from 1 to 256 and a factor not
// below 0, or nothing. False at the first line that is not, with refusal naming file, line and text.
bool ReadAdjustText(const std::string& text, const std::string& file, std::map<int, double>& factors,
                    std::string& refusal);

// A path from the inputs file: backslashes accepted, relative names taken from the inputs folder.
std::string ResolveInputPath(const std::string& folder, const std::string& name);

} // namespace quenlor
