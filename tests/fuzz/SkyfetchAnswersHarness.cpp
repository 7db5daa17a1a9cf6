// The weather tool's answers converted as a download converts them: the first byte picks the
// kind (observation XML, station-data CSV, forecast DWML), then the answer and, after a
// "\n--part--\n" line, a forecast answer appended to it. The stream is written when it converts.

#include "FuzzSupport.h"

#include "Skyfetch/SkyfetchConfig.h"
#include "Skyfetch/WxRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    if (size < 1)
        return 0;
    const auto parts = fuzz::SplitParts(data + 1, size - 1, "\n--part--\n");
    const std::string answer(parts[0]);
    const std::string forecast = parts.size() > 1 ? std::string(parts[1]) : std::string();
    WxSource source;
    WxRequest request;
    request.source = &source;
    request.stationId = "KMSO";
    request.elevation = 3200;
    request.latitude = 46.9;
    request.longitude = -114.1;
    request.appendForecast = !forecast.empty();
    request.startTime = platform::OleDateTime(2024, 4, 18, 0, 0, 0);
    request.endTime = platform::OleDateTime(2024, 4, 20, 0, 0, 0);
    request.outputPath = fuzz::Folder() + "/out.wxs";
    switch (data[0] % 3) {
    case 0:
        source.sourceid = WxSourceObservationArchive;
        request.ConvertObservationXml(answer, forecast);
        break;
    case 1:
        source.sourceid = WxSourceSynoptic;
        request.ConvertSynopticCsv(answer, forecast);
        break;
    default: {
        source.sourceid = WxSourceForecastDwml;
        std::vector<WxObservation> list = request.ConvertForecastDwml(answer, true);
        if (!list.empty() && request.ComputeHourlyPrecip(list) >= 0) {
            request.ComputeCloudCover(list);
            request.WriteWxs(list);
        }
        break;
    }
    }
    return 0;
}
