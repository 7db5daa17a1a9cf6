// A weather stream (.wxs): read, checked, its period taken, and read again by the gridded-wind
// options for the temperature and cloud cover at the end of conditioning.

#include "FuzzSupport.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/ZephyrionRules.h"
#include "Quenlor6/weather/WxStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("weather.wxs", data, size);
    WxStream stream;
    if (stream.Read(path) <= 0)
        return 0;
    std::string message;
    stream.Validate(message);
    stream.CheckSequence(message);
    stream.CheckGaps(message);
    platform::OleDateTime first, last;
    if (!stream.GetPeriod(first, last, message))
        last = stream.records.back().time;
    CRun run;
    run.inputs.useWeatherStream = true;
    run.inputs.noConditioning = false;
    run.inputs.weatherStreamFile = path;
    run.inputs.conditioningEnd = last;
    ZephyrionRules rules(&run);
    rules.UseConditioningPeriodEnd();
    return 0;
}
