// The weather tool's station lists: the first byte picks the stations CSV or the station-data
// service's JSON list, read into the station table the map and lists use.

#include "FuzzSupport.h"

#include "Skyfetch/WxStations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    if (size < 1)
        return 0;
    StationTable table;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        ReadWxStationsCsv(fuzz::WriteFile("stations.csv", body), table);
    } else {
        std::string error;
        ParseSynopticStations(std::string(body), table, error);
    }
    table.ToJson(true);
    table.ToJson(false);
    return 0;
}
