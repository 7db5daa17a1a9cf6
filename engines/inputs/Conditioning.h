// Weather of the conditioning period, hour by hour, for the dead-fuel moisture model.
#pragma once

#include "engines/firescience/DeadFuelMoisture.h"
#include "engines/inputs/Dates.h"
#include "engines/inputs/Inputs.h"

#include <atomic>
#include <string>
#include <vector>

namespace quenlor {

struct ConditioningStep {
    firescience::WeatherHour weather;
    double hours = 1.0;
};

struct ConditioningWeather {
    std::vector<ConditioningStep> steps;
    double stationElevationFt = 0;
    // Time and sky at the end of the period, for the solar radiation output.
    int endYear = 2000, endMonth = 1, endDay = 1;
    double endHour = 12;
    double endCloudPercent = 0;
};

// Builds the hourly steps from the stream (or the daily files); Success or an error code, and
// ErrCancelled soon after cancel (when given) turns true.
int BuildConditioningWeather(const Inputs& inputs, ConditioningWeather& out, std::string& detail,
                             const std::atomic<bool>* cancel = nullptr);

} // namespace quenlor
