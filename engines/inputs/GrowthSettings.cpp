#include "engines/inputs/GrowthSettings.h"

#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"

#include <functional>

namespace quenlor {

GrowthRead ReadGrowthSettings(std::vector<std::string>& lines, const std::string& path, GrowthSettings& s,
                              std::vector<GrowthRead>* every) {
    GrowthRead read;
    const auto refuse = [&](GrowthRefusal why, size_t index, const std::string& detail) {
        read.refusal = why;
        read.line = index;
        read.detail = detail;
        return read;
    };
    // A value refused at its line: the end of the reading, or, with every one asked for, one more.
    const auto stops = [&](GrowthRefusal why, size_t index, const std::string& detail) {
        if (!every) {
            refuse(why, index, detail);
            return true;
        }
        every->push_back({why, detail, index});
        return false;
    };
    // A setting given again takes the place of the first, as in the shared reader; each value is
    // judged where it stands.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = text::Trim(lines[i]);
        std::string key, value;
        if (!text::KeywordLine(line, key, value))
            continue;
        const std::string place = text::ValuePlace(path, i, key, value);
        const auto number = [&](double& out, const std::function<bool(double)>& fits) {
            double x;
            if (!text::SettingDouble(value, x) || !fits(x))
                return false;
            out = x;
            return true;
        };
        // A whole number is written whole: 30.5 is never cut to 30.
        const auto whole = [&](int& out) {
            int w;
            if (!text::SettingInt(value, w))
                return false;
            out = w;
            return true;
        };
        const auto any = [](double) { return true; };
        const auto within = [](int minimum, int maximum) {
            return [minimum, maximum](double x) { return x >= minimum && x <= maximum; };
        };
        const auto atLeast = [](int minimum) { return [minimum](double x) { return x >= minimum; }; };
        bool ok = true;
        int flag = 0;
        if (key == "VANTREL_TIMESTEP") {
            if (!number(s.timeStep, any)) {
                if (stops(GrowthRefusal::Value, i, place))
                    return read;
                continue;
            }
            if (!(s.timeStep > 0)) {
                if (stops(GrowthRefusal::TimeStep, i, place))
                    return read;
                continue;
            }
            ok = within(MinGrowthTimeStep, MaxGrowthTimeStep)(s.timeStep);
        } else if (key == "VANTREL_DISTANCE_RES")
            ok = number(s.distanceRes, within(MinGrowthResolution, MaxGrowthResolution));
        else if (key == "VANTREL_PERIMETER_RES")
            ok = number(s.perimeterRes, within(MinGrowthResolution, MaxGrowthResolution));
        else if (key == "VANTREL_SPOT_GRID_RESOLUTION")
            ok = number(s.spotGridRes, atLeast(MinSpotGridResolution));
        else if (key == "VANTREL_SPOT_PROBABILITY")
            ok = number(s.spotProbability, [](double x) { return x >= 0 && x <= 1; });
        else if (key == "VANTREL_SPOT_IGNITION_DELAY")
            ok = whole(s.spotDelay) && s.spotDelay >= MinGrowthSpotDelay && s.spotDelay <= MaxGrowthSpotDelay;
        else if (key == "VANTREL_MINIMUM_SPOT_DISTANCE")
            ok = number(s.minSpotDistance, atLeast(MinGrowthSpotDistance));
        else if (key == "VANTREL_ACCELERATION_ON") {
            ok = whole(flag);
            s.acceleration = flag != 0;
        } else if (key == "VANTREL_FILL_BARRIERS") {
            ok = whole(flag);
            s.fillBarriers = flag != 0;
        } else if (key == "VANTREL_BURN_PERIODS") {
            // A count is whole: 1.5 would leave a period line to be taken for something else.
            int n = 0;
            if (!text::SettingInt(value, n) || n < 0) {
                if (stops(GrowthRefusal::Value, i, place))
                    return read;
                // The lines it counts are no lines of their own: passed over up to the next setting.
                while (i + 1 < lines.size() && lines[i + 1].find(':') == std::string::npos &&
                       (text::Trim(lines[i + 1]).empty() || text::BeginsLikeNumber(text::Trim(lines[i + 1]))))
                    lines[++i].clear();
                continue;
            }
            s.periods.clear();
            for (int k = 0; k < n; ++k) {
                size_t j = i + 1;
                while (j < lines.size() && text::Trim(lines[j]).empty())
                    ++j;
                // With every refused value asked for, its caller names a period line itself; the block's
                // lines are passed over all the same, so that only a line beyond its count is one
                // without a colon.
                if (j >= lines.size() && every)
                    break;
                if (j >= lines.size())
                    return refuse(GrowthRefusal::BurnPeriod, std::string::npos,
                                  "Expected " + std::to_string(n) + " burn periods.");
                GrowthSettings::PeriodLine bp{};
                const bool period = ReadBurnPeriodLine(lines[j], bp.month, bp.day, bp.startHhmm, bp.endHhmm);
                if (!period && every && lines[j].find(':') != std::string::npos)
                    break; // a count beyond the block's lines: the setting below it is read as such
                if (!period && every) {
                    lines[j].clear();
                    i = j;
                    continue;
                }
                if (!period)
                    return refuse(GrowthRefusal::BurnPeriod, j,
                                  text::LinePlace(path, j) + ": \"" + text::Trim(lines[j]) + "\"");
                s.periods.push_back(bp);
                lines[j].clear();
                i = j;
            }
        } else if (key == "VANTREL_START_TIME" || key == "VANTREL_END_TIME") {
            // "month day hhmm", each number whole.
            std::vector<int> t;
            if (!text::SettingInts(value, 3, t) || t[0] < 1 || t[0] > 12 || t[1] < 1 || t[1] > 31 ||
                t[2] < 0 || t[2] > 2400) {
                if (stops(GrowthRefusal::Value, i, place))
                    return read;
                continue;
            }
            const bool start = key == "VANTREL_START_TIME";
            (start ? s.sawStart : s.sawEnd) = true;
            (start ? s.startMonth : s.endMonth) = t[0];
            (start ? s.startDay : s.endDay) = t[1];
            (start ? s.startHhmm : s.endHhmm) = t[2];
        } else if (key == "VANTREL_IGNITION_FILE")
            s.ignitionFile = value;
        else if (key == "VANTREL_BARRIER_FILE")
            s.barrierFile = value;
        else if (key == "ROS_ADJUST_FILE")
            s.rosAdjustFile = value;
        else if (key == "VANTREL_ATM_FILE")
            s.atmFile = value;
        else if (key == "VANTREL_SPOTTING_SEED")
            ok = whole(s.seed);
        if (!ok) {
            if (stops(GrowthRefusal::Value, i, place))
                return read;
            continue;
        }
        if (key == "VANTREL_TIMESTEP")
            read.line = i; // kept until the end: the file has its time step
    }
    if (read.line == std::string::npos)
        return refuse(GrowthRefusal::NoTimeStep, std::string::npos, path + " has no VANTREL_TIMESTEP line.");
    read.line = std::string::npos;
    if (s.periods.empty())
        return refuse(GrowthRefusal::NoBurnPeriods, std::string::npos, "");
    // The run's start and end are not guessed.
    if (!s.sawStart)
        return refuse(GrowthRefusal::NoStart, std::string::npos, path + " has no VANTREL_START_TIME line.");
    if (!s.sawEnd)
        return refuse(GrowthRefusal::NoEnd, std::string::npos, path + " has no VANTREL_END_TIME line.");
    return read;
}

} // namespace quenlor
