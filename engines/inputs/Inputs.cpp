/*
 * Reads the text of an inputs file into an Inputs, line by line, and stops at the first refusal
 * with a code and a detail text. Run checks the version line, then hands each "KEY: value" line to
 * Keyword, which stores a setting or lets a block reader take the data lines below it. The cursor
 * next is shared by them all, so a block reader must leave it just past its last line. Checks that
 * need several keywords wait until the whole text is read. RefusedSettings and ReadDataBlockLines
 * run the same parser on scratch objects to list refusals instead of stopping.
 */
#include "engines/inputs/Inputs.h"

#include "engines/firescience/FuelModel.h"
#include "engines/inputs/DailyLines.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/KeywordText.h"
#include "engines/inputs/Keywords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace quenlor {

namespace {

using text::Lower;
using text::ParseDouble;
using text::ParseInt;
using text::SplitLines;
using text::Tokens;
using text::Trim;
using text::Upper;

// The output slot an output keyword selects; -1 for any other keyword.
int OutputSlot(const std::string& key) {
    return keywords::BasicOutputSlot(key);
}

// Holds references to the caller's Inputs and detail, so both must outlive it, and both keep what
// was read up to a refusal. The leading members are filled in declaration order by brace
// initialisation in the functions below; moving one changes what those lists set.
struct Parser {
    std::vector<std::string> lines;
    size_t next = 0;
    Inputs& in;
    std::string& detail;
    const char* version = "Quenlor-Inputs-File-Version-1";
    std::string file;    // named in a refusal
    size_t keyIndex = 0; // of the keyword line being read
    // Looking for every refused setting (the run import): lines without a colon and blocks given
    // twice are the caller's to name, and a refusal keeps the line it stands at.
    bool settingsOnly = false;
    // The same value as std::string::npos, so refusals that carry either one compare alike.
    static constexpr size_t None = static_cast<size_t>(-1);
    size_t refusedSetting = None, refusedBlock = None;
    std::vector<RefusedSetting> refusals = {}; // in settingsOnly, read on past each
    std::vector<std::string> passOver = {};    // lines without a colon that settingsOnly takes as read
    int blockCount = -1;                       // of the block being read, once its count reads

    // A refused value where it stands in the file.
    std::string Place(const std::string& key, const std::string& value) {
        // Besides building the text, this marks the refusal as one of the keyword line itself. Run
        // lists a setting only when this mark is set and the block mark is not.
        refusedSetting = keyIndex;
        return text::ValuePlace(file, keyIndex, key, value);
    }

    // Where the block line last read stands, for a refusal.
    std::string BlockLinePlace() {
        // NextDataLine has already moved next past the line it returned, so that line is at next -
        // 1. The mark keeps Run from listing a bad data line as a bad setting.
        refusedBlock = keyIndex;
        return text::LinePlace(file, next - 1);
    }

    // The next non-empty line of a data block.
    bool NextDataLine(std::string& line) {
        // Returns the line trimmed and leaves next one past it. False means the text ended, and
        // line may then hold an empty string.
        while (next < lines.size()) {
            line = Trim(lines[next++]);
            if (!line.empty())
                return true;
        }
        return false;
    }

    // A later call replaces the detail of an earlier one, so when a helper and its caller both
    // fail, the caller's code and text are the ones kept.
    int Fail(int code, const std::string& why) {
        detail = why;
        return code;
    }

    // The count line of the counted block (moistures, weather records, burn periods) whose lines run up
    // to lines[index], a line that begins with a number: the block counts fewer lines than it has.
    size_t ShortCountLine(size_t index) const {
        // Walks back from the line over blank and numeric lines to the nearest keyword. With
        // "RAWS: 2" at index 10 and records at 11, 12 and 13, the record at 13 is left over and
        // the walk from it returns 10. A daily block's keyword gives None, because its lines are
        // not limited by its count.
        const std::vector<std::string> words = Tokens(lines[index]);
        if (words.empty() || !text::BeginsLikeNumber(words[0]))
            return None;
        // The test comes before the decrement, so j runs from index - 1 down to 0 without the
        // unsigned counter wrapping; an index of 0 visits nothing.
        for (size_t j = index; j-- > 0;) {
            const std::string line = Trim(lines[j]);
            std::string key, value;
            if (text::KeywordLine(line, key, value))
                return key == "FUEL_MOISTURES_DATA" || key == "RAWS" || key == "VANTREL_BURN_PERIODS" ? j
                                                                                                      : None;
            if (!line.empty() && !text::BeginsLikeNumber(Tokens(line)[0]))
                return None;
        }
        return None;
    }

    // In settingsOnly, the rest of a block whose count or a line was refused: its caller names those
    // lines, and they are not lines without a colon of their own.
    void PassOverBlock(const std::string& key) {
        // Without a usable count, the block's extent can only be judged by how its lines begin, so
        // numeric lines are skipped up to the first other line.
        if (blockCount < 0) {
            std::string line;
            while (NextNumericLine(line)) {
            }
            return;
        }
        // The block is walked again from its keyword line, since the failed reader stopped
        // somewhere inside it. The maximum keeps next from moving back: an entry for a block that
        // ended early carries the index of the count line, which lies behind.
        for (const DataBlockLine& entry : ReadDataBlockLines(lines, keyIndex, key, blockCount))
            next = std::max(next, entry.index + 1);
    }

    // Reads exactly count non-empty lines. The list is cleared first, and hasMoistures is set even
    // when the count is 0.
    int MoistureBlock(int count) {
        in.hasMoistures = true;
        in.moistures.clear();
        for (int i = 0; i < count; ++i) {
            std::string line;
            if (!NextDataLine(line))
                return Fail(ErrMoistureBlock, "The block ends after " + std::to_string(i) + " of " +
                                                  std::to_string(count) + " lines.");
            // Every word a whole number, six or seven of them: a line read in part would change a
            // moisture without a word.
            std::vector<int> v;
            std::string word;
            if (!text::WholeNumbers(line, v, &word))
                return Fail(ErrMoistureBlock,
                            BlockLinePlace() + ": \"" + line + "\": \"" + word + "\" is not a whole number.");
            if (v.size() != 6 && v.size() != 7)
                return Fail(ErrMoistureBlock, BlockLinePlace() + ": \"" + line +
                                                  "\" does not hold a fuel model and 5 or 6 "
                                                  "moistures.");
            // A line of six numbers lacks the last moisture, which takes the value of v[3]: "5 3 4
            // 6 30 60" gets a seventh number of 6. A line of seven keeps its own.
            if (v.size() == 6)
                v.push_back(v[3]);
            MoistureLine m{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
            // Model 0 is the fallback for models without a line of their own. It is held apart
            // from the list, so a search by model number never meets it; MoistureFor turns to it
            // last.
            if (m.model == 0) {
                in.defaultMoisture = m;
                continue;
            }
            if (m.model < 1 || m.model > 256)
                return Fail(ErrMoistureBlock, BlockLinePlace() + ": fuel model " + std::to_string(m.model) +
                                                  " is outside 0 to 256.");
            if (m.m1 <= 0 || m.m10 <= 0 || m.m100 <= 0 || m.m1000 <= 0 || m.herb < 0 || m.woody < 0 ||
                m.m1 > 300 || m.m10 > 300 || m.m100 > 300 || m.m1000 > 300 || m.herb > 1000 || m.woody > 1000)
                return Fail(ErrMoistureValue, BlockLinePlace() + ": fuel model " + std::to_string(m.model) +
                                                  ": \"" + line + "\"");
            // A model given again replaces its earlier line, so the list holds a model at most
            // once and the last line counts.
            in.moistures.erase(std::remove_if(in.moistures.begin(), in.moistures.end(),
                                              [&](const MoistureLine& o) { return o.model == m.model; }),
                               in.moistures.end());
            in.moistures.push_back(m);
        }
        return Success;
    }

    // Reads count records of ten values: year, month, day, hhmm, temperature, humidity,
    // precipitation, wind speed, wind direction and cloud cover. hasStream is set before any
    // record is read, so later checks see a stream even when the count is 0.
    int RawsBlock(int count) {
        in.hasStream = true;
        in.raws.clear();
        for (int i = 0; i < count; ++i) {
            std::string line;
            if (!NextDataLine(line))
                return Fail(ErrRawsBlock, "The block ends after " + std::to_string(i) + " of " +
                                              std::to_string(count) + " records.");
            std::vector<std::string> t = Tokens(line);
            WeatherRecord r;
            bool ok = t.size() >= 10 && ParseInt(t[0], r.year) && ParseInt(t[1], r.month) &&
                      ParseInt(t[2], r.day) && ParseInt(t[3], r.hhmm);
            if (!ok)
                return Fail(ErrRawsBlock, BlockLinePlace() + ": record \"" + line + "\" cannot be read.");
            // The stream's one grammar: the rain is a decimal, every other value a whole number, as
            // the program's stream reader takes them ("7.6" is no temperature).
            double v[6];
            // Index k counts from the fifth word, so k == 2 is t[6], the precipitation. In "2020 7
            // 4 1300 85 20 0.05 10 270 15" that is 0.05, the one word that may have a decimal
            // point; 85.5 in place of 85 is refused.
            for (int k = 0; k < 6; ++k) {
                int whole = 0;
                const bool read = k == 2 ? ParseDouble(t[4 + k], v[k]) : ParseInt(t[4 + k], whole);
                if (!read)
                    return Fail(ErrRawsBlock,
                                BlockLinePlace() + ": record \"" + line + "\" cannot be read. \"" + t[4 + k] +
                                    (k == 2 ? "\" is not a number." : "\" is not a whole number."));
                if (k != 2)
                    v[k] = whole;
            }
            // A number after the tenth is a column the record does not have; a word is a note.
            if (t.size() > 10 && text::BeginsLikeNumber(t[10]))
                return Fail(ErrRawsBlock, BlockLinePlace() + ": record \"" + line + "\": \"" + t[10] +
                                              "\" follows its tenth value.");
            r.temperature = v[0];
            r.humidity = v[1];
            r.precipitation = v[2];
            r.windSpeed = v[3];
            r.windDirection = v[4];
            r.cloudCover = v[5];
            in.raws.push_back(r);
        }
        return Success;
    }

    // The daily blocks' counts can be off by one or name lines that were never copied, so their
    // lines are read up to the next keyword whatever the count says.
    bool NextNumericLine(std::string& line) {
        // A line that does not begin as a number belongs to the main loop. The cursor goes back to
        // where it stood, so Run reads that line as a keyword, marker or stray line.
        size_t mark = next;
        if (!NextDataLine(line))
            return false;
        const char c = line[0];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+')
            return true;
        next = mark;
        return false;
    }

    // Reads daily weather lines for as long as they begin as numbers do, and looks for repeated
    // days only after the last one, since that test needs the dates in file order.
    int WeatherBlock() {
        in.hasDaily = true;
        in.dailyWeather.clear();
        std::string line;
        std::vector<std::pair<int, int>> days;
        std::vector<size_t> lineIndices;
        while (NextNumericLine(line)) {
            const DailyLineRead read = ReadDailyLine(line);
            // An empty fault means the line has 10 or 12 whole numbers, which makes the fixed
            // indices v[0] to v[9] below valid. The check must stay ahead of them.
            if (std::string why = DailyLineFault(line, read, DailyFile::Weather); !why.empty())
                return Fail(ErrWeatherBlock, BlockLinePlace() + ": " + why);
            days.emplace_back(read.values[0], read.values[1]);
            // Runs parallel to days, one entry per line read. DayGivenTwice answers with positions
            // in days, and this turns them into file lines even where blank lines lie between.
            lineIndices.push_back(next - 1);

            const std::vector<int>& v = read.values;
            DailyWeather d;
            d.month = v[0];
            d.day = v[1];
            d.precipitation = v[2];
            d.minTimeHhmm = v[3];
            d.maxTimeHhmm = v[4];
            d.minTemperature = v[5];
            d.maxTemperature = v[6];
            d.maxHumidity = v[7];
            d.minHumidity = v[8];
            d.elevation = v[9];
            if (v.size() == 12) {
                d.rainStart = v[10];
                d.rainEnd = v[11];
            }
            in.dailyWeather.push_back(d);
        }
        // Two lines of one day would add up its rain; the conversion to a stream refuses them too.
        if (const auto twice = DayGivenTwice(days)) {
            // BlockLinePlace would name the last line read, which need not be the repeated one.
            // The block mark is therefore set by hand and the place is built from the second line
            // of the pair.
            refusedBlock = keyIndex;
            const std::pair<int, int>& day = days[twice->second];
            return Fail(ErrWeatherBlock, text::LinePlace(file, lineIndices[twice->second]) + ": lines " +
                                             std::to_string(lineIndices[twice->first] + 1) + " and " +
                                             std::to_string(lineIndices[twice->second] + 1) +
                                             " both give the weather of " + std::to_string(day.first) + "/" +
                                             std::to_string(day.second) + "; a day has one line.");
        }
        return Success;
    }

    // Works like WeatherBlock, but days may repeat, since a day can have winds at several times.
    // An empty fault assures the six numbers that are indexed below.
    int WindBlock() {
        in.dailyWinds.clear();
        std::string line;
        while (NextNumericLine(line)) {
            const DailyLineRead read = ReadDailyLine(line);
            if (std::string why = DailyLineFault(line, read, DailyFile::Wind); !why.empty())
                return Fail(ErrWindBlock, BlockLinePlace() + ": " + why);
            const std::vector<int>& v = read.values;
            in.dailyWinds.push_back({v[0], v[1], v[2], static_cast<double>(v[3]), static_cast<double>(v[4]),
                                     static_cast<double>(v[5])});
        }
        return Success;
    }

    // "%02d %02d %02d%02d": month, day and hhmm, no more and no fewer; -1 marks an invalid date.
    static bool ParseDate(const std::string& value, int& month, int& day, int& hhmm) {
        // Only the shape is checked here: three whole numbers. Their ranges are tested at the end
        // of Run, so a month of -1 is stored now and refused there.
        std::vector<int> v;
        if (!text::SettingInts(value, 3, v))
            return false;
        month = v[0];
        day = v[1];
        hhmm = v[2];
        return true;
    }

    // Handles one keyword line and, for a block keyword, the data lines below it. The helpers
    // store a number and return a code; range checks follow the store, so a refused number may
    // already stand in the Inputs. A keyword that matches nothing here returns Success and changes
    // nothing.
    int Keyword(const std::string& key, const std::string& value) {
        // A one-number setting is the number alone; the wind-speed units carry their name in brackets.
        const std::string number = key == "WIND_SPEED_UNITS" ? text::WithoutNote(value) : value;
        // Parses number but quotes value in a refusal, so the message shows the setting as
        // written, with any bracketed note.
        auto wantInt = [&](int& target, int code) -> int {
            if (!text::SettingInt(number, target))
                return Fail(code, Place(key, value));
            return Success;
        };
        auto wantDouble = [&](double& target, int code) -> int {
            if (!text::SettingDouble(number, target))
                return Fail(code, Place(key, value));
            return Success;
        };
        // A negative count is refused before blockCount is set, which leaves it at -1 and makes
        // PassOverBlock go by the look of the lines.
        auto wantCount = [&](int& count, int code) -> int {
            if (wantInt(count, code) != Success || count < 0)
                return Fail(code, Place(key, value));
            return Success;
        };

        int count = 0;
        if (key == "FUEL_MOISTURES_DATA") {
            if (int rc = wantCount(count, ErrMoistureBlock); rc != Success)
                return rc;
            blockCount = count;
            return MoistureBlock(count);
        }
        if (key == "CUSTOM_FUELS_FILE") {
            in.customFuelsFile = value;
            return Success;
        }
        if (key == "CONDITIONING_PERIOD_START") {
            in.hasConditioning = true;
            if (!ParseDate(value, in.startMonth, in.startDay, in.startHhmm))
                return Fail(ErrConditioningDates, Place(key, value));
            return Success;
        }
        if (key == "CONDITIONING_PERIOD_END") {
            in.hasConditioning = true;
            if (!ParseDate(value, in.endMonth, in.endDay, in.endHhmm))
                return Fail(ErrConditioningDates, Place(key, value));
            return Success;
        }
        if (key == "RAWS_ELEVATION")
            return wantInt(in.rawsElevation, ErrRawsBlock);
        if (key == "RAWS_UNITS") {
            // A match at position 0 means the value starts with "metric" in any letter case. Any
            // other value, an empty one included, sets false and is not refused.
            in.rawsMetric = Lower(value).rfind("metric", 0) == 0;
            return Success;
        }
        if (key == "RAWS") {
            if (int rc = wantCount(count, ErrRawsBlock); rc != Success)
                return rc;
            blockCount = count;
            return RawsBlock(count);
        }
        if (key == "WEATHER_DATA") {
            // A negative number passes here, because the count of a daily block does not limit its
            // lines; it only has to read as a whole number.
            if (wantInt(count, ErrWeatherBlock) != Success)
                return ErrWeatherBlock;
            blockCount = count;
            return WeatherBlock();
        }
        if (key == "WEATHER_DATA_UNITS") {
            in.weatherMetric = Lower(value).rfind("metric", 0) == 0;
            return Success;
        }
        if (key == "WIND_DATA") {
            if (wantInt(count, ErrWindBlock) != Success)
                return ErrWindBlock;
            blockCount = count;
            return WindBlock();
        }
        if (key == "WIND_DATA_UNITS") {
            in.windMetric = Lower(value).rfind("metric", 0) == 0;
            return Success;
        }
        // Speeds and directions are whole, in the ranges the run sheet takes them in: a value the sheet
        // would refuse is no run either.
        if (key == "WIND_SPEED") {
            // Read into a local first, so the stored wind speed changes only once the number is in
            // range.
            int speed = 0;
            if (wantInt(speed, ErrWindSpeed) != Success || speed < MinWindSpeed || speed > MaxWindSpeed)
                return Fail(ErrWindSpeed, Place(key, value));
            in.windSpeed = speed;
            return Success;
        }
        if (key == "WIND_DIRECTION") {
            if (wantInt(in.windDirection, ErrWindDirection) != Success || in.windDirection < -2 ||
                in.windDirection > MaxAzimuth)
                return Fail(ErrWindDirection, Place(key, value));
            return Success;
        }
        if (key == "DEFAULT_UPHILL_DOWNHILL_DIRECTION") {
            if (wantInt(in.defaultUpDownDirection, ErrWindDirection) != Success ||
                in.defaultUpDownDirection < 0 || in.defaultUpDownDirection > MaxAzimuth)
                return Fail(ErrWindDirection, Place(key, value));
            return Success;
        }
        if (key == "WIND_SPEED_UNITS") {
            if (wantInt(in.windSpeedUnits, ErrWindSpeedUnits) != Success || in.windSpeedUnits < 0 ||
                in.windSpeedUnits > 3)
                return Fail(ErrWindSpeedUnits, Place(key, value));
            return Success;
        }
        if (key == "GRIDDED_WIND_SPEED_FILE") {
            in.windSpeedGridFile = value;
            return Success;
        }
        if (key == "GRIDDED_WINDS_DIRECTION_FILE" || key == "GRIDDED_WIND_DIRECTION_FILE") {
            in.windDirectionGridFile = value;
            return Success;
        }
        auto wantYesNo = [&](bool& target) -> int {
            // Only the first word is judged, in any letter case, so "Yes, hourly" is refused for
            // its comma while "yes hourly" is taken. An empty value means no.
            const std::vector<std::string> t = Tokens(Lower(value));
            if (t.empty() || t[0] == "no")
                target = false;
            else if (t[0] == "yes")
                target = true;
            else
                return Fail(ErrGeneratedWinds, Place(key, value));
            return Success;
        };
        if (key == "GRIDDED_WINDS_GENERATE")
            return wantYesNo(in.generateWinds);
        if (key == "GRIDDED_WINDS_DIURNAL")
            return wantYesNo(in.diurnal);
        if (key == "GRIDDED_WINDS_RESOLUTION") {
            if (wantInt(in.generatedResolution, ErrGeneratedWinds) != Success || in.generatedResolution <= 0)
                return Fail(ErrGeneratedWinds, Place(key, value));
            return Success;
        }
        if (key == "GRIDDED_WINDS_DIURNAL_AIRTEMP") {
            if (wantDouble(in.diurnalAirTemperatureF, ErrGeneratedWinds) != Success ||
                in.diurnalAirTemperatureF < -100 || in.diurnalAirTemperatureF > 200)
                return Fail(ErrGeneratedWinds, Place(key, value));
            return Success;
        }
        if (key == "GRIDDED_WINDS_DIURNAL_CLOUDCOVER") {
            if (wantDouble(in.diurnalCloudCoverPct, ErrGeneratedWinds) != Success ||
                in.diurnalCloudCoverPct < 0 || in.diurnalCloudCoverPct > 100)
                return Fail(ErrGeneratedWinds, Place(key, value));
            return Success;
        }
        if (key == "GRIDDED_WINDS_DIURNAL_DATE" || key == "GRIDDED_WINDS_DIURNAL_TIME") {
            // The date is "month day year", the time "second minute hour".
            std::vector<int> v;
            if (!text::SettingInts(value, 3, v))
                return Fail(ErrGeneratedWinds, Place(key, value));
            // The order of the three numbers follows the keyword: "7 15 2020" as a date is 15 July
            // 2020, and "0 30 14" as a time is 14:30:00.
            const int a = v[0], b = v[1], c = v[2];
            if (key == "GRIDDED_WINDS_DIURNAL_DATE") {
                if (a < 1 || a > 12 || b < 1 || b > 31)
                    return Fail(ErrGeneratedWinds, Place(key, value));
                in.diurnalMonth = a;
                in.diurnalDay = b;
                in.diurnalYear = c;
            } else {
                if (a < 0 || a > 59 || b < 0 || b > 59 || c < 0 || c > 23)
                    return Fail(ErrGeneratedWinds, Place(key, value));
                in.diurnalSecond = a;
                in.diurnalMinute = b;
                in.diurnalHour = c;
            }
            return Success;
        }
        if (key == "FOLIAR_MOISTURE_CONTENT") {
            // Written as a negated range so that a NaN, for which both comparisons are false, is
            // refused too.
            if (wantDouble(in.foliarMoisture, ErrFoliarMoisture) != Success ||
                !(in.foliarMoisture >= MinFoliarMoisture && in.foliarMoisture <= MaxFoliarMoisture))
                return Fail(ErrFoliarMoisture, Place(key, value));
            return Success;
        }
        if (key == "CROWN_FIRE_METHOD") {
            // The whole value must match apart from letter case; a note after the name makes it
            // unknown.
            std::string v = Lower(value);
            if (v == "finney")
                in.crownMethod = CrownFinney;
            else if (v == "scottreinhardt")
                in.crownMethod = CrownScottReinhardt;
            else
                return Fail(ErrCrownMethod, Place(key, value));
            return Success;
        }
        if (key == "SPREAD_DIRECTION_FROM_NORTH") {
            int degrees = 0;
            if (wantInt(degrees, ErrSpreadDirection) != Success || degrees < 0 || degrees > MaxAzimuth)
                return Fail(ErrSpreadDirection, Place(key, value));
            // Both fields are set together and only after the range check, so the flag never
            // stands beside a refused direction.
            in.spreadDirectionFromNorth = degrees;
            in.fixedSpreadDirection = true;
            return Success;
        }
        if (key == "NUMBER_PROCESSORS") {
            if (wantInt(in.processors, ErrProcessors) != Success || in.processors < 1 || in.processors > 1024)
                return Fail(ErrProcessors, Place(key, value));
            return Success;
        }
        if (key == "ANALYSIS_AREA_EAST" || key == "ANALYSIS_AREA_WEST" || key == "ANALYSIS_AREA_NORTH" ||
            key == "ANALYSIS_AREA_SOUTH") {
            double v;
            if (wantDouble(v, ErrAnalysisArea) != Success)
                return ErrAnalysisArea;
            // The conditional below yields the field itself, not a copy, so v is stored in the
            // side that the key names. One side alone is enough to set hasArea.
            in.hasArea = true;
            (key == "ANALYSIS_AREA_EAST"    ? in.areaEast
             : key == "ANALYSIS_AREA_WEST"  ? in.areaWest
             : key == "ANALYSIS_AREA_NORTH" ? in.areaNorth
                                            : in.areaSouth) = v;
            return Success;
        }
        // A slot of 0 is valid, hence the test against -1 by sign. The value is not looked at:
        // naming the output selects it.
        if (const int slot = OutputSlot(key); slot >= 0) {
            in.outputs[slot] = true;
            return Success;
        }
        // The other engines' keywords, USE_MEMORY_OUTPUTS and TEMP_STORAGE_PATH do not change a basic
        // run; a keyword no engine reads is named once the file is read.
        return Success;
    }

    int Run() {
        // The version is the file's first line as it stands, as the run import finds its kind: a line
        // before it, or blanks ahead of it, make a file of no kind.
        const size_t first = 0;
        // The empty test must come first, as the first line is indexed right after it. The detail
        // is left empty because the code's own text already names the line expected.
        if (lines.empty() || !text::IsVersionLine(lines[first], version))
            return Fail(ErrInputsVersion, "");
        next = first + 1;
        // Said whether or not the file then loads: a failure may come of a line named here.
        in.lineWarnings = keywords::SharedInputsWarnings(lines, first + 1);
        // Two blocks of one kind make two different runs, whichever were read: neither is.
        std::string blockKey;
        // In settingsOnly a repeated block does not end the reading. Otherwise the kind of block
        // chooses the code, and twice already holds the full detail.
        if (std::string twice = keywords::RepeatedBlock(lines, first + 1, file, blockKey);
            !twice.empty() && !settingsOnly)
            return Fail(blockKey == "FUEL_MOISTURES_DATA" ? ErrMoistureBlock
                        : blockKey == "RAWS"              ? ErrRawsBlock
                        : blockKey == "WEATHER_DATA"      ? ErrWeatherBlock
                        : blockKey == "WIND_DATA"         ? ErrWindBlock
                                                          : ErrKeywordValue,
                        twice);
        // True between the two output markers. Inside them a keyword that selects no output is
        // refused; outside them the same keyword passes without effect.
        bool inOutputs = false;
        while (next < lines.size()) {
            std::string line = Trim(lines[next++]);
            if (line.empty())
                continue;
            if (line[0] == '#') {
                // The whole trimmed line must equal a marker, in any letter case. A marker with
                // more text after it is an ordinary comment.
                std::string key = Upper(line);
                if (key == "#SPREAD_VECTORS")
                    in.spreadVectors = true;
                else if (key == "#MAX_SPOT_VECTORS")
                    in.maxSpotVectors = in.outputs[14] = true;
                else if (key == "#SELECTED QUENLOR OUTPUTS")
                    inOutputs = true;
                else if (key == "#END SELECTED QUENLOR OUTPUTS")
                    inOutputs = false;
                continue; // block markers and comments
            }
            std::string key, value;
            const bool keyed = text::KeywordLine(line, key, value);
            if (!keyed) {
                const std::string why = "Unexpected line " + std::to_string(next) + ": \"" + line + "\"";
                if (!settingsOnly)
                    return Fail(ErrKeywordValue, why);
                // Compares the trimmed line, so an entry of passOver must be trimmed as well to
                // match. ShortCountLine adds the count line when the stray line looks like one too
                // many for its block.
                if (std::find(passOver.begin(), passOver.end(), line) == passOver.end())
                    refusals.push_back({next - 1, ErrKeywordValue, why, ShortCountLine(next - 1)});
                continue;
            }
            // A misspelt output would otherwise be left out of the run without a word.
            if (inOutputs && OutputSlot(key) < 0)
                return Fail(ErrKeywordValue, "Line " + std::to_string(next) + ": \"" + line +
                                                 "\" names no output of the run.");
            keyIndex = next - 1;
            // Reset for each keyword, or a refusal would skip lines by the count of an earlier
            // block.
            blockCount = -1;
            if (int rc = Keyword(key, value); rc != Success) {
                if (!settingsOnly)
                    return rc;
                // Lists refused settings and refused counts. A bad data line sets refusedBlock,
                // and a block that ends early sets neither mark; both are left out here, and
                // ReadDataBlockLines is the function that tells of them.
                if (refusedBlock == None && refusedSetting != None)
                    refusals.push_back({refusedSetting, rc, {}, std::string::npos});
                if (keywords::IsDataBlock(key))
                    PassOverBlock(key);
                // Cleared after each refusal so that the next one is judged by its own marks
                // alone.
                refusedSetting = refusedBlock = None;
            }
        }
        // Tested only here because the dates, the stream and the daily blocks may come in any
        // order in the file.
        if (in.hasConditioning) {
            bool datesOk = in.startMonth >= 1 && in.startMonth <= 12 && in.startDay >= 1 &&
                           in.startDay <= 31 && in.startHhmm >= 0 && in.startHhmm <= 2400 &&
                           in.endMonth >= 1 && in.endMonth <= 12 && in.endDay >= 1 && in.endDay <= 31 &&
                           in.endHhmm >= 0 && in.endHhmm <= 2400;
            if (!datesOk)
                return Fail(ErrConditioningDates, "");
            if (!in.hasStream && !in.hasDaily)
                return Fail(ErrRawsBlock,
                            "A conditioning period needs a weather stream or daily weather data.");
            // Records of a stream carry their own wind, so wind lines are required only when daily
            // weather is the sole source.
            if (in.hasDaily && !in.hasStream && in.dailyWinds.empty())
                return Fail(ErrWindBlock, "A conditioning period with daily weather needs wind data.");
        }
        if (in.GriddedWinds() && (in.windSpeedGridFile.empty() || in.windDirectionGridFile.empty()))
            return Fail(in.windSpeedGridFile.empty() ? ErrWindSpeedGrid : ErrWindDirectionGrid,
                        "Gridded winds need both a speed and a direction file.");
        return Success;
    }
};

} // namespace

// The pointer leads into this Inputs and holds only while its moistures stay unchanged. Null means
// the model has neither a line of its own nor a usable default.
const MoistureLine* Inputs::MoistureFor(int model) const {
    for (const MoistureLine& m : moistures)
        if (m.model == model)
            return &m;
    return defaultMoisture.Usable() ? &defaultMoisture : nullptr;
}

// With folder "/runs/a", the name "fuels\my.fmd" becomes "/runs/a/fuels/my.fmd". An absolute name
// keeps its place, and with an empty folder the name comes back with only its slashes changed.
std::string ResolveInputPath(const std::string& folder, const std::string& name) {
    std::string p = name;
    std::replace(p.begin(), p.end(), '\\', '/');
    // Never the process's current folder: a file there of the same name must not stand in for the
    // one beside the inputs file.
    std::filesystem::path path(p);
    if (path.is_relative() && !folder.empty())
        return (std::filesystem::path(folder) / path).string();
    return p;
}

int ReadInputsFile(const std::string& path, Inputs& inputs, std::string& detail) {
    detail.clear();
    // Starts from defaults, so nothing of an earlier file stays behind, even when this one cannot
    // be opened.
    inputs = Inputs();
    std::string text;
    if (path.empty() || !text::ReadTextFile(path, text, &detail)) {
        return ErrInputsOpen;
    }
    inputs.folder = std::filesystem::path(path).parent_path().string();
    Parser parser{SplitLines(text), 0, inputs, detail, "Quenlor-Inputs-File-Version-1", path};
    return parser.Run();
}

// Same reading as ReadInputsFile for text already in memory. The caller gives the version line to
// expect, the folder for relative names and the name that refusals quote.
int ParseInputsText(const std::string& text, const std::string& folder, const char* versionLine,
                    Inputs& inputs, std::string& detail, const std::string& file) {
    detail.clear();
    inputs = Inputs();
    inputs.folder = folder;
    Parser parser{SplitLines(text), 0, inputs, detail, versionLine, file};
    return parser.Run();
}

bool ReadBurnPeriodLine(const std::string& line, int& month, int& day, int& startHhmm, int& endHhmm) {
    std::vector<int> v;
    // The four outputs are written only after all the checks, so a refused line leaves them as
    // they were.
    if (!text::SettingInts(Trim(line), 4, v) || v[0] < 1 || v[0] > 12 || v[1] < 1 || v[1] > 31 || v[2] < 0 ||
        v[2] > 2400 || v[3] < 0 || v[3] > 2400)
        return false;
    month = v[0];
    day = v[1];
    startHhmm = v[2];
    endHhmm = v[3];
    return true;
}

// Returns -1 for a blank or "#" line, 0 when the first word is no whole number, 1 when the factor
// is missing or does not read, 2 for a good line and 3 when words follow the factor.
int ScanAdjustLine(const std::string& line, int& model, double& factor) {
    const std::vector<std::string> words = Tokens(line);
    if (words.empty() || words[0][0] == '#')
        return -1;
    if (!ParseInt(words[0], model))
        return 0;
    if (words.size() < 2 || !ParseDouble(words[1], factor))
        return 1;
    return words.size() > 2 ? 3 : 2;
}

bool ReadAdjustText(const std::string& text, const std::string& file, std::map<int, double>& factors,
                    std::string& refusal) {
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t at = 0; at < lines.size(); ++at) {
        int model = 0;
        double factor = 0;
        const int read = ScanAdjustLine(lines[at], model, factor);
        if (read < 0)
            continue;
        // Only a scan result of 2 is taken, so "5 1.2 x" is refused. A factor of 0 is allowed.
        if (read != 2 || model < 1 || model > firescience::kMaxFuelModelNumber || factor < 0) {
            refusal = text::LinePlace(file, at) + ": \"" + Trim(lines[at]) + "\"";
            return false;
        }
        // A model given twice keeps its last factor. Factors stored before a refusal stay in the
        // map, so a caller must go by the result.
        factors[model] = factor;
    }
    return true;
}

// Gives one entry per data line, with an empty text for a line that reads. The walk finds the
// lines, and a second parser judges each by itself, so a day given twice is not noticed here.
std::vector<DataBlockLine> ReadDataBlockLines(const std::vector<std::string>& lines, size_t countLine,
                                              const std::string& key, int count) {
    std::vector<DataBlockLine> block;
    Inputs scratch;
    std::string detail;
    Parser walk{lines, countLine + 1, scratch, detail, "", ""};
    const bool daily = key == "WEATHER_DATA" || key == "WIND_DATA";
    // A daily block has no upper bound on k and ends at the first line that does not begin as a
    // number does; the others end at count.
    for (int k = 0; daily || k < count; ++k) {
        std::string line;
        if (!(daily ? walk.NextNumericLine(line) : walk.NextDataLine(line))) {
            if (!daily)
                block.push_back({countLine, "The block ends after " + std::to_string(k) + " of " +
                                                std::to_string(count) + " lines."});
            break;
        }
        // Each line by the block's own reader, alone, so that every line that does not read is told.
        Inputs one;
        std::string why;
        Parser check{{line}, 0, one, why, "", ""};
        int rc = Success;
        if (key == "FUEL_MOISTURES_DATA")
            rc = check.MoistureBlock(1);
        else if (key == "RAWS")
            rc = check.RawsBlock(1);
        else if (key == "WEATHER_DATA")
            rc = check.WeatherBlock();
        else if (key == "WIND_DATA")
            rc = check.WindBlock();
        else if (int m, d, s, e; !ReadBurnPeriodLine(line, m, d, s, e)) {
            rc = ErrKeywordValue;
            why = "\"" + line + "\" is not a burn period.";
        }
        // The index comes from the walk, because the checking parser knows only its single line. A
        // refusal without a detail falls back to the line itself, so an empty text still means the
        // line reads.
        block.push_back({walk.next - 1, rc == Success ? std::string() : why.empty() ? line : why});
    }
    return block;
}

std::vector<RefusedSetting> RefusedSettings(std::vector<std::string> lines, const std::string& versionLine,
                                            const std::vector<std::string>& passOver) {
    Inputs scratch;
    std::string detail;
    Parser parser{std::move(lines), 0, scratch, detail, versionLine.c_str(), ""};
    parser.settingsOnly = true;
    parser.passOver = passOver;
    // The result code and the detail are dropped; the caller gets the list alone. Versionline's
    // text is only pointed to, which holds because it outlives this call.
    parser.Run();
    return parser.refusals;
}

std::vector<std::string> SplitInputLines(const std::string& text) {
    // Uses the parser's own splitting, so indices into these lines agree with those the parser
    // reports.
    return SplitLines(text);
}

} // namespace quenlor
