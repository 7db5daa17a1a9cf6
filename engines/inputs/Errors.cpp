/*
 * Maps the engine's result codes to fixed English sentences through one switch. The texts are
 * string literals, so the pointer stays valid for the whole program and nobody frees it. They name
 * no file, line or value; the inputs reader puts those in a separate detail string.
 */
#include "engines/inputs/Errors.h"

namespace quenlor {

const char* ErrorText(int code) {
    switch (code) {
    // Success is 1, not 0, so a result is tested against Success; a plain zero falls through to
    // the default text.
    case Success:
        return "No error.";
    case ErrNoLandscape:
        return "No landscape file has been loaded.";
    case ErrLandscapeRead:
        return "The landscape file cannot be read.";
    case ErrInputsOpen:
        return "The inputs file cannot be opened.";
    case ErrInputsVersion:
        return "The inputs file does not start with Quenlor-Inputs-File-Version-1.";
    case ErrMoistureBlock:
        return "Error in the FUEL_MOISTURES_DATA block of the inputs file.";
    // The inputs reader returns this for numbers that read well but lie out of bounds, such as an
    // m1 of 0 or 301; a line that does not read gets ErrMoistureBlock.
    case ErrMoistureValue:
        return "A fuel moisture in the inputs file is out of range.";
    case ErrMissingMoisture:
        return "A fuel model in the landscape has no fuel moisture line and there is no default (model 0) "
               "line.";
    case ErrCustomFuelsFile:
        return "The custom fuels file cannot be read.";
    case ErrUndefinedFuel:
        return "A fuel model in the landscape is neither a standard fuel model nor defined in the custom "
               "fuels "
               "file.";
    case ErrConditioningDates:
        return "The conditioning period start or end is invalid.";
    case ErrRawsBlock:
        return "Error in the weather stream (RAWS) block of the inputs file.";
    case ErrRawsCoverage:
        return "The weather data do not cover the conditioning period.";
    case ErrWeatherBlock:
        return "Error in the WEATHER_DATA block of the inputs file.";
    case ErrWindBlock:
        return "Error in the WIND_DATA block of the inputs file.";
    case ErrWindSpeed:
        return "The wind speed in the inputs file is invalid.";
    case ErrWindDirection:
        return "The wind direction in the inputs file is invalid.";
    case ErrWindSpeedUnits:
        return "The wind speed units in the inputs file are invalid.";
    // The inputs reader also returns this when gridded winds are asked for and no speed file is
    // named.
    case ErrWindSpeedGrid:
        return "The gridded wind speed file cannot be read.";
    case ErrWindDirectionGrid:
        return "The gridded wind direction file cannot be read.";
    case ErrWindGridsMismatch:
        return "The gridded wind speed and direction files differ in size or do not overlap the landscape.";
    case ErrGeneratedWinds:
        return "The gridded winds cannot be generated.";
    case ErrFoliarMoisture:
        return "The foliar moisture content in the inputs file is invalid.";
    case ErrCrownMethod:
        return "Unknown CROWN_FIRE_METHOD in the inputs file (expected Finney or ScottReinhardt).";
    case ErrSpreadDirection:
        return "The SPREAD_DIRECTION_FROM_NORTH value in the inputs file is invalid.";
    case ErrProcessors:
        return "The NUMBER_PROCESSORS value in the inputs file is invalid.";
    case ErrAnalysisArea:
        return "The analysis area is invalid or lies outside the landscape.";
    // The inputs reader also uses this code for a line without a colon and for an unknown name
    // among the selected outputs.
    case ErrKeywordValue:
        return "A keyword in the inputs file has an invalid value.";
    case ErrNoInputs:
        return "No inputs file has been loaded.";
    case ErrCancelled:
        return "The run was cancelled.";
    case ErrOutOfMemory:
        return "Not enough memory for the run.";
    case ErrBadSlot:
        return "Invalid output layer number.";
    case ErrResample:
        return "The landscape cannot be resampled.";
    case ErrInternal:
        return "Internal error in the fire behaviour engine.";
    case ErrBusy:
        return "The engine is already running.";
    // Taken by 0, negative numbers and numbers above 35, so the result is never null.
    default:
        return "Unknown fire behaviour engine error.";
    }
}

} // namespace quenlor
