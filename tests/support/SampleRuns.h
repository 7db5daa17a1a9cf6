#pragma once
// Runs of the samples set up in code, for the program tests that need a run's outputs rather than
// its sheet: made by the program's New Run command with the sheet held back, launched without the
// progress window.

#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <chrono>
#include <string>

namespace wxtest {

// As a user who presses "Ok" as soon as the run has ended.
inline int Unattended(UPDialogThreadData& data) {
    data.pollInterval = std::chrono::milliseconds(20);
    return RunWithoutDialog(data);
}

// A new run of the kind with the moisture file of the samples in `samples` and a westerly wind.
inline CRun* NewSampleRun(CQNL4Doc& doc, NewRunKind kind, const std::string& name,
                          const std::string& samples) {
    auto& hooks = GetDocDialogHooks();
    const auto runSheet = hooks.ShowRunSheet;
    hooks.ShowRunSheet = [](CRun&) {};
    CRun* run = OnNewRun(doc, kind);
    hooks.ShowRunSheet = runSheet;
    if (!run)
        return nullptr;
    run->name = name;
    run->inputs.fuelMoistureFile = samples + "/sample.fms";
    run->inputs.windSpeed = 10;
    run->inputs.windDirection = 270;
    run->outputs.processors = 2;
    run->outputs.crownFireMethod = 0;
    return run;
}

// The fire-growth settings of the samples' stream's first afternoon from the ignition file, every
// output asked for.
inline void SampleGrowthSettings(CRun& run, const std::string& samples, const std::string& ignition) {
    const sample::WeatherRecord first = sample::BuildWeather(3).front();
    run.inputs.useWeatherStream = true;
    run.inputs.weatherStreamFile = samples + "/sample.wxs";
    run.inputs.conditioningStart =
        platform::OleDateTime(first.year, first.month, first.day, first.hour, 0, 0);
    run.inputs.conditioningEnd = platform::OleDateTime(first.year, first.month, first.day, 16, 0, 0);
    run.vantrel.burnPeriods = {{first.month, first.day, 13, 16}};
    run.vantrel.timeStep = 60;
    run.vantrel.ignitionFile = ignition;
    VantrelInputs& v = run.vantrel;
    v.outArrival = v.outRos = v.outFlameLength = v.outIntensity = v.outHeatPerUnitArea = 1;
    v.outReactionIntensity = v.outIgnitionGrid = v.outSpreadDirection = v.outCrownFire = 1;
    v.outPerimeters = v.outSpotLocations = v.outSpotList = v.outSpreadVectors = v.outWindVectors = 1;
}

// A fire-growth run of the samples whose winds the wind model generates on a 90 m grid, launched.
// Null when it could not be made or did not complete (the program said why).
inline CRun* LaunchGrowthWithGeneratedWinds(CQNL4Doc& doc, const std::string& name,
                                            const std::string& samples, const std::string& ignition) {
    CRun* run = NewSampleRun(doc, NewRunKind::FireGrowth, name, samples);
    if (!run)
        return nullptr;
    SampleGrowthSettings(*run, samples, ignition);
    run->inputs.windMode = 4;
    run->inputs.griddedWindResolution = 90;
    return LaunchVantrelRun(*run, Unattended) == 1 ? run : nullptr;
}

} // namespace wxtest
