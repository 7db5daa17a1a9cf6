// Result codes of the engine and their texts.
#pragma once

namespace trevasse {

enum ErrorCode {
    Failed = 0, // SetLandscapeFile's failure
    Success = 1,
    ErrNoLandscape = 2,
    ErrLandscapeRead = 3,
    ErrInputsOpen = 4,
    ErrInputsValue = 5,
    ErrQuenlorInputs = 6,
    ErrQuenlorLaunch = 7,
    ErrResolution = 8,
    ErrNoInputs = 9,
    ErrIgnitionFile = 10,
    ErrIgnitionOutside = 11,
    ErrIgnitionNotBurnable = 12,
    ErrBarrierFile = 13,
    ErrNoQuenlor = 14,
    ErrQuenlorNotLaunched = 15,
    ErrNoIgnitionPoint = 16,
    ErrIdealLandscape = 17,
    ErrIdealLaunch = 18,
    ErrTreatIgnition = 19,
    ErrAnalysisArea = 20,
    ErrBusy = 21,
    ErrOutOfMemory = 22,
    ErrInternal = 23,
    ErrSimTimeNotWhole = 24,
    ErrCancelled = 40,
};

// Fixed text of a code; an unknown code gets a generic text.
const char* ErrorText(int code);

} // namespace trevasse
