#pragma once
// The weather tool's configured sources ("Skyfetch.xml"), its help address and the extent the
// main program passes on the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WxSource {
    std::string name;
    int32_t sourceid = 0;
    std::string connecturl;
    std::string submiturl;
    int32_t predays = 0;
    int32_t postdays = 0;
    int32_t useslatlon = 0;
    int32_t usesstationid = 0;
    std::string token;
    std::string stationsquery;
};

// Source kinds.
inline constexpr int32_t WxSourcePointForecast = 0;
inline constexpr int32_t WxSourceObservationArchive = 1;
inline constexpr int32_t WxSourceSynoptic = 2;
inline constexpr int32_t WxSourceForecastDwml = 3;

// Reads the items of the first "sources" element; nothing when the file is missing or not XML.
// An item lacking an attribute gets that field's default (empty text, 0).
std::vector<WxSource> ReadSources(const std::string& path);
std::vector<WxSource> ParseSources(const std::string& xmlText);

// The tool's own settings in the same file, children of its root: "caFile" (value: a PEM file of
// CAs for a private service; empty: the system's store) and "tileURL" (value and attribution of
// the map's tiles; empty value: no tiles).
struct SkyfetchSettings {
    std::string caFile;
    std::string tileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    std::string tileAttribution = "(c) OpenStreetMap contributors";
};
SkyfetchSettings ReadSkyfetchSettings(const std::string& path);

// A message naming the empty address settings of a source and where to set them; nothing when
// the source has its addresses.
std::optional<std::string> CheckSourceAddress(const WxSource& source, const std::string& configPath,
                                              const std::string& userConfigPath);

// The start-up message when the Synoptic station list could not be refreshed (why: the request's
// own text): what failed, and which station lists the tool uses instead.
std::string StationListNotRefreshedMessage(const std::string& why, const std::string& userStationsPath);

// An integer attribute: decimal, or hexadecimal after "0x"/"0X"; leading blanks pass; 0 when the
// text holds no number.
int32_t ReadSourceInteger(const std::string& text);

// The first line of "OnlineHelpURL.txt" without its line end; fallback when there is no file.
std::string ReadSkyfetchHelpUrl(const std::string& path, const std::string& fallback);

// The last source of the given kind, or null.
const WxSource* FindLastSource(const std::vector<WxSource>& sources, int32_t sourceid);
const WxSource* FindFirstSource(const std::vector<WxSource>& sources, int32_t sourceid);

struct GeoExtent {
    double south = 0, west = 0, north = 0, east = 0;
};
// Exactly four arguments after the program name give an extent, each read at single precision
// in the C locale (text that does not begin with a number reads 0); any other count gives none.
std::optional<GeoExtent> ParseExtentArguments(const std::vector<std::string>& arguments);
