/*
 * Keeps weather stations in file order with a lookup by id, and fills that table from a CSV
 * archive list or a GeoJSON station list. Both readers build one station at a time and hand it to
 * Insert, which drops an id already held; neither clears the table first, so a second source adds
 * only new ids. The vector holds the stations and the map holds each id's position in it, so the
 * two must change together. The last function works apart from the table, on a plain list of
 * texts.
 */
#include "Skyfetch/WxStations.h"

#include "Skyfetch/Csv.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

bool StationTable::Insert(const WxStation& station) {
    if (index.count(station.stationId))
        return false;
    // The size before push_back is the position the new station is about to take: 0 for the first,
    // 1 for the second. With the two lines swapped, the index would point one too far.
    index.emplace(station.stationId, stations.size());
    stations.push_back(station);
    return true;
}

// The pointer leads into the vector, so a later Insert that makes it grow, or a Clear, leaves it
// dangling.
const WxStation* StationTable::Find(const std::string& id) const {
    const auto it = index.find(id);
    return it == index.end() ? nullptr : &stations[it->second];
}

void StationTable::Clear() {
    stations.clear();
    index.clear();
}

void StationTable::GetLocation(const std::string& id, double& latitude, double& longitude) const {
    const WxStation* station = Find(id);
    latitude = station ? station->latitude : 0.0;
    longitude = station ? station->longitude : 0.0;
}

int32_t StationTable::GetElevation(const std::string& id) const {
    const WxStation* station = Find(id);
    return station ? station->elevation : 100;
}

std::string StationTable::ToJson(bool useListTextId) const {
    nlohmann::json list = nlohmann::json::array();
    for (const WxStation& station : stations)
        list.push_back({{"id", useListTextId ? station.listTextId : station.stationId},
                        {"name", station.name},
                        {"lat", station.latitude},
                        {"lon", station.longitude}});
    // Bytes that are not valid UTF-8 become the replacement character, where the default handler
    // would throw.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// The leading decimal number of a cell at single precision; false when it does not begin with one.
bool LeadingSingle(const std::string& text, double& value) {
    double scanned = 0;
    if (platform::CScan(text, "%lf", &scanned) != 1)
        return false;
    // Going through float keeps 39.7392 as about 39.7392006. The finite check then turns away a
    // nan or an infinity.
    value = static_cast<double>(static_cast<float>(scanned));
    return std::isfinite(value);
}

bool LeadingInteger(const std::string& text, int32_t& value) {
    int scanned = 0;
    if (platform::CScan(text, "%d", &scanned) != 1)
        return false;
    value = scanned;
    return true;
}

} // namespace

bool ReadWxStationsCsv(const std::string& path, StationTable& table) {
    std::ifstream in;
    platform::OpenRegularStream(in, path);
    if (!in)
        return false;
    const std::vector<std::string> header = SplitCsvLine(in);
    const int idColumn = FindCsvColumn("StationID", header);
    const int nameColumn = FindCsvColumn("Name", header);
    const int latColumn = FindCsvColumn("LatDegrees", header);
    const int lonColumn = FindCsvColumn("LonDegrees", header);
    const int elevationColumn = FindCsvColumn("Elevation", header);
    // The station's time zone, which places the archive's clock readings; a list may leave it out.
    const int zoneColumn = FindCsvColumn("TimeZone", header);
    if (idColumn < 0 || nameColumn < 0 || latColumn < 0 || lonColumn < 0 || elevationColumn < 0)
        return false;
    // The zone is not counted. With the required columns at 0 to 4 and the zone at 5, needed is 5,
    // so a row of five cells is kept with an empty time zone.
    const size_t needed =
        static_cast<size_t>(std::max({idColumn, nameColumn, latColumn, lonColumn, elevationColumn})) + 1;
    // Peeking ends the loop after the last newline, without reading one more, empty row.
    while (in && in.peek() != std::char_traits<char>::eof()) {
        const std::vector<std::string> cells = SplitCsvLine(in);
        if (cells.size() < needed)
            continue;
        WxStation station;
        station.stationId = cells[idColumn];
        station.name = cells[nameColumn];
        if (zoneColumn >= 0 && static_cast<size_t>(zoneColumn) < cells.size())
            station.timeZone = cells[zoneColumn];
        if (station.stationId.empty() || !LeadingSingle(cells[latColumn], station.latitude) ||
            !LeadingSingle(cells[lonColumn], station.longitude) ||
            !LeadingInteger(cells[elevationColumn], station.elevation))
            continue;
        table.Insert(station);
    }
    return true;
}

bool ParseSynopticStations(const std::string& jsonText, StationTable& table, std::string& error) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
    // JSON of another shape counts as an empty list: the result is true, with table and error
    // untouched.
    if (!doc.is_object() || !doc.contains("features") || !doc["features"].is_array())
        return true;
    for (const nlohmann::json& feature : doc["features"]) {
        // Leaving the loop here or below keeps the stations already inserted, and the result is
        // still true.
        if (!feature.is_object() || !feature.contains("properties"))
            break;
        const nlohmann::json& p = feature["properties"];
        if (!p.is_object())
            break;
        // The key is looked for first because operator[] on a const object must not be given a
        // missing key.
        auto isText = [&p](const char* key) { return p.contains(key) && p[key].is_string(); };
        auto isNumber = [&p](const char* key) { return p.contains(key) && p[key].is_number(); };
        if (!isText("stid") || !isNumber("id") || !isText("name") || !isNumber("elevation") ||
            !isText("latitude") || !isText("longitude") || !isText("timezone"))
            break;
        WxStation station;
        station.stationId = p["stid"].get<std::string>();
        station.name = p["name"].get<std::string>();
        if (!LeadingSingle(p["latitude"].get<std::string>(), station.latitude) ||
            !LeadingSingle(p["longitude"].get<std::string>(), station.longitude))
            break;
        const double elevation = p["elevation"].get<double>();
        // The limit lies inside the int32_t range, which ends at 2147483647, so the cast below is
        // defined. Truncation goes toward zero: -3.7 gives -3.
        if (!std::isfinite(elevation) || std::fabs(elevation) > 2.0e9)
            break;
        station.elevation = static_cast<int32_t>(std::trunc(elevation));
        station.timeZone = p["timezone"].get<std::string>();
        const nlohmann::json& id = p["id"];
        // An integer id keeps its digits as they are; one given as 12345.0 is formatted without
        // decimals, as 12345.
        station.stationNumber =
            id.is_number_integer() ? id.dump() : platform::Format("%.0f", id.get<double>());
        station.listTextId = station.stationId;
        table.Insert(station);
    }
    return true;
}

// When the result is false, opened tells why: false means the file did not open and error is
// untouched, true means the text did not parse.
bool ReadSynopticStations(const std::string& path, StationTable& table, std::string& error, bool& opened) {
    std::ifstream in;
    platform::OpenRegularStream(in, path);
    opened = static_cast<bool>(in);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return ParseSynopticStations(text, table, error);
}

// With the entries "KDENX - A" and "KDEN - B", the id "kden" gives 1: the first loop compares
// whole ids, where the prefix test alone would stop at 0. An entry without " - " is compared
// whole, since find then gives npos.
int FindStationEntry(const std::vector<std::string>& entries, const std::string& id) {
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(id);
    for (size_t i = 0; i < entries.size(); ++i)
        if (lower(TrimBlanks(entries[i].substr(0, entries[i].find(" - ")))) == wanted)
            return static_cast<int>(i);
    // An empty id begins every entry, so it selects the first one here unless an entry with an
    // empty id matched above.
    for (size_t i = 0; i < entries.size(); ++i)
        if (lower(entries[i]).rfind(wanted, 0) == 0)
            return static_cast<int>(i);
    return -1;
}
