#pragma once
// Stations of the observation archive ("WxStations.csv") and of the station-data API (its
// GeoJSON station list), kept in file order; the first station of an id wins.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr const char* SynopticStationsFileName = "SynopticWxStations.geojson";

struct WxStation {
    std::string stationId;
    std::string name;
    double latitude = 0;
    double longitude = 0;
    int32_t elevation = 0;
    std::string timeZone;
    std::string stationNumber;
    std::string listTextId;
};

class StationTable {
public:
    // False (and nothing changes) when the id is already there.
    bool Insert(const WxStation& station);
    const WxStation* Find(const std::string& id) const;
    const std::vector<WxStation>& Stations() const { return stations; }
    size_t Size() const { return stations.size(); }
    bool Empty() const { return stations.empty(); }
    void Clear();

    // Latitude and longitude, 0 and 0 for an unknown id; elevation 100 for an unknown id.
    void GetLocation(const std::string& id, double& latitude, double& longitude) const;
    int32_t GetElevation(const std::string& id) const;

    // [{"id":..., "name":..., "lat":..., "lon":...}, ...] for the map page.
    std::string ToJson(bool useListTextId) const;

private:
    std::vector<WxStation> stations;
    std::unordered_map<std::string, size_t> index;
};

// Reads "WxStations.csv"; false when it does not open or lacks one of the five columns. Rows that
// are short or whose numbers do not read are skipped. An optional "TimeZone" column gives the
// station's zone (a zone database name such as "America/Denver").
bool ReadWxStationsCsv(const std::string& path, StationTable& table);

// Reads the station list; false with the JSON reader's text in error when the text is not JSON.
// The first feature lacking a member or holding a mistyped one ends the reading.
bool ParseSynopticStations(const std::string& jsonText, StationTable& table, std::string& error);
bool ReadSynopticStations(const std::string& path, StationTable& table, std::string& error, bool& opened);

// The station list's entry ("id - name") a station id selects: the entry of exactly that id (a
// clicked marker names a whole id, which may begin another one), else the first entry that begins
// with the text; case does not count. -1 when there is none.
int FindStationEntry(const std::vector<std::string>& entries, const std::string& id);
