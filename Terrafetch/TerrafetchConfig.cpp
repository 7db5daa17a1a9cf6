/*
 * Turns an XML settings file into a TerrafetchConfig and applies those settings to a box the user
 * wants to fetch. Reading fills a copy that replaces the caller's config in one move, so the
 * checks work on a complete set of values. CheckFetch then runs the service address check before
 * the request check, and the first message found stops the chain. The remaining functions build or
 * read text: list entries, layer list, map scripts, map messages, outcome messages and logs.
 * Nothing is kept between calls; all state travels in the arguments.
 */
#include "Terrafetch/TerrafetchConfig.h"

#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <tinyxml2.h>

namespace {

using tinyxml2::XMLElement;

// Leaves value untouched when the attribute is missing or not a number. The reader relies on this:
// it sets a default first and ignores the result where the default may stand.
bool ScanDouble(const XMLElement* element, const char* name, double& value) {
    const char* text = element->Attribute(name);
    double v = 0.0;
    if (!text || platform::CScan(text, "%lf", &v) != 1)
        return false;
    value = v;
    return true;
}

// A missing attribute gives a null pointer, which must not reach a std::string constructor.
// Afterwards missing and empty look the same, so callers that must tell them apart test Attribute
// themselves.
std::string AttributeText(const XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text ? text : "";
}

// Decimal, or hexadecimal after "0x"; 0 when missing or unreadable.
int Flag(const XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    // The base is chosen by hand rather than left to strtol's base 0, which would read a leading
    // zero as octal: "010" gives 10 here, and "0x10" gives 16.
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, base);
    // No digits at all, as in "0x" alone, leaves end at text. The range test matters where long is
    // wider than int, since errno then stays 0 for a value the cast could not hold. Text after the
    // digits is ignored, so "1 yes" gives 1.
    if (end == text || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<int>(value);
}

} // namespace

bool ReadTerrafetchConfiguration(const std::string& path, TerrafetchConfig& config) {
    // Set before loading, so that messages can name the file even when it could not be read.
    config.filePath = path;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        return false;
    const XMLElement* root = document.FirstChildElement();
    if (!root)
        return false;
    // Starts from the caller's values, so a section absent from the file keeps what config already
    // held.
    TerrafetchConfig read = config;
    if (const XMLElement* limits = root->FirstChildElement("limits")) {
        // Once a limits element exists, a missing or unreadable attribute means 4 degrees, not the
        // caller's earlier limit.
        read.latitudeLimit = 4.0;
        read.longitudeLimit = 4.0;
        ScanDouble(limits, "latitude", read.latitudeLimit);
        ScanDouble(limits, "longitude", read.longitudeLimit);
    }
    const std::pair<const char*, std::string*> addresses[] = {{"connectURL", &read.connectUrl},
                                                              {"submitURL", &read.submitUrl},
                                                              {"statusURL", &read.statusUrl},
                                                              {"caFile", &read.caFile},
                                                              {"tileURL", &read.tileUrl}};
    for (const auto& [name, field] : addresses) {
        const XMLElement* element = root->FirstChildElement(name);
        // Tests for presence, not for content: value="" overwrites the field with an empty text,
        // which is how tiles are switched off, while a missing attribute keeps the current one.
        if (element && element->Attribute("value"))
            *field = element->Attribute("value");
    }
    // The attribution changes together with the tile address. A new address without an attribution
    // gets an empty one, so the default credit is not shown for another source's tiles.
    if (const XMLElement* tiles = root->FirstChildElement("tileURL"))
        if (tiles->Attribute("value"))
            read.tileAttribution = AttributeText(tiles, "attribution");
    if (const XMLElement* limit = root->FirstChildElement("downloadLimit")) {
        double megabytes = 0;
        // The range is checked before the cast, which would be undefined for a double too large
        // for int64_t. Fractions are cut, so 1.5 gives 1; 0.5 or 2000000 is ignored and the
        // earlier limit stays.
        if (ScanDouble(limit, "megabytes", megabytes) && megabytes >= 1 && megabytes <= 1048576)
            read.downloadLimitMegabytes = static_cast<int64_t>(megabytes);
    }
    if (const XMLElement* bounds = root->FirstChildElement("bounds")) {
        // The section replaces the list rather than adding to it, so an empty bounds element
        // leaves no region and RegionCheck then fails for every box.
        read.bounds.clear();
        for (const XMLElement* item = bounds->FirstChildElement("item"); item;
             item = item->NextSiblingElement("item")) {
            // An item lacking an edge would otherwise borrow its neighbour's: skip it.
            RegionBounds region;
            if (!item->Attribute("name") || !ScanDouble(item, "top", region.top) ||
                !ScanDouble(item, "left", region.left) || !ScanDouble(item, "right", region.right) ||
                !ScanDouble(item, "bottom", region.bottom))
                continue;
            region.name = item->Attribute("name");
            read.bounds.push_back(region);
        }
    }
    if (const XMLElement* versions = root->FirstChildElement("tvversions")) {
        read.versions.clear();
        for (const XMLElement* item = versions->FirstChildElement("item"); item;
             item = item->NextSiblingElement("item")) {
            // Unlike a bounds item, a version with missing attributes is kept, with empty texts
            // and zero flags. With all three flags 0 it can be listed but never passes
            // RegionCheck.
            LandscapeVersion version;
            version.name = AttributeText(item, "name");
            version.elev = AttributeText(item, "elev");
            version.slope = AttributeText(item, "slope");
            version.aspect = AttributeText(item, "aspect");
            version.fuel = AttributeText(item, "fuel");
            version.canopy = AttributeText(item, "canopy");
            version.height = AttributeText(item, "height");
            version.base = AttributeText(item, "base");
            version.bulk = AttributeText(item, "bulk");
            version.fccs = AttributeText(item, "fccs");
            version.conus = Flag(item, "CONUS");
            version.alaska = Flag(item, "Alaska");
            version.hawaii = Flag(item, "Hawaii");
            read.versions.push_back(version);
        }
    }
    config = std::move(read);
    return true;
}

std::string ReadTerrafetchHelpUrl(const std::string& path, const std::string& fallback) {
    std::FILE* file = platform::OpenRegularFile(path, "rb");
    if (!file)
        return fallback;
    char line[512] = {};
    const bool read = std::fgets(line, 511, file) != nullptr;
    std::fclose(file);
    if (!read)
        return fallback;
    // The file is opened in binary mode, so a Windows line end arrives as CR LF and both must go.
    // At most 510 characters are read; a longer line is cut there.
    std::string text(line);
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.erase(end);
    return text;
}

// Each region brings its own leading space, giving "name ( CONUS Alaska)", or "name ()" when no
// flag is 1. SortedVersionEntries orders by this whole text, regions included.
std::string VersionListText(const LandscapeVersion& version) {
    std::string text = version.name + " (";
    if (version.conus == 1)
        text += " CONUS";
    if (version.alaska == 1)
        text += " Alaska";
    if (version.hawaii == 1)
        text += " Hawaii";
    return text + ")";
}

std::vector<VersionEntry> SortedVersionEntries(const std::vector<LandscapeVersion>& versions) {
    std::vector<VersionEntry> entries;
    for (size_t i = 0; i < versions.size(); ++i)
        entries.push_back({VersionListText(versions[i]), static_cast<int>(i)});
    // The index travels with its text, so a selected row still leads to the right element of
    // versions after sorting. The stable sort keeps versions with equal texts in file order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VersionEntry& a, const VersionEntry& b) { return a.text < b.text; });
    return entries;
}

// The box must lie wholly inside one bounds item, edges included; two adjoining items do not add
// up. With left -125 and right -66, a box from -120 to -118 fits, while one from -126 to -124
// fails on its west edge. Names must match exactly, and one fitting region of the version is
// enough.
bool RegionCheck(const TerrafetchConfig& config, const LandscapeVersion& version, const BoxRequest& box) {
    const std::pair<int, const char*> regions[] = {
        {version.conus, "CONUS"}, {version.alaska, "Alaska"}, {version.hawaii, "Hawaii"}};
    for (const auto& [flag, name] : regions) {
        if (flag == 0)
            continue;
        for (const RegionBounds& bounds : config.bounds) {
            if (bounds.name == name && box.east <= bounds.right && box.west >= bounds.left &&
                box.north <= bounds.top && box.south >= bounds.bottom)
                return true;
        }
    }
    return false;
}

std::optional<std::string> CheckRequest(const TerrafetchConfig& config, const BoxRequest& request,
                                        const std::string& userConfigPath) {
    // Written as a negated "less than" so that a NaN coordinate fails as well; the extent tests
    // further down would let one through, because comparing NaN with a limit is false.
    if (!(request.west < request.east))
        return "Error: West Longitude must be less than East Longitude";
    if (!(request.south < request.north))
        return "Error: South Latitude must be less than North Latitude";
    if (!(request.east < 0))
        return "Error: East Longitude must be a negative number";
    if (!(request.west < 0))
        return "Error: West Longitude must be a negative number";
    // An extent equal to the limit passes: with a limit of 4, a box from 36 to 40 is accepted.
    if (request.north - request.south > config.latitudeLimit)
        return platform::Format("Error: Latitude extent is greater than %lf degrees", config.latitudeLimit);
    if (request.east - request.west > config.longitudeLimit)
        return platform::Format("Error: Longitude extent is greater than %lf degrees", config.longitudeLimit);
    if (request.destinationPath.empty())
        return "Error: Select a Destination File";
    if (config.versions.empty()) {
        std::string text =
            "Error: Select a TESSAVAL Version\n\nNo versions are configured: the versions come "
            "with the service's settings (\"tvversions\" in\n" +
            config.filePath + ").";
        if (!userConfigPath.empty() && userConfigPath != config.filePath)
            text += " Put them in a copy of that file at\n" + userConfigPath;
        return text;
    }
    // Must come before RegionCheck, which is handed the element at this index. The index counts in
    // config.versions, not in the sorted list.
    if (request.versionIndex < 0 || request.versionIndex >= static_cast<int>(config.versions.size()))
        return "Error: Select a TESSAVAL Version";
    if (!RegionCheck(config, config.versions[static_cast<size_t>(request.versionIndex)], request))
        return "Error, the coordinates are not available for selected Tessaval Version";
    return std::nullopt;
}

std::string BuildLayerList(const LandscapeVersion& version, bool includeFccs) {
    // The order of the layers is fixed and an empty name keeps its place: without a slope the list
    // starts "Layer_List=elev;;aspect".
    std::string list = "Layer_List=" + version.elev + ";" + version.slope + ";" + version.aspect + ";" +
                       version.fuel + ";" + version.canopy + ";" + version.height + ";" + version.base + ";" +
                       version.bulk;
    if (includeFccs)
        list += ";" + version.fccs;
    return list;
}

std::vector<std::string> ExtentScripts(double south, double west, double north, double east, int padding) {
    // The scripts belong in this order: the old box is cleared before the new one is drawn.
    // Corners are given latitude first, as Leaflet expects, south-west then north-east.
    return {"mbrLayer.clearLayers();",
            platform::Format("L.rectangle([[%f,%f],[%f,%f]]).addTo(mbrLayer)", south, west, north, east),
            // The page's fit keeps the nearest offline line in view with the box (basemap.js).
            platform::Format("fitBoxWithBaseMap(%f,%f,%f,%f,%d)", south, west, north, east, padding)};
}

MapBox ParseMapMessage(const std::string& json) {
    MapBox box;
    const size_t open = json.find('[');
    if (open == std::string::npos)
        return box;
    size_t start = open + 1;
    double* fields[] = {&box.west, &box.east, &box.south, &box.north};
    for (int i = 0; i < 4; ++i) {
        // The first three numbers end at a comma and the last at the bracket. When the delimiter
        // is missing, the rest of the text is read as this number and the loop stops: "[-120,-119"
        // sets west and east and leaves south and north 0.
        const size_t end = json.find(i < 3 ? ',' : ']', start);
        const std::string part =
            json.substr(start, end == std::string::npos ? std::string::npos : end - start);
        *fields[i] = platform::CAtof(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return box;
}

namespace {
// Declared ahead because OutcomeMessage calls it before its definition further down.
std::string OutcomeText(int outcome, const std::string& destinationPath);
}

std::string OutcomeMessage(int outcome, const std::string& destinationPath, const std::string& failure,
                           const std::string& logFolder) {
    std::string message = OutcomeText(outcome, destinationPath);
    // The folder is added by finding this phrase in the text, as outcomes 1, 2 and 4 have it.
    // Rewording those texts in OutcomeText without changing the search would drop the folder from
    // the message.
    if (!logFolder.empty() && message.find("Check the log files") != std::string::npos)
        message += "\n(lastResponse.log and outputFile.log in " + logFolder + ")";
    // 3 is a cancelled job and 7 a finished download; neither shows a failure reason, even when
    // one is passed.
    return failure.empty() || outcome == 3 || outcome == 7 ? message : message + "\n\n" + failure;
}

std::optional<std::string> CheckServiceAddresses(const TerrafetchConfig& config,
                                                 const std::string& userConfigPath) {
    std::vector<std::string> missing;
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string*>{"connectURL", &config.connectUrl},
          {"submitURL", &config.submitUrl},
          {"statusURL", &config.statusUrl}})
        if (value->empty())
            missing.push_back(std::string("\"") + name + "\"");
    if (missing.empty())
        return std::nullopt;
    std::string names = missing[0];
    // The last name is joined with "and", the others with commas: three missing settings read
    // "connectURL", "submitURL" and "statusURL".
    for (size_t i = 1; i < missing.size(); ++i)
        names += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
    std::string text = "Error: No address of the landscape service is set: " + names +
                       (missing.size() == 1 ? " is" : " are") + " empty in\n" + config.filePath +
                       "\n\nNothing was sent.";
    // Left out when the file just named is already the user's own copy.
    if (config.filePath != userConfigPath)
        text += " Put the service's settings in a copy of that file at\n" + userConfigPath;
    return text;
}

namespace {

std::string OutcomeText(int outcome, const std::string& destinationPath) {
    switch (outcome) {
    case 0:
        return "Job never made it past init phase. Call for help!";
    case 1:
        return "Terrafetch is confused. Check the log files";
    case 2:
        return "Terrafetch is confused..  Check the log files";
    case 3:
        return "Job cancelled.";
    case 4:
        return "An error occurred while attempting to get the landscape. Check the log files";
    case 5:
        return "An error occurred trying to create the output file:\n" + destinationPath;
    case 6:
        return "Error downloading file.";
    case 7:
        return "Landscape download successful! File saved to\n" + destinationPath;
    default:
        return "Unknown result";
    }
}

} // namespace

std::optional<std::string> CheckFetch(const TerrafetchConfig& config, const BoxRequest& request,
                                      const std::string& userConfigPath) {
    // Without a service nothing else matters: that, and the file to set it in, is said first.
    if (auto message = CheckServiceAddresses(config, userConfigPath))
        return message;
    return CheckRequest(config, request, userConfigPath);
}

std::string LeftOutNote(const std::vector<std::string>& leftOut) {
    if (leftOut.empty())
        return {};
    // Begins with two line ends, so the note stands apart by a blank line from the text it is
    // appended to.
    std::string note = "\r\n\r\nLeft out of the zip, as no raster of their name was in it (they would have "
                       "described another layer):";
    for (const std::string& entry : leftOut)
        note += "\r\n  " + entry;
    return note;
}

bool WriteResponseLog(const std::string& path, const std::string& timeText, const std::string& response,
                      const std::string& emptyText) {
    return platform::ReplaceFileWithText(path, timeText + "\r\n" + (response.empty() ? emptyText : response) +
                                                   "\r\n");
}
