// The engine's face: error texts, progress and the guarded launch.
#include "engines/vantrel/Engine.h"

#include "engines/inputs/Errors.h"
#include "engines/vantrel/Growth.h"

#include <cstdio>
#include <new>

#include <sys/mman.h>

namespace vantrel {

using quenlor::CivilFromMinute;

// Guards a launch and answers callers asking about it. Launch admits one run at a time, lets
// RunLaunch grow the fires, turns exceptions into error codes, and settles the outputs before it
// clears the running flag. The progress getters read atomics, or text under a mutex, that the
// growth updates meanwhile. The page functions supply BlockList's storage, and their failure
// reaches Launch as an exception.
void* TakePages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    // mmap reports failure with MAP_FAILED, not null, so a null test would miss it. During a
    // launch the exception ends as ErrOutOfMemory.
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

// The size must be the one given to TakePages, since munmap releases just the range it is told.
void GivePages(void* p, size_t bytes) {
    munmap(p, bytes);
}

// Codes without a case here go to the shared reader's texts, so a new engine code needs its own
// case.
const char* ErrorText(int code) {
    switch (code) {
    case Success:
        return "Vantrel completed successfully.";
    // The shared reader's words name the basic file's first line; this runner reads its own.
    case quenlor::ErrInputsVersion:
        return "The inputs file does not start with Vantrel-Inputs-File-Version-1.";
    case ErrTimeStep:
        return "VANTREL_TIMESTEP must be greater than 0 minutes.";
    case ErrNoBurnPeriods:
        return "The Vantrel inputs file has no burn periods.";
    case ErrEndBeforeStart:
        return "VANTREL_END_TIME is not after VANTREL_START_TIME.";
    case ErrBurnPeriodLine:
        return "Invalid burn period line in the Vantrel inputs file.";
    case ErrVantrelValue:
        return "Invalid Vantrel setting in the inputs file.";
    case ErrIgnitionFile:
        return "Cannot read the Vantrel ignition file.";
    case ErrBarrierFile:
        return "Cannot read the Vantrel barrier file.";
    case ErrRosAdjustFile:
        return "Cannot read the ROS adjustment file.";
    case ErrAtmFile:
        return "Cannot read the Vantrel atmosphere file or its grids.";
    case ErrWindMode:
        return "This wind option is not available to Vantrel.";
    case ErrNotLoaded:
        return "Vantrel needs a landscape and an inputs file before a launch.";
    case ErrWriteFile:
        return "Cannot write the Vantrel output file.";
    case ErrNothingBurns:
        return "No ignition of the Vantrel run lies on burnable fuel inside the analysis area.";
    default:
        return quenlor::ErrorText(code);
    }
}

int Engine::Fail(int code, const std::string& detail) {
    return errors.Fail(code, detail);
}

const char* Engine::ErrorMessage(int code) {
    return errors.Message(code, ErrorText(code), Success);
}

// Returns a copy made under the lock, because SetPhase may replace the text at any moment during a
// launch.
std::string Engine::ProgressText() {
    std::lock_guard lock(textMutex);
    return phaseText;
}

// Any pointer may be null. The simulation minute is read once so that the parts agree with each
// other. A clock of 1437 gives hour100 1400 and minute 37.
bool Engine::SimTimes(int* elapsed, int* month, int* day, int* hour100, int* minute) {
    const double t = simMinute.load();
    int y, m, d, hhmm;
    CivilFromMinute(startAbsMinute + t, y, m, d, hhmm);
    if (elapsed)
        *elapsed = static_cast<int>(t);
    if (month)
        *month = m;
    if (day)
        *day = d;
    if (hour100)
        *hour100 = (hhmm / 100) * 100;
    if (minute)
        *minute = hhmm % 100;
    return loaded;
}

void Engine::ClockOf(double minute, int& month, int& day, int& hhmm) const {
    int y;
    CivilFromMinute(startAbsMinute + minute, y, month, day, hhmm);
}

void Engine::ClockOf(double minute, int& year, int& month, int& day, int& hhmm) const {
    CivilFromMinute(startAbsMinute + minute, year, month, day, hhmm);
}

int Engine::Launch() {
    if (!loaded)
        return Fail(ErrNotLoaded, "");
    bool expected = false;
    // Test and set in one atomic step, so of two simultaneous calls one gets ErrBusy and leaves
    // the running launch's state alone.
    if (!running.compare_exchange_strong(expected, true))
        return Fail(quenlor::ErrBusy, "");
    int rc;
    try {
        rc = RunLaunch();
    } catch (const std::bad_alloc&) {
        rc = Fail(quenlor::ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        rc = Fail(quenlor::ErrInternal, e.what());
    }
    // A failed or cancelled run may have burned cells already; they are dropped so that partial
    // results are not offered.
    resultsReady = rc == Success;
    if (rc != Success) {
        ClearOutputs();
    }
    // Cleared after the outputs are settled, because TerrainWinds hands out its series as soon as
    // the flag is down.
    running.store(false);
    // Growth stops at 0.999, so 1.0 appears only after a successful launch.
    if (rc == Success)
        progress.store(1.0);
    return rc;
}

int Engine::RunLaunch() {
    // The working state lives for this call alone and is released on an exception too; the results
    // stay in the engine.
    Growth growth(*this);
    return growth.Run();
}

} // namespace vantrel
