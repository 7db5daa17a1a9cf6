// Result codes of the engine and their texts.
#pragma once

namespace quenlor {

enum ErrorCode {
    Success = 1,
    ErrNoLandscape = 2,
    ErrLandscapeRead = 3,
    ErrInputsOpen = 4,
    ErrInputsVersion = 5,
    ErrMoistureBlock = 6,
    ErrMoistureValue = 7,
    ErrMissingMoisture = 8,
    ErrCustomFuelsFile = 9,
    ErrUndefinedFuel = 10,
    ErrConditioningDates = 11,
    ErrRawsBlock = 12,
    ErrRawsCoverage = 13,
    ErrWeatherBlock = 14,
    ErrWindBlock = 15,
    ErrWindSpeed = 16,
    ErrWindDirection = 17,
    ErrWindSpeedUnits = 18,
    ErrWindSpeedGrid = 19,
    ErrWindDirectionGrid = 20,
    ErrWindGridsMismatch = 21,
    ErrGeneratedWinds = 22,
    ErrFoliarMoisture = 23,
    ErrCrownMethod = 24,
    ErrSpreadDirection = 25,
    ErrProcessors = 26,
    ErrAnalysisArea = 27,
    ErrKeywordValue = 28,
    ErrNoInputs = 29,
    ErrCancelled = 30,
    ErrOutOfMemory = 31,
    ErrBadSlot = 32,
    ErrResample = 33,
    ErrInternal = 34,
    ErrBusy = 35,
};

// Fixed text of a code; an unknown code gets a generic text.
const char* ErrorText(int code);

} // namespace quenlor
