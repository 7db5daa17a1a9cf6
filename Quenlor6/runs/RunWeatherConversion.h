#pragma once
// The conversion of a run's daily weather and wind files to a weather stream, for the project
// reader of older projects, the import of runs and the conversion command.

#include <string>

class CRun;

// The number of hourly records written to outputPath, 0 on failure (the output then stays as it
// was). With a run, its conditioning start and end move to the stream's year.
int ConvertRunWeatherFiles(const std::string& weatherPath, const std::string& windPath,
                           const std::string& outputPath, CRun* run = nullptr);
