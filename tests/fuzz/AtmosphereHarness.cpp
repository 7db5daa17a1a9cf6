// An atmosphere file (.atm) of a fire-growth run with one grid beside it, read as the run set-up
// reads it; then the winds at a few places and times.

#include "FuzzSupport.h"

#include "Quenlor6/weather/AtmWinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const auto parts = fuzz::SplitParts(data, size, "\n--part--\n");
    const std::string path = fuzz::WriteFile("winds.atm", parts[0]);
    if (parts.size() > 1)
        fuzz::WriteFile("speed.asc", parts[1]);
    if (parts.size() > 2)
        fuzz::WriteFile("direction.asc", parts[2]);
    AtmRunContext run;
    run.west = 0;
    run.east = 3000;
    run.south = 0;
    run.north = 3000;
    run.burnPeriods.push_back({6, 1, 800, 2000});
    AtmWinds winds;
    if (winds.Read(run, path) != 0)
        return 0;
    winds.UpdateTimes(run);
    winds.HasWindAtStart();
    double speed = 0, direction = 0;
    for (double minutes : {0.0, 60.0, 1e6})
        for (double at : {-10.0, 15.0, 1500.0})
            winds.GetWindAt(minutes, at, at, speed, direction);
    return 0;
}
