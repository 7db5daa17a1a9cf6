// Landscapes, weather streams, ignitions and inputs files for the fire-growth engine's tests and
// benchmark.
#pragma once

#include "tests/engines/trevasse/Fixtures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vantreltest {

using quenlortest::TestLandscape;
using quenlortest::WriteText;
using trevassetest::WriteShapes;

struct RunSpec {
    double timeStep = 60, distanceRes = 30, perimeterRes = 60;
    double spotProbability = 0, minSpotDistance = 0;
    int spotDelay = 0;
    bool acceleration = false, fillBarriers = false;
    // Burn periods: month, day, start hour, end hour.
    std::vector<std::array<int, 4>> periods = {{12, 11, 10, 12}};
    double windSpeed = 10, windDirection = 270; // mi/h at 20 ft, degrees from
    double temperature = 70, humidity = 30;
    int streamDays = 12; // hourly records from 1 December
    int processors = 4;
    std::vector<std::string> streamLines; // the stream's records in place of the constant weather
    std::string ignition, barrier, extra;
};

// Constant hourly weather from 1 December; with a landscape near the pole (no sun in December) the
// dead-fuel moistures settle at the equilibrium of that weather and stay there.
inline std::string InputsText(const RunSpec& s) {
    char line[256];
    std::string t = "Vantrel-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90 10\n\n";
    std::snprintf(line, sizeof line,
                  "VANTREL_TIMESTEP: %.0f\nVANTREL_DISTANCE_RES: %.0f\nVANTREL_PERIMETER_RES: %.0f\n"
                  "VANTREL_SPOT_GRID_RESOLUTION: 30\nVANTREL_SPOT_PROBABILITY: %.3f\n"
                  "VANTREL_SPOT_IGNITION_DELAY: %d\nVANTREL_MINIMUM_SPOT_DISTANCE: %.0f\n"
                  "VANTREL_ACCELERATION_ON: %d\nVANTREL_FILL_BARRIERS: %d\n",
                  s.timeStep, s.distanceRes, s.perimeterRes, s.spotProbability, s.spotDelay,
                  s.minSpotDistance, s.acceleration ? 1 : 0, s.fillBarriers ? 1 : 0);
    t += line;
    t += "VANTREL_BURN_PERIODS: " + std::to_string(s.periods.size()) + "\n";
    for (const auto& p : s.periods) {
        std::snprintf(line, sizeof line, "%d %d %d %d\n", p[0], p[1], p[2] * 100, p[3] * 100 - 41);
        t += line;
    }
    const auto& f = s.periods.front();
    const auto& l = s.periods.back();
    std::snprintf(line, sizeof line, "VANTREL_START_TIME: %d %d %d\nVANTREL_END_TIME: %d %d %d\n", f[0], f[1],
                  f[2] * 100, l[0], l[1], l[3] * 100 - 41);
    t += line;
    t += "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: " +
         std::to_string(s.processors) + "\n";
    t += "VANTREL_IGNITION_FILE: " + s.ignition + "\n";
    if (!s.barrier.empty())
        t += "VANTREL_BARRIER_FILE: " + s.barrier + "\n";
    if (!s.streamLines.empty()) {
        t += "RAWS_ELEVATION: 0\nRAWS_UNITS: English\nRAWS: " + std::to_string(s.streamLines.size()) + "\n";
        for (const std::string& record : s.streamLines)
            t += record + "\n";
        return t + s.extra;
    }
    t += "RAWS_ELEVATION: 0\nRAWS_UNITS: English\nRAWS: " + std::to_string(s.streamDays * 24) + "\n";
    for (int d = 0; d < s.streamDays; ++d)
        for (int h = 0; h < 24; ++h) {
            std::snprintf(line, sizeof line, "2020 12 %d %02d00 %.0f %.0f 0.00 %.0f %.0f 0 \n", d + 1, h,
                          s.temperature, s.humidity, s.windSpeed, s.windDirection);
            t += line;
        }
    return t + s.extra;
}

// A flat landscape of one fuel model, 0 m high, at latitude 89.
inline TestLandscape FlatLandscape(int rows, int cols, int fuel, double cellSize = 30) {
    TestLandscape land(rows, cols);
    land.latitude = 89;
    land.cellSize = cellSize;
    land.Fill(3, fuel);
    return land;
}

} // namespace vantreltest
