/*
 * Maps the engine's integer result codes to fixed English sentences through a single stateless
 * switch, so a code can be put into words without any data from the run that produced it.
 */
#include "engines/trevasse/Errors.h"

#include "engines/trevasse/MttInputs.h"

namespace trevasse {

// Texts spelled out here are string literals, which last as long as the program: a caller may keep
// the pointer but must not free it or write through it. No state is touched, so concurrent calls
// need no lock.
const char* ErrorText(int code) {
    switch (code) {
    // This text speaks only of loading the landscape, so returning the code for another kind of
    // failure would mislead the user.
    case Failed:
        return "The landscape file could not be loaded.";
    case Success:
        return "Success.";
    case ErrNoLandscape:
        return "No landscape file has been loaded for the minimum travel time run.";
    case ErrLandscapeRead:
        return "The landscape file cannot be read.";
    case ErrInputsOpen:
        return "The minimum travel time inputs file cannot be opened.";
    case ErrInputsValue:
        return "The minimum travel time inputs file holds a value that is missing or out of range.";
    case ErrQuenlorInputs:
        return "The fire behaviour inputs in the inputs file were refused.";
    case ErrQuenlorLaunch:
        return "The fire behaviour calculation for the minimum travel time run failed.";
    case ErrResolution:
        return "The landscape cannot be resampled to the minimum travel time resolution.";
    case ErrNoInputs:
        return "No inputs file has been loaded for the minimum travel time run.";
    case ErrIgnitionFile:
        return "The ignition file cannot be read.";
    case ErrIgnitionOutside:
        return "The ignitions lie outside the analysis area.";
    case ErrIgnitionNotBurnable:
        return "No ignition lies on burnable fuel outside the barriers.";
    case ErrBarrierFile:
        return "The barrier file cannot be read.";
    case ErrNoQuenlor:
        return "No fire behaviour engine has been given to the quick run.";
    case ErrQuenlorNotLaunched:
        // The two adjacent literals join into one string; the space ending the first keeps "the"
        // and "spread" apart.
        return "The fire behaviour engine of the quick run has no spread grids; launch it with the "
               "spread direction and ellipse outputs selected.";
    case ErrNoIgnitionPoint:
        return "The quick run has no accepted ignition point.";
    case ErrIdealLandscape:
        return "The ideal landscape file cannot be read.";
    case ErrIdealLaunch:
        return "The fire behaviour calculation on the ideal landscape failed.";
    case ErrTreatIgnition:
        return "The treatment ignition file is missing.";
    case ErrAnalysisArea:
        return "The analysis area is invalid or does not overlap the landscape.";
    case ErrBusy:
        return "The minimum travel time engine is already running.";
    case ErrOutOfMemory:
        return "There is not enough memory for the minimum travel time run.";
    case ErrInternal:
        return "The minimum travel time engine met an internal error.";
    case ErrSimTimeNotWhole:
        // The wording comes from a named constant, so editing that constant changes this message
        // too.
        return WholeMinutesText;
    case ErrCancelled:
        return "The minimum travel time run was cancelled.";
    // The parameter is a plain int, so values without a case can arrive and end here. A newly
    // added code also gets this text until it has its own case.
    default:
        return "Unknown minimum travel time engine error.";
    }
}

} // namespace trevasse
