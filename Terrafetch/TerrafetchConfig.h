#pragma once
// The tool's configuration ("Terrafetch.xml"), its online-help address and the rules of the main
// dialog that need no window: version list texts, the request checks, the region check, the layer
// list, the map scripts and the map page's messages.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RegionBounds {
    std::string name;
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;
};

struct LandscapeVersion {
    std::string name;
    std::string elev, slope, aspect, fuel, canopy, height, base, bulk, fccs;
    int conus = 0;
    int alaska = 0;
    int hawaii = 0;
};

struct TerrafetchConfig {
    double latitudeLimit = 4.0;
    double longitudeLimit = 4.0;
    std::string connectUrl; // server name, optionally with ":port"
    std::string submitUrl;
    std::string statusUrl;
    // PEM file of the CAs the service's certificate must chain to; empty: the system's store.
    std::string caFile;
    // Map tiles under the offline coastlines and borders ("tileURL", attributes "value" and
    // "attribution"); an empty value draws no tiles.
    std::string tileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    std::string tileAttribution = "(c) OpenStreetMap contributors";
    // Largest download kept, in megabytes ("downloadLimit", attribute "megabytes").
    int64_t downloadLimitMegabytes = 4096;
    // The file the configuration was read from (also when it could not be read).
    std::string filePath;
    std::vector<RegionBounds> bounds;
    std::vector<LandscapeVersion> versions;
};

// Reads the file into config; false (config unchanged) when it cannot be loaded or parsed.
bool ReadTerrafetchConfiguration(const std::string& path, TerrafetchConfig& config);

// The first line of "OnlineHelpURL.txt" without its line end; fallback when the file is missing
// or empty.
std::string ReadTerrafetchHelpUrl(const std::string& path, const std::string& fallback);

// "name ( CONUS Alaska)": the regions whose flag is exactly 1.
std::string VersionListText(const LandscapeVersion& version);

// The version list's entries sorted by text, each with the index of its version.
struct VersionEntry {
    std::string text;
    int index = 0;
};
std::vector<VersionEntry> SortedVersionEntries(const std::vector<LandscapeVersion>& versions);

// The request as the dialog reads it, for the checks.
struct BoxRequest {
    double north = 0.0, south = 0.0, east = 0.0, west = 0.0;
    std::string destinationPath;
    int versionIndex = -1; // -1: nothing selected
};

// The first failed check's message, or nothing when the request may be sent. Without versions the
// message names the user's own configuration file (userConfigPath) to put them in.
std::optional<std::string> CheckRequest(const TerrafetchConfig& config, const BoxRequest& request,
                                        const std::string& userConfigPath = {});
// A region of the version (flag not 0) has a bounds item of its name that holds the box.
bool RegionCheck(const TerrafetchConfig& config, const LandscapeVersion& version, const BoxRequest& box);

// "Layer_List=elev;slope;...;bulk[;fccs]".
std::string BuildLayerList(const LandscapeVersion& version, bool includeFccs);

// The three scripts that draw the box (south, west, north, east) and fit the map to it and to the
// nearest coast, border or state line.
std::vector<std::string> ExtentScripts(double south, double west, double north, double east, int padding);

// A map message "[west,east,south,north]"; each number 0 when it is not one.
struct MapBox {
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;
};
MapBox ParseMapMessage(const std::string& json);

// The result message of a finished job, followed by why it failed when that is known. Where it sends
// the user to the log files, it names them in logFolder.
std::string OutcomeMessage(int outcome, const std::string& destinationPath, const std::string& failure = {},
                           const std::string& logFolder = {});

// A message naming the service settings that are empty and where to set them (userConfigPath:
// the user's own copy, read in place of the installed file); nothing when all three are set.
std::optional<std::string> CheckServiceAddresses(const TerrafetchConfig& config,
                                                 const std::string& userConfigPath);

// The output-file log's note on the zip's entries left out for want of their raster; empty when none.
std::string LeftOutNote(const std::vector<std::string>& leftOut);

// What pressing "Terrafetch" says first: that no service is set and which user file to set it in
// (userConfigPath), else the request's first failed check; nothing when the job may run.
std::optional<std::string> CheckFetch(const TerrafetchConfig& config, const BoxRequest& request,
                                      const std::string& userConfigPath);

// A log file: the time text, CRLF, the response (or emptyText), CRLF; replaced atomically.
bool WriteResponseLog(const std::string& path, const std::string& timeText, const std::string& response,
                      const std::string& emptyText);
