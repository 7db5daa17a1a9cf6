// The weather a launch grows under: atmosphere grids, conditioning weather, winds, the hour in force.
#include "engines/vantrel/Growth.h"

#include "engines/firescience/RegularInput.h"
#include "engines/firescience/Units.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/KeywordText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrel {

using quenlor::CivilFromMinute;
using quenlor::MinuteOf;

// Fills atm with speed and direction grids, timed in minutes from the start and sorted. Without an
// atmosphere file it succeeds and adds nothing.
int Growth::ReadAtmosphere() {
    if (!settings.atmFile.empty()) {
        SetPhase("Loading atmosphere grids");
        const std::string atmPath = quenlor::ResolveInputPath(inputs.folder, settings.atmFile);
        std::string atmText, why;
        if (!quenlor::text::ReadTextFile(atmPath, atmText, &why))
            return Fail(ErrAtmFile, why);
        // Grid names resolve against the .atm file's folder; the working directory is never changed.
        const std::string atmFolder = std::filesystem::path(atmPath).parent_path().string();
        int y0, m0, d0, h0;
        CivilFromMinute(startAbsMinute, y0, m0, d0, h0);
        for (const std::string& l : quenlor::text::SplitLines(atmText)) {
            std::istringstream p(l);
            std::string w;
            p >> w;
            if (w == "METRIC" || w == "ENGLISH") {
                // One flag serves the whole file, so the last unit line counts.
                atmMetric = w == "METRIC";
                continue;
            }
            int m, d, h;
            std::istringstream q(l);
            // Lines that do not begin with three integers, such as headings and blanks, are passed
            // over.
            if (!(q >> m >> d >> h))
                continue;
            std::string rest;
            std::getline(q, rest);
            std::vector<std::string> names;
            // Names are split at spaces, and quotes keep a name with spaces whole: "my speed.asc"
            // dir.asc gives two names. An unclosed quote runs to the end of the line.
            for (size_t i = 0; i < rest.size();) {
                while (i < rest.size() && rest[i] == ' ')
                    ++i;
                if (i >= rest.size())
                    break;
                size_t j;
                if (rest[i] == '"') {
                    j = rest.find('"', i + 1);
                    names.push_back(rest.substr(i + 1, (j == std::string::npos ? rest.size() : j) - i - 1));
                    i = j == std::string::npos ? rest.size() : j + 1;
                } else {
                    j = rest.find(' ', i);
                    names.push_back(rest.substr(i, (j == std::string::npos ? rest.size() : j) - i));
                    i = j == std::string::npos ? rest.size() : j;
                }
            }
            // The first name is the speed grid and the second the direction grid; further names
            // are checked below but not read.
            if (names.size() < 2)
                continue;
            for (const std::string& n : names) {
                std::filesystem::path np(n);
                if (n.find("..") != std::string::npos && np.is_relative())
                    return Fail(ErrAtmFile, n);
            }
            AtmRow row;
            // Rows carry no year. A date more than 183 days before the start is taken as next
            // year's: with a start on 30 December, 1 January moves on a year while 29 December
            // stays just before the start.
            double t = MinuteOf(y0, m, d, h);
            if (t < startAbsMinute - 366.0 * 1440 / 2)
                t = MinuteOf(y0 + 1, m, d, h);
            row.minute = t - startAbsMinute;
            std::string e1 = quenlor::ReadWindGrid(quenlor::ResolveInputPath(atmFolder, names[0]), row.speed);
            std::string e2 =
                quenlor::ReadWindGrid(quenlor::ResolveInputPath(atmFolder, names[1]), row.direction);
            if (!e1.empty() || !e2.empty())
                return Fail(ErrAtmFile, e1.empty() ? e2 : e1);
            atm.push_back(std::move(row));
        }
        if (atm.empty())
            return Fail(ErrAtmFile, atmPath + ": no grid rows");
        // Rows of the same minute keep their file order, and BeginHour then takes the later one.
        std::stable_sort(atm.begin(), atm.end(),
                         [](const AtmRow& a, const AtmRow& b) { return a.minute < b.minute; });
    }
    return Success;
}

// Prepares the conditioning steps, the wind records in minutes from the start, and the minute at
// which conditioning begins. startAbsMinute must be set before.
int Growth::ReadWeather() {
    SetPhase("Conditioning fuel moistures");
    {
        std::string detail;
        if (int rc = quenlor::BuildConditioningWeather(inputs, weather, detail, &cancelRequested);
            rc != Success)
            return Fail(rc, detail);
    }
    int fy, fm, fd, fh;
    if (inputs.hasStream) {
        for (const auto& r : inputs.raws)
            if (r.month >= 1 && r.year > 0) {
                // Metric speeds are turned into mi/h and then divided by 1.15: 18.5 km/h becomes
                // about 11.5 and then 10.0.
                double s = inputs.rawsMetric ? r.windSpeed / fs::kKmPerHPerMiPerH / 1.15 : r.windSpeed;
                winds.push_back(
                    {MinuteOf(r.year, r.month, r.day, r.hhmm) - startAbsMinute, s, r.windDirection});
            }
    } else {
        int year = 2001, lastMonth = 0;
        for (const auto& w : inputs.dailyWinds) {
            // A month lower than the one before means a new year: 11, 12, 1 become 2001, 2001,
            // 2002. lastMonth starts at 0 so the first record cannot trigger this.
            if (w.month < lastMonth)
                ++year;
            lastMonth = w.month;
            double s = inputs.windMetric ? w.speed / fs::kKmPerHPerMiPerH / 1.15 : w.speed;
            winds.push_back({MinuteOf(year, w.month, w.day, w.hhmm) - startAbsMinute, s, w.direction});
        }
    }
    {
        CivilFromMinute(startAbsMinute, fy, fm, fd, fh);
        firstStep = MinuteOf(fy, inputs.startMonth, inputs.startDay, inputs.startHhmm);
        // Conditioning must not begin after the start. For a start on 5 January 2002, 28 December
        // is first placed in 2002 and then moved back to 2001.
        if (firstStep > startAbsMinute)
            firstStep = MinuteOf(fy - 1, inputs.startMonth, inputs.startDay, inputs.startHhmm);
    }
    return Success;
}

// Takes each weather step whose end has been reached and stores one sun position for it. The clock
// only runs forward, so calls must come with rising minutes. From clock 60 a one-hour step is
// taken at minute 120 but not at 119.
void Growth::ConditionTo(double minute) {
    while (nextStep < weather.steps.size() &&
           stepClock + weather.steps[nextStep].hours * 60 <= minute + 1e-6) {
        const fs::WeatherHour& w = weather.steps[nextStep].weather;
        sun.push_back(fs::ComputeSunPosition(fs::DayOfYear(w.year, w.month, w.day), w.hour,
                                             static_cast<double>(landscape.latitude)));
        stepClock += weather.steps[nextStep++].hours * 60;
    }
}

// Sets the wind, atmosphere grid and terrain wind for the hour. ConditionTo runs first because the
// sky chosen below depends on nextStep.
int Growth::BeginHour(double minute) {
    ConditionTo(minute);
    // Wind in force: the last record at or before the minute.
    hourSpeed = hourFrom = 0;
    // Starting at 0 lets the first record serve minutes before it. With records at 0, 60 and 180,
    // minute 120 uses the one at 60, provided they are in time order.
    size_t wi = 0;
    for (size_t k = 0; k < winds.size(); ++k)
        if (winds[k].minute <= minute + 1e-6)
            wi = k;
    if (!winds.empty()) {
        hourSpeed = winds[wi].speed20ftMiPerH;
        hourFrom = winds[wi].fromDeg;
    }
    hourGrid = nullptr;
    // The second condition accepts the earliest row even if it lies ahead, so hourGrid is null
    // only when there are no rows.
    for (const AtmRow& a : atm)
        if (a.minute <= minute + 1e-6 || !hourGrid)
            hourGrid = &a;
    hourTerrainWind = nullptr;
    if (windModel) {
        // The sky of the hour for slope flows: the conditioning weather in force.
        const fs::WeatherHour sky = weather.steps.empty()
                                        ? fs::WeatherHour()
                                        : weather.steps[std::min(nextStep, weather.steps.size() - 1)].weather;
        if (int rc = engine.TerrainWindFor(minute, hourSpeed, hourFrom, sky, hourTerrainWind); rc != Success)
            return rc;
    }
    // Counted last, so a failed wind solve leaves the hour number as it was.
    ++hour;
    return static_cast<int>(Success);
}

} // namespace vantrel
