/*
 * Passes a run's daily weather and wind files to the weather-stream converter with the current
 * local year, letting it adjust the run's conditioning dates.
 */
#include "Quenlor6/runs/RunWeatherConversion.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/weather/WtrWndConversion.h"

int ConvertRunWeatherFiles(const std::string& weatherPath, const std::string& windPath,
                           const std::string& outputPath, CRun* run) {
    // Without a run both date pointers are null, so there are no conditioning dates to move.
    return ConvertWtrWndToWxs(weatherPath, windPath, outputPath, CurrentLocalYear(),
                              run ? &run->inputs.conditioningStart : nullptr,
                              run ? &run->inputs.conditioningEnd : nullptr);
}
